#pragma once

#include "platform/FolderItem.h"

#include <QString>

#include <memory>

namespace wg {

class Dialogger;

// The folders of the game chosen on the play panel. The first game's player
// folder is that of its detected install (the Linux client's own folder, the
// Enhanced Edition's user folder); the second game's is the typed one (it
// must exist) or, with an empty field, the default player folder.
namespace GameFolders {
[[nodiscard]] FolderItem GetFolderPlayer(bool secondGame, const QString& typedPlayerFolder);
// The first game's "Override" is never created; the second game's is made
// inside the typed folder, or the default one when the typed one is missing.
[[nodiscard]] FolderItem GetOverrideFolder(bool secondGame, const QString& typedPlayerFolder);
// "_Managed" inside the chosen game's "Override", created when missing.
[[nodiscard]] FolderItem GetManagedFolder(bool secondGame, const QString& typedPlayerFolder);
// With no table given, makes one and opens the second game's talk table in
// it when that file exists; a given table is left as it is.
void OpenTlkFile(std::unique_ptr<Dialogger>& table);
} // namespace GameFolders

} // namespace wg
