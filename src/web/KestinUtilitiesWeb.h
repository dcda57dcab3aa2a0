#pragma once

#include <QString>

namespace wg {

// The utility functions that need the web client: kept here so the
// foundation library stays free of HTTP.
namespace KestinUtilities {

// The address under which this machine reaches the vault web API, as that API
// answers "?service=ip": the body text exactly as received (a trailing line
// end included). The empty text when no whole answer with status 200 came
// (5 seconds without data or 10 in all end the wait; 16 KB at most).
[[nodiscard]] QString getPublicIP();

// Asks the vault web API for the latest release ("?service=wyrmgatelatest",
// 3 seconds without data or 5 in all end the wait; 16 KB at most, as start-up
// waits for it) and compares it with the running
// version (IsRunningVersionCurrent). True when there is nothing to offer: no
// answer, an answer other than 200, or a version equal to or older than the
// running one; false when a newer version is published.
[[nodiscard]] bool VersionCheck();

} // namespace KestinUtilities
} // namespace wg
