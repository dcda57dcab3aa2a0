#pragma once

#include "platform/FolderItem.h"

#include <QList>
#include <QString>

namespace wg {

// What the archive classes need of the game installation knowledge, in one
// place: the resource-type table (type number <-> extension) and the first
// game's folders, both from NeverwinterFunctions. Tests point the folders
// elsewhere with setNWN1Folders.
namespace ArchiveGameLink {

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
// The first game's KEY files in load order, as its detected install holds
// them ("chitin.key", "xp1.key"... or the Enhanced Edition's
// "data/nwn_base.key"); with the folders replaced, the classic names in the
// replaced application folder.
[[nodiscard]] QList<FolderItem> nwn1KeyFiles();
// Replaces both folders until called with empty paths (tests only).
void setNWN1Folders(const QString& appFolder, const QString& overrideFolder);

} // namespace ArchiveGameLink

} // namespace wg
