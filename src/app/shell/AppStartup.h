#pragma once

#include "app/shell/WindowMain.h"

#include <QPointer>

#include <memory>

namespace wg {

class DesktopUrlOpener;
class QtDialogService;

// What the program does between creating the application object and running
// its event loop: install the desktop's dialogs and URL opener, then open the
// main window. Destroying it puts the previous services back. `main` and the
// start-up test both go through it, so the test starts what users start.
class AppStartup {
public:
    AppStartup();
    ~AppStartup();
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    // Installs the services and shows the main window (it deletes itself on close).
    void start();
    [[nodiscard]] WindowMain* mainWindow() const { return m_window; }

private:
    std::unique_ptr<QtDialogService> m_dialogs;
    std::unique_ptr<DesktopUrlOpener> m_urlOpener;
    QPointer<WindowMain> m_window;
    bool m_started = false;
};

} // namespace wg
