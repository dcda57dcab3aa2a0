#pragma once

#include <QString>

namespace wg {

class Clock;
class FileOperations;

// The Updater's small helpers.
namespace HelperFunctions {
// Returns once more than `seconds` have passed on `clock`. It sleeps in short
// steps and lets the event loop run between them, so windows stay live
// without a busy loop.
void Pause(int seconds, Clock& clock);
// Deletes everything inside `folder`, which itself stays, through
// `files.emptyFolder`: by open folder handles, so a link is removed, never
// followed, even one swapped in while the folder is emptied. Not a folder:
// nothing happens. Failed deletions are not reported; the caller sees what is
// left.
void EmptyFolder(const QString& folder, FileOperations& files);
// The stored form of a path is the POSIX path with spaces possibly written
// "\ "; this gives the path itself.
[[nodiscard]] QString ConvertStoredPathToRealPath(const QString& stored);
// The colon form of a slash path: "\ " becomes " ", "/" becomes ":", and one
// leading ":" is dropped.
[[nodiscard]] QString ConvertSlashPathToColonPath(const QString& text);
} // namespace HelperFunctions

} // namespace wg
