#pragma once

#include "web/TransferStop.h"

#include <QString>

#include <functional>

namespace wg {

// The calls the application object makes into other subsystems, each under the
// program's name for it. Where the subsystem has not landed yet the call is a
// no-op (see defaults()); a subsystem that lands fills its entry in defaults().
// Tests replace entries to record what start-up and the menu handlers ask for.
struct AppSubsystems {
    // KestinUtilities.VersionCheck: false when a newer version is published.
    std::function<bool()> VersionCheck;
    // KestinUtilities.VersionUpdate: downloads, unpacks and hands over to the Updater.
    std::function<void()> VersionUpdate;
    // MenuManager.RecentLoad / RecentSave: the Open Recent entries and their file.
    std::function<void()> RecentLoad;
    std::function<void()> RecentSave;
    // DataFolder.SetupDataFolder (true when "Data" exists) and its Compare entries.
    std::function<bool()> SetupDataFolder;
    std::function<void()> setUpDataFolderMenuItems;
    // NWNResourceManager.LoadNWN1Resources / LoadNWN2Resources: start the loader thread.
    std::function<void()> LoadNWN1Resources;
    std::function<void()> LoadNWN2Resources;
    // DocumentController.OpenDocument(file, false) and NewDocument(type, contents, name).
    std::function<void(const QString& path)> OpenDocument;
    std::function<void(const QString& type, const QString& contents, const QString& name)> NewDocument;
    // Shows the single instance of a tool window by its class name ("BrowserWin").
    std::function<void(const QString& windowClass)> showWindow;
    // Runs an operation of another area by its name: the main window's
    // developer buttons ask for "UPnPTest" and "TestNWNPing". `stop` is the
    // asking window's: its close ends the operation's downloads.
    std::function<void(const QString& operation, const TransferStop& stop)> runOperation;
    // MenuManager.BringAllToFront.
    std::function<void()> BringAllToFront;

    // The program's own wiring: every call that has a subsystem behind it goes
    // there, the others do nothing.
    static AppSubsystems defaults();
};

} // namespace wg
