// Windows placed on a real X display with a window manager (Xvfb at 1366 x
// 768 and openbox), as a user's desktop places them: the launcher (its 900 x
// 476 form under a menu bar), then three real 2DA form windows, each grown to
// hold its whole row-form pane and opened from the window in front. The
// program must state each place itself, or the manager puts the window
// wherever it likes.
#include "../documents/DocumentTestSupport.h"

#include "editors/WindDoc2DA.h"
#include "panes/PaneClasses.h"
#include "platform/gui/WindowPlacement.h"
#include "support/VirtualDisplay.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace wg {
namespace {

// WM_NORMAL_HINTS flags: the position was set by the user or the program.
constexpr long kUserPosition = 1;
constexpr long kProgramPosition = 4;

const QByteArray kAnimModes = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   LABEL     RangeStart ActionMode StartScript StopScript REMOVED\n"
    "0  Normal    0          ****       ****        ****       0\n"
    "1  Stealth   100        1          nw_start    nw_stop    ****\n");

struct Placed {
    std::string name;
    QRect frame;
    QPoint meant;  ///< where the program put the frame as it showed the window
    QPoint rule;   ///< where the placement rule puts it, by the frame's final size
    long hints = -1;
};

std::string describe(const QList<Placed>& windows)
{
    std::string out;
    for (const Placed& w : windows)
        out += w.name + " frame " + std::to_string(w.frame.x()) + "," + std::to_string(w.frame.y()) + " "
               + std::to_string(w.frame.width()) + "x" + std::to_string(w.frame.height()) + " meant "
               + std::to_string(w.meant.x()) + "," + std::to_string(w.meant.y()) + " rule "
               + std::to_string(w.rule.x()) + "," + std::to_string(w.rule.y()) + " hints " + std::to_string(w.hints)
               + "\n";
    return out;
}

// Shown (by the caller or here), mapped, framed by the manager, and the frame
// no longer moving; `meant` is where the program put the frame as it showed it.
bool showSettled(QWidget& window, QPoint& meant)
{
    if (!window.isVisible())
        window.show();
    meant = window.pos();
    if (!QTest::qWaitForWindowExposed(&window, 10000))
        return false;
    QRect last;
    int sameFor = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect now = window.frameGeometry();
            sameFor = now == last && now != window.geometry() ? sameFor + 1 : 0;
            last = now;
            return sameFor >= 5;
        },
        10000);
}

// The program's row-form windows as start-up registers them, on the display's own screen.
class WindowPlacementOnADisplay : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerPanes();
        MenuManager::setScreensQuery({});
    }
};

// Runs in a child on the virtual display (WindowPlacementOnX below).
TEST_F(WindowPlacementOnADisplay, LauncherThenTwoDaFormWindowsEachFromTheOneInFront)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of WindowPlacementOnX.TheLauncherAndEveryTwoDaFormWindowOpenWhereTheProgramPutsThem";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    using Kind = WindowPlacement::Kind;

    QMainWindow launcher;
    launcher.menuBar()->addMenu(QStringLiteral("File"));
    auto* form = new QWidget;
    form->setMinimumSize(900, 476);
    launcher.setCentralWidget(form);
    launcher.resize(launcher.sizeHint());
    WindowPlacement::setKind(&launcher, Kind::Tool);
    QPoint meant;
    ASSERT_TRUE(showSettled(launcher, meant));
    // Centred by the size known before the manager framed it.
    QList<Placed> windows{{"launcher", launcher.frameGeometry(), meant, meant, VirtualDisplay::normalHintsFlags(launcher.winId())}};

    QWidget* from = &launcher;
    for (int i = 1; i <= 3; ++i) {
        const QString file = makeFile(QStringLiteral("Tables%1/anim_modes.2da").arg(i), kAnimModes);
        const QRect parentFrame = from->frameGeometry();
        DocumentController::OpenDocument(file);
        auto* window = qobject_cast<WindDoc2DA*>(DocumentController::registeredWindow(file));
        ASSERT_NE(window, nullptr) << i;
        ASSERT_NE(window->pane(QStringLiteral("AnimModesPane")), nullptr) << i;
        ASSERT_TRUE(showSettled(*window, meant)) << i;
        // The real form window: grown past its bare 851 x 585 form to hold the whole pane.
        EXPECT_GT(window->centralWidget()->width(), 851);
        EXPECT_GE(window->centralWidget()->height(), 585);
        windows.append({"document" + std::to_string(i), window->frameGeometry(), meant,
                        WindowPlacement::position(parentFrame, area, window->frameGeometry().size(), Kind::Document),
                        VirtualDisplay::normalHintsFlags(window->winId())});
        from = window;
    }

    const std::string all = describe(windows);
    for (const Placed& window : std::as_const(windows)) {
        SCOPED_TRACE(window.name);
        // The manager was told the place is the program's own...
        ASSERT_GE(window.hints, 0) << "no WM_NORMAL_HINTS";
        EXPECT_NE(window.hints & (kUserPosition | kProgramPosition), 0) << window.hints;
        // ...and the window is where the program put it, by the rule, whole on the screen.
        EXPECT_EQ(window.frame.topLeft(), window.meant) << all;
        EXPECT_EQ(window.meant, window.rule) << all;
        EXPECT_TRUE(area.contains(window.frame)) << all;
    }
    // The 2DA windows do not fit a plain cascade step below the launcher:
    // each still opens by the one before it, not in a corner.
    for (qsizetype i = 1; i < windows.size(); ++i) {
        SCOPED_TRACE(windows.at(i).name);
        const QPoint step = windows.at(i).frame.topLeft() - windows.at(i - 1).frame.topLeft();
        EXPECT_GT(step.x(), 0) << all;
        EXPECT_LE(step.x(), 22) << all;
        EXPECT_LE(qAbs(step.y()), 22 + windows.at(i - 1).frame.height() / 2) << all;
        EXPECT_NE(windows.at(i).frame.topLeft(), area.topLeft()) << all;
    }
}

} // namespace

TEST(WindowPlacementOnX, TheLauncherAndEveryTwoDaFormWindowOpenWhereTheProgramPutsThem)
{
    const VirtualDisplay display(QSize(1366, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run = runChildTest(
        QStringLiteral("WindowPlacementOnADisplay.LauncherThenTwoDaFormWindowsEachFromTheOneInFront"), onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

} // namespace wg
