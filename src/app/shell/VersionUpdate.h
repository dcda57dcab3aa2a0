#pragma once

#include <functional>

namespace wg {

// The hand-over to a new release: download, check and unpack it behind the
// update progress window, store the application folder for the Updater, start
// the Updater and quit.
namespace KestinUtilities {

// Shows the update progress window, downloads, checks and unpacks the release
// (DownloadAndUnpackUpdate) and closes the window. True when "newversion"
// holds the unpacked release.
bool VersionDownloadUpdate();

// The hand-over, after the user agreed to install a newer version:
// 1. with more than one window open, closes them one after another; in an
//    application folder the user may not write, says the update cannot be
//    made there and stops;
// 2. downloads and unpacks; on failure shows "Download failed" with the
//    reason (warning icon) and stops:
//    nothing is started and the program keeps running;
// 3. stores the application folder in "ActualAppFolder" (empty when absent);
// 4. starts "Tools/Updater.app/Contents/MacOS/Updater" with one empty
//    argument, detached and with the user's own rights, and calls `quit`.
//    Without that executable, or when it cannot be started, the program
//    keeps running.
void VersionUpdate(const std::function<void()>& quit);

} // namespace KestinUtilities
} // namespace wg
