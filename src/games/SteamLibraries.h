#pragma once

#include "platform/FolderItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wg {

// Steam's installations on this machine and the games' places in them.
//
// A Steam root is where one Steam client keeps itself and its first library.
// Valve's installer puts it in "~/.local/share/Steam"; Debian's package in
// "~/.steam/debian-installation"; every Linux Steam also keeps the links
// "~/.steam/steam" and "~/.steam/root" to its root; the Flatpak keeps its own
// under "~/.var/app/com.valvesoftware.Steam". Roots reached by several links
// count once (canonical paths); the home folder is SpecialFolders::Home().
//
// A library is a folder holding "steamapps": the root itself and every folder
// listed in the root's "libraryfolders.vdf" (in "steamapps/" or "config/"),
// old form ("<n>" "path") or new ("<n>" { "path" "..." }). A game of a
// library is named by its manifest "steamapps/appmanifest_<app id>.acf",
// whose "installdir" is its folder inside "steamapps/common/".
//
// Files are read through SteamKeyValues with its caps; at most kMaxLibraries
// libraries are taken from one root. A damaged or unreadable file only hides
// what it would have named. Nothing is cached. Safe on any thread.
class SteamLibraries {
public:
    static constexpr qsizetype kMaxLibraries = 64;

    struct Root {
        QString path;         ///< canonical, no trailing "/"
        bool flatpak = false; ///< the Flatpak's Steam, started through flatpak
    };
    // One game of one library.
    struct App {
        QString appId;
        QString folder;  ///< "<library>/steamapps/common/<installdir>", canonical
        QString library; ///< the folder holding "steamapps"
        bool flatpak = false; ///< only the Flatpak's Steam lists that library
    };

    // The existing roots, Valve's own place first, each once.
    [[nodiscard]] static QList<Root> roots();
    // The root's libraries, the root first, each existing one once.
    [[nodiscard]] static QStringList libraries(const Root& root);
    // The library folders a "libraryfolders.vdf" names, in file order, as
    // written (old and new form).
    [[nodiscard]] static QStringList libraryPathsOf(const QString& vdfFile);
    // The "installdir" of an app manifest whose "appid" is `appId`; empty
    // when the file is missing, damaged, of another app or names no plain
    // folder.
    [[nodiscard]] static QString installDirOf(const QString& manifestFile, const QString& appId);

    // Steam's app ids of the game ("NWN1" or "NWN2"), the current edition first.
    [[nodiscard]] static QStringList appIds(const QString& game);
    // The game's installations that Steam's manifests name, over every root
    // and library in order, each once; the folders exist.
    [[nodiscard]] static QList<App> installed(const QString& game);
    // The Steam app that `folder` is: a folder "<library>/steamapps/common/X"
    // whose library has a manifest of one of the game's app ids naming X, or,
    // without one, a Proton prefix "steamapps/compatdata/<app id>/pfx" of
    // one of them. None for a folder Steam does not manage.
    [[nodiscard]] static std::optional<App> appOf(const QString& game, const FolderItem& folder);
};

} // namespace wg
