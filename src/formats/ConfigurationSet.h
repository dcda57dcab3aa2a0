#pragma once

#include "platform/FolderItem.h"

#include <QString>

#include <optional>

namespace wg {

// A configuration set: a small INI file that keeps one named group of the
// second game's settings (player, camera, graphics) or of a game server's
// (server). Each kind lives in its own folder beside the application, and a
// set's name is its file name without the kind's suffix. Player, camera and
// graphics sets are merged into the game's ini files at a start
// (NWN2IniManager); server sets never are.
//
// This class holds the kinds' folders and suffixes and makes new set files
// for the add buttons; it keeps no state. Main thread only.
class ConfigurationSet {
public:
    enum class Kind { Player, Camera, Graphics, Server };

    // What creating a set came to.
    enum class CreateResult {
        Created,
        NoName,        ///< the empty name: nothing to do
        NoFolder,      ///< the kind's folder does not exist
        AlreadyExists, ///< a set of that name exists and stays untouched
        BadName,       ///< the name cannot be a file name ("/", "..")
        NotWritten,    ///< the file could not be created or written
    };

    // "Configs", "Configs_Camera", "Configs_Graphics", "Configs_Server".
    [[nodiscard]] static QString folderName(Kind kind);
    // ".client.cfg", ".camera.cfg", ".graphics.cfg", ".server.cfg".
    [[nodiscard]] static QString suffix(Kind kind);
    // The kind's folder beside the application, whether or not it exists;
    // null when the application folder is unknown.
    [[nodiscard]] static FolderItem folder(Kind kind);
    // The kind whose suffix ends the file name (letter case ignored).
    [[nodiscard]] static std::optional<Kind> kindOfFile(const QString& fileName);
    // The set's name: the file name without its kind's suffix; the name
    // unchanged when no suffix matches.
    [[nodiscard]] static QString setName(const QString& fileName);
    // The set file of a name in the kind's folder (null for a name that is
    // no plain file name or without a folder).
    [[nodiscard]] static FolderItem setFile(Kind kind, const QString& name);

    // A new player set holds this player folder until its window changes it.
    [[nodiscard]] static QString defaultPlayerFolder() { return QStringLiteral("C:\\NWN2Playing"); }

    // Makes a new set file in the kind's folder, saved without a backup: a
    // player set holding "Main"/"PlayerFolder" = defaultPlayerFolder(), the
    // others empty. `created` receives the file when it was made.
    static CreateResult Create(Kind kind, const QString& name, FolderItem* created = nullptr);
};

} // namespace wg
