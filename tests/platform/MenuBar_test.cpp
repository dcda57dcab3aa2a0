/*
 * Checks the program's menus from the model to the pixels: a MenuBar holds the items,
 * WindowMenuBar mirrors them as Qt menus in a window, and MenuDispatch finds the handler for a
 * chosen item. A choice travels from the focused control to its window and on to the application
 * target, and an enable pass decides beforehand which items can be chosen. The later tests deal
 * with names that come from outside, such as file names, which have to appear exactly as written.
 * Application-wide state is set through guards or reset by hand, so that one test does not leak
 * into the next.
 */
#include "platform/ErrorSink.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/PlainText.h"
#include "support/MenuCaption.h"
#include "support/ShownToolTip.h"
#include "platform/gui/WindowMenuBar.h"
#include "platform/gui/WindowShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Keeps the reported messages in a list, so a test can count the reports and read them afterwards.
class RecordingSink final : public ErrorSink {
public:
    void report(const RuntimeException& error) override { messages << error.Message; }
    QStringList messages;
};

// A small bar in the shape of the program's: File (New submenu, Open, a
// separator, Quit) and Edit (Cut, Copy, Paste).
std::unique_ptr<MenuBar> makeBar()
{
    // Items are found by their first argument, the name, while the second is the caption, where
    // "&" marks the access key. The items are passed on as raw pointers and nothing here deletes
    // them; the caller holds the bar alone.
    auto bar = std::make_unique<MenuBar>();
    auto* file = new MenuItem(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    bar->Append(file);
    auto* newMenu = new MenuItem(QStringLiteral("NewSubmenu"), QStringLiteral("New"));
    file->Append(newMenu);
    newMenu->Append(new MenuItem(QStringLiteral("FileNew"), QStringLiteral("Text File"), QStringLiteral("Cmd+N")));
    file->Append(new MenuItem(QStringLiteral("FileOpen"), QStringLiteral("Open..."), QStringLiteral("Cmd+O")));
    file->Append(new MenuItem(QStringLiteral("UntitledSeparator"), QStringLiteral("-")));
    // The quit entry has its own class because it needs no bound handler to be enabled or chosen.
    file->Append(new QuitMenuItem(QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Cmd+Q")));
    auto* edit = new MenuItem(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    bar->Append(edit);
    edit->Append(new MenuItem(QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Cmd+X")));
    edit->Append(new MenuItem(QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Cmd+C")));
    edit->Append(new MenuItem(QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Cmd+V")));
    return bar;
}

// Separators are written as "-" whatever text their action carries, so a whole menu can be
// compared with one list.
QStringList captions(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// The application target for one test; put back at the end.
class [[nodiscard]] ScopedApplicationTarget {
public:
    explicit ScopedApplicationTarget(QObject* target) : m_previous(MenuDispatch::applicationTarget())
    {
        MenuDispatch::setApplicationTarget(target);
    }
    // The target has to be declared before the guard: locals are destroyed in reverse order, so
    // the old target is back before the test's own object is gone.
    ~ScopedApplicationTarget() { MenuDispatch::setApplicationTarget(m_previous); }

private:
    QObject* m_previous;
};

} // namespace

TEST(MenuItemShortcut, WordsMapToThisPlatformsKeys)
{
    struct Case {
        const char* text;
        QKeySequence expected;
    };
    // "Cmd" becomes Ctrl, "Option" Alt and "Control" Meta. An unknown word such as "Hyper" voids
    // the whole shortcut; it is not dropped to leave a bare S.
    const Case cases[] = {
        {"Cmd+N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Cmd+Shift+S", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"Cmd+Option+S", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"Cmd+Option+Control+S", QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_S)},
        {"", QKeySequence()},
        {"Hyper+S", QKeySequence()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MenuItem::shortcutFromText(QString::fromLatin1(c.text)), c.expected);
    }
    EXPECT_EQ(MenuItem::shortcutFromText(QStringLiteral("Cmd+Option+Control+S")).toString(QKeySequence::PortableText),
              QStringLiteral("Meta+Ctrl+Alt+S"));
}

TEST(MenuItemTree, LookupByNameIgnoresCaseAndWalksSubmenus)
{
    const auto bar = makeBar();
    EXPECT_EQ(bar->find(QStringLiteral("filenew"))->Text(), QStringLiteral("Text File"));
    // Child looks at direct children, so FileNew, which sits inside NewSubmenu, is not found from
    // FileMenu, while find on the bar searches every level.
    EXPECT_EQ(bar->Child(QStringLiteral("FileMenu"))->Child(QStringLiteral("FileNew")), nullptr);
    EXPECT_EQ(bar->Child(QStringLiteral("FileMenu"))->Child(QStringLiteral("NewSubmenu"))->Child(QStringLiteral("FileNew")),
              bar->find(QStringLiteral("FileNew")));
    EXPECT_EQ(bar->find(QStringLiteral("Missing")), nullptr);
    EXPECT_TRUE(bar->find(QStringLiteral("UntitledSeparator"))->isSeparator());
    // An item deep in the tree still knows the bar it belongs to.
    EXPECT_EQ(bar->find(QStringLiteral("EditCut"))->bar(), bar.get());
}

TEST(WindowMenuBar, BuildsEveryWindowsBarFromTheOneModelAndFollowsItsChanges)
{
    const auto bar = makeBar();
    QMainWindow first;
    QWidget second;
    new QVBoxLayout(&second);
    WindowMenuBar* a = WindowMenuBar::attach(&first, bar.get());
    WindowMenuBar* b = WindowMenuBar::attach(&second, bar.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first.menuBar(), a->menuBar());
    // Attaching a second time returns the existing bar and does not build another.
    EXPECT_EQ(WindowMenuBar::attach(&first, bar.get()), a);

    for (WindowMenuBar* built : {a, b}) {
        QStringList titles;
        for (QAction* action : built->menuBar()->actions())
            titles << action->text();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit")}));
        EXPECT_EQ(captions(built->menu(QStringLiteral("FileMenu"))),
                  (QStringList{QStringLiteral("New"), QStringLiteral("Open..."), QStringLiteral("-"), QStringLiteral("&Quit")}));
        EXPECT_EQ(captions(built->menu(QStringLiteral("NewSubmenu"))), QStringList{QStringLiteral("Text File")});
        EXPECT_EQ(built->action(QStringLiteral("FileOpen"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        // Without this role Qt guesses from the caption on macOS and moves an entry called Quit to
        // the application menu.
        EXPECT_EQ(built->action(QStringLiteral("FileQuit"))->menuRole(), QAction::NoRole);
    }

    // An entry added at run time shows in both windows; one removed goes from both.
    auto* recent = new MenuItem(QStringLiteral("Recent1"), QStringLiteral("notes.txt"));
    // Positions count from 0: New is 0 and Open is 1, so the new entry lands just before the
    // separator. It is renamed after insertion to show that later changes reach both windows too.
    bar->find(QStringLiteral("FileMenu"))->Insert(2, recent);
    recent->setText(QStringLiteral("renamed.txt"));
    for (WindowMenuBar* built : {a, b})
        EXPECT_EQ(captions(built->menu(QStringLiteral("FileMenu"))),
                  (QStringList{QStringLiteral("New"), QStringLiteral("Open..."), QStringLiteral("renamed.txt"),
                               QStringLiteral("-"), QStringLiteral("&Quit")}));
    bar->find(QStringLiteral("FileMenu"))->Remove(recent);
    for (WindowMenuBar* built : {a, b}) {
        EXPECT_EQ(captions(built->menu(QStringLiteral("FileMenu"))).size(), 4);
        // After the removal the entry is looked up by name, and the recent pointer is not used
        // again.
        EXPECT_EQ(built->action(QStringLiteral("Recent1")), nullptr);
    }
    bar->find(QStringLiteral("FileOpen"))->setVisible(false);
    EXPECT_FALSE(a->action(QStringLiteral("FileOpen"))->isVisible());
}

TEST(MenuDispatch, FocusedControlThenWindowThenApplicationAnswers)
{
    const auto bar = makeBar();
    QMainWindow window;
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* list = new QListWidget(central);
    WindowMenuBar::attach(&window, bar.get());
    QObject app;
    const ScopedApplicationTarget appGuard(&app);

    QStringList calls;
    MenuDispatch::bind(&app, QStringLiteral("FileOpen"), [&] { calls << QStringLiteral("app open"); });
    MenuDispatch::bind(&app, QStringLiteral("EditCopy"), [&] { calls << QStringLiteral("app copy"); });
    MenuDispatch::bind(&window, QStringLiteral("EditCopy"), [&] { calls << QStringLiteral("window copy"); });
    // Bound in capitals and unbound below as "EditCopy", so command names must match without
    // regard to case.
    MenuDispatch::bind(list, QStringLiteral("EDITCOPY"), [&] { calls << QStringLiteral("list copy"); });

    window.show();
    list->setFocus();
    // Asks the window for its focus widget, which works even when the window is not the active
    // one.
    ASSERT_EQ(window.focusWidget(), list);

    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditCopy")), &window));
    // Neither the list nor the window binds FileOpen, so the search goes on to the application
    // target.
    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("FileOpen")), &window));
    // Each unbind takes away the nearest answer, so the same choice now reaches the next receiver:
    // first the list, then the window, then the application.
    MenuDispatch::unbind(list, QStringLiteral("EditCopy"));
    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditCopy")), &window));
    MenuDispatch::unbind(&window, QStringLiteral("EditCopy"));
    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditCopy")), &window));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("list copy"), QStringLiteral("app open"), QStringLiteral("window copy"),
                                  QStringLiteral("app copy")}));

    // Nothing binds Paste, and a list is no text field: choosing it does nothing.
    calls.clear();
    // choose returns false when nothing answered, and the entry is left disabled.
    EXPECT_FALSE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditPaste")), &window));
    EXPECT_FALSE(bar->find(QStringLiteral("EditPaste"))->Enabled());
    EXPECT_TRUE(calls.isEmpty());
}

TEST(MenuDispatch, EnablePassFollowsHandlersThenTheEnableEvents)
{
    const auto bar = makeBar();
    QMainWindow window;
    auto* list = new QListWidget(&window);
    window.setCentralWidget(list);
    QObject app;
    const ScopedApplicationTarget appGuard(&app);
    MenuDispatch::bind(&app, QStringLiteral("FileOpen"), [] {});
    MenuDispatch::bind(list, QStringLiteral("EditCut"), [] {});
    MenuDispatch::bind(list, QStringLiteral("EditCopy"), [] {});
    bool rowSelected = false;
    QStringList order;
    MenuDispatch::setEnabler(&window, [&] { order << QStringLiteral("window"); });
    // Runs after the handlers have been looked at, so it can switch off a command that does have a
    // handler: Cut and Copy are bound on this list but depend on a selected row.
    MenuDispatch::setEnabler(list, [&] {
        order << QStringLiteral("list");
        bar->find(QStringLiteral("EditCut"))->setEnabled(rowSelected);
        bar->find(QStringLiteral("EditCopy"))->setEnabled(rowSelected);
    });
    window.show();
    list->setFocus();

    MenuDispatch::enablePass(*bar, &window);
    // The window's enabler runs before that of the focused list, which gives the list the last
    // word.
    EXPECT_EQ(order, (QStringList{QStringLiteral("window"), QStringLiteral("list")}));
    EXPECT_TRUE(bar->find(QStringLiteral("FileOpen"))->Enabled());
    EXPECT_FALSE(bar->find(QStringLiteral("FileNew"))->Enabled());
    EXPECT_TRUE(bar->find(QStringLiteral("FileQuit"))->Enabled());  // answers for itself
    EXPECT_FALSE(bar->find(QStringLiteral("EditCut"))->Enabled());
    EXPECT_FALSE(bar->find(QStringLiteral("EditPaste"))->Enabled());

    // The enabler holds this variable by reference, so another pass is enough to pick up the
    // change.
    rowSelected = true;
    MenuDispatch::enablePass(*bar, &window);
    EXPECT_TRUE(bar->find(QStringLiteral("EditCut"))->Enabled());
    EXPECT_TRUE(bar->find(QStringLiteral("EditCopy"))->Enabled());
}

TEST(MenuDispatch, StandardEditingReachesAFocusedTextField)
{
    const auto bar = makeBar();
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    // With no application target and nothing bound, only the text field itself can answer the
    // editing commands.
    const ScopedApplicationTarget appGuard(nullptr);
    window.show();
    field->setFocus();
    field->setText(QStringLiteral("hello"));
    field->selectAll();
    // Emptied first, so the text pasted below can have come from nowhere but the Cut.
    QApplication::clipboard()->clear();

    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditCut")), &window));
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditPaste")), &window));
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    // Copy needs a selection.
    EXPECT_FALSE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditCopy")), &window));
}

TEST(WindowMenuBar, ExceptionInAHandlerIsReportedOnceAndTheNextChoiceWorks)
{
    RecordingSink sink;
    // Installs the sink for this test. The sink is declared earlier and so outlives its guard.
    const ScopedService<ErrorSink> sinkGuard(&sink, Services::setErrorSink, Services::installedErrorSink);
    const auto bar = makeBar();
    QMainWindow window;
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    QObject app;
    const ScopedApplicationTarget appGuard(&app);
    int opens = 0;
    MenuDispatch::bind(&app, QStringLiteral("FileOpen"), [&] {
        // The first call throws and the second returns normally. Qt does not support exceptions
        // passing through its signal delivery, so the error has to be caught before it reaches
        // trigger().
        if (++opens == 1)
            throw IOException(QStringLiteral("cannot open"));
    });

    built->action(QStringLiteral("FileOpen"))->trigger();
    built->action(QStringLiteral("FileOpen"))->trigger();
    EXPECT_EQ(opens, 2);
    // Two calls and one message: the failure was reported once, and the second choice reported
    // nothing.
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("cannot open")});
}

TEST(WindowMenuBar, ShortcutReachesTheHandlerWhileNoMenuIsOpen)
{
    const auto bar = makeBar();
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    WindowMenuBar::attach(&window, bar.get());
    QObject app;
    const ScopedApplicationTarget appGuard(&app);
    int news = 0;
    MenuDispatch::bind(&app, QStringLiteral("FileNew"), [&] { ++news; });
    window.show();
    window.activateWindow();
    // Qt runs a window's shortcuts while that window is active, so the key is sent after the
    // window has become so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 1);
}

TEST(QuitMenuItem, RunsTheInstalledQuitAction)
{
    const auto bar = makeBar();
    int quits = 0;
    MenuBar::setQuitAction([&] { ++quits; });
    QMainWindow window;
    EXPECT_TRUE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("FileQuit")), &window));
    // The quit action belongs to the class, not to this bar, and its lambda refers to the local
    // counter, so it has to be cleared before the test returns.
    MenuBar::setQuitAction(nullptr);
    EXPECT_EQ(quits, 1);
}

TEST(WindowMenuBar, AnEntryMayRemoveItselfWhileItsMenuOpens)
{
    // Like a recent-file entry whose file has gone.
    class Vanishing : public MenuItem {
    public:
        using MenuItem::MenuItem;
        [[nodiscard]] bool answersForItself() const override { return true; }
        // Removes the entry while the enable pass is still at work on the menu, so the pass has to
        // cope with a list that shrinks under it. Nothing touches the object after the Remove
        // call.
        void EnableMenu(QWidget*) override { parentItem()->Remove(this); }
    };
    const auto bar = makeBar();
    bar->find(QStringLiteral("FileMenu"))->Append(new Vanishing(QStringLiteral("Recent"), QStringLiteral("gone.2da")));
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    window.show();
    QMenu* file = built->menu(QStringLiteral("FileMenu"));
    ASSERT_EQ(captions(file).size(), 5);
    // popup returns at once, unlike exec, so the test can look at the menu while it is open.
    file->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 2000));
    EXPECT_EQ(bar->find(QStringLiteral("Recent")), nullptr);
    EXPECT_EQ(captions(file), (QStringList{QStringLiteral("New"), QStringLiteral("Open..."), QStringLiteral("-"), QStringLiteral("&Quit")}));
    // While it is open the items show the enable pass's state.
    EXPECT_FALSE(built->action(QStringLiteral("FileOpen"))->isEnabled());
    EXPECT_TRUE(built->action(QStringLiteral("FileQuit"))->isEnabled());
    file->hide();
    // Closing the menu enables the action again. Qt ignores the shortcut of a disabled action, so
    // Ctrl+O would stay dead until the next opening if the state were kept.
    EXPECT_TRUE(built->action(QStringLiteral("FileOpen"))->isEnabled());
}

// Select All (its menu item or Ctrl+A) selects every row of a list that
// allows several selected rows; a single-selection list offers no Select All.
TEST(MenuDispatch, SelectAllSelectsEveryRowOfAListThatAllowsSeveral)
{
    const auto bar = makeBar();
    bar->find(QStringLiteral("EditMenu"))
        ->Append(new MenuItem(QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("Cmd+A")));
    QMainWindow window;
    auto* holder = new QWidget(&window);
    auto* layout = new QVBoxLayout(holder);
    auto* several = new QListWidget(holder);
    several->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* single = new QListWidget(holder);
    for (QListWidget* list : {several, single})
        for (int row = 0; row < 5; ++row)
            list->addItem(QStringLiteral("row %1").arg(row));
    layout->addWidget(several);
    layout->addWidget(single);
    window.setCentralWidget(holder);
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    // No application target is set, so the answer to Select All has to come from the focused list.
    const ScopedApplicationTarget appGuard(nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A real click gives the list the focus and selects one row, so the five rows after Ctrl+A are
    // the work of the key. The row's rectangle is in viewport coordinates, hence the click on the
    // viewport.
    QTest::mouseClick(several->viewport(), Qt::LeftButton, {}, several->visualItemRect(several->item(1)).center());
    ASSERT_EQ(several->selectedItems().size(), 1);
    QTest::keyClick(several, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(several->selectedItems().size(), 5);

    // Starts again from no selection, so that the second count of five is due to the menu entry.
    several->clearSelection();
    several->setFocus();
    MenuDispatch::enablePass(*bar, &window);
    EXPECT_TRUE(bar->find(QStringLiteral("EditSelectAll"))->Enabled());
    built->action(QStringLiteral("EditSelectAll"))->trigger();
    EXPECT_EQ(several->selectedItems().size(), 5);

    QTest::mouseClick(single->viewport(), Qt::LeftButton, {}, single->visualItemRect(single->item(2)).center());
    ASSERT_TRUE(single->hasFocus());
    MenuDispatch::enablePass(*bar, &window);
    EXPECT_FALSE(bar->find(QStringLiteral("EditSelectAll"))->Enabled());
    // A direct choice is refused as well, not just greyed out, and the row that was clicked stays
    // the one selected row.
    EXPECT_FALSE(MenuDispatch::choose(*bar, bar->find(QStringLiteral("EditSelectAll")), &window));
    EXPECT_EQ(single->selectedItems().size(), 1);
}

// A dialog without a menu bar answers the keys of the commands it binds as
// a window's menu bar would, through its own binding; a command bound only
// elsewhere takes no key in it; a key changed in the bar follows.
TEST(WindowShortcuts, AWindowWithoutAMenuBarAnswersTheKeysOfItsCommands)
{
    const auto bar = makeBar();
    MenuBar* const previous = MenuBar::application();
    MenuBar::setApplication(bar.get());
    // Declared after the bar, so the earlier application bar is restored before this one is
    // destroyed.
    const auto restore = qScopeGuard([previous] { MenuBar::setApplication(previous); });
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    int opens = 0;
    MenuDispatch::bind(&dialog, QStringLiteral("FileOpen"), [&] { ++opens; });
    // The dialog is given command names, not keys; the keys come from the application bar, where
    // FileOpen has Cmd+O.
    WindowShortcuts::install(&dialog, {QStringLiteral("FileOpen")});
    QObject app;
    const ScopedApplicationTarget appGuard(&app);
    int news = 0;
    MenuDispatch::bind(&app, QStringLiteral("FileNew"), [&] { ++news; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();

    QTest::keyClick(field, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opens, 1);
    // FileNew has a handler on the application target but is not among the dialog's commands, so
    // Ctrl+N must not reach that handler.
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 0) << "a key the dialog does not take ran a command";

    // The change is made in the bar alone. The old key then has to stop working and the new one
    // start, without a second install.
    bar->find(QStringLiteral("FileOpen"))->setKeyboardShortcut(QStringLiteral("Cmd+Shift+O"));
    QTest::keyClick(field, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opens, 1);
    QTest::keyClick(field, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opens, 2);
}

TEST(WindowMenuBar, OutsideNamesShowAsWrittenWithoutAccessKeys)
{
    const auto bar = makeBar();
    QMainWindow window;
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    ASSERT_NE(built, nullptr);
    // A file's, window's or folder's name with "&": shown whole, no letter underlined.
    struct Case {
        QString name;
        QString outside;
    };
    const Case cases[] = {{QStringLiteral("Recent1"), QStringLiteral("a&b.txt")},
                          {QStringLiteral("Recent2"), QStringLiteral("&&x & y&.2da")},
                          {QStringLiteral("Recent3"), QStringLiteral("plain.2da")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outside.toStdString());
        auto* item = new MenuItem(c.name);
        // Passed as an ordinary caption, "a&b.txt" would show as "ab.txt" with the b underlined.
        // The literal setter keeps each "&" as a character of the name.
        item->setLiteralText(c.outside);
        bar->find(QStringLiteral("FileMenu"))->Append(item);
        QAction* action = built->action(c.name);
        ASSERT_NE(action, nullptr);
        // The model returns the name untouched, whatever marks the action's own text needs to show
        // it.
        EXPECT_EQ(item->Text(), c.outside);
        EXPECT_EQ(action->iconText(), c.outside);  // the text as drawn, the mnemonic marks taken out
        EXPECT_EQ(QKeySequence::mnemonic(action->text()), QKeySequence());
    }
    // Renamed (a Save As) it stays literal; a program caption keeps its access key.
    auto* renamed = bar->find(QStringLiteral("Recent3"));
    // The action follows a rename too, and the "&" in the new name still makes no access key.
    renamed->setLiteralText(QStringLiteral("R&D.2da"));
    EXPECT_EQ(built->action(QStringLiteral("Recent3"))->iconText(), QStringLiteral("R&D.2da"));
    EXPECT_EQ(built->action(QStringLiteral("FileQuit"))->text(), QStringLiteral("&Quit"));
}

// A name with a tab or a line break shows whole on its line: Qt would take
// what follows a tab as the shortcut column and break the line at a line end,
// so each shows as its visible symbol; the entry keeps the name exact.
TEST(WindowMenuBar, OutsideNamesWithControlCharactersShowWholeOnTheirLine)
{
    const auto bar = makeBar();
    QMainWindow window;
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    ASSERT_NE(built, nullptr);
    struct Case {
        QString outside;
        QString shown;  // the caption as the menu draws it
    };
    const QFont menuFont = QApplication::font("QMenu");
    // Each control character has its own symbol, so CR LF gives two. The "x&" row puts an
    // ampersand right before a tab, where both replacements meet, and the lone tab must still give
    // an entry that can be seen.
    const Case cases[] = {
        {QStringLiteral("alpha\tbeta.2da"), test::asMenuShows(QStringLiteral("alpha\u2409beta.2da"))},
        {QStringLiteral("two\nlines.2da"), test::asMenuShows(QStringLiteral("two\u240Alines.2da"))},
        {QStringLiteral("cr\r\n.2da"), test::asMenuShows(QStringLiteral("cr\u240D\u240A.2da"))},
        {QStringLiteral("a\u2028b\u2029c.2da"), QStringLiteral("a") + PlainText::controlStandIn(0x2028, QApplication::font("QMenu"))
                                                     + QStringLiteral("b") + PlainText::controlStandIn(0x2029, QApplication::font("QMenu"))
                                                     + QStringLiteral("c.2da")},
        {QStringLiteral("x&\ty.2da"), test::asMenuShows(QStringLiteral("x&\u2409y.2da"))},
        {QStringLiteral("\t"), test::asMenuShows(QStringLiteral("\u2409"))},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Names run from Recent1 upwards, and the loop over the open menu below finds the entries
        // again by the same numbers.
        const QString name = QStringLiteral("Recent%1").arg(++index);
        auto* item = new MenuItem(name);
        item->setLiteralText(c.outside);
        bar->find(QStringLiteral("FileMenu"))->Append(item);
        QAction* action = built->action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(item->Text(), c.outside);
        EXPECT_FALSE(action->isSeparator());
        // Qt shows what follows a tab in the shortcut column, so no tab may be left in the
        // action's text.
        EXPECT_FALSE(action->text().contains(u'\t'));
        EXPECT_EQ(action->iconText(), c.shown);
        EXPECT_TRUE(test::fontDrawsAll(action->iconText(), menuFont));  // no empty box in place of a symbol
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    // A submenu named from outside (a version folder) shows the same way.
    auto* folder = new MenuItem(QStringLiteral("Versions"));
    folder->setLiteralText(QStringLiteral("v1\tfinal"));
    folder->Append(new MenuItem(QStringLiteral("Inside"), QStringLiteral("Inside")));
    bar->find(QStringLiteral("FileMenu"))->Append(folder);
    QMenu* sub = built->menu(QStringLiteral("Versions"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), test::asMenuShows(QStringLiteral("v1\u2409final")));
    // Seen in the open menu: each entry's whole caption on its own line.
    QMenu* menu = built->menu(QStringLiteral("FileMenu"));
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (int i = 1; i <= index; ++i) {
        QAction* action = built->action(QStringLiteral("Recent%1").arg(i));
        const QRect row = menu->actionGeometry(action);
        // The row is looked up by its place on screen, which shows that the entry really occupies
        // that spot.
        EXPECT_EQ(menu->actionAt(row.center()), action);
        // A caption broken over two lines would need about twice the font's height; the 8 leaves
        // room for the row's padding.
        EXPECT_LT(row.height(), 2 * menu->fontMetrics().height() + 8);
    }
    menu->hide();
}

// A very long name (the longest a file name may be, or a server's 5,000
// characters) is shortened in the middle: the menu fits a 1024 x 768 screen
// and still shows the shortcut column and the name's end; the item's tips
// hold the full name and the entry keeps it for lookups.
TEST(WindowMenuBar, ALongOutsideNameKeepsTheMenuWithinTheScreen)
{
    // The lengths come to 251 + 4 = 255 and 4996 + 4 = 5000 characters.
    const QString names[] = {QString(251, u'n') + QStringLiteral(".2da"), QString(4996, QChar(0x00e9)) + QStringLiteral(".tlk")};
    for (const QString& longName : names) {
        const auto bar = makeBar();
        QMainWindow window;
        WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
        ASSERT_NE(built, nullptr);
        auto* item = new MenuItem(QStringLiteral("Recent1"));
        item->setLiteralText(longName);
        bar->find(QStringLiteral("FileMenu"))->Append(item);
        QAction* action = built->action(QStringLiteral("Recent1"));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(bar->find(QStringLiteral("Recent1"))->Text(), longName);
        // The last four characters, the file's ending, survive the shortening.
        EXPECT_TRUE(action->iconText().endsWith(longName.right(4)));
        EXPECT_EQ(action->statusTip(), longName);
        // The tip may be broken into lines to fit the screen, so line breaks are removed before
        // comparing.
        EXPECT_EQ(test::shownAsToolTip(action->toolTip()).remove(u'\n'), longName);
        QMenu* menu = built->menu(QStringLiteral("FileMenu"));
        ASSERT_NE(menu, nullptr);
        menu->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // The limit is half of the 1024-pixel width, 512.
        EXPECT_LE(menu->width(), 1024 / 2);
        QAction* open = built->action(QStringLiteral("FileOpen"));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->shortcut().toString(QKeySequence::NativeText), QKeySequence(QStringLiteral("Ctrl+O")).toString(QKeySequence::NativeText));
        // the shortcut column and the long row both lie within the menu
        const QRect openRow = menu->actionGeometry(open);
        const QRect longRow = menu->actionGeometry(action);
        EXPECT_LE(openRow.right(), menu->width());
        EXPECT_LE(longRow.right(), menu->width());
        const QFontMetrics metrics(menu->font());
        // Caption and shortcut text together must be narrower than the menu, or the two columns
        // would run into each other.
        EXPECT_LT(metrics.horizontalAdvance(action->iconText()) + metrics.horizontalAdvance(open->shortcut().toString(QKeySequence::NativeText)),
                  menu->width());
        menu->hide();
        // a name that fits gets no tips
        item->setLiteralText(QStringLiteral("spells.2da"));
        EXPECT_TRUE(action->statusTip().isEmpty());
    }
}

// Two long names that differ only in their middle show alike in the menu;
// resting the pointer on either shows its whole name in a tip that fits the
// screen, as written (markup, "&" and control characters included), and an
// item or submenu shown whole shows no tip.
TEST(WindowMenuBar, AShortenedCaptionShowsItsWholeNameAsThePointerRestsOnIt)
{
    // The first two names in the table differ at character 121 of 251, far from both ends, so
    // shortening in the middle drops exactly the letter that tells them apart.
    const QString n120(120, u'n');
    const QString n126(126, u'n');
    struct Case {
        QString name;
        QString tipShows;  // the tip's text, its line breaks left out
    };
    const QFont tipFont = QToolTip::font();
    const Case cases[] = {
        {n120 + u'A' + n126 + QStringLiteral(".txt"), n120 + u'A' + n126 + QStringLiteral(".txt")},
        {n120 + u'B' + n126 + QStringLiteral(".txt"), n120 + u'B' + n126 + QStringLiteral(".txt")},
        {QStringLiteral("<b>") + n120 + QStringLiteral("</b>&amp; R&D.2da"), QStringLiteral("<b>") + n120 + QStringLiteral("</b>&amp; R&D.2da")},
        {n120 + u'\t' + n120 + QStringLiteral(".2da"), n120 + PlainText::controlStandIn(u'\t', tipFont) + n120 + QStringLiteral(".2da")},
        {n120 + QChar(0x202E) + n120 + QStringLiteral("gpj.txt"), n120 + QStringLiteral("\\u202E") + n120 + QStringLiteral("gpj.txt")},
        {QString(4996, QChar(0x00e9)) + QStringLiteral(".tlk"), QString(4996, QChar(0x00e9)) + QStringLiteral(".tlk")},
    };
    const auto bar = makeBar();
    QMainWindow window;
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    ASSERT_NE(built, nullptr);
    MenuItem* fileMenu = bar->find(QStringLiteral("FileMenu"));
    int index = 0;
    for (const Case& c : cases) {
        auto* item = new MenuItem(QStringLiteral("Recent%1").arg(++index));
        item->setLiteralText(c.name);
        fileMenu->Append(item);
        MenuDispatch::bind(&window, item->Name(), [] {});  // enabled, as a recent file is
    }
    // A version folder's submenu, shortened too, in the same menu.
    auto* folder = new MenuItem(QStringLiteral("Versions"));
    folder->setLiteralText(n120 + QStringLiteral("v1") + n120);
    folder->Append(new MenuItem(QStringLiteral("Inside"), QStringLiteral("Inside")));
    fileMenu->Append(folder);
    QMenu* menu = built->menu(QStringLiteral("FileMenu"));
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect screen = menu->screen()->availableGeometry();
    QStringList tips;
    for (int i = 1; i <= index; ++i) {
        const Case& c = cases[i - 1];
        SCOPED_TRACE(c.name.left(200).toStdString());
        QAction* action = built->action(QStringLiteral("Recent%1").arg(i));
        ASSERT_NE(action, nullptr);
        const QString tip = test::toolTipShownAt(*menu, action);
        // Compares the full text of the tip without the line breaks that were put in to make it
        // fit.
        EXPECT_EQ(QString(tip).remove(u'\n'), c.tipShows);
        const QWidget* shown = test::shownToolTipWindow();
        ASSERT_NE(shown, nullptr);
        // Measures the tip window itself, since the right text could still run off the screen.
        EXPECT_LE(shown->width(), screen.width());
        tips << tip;
    }
    // The two captions are the same, so the tips are all that tells the files apart.
    EXPECT_EQ(built->action(QStringLiteral("Recent1"))->iconText(), built->action(QStringLiteral("Recent2"))->iconText());
    EXPECT_NE(tips.value(0), tips.value(1));
    QString folderTip = test::toolTipShownAt(*menu, built->menu(QStringLiteral("Versions"))->menuAction());
    EXPECT_EQ(folderTip.remove(u'\n'), n120 + QStringLiteral("v1") + n120);
    // Moving onto a shortened item with the keyboard shows its tip as well, and moving off it takes the tip away.
    QToolTip::hideText();
    // Qt hides a tip after a short delay, so the test waits until it is gone. Otherwise the old
    // tip could pass for one brought up by the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    QAction* second = built->action(QStringLiteral("Recent2"));
    // Steps down until Recent2 is active. The limit of twice the number of entries ends the loop
    // if that entry can never be reached.
    for (int presses = 0; menu->activeAction() != second && presses < 2 * int(menu->actions().size()); ++presses)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), second);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(test::shownAsToolTip(QToolTip::text()).remove(u'\n'), cases[1].tipShows);
    // One step up is Recent1, whose tip has to replace the one on show.
    QTest::keyClick(menu, Qt::Key_Up);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(test::shownAsToolTip(QToolTip::text()).remove(u'\n'), cases[0].tipShows);
    // The entries were appended after Quit, so the next step up leaves the shortened names and the
    // tip has to go.
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->activeAction(), built->action(QStringLiteral("FileQuit")));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    // The program's own items and a name shown whole show no tip.
    EXPECT_EQ(test::toolTipShownAt(*menu, built->action(QStringLiteral("FileOpen"))), QString());
    // The name still holds markup but is now short enough to show whole, so it gets no tip: the
    // length decides, not the characters in it.
    bar->find(QStringLiteral("Recent1"))->setLiteralText(QStringLiteral("<b>spells</b>.2da"));
    EXPECT_EQ(test::toolTipShownAt(*menu, built->action(QStringLiteral("Recent1"))), QString());
    QToolTip::hideText();
    menu->hide();
}

// Only the program's own "-" captions are separators: a file, window or
// folder named "-" is an item the user can choose.
TEST(WindowMenuBar, AnOutsideNameOfADashIsAnItem)
{
    const auto bar = makeBar();
    QMainWindow window;
    WindowMenuBar* built = WindowMenuBar::attach(&window, bar.get());
    ASSERT_NE(built, nullptr);
    auto* dash = new MenuItem(QStringLiteral("Recent1"));
    // Set as literal text, the dash is a name. The same dash passed as a caption makes a
    // separator, as the entry called Later shows below.
    dash->setLiteralText(QStringLiteral("-"));
    bar->find(QStringLiteral("FileMenu"))->Append(dash);
    EXPECT_FALSE(dash->isSeparator());
    QAction* action = built->action(QStringLiteral("Recent1"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isSeparator());
    EXPECT_EQ(action->iconText(), QStringLiteral("-"));
    // The program's own separator in the same menu is unaffected.
    EXPECT_TRUE(bar->find(QStringLiteral("UntitledSeparator"))->isSeparator());
    EXPECT_TRUE(built->action(QStringLiteral("UntitledSeparator"))->isSeparator());
    int chosen = 0;
    MenuDispatch::bind(&window, QStringLiteral("Recent1"), [&chosen] { ++chosen; });
    action->trigger();
    // A separator cannot be chosen, so the handler running once shows that the entry works like
    // any other.
    EXPECT_EQ(chosen, 1);
    // A program caption turned into a separator, and back, changes its entry's kind.
    auto* later = new MenuItem(QStringLiteral("Later"), QStringLiteral("Later"));
    bar->find(QStringLiteral("FileMenu"))->Append(later);
    ASSERT_FALSE(built->action(QStringLiteral("Later"))->isSeparator());
    later->setText(QStringLiteral("-"));
    // The action is looked up again by name after each change, so the check holds whether the
    // entry is altered in place or built anew.
    EXPECT_TRUE(built->action(QStringLiteral("Later"))->isSeparator());
    later->setText(QStringLiteral("Later"));
    EXPECT_FALSE(built->action(QStringLiteral("Later"))->isSeparator());
}
