#include "app/shell/AppSubsystems.h"

#include "app/shell/VersionUpdate.h"

#include "archives/NWNResourceManager.h"
#include "documents/DataFolder.h"
#include "documents/DocumentController.h"
#include "documents/MenuManager.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/MenuItem.h"
#include "tools/WindCompareFolders.h"
#include "tools/WindProcessUpdateFolder.h"
#include "tools/WindowWyrmgatePrefs.h"
#include "tools/ToolWindows.h"
#include "web/KestinUtilitiesWeb.h"

#include <QCoreApplication>

namespace wg {

AppSubsystems AppSubsystems::defaults()
{
    AppSubsystems s;
    s.VersionCheck = [] { return KestinUtilities::VersionCheck(); };
    s.VersionUpdate = [] {
        // Start-up runs before the event loop: the quit waits for it.
        KestinUtilities::VersionUpdate([] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { runGuarded([] { MenuBar::runQuitAction(); }); }, Qt::QueuedConnection);
        });
    };
    s.RecentLoad = [] { MenuManager::RecentLoad(); };
    s.RecentSave = [] { MenuManager::RecentSave(); };
    s.SetupDataFolder = [] { return DataFolder::SetupDataFolder(); };
    s.setUpDataFolderMenuItems = [] { DataFolder::setUpDataFolderMenuItems(); };
    s.LoadNWN1Resources = [] { NWNResourceManager::LoadNWN1Resources(); };
    s.LoadNWN2Resources = [] { NWNResourceManager::LoadNWN2Resources(); };
    s.OpenDocument = [](const QString& path) { DocumentController::OpenDocument(path, false); };
    s.NewDocument = [](const QString& type, const QString& contents, const QString& name) { DocumentController::NewDocument(type, contents, name); };
    s.showWindow = [](const QString& windowClass) {
        // The system, build and community windows and the other tool windows of src/tools.
        if (ToolWindows::showOwnWindow(windowClass))
            return;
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
