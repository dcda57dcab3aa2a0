/*
 * Checks how an entry's raw text is split into lines and how many of them a box of a given size
 * shows. linesOf does the splitting, wholeText joins the same lines with \n, and shownText keeps
 * what fits and marks a cut with an ellipsis. Box sizes are computed from the font's metrics, so
 * the cases do not depend on pixel sizes.
 */
#include "editors/TalkTextPreview.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace wg;

TEST(TalkTextPreview, LineEndsOfEveryKindBreakLines)
{
    struct Case {
        const char* entry;
        QStringList lines;
    };
    // CR LF is one break, while two CRs enclose a blank line that is kept. Breaks at the end add
    // no lines, so an entry of breaks alone gives an empty list.
    const Case cases[] = {
        {"One line", {QStringLiteral("One line")}},
        {"First\rSecond", {QStringLiteral("First"), QStringLiteral("Second")}},
        {"First\r\nSecond\nThird", {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}},
        {"Para\r\rAfter a blank\r\n", {QStringLiteral("Para"), QString(), QStringLiteral("After a blank")}},
        {"", {}},
        {"\r\n\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(TalkTextPreview::linesOf(QString::fromLatin1(c.entry)), c.lines);
        EXPECT_EQ(TalkTextPreview::wholeText(QString::fromLatin1(c.entry)), c.lines.join(u'\n'));
    }
}

TEST(TalkTextPreview, ShowsWholeLinesWithinTheBox)
{
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 9));
    const int line = metrics.lineSpacing();
    const QString ellipsis(QChar(0x2026));
    const QString wide = QStringLiteral("Fireball: a burst of flame that fills a twenty foot radius and burns all within");
    // The width is that of the long line's own beginning, so that line cannot fit.
    const int width = metrics.horizontalAdvance(QStringLiteral("Fireball: a burst of flame"));
    struct Case {
        const char* name;
        QString entry;
        int lines;  // the box's height in lines
        QString shown;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("Hospitaler"), 2, QStringLiteral("Hospitaler")},
        {"two of two", QStringLiteral("Fireball\r\nLevel 3"), 2, QStringLiteral("Fireball\nLevel 3")},
        {"two of three", QStringLiteral("Fireball\r\nLevel 3\r\nEvocation"), 2,
         QStringLiteral("Fireball\nLevel 3") + ellipsis},
        {"one of three", QStringLiteral("Fireball\rLevel 3\rEvocation"), 1, QStringLiteral("Fireball") + ellipsis},
        {"a box lower than a line", QStringLiteral("Fireball\nLevel 3"), 0, QStringLiteral("Fireball") + ellipsis},
        {"empty", QString(), 2, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra half line must not count as room for another: with a spacing of 16, two lines
        // give a height of 40 and still show two. At 0 lines the height is 8, yet the first line
        // is shown.
        EXPECT_EQ(TalkTextPreview::shownText(c.entry, metrics, QSize(width, c.lines * line + line / 2)), c.shown);
    }
    // A line wider than the box ends in an ellipsis, within the box.
    const QStringList shown =
        TalkTextPreview::shownText(wide + QStringLiteral("\r\nSecond"), metrics, QSize(width, 2 * line)).split(u'\n');
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].endsWith(ellipsis)) << shown[0].toStdString();
    // Without its ellipsis, the cut line must be an unchanged beginning of the original.
    EXPECT_TRUE(wide.startsWith(shown[0].chopped(1))) << shown[0].toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown[0]), width);
    // Shortening a line to the width does not count as leaving lines out, so the last line gets no
    // ellipsis.
    EXPECT_EQ(shown[1], QStringLiteral("Second"));
}
