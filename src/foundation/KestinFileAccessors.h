#pragma once

#include <QString>

namespace wg {

// The folder chooser and the SQLite data-file chooser of the windows' path
// fields. Both take and give stored paths, so a window puts the result straight
// back into its field; cancelling gives the start path back unchanged. Modal,
// through the dialog service; main thread.
namespace KestinFileAccessors {
// The chosen folder's stored path (ending in "/"), or the start path on cancel.
// The chooser opens at the start folder when it exists. The prompt is not
// shown: the platform's folder chooser has no place for it.
[[nodiscard]] QString selectFolder(const QString& startPath, const QString& title, const QString& prompt);
// As selectFolder, for a game's folder or one of its player folders: the
// chooser lists dot-folders ("~/.wine", "~/.local", "~/.steam"), where these lie.
[[nodiscard]] QString selectGameFolder(const QString& startPath, const QString& title, const QString& prompt);
// A ".db" or ".rsd" file's stored path, or the start path on cancel. Title and prompt are not used.
[[nodiscard]] QString selectSQLLiteFile(const QString& startPath, const QString& title, const QString& prompt);
} // namespace KestinFileAccessors

} // namespace wg
