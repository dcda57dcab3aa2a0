#pragma once

#include "games/SteamLibraries.h"
#include "platform/FolderItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wg {

// One installation of a game ("NWN1" or "NWN2") as it lies on this machine,
// recognised from its folder. The kinds:
//
// - Classic: the first game's Linux client in one folder: "nwmain" (started
//   through the folder's "nwn" script when there is one), "chitin.key",
//   "xp1.key"/"xp2.key" for the expansions, "dialog.tlk", and the player's
//   files ("nwn.ini", "nwnplayer.ini", "modules", "hak", "localvault",
//   "saves") in the same folder.
// - Enhanced: the first game's Enhanced Edition: "bin/linux-x86/nwmain-linux",
//   "data/nwn_base.key", "lang/<code>/data/dialog.tlk"; the expansions belong
//   to the base game; the player folder is "~/.local/share/Neverwinter Nights".
// - Wine: the second game's Windows install run through Wine or Proton:
//   "nwn2main.exe", the toolset "NWN2ToolsetLauncher.exe", "Data" with the
//   expansion markers "2DA_X1.zip"/"2DA_X2.zip", "dialog.tlk"; the player
//   folder is "<prefix>/drive_c/users/<user>/Documents/Neverwinter Nights 2",
//   the prefix being the one the folder lies in or, for a Steam library,
//   "steamapps/compatdata/<app id>/pfx" (the app id from the library's
//   manifest first). Steam's copy starts through Steam (startOf).
// - Bundle: the original platform's layout, "<Game>.app/Contents/MacOS/<Game>"
//   with its "Info.plist", kept readable for stored settings and tests.
//
// The KEY files and the second game's program that mark an installation are
// GameMarkers', which the replace helper run with administrator rights also
// takes a game's folder by.
//
// A layout is a value worked out afresh by each call of `detect`; nothing is
// cached, so a game installed or moved counts at the next call. Only files are
// looked at (no program runs); every child is found by its exact name, else
// ignoring letter case. Safe to use from any thread.
class GameInstallLayout {
public:
    enum class Kind { None, Classic, Enhanced, Wine, Bundle };

    // What `folder` holds for `game`; Kind::None when none of the layouts.
    [[nodiscard]] static GameInstallLayout recognise(const QString& game, const FolderItem& folder);
    // The usual places of the game on this machine, in the order they are
    // tried: home and system folders, "~/.local/share/Steam/steamapps/common/
    // <Game>", the folders Steam's manifests name in every Steam root and
    // library (SteamLibraries), "<Game>" in each of those libraries, then GOG's
    // folder. Each place once, however many links reach it; folders end in "/".
    [[nodiscard]] static QStringList usualPlaces(const QString& game);
    // The game's installation: the setting "Game<id>ApplicationPath" when it
    // names an existing item (recognised or not) and "Game<id>UseAltGameFolder"
    // is on, else the first usual place
    // that holds a layout, else "<Game>" in the Applications folder as a
    // Bundle. Kind::None with no folder when nothing is found.
    [[nodiscard]] static GameInstallLayout detect(const QString& game);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString game() const { return m_game; }
    [[nodiscard]] bool secondGame() const;
    // The installation folder; may be set while the kind is None (a setting
    // naming a folder that holds no game).
    [[nodiscard]] FolderItem folder() const { return m_folder; }
    // A game is installed when a layout was found; the Bundle of the second
    // game also needs its "Data/Data".
    [[nodiscard]] bool installed() const;

    // The file the start runs (a script, a Linux program or a Windows
    // program for Wine); null when missing.
    [[nodiscard]] FolderItem program() const;
    [[nodiscard]] FolderItem toolset() const;  ///< the second game's toolset; null otherwise
    [[nodiscard]] FolderItem server() const;   ///< the dedicated server program; null when missing
    // The folder the game expects to be started in.
    [[nodiscard]] FolderItem workingFolder() const;
    // The name the running game's process carries (for the start watch).
    [[nodiscard]] QString processName() const;

    // The player's folder (ini files, modules, haks, vault); returned whether
    // or not it exists, null when the layout has none.
    [[nodiscard]] FolderItem playerFolder() const;
    // The second game's folder of expansion markers; null for the first game.
    [[nodiscard]] FolderItem dataFolder() const;
    [[nodiscard]] FolderItem talkTable() const;      ///< present or null
    [[nodiscard]] QList<FolderItem> keyFiles() const; ///< the first game's KEY files in load order, present ones
    // The player's "override", "modules" and "hak" folders, existing or not.
    [[nodiscard]] FolderItem overrideFolder() const;
    [[nodiscard]] FolderItem moduleFolder() const;
    [[nodiscard]] FolderItem hakFolder() const;
    [[nodiscard]] bool firstExpansion() const;   ///< SOU, or MOTB
    [[nodiscard]] bool secondExpansion() const;  ///< HOTU, or SOZ
    // The Bundle's version from its XML Info.plist; empty for the other kinds.
    [[nodiscard]] QString version() const;
    // The Wine prefix of the Wine kind; null when none is found.
    [[nodiscard]] FolderItem winePrefix() const;
    // A path of this machine as the Windows program under Wine sees it:
    // "C:\..." inside the prefix's "drive_c", else "Z:\..." (Wine's drive
    // of the whole file system).
    [[nodiscard]] QString windowsPath(const QString& posixPath) const;

    // How one program of this installation is started: program and argument
    // list (never a shell), working folder and extra environment. `failure`
    // names the path tried and why it cannot start; then nothing else is set.
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
        QStringList environment; ///< "WINEPREFIX=..." for the Wine kind
        QString processName;     ///< what the running game is called (start watch, core choice)
        QString failure;
    };
    // `file` is one of this layout's programs (program(), toolset(), server());
    // a null file gives the failure for this layout's main program. The
    // second game's program from a Steam library (SteamLibraries::appOf)
    // starts through Steam: "steam -applaunch <app id> ARGS", or "flatpak run
    // com.valvesoftware.Steam -applaunch <app id> ARGS" for the Flatpak's
    // library, no WINEPREFIX; every other Windows program through "wine".
    [[nodiscard]] Start startOf(const FolderItem& file, const QStringList& arguments) const;

private:
    [[nodiscard]] Start steamStart(const SteamLibraries::App& app, const FolderItem& file,
                                   const QStringList& arguments, Start start) const;
    [[nodiscard]] FolderItem enhancedLanguageFolder() const;
    [[nodiscard]] FolderItem linuxBinFolder() const;

    Kind m_kind = Kind::None;
    QString m_game;
    FolderItem m_folder;
};

} // namespace wg
