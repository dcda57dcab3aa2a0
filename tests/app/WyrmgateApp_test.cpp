#include "app/shell/AppStartup.h"
#include "panes/LanguageWindowClasses.h"
#include "editors/DocumentWindowClasses.h"
#include "archives/gui/ArchiveWindowClasses.h"
#include "vault/gui/VaultWindowClasses.h"
#include "app/shell/MenuBarNWN.h"
#include "app/shell/Wyrmgate.h"
#include "app/shell/WyrmgateApp.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "formats/Dialogger.h"

#include "platform/ErrorSink.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "platform/SaveJournal.h"
#include "platform/SpecialFolders.h"
#include "platform/Services.h"
#include "platform/gui/WindowMenuBar.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include "support/ActingUser.h"
#include "support/FakeClock.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FakeProcessRunner.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPaths.h"
#include "tools/WindowWyrmgatePrefs.h"
#include "updater/core/FileOperations.h"
#include "updater/core/UpdaterApp.h"
#include "web/HTTPSocket.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QProcess>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

class RecordingSink final : public ErrorSink {
public:
    void report(const RuntimeException& error) override { messages << error.className() + QStringLiteral(": ") + error.Message; }
    QStringList messages;
};

// Start-up and the menu handlers on a temporary root, with every subsystem
// call recorded by its name.
class WyrmgateAppTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        registerDocumentWindowClasses();  // as start-up does
        ScriptedDialogService::installed().reset();
        subsystems.VersionCheck = [this] {
            calls << QStringLiteral("VersionCheck");
            return !newerVersion;
        };
        subsystems.VersionUpdate = [this] { calls << QStringLiteral("VersionUpdate"); };
        subsystems.RecentLoad = [this] { calls << QStringLiteral("RecentLoad"); };
        subsystems.RecentSave = [this] { calls << QStringLiteral("RecentSave"); };
        subsystems.SetupDataFolder = [this] {
            calls << QStringLiteral("SetupDataFolder");
            return dataFolder;
        };
        subsystems.setUpDataFolderMenuItems = [this] { calls << QStringLiteral("setUpDataFolderMenuItems"); };
        subsystems.LoadNWN1Resources = [this] { calls << QStringLiteral("LoadNWN1Resources"); };
        subsystems.LoadNWN2Resources = [this] { calls << QStringLiteral("LoadNWN2Resources"); };
        subsystems.OpenDocument = [this](const QString& path) { calls << QStringLiteral("OpenDocument ") + path; };
        subsystems.NewDocument = [this](const QString& type, const QString& contents, const QString& name) {
            calls << QStringLiteral("NewDocument %1|%2|%3").arg(type, contents, name);
        };
        subsystems.showWindow = [this](const QString& name) { calls << QStringLiteral("show ") + name; };
        subsystems.BringAllToFront = [this] { calls << QStringLiteral("BringAllToFront"); };
    }
    void TearDown() override
    {
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }

    // Stores settings before the program starts, as an earlier run would have.
    void presetBoolean(const QString& key, bool value)
    {
        KestinPreferences earlier;
        earlier.SetBooleanValue(key, value);
    }
    [[nodiscard]] QString prefsPath() const { return SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat"); }

    // The Updater started from a folder that leads to no program: it moves
    // the settings as any run does, tries once and starts nothing.
    void runUpdaterLeadingNowhere()
    {
        FakeClock clock;
        FakeProcessRunner processes;
        FakePrivilegedRunner privileged;
        FileOperations files;
        UpdaterApp updater({&clock, &processes, &privileged, &files}, root() + QStringLiteral("nowhere"),
                           QStringLiteral("/opt/Updater"));
        updater.run();
    }

    AppSubsystems subsystems;
    QStringList calls;
    bool newerVersion = false;
    bool dataFolder = false;
};

TEST_F(WyrmgateAppTest, FirstStartStoresTheVersionCheckAndBothAutoLoadKeys)
{
    ASSERT_FALSE(QFile::exists(prefsPath()));
    WyrmgateApp app(subsystems);
    app.Open();
    ASSERT_NE(app.kestinPreferences(), nullptr);
    EXPECT_EQ(App::installedKestinPreferences(), app.kestinPreferences());
    const QByteArray stored = readFile(prefsPath());
    for (const char* key : {"AllowVersionCheck", "GameNWN1GameAutoLoadResources", "GameNWN2GameAutoLoadResources"})
        EXPECT_TRUE(stored.contains(key)) << key;
    EXPECT_EQ(calls, (QStringList{QStringLiteral("VersionCheck"), QStringLiteral("RecentLoad"), QStringLiteral("SetupDataFolder")}));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

TEST_F(WyrmgateAppTest, VersionCheckOffAsksNothing)
{
    presetBoolean(QStringLiteral("AllowVersionCheck"), false);
    newerVersion = true;
    WyrmgateApp app(subsystems);
    app.Open();
    EXPECT_FALSE(calls.contains(QStringLiteral("VersionCheck")));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_TRUE(calls.contains(QStringLiteral("RecentLoad")));
}

TEST_F(WyrmgateAppTest, NewerVersionIsOfferedAndOnlyYesInstallsIt)
{
    newerVersion = true;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        calls.clear();
        ScriptedDialogService::installed().reset();
        ScriptedDialogService::installed().answer(QVariant(yes));
        WyrmgateApp app(subsystems);
        app.Open();
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().kind, QStringLiteral("yesno"));
        EXPECT_EQ(asked.first().text, QStringLiteral("There is a new version available, do you want to install it"));
        EXPECT_EQ(calls.contains(QStringLiteral("VersionUpdate")), yes);
        // Start-up goes on either way.
        EXPECT_TRUE(calls.contains(QStringLiteral("RecentLoad")));
    }
}

TEST_F(WyrmgateAppTest, OpenRunsItsStepsInOrderAndLoadsBothGamesFirstOneFirst)
{
    presetBoolean(QStringLiteral("GameNWN1GameAutoLoadResources"), true);
    presetBoolean(QStringLiteral("GameNWN2GameAutoLoadResources"), true);
    dataFolder = true;
    MenuBarNWN::shared().FileCompareFolders()->setVisible(false);
    MenuBarNWN::shared().FileMergeContentTool()->setVisible(false);
    WyrmgateApp app(subsystems);
    app.Open();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("VersionCheck"), QStringLiteral("RecentLoad"), QStringLiteral("SetupDataFolder"),
                                  QStringLiteral("setUpDataFolderMenuItems"), QStringLiteral("LoadNWN1Resources"),
                                  QStringLiteral("LoadNWN2Resources")}));
    EXPECT_TRUE(MenuBarNWN::shared().FileCompareFolders()->Visible());
    EXPECT_TRUE(MenuBarNWN::shared().FileMergeContentTool()->Visible());
}

TEST_F(WyrmgateAppTest, UnreadablePreferencesFileGivesOneReportAndTheProgramRunsOnDefaults)
{
    ASSERT_TRUE(QDir().mkpath(prefsPath()));  // a folder where the file should be: it cannot be read
    RecordingSink sink;
    const ScopedService<ErrorSink> sinkGuard(&sink, Services::setErrorSink, Services::installedErrorSink);
    WyrmgateApp app(subsystems);
    app.Open();
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages.first().startsWith(QStringLiteral("IOException: Cannot read the preferences file")));
    ASSERT_NE(app.kestinPreferences(), nullptr);
    EXPECT_EQ(&App::kestinPreferences(), app.kestinPreferences());
    // Defaults answer and nothing is written over what is there.
    EXPECT_TRUE(App::kestinPreferences().AllowVersionCheck());
    App::kestinPreferences().AllowVersionCheck(false);
    EXPECT_TRUE(QFileInfo(prefsPath()).isDir());
    // The later steps still ran.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("VersionCheck"), QStringLiteral("RecentLoad"), QStringLiteral("SetupDataFolder")}));
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST_F(WyrmgateAppTest, ExceptionInAMenuHandlerIsReportedOnceAndTheProgramGoesOn)
{
    RecordingSink sink;
    const ScopedService<ErrorSink> sinkGuard(&sink, Services::setErrorSink, Services::installedErrorSink);
    int shows = 0;
    subsystems.showWindow = [&](const QString& name) {
        if (++shows == 1)
            throw NilObjectException(QStringLiteral("no window ") + name);
    };
    WyrmgateApp app(subsystems);
    app.BindMenuHandlers();
    QMainWindow window;
    WindowMenuBar* bar = WindowMenuBar::attach(&window);
    ASSERT_NE(bar, nullptr);
    bar->action(QStringLiteral("FileConfigure"))->trigger();
    bar->action(QStringLiteral("FileConfigure"))->trigger();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("NilObjectException: no window WindowConfigureSystem")});
}

TEST_F(WyrmgateAppTest, MenuHandlersReachTheirSubsystemsByName)
{
    WyrmgateApp app(subsystems);
    app.BindMenuHandlers();
    QMainWindow window;
    WindowMenuBar* bar = WindowMenuBar::attach(&window);
    const struct {
        const char* item;
        const char* call;
    } cases[] = {
        {"FileNew", "NewDocument document/txt||"},
        {"FileConfigure", "show WindowConfigureSystem"},
        {"FileCommunityLinks", "show WindowNWNCommunity"},
        {"FileBuild", "show WindowNWNBuild"},
        {"FileMergeContentTool", "show WindProcessUpdateFolder"},
        {"FileVaultScraper", "show VaultScraper"},
        {"FileCompareFolders", "show WindCompareFolders"},
        {"EditPreferences", "show WindowWyrmgatePrefs"},
        {"WindowBringAllToFront", "BringAllToFront"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        calls.clear();
        bar->action(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.call)});
    }
    // The nine names without an item still answer when asked directly.
    calls.clear();
    app.NewNWNScript();
    app.NewNWNUpdate();
    app.NewBookScript();
    app.WindowZipExtractor();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("NewDocument NWScript||"), QStringLiteral("NewDocument document/update||"),
                                  QStringLiteral("NewDocument document/cardscript||")}));
}

TEST_F(WyrmgateAppTest, OpenAsksForAFileAndCancellingDoesNothing)
{
    WyrmgateApp app(subsystems);
    app.BindMenuHandlers();
    QMainWindow window;
    WindowMenuBar* bar = WindowMenuBar::attach(&window);
    auto& dialogs = ScriptedDialogService::installed();

    bar->action(QStringLiteral("FileOpen"))->trigger();  // nothing scripted: cancelled
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().kind, QStringLiteral("open"));
    EXPECT_TRUE(calls.isEmpty());

    dialogs.answer(QVariant(QStringLiteral("/tmp/some table.2da")));
    bar->action(QStringLiteral("FileOpen"))->trigger();
    EXPECT_EQ(calls, QStringList{QStringLiteral("OpenDocument /tmp/some table.2da")});
}

// File > Open offers "Game files" first (every kind the program opens, so a
// folder of talk tables shows them), then each kind in words, "All Files"
// last, and starts beside the front document until it remembers a folder.
TEST_F(WyrmgateAppTest, OpenOffersTheFileTypesAndStartsBesideTheFrontDocument)
{
    WyrmgateApp app(subsystems);
    app.BindMenuHandlers();
    QMainWindow window;
    WindowMenuBar* bar = WindowMenuBar::attach(&window);
    auto& dialogs = ScriptedDialogService::installed();
    DocumentController::reset();
    const auto closeAll = qScopeGuard([] {
        for (DocumentWindow* document : MenuManager::documentWindows()) {
            document->SetDocumentEdited(false);
            delete document;
        }
        DocumentController::reset();
    });

    bar->action(QStringLiteral("FileOpen"))->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1);
    const QStringList filters = dialogs.asked.first().filter.split(QStringLiteral(";;"));
    EXPECT_EQ(filters, (QStringList{
                           QStringLiteral("Game files (*.2da *.3da *.tlk *.erf *.mod *.pwc *.hak *.key *.cfg *.ini *.upd "
                                          "*.nss *.pkx *.prj *.xml *.html *.htm *.txt)"),
                           QStringLiteral("2DA tables (*.2da *.3da)"),
                           QStringLiteral("Talk tables (*.tlk)"),
                           QStringLiteral("Archives (*.erf *.mod *.pwc *.hak)"),
                           QStringLiteral("KEY indexes (*.key)"),
                           QStringLiteral("Configuration files (*.cfg)"),
                           QStringLiteral("INI files (*.ini)"),
                           QStringLiteral("Update scripts (*.upd)"),
                           QStringLiteral("NWScript sources (*.nss)"),
                           QStringLiteral("Package manifests (*.pkx)"),
                           QStringLiteral("Vault projects (*.prj *.xml *.html *.htm)"),
                           QStringLiteral("Text files (*.txt)"),
                           QStringLiteral("All Files (*)"),
                       }));
    // Every kind the first filter lists opens in a window of its own kind or as text.
    for (const QString& pattern : filters.first().section(u'(', 1).chopped(1).split(u' '))
        EXPECT_TRUE(QStringList(filters.mid(1, filters.size() - 2)).join(u' ').contains(pattern)) << pattern.toStdString();
    EXPECT_EQ(dialogs.asked.first().startFolder, QString());  // no document: the chooser's own start

    const QString notes = root() + QStringLiteral("Documents/notes/notes.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(notes).absolutePath()));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DocumentController::OpenDocument(notes, false);
    ASSERT_NE(DocumentController::registeredWindow(notes), nullptr);
    dialogs.reset();
    bar->action(QStringLiteral("FileOpen"))->trigger();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().startFolder, QFileInfo(notes).absolutePath());
}

// Every reader the program opens by extension checks its file's signature: a
// PEM key under each name opens no window and says which file and why.
TEST_F(WyrmgateAppTest, FilesOfAnotherKindAreRefusedByEveryReaderWithTheirName)
{
    DocumentController::reset();
    // Every kind's own window, as start-up registers them.
    registerDocumentWindowClasses();
    registerArchiveWindowClasses();
    registerLanguageWindowClasses();
    const auto closeAll = qScopeGuard([] {
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        DocumentController::reset();
    });
    const QByteArray pem("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n");
    auto& dialogs = ScriptedDialogService::installed();
    for (const char* name : {"server.2da", "server.tlk", "server.erf", "server.mod", "server.hak", "server.pwc",
                             "server.key", "kvr_lang_server.2da"}) {
        SCOPED_TRACE(name);
        const QString file = writeFile(QStringLiteral("Documents/") + QString::fromLatin1(name), pem);
        dialogs.reset();
        DocumentController::OpenDocument(file, false);
        EXPECT_EQ(DocumentController::registeredWindow(file), nullptr);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.first().kind, QStringLiteral("message"));
        EXPECT_TRUE(dialogs.asked.first().text.contains(file)) << dialogs.asked.first().text.toStdString();
        EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
    }
}

// A file of any kind that is gone (an Open Recent entry whose file was
// deleted), a folder, a named pipe, or behind a folder the user may not enter
// is refused by its kind's window with the reason, in one box: no window
// opens empty for it, none waits on the pipe.
TEST_F(WyrmgateAppTest, FilesThatAreNoReadableFileAreRefusedByEveryKindWithTheReason)
{
    DocumentController::reset();
    registerDocumentWindowClasses();
    registerArchiveWindowClasses();
    registerLanguageWindowClasses();
    registerVaultWindowClasses();
    const auto closeAll = qScopeGuard([] {
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        DocumentController::reset();
    });
    struct Case {
        const char* name;
        QString reason;  ///< what the box says of the file, letter case ignored
    };
    const Case cases[] = {
        {"gone", QStringLiteral("no such file")},
        {"a folder", QStringLiteral("it is a folder")},
        {"a named pipe", QStringLiteral("it is not a regular file")},
        {"behind a closed folder", QString::fromLocal8Bit(std::strerror(EACCES))},
    };
    const char* const kinds[] = {"spells.2da", "kvr_lang_elvish.2da", "dialog.tlk", "module.mod", "chitin.key",
                                 "mine.client.cfg", "mine.server.cfg", "mine.camera.cfg", "mine.graphics.cfg",
                                 "notes.txt", "script.nss", "changes.upd", "package.pkx", "entry.prj"};
    auto& dialogs = ScriptedDialogService::installed();
    int n = 0;
    for (const Case& c : cases) {
        const bool closed = QString::fromLatin1(c.name).startsWith(u"behind");
        if (closed && ::geteuid() != 0)
            continue;  // acting as another user needs root
        for (const char* kind : kinds) {
            SCOPED_TRACE(testing::Message() << c.name << ": " << kind);
            const QString folder = root() + QStringLiteral("Documents/%1/").arg(++n);
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + QString::fromLatin1(kind);
            if (QString::fromLatin1(c.name) == u"a folder")
                ASSERT_TRUE(QDir().mkpath(file));
            else if (QString::fromLatin1(c.name) == u"a named pipe")
                ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
            else if (closed)
                writeFile(file.mid(root().size()), "[Section]\nKey=1\n");
            dialogs.reset();
            {
                // The temporary root is root's own (0700): another user cannot enter it.
                std::optional<ActingUser> acting;
                if (closed) {
                    acting.emplace(1001, 1001, std::vector<gid_t>{});
                    ASSERT_TRUE(acting->ok());
                }
                DocumentController::OpenDocument(file, false);
            }
            EXPECT_EQ(DocumentController::registeredWindow(file), nullptr);
            // A refused window goes at the next turn of the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (DocumentWindow* window : MenuManager::documentWindows())
                EXPECT_NE(window->file(), file) << "a window stands for it";
            ASSERT_EQ(dialogs.asked.size(), 1);
            const QString told = dialogs.asked.first().text;
            EXPECT_EQ(dialogs.asked.first().kind, QStringLiteral("message"));
            EXPECT_TRUE(told.contains(QString::fromLatin1(kind))) << told.toStdString();
            EXPECT_TRUE(told.contains(c.reason, Qt::CaseInsensitive)) << told.toStdString();
        }
    }
}

TEST_F(WyrmgateAppTest, CloseWithThreeWindowsClosesAllThenSavesTheRecentItems)
{
    WyrmgateApp app(subsystems);
    QList<QPointer<QWidget>> windows;
    for (int i = 0; i < 3; ++i) {
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        windows << window;
    }
    int openAtSave = -1;
    app.subsystems().RecentSave = [&] {
        openAtSave = 0;
        for (const QPointer<QWidget>& window : std::as_const(windows))
            openAtSave += window && window->isVisible() ? 1 : 0;
    };
    EXPECT_TRUE(app.Close());
    EXPECT_EQ(openAtSave, 0);
    for (const QPointer<QWidget>& window : std::as_const(windows))
        EXPECT_TRUE(!window || !window->isVisible());
}

TEST_F(WyrmgateAppTest, CloseWithOneWindowClosesNoneAndSavesTheRecentItems)
{
    WyrmgateApp app(subsystems);
    QWidget window;
    window.show();
    EXPECT_TRUE(app.Close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(calls, QStringList{QStringLiteral("RecentSave")});
}

TEST_F(WyrmgateAppTest, QuitStopsWhenAWindowRefusesToClose)
{
    class Stubborn : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    } stubborn;
    stubborn.show();
    WyrmgateApp app(subsystems);
    app.Quit();
    EXPECT_TRUE(stubborn.isVisible());
    EXPECT_FALSE(calls.contains(QStringLiteral("RecentSave")));
}

// Quitting ends every transfer still running, whatever window waits on it,
// and starts none; a program started anew transfers again.
TEST_F(WyrmgateAppTest, QuitEndsEveryRunningTransfer)
{
    LocalHttpServer server;
    server.setDefaultResponse(LocalHttpServer::Response().withBody(QByteArray(1024 * 1024, 'q')).paced(1024, 60));
    HTTPSocket running;
    {
        WyrmgateApp app(subsystems);
        running.Get(server.url(QStringLiteral("/listing")).toString(), QString());
        ASSERT_TRUE(server.waitForRequests(1));
        ASSERT_TRUE(running.isBusy());
        app.Quit();
        EXPECT_FALSE(running.isBusy());
        EXPECT_EQ(running.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_TRUE(HTTPSocket().Get(server.url(QStringLiteral("/later")).toString(), 0).isEmpty());
        EXPECT_EQ(server.requestCount(), 1);
    }
    server.setDefaultResponse(LocalHttpServer::Response().withBody("again"));
    WyrmgateApp next(subsystems);
    EXPECT_EQ(HTTPSocket().Get(server.url(QStringLiteral("/again")).toString(), 0), QByteArray("again"));
}

// Two edited text documents, Preferences and the main window, as a user has them before File > Quit.
class WyrmgateAppQuitTest : public WyrmgateAppTest {
protected:
    void SetUp() override
    {
        WyrmgateAppTest::SetUp();
        registerDocumentWindowClasses();  // as start-up does
        DocumentController::reset();
        subsystems.OpenDocument = [](const QString& path) { DocumentController::OpenDocument(path, false); };
    }
    void TearDown() override
    {
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        delete prefsWindow.data();
        DocumentController::reset();
        WyrmgateAppTest::TearDown();
    }
    // Starts the program on the files and types a word into each document.
    void startEdited(AppStartup& startup, const QStringList& files)
    {
        startup.start(files);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(startup.mainWindow()));
        prefsWindow = WindowWyrmgatePrefs::showSingle();
        for (const QString& file : files) {
            DocumentWindow* document = DocumentController::registeredWindow(file);
            ASSERT_NE(document, nullptr);
            document->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(document));
            auto* field = document->findChild<QPlainTextEdit*>();
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("edit "));
            ASSERT_TRUE(document->IsDocumentEdited());
        }
    }
    static void chooseQuit(QWidget* window)
    {
        QAction* quit = WindowMenuBar::of(window)->action(QStringLiteral("FileQuit"));
        ASSERT_NE(quit, nullptr);
        quit->trigger();
    }
    QPointer<WindowWyrmgatePrefs> prefsWindow;
};

TEST_F(WyrmgateAppQuitTest, QuitAsksEveryEditedDocumentFirstAndACancelClosesNothing)
{
    const QStringList files{writeFile(QStringLiteral("Documents/first.txt"), "one"),
                            writeFile(QStringLiteral("Documents/second.txt"), "two")};
    AppStartup startup(subsystems);
    startEdited(startup, files);
    QPointer<DocumentWindow> first = DocumentController::registeredWindow(files.at(0));
    QPointer<DocumentWindow> second = DocumentController::registeredWindow(files.at(1));
    auto& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    dialogs.answer(DialogButton::Alternate);  // "&Don't Save" for the first
    dialogs.answer(DialogButton::Cancel);     // "Cancel" for the second
    chooseQuit(second);

    ASSERT_EQ(dialogs.asked.size(), 2);
    for (const ScriptedDialogService::Question& question : std::as_const(dialogs.asked))
        EXPECT_EQ(question.text, QStringLiteral("Do you want to save changes to this document before closing?"));
    // Nothing closed: the main window, Preferences and both documents, still edited and still open files.
    EXPECT_TRUE(startup.mainWindow()->isVisible());
    ASSERT_TRUE(prefsWindow);
    EXPECT_TRUE(prefsWindow->isVisible());
    for (const QPointer<DocumentWindow>& document : {first, second}) {
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->isVisible());
        EXPECT_TRUE(document->IsDocumentEdited());
    }
    EXPECT_EQ(DocumentController::registeredWindow(files.at(0)), first.data());
    EXPECT_EQ(DocumentController::registeredWindow(files.at(1)), second.data());
    EXPECT_FALSE(calls.contains(QStringLiteral("RecentSave")));
    EXPECT_EQ(readFile(files.at(0)), QByteArray("one"));

    // The first document asks again at its own close; the next quit closes every window.
    dialogs.reset();
    dialogs.answer(DialogButton::Alternate);
    dialogs.answer(DialogButton::Alternate);
    chooseQuit(startup.mainWindow());
    EXPECT_EQ(dialogs.asked.size(), 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(startup.mainWindow()->isVisible());
    EXPECT_TRUE(!prefsWindow || !prefsWindow->isVisible());
    EXPECT_TRUE(calls.contains(QStringLiteral("RecentSave")));
    EXPECT_EQ(readFile(files.at(1)), QByteArray("two"));
}

TEST_F(WyrmgateAppQuitTest, AClosedMainWindowComesBackFromTheWindowsMenu)
{
    const QStringList files{writeFile(QStringLiteral("Documents/notes.txt"), "notes")};
    AppStartup startup(subsystems);
    startEdited(startup, files);
    DocumentWindow* document = DocumentController::registeredWindow(files.at(0));
    QPointer<Wyrmgate> mainWindow = startup.mainWindow();
    const auto entryInWindowsMenu = [&](QWidget* window) -> QAction* {
        // Opens the Windows menu where the bar draws it, as a click would.
        WindowMenuBar* bar = WindowMenuBar::of(window);
        QMenu* menu = bar->menu(QStringLiteral("DocumentsMenu"));
        emit menu->aboutToShow();
        emit menu->aboutToHide();
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Wyrmgate"))
                return action;
        }
        return nullptr;
    };
    QAction* entry = entryInWindowsMenu(document);
    EXPECT_TRUE(!entry || !entry->isVisible()) << "listed while it is open";

    mainWindow->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(mainWindow);
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_TRUE(document->isVisible());
    entry = entryInWindowsMenu(document);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(MenuManager::windowsFrontToBack().value(0), mainWindow.data());
    entry = entryInWindowsMenu(document);
    EXPECT_TRUE(!entry || !entry->isVisible());
}

TEST_F(WyrmgateAppQuitTest, EveryWindowCarriesTheProgramsIconAndTheDesktopEntryIsNamed)
{
    const QStringList files{writeFile(QStringLiteral("Documents/notes.txt"), "notes")};
    AppStartup startup(subsystems);
    startEdited(startup, files);
    const auto asShown = [](const QIcon& icon) {
        return icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage installed = QImage(QStringLiteral(WG_SOURCE_DIR "/dist/linux/wyrmgate-48.png"))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(installed.isNull());
    const QList<QWidget*> windows{startup.mainWindow(), prefsWindow.data(), DocumentController::registeredWindow(files.at(0))};
    for (QWidget* window : windows) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->metaObject()->className());
        EXPECT_EQ(asShown(window->windowIcon()), installed);
        EXPECT_EQ(asShown(window->windowHandle()->icon()), installed);  // what the title bar is handed
    }
    // The name of the desktop entry that the install writes ("share/applications/wyrmgate.desktop").
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("wyrmgate"));
}

TEST_F(WyrmgateAppQuitTest, NewWindowsOpenOverTheWindowTheyCameFromAndOnTheScreen)
{
    AppStartup startup(subsystems);
    startup.start();
    Wyrmgate* mainWindow = startup.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow));
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    const QRect screen = mainWindow->screen()->availableGeometry();
    const auto onScreen = [&screen](const QWidget* window) {
        const QRect frame = window->frameGeometry();
        // Whole inside, or at the area's corner when larger than the area.
        return (frame.width() > screen.width() ? frame.left() == screen.left()
                                               : frame.left() >= screen.left() && frame.right() <= screen.right())
               && (frame.height() > screen.height() ? frame.top() == screen.top()
                                                    : frame.top() >= screen.top() && frame.bottom() <= screen.bottom());
    };
    EXPECT_TRUE(onScreen(mainWindow));

    // Preferences from the main window's button: centred over the main window.
    QTest::mouseClick(mainWindow->findChild<QPushButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
    prefsWindow = WindowWyrmgatePrefs::showSingle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prefsWindow.data()));
    EXPECT_TRUE(onScreen(prefsWindow));
    // Centred over the main window wherever that keeps it on the screen.
    const QSize prefsSize = prefsWindow->frameGeometry().size();
    const QRect centred(mainWindow->frameGeometry().center() - QPoint(prefsSize.width() / 2, prefsSize.height() / 2),
                        prefsSize);
    if (screen.contains(centred)) {
        const QPoint offCentre = prefsWindow->frameGeometry().topLeft() - centred.topLeft();
        EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    }
    prefsWindow->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Documents from File > Open: the first one step down and right of the main window, the next of the first.
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    auto& dialogs = ScriptedDialogService::installed();
    QRect from = mainWindow->frameGeometry();
    QWidget* chosenIn = mainWindow;
    for (const char* name : {"Documents/first.txt", "Documents/second.txt"}) {
        SCOPED_TRACE(name);
        const QString file = writeFile(QString::fromLatin1(name), "text");
        dialogs.answer(QVariant(file));
        WindowMenuBar::of(chosenIn)->action(QStringLiteral("FileOpen"))->trigger();
        DocumentWindow* document = DocumentController::registeredWindow(file);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(document));
        EXPECT_TRUE(onScreen(document));
        const QRect frame = document->frameGeometry();
        // One step down and right; where that runs off the screen, the nearest place that fits.
        const QPoint cascaded = from.topLeft() + QPoint(22, 22);
        const QPoint fits(qMax(screen.x(), qMin(cascaded.x(), screen.x() + screen.width() - frame.width())),
                          qMax(screen.y(), qMin(cascaded.y(), screen.y() + screen.height() - frame.height())));
        EXPECT_EQ(frame.topLeft(), fits);
        document->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(document));
        from = frame;
        chosenIn = document;
    }
}

TEST_F(WyrmgateAppTest, SettingsAnEarlierVersionKeptAtTheTopOfTheConfigFolderMoveBeforeStartUpReadsThem)
{
    presetBoolean(QStringLiteral("AllowVersionCheck"), false);
    ASSERT_TRUE(QFile::rename(prefsPath(), SpecialFolders::ConfigHome() + QStringLiteral("WyrmgatePrefs.dat")));
    const QByteArray recent = MenuManager::encodeRecentItems({{QStringLiteral("/tmp/a.2da"), QStringLiteral("a.2da")}});
    writeFile(QStringLiteral("Config/Wyrmgate Recent Items"), recent);
    newerVersion = true;
    AppStartup startup(subsystems);
    startup.start();
    EXPECT_FALSE(calls.contains(QStringLiteral("VersionCheck")));  // the moved setting was read
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(prefsPath()));
    EXPECT_EQ(readFile(SpecialFolders::Preferences() + QStringLiteral("Wyrmgate Recent Items")), recent);
    EXPECT_FALSE(QFileInfo::exists(SpecialFolders::ConfigHome() + QStringLiteral("WyrmgatePrefs.dat")));
}

// The program's own folder cannot be made (a file has its name): the
// settings stay where they are and are read and changed there, and the user
// is told the folder is the cause.
TEST_F(WyrmgateAppTest, SettingsThatCannotMoveAreReadWhereTheyAreAndTheCauseNamed)
{
    presetBoolean(QStringLiteral("AllowVersionCheck"), false);
    const QString earlier = SpecialFolders::ConfigHome() + QStringLiteral("WyrmgatePrefs.dat");
    ASSERT_TRUE(QFile::rename(prefsPath(), earlier));
    // A file where the program's folder should be: nothing can go into it, whoever runs the test.
    const QString folder = SpecialFolders::Preferences();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(QStringLiteral("Preferences"), "in the way");
    const auto clear = qScopeGuard([this] { QFile::remove(root() + QStringLiteral("Preferences")); });
    {
        AppStartup startup(subsystems);
        startup.start();
    }
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().kind, QStringLiteral("message"));
    EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(asked.first().text, QStringLiteral("These settings files could not be moved to ") + folder +
                                      QStringLiteral(" and are read and changed where they are:\n") + earlier +
                                      QStringLiteral(": the folder ") + folder +
                                      QStringLiteral(" cannot be made: a file has its name\n\n"
                                                     "This is told at every start until they can be moved to ") +
                                      folder + u'.');
    EXPECT_FALSE(calls.contains(QStringLiteral("VersionCheck")));  // the user's own setting was read
    EXPECT_TRUE(readFile(earlier).contains("AllowVersionCheck"));
}

// The test root read-only, as a read-only config folder is (root only: a
// bind mount), with every folder in it but the config folder bound again
// writable, so the rest of the start-up writes as usual. Unmounted when it
// goes; `problem` says why it could not be made.
class ReadOnlyConfigMount {
public:
    ReadOnlyConfigMount(const QString& root, const QString& configFolderName)
    {
        if (::geteuid() != 0) {
            m_problem = QStringLiteral("a read-only mount needs root");
            return;
        }
        if (!bind(root, MS_RDONLY))
            return;
        for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name != configFolderName && !bind(root + u'/' + name, 0))
                return;
        }
    }
    ~ReadOnlyConfigMount()
    {
        for (auto at = m_mounted.crbegin(); at != m_mounted.crend(); ++at) {
            if (::umount(at->constData()) != 0)
                (void)::umount2(at->constData(), MNT_DETACH);
        }
    }
    ReadOnlyConfigMount(const ReadOnlyConfigMount&) = delete;
    ReadOnlyConfigMount& operator=(const ReadOnlyConfigMount&) = delete;
    [[nodiscard]] const QString& problem() const { return m_problem; }

private:
    bool bind(const QString& folder, unsigned long readOnly)
    {
        const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_problem = QStringLiteral("bind mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_mounted << path;
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | readOnly, nullptr) != 0) {
            m_problem = QStringLiteral("remount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    QList<QByteArray> m_mounted;
    QString m_problem;
};

// A settings file left root's by `sudo wyrmgate` is told at the start as
// what it is: not read, defaults used, nothing saved, and how to get it
// back; the program runs on defaults and leaves the file as it was. Given
// back, the user's own settings are read and nothing is told.
TEST_F(WyrmgateAppTest, ASettingsFileLeftRootsIsToldAtStartWithTheWayBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a settings file of root's the user may not read needs root to make";
    constexpr uid_t kUser = 65534;  // nobody
    presetBoolean(QStringLiteral("AllowVersionCheck"), false);
    const QByteArray stored = readFile(prefsPath());
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(SpecialFolders::Preferences()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(prefsPath()).constData(), 0600), 0);
    const auto startAsTheUser = [&] {
        ScriptedDialogService::installed().reset();
        calls.clear();
        ActingUser user(kUser, kUser, {});
        ASSERT_TRUE(user.ok());
        AppStartup startup(subsystems);
        startup.start();
    };
    startAsTheUser();
    QStringList told;
    for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked) {
        if (question.text.contains(QStringLiteral("settings files")))
            told << question.text;
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().toStdString(),
              (QStringLiteral("These settings files cannot be read, so they are not read: default settings are used "
                              "and no change to the settings is saved until they can be read again. This is told at "
                              "every start until then:\n") +
               prefsPath() +
               QStringLiteral(": it belongs to root and you may not read it (Permission denied); to get these "
                              "settings back, give it back to you: sudo chown nobody: '") +
               prefsPath() + u'\'')
                  .toStdString());
    EXPECT_TRUE(calls.contains(QStringLiteral("VersionCheck")));  // the defaults, not the user's choice
    EXPECT_EQ(readFile(prefsPath()), stored);
    ASSERT_EQ(::chown(QFile::encodeName(prefsPath()).constData(), kUser, kUser), 0);
    startAsTheUser();
    for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked)
        EXPECT_FALSE(question.text.contains(QStringLiteral("settings files"))) << question.text.toStdString();
    EXPECT_FALSE(calls.contains(QStringLiteral("VersionCheck")));  // the user's own settings again
}

// Settings an earlier version left in a config folder where nothing can be
// written (a read-only file system, or a folder and a settings file without
// write) cannot move and are read where they are. The box says just that: they
// are read, no change is saved, and why, and what ends the notice, which
// every start gives again; nothing is written to them. Control: the same
// folder writable, where they move and nothing is told.
TEST_F(WyrmgateAppTest, SettingsInAConfigFolderNothingCanBeWrittenToAreToldAsReadButNotSaved)
{
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    const QString oldFolder = SpecialFolders::ConfigHome();
    const QString newFolder = SpecialFolders::Preferences();
    const QString earlier = oldFolder + QStringLiteral("WyrmgatePrefs.dat");
    enum class Kind { Writable, WithoutWrite, ReadOnlyFileSystem };
    struct Case {
        const char* name;
        Kind kind;
        const char* why;  ///< the system's reason, for the ones that cannot be written
    };
    const Case cases[] = {
        {"a writable config folder", Kind::Writable, nullptr},
        {"a folder and a file without write", Kind::WithoutWrite, "Permission denied"},
        {"a read-only file system", Kind::ReadOnlyFileSystem, "Read-only file system"},
    };
    QString skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0755), 0);
        QFile::remove(earlier);
        ASSERT_TRUE(QDir(newFolder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(newFolder));
        presetBoolean(QStringLiteral("AllowVersionCheck"), false);
        ASSERT_TRUE(QFile::rename(prefsPath(), earlier));
        const QByteArray stored = readFile(earlier);
        std::optional<ReadOnlyConfigMount> mounted;
        if (c.kind != Kind::Writable) {
            ASSERT_TRUE(QDir(newFolder).removeRecursively());
        }
        if (c.kind == Kind::WithoutWrite) {
            for (const QString& path : {oldFolder, earlier})
                ASSERT_TRUE(!asRoot || ::chown(QFile::encodeName(path).constData(), kUser, kUser) == 0);
            ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0444), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0555), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0555), 0);
        }
        if (c.kind == Kind::ReadOnlyFileSystem) {
            mounted.emplace(QDir::cleanPath(root()), QFileInfo(QDir::cleanPath(oldFolder)).fileName());
            if (!mounted->problem().isEmpty()) {
                skipped = mounted->problem();
                continue;
            }
        }
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            ScriptedDialogService::installed().reset();
            calls.clear();
            {
                std::optional<ActingUser> user;
                if (asRoot && c.kind == Kind::WithoutWrite) {
                    user.emplace(kUser, kUser, std::vector<gid_t>{});
                    ASSERT_TRUE(user->ok());
                }
                AppStartup startup(subsystems);
                startup.start();
            }
            QList<ScriptedDialogService::Question> told;
            for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked) {
                if (question.text.contains(QStringLiteral("settings files")))
                    told << question;
            }
            EXPECT_FALSE(calls.contains(QStringLiteral("VersionCheck")));  // the user's own settings were read
            if (c.kind == Kind::Writable) {
                EXPECT_TRUE(told.isEmpty()) << told.value(0).text.toStdString();
                EXPECT_FALSE(QFileInfo::exists(earlier));
                EXPECT_TRUE(QFileInfo::exists(prefsPath()));
                continue;
            }
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told.first().icon, DialogIcon::Caution);
            const QString why = QString::fromLatin1(c.why);
            EXPECT_EQ(told.first().text,
                      QStringLiteral("These settings files could not be moved to ") + newFolder +
                          QStringLiteral(" and are read where they are, but no change to the settings is saved, as "
                                         "they cannot be written there either:\n") +
                          earlier + QStringLiteral(": the folder ") + newFolder + QStringLiteral(" cannot be made (") +
                          why + QStringLiteral("); it cannot be written (") + why +
                          QStringLiteral(")\n\nThis is told at every start until they can be moved to ") + newFolder +
                          u'.');
            EXPECT_EQ(readFile(earlier), stored);
        }
        mounted.reset();
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0755), 0);
        (void)::chmod(QFile::encodeName(earlier).constData(), 0644);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "the read-only file system was not tried: " << skipped.toStdString();
}

// Settings an earlier version left where they cannot simply move are told
// once per upgrade, with the warning icon and the real cause, whichever of
// the Updater (after an upgrade, before the new program ever started) and the
// program runs first: a file in a folder the user may not write is copied
// and told by whoever copies it; a Preferences folder that cannot be made
// (its folder read-only) leaves the settings read where they are, and a link
// whose file is away (a drive not mounted yet) moves as a link that waits for
// it. Those two every start finds again, and the program tells them; the
// Updater leaves them to the program it starts. Both run as an unprivileged
// user when the tests run as root, since root may write any folder.
TEST_F(WyrmgateAppTest, SettingsLeftBehindAreToldOnceWhicheverProgramMovesThemFirst)
{
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    const QString oldFolder = SpecialFolders::ConfigHome();
    const QString newFolder = SpecialFolders::Preferences();
    const QString earlier = oldFolder + QStringLiteral("WyrmgatePrefs.dat");
    const QString away = root() + QStringLiteral("drive/WyrmgatePrefs.dat");
    const QString aside = root() + QStringLiteral("unmounted.dat");
    const auto give = [&](const QString& path) {
        ASSERT_TRUE(!asRoot || ::lchown(QFile::encodeName(path).constData(), kUser, kUser) == 0) << path.toStdString();
    };
    const auto startProgram = [&] {
        AppStartup startup(subsystems);
        startup.start();
    };
    enum class Kind { LockedOldFolder, NoNewFolder, LinkAway };
    struct Case {
        const char* name;
        Kind kind;
        QString told;  ///< the message holds this line
    };
    const Case cases[] = {
        {"a folder the user may not write", Kind::LockedOldFolder,
         earlier + QStringLiteral(": its folder ") + oldFolder + QStringLiteral(" cannot be written")},
        {"a program folder that cannot be made", Kind::NoNewFolder,
         earlier + QStringLiteral(": the folder ") + newFolder + QStringLiteral(" cannot be made (Permission denied)")},
        {"a link whose file is away", Kind::LinkAway,
         newFolder + QStringLiteral("WyrmgatePrefs.dat: it is a link to ") + away +
             QStringLiteral(", which cannot be reached (No such file or directory)")},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    for (const Case& c : cases) {
        for (const bool updaterFirst : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(updaterFirst ? "the Updater moves them first" : "the program moves them first");
            ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0755), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
            for (const QString& path : {earlier, away, aside})
                QFile::remove(path);
            ASSERT_TRUE(QDir(newFolder).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(newFolder));
            ScriptedDialogService::installed().reset();
            calls.clear();
            presetBoolean(QStringLiteral("AllowVersionCheck"), false);
            if (c.kind == Kind::LinkAway) {
                ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("drive")));
                ASSERT_TRUE(QFile::rename(prefsPath(), aside));
                ASSERT_TRUE(QFile::link(away, earlier));
            } else {
                ASSERT_TRUE(QFile::rename(prefsPath(), earlier));
            }
            for (const QString& path : {oldFolder, earlier, newFolder})
                give(path);
            if (c.kind == Kind::NoNewFolder) {
                ASSERT_TRUE(QDir(newFolder).removeRecursively());
                ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0555), 0);
            }
            if (c.kind == Kind::LockedOldFolder)
                ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0555), 0);
            {
                std::optional<ActingUser> user;
                if (asRoot) {
                    user.emplace(kUser, kUser, std::vector<gid_t>{});
                    ASSERT_TRUE(user->ok());
                }
                updaterFirst ? runUpdaterLeadingNowhere() : startProgram();
                updaterFirst ? startProgram() : runUpdaterLeadingNowhere();
            }
            ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);

            QList<ScriptedDialogService::Question> told;
            for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked) {
                if (question.text.contains(QStringLiteral("settings files")))
                    told << question;
            }
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told.first().icon, DialogIcon::Caution);
            EXPECT_TRUE(told.first().text.contains(c.told)) << told.first().text.toStdString();
            if (c.kind == Kind::LinkAway) {
                // Nothing was saved over the link; once the drive is back the user's settings are read, unasked.
                EXPECT_TRUE(QFileInfo(newFolder + QStringLiteral("WyrmgatePrefs.dat")).isSymLink());
                EXPECT_FALSE(QFileInfo::exists(away));
                ASSERT_TRUE(QFile::rename(aside, away));
                ScriptedDialogService::installed().reset();
                calls.clear();
                startProgram();
                EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
            }
            EXPECT_FALSE(calls.contains(QStringLiteral("VersionCheck")));  // the user's own settings were read
            EXPECT_TRUE(QFileInfo::exists(earlier) || c.kind == Kind::LinkAway);
        }
    }
    (void)::chmod(QFile::encodeName(oldFolder).constData(), 0755);
}

// Two copies started at the same moment, the program and the Updater each in
// a process of its own, both move the settings of an earlier version: neither
// tells of a failure, and the settings are moved once and read.
TEST_F(WyrmgateAppTest, TwoCopiesStartedAtOnceMoveTheSettingsWithoutAFalseWarning)
{
    if (const QString which = qEnvironmentVariable("WG_MOVE_RACE"); !which.isEmpty()) {
        SpecialFolders::setRoot(qEnvironmentVariable("WG_MOVE_RACE_ROOT"));
        const QString go = qEnvironmentVariable("WG_MOVE_RACE_GO");
        std::printf("READY\n");
        std::fflush(stdout);
        const QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(go) && !deadline.hasExpired()) {
        }
        if (which == QStringLiteral("program")) {
            AppStartup startup(subsystems);
            startup.start();
        } else {
            runUpdaterLeadingNowhere();
        }
        for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked)
            std::printf("TOLD %s\n", qPrintable(question.text));
        std::printf("VERSIONCHECK %d\n", calls.contains(QStringLiteral("VersionCheck")) ? 1 : 0);
        return;
    }
    const QString earlier = SpecialFolders::ConfigHome() + QStringLiteral("WyrmgatePrefs.dat");
    const QString recent = SpecialFolders::ConfigHome() + QStringLiteral("Wyrmgate Recent Items");
    const QString go = root() + QStringLiteral("go");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(go);
        QFile::remove(prefsPath());
        QFile::remove(SpecialFolders::Preferences() + QStringLiteral("Wyrmgate Recent Items"));
        QFile::remove(earlier);
        presetBoolean(QStringLiteral("AllowVersionCheck"), false);
        ASSERT_TRUE(QFile::rename(prefsPath(), earlier));
        writeFile(QStringLiteral("Config/Wyrmgate Recent Items"),
                  MenuManager::encodeRecentItems({{QStringLiteral("/tmp/a.2da"), QStringLiteral("a.2da")}}));
        QProcess copies[2];
        const char* roles[2] = {"program", "updater"};
        for (int i = 0; i < 2; ++i) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("WG_MOVE_RACE"), QString::fromLatin1(roles[i]));
            env.insert(QStringLiteral("WG_MOVE_RACE_ROOT"), root());
            env.insert(QStringLiteral("WG_MOVE_RACE_GO"), go);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            copies[i].setProcessEnvironment(env);
            copies[i].start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=WyrmgateAppTest.TwoCopiesStartedAtOnceMoveTheSettingsWithoutAFalseWarning")});
        }
        QByteArray output[2];
        for (int i = 0; i < 2; ++i) {
            const QDeadlineTimer ready(60000);
            while (!output[i].contains("READY") && !ready.hasExpired() && copies[i].waitForReadyRead(1000))
                output[i] += copies[i].readAllStandardOutput();
            ASSERT_TRUE(output[i].contains("READY")) << roles[i];
        }
        writeFile(QStringLiteral("go"), "");
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(copies[i].waitForFinished(60000)) << roles[i];
            output[i] += copies[i].readAllStandardOutput();
            EXPECT_FALSE(output[i].contains("TOLD ")) << roles[i] << ": " << output[i].toStdString();
            EXPECT_EQ(copies[i].exitCode(), 0) << output[i].toStdString();
        }
        EXPECT_TRUE(output[0].contains("VERSIONCHECK 0")) << "the program read the user's settings";
        EXPECT_TRUE(QFileInfo::exists(prefsPath()));
        EXPECT_FALSE(QFileInfo::exists(earlier));
        EXPECT_FALSE(QFileInfo::exists(recent));
        if (HasFailure())
            break;
    }
}

TEST_F(WyrmgateAppTest, EveryFileOnTheCommandLineIsADocumentOrARefusal)
{
    const QString file = writeFile(QStringLiteral("Documents/spells.2da"), "2DA V2.0\n");
    const QString missing = root() + QStringLiteral("missing.2da");
    const QString dangling = root() + QStringLiteral("dangling.2da");
    ASSERT_TRUE(QFile::link(missing, dangling));
    const QString folder = root() + QStringLiteral("Documents");
    const QStringList given{QStringLiteral("--option"), file, missing, folder, QString(), dangling};
    QStringList got;
    for (const WyrmgateApp::ArgumentDocument& document : WyrmgateApp::documentsFromArguments(given))
        got << document.path + QStringLiteral(" | ") + document.refusal;
    EXPECT_EQ(got, (QStringList{
                       file + QStringLiteral(" | "),
                       missing + QStringLiteral(" | File ") + missing + QStringLiteral(" cannot be opened: it does not exist"),
                       folder + QStringLiteral(" | File ") + folder + QStringLiteral(" cannot be opened: it is a folder"),
                       dangling + QStringLiteral(" | File ") + dangling +
                           QStringLiteral(" cannot be opened: it is a link to a file that does not exist"),
                   }));
}

TEST_F(WyrmgateAppTest, StartUpRunsTheApplicationsOpenBeforeTheWindowsAndOpensGivenFiles)
{
    const QString file = writeFile(QStringLiteral("Documents/appearance.2da"), "2DA V2.0\n");
    bool windowShownAtOpen = true;
    subsystems.RecentLoad = [&] {
        windowShownAtOpen = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            windowShownAtOpen = windowShownAtOpen || (qobject_cast<Wyrmgate*>(w) && w->isVisible());
        calls << QStringLiteral("RecentLoad");
    };
    AppStartup startup(subsystems);
    startup.start({QStringLiteral("-x"), file});
    ASSERT_NE(startup.mainWindow(), nullptr);
    EXPECT_FALSE(windowShownAtOpen);
    EXPECT_TRUE(startup.mainWindow()->isVisible());
    EXPECT_EQ(startup.mainWindow()->windowTitle(), QStringLiteral("Wyrmgate"));
    EXPECT_EQ(startup.mainWindow()->menuBar()->actions().size(), 5);
    EXPECT_EQ(calls.last(), QStringLiteral("OpenDocument ") + file);
    EXPECT_NE(App::installedKestinPreferences(), nullptr);
}

// A save cut off part-way in an earlier run is offered at start-up, before
// the files given open, and the copy put back when the user says yes.
TEST_F(WyrmgateAppTest, StartUpOffersTheCopyOfASaveThatDidNotFinish)
{
    const QByteArray old = "2DA V2.0\n\n   Label\n0 a\n";
    const QString table = writeFile(QStringLiteral("Documents/appearance.2da"), old);
    ASSERT_TRUE(SaveJournal::begin(table).entry.has_value());  // dropped unfinished, as a crash leaves it
    QFile torn(table);
    ASSERT_TRUE(torn.open(QIODevice::ReadWrite));
    ASSERT_EQ(torn.write("2DA V2.0\n\n   Lab"), 16);
    torn.close();
    ScriptedDialogService::installed().answer(true);

    AppStartup startup(subsystems);
    startup.start({table});

    QStringList questions;
    for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked)
        if (question.kind == QStringLiteral("yesno"))
            questions << question.text;
    EXPECT_EQ(questions, QStringList{QStringLiteral("The last save of ") + table +
                                     QStringLiteral(" did not finish. Restore the copy kept before that save?")});
    EXPECT_EQ(readFile(table), old);
    EXPECT_EQ(calls.last(), QStringLiteral("OpenDocument ") + table);
    EXPECT_TRUE(QDir(SpecialFolders::UserData() + QStringLiteral("Save backups")).isEmpty());
}

TEST_F(WyrmgateAppTest, FilesThatCannotOpenAreShownAndTheOthersStillOpen)
{
    DocumentController::reset();
    MenuManager::clearRecentItems();
    const auto closeAll = qScopeGuard([] {
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        DocumentController::reset();
        MenuManager::clearRecentItems();
    });
    subsystems.OpenDocument = [](const QString& path) { DocumentController::OpenDocument(path, false); };

    // A talk table cut short: its header counts more entries than the file holds.
    Dialogger talk;
    talk.initTLKFile();
    for (qint32 i = 1; i <= 20; ++i)
        talk.saveStringValueToDictionary(i, QStringLiteral("line %1").arg(i), false);
    const QString cut = root() + QStringLiteral("Documents/cut.tlk");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cut).absolutePath()));
    ASSERT_TRUE(talk.WriteTLKFile(FolderItem(cut)));
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.resize(cutFile.size() / 2));

    const QByteArray binary("\x7f" "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\x00\x00", 16);
    const QString binary2da = writeFile(QStringLiteral("Documents/program.2da"), binary);
    const QString binaryTlk = writeFile(QStringLiteral("Documents/program.tlk"), binary);
    const QString table = writeFile(QStringLiteral("Documents/appearance.2da"), "2DA V2.0\n\n   Label\n0 a\n");
    const QString notes = writeFile(QStringLiteral("Documents/notes.txt"), "notes");
    // As a desktop's "Open With" hands them over: one named file is gone, one is a folder.
    const QString missing = root() + QStringLiteral("Documents/gone.2da");
    const QString folder = root() + QStringLiteral("Documents/override.2da");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList given{binary2da, missing, table, folder, binaryTlk, cut, notes};
    QStringList shown{QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table").arg(binary2da),
                      QStringLiteral("File %1 cannot be opened: it does not exist").arg(missing),
                      QStringLiteral("File %1 cannot be opened: it is a folder").arg(folder),
                      QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short").arg(binaryTlk),
                      QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short").arg(cut)};
    // Without read permission (root reads every file, so only as a user).
    if (::geteuid() != 0) {
        const QString locked2da = writeFile(QStringLiteral("Documents/locked.2da"), "2DA V2.0\n\n   Label\n0 a\n");
        const QString lockedMod = writeFile(QStringLiteral("Documents/locked.mod"), "MOD V1.0");
        for (const QString& file : {locked2da, lockedMod})
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
        given << locked2da << lockedMod;
        shown << QStringLiteral("2DA file %1 cannot be opened: Permission denied").arg(locked2da)
              << QStringLiteral("ERF file %1 cannot be opened: Permission denied").arg(lockedMod);
    }

    AppStartup startup(subsystems);
    startup.start(given);
    QStringList messages;
    for (const ScriptedDialogService::Question& question : ScriptedDialogService::installed().asked) {
        EXPECT_EQ(question.kind, QStringLiteral("message"));
        EXPECT_EQ(question.icon, DialogIcon::Caution) << question.text.toStdString();
        messages << question.text;
    }
    EXPECT_EQ(messages, shown);
    for (const QString& file : given)
        EXPECT_EQ(DocumentController::registeredWindow(file) != nullptr, file == table || file == notes) << file.toStdString();
    EXPECT_EQ(MenuManager::recentItems().size(), 2) << "only opened files enter Open Recent";
}

} // namespace
} // namespace wg
