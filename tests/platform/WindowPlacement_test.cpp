/*
 * Checks the placement arithmetic alone, with rectangles passed in as plain numbers and no window
 * shown. A table of cases feeds one parameterised test, which calls WindowPlacement::position once
 * per row. The result is compared with the row's exact corner, then with two general rules:
 * distance from the taken corners and containment in the available area. A new row therefore has
 * to satisfy those rules as well as its own expected point.
 */
#include "platform/gui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wg {
namespace {

using Kind = WindowPlacement::Kind;

// A 1366 x 768 screen with a 28-pixel panel along its top.
const QRect kScreen(0, 28, 1366, 740);

// Rows fill this aggregate by position, so reordering the fields or adding a constructor breaks or
// silently changes the table.
struct PlacementCase {
    const char* what;
    // A row without a parent passes the screen's own area here, so centring over it centres on the
    // screen: (1366 - 900) / 2 = 233.
    QRect parentFrame;
    // Need not start at the origin: the second-screen row begins at x = 1366.
    QRect available;
    QSize frame;
    Kind kind;
    QPoint expected;
    // Defaults to empty so that rows without neighbours can leave it out; the distance check then
    // has nothing to loop over.
    QList<QPoint> taken = {};  ///< frame corners of the visible windows
};

// googletest finds this overload when it prints a parameter, so a failure names the row in words
// instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const PlacementCase& c) { return out << c.what; }

class WindowPlacementPosition : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementPosition, KeepsTheWindowWholeOnTheScreen)
{
    const PlacementCase& c = GetParam();
    const QPoint at = WindowPlacement::position(c.parentFrame, c.available, c.frame, c.kind, c.taken);
    EXPECT_EQ(at, c.expected);
    // Never on (or within a few pixels of) another visible window's corner.
    for (const QPoint& corner : c.taken)
        EXPECT_FALSE(qAbs(corner.x() - at.x()) < 11 && qAbs(corner.y() - at.y()) < 11) << corner.x() << "," << corner.y();
    // Whole inside the area whenever it fits there.
    if (c.frame.width() <= c.available.width() && c.frame.height() <= c.available.height()) {
        // QRect counts its last pixel as inside, so a window flush with the edge passes: x = 866
        // and width 500 end at pixel 1365 of a 1366-pixel screen.
        EXPECT_TRUE(c.available.contains(QRect(at, c.frame))) << at.x() << "," << at.y();
    }
}

// Tools centre, documents step by 22, and both are then pushed back inside. The 2DA row steps from
// (232, 129) to (254, 151), but 768 - 635 leaves 133 as the lowest top, hence (254, 133). A corner
// counts as taken when both axes are closer than 11: (259, 118) is 4 off (255, 122), so that
// document goes on to (277, 144).
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlacementPosition,
    testing::Values(
        PlacementCase{"tool centred over its parent", QRect(233, 100, 900, 520), kScreen, QSize(660, 480), Kind::Tool,
                      QPoint(353, 120)},
        PlacementCase{"tool over a parent against the right edge", QRect(1000, 200, 366, 300), kScreen,
                      QSize(500, 400), Kind::Tool, QPoint(866, 150)},
        PlacementCase{"tool over a parent half off the left and top", QRect(-300, -100, 400, 300), kScreen,
                      QSize(300, 200), Kind::Tool, QPoint(0, 28)},
        PlacementCase{"tool over a parent at the bottom edge", QRect(400, 600, 500, 168), kScreen, QSize(400, 300),
                      Kind::Tool, QPoint(450, 468)},
        PlacementCase{"tool larger than the screen keeps its corner inside", QRect(100, 100, 300, 300), kScreen,
                      QSize(1500, 900), Kind::Tool, QPoint(0, 28)},
        PlacementCase{"no parent: centred on the screen", kScreen, kScreen, QSize(900, 500), Kind::Tool,
                      QPoint(233, 148)},
        PlacementCase{"document cascades down and right", QRect(233, 100, 900, 520), kScreen, QSize(700, 500),
                      Kind::Document, QPoint(255, 122)},
        PlacementCase{"document from a document", QRect(255, 122, 700, 500), kScreen, QSize(700, 500), Kind::Document,
                      QPoint(277, 144)},
        PlacementCase{"document past the bottom moves up just enough", QRect(300, 250, 700, 500), kScreen,
                      QSize(700, 500), Kind::Document, QPoint(322, 268)},
        PlacementCase{"document past the right edge moves left just enough", QRect(700, 40, 650, 300), kScreen,
                      QSize(650, 300), Kind::Document, QPoint(716, 62)},
        PlacementCase{"2DA form window from the centred launcher at 1366 x 768", QRect(232, 129, 902, 510),
                      QRect(0, 0, 1366, 768), QSize(853, 635), Kind::Document, QPoint(254, 133)},
        PlacementCase{"document from a document in the bottom-right corner", QRect(513, 133, 853, 635),
                      QRect(0, 0, 1366, 768), QSize(853, 635), Kind::Document, QPoint(513, 133)},
        PlacementCase{"second screen to the right", QRect(1500, 100, 600, 400), QRect(1366, 0, 1920, 1080),
                      QSize(800, 600), Kind::Tool, QPoint(1400, 0)},
        // Cascade places another visible window holds.
        PlacementCase{"document whose step is free of the others", QRect(233, 100, 900, 520), kScreen,
                      QSize(700, 500), Kind::Document, QPoint(255, 122), {QPoint(233, 100), QPoint(300, 200)}},
        PlacementCase{"document whose step another window holds takes the next one", QRect(233, 100, 900, 520),
                      kScreen, QSize(700, 500), Kind::Document, QPoint(277, 144),
                      {QPoint(233, 100), QPoint(255, 122)}},
        PlacementCase{"a corner a few pixels off counts as taken", QRect(233, 100, 900, 520), kScreen,
                      QSize(700, 500), Kind::Document, QPoint(277, 144), {QPoint(233, 100), QPoint(259, 118)}},
        PlacementCase{"document in the bottom-right corner over its parent moves up beside it",
                      QRect(513, 133, 853, 635), QRect(0, 0, 1366, 768), QSize(853, 635), Kind::Document,
                      QPoint(513, 111), {QPoint(513, 133), QPoint(491, 133)}},
        PlacementCase{"tool centred exactly over another tool steps aside", QRect(233, 100, 900, 520), kScreen,
                      QSize(660, 480), Kind::Tool, QPoint(375, 142), {QPoint(233, 100), QPoint(353, 120)}}));

} // namespace
} // namespace wg
