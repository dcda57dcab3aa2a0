#include "app/shell/AppSubsystems.h"

#include "archives/NWNResourceManager.h"
#include "documents/DataFolder.h"
#include "documents/DocumentController.h"
#include "documents/MenuManager.h"
#include "tools/WindCompareFolders.h"
#include "tools/WindProcessUpdateFolder.h"
#include "tools/WindowWyrmgatePrefs.h"

namespace wg {

AppSubsystems AppSubsystems::defaults()
{
    AppSubsystems s;
    // Not built yet: the version check answers "no newer version".
    s.VersionCheck = [] { return true; };
    s.VersionUpdate = [] {};
    s.RecentLoad = [] { MenuManager::RecentLoad(); };
    s.RecentSave = [] { MenuManager::RecentSave(); };
    s.SetupDataFolder = [] { return DataFolder::SetupDataFolder(); };
    s.setUpDataFolderMenuItems = [] { DataFolder::setUpDataFolderMenuItems(); };
    s.LoadNWN1Resources = [] { NWNResourceManager::LoadNWN1Resources(); };
    s.LoadNWN2Resources = [] { NWNResourceManager::LoadNWN2Resources(); };
    s.OpenDocument = [](const QString& path) { DocumentController::OpenDocument(path, false); };
    s.NewDocument = [](const QString& type, const QString& contents, const QString& name) { DocumentController::NewDocument(type, contents, name); };
    s.showWindow = [](const QString& windowClass) {
        if (windowClass == QLatin1String("WindowWyrmgatePrefs"))
            WindowWyrmgatePrefs::showSingle();
        else if (windowClass == QLatin1String("WindProcessUpdateFolder"))
            WindProcessUpdateFolder::showSingle();
        else if (windowClass == QLatin1String("WindCompareFolders"))
            WindCompareFolders::showSingle();
    };
    s.BringAllToFront = [] { MenuManager::BringAllToFront(); };
    return s;
}

} // namespace wg
