#pragma once

#include <QString>

namespace wg {

// Links the build's "ReplaceFile" helper into the (re-rooted) application
// folder's Tools, where the privileged replace looks for it, and returns its
// path. The test executable must depend on the ReplaceFile target.
QString installReplaceFileHelper();

} // namespace wg
