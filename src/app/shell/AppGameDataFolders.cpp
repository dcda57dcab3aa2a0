#include "app/shell/AppGameDataFolders.h"

#include "games/GameInstallLayout.h"
#include "games/NeverwinterFunctions.h"

namespace wg {

FolderItem AppGameDataFolders::nwn1AppFolder() const { return NeverwinterFunctions::GetNWN1AppFolder(); }

FolderItem AppGameDataFolders::nwn1OverrideFolder() const { return NeverwinterFunctions::GetNWN1OverrideFolder(); }

QList<FolderItem> AppGameDataFolders::nwn1KeyFiles() const
{
    return GameInstallLayout::detect(QStringLiteral("NWN1")).keyFiles();
}

} // namespace wg
