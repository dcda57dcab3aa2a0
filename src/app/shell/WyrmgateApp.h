#pragma once

#include "app/shell/AppSubsystems.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <memory>

namespace wg {

class KestinPreferences;
class RuntimeException;

// The application object: the program's `App`. It answers the application's
// events (Open, Close, OpenDocument, NewDocument, UnhandledException) and the
// application-level menu commands, and owns the preferences store of the run,
// which it installs as App::kestinPreferences() in its Open event.
//
// Creating it makes the shared MenuBarNWN the application's menu bar and this
// object the last target of menu dispatch; BindMenuHandlers binds its 19 names.
// It lives for the whole run (AppStartup owns it); destroying it uninstalls
// what it installed. Main thread only.
class WyrmgateApp final : public QObject {
    Q_OBJECT
public:
    explicit WyrmgateApp(AppSubsystems subsystems = AppSubsystems::defaults());
    ~WyrmgateApp() override;
    WyrmgateApp(const WyrmgateApp&) = delete;
    WyrmgateApp& operator=(const WyrmgateApp&) = delete;

    // ---- Events -------------------------------------------------------------
    // Quitting: closes every open window when more than one is open, then
    // saves the recent items. Returns false when a window refused to close.
    bool Close();
    // Does nothing: no window is made when the system asks for a new document.
    void NewDocument();
    // Start-up, in order: show the two tool items of the File menu, create the
    // preferences store, the version check, recent items, the data folder and
    // the resource preloads. An exception ends it at the step that raised it.
    void Open();
    // A file handed to the application (system, Open Recent, Open...).
    void OpenDocument(const QString& path);
    // Hands the error to the error log and answers true: handled.
    bool UnhandledException(const RuntimeException& error);

    // ---- Menu handlers, bound by name -----------------------------------------
    void BindMenuHandlers();
    void WindowBrowser();
    void WindowURLSeries();
    void WindowExtractor();
    void WindowZipExtractor();
    void FileCompare2DA();
    void EditPreferences();
    void FileScripts();
    void FileOpen();
    void WindowBringAllToFront();
    void NewBookScript();
    void NewNWNScript();
    void NewNWNUpdate();
    void FileNew();
    void FileMergeContentTool();
    void FileCompareFolders();
    void FileCommunityLinks();
    void FileConfigure();
    void FileBuild();
    void FileVaultScraper();

    // The framework's quit: every document answers its close question first,
    // and one Cancel ends the quit with no window closed. Then it closes every
    // window, the main window last (a window that still refuses stops the
    // quit), runs Close, and ends the event loop.
    void Quit();
    // The window Quit closes last; not owned.
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    // The store of the run; nullptr until Open has created it.
    [[nodiscard]] KestinPreferences* kestinPreferences() const { return m_preferences.get(); }
    [[nodiscard]] AppSubsystems& subsystems() { return m_subsystems; }

    // The files named as program arguments (a desktop launcher's "Open With"
    // hands files over that way), in their order, each with the reason it
    // cannot open (empty when it can). An empty argument or one starting with
    // "-" names no file; nothing else on the command line is read.
    struct ArgumentDocument {
        QString path;     ///< absolute
        QString refusal;  ///< the whole message naming the file, or empty
    };
    [[nodiscard]] static QList<ArgumentDocument> documentsFromArguments(const QStringList& arguments);

private:
    AppSubsystems m_subsystems;
    std::unique_ptr<KestinPreferences> m_preferences;
    bool m_closed = false;
    QPointer<QWidget> m_mainWindow;
};

} // namespace wg
