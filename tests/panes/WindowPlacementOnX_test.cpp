// Windows placed on a real X display with a window manager (Xvfb and
// openbox, at 1366 x 768, 1280 x 720 and 1024 x 768 with a panel), as a
// user's desktop places them: the launcher (its fixed 900 x 476 form under a
// menu bar), three real 2DA form windows opened from it one after another, a
// module, then twenty files at once. Frames are read from the manager itself.
#include "../documents/DocumentTestSupport.h"

#include "archives/ERF.h"
#include "archives/gui/ArchiveWindowClasses.h"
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

using namespace Qt::StringLiterals;

// WM_NORMAL_HINTS flags: the position was set by the user or the program.
constexpr long kUserPosition = 1;
constexpr long kProgramPosition = 4;

const QByteArray kAnimModes = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   LABEL     RangeStart ActionMode StartScript StopScript REMOVED\n"
    "0  Normal    0          ****       ****        ****       0\n"
    "1  Stealth   100        1          nw_start    nw_stop    ****\n");

// Shown (by the caller or here), mapped, framed by the manager, and the frame
// no longer moving.
bool showSettled(QWidget& window)
{
    if (!window.isVisible())
        window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000))
        return false;
    QRect last;
    int sameFor = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect now = VirtualDisplay::managedFrame(window.winId());
            sameFor = now == last && !now.isNull() ? sameFor + 1 : 0;
            last = now;
            return sameFor >= 3;
        },
        10000);
}

bool activated(QWidget& window)
{
    window.activateWindow();
    window.raise();
    return QTest::qWaitForWindowActive(&window, 5000);
}

struct Placed {
    std::string name;
    QWidget* window;
    QRect frame;  ///< as the manager drew it
    long hints = -1;
};

std::string describe(const QList<Placed>& windows)
{
    std::string out;
    for (const Placed& w : windows)
        out += w.name + " frame " + std::to_string(w.frame.x()) + "," + std::to_string(w.frame.y()) + " " +
               std::to_string(w.frame.width()) + "x" + std::to_string(w.frame.height()) + " hints " +
               std::to_string(w.hints) + "\n";
    return out;
}

// The program's row-form windows as start-up registers them, on the display's own screen.
class WindowPlacementOnADisplay : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerPanes();
        registerArchiveWindowClasses();
        MenuManager::setScreensQuery({});
    }
};

// Runs in a child on the virtual display (WindowPlacementOnX below), with a
// panel of WG_TEST_PANEL pixels along the bottom when that is set.
TEST_F(WindowPlacementOnADisplay, LauncherTablesAModuleAndTwentyFilesAtOnce)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of WindowPlacementOnX.EveryWindowOpensWhollyInTheWorkAreaAndApart";
    QScreen* screen = QGuiApplication::primaryScreen();
    const int panelHeight = qEnvironmentVariableIntValue("WG_TEST_PANEL");
    // Another program's panel on a real desktop: a splash-type window here, so
    // that no window of the test takes it for one it came from.
    QWidget panel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    if (panelHeight > 0) {
        const QRect whole = screen->geometry();
        panel.setGeometry(0, whole.height() - panelHeight, whole.width(), panelHeight);
        ASSERT_TRUE(VirtualDisplay::setWindowProperty(panel.winId(), u"_NET_WM_WINDOW_TYPE"_s, u"32a"_s,
                                                      u"_NET_WM_WINDOW_TYPE_DOCK"_s));
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 10000));
        ASSERT_TRUE(VirtualDisplay::setWindowProperty(panel.winId(), u"_NET_WM_STRUT"_s, u"32c"_s,
                                                      u"0, 0, 0, %1"_s.arg(panelHeight)));
        ASSERT_TRUE(VirtualDisplay::setWindowProperty(
            panel.winId(), u"_NET_WM_STRUT_PARTIAL"_s, u"32c"_s,
            u"0, 0, 0, %1, 0, 0, 0, 0, 0, 0, 0, %2"_s.arg(panelHeight).arg(whole.width() - 1)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return VirtualDisplay::workArea().height() == whole.height() - panelHeight &&
                       screen->availableGeometry() == VirtualDisplay::workArea();
            },
            10000))
            << "the manager took no panel: " << VirtualDisplay::workArea().height();
    }
    const QRect area = VirtualDisplay::workArea();
    ASSERT_FALSE(area.isNull());

    // The launcher: its 900 x 476 form under a menu bar, of a fixed size, so
    // the manager frames it thinner than the resizable documents.
    QMainWindow launcher;
    launcher.menuBar()->addMenu(u"File"_s);
    auto* form = new QWidget;
    form->setMinimumSize(900, 476);
    launcher.setCentralWidget(form);
    launcher.setFixedSize(launcher.sizeHint());
    WindowPlacement::setKind(&launcher, WindowPlacement::Kind::Tool);
    ASSERT_TRUE(showSettled(launcher));
    QList<Placed> windows{{"launcher", &launcher}};

    const auto openFrom = [&](QWidget& from, const QString& file, const std::string& name) {
        if (!activated(from))
            ADD_FAILURE() << "the launcher is not active";
        DocumentController::OpenDocument(file);
        QWidget* window = DocumentController::registeredWindow(file);
        if (!window)
            ADD_FAILURE() << name;
        else
            windows.append({name, window});
        return window;
    };
    // Three tables opened one after another from the launcher, each a real
    // 2DA form window grown to hold its whole row-form pane.
    for (int i = 1; i <= 3; ++i) {
        const QString file = makeFile(u"Tables%1/anim_modes.2da"_s.arg(i), kAnimModes);
        auto* table = qobject_cast<WindDoc2DA*>(openFrom(launcher, file, "table" + std::to_string(i)));
        ASSERT_NE(table, nullptr) << i;
        ASSERT_NE(table->pane(u"AnimModesPane"_s), nullptr) << i;
        ASSERT_TRUE(showSettled(*table)) << i;
        EXPECT_GT(table->centralWidget()->width(), 851);
    }
    // A module, from the launcher too: an archive of one script, written by the archive writer.
    ERF module;
    ASSERT_FALSE(module.Import(FolderItem(makeFile(u"Scripts/nw_start.nss"_s, "void main() {}\n"))).isEmpty())
        << module.importError().toStdString();
    const QString moduleFile = root() + u"Modules/keep.mod"_s;
    ASSERT_TRUE(QDir().mkpath(root() + u"Modules"_s));
    ASSERT_TRUE(module.Write(FolderItem(moduleFile))) << module.writeError().toStdString();
    QWidget* moduleWindow = openFrom(launcher, moduleFile, "module");
    ASSERT_NE(moduleWindow, nullptr);
    ASSERT_TRUE(showSettled(*moduleWindow));
    // Twenty files at once, as the command line opens them: no event runs in between.
    ASSERT_TRUE(activated(launcher));
    const qsizetype before = windows.size();
    for (int i = 1; i <= 20; ++i) {
        const QString file = makeFile(u"Many%1/anim_modes.2da"_s.arg(i), kAnimModes);
        DocumentController::OpenDocument(file);
        QWidget* window = DocumentController::registeredWindow(file);
        ASSERT_NE(window, nullptr) << i;
        windows.append({"file" + std::to_string(i), window});
    }
    for (qsizetype i = before; i < windows.size(); ++i)
        ASSERT_TRUE(showSettled(*windows.at(i).window)) << windows.at(i).name;
    // The keepers of the last frames have had their events.
    QTest::qWait(300);

    for (Placed& placed : windows) {
        placed.frame = VirtualDisplay::managedFrame(placed.window->winId());
        placed.hints = VirtualDisplay::normalHintsFlags(placed.window->winId());
    }
    const std::string all = "work area " + std::to_string(area.x()) + "," + std::to_string(area.y()) + " " +
                            std::to_string(area.width()) + "x" + std::to_string(area.height()) + "\n" +
                            describe(windows);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const Placed& window = windows.at(i);
        SCOPED_TRACE(window.name);
        // The place is the program's own, and the whole frame, the manager's
        // borders included, lies in the work area.
        EXPECT_NE(window.hints & (kUserPosition | kProgramPosition), 0) << window.hints;
        EXPECT_TRUE(area.contains(window.frame)) << all;
        // No window opens on (or a few pixels from) another one's corner.
        for (qsizetype j = 0; j < i; ++j) {
            const QPoint apart = window.frame.topLeft() - windows.at(j).frame.topLeft();
            EXPECT_FALSE(qAbs(apart.x()) < 11 && qAbs(apart.y()) < 11) << "over " << windows.at(j).name << "\n" << all;
        }
        // Each document steps on from the one opened before it, near it.
        if (i > 0) {
            const QPoint step = window.frame.topLeft() - windows.at(i - 1).frame.topLeft();
            EXPECT_LE(qAbs(step.x()), 8 * WindowPlacement::kCascadeStep) << all;
            EXPECT_LE(qAbs(step.y()), i == 1 ? windows.at(0).frame.height() : 8 * WindowPlacement::kCascadeStep)
                << all;
        }
    }
}

} // namespace

TEST(WindowPlacementOnX, EveryWindowOpensWhollyInTheWorkAreaAndApart)
{
    struct Screen {
        QSize size;
        int panel;
    };
    const Screen screens[] = {{QSize(1366, 768), 0}, {QSize(1280, 720), 0}, {QSize(1024, 768), 30}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.size.width()) + "x" + std::to_string(screen.size.height()));
        const VirtualDisplay display(screen.size);
        if (!display.ready())
            GTEST_SKIP() << display.whyNot().toStdString();
        QProcessEnvironment environment = onDisplay(display);
        environment.insert(u"WG_TEST_PANEL"_s, QString::number(screen.panel));
        const ChildRun run = runChildTest(
            u"WindowPlacementOnADisplay.LauncherTablesAModuleAndTwentyFilesAtOnce"_s, environment);
        EXPECT_TRUE(run.passed()) << run.output.toStdString();
    }
}

} // namespace wg
