#pragma once

#include <QList>
#include <QString>

namespace wg {

class DialogService;

// The program's files in the Preferences folder (SpecialFolders::Preferences(),
// "wyrmgate/" in the XDG config folder) and their move from the top of the
// XDG config folder, where earlier versions kept them.
namespace PreferencesFolder {
inline constexpr auto kPreferencesFileName = "WyrmgatePrefs.dat";
inline constexpr auto kRecentItemsFileName = "Wyrmgate Recent Items";

struct Unmoved {
    QString file;    ///< the file at the old place
    QString reason;  ///< why it stayed there
    // A copy (for a link: a link to the same file) was made in the
    // Preferences folder and is read from now on; false: the settings are
    // not read at all.
    bool copied = false;
};

// Moves the settings file, its kept damaged copies and the recent items from
// the XDG config folder into the Preferences folder, names kept. A name the
// Preferences folder already holds is not moved (the copy there is the newer)
// and its old file is left alone, so the move happens once. A link moves as a
// link that reaches the same file from its new folder. A file that may not
// leave its folder (a folder the user cannot write) is copied, and the copy is
// read. Returns the files that stayed at the old place, each with the reason.
[[nodiscard]] QList<Unmoved> moveFromOldPlace();
// The message that tells the user which files stayed behind, why, and whether
// a copy is read; empty when none did.
[[nodiscard]] QString describe(const QList<Unmoved>& unmoved);
// The move as both programs make it at start, with the user's rights and
// before they read a setting: what stayed behind is shown as a failure
// (warning icon) through `dialogs`.
void moveFromOldPlace(DialogService& dialogs);
} // namespace PreferencesFolder

} // namespace wg
