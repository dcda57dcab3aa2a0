// New windows as the application object places them on their first show, and
// the icon and desktop entry every window carries.
#include "platform/gui/ProgramIdentity.h"
#include "platform/gui/WindowPlacement.h"

#include "TestPaths.h"

#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wg {
namespace {

// A window of the program: a main window of a fixed content size.
std::unique_ptr<QMainWindow> windowOfSize(int width, int height)
{
    auto window = std::make_unique<QMainWindow>();
    window->resize(width, height);
    return window;
}

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(WindowPlacementWindows, ToolWindowsCentreOverTheirOriginAndDocumentsCascadeFromIt)
{
    const QRect area = available();
    auto parent = windowOfSize(area.width() / 2, area.height() / 2);
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    // The first window, from nowhere: centred on the screen.
    EXPECT_LE((parent->frameGeometry().center() - area.center()).manhattanLength(), 2);
    // Where the user put it.
    parent->move(area.topLeft() + QPoint(40, 30));
    parent->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));

    auto tool = windowOfSize(area.width() / 4, area.height() / 4);
    tool->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool.get()));
    EXPECT_LE((tool->frameGeometry().center() - parent->frameGeometry().center()).manhattanLength(), 2);

    auto document = windowOfSize(area.width() / 3, area.height() / 3);
    WindowPlacement::setKind(document.get(), WindowPlacement::Kind::Document);
    parent->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    document->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(document.get()));
    EXPECT_EQ(document->frameGeometry().topLeft(), parent->frameGeometry().topLeft() + QPoint(22, 22));

    // A window shown again keeps the place it had.
    tool->move(area.topLeft() + QPoint(5, 5));
    const QPoint moved = tool->frameGeometry().topLeft();
    tool->hide();
    tool->show();
    EXPECT_EQ(tool->frameGeometry().topLeft(), moved);
}

// Documents opened one after another from the same window in front step on
// from the last one placed; once that one is closed, the next takes the first
// cascade place no visible window holds.
TEST(WindowPlacementWindows, DocumentsFromOneWindowStepOnFromTheLastOne)
{
    const QRect area = available();
    auto parent = windowOfSize(area.width() / 3, area.height() / 3);
    parent->move(area.topLeft() + QPoint(30, 20));
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    const QPoint corner = parent->frameGeometry().topLeft();
    std::vector<std::unique_ptr<QMainWindow>> documents;
    const auto openDocument = [&] {
        parent->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(parent.get()));
        documents.push_back(windowOfSize(area.width() / 4, area.height() / 4));
        WindowPlacement::setKind(documents.back().get(), WindowPlacement::Kind::Document);
        documents.back()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(documents.back().get()));
        return documents.back()->frameGeometry().topLeft();
    };
    const int step = WindowPlacement::kCascadeStep;
    EXPECT_EQ(openDocument(), corner + QPoint(step, step));
    EXPECT_EQ(openDocument(), corner + QPoint(2 * step, 2 * step));
    EXPECT_EQ(openDocument(), corner + QPoint(3 * step, 3 * step));
    documents.pop_back();
    EXPECT_EQ(openDocument(), corner + QPoint(3 * step, 3 * step));
    documents.erase(documents.begin());
    // The last one is still open: the next steps from it, past the free first place.
    EXPECT_EQ(openDocument(), corner + QPoint(4 * step, 4 * step));
}

TEST(WindowPlacementWindows, AWindowNearTheEdgeOpensWhollyOnTheScreen)
{
    const QRect area = available();
    auto parent = windowOfSize(area.width() / 3, area.height() / 3);
    parent->move(area.right() - parent->width() / 2, area.bottom() - parent->height() / 2);  // half off the corner
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    parent->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    for (const WindowPlacement::Kind kind : {WindowPlacement::Kind::Tool, WindowPlacement::Kind::Document}) {
        auto window = windowOfSize(area.width() / 2, area.height() / 2);
        WindowPlacement::setKind(window.get(), kind);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(area.contains(window->frameGeometry()));
        parent->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    }
    // Code that places a window before showing it keeps that place.
    auto placed = windowOfSize(100, 100);
    placed->move(area.topLeft() + QPoint(7, 9));
    placed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(placed.get()));
    EXPECT_EQ(placed->pos(), area.topLeft() + QPoint(7, 9));
}

TEST(ProgramIdentity, EveryWindowCarriesTheInstalledIconAndTheDesktopEntryIsNamed)
{
    const auto asShown = [](const QIcon& icon) {
        return icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage installed = QImage(QStringLiteral(WG_SOURCE_DIR "/dist/linux/wyrmgate-48.png"))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(installed.isNull());
    auto window = windowOfSize(200, 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(asShown(window->windowIcon()), installed);
    EXPECT_EQ(asShown(window->windowHandle()->icon()), installed);  // what the title bar is handed
    EXPECT_EQ(ProgramIdentity::icon().availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
    // The name of the entry the install writes, "share/applications/wyrmgate.desktop".
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("wyrmgate"));
}

} // namespace
} // namespace wg
