#pragma once

#include "platform/FolderItem.h"

#include <QList>
#include <QString>

namespace wg {

// What the archive classes need of the game installation knowledge, in one
// place: the resource-type table (type number <-> extension, a plain table of
// the games layer) and the first game's folders. The folders come through
// GameDataFolders, which the application installs at start-up from the games
// layer's detection and its settings, so that the archive classes and tools
// built on them alone reach no settings store, credential store or D-Bus.
// Tests point the folders elsewhere with setNWN1Folders.
namespace ArchiveGameLink {

// The installed first game's data folders, as the application finds them.
// Called from the loader thread as well as the GUI thread.
class GameDataFolders {
public:
    virtual ~GameDataFolders() = default;
    // The application folder and its override folder; null items when the
    // game is not installed.
    [[nodiscard]] virtual FolderItem nwn1AppFolder() const = 0;
    [[nodiscard]] virtual FolderItem nwn1OverrideFolder() const = 0;
    // The KEY files in load order.
    [[nodiscard]] virtual QList<FolderItem> nwn1KeyFiles() const = 0;
};

// Installs the answer (not owned; it must outlive its installation); nullptr
// removes it, and without one no game is installed.
void setGameDataFolders(const GameDataFolders* folders);
[[nodiscard]] const GameDataFolders* installedGameDataFolders();

// The resource-type number for an extension (letter case ignored); -1 for an
// extension the table lacks, the empty one included.
[[nodiscard]] qint32 resourceTypeForExtension(const QString& extension);
// The lower-case extension for a resource-type number; "???" when the table
// lacks it.
[[nodiscard]] QString extensionForResourceType(qint32 type);

// The first game's application folder and its override folder; null items
// when the game is not installed.
[[nodiscard]] FolderItem nwn1AppFolder();
[[nodiscard]] FolderItem nwn1OverrideFolder();
// The first game's KEY files in load order, as its installed data folders
// give them ("chitin.key", "xp1.key"... or the Enhanced Edition's
// "data/nwn_base.key"); with the folders replaced, the classic names in the
// replaced application folder.
[[nodiscard]] QList<FolderItem> nwn1KeyFiles();
// Replaces both folders until called with empty paths (tests only).
void setNWN1Folders(const QString& appFolder, const QString& overrideFolder);

} // namespace ArchiveGameLink

} // namespace wg
