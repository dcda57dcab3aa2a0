#pragma once

#include <QList>
#include <QString>

namespace wg {

// The program's files in the Preferences folder (SpecialFolders::Preferences(),
// "wyrmgate/" in the XDG config folder) and their move from the top of the
// XDG config folder, where earlier versions kept them.
namespace PreferencesFolder {
inline constexpr auto kPreferencesFileName = "WyrmgatePrefs.dat";
inline constexpr auto kRecentItemsFileName = "Wyrmgate Recent Items";

struct Unmoved {
    QString file;    ///< the file at the old place
    QString reason;  ///< why it stayed there
};

// Moves the settings file, its kept damaged copies and the recent items from
// the XDG config folder into the Preferences folder, names kept. A name the
// Preferences folder already holds is not moved (the copy there is the newer)
// and its old file is left alone, so the move happens once. Both programs call
// it with the user's rights before they read a setting. Returns the files
// that should have moved but could not, each with the system's reason.
[[nodiscard]] QList<Unmoved> moveFromOldPlace();
// The message that tells the user which files stayed behind and why; empty
// when none did.
[[nodiscard]] QString describe(const QList<Unmoved>& unmoved);
} // namespace PreferencesFolder

} // namespace wg
