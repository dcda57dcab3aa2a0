// Every question about a document belongs to that document's window and names
// it, whichever window is in front: Quit's save question, Close, Revert and the
// failures of a save they start, and the questions, prompts and forms of each
// kind of document window. Headless through the scripted and the real dialogs,
// and on a virtual X display with a real window manager through the real dialogs.
#include "app/shell/AppStartup.h"
#include "app/shell/WyrmgateApp.h"
#include "archives/ERF.h"
#include "archives/gui/ResourceListModel.h"
#include "archives/gui/ResourceWindow.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "editors/DocumentWindowClasses.h"
#include "formats/Dialogger.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/FolderItem.h"
#include "platform/Services.h"
#include "platform/gui/LongMessageDialog.h"
#include "platform/gui/QtDialogService.h"
#include "platform/gui/WindowMenuBar.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "support/VirtualDisplay.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
    // Starts the program on `files` and shows each document's window, in `documents`.
    void startShown(AppStartup& startup)
    {
        startup.start(files);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(startup.mainWindow()));
        for (const QString& file : std::as_const(files)) {
            QPointer<DocumentWindow> window = DocumentController::registeredWindow(file);
            ASSERT_NE(window, nullptr) << file.toStdString();
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            documents << window;
        }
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

// What a modal dialog showed: its parent, whether the window system keeps it
// on that parent (its transient parent), its title and its text.
struct ShownDialog {
    bool shown = false;
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    QString title;
    QString text;
};

QString textOf(QWidget& dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        return box->text();
    if (auto* prompt = qobject_cast<QInputDialog*>(&dialog))
        return prompt->labelText();
    if (auto* report = qobject_cast<LongMessageDialog*>(&dialog))
        return report->messageField()->toPlainText();
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("StaticMessage")))
        return label->text();
    return {};
}

// Notes the next modal dialog once it shows and cancels it; gives up after five seconds.
void cancelNextDialog(ShownDialog& seen)
{
    auto* watch = new QTimer;
    watch->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, [watch, ticks, &seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (++*ticks > 250)
                watch->deleteLater();
            return;
        }
        watch->stop();
        watch->deleteLater();
        seen.shown = true;
        seen.parent = dialog->parentWidget();
        seen.transientParent = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
        seen.title = dialog->windowTitle();
        seen.text = textOf(*dialog);
        dialog->reject();
    });
    watch->start();
}

// Drops files on a widget as a file manager does: enter, move, drop.
void dropFiles(QWidget& target, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&target, &drop);
}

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

// Each kind of document window asks its own questions (a button's, a menu
// command's, a drop's) with another document in front: the real dialog is the
// child of the document it asks about, which the window system keeps it on
// (its transient parent), its title names that document (after the dialog's
// own title), and its text is its own.
TEST_F(DocumentQuestionsTest, EachDocumentWindowsQuestionsSitOnItWithAnotherInFront)
{
    ScriptedDialogService& scriptedDialogs = ScriptedDialogService::installed();
    QtDialogService real;
    Services::setDialogs(&real);
    const auto scripted = qScopeGuard([&scriptedDialogs] { Services::setDialogs(&scriptedDialogs); });

    ERF module;
    ASSERT_FALSE(module.Import(FolderItem(writeFile(QStringLiteral("Work/area1.txt"), "first"))).isEmpty());
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("Documents")));
    const QString moduleFile = root() + QStringLiteral("Documents/demo.mod");
    ASSERT_TRUE(module.Write(FolderItem(moduleFile)));
    Dialogger talk;
    talk.initTLKFile();
    talk.saveStringValueToDictionary(1, QStringLiteral("one"), false);
    const QString talkFile = root() + QStringLiteral("Documents/dialog.tlk");
    ASSERT_TRUE(talk.WriteTLKFile(FolderItem(talkFile)));
    files = {moduleFile, writeFile(QStringLiteral("Documents/t.2da"), "2DA V2.0\n\n   Label\n0 a\n1 b\n"), talkFile,
             writeFile(QStringLiteral("Documents/notes.txt"), "two")};
    const QString dropped = writeFile(QStringLiteral("Downloads/area1.txt"), "second");
    AppStartup startup(subsystems);
    startup.start(files);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(startup.mainWindow()));
    QList<QPointer<DocumentWindow>> windows;
    for (const QString& file : std::as_const(files)) {
        QPointer<DocumentWindow> window = DocumentController::registeredWindow(file);
        ASSERT_NE(window, nullptr) << file.toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        windows << window;
    }
    auto* archive = qobject_cast<ResourceWindow*>(windows.at(0).data());
    ASSERT_NE(archive, nullptr);
    archive->EnableInterfaceButtons();  // as the window's timer does
    DocumentWindow* table = windows.at(1);
    DocumentWindow* talkTable = windows.at(2);
    DocumentWindow* front = windows.at(3);
    const auto click = [](DocumentWindow* window, const char* name) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto choose = [](DocumentWindow* window, const char* item) {
        QAction* action = WindowMenuBar::of(window)->action(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    };
    // The raw value dump of the talk table's text field: each character, "=", its code.
    const auto dumpOf = [](const QString& text) {
        QString dump;
        for (const QChar c : text)
            dump += c + u'=' + QString::number(c.unicode()) + QStringLiteral("   ");
        return dump;
    };
    auto* talkText = talkTable->findChild<QPlainTextEdit*>(QStringLiteral("FldText"));
    ASSERT_NE(talkText, nullptr);
    const QString dash = QStringLiteral(" \u2014 ");

    struct Case {
        const char* name;
        DocumentWindow* about;
        std::function<void()> ask;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {"Strip Module", archive, [&] { click(archive, "Button_StripModule"); }, QStringLiteral("demo.mod"),
         QStringLiteral("Are you sure you want to strip this module")},
        {"a file of the same name dropped from a file manager", archive,
         [&] { dropFiles(*archive->resourceList()->viewport(), {dropped}); },
         QStringLiteral("Resolve Duplicates") + dash + QStringLiteral("demo.mod"),
         QStringLiteral("There are 1 items with the same name which already exist in this container.\r"
                        "Please checkmark all you wish to replace.\r( Only those checked will be replaced )")},
        {"Pad to Number", table, [&] { choose(table, "EditPadToRow"); },
         QStringLiteral("Pad to Number") + dash + QStringLiteral("t.2da"),
         QStringLiteral("This will add filler rows up to the number given below")},
        {"Extract Diff with no version compared", table, [&] { choose(table, "CompareExtractDiff"); },
         QStringLiteral("t.2da"), QStringLiteral("Please select a version to compare to")},
        {"the raw values of the text", talkTable, [&] { click(talkTable, "PushButton1"); }, QStringLiteral("dialog.tlk"),
         dumpOf(talkText->toPlainText())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuManager::showInFront(front);
        (void)QTest::qWaitForWindowActive(front);
        ShownDialog seen;
        cancelNextDialog(seen);
        c.ask();
        ASSERT_TRUE(seen.shown) << "no dialog appeared";
        EXPECT_EQ(seen.parent, c.about);
        EXPECT_EQ(seen.transientParent, c.about->windowHandle());
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, c.text);
    }
    // Cancelled: the archive keeps its entry as it was.
    EXPECT_EQ(archive->resourceModel()->count(), 1);
    EXPECT_FALSE(archive->IsDocumentEdited());
}

// The find window of a document sits on it as its questions do: the child of
// the document whose Find opened it, transient for it, titled with its name,
// modal within that document only, so the other windows still take clicks
// and keys. Find in another document takes it there. For each kind of
// document with a Find command.
TEST_F(DocumentQuestionsTest, FindSitsOnTheDocumentItSearches)
{
    files = {writeFile(QStringLiteral("Documents/notes.txt"), "cat dog cat"),
             writeFile(QStringLiteral("Documents/my.server.cfg"), "[Server Options]\r\nServer Name=Keep\r\n"),
             writeFile(QStringLiteral("Documents/other.txt"), "two")};
    AppStartup startup(subsystems);
    startShown(startup);
    ASSERT_EQ(documents.size(), files.size());
    DocumentWindow* front = documents.at(2);
    auto* frontField = front->findChild<QPlainTextEdit*>();
    ASSERT_NE(frontField, nullptr);
    const QString dash = QStringLiteral(" \u2014 ");
    const auto findWindow = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == u"WindFindReplace")
                return qobject_cast<QDialog*>(top);
        return static_cast<QDialog*>(nullptr);
    };
    struct Case {
        const char* name;
        DocumentWindow* document;
        QString title;
    };
    const Case cases[] = {
        {"a text document", documents.at(0), QStringLiteral("Search Replace") + dash + QStringLiteral("notes.txt")},
        {"server settings", documents.at(1), QStringLiteral("Search Replace") + dash + QStringLiteral("my.server.cfg")},
        {"the text document again, from the other", documents.at(0),
         QStringLiteral("Search Replace") + dash + QStringLiteral("notes.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuManager::showInFront(c.document);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.document));
        QAction* find = WindowMenuBar::of(c.document)->action(QStringLiteral("EditFind"));
        ASSERT_NE(find, nullptr);
        find->trigger();
        QDialog* form = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (form = findWindow()) != nullptr; }, 5000)) << "no find window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        EXPECT_EQ(form->parentWidget(), c.document);
        ASSERT_NE(form->windowHandle(), nullptr);
        EXPECT_EQ(form->windowHandle()->transientParent(), c.document->windowHandle());
        EXPECT_EQ(form->windowType(), Qt::Dialog);
        EXPECT_EQ(form->windowTitle(), c.title);
        EXPECT_EQ(form->windowModality(), Qt::WindowModal);

        // The other document still takes a click and a key, as the user gives them.
        const QString before = frontField->toPlainText();
        const QPoint at = frontField->viewport()->mapTo(front, frontField->viewport()->rect().center());
        QTest::mouseClick(front->windowHandle(), Qt::LeftButton, {}, at);
        QTest::keyClick(front->windowHandle(), Qt::Key_X);
        EXPECT_EQ(frontField->toPlainText().size(), before.size() + 1) << "a key typed in another window was lost";
    }
    // The form's Find searches the document it sits on and closes.
    QDialog* form = findWindow();
    ASSERT_NE(form, nullptr);
    form->findChild<QPlainTextEdit*>(QStringLiteral("EditStringToFind"))->setPlainText(QStringLiteral("dog"));
    auto* findButton = form->findChild<QPushButton*>(QStringLiteral("PushButton1"));
    ASSERT_NE(findButton, nullptr);
    QTest::mouseClick(findButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findWindow() == nullptr; }, 2000));
    EXPECT_EQ(documents.at(0)->findChild<QPlainTextEdit*>()->textCursor().selectedText(), QStringLiteral("dog"));
}

namespace {
// The visible find window, or nullptr.
QDialog* shownFindWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == u"WindFindReplace")
            return qobject_cast<QDialog*>(top);
    return nullptr;
}

// A window's frame: as the window manager drew it on a display, else as Qt has it.
QRect frameOf(QWidget* window, bool managed)
{
    return managed ? VirtualDisplay::managedFrame(window->winId()) : window->frameGeometry();
}

// The frame once it has stopped moving (the manager has placed it).
QRect settledFrame(QWidget* window, bool managed)
{
    QRect last;
    int sameFor = 0;
    (void)QTest::qWaitFor(
        [&] {
            const QRect now = frameOf(window, managed);
            sameFor = now == last && !now.isNull() ? sameFor + 1 : 0;
            last = now;
            return sameFor >= 3;
        },
        5000);
    return last;
}
} // namespace

// Two documents side by side. Ctrl+F in the first brings the find window over
// it, the earlier search selected so that typing replaces it; Ctrl+F in the
// second takes the window over the second, as when first shown, its text
// selected again; Ctrl+F in the find window runs its search on the second
// document and closes it. `managed`: on a display with a window manager,
// frames as the manager drew them.
void findFollowsTheDocumentsKeys(const QList<QPointer<DocumentWindow>>& documents, bool managed)
{
    DocumentWindow* first = documents.at(0);
    DocumentWindow* second = documents.at(1);
    first->move(10, 40);
    second->move(first->frameGeometry().right() + 40, 40);
    const QRect firstFrame = settledFrame(first, managed);
    const QRect secondFrame = settledFrame(second, managed);
    ASSERT_FALSE(firstFrame.intersects(secondFrame)) << "the documents are not side by side";
    struct Step {
        const char* name;
        DocumentWindow* document;
        QRect frame;
        QString selected;  ///< what the Find field shows selected
        QString typed;
    };
    const Step steps[] = {
        {"Ctrl+F in the first document", first, firstFrame, QStringLiteral("Fireball"), QStringLiteral("damage")},
        {"Ctrl+F in the second document", second, secondFrame, QStringLiteral("damage"), QStringLiteral("dog")},
    };
    QDialog* form = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        MenuManager::showInFront(step.document);
        ASSERT_TRUE(QTest::qWaitForWindowActive(step.document));
        auto* text = step.document->findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (form = shownFindWindow()) != nullptr && form->parentWidget() == step.document; },
                                    5000))
            << "no find window on the document";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        const QRect formFrame = settledFrame(form, managed);
        EXPECT_TRUE(step.frame.contains(formFrame.center()))
            << "the find window stands at " << formFrame.x() << "," << formFrame.y() << " off its document at "
            << step.frame.x() << "," << step.frame.y() << " " << step.frame.width() << "x" << step.frame.height();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        auto* find = form->findChild<QPlainTextEdit*>(QStringLiteral("EditStringToFind"));
        ASSERT_NE(find, nullptr);
        EXPECT_TRUE(find->hasFocus());
        EXPECT_EQ(find->textCursor().selectedText(), step.selected);
        QTest::keyClicks(find, step.typed);
        EXPECT_EQ(find->toPlainText(), step.typed);
    }
    // Ctrl+F in the form: its search runs on the second document, and it closes.
    auto* find = form->findChild<QPlainTextEdit*>(QStringLiteral("EditStringToFind"));
    QTest::keyClick(find, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return shownFindWindow() == nullptr; }, 2000)) << "Ctrl+F in the form did nothing";
    EXPECT_EQ(second->findChild<QPlainTextEdit*>()->textCursor().selectedText(), QStringLiteral("dog"));
    // Enter in the Find field runs the search too and closes the form; no line break goes into the pattern.
    MenuManager::showInFront(first);
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QTest::keyClick(first->findChild<QPlainTextEdit*>(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = shownFindWindow()) != nullptr && form->parentWidget() == first; }, 5000))
        << "no find window on the first document";
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    find = form->findChild<QPlainTextEdit*>(QStringLiteral("EditStringToFind"));
    ASSERT_NE(find, nullptr);
    QTest::keyClicks(find, QStringLiteral("cat"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return shownFindWindow() == nullptr; }, 2000)) << "Enter in the Find field did nothing";
    EXPECT_EQ(first->findChild<QPlainTextEdit*>()->textCursor().selectedText(), QStringLiteral("cat"));
    EXPECT_EQ(App::kestinPreferences().KestinGetSearchFindString(), QStringLiteral("cat"));
}

// Runs as a child, headless on an offscreen screen of a laptop's size
// (FindOnAScreen) and on a virtual display with a real window manager, frames
// as the manager drew them (FindOnAWindowManager).
TEST_F(DocumentQuestionsTest, FindFollowsTheDocumentWhoseKeysOpenItOnADisplay)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of FindOnAScreen and FindOnAWindowManager.FollowsTheDocumentWhoseKeysOpenIt";
    files = {writeFile(QStringLiteral("Documents/notes.txt"), "cat dog cat"),
             writeFile(QStringLiteral("Documents/other.txt"), "two dog")};
    App::kestinPreferences().KestinSetSearchFindString(QStringLiteral("Fireball"));
    AppStartup startup(subsystems);
    startShown(startup);
    ASSERT_EQ(documents.size(), files.size());
    findFollowsTheDocumentsKeys(documents, QGuiApplication::platformName() == u"xcb");
}

// On a real window manager: the user raises a document above its find window
// (a click on its title bar): the form stays above the document, transient
// for it, and the program's other window still takes the focus. Runs as a child
// on a virtual display (FindOnAWindowManager).
TEST_F(DocumentQuestionsTest, FindStaysAboveItsDocumentOnADisplay)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of FindOnAWindowManager.StaysAboveTheDocumentRaisedOverIt";
    files = {writeFile(QStringLiteral("Documents/notes.txt"), "cat dog cat"),
             writeFile(QStringLiteral("Documents/other.txt"), "two")};
    AppStartup startup(subsystems);
    startShown(startup);
    ASSERT_EQ(documents.size(), files.size());
    DocumentWindow* notes = documents.at(0);
    DocumentWindow* other = documents.at(1);
    MenuManager::showInFront(notes);
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    QAction* find = WindowMenuBar::of(notes)->action(QStringLiteral("EditFind"));
    ASSERT_NE(find, nullptr);
    find->trigger();
    QWidget* form = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->objectName() == u"WindFindReplace")
                    form = top;
            return form && VirtualDisplay::activeWindow() == form->winId();
        },
        5000))
        << "the find window did not come up active";

    // The document raised over its form, as a click on its title bar does:
    // a request to the window manager to put it on top (not an activation,
    // which Qt itself would hand to the form).
    notes->windowHandle()->raise();
    // Given time to restack; with the fault the document ends above its form.
    QList<quint64> order;
    (void)QTest::qWaitFor(
        [&] {
            order = VirtualDisplay::stackingOrder();
            return order.indexOf(notes->winId()) > order.indexOf(form->winId());
        },
        1500);
    const qsizetype notesAt = order.indexOf(notes->winId());
    const qsizetype formAt = order.indexOf(form->winId());
    ASSERT_GE(notesAt, 0);
    ASSERT_GE(formAt, 0) << "the find window is not managed";
    EXPECT_GT(formAt, notesAt) << "the find window went under its document";

    // The program's other document still takes the focus.
    MenuManager::showInFront(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return VirtualDisplay::activeWindow() == other->winId(); }, 5000));
    form->close();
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

TEST(FindOnAScreen, FollowsTheDocumentWhoseKeysOpenIt)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const ChildRun run = runChildTest(QStringLiteral("DocumentQuestionsTest.FindFollowsTheDocumentWhoseKeysOpenItOnADisplay"),
                                      onOffscreenScreen(QSize(1366, 768), config.path()));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(FindOnAWindowManager, FollowsTheDocumentWhoseKeysOpenIt)
{
    const VirtualDisplay display(QSize(1366, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run = runChildTest(QStringLiteral("DocumentQuestionsTest.FindFollowsTheDocumentWhoseKeysOpenItOnADisplay"),
                                      onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(FindOnAWindowManager, StaysAboveTheDocumentRaisedOverIt)
{
    const VirtualDisplay display(QSize(1366, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run =
        runChildTest(QStringLiteral("DocumentQuestionsTest.FindStaysAboveItsDocumentOnADisplay"), onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

} // namespace wg
