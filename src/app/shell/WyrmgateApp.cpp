/*
 * Ties the program's lifetime events and application-level menu commands to the subsystem
 * callbacks in `m_subsystems`, which do most of the work. Construction installs this object in the
 * menu bar and menu dispatch, `Open` creates the preferences and runs start-up, and destruction
 * takes the installed pointers out again. Menu commands arrive through a table that pairs a name
 * with a member function, and most handlers just pass a window or document type name on. Quitting
 * can go through `Quit`, which asks first, or straight to the end of the event loop; `m_closed`
 * keeps `Close` from running again in the second stage.
 */
#include "app/shell/WyrmgateApp.h"

#include "app/shell/MenuBarNWN.h"
#include "web/TransferStop.h"
#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "archives/NWNResourceManager.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/FileTypes.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/MenuDispatch.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

namespace wg {

namespace {

// The windows the user sees: visible top-level windows and dialogs, not
// menus, tool tips or other pop-ups.
QList<QPointer<QWidget>> openWindows()
{
    // Guarded pointers, because closing one window can delete another that is still in the list;
    // the entry then reads as null.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // Compared for equality, not as a bit test: Qt's pop-up and tool tip types contain the
        // `Qt::Window` bit too and would pass one.
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows << widget;
    }
    return windows;
}

} // namespace

WyrmgateApp::WyrmgateApp(AppSubsystems subsystems) : m_subsystems(std::move(subsystems))
{
    // The framework's creation of the application object: the shared bar
    // becomes the application's menu bar before any window exists.
    MenuBar::setApplication(&MenuBarNWN::shared());
    MenuDispatch::setApplicationTarget(this);
    MenuBar::setQuitAction([this] { Quit(); });
    // Also reached when the loop ends without `Quit`, so the recent items are still saved. After a
    // completed `Quit`, `m_closed` is already true and only the transfer stop is repeated.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // No transfer outlives the program's event loop.
        TransferStop::stopApplication();
        runGuarded([this] {
            if (!m_closed)
                Close();
        });
    });
}

WyrmgateApp::~WyrmgateApp()
{
    // A resource load still running reads the settings this object installed.
    NWNResourceManager::waitForLoaders();
    // The action captured `this`, so it must not stay installed past this object.
    MenuBar::setQuitAction(nullptr);
    TransferStop::resumeApplication();
    if (MenuDispatch::applicationTarget() == this)
        MenuDispatch::setApplicationTarget(nullptr);
    // The store is freed after this body, when the members are destroyed, so the global pointer
    // has to go first. The comparison leaves a store installed by someone else in place.
    if (m_preferences && App::installedKestinPreferences() == m_preferences.get())
        App::setKestinPreferences(nullptr);
}

bool WyrmgateApp::Close()
{
    // Set before any window closes and kept even when one refuses, so the `aboutToQuit` handler
    // does not start a second round.
    m_closed = true;
    bool allClosed = true;
    const QList<QPointer<QWidget>> windows = openWindows();
    // A lone window is left open here. After `Quit` has closed everything the list is normally
    // empty, and only the save below is left to do.
    if (windows.size() > 1) {
        for (const QPointer<QWidget>& window : windows) {
            if (window && !window->close())
                allClosed = false;
        }
    }
    // Runs even when a window refused to close.
    m_subsystems.RecentSave();
    return allClosed;
}

void WyrmgateApp::NewDocument() {}

void WyrmgateApp::Open()
{
    MenuBarNWN& bar = MenuBarNWN::shared();
    bar.FileMergeContentTool()->setVisible(true);
    bar.FileCompareFolders()->setVisible(true);

    // A repeated `Open` keeps the existing store, so pointers handed out by `kestinPreferences()`
    // stay valid. Only `IOException` is caught; any other exception leaves `Open`.
    if (!m_preferences) {
        try {
            m_preferences = std::make_unique<KestinPreferences>();
        } catch (const IOException& error) {
            // The file exists but cannot be read. Run on defaults and leave the
            // file alone, rather than failing every later read of a setting.
            m_preferences = std::make_unique<KestinPreferences>(KestinPreferences::Unbound{});
            // Installed before the report: the error log reads settings itself.
            App::setKestinPreferences(m_preferences.get());
            UnhandledException(error);
        }
        // Serves the normal path; after a read failure it installs the same pointer again.
        App::setKestinPreferences(m_preferences.get());
    }
    KestinPreferences& preferences = *m_preferences;

    if (preferences.AllowVersionCheck()) {
        // A false result from `VersionCheck` is what leads to the question; on true, the dialog is
        // skipped.
        if (!m_subsystems.VersionCheck()
            && Services::dialogs().askYesNo(QStringLiteral("There is a new version available, do you want to install it")))
            m_subsystems.VersionUpdate();
    }
    m_subsystems.RecentLoad();
    if (m_subsystems.SetupDataFolder())
        m_subsystems.setUpDataFolderMenuItems();
    if (preferences.GameAutoLoadResources(QStringLiteral("NWN1")))
        m_subsystems.LoadNWN1Resources();
    if (preferences.GameAutoLoadResources(QStringLiteral("NWN2")))
        m_subsystems.LoadNWN2Resources();
}

void WyrmgateApp::OpenDocument(const QString& path)
{
    m_subsystems.OpenDocument(path);
}

bool WyrmgateApp::UnhandledException(const RuntimeException& error)
{
    reportUnhandled(error);
    return true;
}

void WyrmgateApp::BindMenuHandlers()
{
    using Handler = void (WyrmgateApp::*)();
    struct Binding {
        const char16_t* name;
        Handler handler;
    };
    // The compiler checks the handlers but not the names, so renaming a method leaves its menu
    // command's text unchanged.
    static constexpr Binding bindings[] = {
        {u"WindowBrowser", &WyrmgateApp::WindowBrowser},
        {u"WindowURLSeries", &WyrmgateApp::WindowURLSeries},
        {u"WindowExtractor", &WyrmgateApp::WindowExtractor},
        {u"WindowZipExtractor", &WyrmgateApp::WindowZipExtractor},
        {u"FileCompare2DA", &WyrmgateApp::FileCompare2DA},
        {u"EditPreferences", &WyrmgateApp::EditPreferences},
        {u"FileScripts", &WyrmgateApp::FileScripts},
        {u"FileOpen", &WyrmgateApp::FileOpen},
        {u"WindowBringAllToFront", &WyrmgateApp::WindowBringAllToFront},
        {u"NewBookScript", &WyrmgateApp::NewBookScript},
        {u"NewNWNScript", &WyrmgateApp::NewNWNScript},
        {u"NewNWNUpdate", &WyrmgateApp::NewNWNUpdate},
        {u"FileNew", &WyrmgateApp::FileNew},
        {u"FileMergeContentTool", &WyrmgateApp::FileMergeContentTool},
        {u"FileCompareFolders", &WyrmgateApp::FileCompareFolders},
        {u"FileCommunityLinks", &WyrmgateApp::FileCommunityLinks},
        {u"FileConfigure", &WyrmgateApp::FileConfigure},
        {u"FileBuild", &WyrmgateApp::FileBuild},
        {u"FileVaultScraper", &WyrmgateApp::FileVaultScraper},
    };
    for (const Binding& binding : bindings) {
        const Handler handler = binding.handler;
        MenuDispatch::bind(this, QString::fromUtf16(binding.name), [this, handler] { (this->*handler)(); });
    }
}

void WyrmgateApp::WindowBrowser() { m_subsystems.showWindow(QStringLiteral("BrowserWin")); }
void WyrmgateApp::WindowURLSeries() { m_subsystems.showWindow(QStringLiteral("UrlSeriesGenerator")); }
void WyrmgateApp::WindowExtractor() { m_subsystems.showWindow(QStringLiteral("Extractor")); }
void WyrmgateApp::WindowZipExtractor() {}
void WyrmgateApp::FileCompare2DA() { m_subsystems.showWindow(QStringLiteral("WindCompareFolders")); }
void WyrmgateApp::EditPreferences() { m_subsystems.showWindow(QStringLiteral("WindowWyrmgatePrefs")); }
void WyrmgateApp::FileScripts() { m_subsystems.showWindow(QStringLiteral("WindowScripts")); }

void WyrmgateApp::FileOpen()
{
    FileDialogRequest request;
    request.chooser = QStringLiteral("FileOpen");
    request.filter = FileTypes::openDialogFilters();
    // Until the chooser remembers a folder, it starts beside the front document.
    if (const DocumentWindow* front = DocumentController::CurrentDocument(); front && !front->file().isEmpty())
        request.startFolder = QFileInfo(front->file()).absolutePath();
    // No value means no file was chosen, and nothing is opened.
    const std::optional<QString> chosen = Services::dialogs().chooseOpenFile(request);
    if (chosen)
        OpenDocument(*chosen);
}

void WyrmgateApp::WindowBringAllToFront() { m_subsystems.BringAllToFront(); }
void WyrmgateApp::NewBookScript() { m_subsystems.NewDocument(QStringLiteral("document/cardscript"), QString(), QString()); }
void WyrmgateApp::NewNWNScript() { m_subsystems.NewDocument(QStringLiteral("NWScript"), QString(), QString()); }
void WyrmgateApp::NewNWNUpdate() { m_subsystems.NewDocument(QStringLiteral("document/update"), QString(), QString()); }
void WyrmgateApp::FileNew() { m_subsystems.NewDocument(QStringLiteral("document/txt"), QString(), QString()); }
void WyrmgateApp::FileMergeContentTool() { m_subsystems.showWindow(QStringLiteral("WindProcessUpdateFolder")); }
void WyrmgateApp::FileCompareFolders() { m_subsystems.showWindow(QStringLiteral("WindCompareFolders")); }
void WyrmgateApp::FileCommunityLinks() { m_subsystems.showWindow(QStringLiteral("WindowNWNCommunity")); }
void WyrmgateApp::FileConfigure() { m_subsystems.showWindow(QStringLiteral("WindowConfigureSystem")); }
void WyrmgateApp::FileBuild() { m_subsystems.showWindow(QStringLiteral("WindowNWNBuild")); }
void WyrmgateApp::FileVaultScraper() { m_subsystems.showWindow(QStringLiteral("VaultScraper")); }

void WyrmgateApp::Quit()
{
    DocumentWindow::setAppQuitting(true);
    // Clears the flag on every way out, including the early returns after a refusal.
    const auto quitting = qScopeGuard([] { DocumentWindow::setAppQuitting(false); });
    // Every document answers before any window closes, so that a Cancel
    // leaves every window where it was.
    QList<QPointer<DocumentWindow>> answered;
    const auto withdraw = [&answered] {
        for (const QPointer<DocumentWindow>& document : std::as_const(answered)) {
            if (document)
                document->withdrawCloseAnswer();
        }
    };
    // A `QPointer` copy, since the document may be destroyed while its question is waiting; it is
    // tested again after each step that could do so.
    for (const QPointer<DocumentWindow> document : MenuManager::documentWindows()) {
        if (!document)
            continue;
        if (document->IsDocumentEdited())
            MenuManager::showInFront(document);  // the user sees which document asks
        // A document that vanished counts as a refusal. With A, B and C open, a Cancel at B
        // withdraws A's answer, and C is never asked.
        if (!document || !document->answerCloseQuestion(true)) {
            withdraw();
            return;
        }
        answered << document;
    }
    // The main window last, so a window that refuses cannot leave the program without it.
    QList<QPointer<QWidget>> windows = openWindows();
    // With main, A and B open the order becomes A, B, main. A hidden main window is not in the
    // list and is not added.
    if (m_mainWindow && windows.removeAll(m_mainWindow) > 0)
        windows << m_mainWindow;
    for (const QPointer<QWidget>& window : std::as_const(windows)) {
        if (window && !window->close()) {
            // Windows closed before the refusal stay closed; only the documents that still exist
            // take their answers back.
            withdraw();
            return;  // a window asked to stay: no quit
        }
    }
    if (!m_closed)
        Close();
    // Every transfer still running ends now, whatever window waits on it.
    TransferStop::stopApplication();
    QCoreApplication::quit();
}

// Every element is treated alike, so the program's own name must not be in the list, or it comes
// back as a document.
QList<WyrmgateApp::ArgumentDocument> WyrmgateApp::documentsFromArguments(const QStringList& arguments)
{
    QList<ArgumentDocument> documents;
    for (const QString& argument : arguments) {
        // A file named `-notes.txt` can still be passed as `./-notes.txt`.
        if (argument.isEmpty() || argument.startsWith(u'-'))
            continue;
        const QFileInfo info(argument);
        // Relative names resolve against the working directory at the time of this call.
        const QString path = info.absoluteFilePath();
        QString reason;
        // The order matters: `exists()` follows links, so a dangling link would otherwise be
        // reported as merely missing. A link to a folder counts as a folder.
        if (info.isDir())
            reason = QStringLiteral("it is a folder");
        else if (info.isSymLink() && !info.exists())
            reason = QStringLiteral("it is a link to a file that does not exist");
        else if (!info.exists())
            reason = QStringLiteral("it does not exist");
        else if (!info.isFile())
            reason = QStringLiteral("it is not a regular file");
        // Both values go into one `arg` call, so a `%2` inside a file name is not taken for the
        // reason's placeholder.
        documents.append({path, reason.isEmpty() ? QString()
                                                 : QStringLiteral("File %1 cannot be opened: %2").arg(path, reason)});
    }
    return documents;
}

} // namespace wg
