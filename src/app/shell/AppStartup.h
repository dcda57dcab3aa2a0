#pragma once

#include "app/shell/AppSubsystems.h"
#include "app/shell/Wyrmgate.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace wg {

class AppGameDataFolders;
class DesktopUrlOpener;
class QtDialogService;
class WyrmgateApp;

// What the program does between creating the Qt application and running its
// event loop, in the framework's order: install the desktop's dialogs, URL
// opener and the game's data folders for the archive classes, create the application object (whose menu bar exists before any
// window), bind its menu handlers, create the main window, run the
// application's Open event and then the window's, show the window, and open
// the files given on the command line. Destroying it closes the main window
// and puts the previous services back. `main` and the start-up tests both go
// through it, so the tests start what users start.
class AppStartup {
public:
    explicit AppStartup(AppSubsystems subsystems = AppSubsystems::defaults());
    ~AppStartup();
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    // `arguments` are the program's arguments after its own name.
    void start(const QStringList& arguments = {});
    // Lets the main window's Edit hand a vault listing's project to the project window.
    static void installProjectHandOff();
    [[nodiscard]] Wyrmgate* mainWindow() const { return m_window; }
    [[nodiscard]] WyrmgateApp& app() const { return *m_app; }

private:
    std::unique_ptr<QtDialogService> m_dialogs;
    std::unique_ptr<DesktopUrlOpener> m_urlOpener;
    std::unique_ptr<AppGameDataFolders> m_gameDataFolders;
    std::unique_ptr<WyrmgateApp> m_app;
    QPointer<Wyrmgate> m_window;
    bool m_started = false;
};

} // namespace wg
