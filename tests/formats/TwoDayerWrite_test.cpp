/*
 * Feeds 2DA text to a table through readText, sometimes changes it, writes it to memory or to disk
 * and compares the exact bytes. Most tests then read the output into a second table, since a
 * written table must give back the same cells. The separator preference is shared state: SetUp
 * puts it on "Tab" before each test, so a test of the other mode sets "Space" itself before it
 * writes. Text the format cannot hold must raise UnsupportedFormatException and leave the old file
 * alone, while trouble with the path shows as IOException or a false result.
 */
#include "TwoDayerTestSupport.h"

#include "platform/RuntimeException.h"
#include "support/ScriptedDialogService.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace wg {
namespace {

using TwoDayerWrite = TwoDayerTest;

// Columns id, Name, Cost; widths 2, 8 and 4.
const QByteArray kWeapons = "2DA V2.0\n\n   Name Cost\n0 Sword 15\n1 \"Long Bow\" ****";
// Same cells as kWeapons plus one default. In "Space" mode "DEFAULT:" counts towards the width of
// column 0, so the rows start at position 10 (8 + 2) instead of 4 (2 + 2).
const QByteArray kWeaponsWithDefaults = "2DA V2.0\nDEFAULT: ****\n   Name Cost\n0 Sword 15\n1 \"Long Bow\" ****";

TEST_F(TwoDayerWrite, WorkedExamples)
{
    struct Case {
        const char* what;
        const char* mode;
        QByteArray input;
        QByteArray output;
    };
    // In "Space" mode a field is padded to its column's width plus two blanks, and the length is
    // taken without quotes. Name is 8 wide, so Sword gets 5 blanks and "Long Bow" gets 2 after its
    // closing quote, which pushes that row's next field two places right. Column 0's name is left
    // blank in the names line, and the last row ends without a line break.
    const Case cases[] = {
        {"tab", "Tab", kWeapons,
         "2DA\tV2.0\r\n"
         "\r\n"
         "\tName\tCost\r\n"
         "0\tSword\t15\r\n"
         "1\t\"Long Bow\"\t****"},
        {"space", "Space", kWeapons,
         "2DA V2.0\r\n"
         "\r\n"
         "    Name      Cost\r\n"
         "0   Sword     15\r\n"
         "1   \"Long Bow\"  ****"},
        {"tab with defaults", "Tab", kWeaponsWithDefaults,
         "2DA\tV2.0\r\n"
         "DEFAULT:\t****\t\r\n"
         "\tName\tCost\r\n"
         "0\tSword\t15\r\n"
         "1\t\"Long Bow\"\t****"},
        {"space with defaults", "Space", kWeaponsWithDefaults,
         "2DA V2.0\r\n"
         "DEFAULT:  ****      \r\n"
         "          Name      Cost\r\n"
         "0         Sword     15\r\n"
         "1         \"Long Bow\"  ****"},
        {"3DA in tab mode", "Tab", "3DA V2.0\n\n A\n0 x", "3DA\tV2.0\r\n\r\n\tA\r\n0\tx"},
        {"3DA in space mode", "Space", "3DA V2.0\n\n A\n0 x", "3DA V2.0\r\n\r\n    A\r\n0   x"},
        {"one default writes an empty defaults line", "Tab", "2DA V2.0\nDEFAULT:\n A\n0 x", "2DA\tV2.0\r\n\r\n\tA\r\n0\tx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSeparator(QString::fromLatin1(c.mode));
        TwoDayer table;
        ASSERT_TRUE(readText(table, c.input));
        const QByteArray written = writeText(table);
        EXPECT_EQ(written, c.output) << show(written);
    }
}

// With no cells there is neither a names line nor a row: only the header and the empty defaults
// line come out, each ended by CR LF. The same table gives both results, so the separator is
// looked up at the time of writing.
TEST_F(TwoDayerWrite, TableWithoutCells)
{
    TwoDayer table;
    EXPECT_EQ(writeText(table), QByteArray("2DA\tV2.0\r\n\r\n"));
    useSeparator(QStringLiteral("Space"));
    EXPECT_EQ(writeText(table), QByteArray("2DA V2.0\r\n\r\n"));
}

// How one cell is written and what reading the file again gives.
TEST_F(TwoDayerWrite, CellsSurviveWritingAndReading)
{
    struct Case {
        const char* what;
        QString cell;
        QByteArray field;
        QString readBack;
    };
    // A blank or tab anywhere in the cell brings the quotes; a double quote alone does not, so
    // it"s and 6" go out bare. The empty cell is the one whose text changes on the way: it comes
    // back as "****", since an empty field would let the next one slide into its place.
    const Case cases[] = {
        {"plain", QStringLiteral("Sword"), "Sword", QStringLiteral("Sword")},
        {"empty cell becomes stars", QString(), "****", QStringLiteral("****")},
        {"inner blank is quoted", QStringLiteral("Long Bow"), "\"Long Bow\"", QStringLiteral("Long Bow")},
        {"leading blanks and inner blank", QStringLiteral("  a b"), "\"  a b\"", QStringLiteral("  a b")},
        {"tab is quoted", QStringLiteral("a\tb"), "\"a\tb\"", QStringLiteral("a\tb")},
        {"only blanks are quoted", QStringLiteral("   "), "\"   \"", QStringLiteral("   ")},
        {"leading blank alone is quoted", QStringLiteral(" a"), "\" a\"", QStringLiteral(" a")},
        {"trailing blank alone is quoted", QStringLiteral("a "), "\"a \"", QStringLiteral("a ")},
        {"leading tab alone is quoted", QStringLiteral("\ta"), "\"\ta\"", QStringLiteral("\ta")},
        {"quote inside stays", QStringLiteral("it\"s"), "it\"s", QStringLiteral("it\"s")},
        {"quote at the end stays", QStringLiteral("6\""), "6\"", QStringLiteral("6\"")},
        {"stars and non-ASCII", QStringLiteral(u"*é€*"), "*\xC3\xA9\xE2\x82\xAC*", QStringLiteral(u"*é€*")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer table;
        ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Name Cost\n0 x 7\n"));
        table.setValue(0, 1, c.cell, false);
        const QByteArray written = writeText(table);
        EXPECT_EQ(written, "2DA\tV2.0\r\n\r\n\tName\tCost\r\n0\t" + c.field + "\t7") << show(written);
        TwoDayer again;
        ASSERT_TRUE(readText(again, written));
        EXPECT_EQ(again.getValue(0, 1, false), c.readBack);
        // The neighbour is checked too, because a field that split at a blank would push 7 out of
        // column 2.
        EXPECT_EQ(again.getValue(0, 2, false), QStringLiteral("7"));
    }
}

// The format has no escape for a double quote, nor any way to put a line
// break in a row: such a cell is refused, naming its row and column, and the
// file is left as it was.
TEST_F(TwoDayerWrite, CellsThatCannotReadBackAreRefused)
{
    const QString path = writeFile(QStringLiteral("weapons.2da"), "old contents");
    // Three kinds of cell: a double quote at the start, a double quote together with a blank or
    // tab, and a line break of any form. Compare 6" in the test above, which is accepted because
    // its quote is neither first nor next to a blank in the same cell.
    const QString cells[] = {
        QStringLiteral("\"Big Sword\""), QStringLiteral("6\" blade"), QStringLiteral("\"Hello"), QStringLiteral("\""),
        QStringLiteral("\"x\""),          QStringLiteral("a \"b\""),  QStringLiteral("a\t\""), QStringLiteral("x\r\ny"),
        QStringLiteral("x\ny"),           QStringLiteral("x\r"),
    };
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        TwoDayer table;
        ASSERT_TRUE(readText(table, kWeapons));
        table.setValue(1, 1, cell, false);
        try {
            (void)table.Write(FolderItem(path));
            ADD_FAILURE() << "the table was written";
        } catch (const UnsupportedFormatException& e) {
            EXPECT_TRUE(e.Message.contains(QStringLiteral("row 1, column 1 (\"Name\")"))) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QStringLiteral("Nothing was written"))) << e.Message.toStdString();
        }
        EXPECT_EQ(readFile(path), QByteArray("old contents"));
        EXPECT_THROW((void)table.WriteMemBlock(), UnsupportedFormatException);
    }
    // A single entry shows that the refused writes left no half-written or temporary file beside
    // the old one.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList{QStringLiteral("weapons.2da")});

    // A column name is written as it stands, so it may hold no blank or tab;
    // a default follows the cells' rules.
    TwoDayer named;
    ASSERT_TRUE(readText(named, kWeaponsWithDefaults));
    named.setColumnName(2, QStringLiteral("Base Cost"));
    EXPECT_THROW((void)named.Write(FolderItem(path)), UnsupportedFormatException);
    TwoDayer defaults;
    ASSERT_TRUE(readText(defaults, kWeaponsWithDefaults));
    defaults.setDefaultValue(1, QStringLiteral("\"a b\""));
    EXPECT_THROW((void)defaults.Write(FolderItem(path)), UnsupportedFormatException);
    EXPECT_EQ(readFile(path), QByteArray("old contents"));
}

// Random tables of blanks, tabs, quotes, stars and non-ASCII text: whatever
// is written reads back cell for cell, in either encoding and either mode;
// the rest is refused.
TEST_F(TwoDayerWrite, RandomCellsReadBackOrAreRefused)
{
    const QString pieces[] = {QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\""), QStringLiteral("*"),
                              QStringLiteral(u"é"), QStringLiteral(u"€"), QStringLiteral("a"), QStringLiteral("****")};
    // A fixed start value gives the same 400 tables on every run, so a round number in a failure
    // message is enough to find the table again.
    quint64 state = 34;
    const auto next = [&state](quint32 bound) {
        // The multiplication wraps modulo 2^64, which is well defined for unsigned types. The
        // result is taken from the upper 31 bits because the low bits of such a generator repeat
        // after short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<quint32>(state >> 33) % bound;
    };
    int written = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // Four rounds cover each pairing: 0 is Tab with UTF-8, 1 Space with UTF-8, 2 Tab with
        // Windows-1252, 3 Space with Windows-1252. The lone \xE9 byte only fixes the encoding at
        // reading; the loop below overwrites its cell.
        useSeparator(round % 2 ? QStringLiteral("Space") : QStringLiteral("Tab"));
        TwoDayer table;
        ASSERT_TRUE(readText(table, round % 4 < 2 ? QByteArray("2DA V2.0\n\n   A B C\n") : QByteArray("2DA V2.0\n\n   A B C\n0 \xE9")));
        for (qint32 r = 0; r < 3; ++r) {
            for (qint32 c = 0; c < 4; ++c) {
                QString cell;
                // Zero to two pieces in the first 200 rounds, up to four later. Length 0 makes an
                // empty cell, and longer cells meet the refused mixtures more often.
                const quint32 length = next(round < 200 ? 3 : 5);
                for (quint32 k = 0; k < length; ++k)
                    cell += pieces[next(8)];
                table.setValue(r, c, cell, false);
            }
        }
        QByteArray bytes;
        try {
            bytes = writeText(table);
        } catch (const UnsupportedFormatException&) {
            ++refused;
            continue;
        }
        ++written;
        TwoDayer again;
        ASSERT_TRUE(readText(again, bytes));
        ASSERT_TRUE(sameCells(table, again)) << "round " << round << "\n" << show(bytes);
    }
    // Without these bounds the test would also pass if the writer refused every table, or none.
    EXPECT_GT(written, 50);
    EXPECT_GT(refused, 50);
}

// Defaults keep their places: an empty one between others is written "".
TEST_F(TwoDayerWrite, EmptyDefaultsKeepTheirPlaces)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\nDEFAULT: \"\" c\n   A B\n0 a b\n"));
    // Entry 0 is the word "DEFAULT:" itself, so the default of column n sits at index n.
    ASSERT_EQ(table.arrayDefaults(), (QStringList{QStringLiteral("DEFAULT:"), QString(), QStringLiteral("c")}));
    const QByteArray written = writeText(table);
    EXPECT_TRUE(written.contains("DEFAULT:\t\"\"\tc\r\n")) << show(written);
    TwoDayer again;
    ASSERT_TRUE(readText(again, written));
    EXPECT_EQ(again.arrayDefaults(), table.arrayDefaults());

    table.setDefaultValue(1, QStringLiteral(" x"));
    TwoDayer blanks;
    ASSERT_TRUE(readText(blanks, writeText(table)));
    EXPECT_EQ(blanks.getDefaultValue(1), QStringLiteral(" x"));
    EXPECT_EQ(blanks.getDefaultValue(2), QStringLiteral("c"));
}

TEST_F(TwoDayerWrite, EmptiedCellKeepsColumns)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A B C\n0 a b c\n1 d e f\n"));
    table.setValue(1, 2, QString(), false);
    TwoDayer again;
    ASSERT_TRUE(readText(again, writeText(table)));
    // Passing true makes "****" read as empty text. The cell was written as stars, which is what
    // holds f in column 3.
    EXPECT_EQ(again.getValue(1, 2, true), QString());
    EXPECT_EQ(again.getValue(1, 3, false), QStringLiteral("f"));
    EXPECT_TRUE(sameCells(table, again));
}

TEST_F(TwoDayerWrite, ColumnsWithoutProperNames)
{
    struct Case {
        const char* what;
        QByteArray input;
        QByteArray output;
    };
    // Under a named column a missing cell is filled with "****", but past the names a short row
    // simply ends: with only A named, row 1 stays "1, b" although row 0 has four cells. A row with
    // nothing at all is written as "****" in column 0, so that it does not become a blank line.
    const Case cases[] = {
        {"a later column named id keeps its name", "2DA V2.0\n\n   A id B\n0 a 5 b",
         "2DA\tV2.0\r\n\r\n\tA\tid\tB\r\n0\ta\t5\tb"},
        {"extra cells past the names are kept", "2DA V2.0\n\n   A\n0 a x \"y z\"\n1 b",
         "2DA\tV2.0\r\n\r\n\tA\t\r\n0\ta\tx\t\"y z\"\r\n1\tb"},
        {"names without cells are kept", "2DA V2.0\n\n   A B C\n0 a\n1 b",
         "2DA\tV2.0\r\n\r\n\tA\tB\tC\r\n0\ta\t****\t****\r\n1\tb\t****\t****"},
        {"a names line of stars keeps its place", "2DA V2.0\n\n   A **** B\n0 a x b",
         "2DA\tV2.0\r\n\r\n\tA\t****\tB\r\n0\ta\tx\tb"},
        {"no names: every cell is kept", "2DA V2.0\n\n\n0 a\n1 b c", "2DA\tV2.0\r\n\r\n\t\r\n0\ta\r\n1\tb\tc"},
        {"label column alone", "2DA V2.0\n\n \n0\n1", "2DA\tV2.0\r\n\r\n\t\r\n0\r\n1"},
        {"rows with nothing at all keep their place", "2DA V2.0\n\n\n\n\n\"\"", "2DA\tV2.0\r\n\r\n\t\r\n****\r\n****\r\n****"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer table;
        ASSERT_TRUE(readText(table, c.input));
        const QByteArray written = writeText(table);
        EXPECT_EQ(written, c.output) << show(written);
        TwoDayer again;
        ASSERT_TRUE(readText(again, written));
        EXPECT_TRUE(sameCells(table, again));
    }
}

TEST_F(TwoDayerWrite, SpaceModeNeverJoinsFields)
{
    // Defaults read after the names once cut the width entries; every field
    // must still be followed by at least one blank.
    useSeparator(QStringLiteral("Space"));
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\nd d\n   A LongColumnName\n0 a\n"));
    // The names id, A and LongColumnName take columns 0 to 2, so this cell lies in a column with
    // no name to give it a width, and column 2 before it is empty.
    table.setValue(0, 3, QStringLiteral("x"), false);
    TwoDayer again;
    ASSERT_TRUE(readText(again, writeText(table)));
    EXPECT_EQ(again.arrayColumnNames(), table.arrayColumnNames());
    EXPECT_TRUE(sameCells(table, again));
}

TEST_F(TwoDayerWrite, EncodingIsKept)
{
    TwoDayer latin;
    // \xE9 followed by a blank is not valid UTF-8, so the table counts as Windows-1252 and is
    // written back in it. The second cell has no column name, hence the tab that ends the names
    // line.
    ASSERT_TRUE(readText(latin, "2DA V2.0\n\n   Name\n0 Caf\xE9 \x80"));
    EXPECT_EQ(writeText(latin), QByteArray("2DA\tV2.0\r\n\r\n\tName\t\r\n0\tCaf\xE9\t\x80"));

    TwoDayer utf8;
    ASSERT_TRUE(readText(utf8, "2DA V2.0\n\n   Name\n0 Caf\xC3\xA9"));
    EXPECT_EQ(writeText(utf8), QByteArray("2DA\tV2.0\r\n\r\n\tName\r\n0\tCaf\xC3\xA9"));

    // A character the code page lacks is refused, naming the cell, rather
    // than changing the bytes of every untouched cell; nothing is written.
    const QString path = root() + QStringLiteral("latin.2da");
    writeFile(QStringLiteral("latin.2da"), "old");
    latin.setValue(0, 1, QStringLiteral(u"Ωmega"), false);
    try {
        (void)latin.Write(FolderItem(path));
        ADD_FAILURE() << "no refusal";
    } catch (const UnsupportedFormatException& e) {
        EXPECT_EQ(e.Message, QStringLiteral(u"The 2DA table cannot be saved: the cell in row 0, column 1 (\"Name\") "
                                            u"holds \"Ωmega\", with characters the table's Windows-1252 text cannot "
                                            u"store. Nothing was written."));
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_THROW((void)writeText(latin), UnsupportedFormatException);
    latin.setColumnName(1, QStringLiteral(u"Naïve"));
    latin.setValue(0, 1, QStringLiteral(u"Caf\u00e9"), false);
    EXPECT_EQ(writeText(latin), QByteArray("2DA\tV2.0\r\n\r\n\tNa\xEFve\t\r\n0\tCaf\xE9\t\x80"));
    latin.setColumnName(1, QStringLiteral(u"Ωname"));
    EXPECT_THROW((void)writeText(latin), UnsupportedFormatException);

    // A table built in code was never read from bytes, and its encoding is UTF-8.
    TwoDayer fresh;
    fresh.setColumnName(0, QStringLiteral("id"));
    fresh.setColumnName(1, QStringLiteral("Name"));
    fresh.setValue(0, 1, QStringLiteral(u"é"), false);
    EXPECT_EQ(fresh.textEncoding(), TwoDayer::TextEncoding::Utf8);
    EXPECT_TRUE(writeText(fresh).endsWith("\t\xC3\xA9"));
}

// A Windows-1252 table whose only non-UTF-8 bytes lie where the writer
// leaves them out (column 0's name, a lone default): its written bytes would
// pass for UTF-8, so it is written as UTF-8 and reads back the same cells.
TEST_F(TwoDayerWrite, EncodingHoldsWhenDroppedPartsHeldTheOnlyWindows1252Bytes)
{
    // The literals are split before the "a" because a hex escape takes every hex digit that
    // follows, and \xA9a would be one escape. Written as Windows-1252, the cell would be the bytes
    // C3 A9 61 and would read back as "éa"; as UTF-8 its two accented characters take four bytes
    // and survive.
    const QByteArray inputs[] = {
        "2DA V2.0\n\n\xE9 Name\n0 \xC3\xA9" "a\n",
        "2DA V2.0\n\xE9\n   Name\n0 \xC3\xA9" "a\n",
    };
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(show(input));
        TwoDayer table;
        ASSERT_TRUE(readText(table, input));
        ASSERT_EQ(table.textEncoding(), TwoDayer::TextEncoding::Windows1252);
        ASSERT_EQ(table.getValue(0, 1, false), QStringLiteral(u"Ã©a"));
        const QString path = root() + QStringLiteral("written.2da");
        ASSERT_TRUE(table.Write(FolderItem(path)));
        TwoDayer again;
        ASSERT_TRUE(again.Read(FolderItem(path)));
        EXPECT_EQ(again.getValue(0, 1, false), QStringLiteral(u"Ã©a"));
        EXPECT_TRUE(sameCells(table, again));
        TwoDayer fromMemory;
        ASSERT_TRUE(readText(fromMemory, writeText(table)));
        EXPECT_TRUE(sameCells(table, fromMemory));
    }
}

TEST_F(TwoDayerWrite, WriteReplacesTheFileAtOnce)
{
    const QString path = writeFile(QStringLiteral("weapons.2da"), "old contents");
    const QString link = root() + QStringLiteral("link.2da");
    // A hard link gives the old file a second name. The leading :: is needed because the local
    // variable hides the function.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    TwoDayer table;
    ASSERT_TRUE(readText(table, kWeapons));
    ASSERT_TRUE(table.Write(FolderItem(path)));
    EXPECT_EQ(readFile(path), QByteArray("2DA\tV2.0\r\n\r\n\tName\tCost\r\n0\tSword\t15\r\n1\t\"Long Bow\"\t****"));
    // The new text went to a new file renamed over the old: the old file,
    // still reachable through its second link, was never truncated.
    EXPECT_EQ(readFile(link), QByteArray("old contents"));
}

TEST_F(TwoDayerWrite, WriteFailures)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kWeapons));
    // An empty item is answered with false and no exception. A missing parent folder, or a folder
    // already standing under the file's name, throws instead.
    EXPECT_FALSE(table.Write(FolderItem()));
    EXPECT_THROW((void)table.Write(FolderItem(root() + QStringLiteral("missing/folder/x.2da"))), IOException);
    QDir().mkpath(root() + QStringLiteral("taken.2da"));
    EXPECT_THROW((void)table.Write(FolderItem(root() + QStringLiteral("taken.2da"))), IOException);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("taken.2da")).isDir());
}

TEST_F(TwoDayerWrite, WriteAsksForAFile)
{
    // The scripted dialog service is shared by the tests, so it is reset before use and again at
    // the end. With no answer queued, Write gives false.
    auto& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    TwoDayer table;
    table.setValue(0, 0, QStringLiteral("0"), false);
    EXPECT_FALSE(table.Write());
    EXPECT_EQ(table.getFileName(), QStringLiteral("somename.2da"));

    const QString path = root() + QStringLiteral("chosen.2da");
    dialogs.answer(QVariant(path));
    EXPECT_TRUE(table.Write());
    EXPECT_TRUE(QFile::exists(path));
    dialogs.reset();
}

TEST_F(TwoDayerWrite, RetiredWriterEndsEveryLine)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kWeapons));
    const QString path = root() + QStringLiteral("backup.2da");
    table.backuponlysave2DAFile(FolderItem(path));
    // Unlike Write, this writer puts a blank in the header, names column 0 and ends the last row
    // with CR LF.
    EXPECT_EQ(readFile(path), QByteArray("2DA V2.0\r\n\r\nid\tName\tCost\r\n0\tSword\t15\r\n1\t\"Long Bow\"\t****\r\n"));
    TwoDayer again;
    ASSERT_TRUE(again.Read(FolderItem(path)));
    EXPECT_TRUE(sameCells(table, again));

    // The backup never splits a row: line breaks in a cell become blanks.
    table.setValue(0, 1, QStringLiteral("a\r\nb"), false);
    // CR and LF each become one blank, giving two between a and b, and the blanks then bring the
    // quotes. Write would refuse the same cell.
    table.backuponlysave2DAFile(FolderItem(path));
    EXPECT_TRUE(readFile(path).contains("\r\n0\t\"a  b\"\t15\r\n")) << show(readFile(path));
}

TEST_F(TwoDayerWrite, WritingFixesTheBounds)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kWeapons));
    table.setValue(4, 1, QStringLiteral("x"), false);
    (void)writeText(table);
    // Both bounds are highest indexes, not counts: rows 0 to 4 and columns 0 to 2.
    EXPECT_EQ(table.totalLines(), 4);
    EXPECT_EQ(table.totalColumns(), 2);
}

} // namespace
} // namespace wg
