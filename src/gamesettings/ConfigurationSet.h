#pragma once

#include "platform/FolderItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace wg {

// A configuration set: a small INI file that keeps one named group of the
// second game's settings (player, camera, graphics) or of a game server's
// (server). Each kind has its own folders (SpecialFolders::
// ConfigurationSetFolders): the user's own, where new sets go, and the one
// shipped beside an installed program, read only; a set's name is its file
// name without the kind's suffix, and a user's set hides a shipped one of the
// same name. Player, camera and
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
        NoFolder,      ///< the user's folder of the kind cannot be made
        AlreadyExists, ///< a set of that name exists and stays untouched
        BadName,       ///< the name cannot be a file name ("/", "..")
        NotWritten,    ///< the file could not be created or written
    };

    // "Configs", "Configs_Camera", "Configs_Graphics", "Configs_Server".
    [[nodiscard]] static QString folderName(Kind kind);
    // ".client.cfg", ".camera.cfg", ".graphics.cfg", ".server.cfg".
    [[nodiscard]] static QString suffix(Kind kind);
    // The kind's folders, whether or not they exist: the user's own first,
    // then the shipped one beside the application when that is another.
    [[nodiscard]] static QList<FolderItem> folders(Kind kind);
    // The user's own folder of the kind, where new sets go.
    [[nodiscard]] static FolderItem folder(Kind kind);
    // The kind whose suffix ends the file name (letter case ignored).
    [[nodiscard]] static std::optional<Kind> kindOfFile(const QString& fileName);
    // The set's name: the file name without its kind's suffix; the name
    // unchanged when no suffix matches.
    [[nodiscard]] static QString setName(const QString& fileName);
    // The set file of a name: the first that exists in the kind's folders,
    // else the one a new set of that name takes in the user's folder (null
    // for a name that is no plain file name).
    [[nodiscard]] static FolderItem setFile(Kind kind, const QString& name);

    // The set a chosen set file stands for now: the first of its name in the
    // kind's folders (the user's own once one is saved over a shipped set);
    // the file itself when it is no set or none is found.
    [[nodiscard]] static FolderItem current(const FolderItem& file);

    // A new player set holds this player folder until its window changes it.
    [[nodiscard]] static QString defaultPlayerFolder() { return QStringLiteral("C:\\NWN2Playing"); }

    // Makes a new set file in the user's folder of the kind (made when
    // missing), saved without a backup: a player set holding "Main"/
    // "PlayerFolder" = defaultPlayerFolder(), the others empty. A set of that
    // name in any of the kind's folders counts as existing. `created`
    // receives the file when it was made, `error` why it was not written or
    // why the folder could not be made (NoFolder).
    static CreateResult Create(Kind kind, const QString& name, FolderItem* created = nullptr,
                               QString* error = nullptr);
};

} // namespace wg
