#pragma once

#include <QString>

namespace wg {

// Address helpers of the web client that need no client object.
namespace InternetTools {

// The absolute form of a link found in a page or a redirect: empty for an
// empty link, the base for "#", the link itself when it names a scheme
// (http, https, ftp, ftps), the base's root-less join for "/x", else the base,
// a "/" when it lacks one, and the link. "." and ".." are not resolved.
[[nodiscard]] QString ExtrapolateFullURL(const QString& link, const QString& base);

} // namespace InternetTools
} // namespace wg
