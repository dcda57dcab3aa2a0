#include "app/shell/AppSubsystems.h"

#include "app/shell/VersionUpdate.h"

#include "archives/NWNResourceManager.h"
#include "browser/NWNServer.h"
#include "browser/UPnPService.h"
#include "browser/gui/WindowDirectConnect.h"
#include "documents/DataFolder.h"
#include "documents/DocumentController.h"
#include "documents/MenuManager.h"
#include "installers/Installers.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/MenuItem.h"
#include "vault/gui/ContactScraper.h"
#include "vault/gui/VaultScraper.h"
#include "tools/BrowserWin.h"
#include "tools/Extractor.h"
#include "tools/FileInformationShow.h"
#include "tools/UrlSeriesGenerator.h"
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
        else if (windowClass == QLatin1String("VaultScraper"))
            VaultScraper::showSingle();
        else if (windowClass == QLatin1String("ContactScraper"))
            ContactScraper::showSingle();
        else if (windowClass == QLatin1String("FileInformationShow"))
            FileInformationShow::showSingle();
        else if (windowClass == QLatin1String("BrowserWin"))
            BrowserWin::showSingle();
        else if (windowClass == QLatin1String("Extractor"))
            Extractor::showSingle();
        else if (windowClass == QLatin1String("UrlSeriesGenerator"))
            UrlSeriesGenerator::showSingle();
        else if (windowClass == QLatin1String("WindowDirectConnect"))
            WindowDirectConnect::showSingle();
    };
    s.runOperation = [](const QString& operation, const TransferStop& stop) {
        if (operation == QLatin1String("UPnPTest")) {
            // Created on the first press and kept: later presses run it again.
            static UPnPService* UPNPSocket = nullptr;
            if (!UPNPSocket)
                UPNPSocket = new UPnPService(QCoreApplication::instance());
            UPNPSocket->BroadcastDiscovery();
        } else if (operation == QLatin1String("MacInstallNWN1UpdateFiles")) {
            NeverwinterFunctions::MacInstallNWN1UpdateFiles(stop);
        } else if (operation == QLatin1String("MacInstallCEP24UpdateFiles")) {
            NeverwinterFunctions::MacInstallCEP24UpdateFiles(stop);
        } else if (operation == QLatin1String("MacInstallNWNCXUpdateFiles")) {
            NeverwinterFunctions::MacInstallNWNCXUpdateFiles(stop);
        } else if (operation == QLatin1String("TestNWNPing")) {
            // The test server is one run on this machine.
            NWNServer().DirectQuery(QStringLiteral("127.0.0.1"), QStringLiteral("5121"), 10);
        }
    };
    s.BringAllToFront = [] { MenuManager::BringAllToFront(); };
    return s;
}

} // namespace wg
