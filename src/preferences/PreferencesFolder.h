#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace wg {

class DialogService;

// The program's files in the Preferences folder (SpecialFolders::Preferences(),
// "wyrmgate/" in the XDG config folder) and their move from the top of the
// XDG config folder, where earlier versions kept them.
namespace PreferencesFolder {
inline constexpr auto kPreferencesFileName = "WyrmgatePrefs.dat";
inline constexpr auto kRecentItemsFileName = "Wyrmgate Recent Items";

// What became of a file that did not simply move.
enum class Outcome {
    Copied,       ///< it may not leave its folder: a copy (for a link, a link to the same file) is read from now on
    ReadInPlace,  ///< it could not move: it is read and written where it is
    ReadOnly,     ///< it could not move and cannot be written where it is: it is read, and no change is saved
    LinkWaits,    ///< a link whose file cannot be reached now: default settings, and no change saved, until it is back
    MovedReadOnly,  ///< it moved (for a link, it reaches its file) but cannot be written: it is read, no change is saved
    Unreadable,   ///< the settings file read from now on cannot be read: default settings, and no change saved
};

struct Unmoved {
    QString file;    ///< the file at the old place (for LinkWaits, the link that is read)
    QString reason;  ///< why it stayed there, or why its file cannot be reached
    Outcome outcome = Outcome::ReadInPlace;
};

// Who makes the move, and so what it tells.
enum class Mover {
    Program,  ///< tells everything
    // Tells what its own move did; what every start finds again (a file read
    // where it is, a link that waits for its file) is left to the program it
    // starts, so the user hears it once.
    Updater,
};

// Moves the settings file, its kept damaged copies and the recent items from
// the XDG config folder into the Preferences folder, names kept. A name the
// Preferences folder already holds is not moved (the copy there is the newer)
// and its old file is left alone, so the move happens once. A link moves as a
// link that reaches the same file from its new folder, also while that file
// cannot be reached (a drive not mounted yet). A file that may not leave its
// folder (a folder the user cannot write) is copied, and the copy is read; one
// that cannot move at all (a Preferences folder that cannot be made) is read
// where it is, and told as only read when it cannot be written there either
// (a read-only config folder). Another copy of the program making the same
// move at the same time is no failure. Returns the files that did not simply move, each with
// the reason, and the settings files read through a link whose file cannot be
// reached.
[[nodiscard]] QList<Unmoved> moveFromOldPlace();
// The message that tells the user which files stayed behind, why, and what is
// read instead; empty when none did.
[[nodiscard]] QString describe(const QList<Unmoved>& unmoved);
// The move as both programs make it at start, with the user's rights and
// before they read a setting: what stayed behind is shown as a failure
// (warning icon) through `dialogs`, as `mover` tells it.
void moveFromOldPlace(DialogService& dialogs, Mover mover = Mover::Program);

// Where the settings file (or the recent items) called `name` is read and
// written: in the Preferences folder, unless only the old place holds it (it
// could not move there).
[[nodiscard]] QString pathOf(const QString& name);
// Why the settings file `path` cannot be read, with how to get it back (a
// file left root's by running the program as root: "sudo chown"); none when
// it can be read, is missing, or is a link whose file is away.
[[nodiscard]] std::optional<QString> whyUnreadable(const QString& path);
// Whether `path` is a link whose file cannot be reached now: a save then
// writes nothing, so that the link reaches the user's file when it is back.
[[nodiscard]] bool isWaitingLink(const QString& path);
} // namespace PreferencesFolder

} // namespace wg
