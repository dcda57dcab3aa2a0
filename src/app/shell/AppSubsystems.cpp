#include "app/shell/AppSubsystems.h"

#include "documents/DataFolder.h"
#include "documents/DocumentController.h"
#include "documents/MenuManager.h"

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
    s.LoadNWN1Resources = [] {};
    s.LoadNWN2Resources = [] {};
    s.OpenDocument = [](const QString& path) { DocumentController::OpenDocument(path, false); };
    s.NewDocument = [](const QString& type, const QString& contents, const QString& name) { DocumentController::NewDocument(type, contents, name); };
    s.showWindow = [](const QString&) {};
    s.BringAllToFront = [] { MenuManager::BringAllToFront(); };
    return s;
}

} // namespace wg
