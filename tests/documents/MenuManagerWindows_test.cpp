/*
 * Checks which screen is picked for a window, how zooming fills and restores a window, and how the
 * menu of open documents brings a chosen window forward. The screen choice is tested as a plain
 * function over rectangles. The other tests show real windows under a fixture that swaps in a
 * made-up two-screen layout, so expected frames don't depend on the machine. The menu tests build
 * the bar, open the windows and then run an enable pass, which must come before the window entries
 * are read.
 */
#include "DocumentTestSupport.h"

#include "documents/FileTypes.h"

#include "platform/gui/MenuDispatch.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/WindowMenuBar.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace wg;
using MenuManager::ScreenArea;

TEST(MenuManagerScreens, TheScreenSharingMoreOfTheWindowWins)
{
    // The first rectangle of a pair is the whole screen, the second the part a zoomed window may
    // fill; the left screen gives up its top 25 rows.
    const QList<ScreenArea> twoSideBySide{{QRect(0, 0, 1000, 800), QRect(0, 25, 1000, 775)},
                                          {QRect(1000, 0, 1000, 800), QRect(1000, 0, 1000, 800)}};
    // The usable rectangles are null here, so the answer for this layout has to come from the
    // whole-screen ones.
    const QList<ScreenArea> stacked{{QRect(0, 0, 1000, 800), {}}, {QRect(0, 800, 1000, 800), {}}};
    struct Case {
        const char* what;
        QRect window;
        const QList<ScreenArea>* screens;
        qint32 best;
    };
    const QList<ScreenArea> one{{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)}};
    // Worked out for the side-by-side pair: a window at 900 and 500 wide shares 100 columns with
    // the left screen and 400 with the right, so 1 wins; at 200 wide it shares 100 with each, and
    // the tie also gives 1. A window whose top edge is on no screen gets 0, even when it lies over
    // the right one.
    const Case cases[] = {
        {"one screen", QRect(5000, 5000, 10, 10), &one, 0},
        {"mostly on the left", QRect(100, 100, 1000, 300), &twoSideBySide, 0},
        {"mostly on the right", QRect(900, 100, 500, 300), &twoSideBySide, 1},
        {"a tie goes to the higher number", QRect(900, 100, 200, 300), &twoSideBySide, 1},
        {"top edge above every screen", QRect(1200, -50, 300, 300), &twoSideBySide, 0},
        {"top edge on the lower screen", QRect(0, 900, 300, 300), &stacked, 1},
        {"sharing no width", QRect(3000, 100, 300, 300), &twoSideBySide, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MenuManager::FindBestScreen(c.window, *c.screens), c.best);
    }
}

namespace {
// Gives each test the two fake screens below in place of the real ones, on top of what
// DocumentTest sets up.
class MenuManagerZoom : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The lambda holds the fixture's pointer and reads fakeScreens when it is called, so it
        // must not stay installed after the fixture is gone.
        MenuManager::setScreensQuery([this] { return fakeScreens; });
    }
    void TearDown() override
    {
        MenuManager::setScreensQuery(nullptr);
        DocumentTest::TearDown();
    }
    // The second usable area is inset unevenly, by 10 on the left and 20 at the top, so swapped
    // edges or the wrong screen's area would give other numbers.
    QList<ScreenArea> fakeScreens{{QRect(0, 0, 1000, 950), QRect(0, 50, 1000, 900)},
                                  {QRect(1000, 0, 1600, 1200), QRect(1010, 20, 1500, 1100)}};
};

// Opens an untitled text document and waits until it is exposed, because callers read its frame
// and the window order at once. The function returns a value, so it uses EXPECT: gtest's ASSERT
// macros need a void function.
FakeDocument* shownDocument()
{
    auto* window = new FakeDocument;
    window->Constructor(QString(), &FileTypes::DocumentTxt());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}
} // namespace

TEST_F(MenuManagerZoom, ZoomFillsTheUsableAreaAndASecondZoomRestoresTheFrame)
{
    FakeDocument* window = shownDocument();
    window->setGeometry(1100, 100, 400, 300);  // on the second screen
    const QRect before = window->geometry();
    // The margins are measured on this window, not assumed, so the sums below hold whatever
    // decoration the platform adds, none included.
    const int titleBar = window->geometry().top() - window->frameGeometry().top();
    const int borders = window->frameGeometry().width() - window->geometry().width();
    const int bottom = window->frameGeometry().height() - window->geometry().height() - titleBar;

    window->handleMenuCommand(QStringLiteral("WindowZoom"));
    EXPECT_TRUE(window->IsZoomed);
    // The frame, not the content, fills the usable area. With a title bar of 30, borders of 2 and
    // a bottom edge of 1, the content would start at 50 and measure 1498 by 1069.
    EXPECT_EQ(window->geometry().top(), 20 + titleBar);
    EXPECT_EQ(window->geometry().width(), 1500 - borders);
    EXPECT_EQ(window->geometry().height(), 1100 - titleBar - bottom);
    EXPECT_EQ(window->frameGeometry().left(), 1010);

    window->handleMenuCommand(QStringLiteral("WindowZoom"));
    EXPECT_FALSE(window->IsZoomed);
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(MenuManagerZoom, TheMaximumSizeLimitsTheZoom)
{
    FakeDocument* window = shownDocument();
    window->setGeometry(100, 100, 400, 300);  // on the first screen: 1000 × 900 usable
    const int titleBar = window->geometry().top() - window->frameGeometry().top();
    const int bottom = window->frameGeometry().height() - window->geometry().height() - titleBar;
    window->setMaximumSize(600, 890);
    MenuManager::Zoom(window);
    EXPECT_EQ(window->geometry().width(), 600);
    // The frame must fit in 900 rows as well: a title bar of 30 with no bottom edge leaves 870,
    // which is below the maximum of 890.
    EXPECT_EQ(window->geometry().height(), std::min(890, 900 - titleBar - bottom));
    EXPECT_EQ(window->geometry().top(), 50 + titleBar);
    // This call restores the window. Without it the next Zoom would restore instead of applying
    // the new maximum height.
    MenuManager::Zoom(window);
    window->setMaximumSize(600, 800);
    MenuManager::Zoom(window);
    EXPECT_EQ(window->geometry().height(), 800);
    EXPECT_EQ(window->frameGeometry().left(), 0);  // not centred
}

TEST_F(MenuManagerZoom, TheWindowsMenuListsEachDocumentWindow)
{
    ScopedMenuBar menus;
    // These five fixed items take indexes 0 to 4, so window entries start at 5 and three windows
    // make a count of 8.
    MenuItem* documentsMenu = menus.addMenu(
        QStringLiteral("DocumentsMenu"), {QStringLiteral("WindowMinimize"), QStringLiteral("WindowZoom"),
                                          QStringLiteral("-"), QStringLiteral("WindowBringAllToFront"), QStringLiteral("-")});
    FakeDocument* first = shownDocument();
    FakeDocument* second = shownDocument();
    QPointer<FakeDocument> third = shownDocument();
    // With equal titles the choices below come out right only if an entry leads to its own window,
    // not to one looked up by title.
    second->setDocumentName(first->title());  // two windows with one title

    MenuDispatch::enablePass(menus.bar, second);
    ASSERT_EQ(documentsMenu->Count(), 8);
    EXPECT_EQ(documentsMenu->Item(5)->Text(), first->title());
    EXPECT_EQ(documentsMenu->Item(6)->Text(), first->title());
    EXPECT_TRUE(documentsMenu->Item(7)->Enabled());

    third->close();
    // Deferred deletes normally wait for the event loop, so they are run by hand here to have the
    // closed window gone before the next pass.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(third.isNull());
    MenuDispatch::enablePass(menus.bar, second);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(documentsMenu->Count(), 7);

    MenuDispatch::choose(menus.bar, documentsMenu->Item(5), second);
    EXPECT_EQ(MenuManager::windowsFrontToBack().value(0), first);
    MenuDispatch::choose(menus.bar, documentsMenu->Item(6), first);
    EXPECT_EQ(MenuManager::windowsFrontToBack().value(0), second);
    EXPECT_EQ(MenuManager::getFrontMostWindow(), second);

    // The window's own Zoom and Minimize items reach the window they are chosen in.
    MenuDispatch::choose(menus.bar, documentsMenu->Child(QStringLiteral("WindowZoom")), first);
    // The second window is in front at this point, so a Zoom sent to the front window instead of
    // the one passed to choose would fail here.
    EXPECT_TRUE(first->IsZoomed);
    EXPECT_FALSE(second->IsZoomed);
}

TEST_F(MenuManagerZoom, BringAllToFrontKeepsTheOrderAndMinimizeMinimizes)
{
    FakeDocument* back = shownDocument();
    FakeDocument* front = shownDocument();
    MenuManager::BringAllToFront();
    const QList<QWidget*> order = MenuManager::windowsFrontToBack();
    // Index 0 is the front, so the window opened later has the smaller index.
    EXPECT_LT(order.indexOf(front), order.indexOf(back));
    front->handleMenuCommand(QStringLiteral("WindowMinimize"));
    EXPECT_TRUE(front->isMinimized());
}

// Documents named with Qt's modified-mark placeholder or a lone "-" show
// their names as written in their titles and in the Windows menu, whose
// entries are items the user can choose, never separators.
TEST_F(MenuManagerZoom, TheWindowsMenuListsOddNamesAsWrittenAndChoosesThem)
{
    ScopedMenuBar menus;
    MenuItem* documentsMenu = menus.addMenu(QStringLiteral("DocumentsMenu"),
                                            {QStringLiteral("WindowZoom"), QStringLiteral("-")});
    QMainWindow main;
    // The Qt bar is built over the same items, so the entries can be checked both as MenuItems and
    // as the QActions a user clicks.
    WindowMenuBar* built = WindowMenuBar::attach(&main, &menus.bar);
    ASSERT_NE(built, nullptr);
    // Qt reads a doubled placeholder in a window title as an escaped one, and a tab in an action's
    // text as the start of the shortcut column.
    const QStringList names{QStringLiteral("skills[*]v2.2da"), QStringLiteral("-"), QStringLiteral("[*][*]x[*"),
                            QStringLiteral("a[*]"), QStringLiteral("alpha\tbeta.2da")};
    QList<FakeDocument*> windows;
    for (const QString& name : names) {
        const QString path = root() + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        auto* window = new FakeDocument;
        window->Constructor(path, &FileTypes::DocumentTxt());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        windows << window;
    }
    MenuDispatch::enablePass(menus.bar, windows.first());
    ASSERT_EQ(documentsMenu->Count(), 2 + names.size());
    QMenu* shown = built->menu(QStringLiteral("DocumentsMenu"));
    ASSERT_NE(shown, nullptr);
    const QList<QAction*> actions = shown->actions();
    ASSERT_EQ(actions.size(), 2 + names.size());
    EXPECT_TRUE(actions[1]->isSeparator());  // the program's own separator stays one
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        FakeDocument* window = windows[i];
        EXPECT_EQ(window->title(), names[i]);  // the name as written, for lookups and the Windows menu
        // The title the window manager is given: a tab as its stand-in, the
        // symbol or the escape, as in the menus; never raw.
        const QString tab = PlainText::controlStandIn(u'\t', QApplication::font());
        EXPECT_TRUE(tab == u"\u2409" || tab == u"\\t") << tab.toStdString();
        const QString shownName = QString(names[i]).replace(u'\t', tab);
        EXPECT_EQ(window->windowHandle()->title(), shownName);
        EXPECT_FALSE(window->windowHandle()->title().contains(u'\t'));
        // The star goes at the end, after any placeholder in the name: "a[*]" becomes "a[*]*".
        // Setting the count back to 0 clears the mark again.
        window->UpdateChangeCount(1);
        EXPECT_EQ(window->windowHandle()->title(), shownName + u'*');
        window->UpdateChangeCount(0);
        MenuItem* entry = documentsMenu->Item(2 + i);
        EXPECT_EQ(entry->Text(), names[i]);
        EXPECT_FALSE(entry->isSeparator());
        QAction* action = actions[2 + i];
        ASSERT_FALSE(action->isSeparator());
        EXPECT_EQ(action->iconText(), PlainText::menuText(names[i]));  // a tab as its symbol, on one line
        EXPECT_FALSE(action->text().contains(u'\t'));
        // Chosen from the menu, as a click on it does: that window comes in front.
        action->trigger();
        // The windows were opened in list order, so a chosen one has to move up from behind
        // another.
        EXPECT_EQ(MenuManager::windowsFrontToBack().value(0), window);
    }
}
