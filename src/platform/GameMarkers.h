#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wg {

// The files that make a folder a game's installation: the one list the games
// layer recognises installations by and the replace helper, run with
// administrator rights, takes a game's settings folder by. It lives down here
// because that helper links nothing above the platform layer and reads no
// setting. Each marker is a path relative to the installation folder, one
// component per item; a child is found by its exact name, else ignoring letter
// case.
namespace GameMarkers {

// The first game's classic client keeps its KEY index in its folder.
[[nodiscard]] const QString& classicKey();
// The first game's Enhanced Edition keeps its base KEY index in "data".
[[nodiscard]] const QStringList& enhancedKey();
// The second game's program (a Windows program run through Wine).
[[nodiscard]] const QString& secondGameProgram();
// The second game's server extender: its controller and the hook it loads
// into the server. Its settings files ("nwnx.ini", "xp_*.ini") lie beside them.
[[nodiscard]] const QStringList& serverExtenderFiles();

// Every marker of a folder whose settings files are a game's: the first
// game's KEY files, the second game's program and the server extender's own
// files.
[[nodiscard]] const QList<QStringList>& settingsFolderMarkers();

} // namespace GameMarkers
} // namespace wg
