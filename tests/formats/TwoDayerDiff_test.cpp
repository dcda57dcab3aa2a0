#include "TwoDayerTestSupport.h"

namespace wg {
namespace {

using TwoDayerDiff = TwoDayerTest;

QString lines(std::initializer_list<const char*> parts)
{
    QStringList list;
    for (const char* p : parts)
        list << QString::fromUtf8(p);
    return list.join(QStringLiteral("\r\n"));
}

TEST_F(TwoDayerDiff, WorkedExample)
{
    TwoDayer mine;
    ASSERT_TRUE(readText(mine, "2DA V2.0\n\n   Label Name NEWCOL\n0 Alertness 100 ****\n1 Stealth 200 x\n",
                         QStringLiteral("skills.2da")));
    TwoDayer theirs;
    ASSERT_TRUE(readText(theirs, "2DA V2.0\n\n   Label Name\n0 ALERTNESS 100\n1 Hide 200\n", QStringLiteral("old.2da")));
    EXPECT_EQ(mine.Diff(&theirs, QString()), lines({
                                                 "#Difference Summary:",
                                                 "use: skills.2da",
                                                 "addColumn: NEWCOL",
                                                 "",
                                                 "# Row 0 Alertness",
                                                 "SetRow: 0",
                                                 "set: currow, NEWCOL to ****",
                                                 "",
                                                 "# Row 1 Stealth",
                                                 "SetRow: 1",
                                                 "set: currow, Label to Stealth",
                                                 "set: currow, NEWCOL to x",
                                             }));
}

TEST_F(TwoDayerDiff, NoOtherTable)
{
    TwoDayer mine;
    EXPECT_EQ(mine.Diff(nullptr, QStringLiteral("x")), QStringLiteral("#No differences in "));
}

// Each case: this table's rows and the other's, under the same names line,
// and the script that results after its two first lines.
TEST_F(TwoDayerDiff, Cases)
{
    struct Case {
        const char* what;
        QByteArray names;
        QByteArray mine;
        QByteArray theirs;
        QString tail;  ///< the script after "use: t.2da"; empty: none
    };
    const QByteArray labelled = "   Label Name Cost";
    const QByteArray unlabelled = "   Name Cost";
    const Case cases[] = {
        {"equal tables", labelled, "0 a x 1\n1 b y 2", "0 a x 1\n1 b y 2", QString()},
        {"letter case alone is no difference", labelled, "0 a ALPHA 1", "0 A alpha 1", QString()},
        {"stars against an empty cell", unlabelled, "0 x ****", "0 x", lines({"", "", "# Row 0 ", "SetRow: 0", "set: currow, Cost to ****"})},
        {"two cells in one row, one block", labelled, "0 a x 1", "0 a y 2",
         lines({"", "", "# Row 0 a", "SetRow: 0", "set: currow, Name to x", "set: currow, Cost to 1"})},
        {"rows 4 and 5, two blocks", labelled, "0 a x 1\n1 b x 1\n2 c x 1\n3 d x 1\n4 e x 1\n5 f x 1",
         "0 a x 1\n1 b x 1\n2 c x 1\n3 d x 1\n4 e y 1\n5 f x 2",
         lines({"", "", "# Row 4 e", "SetRow: 4", "set: currow, Name to x", "", "# Row 5 f", "SetRow: 5", "set: currow, Cost to 1"})},
        {"both voided: nothing", labelled, "0 **** x 1", "0 **** y 2", QString()},
        {"voided here only, then a normal row", labelled, "0 **** x 1\n1 b x 1", "0 a y 2\n1 b y 1",
         lines({"", "", "", "# Row 1 b", "SetRow: 1", "set: currow, Name to x"})},
        {"three voided rows add one empty line", labelled, "0 **** x 1\n1 **** x 1\n2 **** x 1\n3 d x 1",
         "0 a y 2\n1 b y 2\n2 c y 2\n3 d x 1", lines({"", ""})},
        {"voided run at the end ends with an empty line", labelled, "0 a x 1\n1 **** x 1", "0 a x 1\n1 b y 2",
         lines({"", ""})},
        {"padding run at row 0", labelled, "0 padding **** ****\n1 b x 1", "0 a y 2\n1 b x 9",
         lines({"", "", "", "# Row 1 b", "SetRow: 1", "set: currow, Cost to 1"})},
        {"row only here gives every non-empty cell", labelled, "0 a x 1\n1 b y ****", "0 a x 1",
         lines({"", "", "# Row 1 b", "SetRow: 1", "set: currow, id to 1", "set: currow, Label to b",
                "set: currow, Name to y", "set: currow, Cost to ****"})},
        {"row only there gives empty texts", labelled, "0 a x 1", "0 a x 1\n1 b y 2",
         lines({"", "", "# Row 1 ", "SetRow: 1", "set: currow, id to ", "set: currow, Label to ",
                "set: currow, Name to ", "set: currow, Cost to "})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer mine;
        ASSERT_TRUE(readText(mine, "2DA V2.0\n\n" + c.names + "\n" + c.mine, QStringLiteral("t.2da")));
        TwoDayer theirs;
        ASSERT_TRUE(readText(theirs, "2DA V2.0\n\n" + c.names + "\n" + c.theirs));
        const QString expected = QStringLiteral("#Difference Summary:\r\nuse: t.2da") + (c.tail.isEmpty() ? QString() : c.tail);
        const QString script = mine.Diff(&theirs, QString());
        EXPECT_EQ(script, expected) << show(script.toUtf8());
    }
}

TEST_F(TwoDayerDiff, ColumnsByName)
{
    // A column only the other table has is never mentioned; the other's
    // columns are found by name, not position.
    TwoDayer mine;
    ASSERT_TRUE(readText(mine, "2DA V2.0\n\n   Label Cost\n0 a 5\n", QStringLiteral("t.2da")));
    TwoDayer theirs;
    ASSERT_TRUE(readText(theirs, "2DA V2.0\n\n   Old COST Label\n0 zz 5 a\n"));
    EXPECT_EQ(mine.Diff(&theirs, QStringLiteral("Name")), QStringLiteral("#Difference Summary:Name\r\nuse: t.2da"));

    // A new column gives its line and a cell line in every row that is not ignored.
    TwoDayer wider;
    ASSERT_TRUE(readText(wider, "2DA V2.0\n\n   Label Cost Extra\n0 a 5 ****\n1 **** 5 q\n2 c 5\n", QStringLiteral("t.2da")));
    TwoDayer narrow;
    ASSERT_TRUE(readText(narrow, "2DA V2.0\n\n   Label Cost\n0 a 5\n1 b 5\n2 c 5\n"));
    EXPECT_EQ(wider.Diff(&narrow, QString()), lines({"#Difference Summary:", "use: t.2da", "addColumn: Extra", "",
                                                     "# Row 0 a", "SetRow: 0", "set: currow, Extra to ****", ""}));
}

TEST_F(TwoDayerDiff, TableWithoutFileName)
{
    TwoDayer mine;
    TwoDayer theirs;
    EXPECT_EQ(mine.Diff(&theirs, QString()), QStringLiteral("#Difference Summary:\r\nuse: "));
}

} // namespace
} // namespace wg
