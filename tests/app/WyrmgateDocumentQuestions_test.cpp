// Every question about a document belongs to that document's window and names
// it, whichever window is in front: Quit's save question, Close, Revert and the
// failures of a save they start. Headless through the scripted dialogs, and on
// a virtual X display with a real window manager through the real dialogs.
#include "app/shell/AppStartup.h"
#include "app/shell/WyrmgateApp.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "editors/DocumentWindowClasses.h"
#include "platform/Services.h"
#include "platform/gui/QtDialogService.h"
#include "platform/gui/WindowMenuBar.h"

#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "support/VirtualDisplay.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace wg {
namespace {

// Two edited text documents, "my.table" and "notes.txt", the main window of
// the program, and every subsystem a plain stand-in.
class DocumentQuestionsTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        registerDocumentWindowClasses();
        DocumentController::reset();
        ScriptedDialogService::installed().reset();
        subsystems.VersionCheck = [] { return true; };
        subsystems.VersionUpdate = [] {};
        subsystems.RecentLoad = [] {};
        subsystems.RecentSave = [] {};
        subsystems.SetupDataFolder = [] { return false; };
        subsystems.setUpDataFolderMenuItems = [] {};
        subsystems.LoadNWN1Resources = [] {};
        subsystems.LoadNWN2Resources = [] {};
        subsystems.OpenDocument = [](const QString& path) { DocumentController::OpenDocument(path, false); };
        subsystems.NewDocument = [](const QString&, const QString&, const QString&) {};
        subsystems.showWindow = [](const QString&) {};
        subsystems.BringAllToFront = [] {};
    }
    void TearDown() override
    {
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        DocumentController::reset();
        MenuManager::clearRecentItems();  // the files opened here are no other test's recent items
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }

    // Starts the program on both files, types into each, and brings `notes.txt` to the front.
    void startEdited(AppStartup& startup)
    {
        files = {writeFile(QStringLiteral("Documents/my.table"), "one"),
                 writeFile(QStringLiteral("Documents/notes.txt"), "two")};
        startup.start(files);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(startup.mainWindow()));
        for (const QString& file : std::as_const(files)) {
            QPointer<DocumentWindow> document = DocumentController::registeredWindow(file);
            ASSERT_NE(document, nullptr);
            document->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(document));
            auto* field = document->findChild<QPlainTextEdit*>();
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, QStringLiteral("edit "));
            ASSERT_TRUE(document->IsDocumentEdited());
            documents << document;
        }
        MenuManager::showInFront(documents.at(1));
        (void)QTest::qWaitForWindowActive(documents.at(1));
    }
    [[nodiscard]] DocumentWindow* table() const { return documents.at(0); }
    [[nodiscard]] DocumentWindow* notes() const { return documents.at(1); }
    static void chooseQuit(QWidget* window)
    {
        QAction* quit = WindowMenuBar::of(window)->action(QStringLiteral("FileQuit"));
        ASSERT_NE(quit, nullptr);
        quit->trigger();
    }

    AppSubsystems subsystems;
    QStringList files;
    QList<QPointer<DocumentWindow>> documents;
};

// Quit from the front document asks first about the other one: the question is
// that document's child and its title names it. Close and Revert ask the same
// way, and the failure of a save a question starts belongs there too.
TEST_F(DocumentQuestionsTest, EveryQuestionBelongsToTheDocumentItAsksAbout)
{
    AppStartup startup(subsystems);
    startEdited(startup);
    auto& dialogs = ScriptedDialogService::installed();
    const QString saveQuestion = QStringLiteral("Do you want to save changes to this document before closing?");

    dialogs.reset();
    dialogs.answer(DialogButton::Cancel);
    chooseQuit(notes());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.at(0).text, saveQuestion);  // the question's own text is kept
    EXPECT_EQ(dialogs.asked.at(0).parent.data(), table());
    EXPECT_EQ(dialogs.asked.at(0).title, QStringLiteral("my.table"));

    struct Case {
        const char* name;
        std::function<void()> ask;
        DocumentWindow* about;
        QString title;
    };
    const Case cases[] = {
        {"Close of the document behind", [this] { table()->close(); }, table(), QStringLiteral("my.table")},
        {"Revert from the menu", [this] { table()->handleMenuCommand(QStringLiteral("FileRevertToSaved")); }, table(),
         QStringLiteral("my.table")},
        {"Close of the front document", [this] { notes()->close(); }, notes(), QStringLiteral("notes.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.reset();
        dialogs.answer(DialogButton::Cancel);
        c.ask();
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.at(0).parent.data(), c.about);
        EXPECT_EQ(dialogs.asked.at(0).title, c.title);
    }

    // Save in Quit's question, and the save fails (its folder is gone): the
    // failure is shown on the document whose save failed.
    ASSERT_TRUE(QDir(QFileInfo(files.at(0)).absolutePath()).removeRecursively());
    dialogs.reset();
    dialogs.answer(DialogButton::Action);
    chooseQuit(notes());
    ASSERT_GE(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.at(0).parent.data(), table());
    for (qsizetype i = 1; i < dialogs.asked.size(); ++i) {
        SCOPED_TRACE(dialogs.asked.at(i).text.toStdString());
        EXPECT_EQ(dialogs.asked.at(i).parent.data(), table());
    }
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(notes()->isVisible());
}

// On a real window manager, with `notes.txt` in front: Quit's first question
// is a box on `my.table`'s window (transient for it), titled with its name,
// and the window manager shows that document, not the front one, under it.
// Runs as a child on a virtual display (QuitQuestionsOnAWindowManager).
TEST_F(DocumentQuestionsTest, QuitQuestionSitsOnItsDocumentOnADisplay)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QuitQuestionsOnAWindowManager.AskOverTheDocumentTheyName";
    ScriptedDialogService& scriptedDialogs = ScriptedDialogService::installed();
    QtDialogService real;
    Services::setDialogs(&real);
    const auto scripted = qScopeGuard([&scriptedDialogs] { Services::setDialogs(&scriptedDialogs); });
    AppStartup startup(subsystems);
    startEdited(startup);
    ASSERT_TRUE(notes()->isActiveWindow());

    struct Seen {
        bool shown = false;
        QWidget* parent = nullptr;
        QString title;
        qsizetype tableAt = -1;
        qsizetype notesAt = -1;
        qsizetype boxAt = -1;
        bool boxActive = false;
    } seen;
    QTimer watch;
    watch.setInterval(50);
    int ticks = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (++ticks > 200 && !box) {
            watch.stop();  // no box in ten seconds: the checks below fail
            return;
        }
        if (!box || !box->isVisible())
            return;
        watch.stop();
        seen.shown = true;
        seen.parent = box->parentWidget();
        seen.title = box->windowTitle();
        // Once the window manager has stacked and focused it.
        (void)QTest::qWaitFor([&] { return VirtualDisplay::activeWindow() == box->winId(); }, 5000);
        const QList<quint64> order = VirtualDisplay::stackingOrder();
        seen.tableAt = order.indexOf(table()->winId());
        seen.notesAt = order.indexOf(notes()->winId());
        seen.boxAt = order.indexOf(box->winId());
        seen.boxActive = VirtualDisplay::activeWindow() == box->winId();
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::RejectRole)
                button->click();
        }
    });
    watch.start();
    chooseQuit(notes());

    ASSERT_TRUE(seen.shown) << "no question appeared";
    EXPECT_EQ(seen.parent, table());
    EXPECT_EQ(seen.title, QStringLiteral("my.table"));
    EXPECT_TRUE(seen.boxActive);
    ASSERT_GE(seen.tableAt, 0);
    ASSERT_GE(seen.notesAt, 0);
    EXPECT_GT(seen.tableAt, seen.notesAt) << "the document asked about is behind the front one";
    EXPECT_GT(seen.boxAt, seen.tableAt);
    // Cancel: nothing closed.
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(notes()->isVisible());
}

} // namespace

TEST(QuitQuestionsOnAWindowManager, AskOverTheDocumentTheyName)
{
    const VirtualDisplay display(QSize(1366, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run =
        runChildTest(QStringLiteral("DocumentQuestionsTest.QuitQuestionSitsOnItsDocumentOnADisplay"), onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

} // namespace wg
