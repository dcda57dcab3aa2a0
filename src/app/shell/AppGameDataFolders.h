#pragma once

#include "archives/ArchiveGameLink.h"

namespace wg {

// The first game's data folders for the archive classes, from the games
// layer: the application folder and override folder the settings and
// detection give, and the KEY files of the detected install.
class AppGameDataFolders final : public ArchiveGameLink::GameDataFolders {
public:
    [[nodiscard]] FolderItem nwn1AppFolder() const override;
    [[nodiscard]] FolderItem nwn1OverrideFolder() const override;
    [[nodiscard]] QList<FolderItem> nwn1KeyFiles() const override;
};

} // namespace wg
