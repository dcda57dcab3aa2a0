/*
 * Checks the script Diff writes to turn another table into the one it is called on, first as text
 * and then by running it. The text tests compare the whole result: two opening lines, lines for
 * added columns or padded rows, void lines, then one block for each row whose cells still differ.
 * The later tests save the older table as a file, give the script to an UpdateInterpreter with its
 * folders set, run it and compare the table in its cache with the newer one. The file name ties
 * the steps together: the script's use line has to name the file that was saved.
 */
#include "TwoDayerTestSupport.h"

#include "formats/UpdateInterpreter.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>

namespace wg {
namespace {

using TwoDayerDiff = TwoDayerTest;

// Joins with CRLF and puts none after the last part, so the script has to end without a line break
// too. An empty part gives a blank line, or a leading CRLF when it comes first: {"", "", "x"}
// becomes two line breaks and then x.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList list;
    for (const char* p : parts)
        list << QString::fromUtf8(p);
    return list.join(QStringLiteral("\r\n"));
}

// Row 0 differs only in the letter case of its label, which is enough for a set line. Its NEWCOL
// holds stars, the text an added column starts with, so that cell needs no line; the x in row 1
// does. The Name cells 100 and 200 agree and are left out.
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
                                                 "set: currow, Label to Alertness",
                                                 "",
                                                 "# Row 1 Stealth",
                                                 "SetRow: 1",
                                                 "set: currow, Label to Stealth",
                                                 "set: currow, NEWCOL to x",
                                             }));
}

// A null other table is answered with a text and no script. The second argument, which otherwise
// follows the summary heading, does not show up in it.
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
    // The Label column gives a row its name for the "# Row" heading, and stars in it make the row
    // "Voided". Without that column the heading in the stars case ends in a blank, because the row
    // has no name.
    const QByteArray labelled = "   Label Name Cost";
    const QByteArray unlabelled = "   Name Cost";
    // Cells are compared with what the earlier script lines leave behind. After "void: 0" a row
    // holds stars, so "**** x 1" needs lines for x and 1 but none for its label. After "pad: 2",
    // which names the last row and not a count, row 2 equals padding and gets no block. Stars and
    // an empty cell count as different. A row that only the other table has is emptied cell by
    // cell, its id included, and is not removed.
    const Case cases[] = {
        {"equal tables", labelled, "0 a x 1\n1 b y 2", "0 a x 1\n1 b y 2", QString()},
        {"letter case is a difference", labelled, "0 a ALPHA 1", "0 A alpha 1",
         lines({"", "", "# Row 0 a", "SetRow: 0", "set: currow, Label to a", "set: currow, Name to ALPHA"})},
        {"stars against an empty cell", unlabelled, "0 x ****", "0 x", lines({"", "", "# Row 0 ", "SetRow: 0", "set: currow, Cost to ****"})},
        {"two cells in one row, one block", labelled, "0 a x 1", "0 a y 2",
         lines({"", "", "# Row 0 a", "SetRow: 0", "set: currow, Name to x", "set: currow, Cost to 1"})},
        {"rows 4 and 5, two blocks", labelled, "0 a x 1\n1 b x 1\n2 c x 1\n3 d x 1\n4 e x 1\n5 f x 1",
         "0 a x 1\n1 b x 1\n2 c x 1\n3 d x 1\n4 e y 1\n5 f x 2",
         lines({"", "", "# Row 4 e", "SetRow: 4", "set: currow, Name to x", "", "# Row 5 f", "SetRow: 5", "set: currow, Cost to 1"})},
        {"voided in both: the cells still count", labelled, "0 **** x 1", "0 **** y 2",
         lines({"", "", "# Row 0 Voided", "SetRow: 0", "set: currow, Name to x", "set: currow, Cost to 1"})},
        {"voided here only, then a normal row", labelled, "0 **** x 1\n1 b x 1", "0 a y 2\n1 b y 1",
         lines({"", "", "void: 0", "", "# Row 0 Voided", "SetRow: 0", "set: currow, Name to x", "set: currow, Cost to 1",
                "", "# Row 1 b", "SetRow: 1", "set: currow, Name to x"})},
        {"three voided rows, one void line", labelled, "0 **** **** ****\n1 **** **** ****\n2 **** **** ****\n3 d x 1",
         "0 a y 2\n1 b y 2\n2 c y 2\n3 d x 1", lines({"", "", "void: 0 to 2"})},
        {"voided run at the end", labelled, "0 a x 1\n1 **** **** 1", "0 a x 1\n1 b y 2",
         lines({"", "", "void: 1", "", "# Row 1 Voided", "SetRow: 1", "set: currow, Cost to 1"})},
        {"padding rows over normal ones are set cell by cell", labelled, "0 padding **** ****\n1 b x 1",
         "0 a y 2\n1 b x 9",
         lines({"", "", "# Row 0 padding", "SetRow: 0", "set: currow, Label to padding", "set: currow, Name to ****",
                "set: currow, Cost to ****", "", "# Row 1 b", "SetRow: 1", "set: currow, Cost to 1"})},
        {"rows only here: one pad line, then what differs from padding", labelled,
         "0 a x 1\n1 b y ****\n2 padding **** ****", "0 a x 1",
         lines({"", "pad: 2", "", "# Row 1 b", "SetRow: 1", "set: currow, Label to b", "set: currow, Name to y"})},
        {"a voided row past the other's end", labelled, "0 a x 1\n1 **** **** ****", "0 a x 1",
         lines({"", "pad: 1", "", "void: 1"})},
        {"row only there gives empty texts", labelled, "0 a x 1", "0 a x 1\n1 b y 2",
         lines({"", "", "# Row 1 ", "SetRow: 1", "set: currow, id to ", "set: currow, Label to ",
                "set: currow, Name to ", "set: currow, Cost to "})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer mine;
        ASSERT_TRUE(readText(mine, "2DA V2.0\n\n" + c.names + "\n" + c.mine, QStringLiteral("t.2da")));
        TwoDayer theirs;
        // Only the table Diff is called on gets a file name here, since the use line is taken from
        // that one.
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
    // Matched by position, Label would be compared with zz and give a set line. Matched by name
    // with case ignored, Cost finds COST and both cells agree, so the script stops after its
    // opening lines.
    ASSERT_TRUE(readText(theirs, "2DA V2.0\n\n   Old COST Label\n0 zz 5 a\n"));
    // The second argument is put straight after "Summary:", with no blank between.
    EXPECT_EQ(mine.Diff(&theirs, QStringLiteral("Name")), QStringLiteral("#Difference Summary:Name\r\nuse: t.2da"));

    // A new column gives its line and a cell line in every row that is not ignored.
    TwoDayer wider;
    // Row 0 has stars in Extra, as the added column does, so it gets no block. Row 1 is voided
    // first and then has its 5 and q set again. Row 2 ends before Extra, and that empty cell
    // differs from the stars, so its set line ends with an empty text.
    ASSERT_TRUE(readText(wider, "2DA V2.0\n\n   Label Cost Extra\n0 a 5 ****\n1 **** 5 q\n2 c 5\n", QStringLiteral("t.2da")));
    TwoDayer narrow;
    ASSERT_TRUE(readText(narrow, "2DA V2.0\n\n   Label Cost\n0 a 5\n1 b 5\n2 c 5\n"));
    EXPECT_EQ(wider.Diff(&narrow, QString()),
              lines({"#Difference Summary:", "use: t.2da", "addColumn: Extra", "", "void: 1", "", "# Row 1 Voided",
                     "SetRow: 1", "set: currow, Cost to 5", "set: currow, Extra to q", "", "# Row 2 c", "SetRow: 2",
                     "set: currow, Extra to "}));
}

// Two empty tables still give both opening lines, with nothing after "use: ". Only a null table
// gives the "No differences" text.
TEST_F(TwoDayerDiff, TableWithoutFileName)
{
    TwoDayer mine;
    TwoDayer theirs;
    EXPECT_EQ(mine.Diff(&theirs, QString()), QStringLiteral("#Difference Summary:\r\nuse: "));
}

// Applying the script made against the older table to that table gives the
// newer one, cell for cell and letter case included: both games' versions of
// the same tables, each way, and a real table against an edited copy (rows
// voided, a label turned to "****", a case-only change, padding and rows
// appended).
// Applied, the script gives every cell back: cells of a table read without
// column names (addressed by number), and quoted cells with their blanks.
TEST_F(TwoDayerDiff, EveryCellComesBackWhenApplied)
{
    struct Case {
        const char* name;
        QByteArray older;
        QByteArray newer;
        const char* line;
    };
    // In the first case the changed cell is 3.60 to 9.99. The row number is column 0 and -7 is
    // column 1, so the script has to address it as column 2. In the second, the value is written
    // in quotes so that its leading blank survives being parsed again.
    const Case cases[] = {
        {"no column names", "2DA V2.0\n\n\n  LevelDiff Balance Bonus\n0 -8 4.00 0\n1 -7 3.60 0\n",
         "2DA V2.0\n\n\n  LevelDiff Balance Bonus\n0 -8 4.00 0\n1 -7 9.99 0\n", "set: currow, 2 to 9.99"},
        {"blanks in quotes", "2DA V2.0\n\n   Label Name\n0 a b\n1 c d\n",
         "2DA V2.0\n\n   Label Name\n0 a \" leading\"\n1 \"trailing \" d\n", "set: currow, Name to \" leading\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoDayer newer;
        ASSERT_TRUE(readText(newer, c.newer, QStringLiteral("t.2da")));
        // The older table is saved under the name in the script's use line and then read back from
        // that same file, so Diff and the interpreter start from the same cells.
        writeFile(QStringLiteral("ref/t.2da"), c.older);
        QDir().mkpath(root() + QStringLiteral("out"));
        TwoDayer older;
        ASSERT_TRUE(older.Read(FolderItem(root() + QStringLiteral("ref/t.2da"))));
        const QString diff = newer.Diff(&older, QString());
        // Splitting first makes this a match of a whole line, so a value with more text after it
        // or without its quotes does not pass.
        EXPECT_TRUE(diff.split(QStringLiteral("\r\n")).contains(QString::fromUtf8(c.line))) << diff.toStdString();
        UpdateInterpreter interpreter;
        interpreter.setTargetFolder(FolderItem(root() + QStringLiteral("ref/")));
        interpreter.setAssemblyFolder(FolderItem(root() + QStringLiteral("out/")));
        interpreter.setRawScript(diff);
        interpreter.Run(QStringLiteral("Batch"));
        EXPECT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();
        // The result comes from the interpreter's cache, so the check is on the cells as applied
        // and not on how they would be written to a file.
        const TwoDayer* result = interpreter.cachedTable(QStringLiteral("t.2da"));
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(sameCells(*result, newer));
        // Both cases use the name t.2da, so whatever the run left in this folder must be gone
        // before the next case starts.
        QDir(root() + QStringLiteral("out")).removeRecursively();
    }
}

TEST_F(TwoDayerDiff, AppliedToTheOlderTableGivesTheNewer)
{
    const QString real = QStringLiteral(WG_REALDATA_DIR);
    // The real tables are optional: without skills.2da the whole test is skipped, while a missing
    // pair in the loop further down only skips that pair.
    if (!QFile::exists(real + QStringLiteral("/nwn1/2da/skills.2da")))
        GTEST_SKIP() << "no real 2DA files under " << WG_REALDATA_DIR;
    // An ASSERT returns from the function it stands in, so the lambda has to return void, and a
    // failure ends only the lambda and not the test.
    const auto load = [](TwoDayer& table, const QString& path) {
        ASSERT_TRUE(table.Read(FolderItem(path))) << path.toStdString();
        // Replaces the real name with the one check saves under, so that the use line finds the
        // saved file.
        table.setFileName(QStringLiteral("t.2da"));
    };
    // Saves older, applies the script made from newer, and compares the result with newer. Both
    // folders are emptied first because every call uses the same file name.
    const auto check = [this](TwoDayer& older, const TwoDayer& newer, const QString& what) {
        SCOPED_TRACE(what.toStdString());
        QDir(root() + QStringLiteral("ref")).removeRecursively();
        QDir(root() + QStringLiteral("out")).removeRecursively();
        QDir().mkpath(root() + QStringLiteral("out"));
        QDir().mkpath(root() + QStringLiteral("ref"));
        ASSERT_TRUE(older.Write(FolderItem(root() + QStringLiteral("ref/t.2da"))));
        // The script is made against the table as read back and not against older itself, since
        // the saved file is what the interpreter will start from.
        TwoDayer reread;
        ASSERT_TRUE(reread.Read(FolderItem(root() + QStringLiteral("ref/t.2da"))));
        UpdateInterpreter interpreter;
        interpreter.setTargetFolder(FolderItem(root() + QStringLiteral("ref/")));
        interpreter.setAssemblyFolder(FolderItem(root() + QStringLiteral("out/")));
        interpreter.setRawScript(newer.Diff(&reread, QString()));
        interpreter.Run(QStringLiteral("Batch"));
        EXPECT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();
        const TwoDayer* result = interpreter.cachedTable(QStringLiteral("t.2da"));
        ASSERT_NE(result, nullptr);
        // A script adds rows but takes none away, so the longer table sets the count: 5 older rows
        // and 3 newer ones leave 5, the last two with empty texts.
        ASSERT_EQ(result->getTotalRows(), std::max(newer.getTotalRows(), reread.getTotalRows()));
        qint32 wrong = 0;
        for (qint32 c = 0; c < newer.getTotalColumns(); ++c) {
            const QString name = newer.getColumnName(c);
            if (name.isEmpty())
                continue;
            // Added columns go to the end, so the same column can have another number in the
            // result. Columns that only the older table has stay there and are not looked at.
            const qint32 at = result->getColumnId(name);
            ASSERT_GE(at, 0) << name.toStdString();
            for (qint32 r = 0; r < newer.getTotalRows(); ++r) {
                // Both sides are read with stars as empty text, so this check is looser than Diff
                // itself. Only the first five wrong cells are reported, but all are counted: 8
                // wrong cells give five messages and a count of 8.
                if (result->getValue(r, at, true) != newer.getValue(r, c, true) && ++wrong <= 5)
                    ADD_FAILURE() << "row " << r << " column " << name.toStdString() << ": '"
                                  << result->getValue(r, at, false).toStdString() << "' instead of '"
                                  << newer.getValue(r, c, false).toStdString() << "'";
            }
        }
        EXPECT_EQ(wrong, 0);
    };
    for (const char* name : {"baseitems.2da", "classes.2da"}) {
        const QString first = real + QStringLiteral("/nwn1/2da/") + QLatin1String(name);
        const QString second = real + QStringLiteral("/nwn2/2da/") + QLatin1String(name);
        if (!QFile::exists(first) || !QFile::exists(second))
            continue;
        TwoDayer a;
        TwoDayer b;
        load(a, first);
        load(b, second);
        // Both directions are needed: the table with fewer rows gets padded in one, and the
        // surplus rows are emptied in the other.
        check(a, b, QStringLiteral("first game's to second's ") + QLatin1String(name));
        check(b, a, QStringLiteral("second game's to first's ") + QLatin1String(name));
    }

    TwoDayer older;
    TwoDayer newer;
    load(older, real + QStringLiteral("/nwn1/2da/skills.2da"));
    // The same file is loaded twice, so the edits below are the only differences.
    load(newer, real + QStringLiteral("/nwn1/2da/skills.2da"));
    newer.voidRow(3, QStringLiteral("Void"));
    newer.voidRow(4, QStringLiteral("Void"));
    // Stars in Label alone make the row count as voided while its other cells keep their texts.
    // The script then has to void the row and set those cells again.
    newer.setValue(6, QStringLiteral("Label"), QStringLiteral("****"), false);
    newer.setValue(7, QStringLiteral("Label"), newer.getValue(7, QStringLiteral("Label"), false).toUpper(), false);
    newer.setValue(8, 2, QStringLiteral("x"), false);
    // PadRows takes the number of the last row wanted. With 10 rows, PadRows(13) leaves 14, and
    // AppendRow then adds row 14. That row's other cells are empty and not stars, so it differs
    // from plain padding as well.
    newer.PadRows(newer.getTotalRows() + 3);
    const qint32 added = newer.AppendRow();
    newer.setValue(added, QStringLiteral("Label"), QStringLiteral("Added"), false);
    check(older, newer, QStringLiteral("skills.2da and an edited copy"));
    check(newer, older, QStringLiteral("an edited skills.2da and the original"));
}

} // namespace
} // namespace wg
