#pragma once

#include "games/GameInstallLayout.h"
#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

namespace wg {

// What the play panel holds when a game is started.
struct GameStartChoice {
    bool secondGame = false;      ///< the second game chosen, else the first
    bool dungeonMaster = false;   ///< the dungeon-master client
    bool withSelection = false;   ///< take the selected listing along
    QString selectedAddress;      ///< "PW:<game>:<host>:<port>" or "MOD:<game>:<module>"
    QString playerFolderText;     ///< the player-folder field as typed
    bool clientExtender = false;  ///< the extender box ticked and shown
};

// The start of one game: program, arguments and the names the start watch
// uses. The arguments are a list, each path, module name, host and port one
// item, so no text from a listing can change what runs.
struct GameStartPlan {
    QString label;        ///< "NWN 1", "DM Client NWN 2", ...
    QString bundleName;   ///< the game's bundle; the start's processName names the detected program
    FolderItem playerFolder;         ///< the second game's player folder, or none
    QStringList homeArguments;       ///< {"-home", folder} or empty
    QStringList selectionArguments;  ///< {"+connect", "host:port"}, {"+LoadNewModule", name}, ...
    // "-dmc" for the dungeon-master client, then home (second game only), then selection.
    [[nodiscard]] QStringList arguments(bool secondGame, bool dungeonMaster) const;
};

// Builds the game starts of the play panel.
namespace GameStart {
[[nodiscard]] GameStartPlan plan(const GameStartChoice& choice);
// The executable and starting folder of the installed games.
[[nodiscard]] FolderItem executable(const GameStartChoice& choice);
[[nodiscard]] FolderItem startingFolder(const GameStartChoice& choice);
// The chosen game's start through its detected install: the program with
// `arguments` as a list, its working folder and environment ("wine
// nwn2main.exe ARGS" with WINEPREFIX for the second game), or the failure
// naming the path tried and why. The client extender, which this platform
// lacks, gives "Program does not exist".
[[nodiscard]] GameInstallLayout::Start command(const GameStartChoice& choice, const QStringList& arguments);
// A host name or IPv4/IPv6 address (letters, digits, "-", "." and ":" for
// IPv6 only) and a port of 1 to 65535; nothing else reaches the game.
[[nodiscard]] bool isValidHost(const QString& host);
[[nodiscard]] bool isValidPort(const QString& port);
// Merges the ticked configuration sets and the full-screen choice into the
// second game's ini files. Returns the message to show, empty when none.
struct IniOptions {
    FolderItem playerFolder;
    bool fullScreen = false;
    bool playOptions = false;
    bool camera = false;
    bool graphics = false;
    FolderItem playerConfigFile;
    FolderItem cameraConfigFile;
    FolderItem graphicsConfigFile;
};
[[nodiscard]] QString SetNWN2IniOptions(const IniOptions& options);
} // namespace GameStart

} // namespace wg
