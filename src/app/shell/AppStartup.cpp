#include "app/shell/AppStartup.h"

#include "app/shell/AppGameDataFolders.h"
#include "app/shell/DirectConnectLink.h"
#include "app/shell/WyrmgateApp.h"
#include "archives/gui/ArchiveWindowClasses.h"
#include "editors/DocumentWindowClasses.h"
#include "documents/MenuManager.h"
#include "panes/LanguageWindowClasses.h"
#include "panes/PaneClasses.h"
#include "platform/RuntimeException.h"
#include "platform/SaveJournal.h"
#include "platform/Services.h"
#include "preferences/PreferencesFolder.h"
#include "tools/ToolWindows.h"
#include "platform/gui/DesktopUrlOpener.h"
#include "platform/gui/QtDialogService.h"
#include "vault/gui/VaultWindowClasses.h"
#include "vault/gui/WindDocPRJ.h"

#include <QApplication>

namespace wg {

AppStartup::AppStartup(AppSubsystems subsystems)
    : m_dialogs(std::make_unique<QtDialogService>()),
      m_urlOpener(std::make_unique<DesktopUrlOpener>()),
      m_gameDataFolders(std::make_unique<AppGameDataFolders>()),
      m_app(std::make_unique<WyrmgateApp>(std::move(subsystems)))
{
}

void AppStartup::installProjectHandOff()
{
    // A vault listing opened for editing hands its own project to the project window.
    Wyrmgate::setProjectHandOff([](DocumentWindow* window, const std::shared_ptr<ProjectItem>& project) {
        auto* projectWindow = qobject_cast<WindDocPRJ*>(window);
        if (!projectWindow)
            return false;
        projectWindow->setContents(project);
        return true;
    });
}

AppStartup::~AppStartup()
{
    delete m_window.data();
    m_app.reset();
    if (m_started) {
        ToolWindows::setShowWindow({});
        ToolWindows::setMainWindowFolderPlayer({});
        if (Services::installedDialogs() == m_dialogs.get())
            Services::setDialogs(nullptr);
        if (Services::installedUrlOpener() == m_urlOpener.get())
            Services::setUrlOpener(nullptr);
        if (ArchiveGameLink::installedGameDataFolders() == m_gameDataFolders.get())
            ArchiveGameLink::setGameDataFolders(nullptr);
    }
}

void AppStartup::start(const QStringList& arguments)
{
    QApplication::setApplicationName(QStringLiteral("Wyrmgate"));
    QApplication::setOrganizationName(QStringLiteral("Wyrmgate"));
    // Tests answer dialogs from a script; keep theirs when one is installed.
    if (!Services::installedDialogs())
        Services::setDialogs(m_dialogs.get());
    if (!Services::installedUrlOpener())
        Services::setUrlOpener(m_urlOpener.get());
    // The archive classes learn where the game's data lies from the games layer through this.
    ArchiveGameLink::setGameDataFolders(m_gameDataFolders.get());
    m_started = true;

    // Settings an earlier version kept at the top of the config folder move
    // into the program's own folder before anything reads them.
    PreferencesFolder::moveFromOldPlace(Services::dialogs());

    registerPanes();
    registerDocumentWindowClasses();
    registerArchiveWindowClasses();
    registerLanguageWindowClasses();
    registerVaultWindowClasses();
    installProjectHandOff();
    m_app->BindMenuHandlers();
    m_window = new Wyrmgate;
    linkDirectConnectToMainWindow(m_window);
    m_app->setMainWindow(m_window);
    MenuManager::MainWindowAdd(m_window);

    // The application's Open event runs before the window reads any setting.
    // A failing step ends it there, and start-up goes on with the window.
    try {
        m_app->Open();
    } catch (const RuntimeException& error) {
        m_app->UnhandledException(error);
    }
    try {
        m_window->Event_Open();
    } catch (const RuntimeException& error) {
        m_app->UnhandledException(error);
    }
    // Tool windows open others by name and read the main window's player folder.
    ToolWindows::setShowWindow([app = m_app.get()](const QString& name) { app->subsystems().showWindow(name); });
    ToolWindows::setMainWindowFolderPlayer([window = m_window] { return window ? window->GetFolderPlayer() : FolderItem(); });
    m_window->show();

    // Saves that never finished (killed, a crash, power lost) are offered back before any file opens.
    SaveJournal::offerAllUnfinished();
    // A named file that cannot open is told with its reason, as a failed
    // open is; the others open all the same.
    for (const WyrmgateApp::ArgumentDocument& document : WyrmgateApp::documentsFromArguments(arguments)) {
        if (!document.refusal.isEmpty()) {
            Services::dialogs().fileFailureBox(document.path, document.refusal);
            continue;
        }
        try {
            m_app->OpenDocument(document.path);
        } catch (const RuntimeException& error) {
            m_app->UnhandledException(error);
        }
    }
}

} // namespace wg
