#pragma once

#include <QString>

namespace wg {

// The utility function that needs the web client: kept here so the
// foundation library stays free of HTTP.
namespace KestinUtilities {

// The address under which this machine reaches the vault web API, as that API
// answers "?service=ip": the body text exactly as received (a trailing line
// end included). The empty text when no answer with status 200 came within
// 5 seconds without data.
[[nodiscard]] QString getPublicIP();

} // namespace KestinUtilities
} // namespace wg
