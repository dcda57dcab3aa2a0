// Windows placed on a real X display with a window manager (Xvfb at 1366 x
// 768 and openbox), as a user's desktop places them: the program must state
// each place itself, or the manager puts the window wherever it likes.
#include "support/VirtualDisplay.h"

#include "TestTargetPaths.h"

#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace wg {
namespace {

// WM_NORMAL_HINTS flags: the position was set by the user or the program.
constexpr long kUserPosition = 1;
constexpr long kProgramPosition = 4;

struct Placed {
    QString name;
    QRect frame;
    QPoint meant;  ///< where the program put the frame
    QPoint rule;   ///< where the placement rule puts it, by the frame's final size
    long hints = -1;
};

TEST(WindowPlacementOnX, TheLauncherAndEveryTwoDaFormWindowOpenWhereTheProgramPutsThem)
{
    const VirtualDisplay display(QSize(1366, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const QString out = runOnDisplay(display, QStringLiteral(WG_PLACEMENT_ON_X));
    if (out.startsWith(QStringLiteral("no window manager")))
        GTEST_SKIP() << "openbox did not take the display";

    static const QRegularExpression areaLine(QStringLiteral("^area (-?\\d+) (-?\\d+) (\\d+) (\\d+)$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression windowLine(
        QStringLiteral("^(\\w+) frame (-?\\d+) (-?\\d+) (\\d+) (\\d+) meant (-?\\d+) (-?\\d+) rule (-?\\d+) (-?\\d+) "
                       "hints (-?\\d+)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch areaMatch = areaLine.match(out);
    ASSERT_TRUE(areaMatch.hasMatch()) << out.toStdString();
    const QRect area(areaMatch.captured(1).toInt(), areaMatch.captured(2).toInt(), areaMatch.captured(3).toInt(),
                     areaMatch.captured(4).toInt());
    QList<Placed> windows;
    for (QRegularExpressionMatchIterator it = windowLine.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        windows.append({m.captured(1), QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                                             m.captured(5).toInt()),
                        QPoint(m.captured(6).toInt(), m.captured(7).toInt()),
                        QPoint(m.captured(8).toInt(), m.captured(9).toInt()), m.captured(10).toLong()});
    }
    ASSERT_EQ(windows.size(), 4) << out.toStdString();
    for (const Placed& window : std::as_const(windows)) {
        SCOPED_TRACE(window.name.toStdString());
        // The manager was told the place is the program's own...
        EXPECT_NE(window.hints & (kUserPosition | kProgramPosition), 0) << window.hints;
        // ...and the window is where the program put it, by the rule, whole on the screen.
        EXPECT_EQ(window.frame.topLeft(), window.meant) << out.toStdString();
        EXPECT_EQ(window.meant, window.rule) << out.toStdString();
        EXPECT_TRUE(area.contains(window.frame)) << window.frame.x() << "," << window.frame.y();
    }
    // The 2DA windows do not fit a plain cascade step below the launcher:
    // each still opens by the one before it, not in a corner.
    for (qsizetype i = 1; i < windows.size(); ++i) {
        SCOPED_TRACE(windows.at(i).name.toStdString());
        const QPoint step = windows.at(i).frame.topLeft() - windows.at(i - 1).frame.topLeft();
        EXPECT_GT(step.x(), 0);
        EXPECT_LE(step.x(), 22);
        EXPECT_LE(qAbs(step.y()), 22 + windows.at(i - 1).frame.height() / 2);
        EXPECT_NE(windows.at(i).frame.topLeft(), area.topLeft());
    }
}

} // namespace
} // namespace wg
