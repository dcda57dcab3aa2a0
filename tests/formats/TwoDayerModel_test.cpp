/*
 * Tests the table in memory: a grid of texts reached by row and column number, with column names,
 * default values, widths and row names kept beside it. Storing a cell is the central step, since
 * it can grow the grid, widen a column and change the name of the row, and lookups by text then
 * depend on what was stored. Tables read from text have the row number in column 0 and their first
 * named column at 1. Voiding and padding fill cells by column name, so those tests read a small
 * table first, while tests of the bare grid start from an empty one.
 */
#include "TwoDayerTestSupport.h"

#include "platform/RuntimeException.h"

namespace wg {
namespace {

// Columns id, Name, Cost and two rows; the standard small table.
const QByteArray kWeapons = "2DA V2.0\n"
                            "\n"
                            "   Name  Cost\n"
                            "0  Sword 15\n"
                            "1  Bow   20\n";

// Columns id, Label, Name, Removed and five rows.
const QByteArray kLabelled = "2DA V2.0\n"
                             "\n"
                             "   Label   Name  Removed\n"
                             "0  Alpha   100   0\n"
                             "1  Beta    101   0\n"
                             "2  Gamma   102   0\n"
                             "3  Delta   103   0\n"
                             "4  Epsilon 104   0\n";

using TwoDayerModel = TwoDayerTest;

// Reads outside the grid give empty text and an unknown column gives -1, so callers need no size
// check first. Even "id" is unknown until the table has column names.
TEST_F(TwoDayerModel, NewTableIsEmpty)
{
    TwoDayer table;
    EXPECT_EQ(table.getTotalRows(), 0);
    EXPECT_EQ(table.getTotalColumns(), 0);
    EXPECT_EQ(table.getValue(0, 0, false), QString());
    EXPECT_EQ(table.getRowName(0), QString());
    EXPECT_EQ(table.getColumnId(QStringLiteral("id")), -1);
    EXPECT_EQ(table.StrType(), QStringLiteral("2DA"));
    EXPECT_FALSE(table.hasKeyedMaps());
}

// The last argument works in opposite directions. On a read, true turns stars into empty text
// without changing the cell; on a store, true turns empty text into stars. With false the text
// passes through as it is.
TEST_F(TwoDayerModel, StarsFlagOnReadAndStore)
{
    TwoDayer table;
    table.setValue(0, 0, QStringLiteral("****"), false);
    table.setValue(0, 1, QString(), false);
    EXPECT_EQ(table.getValue(0, 0, true), QString());
    EXPECT_EQ(table.getValue(0, 0, false), QStringLiteral("****"));
    EXPECT_EQ(table.getValue(0, 1, true), QString());
    EXPECT_EQ(table.getValue(0, 1, false), QString());

    table.setValue(2, 1, QString(), true);
    EXPECT_EQ(table.getValue(2, 1, false), QStringLiteral("****"));
    table.setValue(2, 1, QString(), false);
    EXPECT_EQ(table.getValue(2, 1, false), QString());
}

TEST_F(TwoDayerModel, StoringPastTheEndGrowsRowsAndColumns)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kWeapons));
    // totalColumns and totalLines give the last index, while getTotalColumns and getTotalRows give
    // counts. The three columns id, Name and Cost therefore make 2 here, and six rows make 5
    // below.
    ASSERT_EQ(table.totalColumns(), 2);
    // Storing in row 5 of a two-row table also creates rows 2 to 4. Their cells are empty texts,
    // not stars and not row numbers.
    table.setValue(5, 1, QStringLiteral("Axe"), false);
    EXPECT_EQ(table.getTotalRows(), 6);
    EXPECT_EQ(table.totalLines(), 5);
    EXPECT_EQ(table.storeColumnCount(), 3);
    for (qint32 r = 2; r <= 4; ++r) {
        for (qint32 c = 0; c <= 2; ++c)
            EXPECT_EQ(table.getValue(r, c, false), QString()) << r << "," << c;
    }
    EXPECT_EQ(table.getValue(5, 0, false), QString());
    EXPECT_EQ(table.getValue(5, 1, false), QStringLiteral("Axe"));
    EXPECT_EQ(table.getValue(5, 2, false), QString());
    EXPECT_EQ(table.getValue(0, 1, false), QStringLiteral("Sword"));

    // Column 7 has no name. The store and the width list grow to 8, but getTotalColumns stays at
    // 3, so a loop up to that count does not reach this cell.
    table.setValue(0, 7, QStringLiteral("abc"), false);
    EXPECT_EQ(table.storeColumnCount(), 8);
    EXPECT_EQ(table.ColumnWidth().size(), 8);
    EXPECT_EQ(table.getColumnWidth(7), 3);
    EXPECT_EQ(table.getTotalColumns(), 3);
}

TEST_F(TwoDayerModel, WidthsFollowNamesDefaultsAndCells)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Name  Cost\n0 Sword 15\n1 \"Long Bow\" ****\n"));
    // A width is the longest of name, default and cells: "id" gives 2, and Long Bow gives 8
    // because its quotes are not counted. A column outside the table has width 0.
    EXPECT_EQ(table.getColumnWidth(0), 2);
    EXPECT_EQ(table.getColumnWidth(1), 8);
    EXPECT_EQ(table.getColumnWidth(2), 4);
    EXPECT_EQ(table.getColumnWidth(3), 0);
    EXPECT_EQ(table.getColumnWidth(-1), 0);

    TwoDayer withDefaults;
    ASSERT_TRUE(readText(withDefaults, "2DA V2.0\nDEFAULT: ****\n   Name  Cost\n0 Sword 15\n"));
    // The word "DEFAULT:" is the default line's text in column 0, and its 8 characters outweigh
    // the 2 of "id".
    EXPECT_EQ(withDefaults.getColumnWidth(0), 8);
}

TEST_F(TwoDayerModel, LabelTextsFindRowsIgnoringCase)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kLabelled));
    table.setValue(4, QStringLiteral("label"), QStringLiteral("Sword"), false);
    EXPECT_EQ(table.getRowId(QStringLiteral("sWORD")), 4);
    EXPECT_EQ(table.getRowName(4), QStringLiteral("Sword"));
    EXPECT_EQ(table.getValue(QStringLiteral("SWORD"), QStringLiteral("name"), false), QStringLiteral("104"));
    EXPECT_EQ(table.getValue(QStringLiteral("sword"), 2, false), QStringLiteral("104"));

    // Renaming a row adds its new label to the lookup and keeps the old one, so both Sword and Axe
    // find row 4. Only the row name follows the latest text.
    table.setValue(4, 1, QStringLiteral("Axe"), false);
    EXPECT_EQ(table.getRowId(QStringLiteral("Sword")), 4);
    EXPECT_EQ(table.getRowId(QStringLiteral("Axe")), 4);
    EXPECT_EQ(table.getRowName(4), QStringLiteral("Axe"));
    EXPECT_EQ(table.getRowId(QStringLiteral("Nothing")), -1);
    // A read takes a row text as a label only. "4" is no label here, so it finds nothing even
    // though row 4 exists; storing by text does accept row numbers.
    EXPECT_EQ(table.getValue(QStringLiteral("4"), QStringLiteral("Name"), false), QString());
}

TEST_F(TwoDayerModel, RowNames)
{
    struct Case {
        const char* what;
        QByteArray file;
        qint32 row;
        QString name;
    };
    // A row is placed by its order in the file and not by the number in front: the lines that
    // start with 6 are all read as row 0. Stars in a Label column name the row "Voided", while a
    // row without that column can be "Void".
    const Case cases[] = {
        {"label text names the row", kLabelled, 2, QStringLiteral("Gamma")},
        {"stars in the label column", "2DA V2.0\n\n   Label Name\n0 **** 5\n", 0, QStringLiteral("Voided")},
        {"no label: a text in column 1 after stars", "2DA V2.0\n\n   Name Cost\n6 **** 12\n", 0, QString()},
        {"no label: 0 and stars", "2DA V2.0\n\n   Name Cost\n6 0 ****\n", 0, QStringLiteral("Void")},
        {"Removed column says nothing", "2DA V2.0\n\n   Removed Cost\n6 **** 1\n", 0, QStringLiteral("Void")},
        {"row never named", "2DA V2.0\n\n   Name Cost\n6 1 0\n", 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer table;
        ASSERT_TRUE(readText(table, c.file));
        EXPECT_EQ(table.getRowName(c.row), c.name);
    }

    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Name Cost\n"));
    // The name follows each store. Stars name the row Void, and the 12 stored next to them takes
    // that name away again.
    table.setValue(6, 1, QStringLiteral("****"), false);
    EXPECT_EQ(table.getRowName(6), QStringLiteral("Void"));
    table.setValue(6, 2, QStringLiteral("12"), false);
    EXPECT_EQ(table.getRowName(6), QString());
}

TEST_F(TwoDayerModel, RowsAndColumnsGivenAsText)
{
    struct Case {
        const char* row;
        qint32 storedIn;  ///< -1: nothing stored
    };
    // After trimming, the text must be the number in its plain form. "012", "+12" and "12.0" also
    // mean 12 but store nothing. "-1" is ignored quietly here, whereas -1 given as a number
    // throws.
    const Case cases[] = {{"12", 12}, {" 12 ", 12}, {"-1", -1}, {"012", -1}, {"12.0", -1}, {"12abc", -1}, {"+12", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TwoDayer table;
        ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Name Cost\n0 a 1\n"));
        table.setValue(QString::fromLatin1(c.row), QStringLiteral("Cost"), QStringLiteral("99"), false);
        if (c.storedIn < 0) {
            // Both checks are needed: the row count shows that no row was added, and the cell
            // shows that the 99 did not land in the row already there.
            EXPECT_EQ(table.getTotalRows(), 1);
            EXPECT_EQ(table.getValue(0, 2, false), QStringLiteral("1"));
        } else {
            EXPECT_EQ(table.getValue(c.storedIn, 2, false), QStringLiteral("99"));
        }
    }

    // A label text wins over a row number.
    TwoDayer table;
    // Row 3 has the label 12. Taken as a number, the text would create row 12 and raise the count
    // from 4 to 13.
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Label Cost\n0 a 1\n1 b 1\n2 c 1\n3 12 1\n"));
    table.setValue(QStringLiteral("12"), QStringLiteral("cost"), QStringLiteral("99"), false);
    EXPECT_EQ(table.getValue(3, 2, false), QStringLiteral("99"));
    EXPECT_EQ(table.getTotalRows(), 4);
    // A column number works where no name matches; an unknown name stores nothing.
    table.setValue(0, QStringLiteral("2"), QStringLiteral("7"), false);
    EXPECT_EQ(table.getValue(0, 2, false), QStringLiteral("7"));
    table.setValue(0, QStringLiteral("Nope"), QStringLiteral("8"), false);
    // Comparing the whole row shows that the 8 went into none of its columns. The text starts with
    // the row number in place of the cell in column 0.
    EXPECT_EQ(table.serializeRow(0), QStringLiteral("row:0\ta\t7"));
    table.setValue(QStringLiteral("c"), 2, QStringLiteral("5"), false);
    EXPECT_EQ(table.getValue(2, 2, false), QStringLiteral("5"));
}

// Four rules fill the row: column 0 keeps its number, Label gets padding or stars, Removed gets 1,
// and the other columns get stars. An unknown kind is handled like Void.
TEST_F(TwoDayerModel, VoidRowFillsByColumnName)
{
    struct Case {
        const char* kind;
        QStringList cells;
        QString name;
    };
    const Case cases[] = {
        {"Padding", {QStringLiteral("3"), QStringLiteral("padding"), QStringLiteral("****"), QStringLiteral("1")}, QStringLiteral("padding")},
        {"Void", {QStringLiteral("3"), QStringLiteral("****"), QStringLiteral("****"), QStringLiteral("1")}, QStringLiteral("Voided")},
        {"anything", {QStringLiteral("3"), QStringLiteral("****"), QStringLiteral("****"), QStringLiteral("1")}, QStringLiteral("Voided")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TwoDayer table;
        ASSERT_TRUE(readText(table, kLabelled));
        table.voidRow(3, QString::fromLatin1(c.kind));
        for (qint32 col = 0; col < 4; ++col)
            EXPECT_EQ(table.getValue(3, col, false), c.cells.at(col)) << col;
        EXPECT_EQ(table.getRowName(3), c.name);
    }
}

// The new row's index is returned, which equals the old row count. Apart from its number the row
// is empty, unlike a padded row with its stars.
TEST_F(TwoDayerModel, AppendRowAddsNumberedRow)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Name Cost\n0 a 1\n1 b 2\n2 c 3\n3 d 4\n"));
    EXPECT_EQ(table.AppendRow(), 4);
    EXPECT_EQ(table.getTotalRows(), 5);
    EXPECT_EQ(table.getValue(4, 0, false), QStringLiteral("4"));
    EXPECT_EQ(table.getValue(4, 1, false), QString());
    EXPECT_EQ(table.getValue(4, 2, false), QString());
}

TEST_F(TwoDayerModel, PadRowsAddsPaddingRows)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kLabelled));
    // The argument is the last row that must exist. Row 3 is there already, so nothing happens; 9
    // adds rows 5 to 9 and makes ten.
    table.PadRows(3);
    EXPECT_EQ(table.getTotalRows(), 5);
    table.PadRows(9);
    EXPECT_EQ(table.getTotalRows(), 10);
    for (qint32 r = 5; r <= 9; ++r) {
        EXPECT_EQ(table.getValue(r, 0, false), QString::number(r));
        EXPECT_EQ(table.getValue(r, 1, false), QStringLiteral("padding"));
        EXPECT_EQ(table.getValue(r, 2, false), QStringLiteral("****"));
        EXPECT_EQ(table.getValue(r, 3, false), QStringLiteral("1"));
        EXPECT_EQ(table.getRowName(r), QStringLiteral("padding"));
    }
    EXPECT_EQ(table.getValue(4, 1, false), QStringLiteral("Epsilon"));

    TwoDayer byText;
    ASSERT_TRUE(readText(byText, kLabelled));
    // Given as text, the row number may have blanks around it.
    byText.PadRows(QStringLiteral(" 9 "));
    EXPECT_EQ(byText.getTotalRows(), 10);

    // The text is a label text first: "Beta" is row 1, which exists.
    TwoDayer byLabel;
    ASSERT_TRUE(readText(byLabel, kLabelled));
    byLabel.PadRows(QStringLiteral("Beta"));
    EXPECT_EQ(byLabel.getTotalRows(), 5);
}

// Storing one cell makes a row but no column names. PadRows then gives up and leaves one row
// instead of growing the table to six.
TEST_F(TwoDayerModel, PadRowsWithoutColumnNamesReturns)
{
    TwoDayer table;
    table.setValue(0, 0, QStringLiteral("0"), false);
    table.PadRows(5);
    EXPECT_EQ(table.getTotalRows(), 1);
}

TEST_F(TwoDayerModel, AddColumn)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   NAME Cost\n0 a 1\n1 b 2\n"));
    // Name matches NAME with case ignored, so no second column is added. A new column goes after
    // the last one and is filled with stars in every row present, the start value that Diff counts
    // on.
    table.addColumn(QStringLiteral("Name"));
    EXPECT_EQ(table.getTotalColumns(), 3);
    table.addColumn(QStringLiteral("Weight"));
    EXPECT_EQ(table.getTotalColumns(), 4);
    EXPECT_EQ(table.getColumnName(3), QStringLiteral("Weight"));
    EXPECT_EQ(table.getColumnId(QStringLiteral("WEIGHT")), 3);
    EXPECT_EQ(table.getValue(0, 3, false), QStringLiteral("****"));
    EXPECT_EQ(table.getValue(1, 3, false), QStringLiteral("****"));
    EXPECT_EQ(table.getTotalRows(), 2);
}

TEST_F(TwoDayerModel, RowClipboardText)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   LABEL Name\n0 a b\n1 c d\n2 e f\n3 Sword ****\n"));
    const QString text = table.serializeRow(3);
    EXPECT_EQ(text, QStringLiteral("row:3\tSword\t****"));
    EXPECT_EQ(table.serializeColumnNames(), QStringLiteral("id\tLABEL\tName"));

    // With no names given, fields go in by position. The leading "row:3" is not stored: the pasted
    // row takes the number of its target, 7.
    table.UnSerializeRow(7, text, QString());
    EXPECT_EQ(table.getValue(7, 0, false), QStringLiteral("7"));
    EXPECT_EQ(table.getValue(7, 1, false), QStringLiteral("Sword"));
    EXPECT_EQ(table.getValue(7, 2, false), QStringLiteral("****"));

    // With names the fields go by column name.
    table.UnSerializeRow(1, QStringLiteral("x\ty\tz"), QStringLiteral("\tName\tLABEL"));
    EXPECT_EQ(table.getValue(1, 0, false), QStringLiteral("1"));
    EXPECT_EQ(table.getValue(1, 1, false), QStringLiteral("z"));
    EXPECT_EQ(table.getValue(1, 2, false), QStringLiteral("y"));
}

TEST_F(TwoDayerModel, ColumnSeparatorFromPreferences)
{
    struct Case {
        const char* setting;
        const char* mode;
    };
    // Only the word Space, in whatever letter case, selects that mode. The empty setting and the
    // near miss "Spaces" fall back to Tab.
    const Case cases[] = {{"Space", "Space"}, {"SPACE", "Space"}, {"space", "Space"},
                          {"Tab", "Tab"},     {"", "Tab"},         {"Spaces", "Tab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        useSeparator(QString::fromLatin1(c.setting));
        EXPECT_EQ(TwoDayer().getColumnSeparator(), QString::fromLatin1(c.mode));
    }
}

TEST_F(TwoDayerModel, SmallSetters)
{
    TwoDayer table;
    table.setFileName(QStringLiteral("feat.2da"));
    // An empty name is ignored, so a table cannot lose its file name this way.
    table.setFileName(QString());
    EXPECT_EQ(table.getFileName(), QStringLiteral("feat.2da"));
    table.setType(QStringLiteral("3DA"));
    EXPECT_EQ(table.StrType(), QStringLiteral("3DA"));
    // The type is matched with its letter case: "3da" is not taken as 3DA and puts the table back
    // to 2DA.
    table.setType(QStringLiteral("3da"));
    EXPECT_EQ(table.StrType(), QStringLiteral("2DA"));
}

// Writes and reads treat bad indices differently: storing throws, while reading gives an empty
// text.
TEST_F(TwoDayerModel, BadIndicesAreRefused)
{
    TwoDayer table;
    EXPECT_THROW(table.setValue(-1, 0, QStringLiteral("x"), false), OutOfBoundsException);
    EXPECT_THROW(table.setValue(0, -1, QStringLiteral("x"), false), OutOfBoundsException);
    EXPECT_THROW(table.setColumnName(-1, QStringLiteral("x")), OutOfBoundsException);
    EXPECT_THROW(table.setDefaultValue(-1, QStringLiteral("x")), OutOfBoundsException);
    // A store of billions of cells is refused before anything is allocated.
    EXPECT_THROW(table.setValue(2000000000, 0, QStringLiteral("x"), false), OutOfBoundsException);
    EXPECT_THROW(table.setValue(0, 2000000000, QStringLiteral("x"), false), OutOfBoundsException);
    // The refused calls must leave nothing behind, so the table still has no rows after all of
    // them.
    EXPECT_EQ(table.getTotalRows(), 0);
    EXPECT_EQ(table.getValue(-1, -1, false), QString());
    EXPECT_EQ(table.getColumnName(-1), QString());
    EXPECT_EQ(table.getDefaultValue(-3), QString());
}

TEST_F(TwoDayerModel, ManyEditsKeepEveryCell)
{
    // Rewriting cells leaves dead text in the pool; compaction must keep the live cells.
    TwoDayer table;
    for (int pass = 0; pass < 40; ++pass) {
        // Each pass writes the same 200 cells, so of the 8000 texts stored only the last 200 are
        // live. The texts also get longer: row 0 takes 260 characters in pass 0 and 280 from pass
        // 10 on.
        for (qint32 r = 0; r < 200; ++r)
            table.setValue(r, r % 5, QStringLiteral("pass %1 row %2 ").arg(pass).arg(r).repeated(20), false);
    }
    for (qint32 r = 0; r < 200; ++r)
        EXPECT_EQ(table.getValue(r, r % 5, false), QStringLiteral("pass 39 row %1 ").arg(r).repeated(20));
}

} // namespace
} // namespace wg
