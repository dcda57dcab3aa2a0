#pragma once

#include <QString>

namespace wg {

// Links the tests' build of the "ReplaceFile" helper (ReplaceFileForTests: the
// hosts file it takes is a temporary root's "etc/hosts") into the (re-rooted)
// application folder's Tools, where the privileged replace looks for it, and
// returns its path. The test executable must depend on that target.
QString installReplaceFileHelper();

} // namespace wg
