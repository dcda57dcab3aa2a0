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
const QByteArray kWeaponsWithDefaults = "2DA V2.0\nDEFAULT: ****\n   Name Cost\n0 Sword 15\n1 \"Long Bow\" ****";

TEST_F(TwoDayerWrite, WorkedExamples)
{
    struct Case {
        const char* what;
        const char* mode;
        QByteArray input;
        QByteArray output;
    };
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
    const Case cases[] = {
        {"plain", QStringLiteral("Sword"), "Sword", QStringLiteral("Sword")},
        {"empty cell becomes stars", QString(), "****", QStringLiteral("****")},
        {"inner blank is quoted", QStringLiteral("Long Bow"), "\"Long Bow\"", QStringLiteral("Long Bow")},
        {"leading blanks and inner blank", QStringLiteral("  a b"), "\"  a b\"", QStringLiteral("  a b")},
        {"tab is quoted", QStringLiteral("a\tb"), "\"a\tb\"", QStringLiteral("a\tb")},
        {"only blanks are quoted", QStringLiteral("   "), "\"   \"", QStringLiteral("   ")},
        {"line break becomes a blank", QStringLiteral("x\r\ny"), "\"x  y\"", QStringLiteral("x  y")},
        {"leading blank alone is dropped", QStringLiteral(" a"), " a", QStringLiteral("a")},
        {"trailing blank alone is dropped", QStringLiteral("a "), "a ", QStringLiteral("a")},
        {"quote inside stays", QStringLiteral("it\"s"), "it\"s", QStringLiteral("it\"s")},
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
        EXPECT_EQ(again.getValue(0, 2, false), QStringLiteral("7"));
    }
}

TEST_F(TwoDayerWrite, EmptiedCellKeepsColumns)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A B C\n0 a b c\n1 d e f\n"));
    table.setValue(1, 2, QString(), false);
    TwoDayer again;
    ASSERT_TRUE(readText(again, writeText(table)));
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
    table.setValue(0, 3, QStringLiteral("x"), false);
    TwoDayer again;
    ASSERT_TRUE(readText(again, writeText(table)));
    EXPECT_EQ(again.arrayColumnNames(), table.arrayColumnNames());
    EXPECT_TRUE(sameCells(table, again));
}

TEST_F(TwoDayerWrite, EncodingIsKept)
{
    TwoDayer latin;
    ASSERT_TRUE(readText(latin, "2DA V2.0\n\n   Name\n0 Caf\xE9 \x80"));
    EXPECT_EQ(writeText(latin), QByteArray("2DA\tV2.0\r\n\r\n\tName\t\r\n0\tCaf\xE9\t\x80"));

    TwoDayer utf8;
    ASSERT_TRUE(readText(utf8, "2DA V2.0\n\n   Name\n0 Caf\xC3\xA9"));
    EXPECT_EQ(writeText(utf8), QByteArray("2DA\tV2.0\r\n\r\n\tName\r\n0\tCaf\xC3\xA9"));

    // A character the code page lacks: the whole table goes out as UTF-8
    // rather than as a question mark.
    latin.setValue(0, 1, QStringLiteral(u"Ωmega"), false);
    EXPECT_EQ(writeText(latin), QByteArray("2DA\tV2.0\r\n\r\n\tName\t\r\n0\t\xCE\xA9mega\t\xE2\x82\xAC"));

    TwoDayer fresh;
    fresh.setColumnName(0, QStringLiteral("id"));
    fresh.setColumnName(1, QStringLiteral("Name"));
    fresh.setValue(0, 1, QStringLiteral(u"é"), false);
    EXPECT_EQ(fresh.textEncoding(), TwoDayer::TextEncoding::Utf8);
    EXPECT_TRUE(writeText(fresh).endsWith("\t\xC3\xA9"));
}

TEST_F(TwoDayerWrite, WriteReplacesTheFileAtOnce)
{
    const QString path = writeFile(QStringLiteral("weapons.2da"), "old contents");
    const QString link = root() + QStringLiteral("link.2da");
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
    EXPECT_FALSE(table.Write(FolderItem()));
    EXPECT_THROW((void)table.Write(FolderItem(root() + QStringLiteral("missing/folder/x.2da"))), IOException);
    QDir().mkpath(root() + QStringLiteral("taken.2da"));
    EXPECT_THROW((void)table.Write(FolderItem(root() + QStringLiteral("taken.2da"))), IOException);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("taken.2da")).isDir());
}

TEST_F(TwoDayerWrite, WriteAsksForAFile)
{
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
    EXPECT_EQ(readFile(path), QByteArray("2DA V2.0\r\n\r\nid\tName\tCost\r\n0\tSword\t15\r\n1\t\"Long Bow\"\t****\r\n"));
    TwoDayer again;
    ASSERT_TRUE(again.Read(FolderItem(path)));
    EXPECT_TRUE(sameCells(table, again));
}

TEST_F(TwoDayerWrite, WritingFixesTheBounds)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kWeapons));
    table.setValue(4, 1, QStringLiteral("x"), false);
    (void)writeText(table);
    EXPECT_EQ(table.totalLines(), 4);
    EXPECT_EQ(table.totalColumns(), 2);
}

} // namespace
} // namespace wg
