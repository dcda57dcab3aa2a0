/*
 * Compares cells of two tables by their text with letter case ignored, wherever each cell sits,
 * and asks each pair both ways round so that the answer cannot depend on which table is called.
 */
#include "formats/TwoDayer.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(TwoDayerSameCellText, ComparesCellsLetterCaseBlind)
{
    struct Case {
        const char* mine;
        const char* other;
        bool same;
    };
    const Case cases[] = {
        {"fireball", "fireball", true},
        {"fireball", "FireBall", true},
        {"fireball", "fireballs", false},
        {"****", "****", true},
        {"", "", true},
        {"a", "", false},
        {"[", "{", false},  // not letters: no case to ignore
        {"@", "`", false},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true},  // letters beyond ASCII fold as well
        {"\xc3\xa9", "e", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mine) + " / " + c.other);
        TwoDayer mine;
        TwoDayer other;
        // The two texts sit at different places, (0, 1) and (2, 3). Using one position for both
        // tables would read an empty cell in one of them, and "fireball" against "FireBall" would
        // come out different.
        mine.setValue(0, 1, QString::fromUtf8(c.mine), false);
        other.setValue(2, 3, QString::fromUtf8(c.other), false);
        EXPECT_EQ(mine.sameCellText(0, 1, other, 2, 3), c.same);
        EXPECT_EQ(other.sameCellText(2, 3, mine, 0, 1), c.same);
    }
    TwoDayer mine;
    mine.setValue(0, 0, QString(), false);
    TwoDayer other;
    // outside either table reads as the empty text
    EXPECT_TRUE(mine.sameCellText(0, 0, other, 5, 5));
    EXPECT_TRUE(mine.sameCellText(9, 9, other, -1, 0));
    mine.setValue(0, 0, QStringLiteral("x"), false);
    EXPECT_FALSE(mine.sameCellText(0, 0, other, 0, -1));
}
