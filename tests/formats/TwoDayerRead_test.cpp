#include "TwoDayerTestSupport.h"

#include "support/ActingUser.h"
#include "support/RecordingProgressBar.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace wg {
namespace {

using TwoDayerRead = TwoDayerTest;

QStringList rowCells(const TwoDayer& table, qint32 row)
{
    QStringList cells;
    for (qint32 c = 0; c < table.storeColumnCount(); ++c)
        cells << table.getValue(row, c, false);
    while (!cells.isEmpty() && cells.last().isEmpty() && cells.size() > 1)
        cells.removeLast();
    return cells;
}

TEST_F(TwoDayerRead, HeaderLines)
{
    struct Case {
        QByteArray header;
        bool accepted;
        const char* type;
    };
    const Case cases[] = {
        {"2DA V2.0", true, "2DA"},
        {"2da V2.0", true, "2DA"},
        {"2DA V2.0 and any further text", true, "2DA"},
        {"2DA\tV2.0", true, "2DA"},
        {"3DA V2.0", true, "3DA"},
        {"3da\tv2.0", true, "3DA"},
        {"2DA  V2.0", false, "2DA"},
        {"2DAV2.0", false, "2DA"},
        {"2DA V1.0", false, "2DA"},
        {"2DA V2.", false, "2DA"},
        {"\xEF\xBB\xBF" "2DA V2.0", false, "2DA"},
        {"", false, "2DA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        TwoDayer table;
        const QByteArray file = c.header.isEmpty() ? QByteArray() : c.header + "\n\n   Name\n0 x\n";
        EXPECT_EQ(readText(table, file), c.accepted);
        EXPECT_EQ(table.StrType(), QString::fromLatin1(c.type));
        EXPECT_EQ(table.getTotalRows(), c.accepted ? 1 : 0);
        EXPECT_EQ(table.getTotalColumns(), c.accepted ? 2 : 0);
    }
}

TEST_F(TwoDayerRead, NamesAndDefaultsLines)
{
    struct Case {
        const char* what;
        QByteArray defaults;
        QByteArray names;
        QStringList expectedNames;
        QStringList expectedDefaults;
    };
    const Case cases[] = {
        {"names after two blanks", "", "  LABEL\tName", {QStringLiteral("id"), QStringLiteral("LABEL"), QStringLiteral("Name")}, {}},
        {"names from column 0", "", "LABEL Name", {QStringLiteral("LABEL"), QStringLiteral("Name")}, {}},
        {"trailing blanks make no name", "", "\tA B  \t", {QStringLiteral("id"), QStringLiteral("A"), QStringLiteral("B")}, {}},
        {"quotes mean nothing in names", "", " \"A B\"", {QStringLiteral("id"), QStringLiteral("\"A"), QStringLiteral("B\"")}, {}},
        {"defaults keep the keyword", "DEFAULT: ****", " A", {QStringLiteral("id"), QStringLiteral("A")}, {QStringLiteral("DEFAULT:"), QStringLiteral("****")}},
        {"no defaults", "", " A", {QStringLiteral("id"), QStringLiteral("A")}, {}},
        {"leading blank gives an empty default", " DEFAULT: ****", " A", {QStringLiteral("id"), QStringLiteral("A")},
         {QString(), QStringLiteral("DEFAULT:"), QStringLiteral("****")}},
        {"quoted default", "\"a b\" c", " A", {QStringLiteral("id"), QStringLiteral("A")}, {QStringLiteral("a b"), QStringLiteral("c")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer table;
        ASSERT_TRUE(readText(table, "2DA V2.0\n" + c.defaults + "\n" + c.names + "\n"));
        EXPECT_EQ(table.arrayColumnNames(), c.expectedNames);
        QStringList defaults = table.arrayDefaults();
        EXPECT_EQ(defaults, c.expectedDefaults);
    }
}

TEST_F(TwoDayerRead, RowLines)
{
    struct Case {
        QByteArray line;
        QStringList cells;
    };
    const Case cases[] = {
        {"5 Long  Sword 12", {"5", "Long", "Sword", "12"}},
        {"5 \"Long Sword\" 12", {"5", "Long Sword", "12"}},
        {"6 a \t b", {"6", "a", "b"}},
        {"3 \"\" 7", {"3", "", "7"}},
        {"4 \"abc", {"4", "abc"}},
        {"8 it\"s 9", {"8", "it\"s", "9"}},
        {"9 **** x", {"9", "****", "x"}},
        {"1 \"a\"b", {"1", "a", "b"}},
        {"1 \"a\"b c\"", {"1", "a", "b c"}},
        {"  \t2 x y \t ", {"2", "x", "y"}},
        {"7 \"a\t b\" c", {"7", "a\t b", "c"}},
        {"7 x \"", {"7", "x", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.line));
        TwoDayer table;
        ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A B C D E\n" + c.line));
        EXPECT_EQ(table.getTotalRows(), 1);
        QStringList cells;
        for (qint32 col = 0; col < c.cells.size(); ++col)
            cells << table.getValue(0, col, false);
        EXPECT_EQ(cells, c.cells);
        for (qint32 col = static_cast<qint32>(c.cells.size()); col < table.storeColumnCount(); ++col)
            EXPECT_EQ(table.getValue(0, col, false), QString()) << col;
    }
}

TEST_F(TwoDayerRead, LineEndsDoNotMatter)
{
    const QByteArray lf = "2DA V2.0\n\n   Name Cost\n0 a 1\n1 \"b c\" 2\n2 d 3";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    QByteArray mixed = "2DA V2.0\r\n\n   Name Cost\r0 a 1\r\n1 \"b c\" 2\n2 d 3";

    TwoDayer reference;
    ASSERT_TRUE(readText(reference, lf));
    ASSERT_EQ(reference.getTotalRows(), 3);
    const QByteArray variants[] = {crlf, cr, mixed, lf + "\n", crlf + "\r\n", cr + "\r"};
    for (const QByteArray& bytes : variants) {
        SCOPED_TRACE(show(bytes));
        TwoDayer table;
        ASSERT_TRUE(readText(table, bytes));
        EXPECT_TRUE(sameCells(reference, table));
        EXPECT_EQ(table.arrayColumnNames(), reference.arrayColumnNames());
    }
}

TEST_F(TwoDayerRead, EmptyLineLeavesEmptyRow)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Name\n0 a\n\n2 c\n\n\n"));
    EXPECT_EQ(table.getTotalRows(), 3);
    EXPECT_EQ(table.getValue(1, 0, false), QString());
    EXPECT_EQ(table.getValue(1, 1, false), QString());
    EXPECT_EQ(table.getValue(2, 1, false), QStringLiteral("c"));
}

TEST_F(TwoDayerRead, HeaderOnlyFile)
{
    TwoDayer table;
    EXPECT_TRUE(readText(table, "2DA V2.0"));
    EXPECT_EQ(table.getTotalRows(), 0);
    EXPECT_EQ(table.getTotalColumns(), 0);
    EXPECT_TRUE(table.arrayDefaults().isEmpty());
}

TEST_F(TwoDayerRead, ShortAndLongRows)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A B C\n0 a\n1 a b c d e\n"));
    EXPECT_EQ(rowCells(table, 0), QStringList({"0", "a"}));
    EXPECT_EQ(rowCells(table, 1), QStringList({"1", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(table.getTotalColumns(), 4);
    EXPECT_EQ(table.storeColumnCount(), 6);
}

TEST_F(TwoDayerRead, FromFileTakesItsName)
{
    const QString path = writeFile(QStringLiteral("tables/Feat.2da"), "2DA V2.0\n\n   Label\n0 Alertness\n");
    TwoDayer table;
    ASSERT_TRUE(table.Read(FolderItem(path)));
    EXPECT_EQ(table.getFileName(), QStringLiteral("Feat.2da"));
    EXPECT_EQ(table.getRowId(QStringLiteral("alertness")), 0);
}

TEST_F(TwoDayerRead, MissingFilesAreFalse)
{
    TwoDayer table;
    EXPECT_FALSE(table.Read(FolderItem()));
    EXPECT_FALSE(table.Read(FolderItem(root() + QStringLiteral("nothing.2da"))));
    EXPECT_TRUE(table.getFileName().isEmpty());
    QDir().mkpath(root() + QStringLiteral("folder.2da"));
    EXPECT_THROW((void)table.Read(FolderItem(root() + QStringLiteral("folder.2da"))), IOException);
    EXPECT_THROW((void)table.Read(FolderItem(QStringLiteral("/dev/zero"))), IOException);
}

TEST_F(TwoDayerRead, UnreadableFileRaises)
{
    const QString path = writeFile(QStringLiteral("locked.2da"), "2DA V2.0\n");
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    TwoDayer table;
    EXPECT_THROW((void)table.Read(FolderItem(path)), IOException);
}

// A table that is there but gives none says why, in every reader, never
// "not a 2DA table" or "not a regular file" for a file too big to read or a
// folder the user may not enter: the document's read, a reference
// version's, the compare's and the update scripts' all meet it.
TEST_F(TwoDayerRead, EveryRefusalNamesItsReason)
{
    const QByteArray table = "2DA V2.0\n\n   Label\n0 Alertness\n";
    const QString big = writeFile(QStringLiteral("big/spells.2da"), table);
    {
        // Sparse: 1 GiB and 5 bytes take no room on the disk.
        QFile file(big);
        ASSERT_TRUE(file.resize(TwoDayer::kMaxFileBytes + 5));
    }
    const QString closed = writeFile(QStringLiteral("closed/in.2da"), table);
    const QString pipe = root() + QStringLiteral("pipe.2da");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString folder = root() + QStringLiteral("folder.2da");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString junk = writeFile(QStringLiteral("junk.2da"), "no table here");
    struct Case {
        const char* name;
        QString path;
        QString told;  ///< %1: the path
        bool asUser;   ///< read as another user (the folder is root's, 0700)
    };
    const Case cases[] = {
        {"too big", big, QStringLiteral("2DA file %1 cannot be read: the file holds more than 1073741824 bytes"), false},
        {"in a folder the user cannot enter", closed, QStringLiteral("2DA file %1 cannot be opened: ") +
                                                        QString::fromLocal8Bit(std::strerror(EACCES)), true},
        {"a named pipe", pipe, QStringLiteral("2DA file %1 cannot be opened: it is not a regular file"), false},
        {"a folder", folder, QStringLiteral("2DA file %1 cannot be opened: it is a folder"), false},
        {"gone", root() + QStringLiteral("gone.2da"), QStringLiteral("2DA file %1 cannot be read: there is no such file"), false},
        {"no table", junk, QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table"), false},
    };
    ASSERT_TRUE(QFile::setPermissions(root() + QStringLiteral("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asUser && ::geteuid() != 0)
            continue;  // acting as another user needs root
        std::optional<ActingUser> acting;
        if (c.asUser) {
            acting.emplace(1001, 1001, std::vector<gid_t>{});
            ASSERT_TRUE(acting->ok());
        }
        TwoDayer forUser;
        EXPECT_EQ(forUser.ReadForUser(FolderItem(c.path)), QString(c.told).arg(c.path));
        // The plain reader raises the same reason for a file that is there.
        TwoDayer plain;
        if (c.path == junk || c.path.endsWith(QStringLiteral("gone.2da"))) {
            EXPECT_FALSE(plain.Read(FolderItem(c.path)));  // no table, nothing there: no exception
        } else {
            try {
                (void)plain.Read(FolderItem(c.path));
                ADD_FAILURE() << "read without a word";
            } catch (const IOException& e) {
                EXPECT_EQ(e.Message, QString(c.told).arg(c.path));
            }
        }
    }
    // Text past the limit from a device is refused with the same reason.
    TwoDayer fromDevice;
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    try {
        (void)fromDevice.Read(file);
        ADD_FAILURE() << "read without a word";
    } catch (const IOException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("2DA file %1 cannot be read: the file holds more than 1073741824 bytes").arg(big));
    }
}

TEST_F(TwoDayerRead, EncodingIsUtf8OrWindows1252)
{
    TwoDayer utf8;
    ASSERT_TRUE(readText(utf8, "2DA V2.0\n\n   Name\n0 Caf\xC3\xA9\n1 \xE2\x82\xAC"));
    EXPECT_EQ(utf8.textEncoding(), TwoDayer::TextEncoding::Utf8);
    EXPECT_EQ(utf8.getValue(0, 1, false), QStringLiteral(u"Café"));
    EXPECT_EQ(utf8.getValue(1, 1, false), QStringLiteral(u"€"));
    EXPECT_EQ(utf8.getColumnWidth(1), 4);

    TwoDayer latin;
    ASSERT_TRUE(readText(latin, "2DA V2.0\n\n   Name\n0 Caf\xE9\n1 \x80 \x81"));
    EXPECT_EQ(latin.textEncoding(), TwoDayer::TextEncoding::Windows1252);
    EXPECT_EQ(latin.getValue(0, 1, false), QStringLiteral(u"Café"));
    EXPECT_EQ(latin.getValue(1, 1, false), QStringLiteral(u"€"));
    EXPECT_EQ(latin.getValue(1, 2, false), QString(QChar(0x81)));
}

TEST_F(TwoDayerRead, ProgressFollowsTheStepTable)
{
    struct Case {
        qint32 rows;
        qint64 last;
        qint64 step;
    };
    // last is the index of the last line: header, defaults, names, rows.
    const Case cases[] = {{50, 52, 10}, {500, 502, 50}, {5000, 5002, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        QByteArray text = "2DA V2.0\n\n   Name\n";
        for (qint32 r = 0; r < c.rows; ++r)
            text += QByteArray::number(r) + " x\n";
        text.chop(1);
        RecordingProgressBar bar;
        TwoDayer table;
        table.setProgessBar(&bar);
        ASSERT_TRUE(readText(table, text));
        EXPECT_EQ(bar.maximum(), c.last);
        EXPECT_FALSE(bar.visible);
        ASSERT_FALSE(bar.values.empty());
        for (const qint64 v : bar.values)
            EXPECT_EQ(v % c.step, 0) << v;
        EXPECT_EQ(bar.values.front(), c.step);
        EXPECT_EQ(qint64(bar.values.size()), c.last / c.step);
    }
}

TEST_F(TwoDayerRead, RejectedFileHidesTheBar)
{
    RecordingProgressBar bar;
    TwoDayer table;
    table.setProgessBar(&bar);
    EXPECT_FALSE(readText(table, "not a table\n"));
    EXPECT_FALSE(bar.visible);
}

TEST_F(TwoDayerRead, ReadMemBlockAddsWithoutReset)
{
    TwoDayer table;
    ASSERT_TRUE(table.ReadMemBlock(MemoryBlock(QByteArray("2DA V2.0\n\n   Label\n0 Alpha\n"))));
    EXPECT_EQ(table.getValue(0, 1, false), QStringLiteral("Alpha"));
    EXPECT_FALSE(table.hasKeyedMaps());
    EXPECT_EQ(table.getRowId(QStringLiteral("Alpha")), -1);
    EXPECT_TRUE(table.getFileName().isEmpty());
    EXPECT_FALSE(table.ReadMemBlock(MemoryBlock(QByteArray("3DB V2.0\n"))));
}

TEST_F(TwoDayerRead, OldReaderTakesDefaultsOnlyAfterKeyword)
{
    const QString a = writeFile(QStringLiteral("a.2da"), "2DA V2.0\nDEFAULT: 5\n   Name Cost\n0 x 1\n");
    const QString b = writeFile(QStringLiteral("b.2da"), "2DA V2.0\n5 6\n   Name Cost\n0 \"x y\" 1\n");
    TwoDayer withKeyword;
    ASSERT_TRUE(withKeyword._Read_delete_open2DAFileOld(FolderItem(a)));
    EXPECT_EQ(withKeyword.arrayDefaults(), QStringList({"DEFAULT:", "5"}));
    TwoDayer without;
    ASSERT_TRUE(without._Read_delete_open2DAFileOld(FolderItem(b)));
    EXPECT_TRUE(without.arrayDefaults().isEmpty());
    EXPECT_EQ(without.getValue(0, 1, false), QStringLiteral("x y"));
}

// Damaged and hostile input: the reader answers false or keeps the whole rows,
// and never allocates what the bytes merely claim.
TEST_F(TwoDayerRead, DamagedInput)
{
    QByteArray manyNames = "2DA V2.0\n\n ";
    for (int i = 0; i < 20000; ++i)
        manyNames += "c ";
    manyNames += "\n";
    QByteArray wideThenTall = manyNames;
    for (int r = 0; r < 2000; ++r)
        wideThenTall += "1\n";

    QByteArray oneWideRow = "2DA V2.0\n\n   A\n0 ";
    oneWideRow += QByteArray(100000, 'x').replace("x", "x ");
    QByteArray wideRowThenMany = oneWideRow + "\n";
    for (int r = 0; r < 5000; ++r)
        wideRowThenMany += "1\n";

    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131 + 7) & 0xFF);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool result;
        qint32 maxRows;
    };
    const Case cases[] = {
        {"binary noise", binary, false, 0},
        {"header then binary", "2DA V2.0\n" + binary, true, 4096},
        {"NUL bytes in cells", QByteArray("2DA V2.0\n\n   A\n0 a\0b\n", 21), true, 1},
        {"many names, few rows", manyNames + "0 a\n", true, 1},
        {"many names, many rows", wideThenTall, false, 2000},
        {"one wide row", oneWideRow, true, 1},
        {"one wide row, then many short ones", wideRowThenMany, false, 5001},
        {"unclosed quotes everywhere", "2DA V2.0\n\"\n\"\n\"\"\"\"\"\n\"", true, 2},
        {"only line ends", "\r\n\r\n\n\r", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer table;
        EXPECT_EQ(readText(table, c.bytes), c.result);
        EXPECT_LE(table.getTotalRows(), c.maxRows);
        EXPECT_LE(qint64(table.getTotalRows()) * table.storeColumnCount(), TwoDayer::kMaxCells);
        // Whatever was kept can be written and read again.
        if (qint64(table.getTotalRows()) * table.storeColumnCount() < 1000000) {
            TwoDayer again;
            EXPECT_TRUE(readText(again, writeText(table)));
        }
    }
}

// A sparse table, hundreds of named columns and rows holding only their
// label, is a real table and reads whole, however small its file.
TEST_F(TwoDayerRead, SparseTablesReadWhole)
{
    QByteArray text = "2DA V2.0\n\n ";
    for (int c = 1; c <= 300; ++c)
        text += "C" + QByteArray::number(c) + ' ';
    text += '\n';
    for (int r = 0; r < 10000; ++r)
        text += QByteArray::number(r) + '\n';
    ASSERT_LT(text.size(), 60 * 1024);
    TwoDayer table;
    EXPECT_TRUE(readText(table, text));
    EXPECT_EQ(table.getTotalRows(), 10000);
    EXPECT_EQ(table.getValue(9999, 0, false), QStringLiteral("9999"));
    EXPECT_EQ(table.getValue(9999, 300, true), QString());
    EXPECT_EQ(table.getColumnName(300), QStringLiteral("C300"));
}

// A names or defaults line counts against the same budget as the cells:
// millions of names in a few megabytes are refused before they are stored,
// with false, never an exception.
TEST_F(TwoDayerRead, HugeNamesAndDefaultsLinesAreRefused)
{
    QByteArray names = "2DA V2.0\n\n ";
    names += QByteArray(10 * 1024 * 1024, 'c').replace("cc", "c ");
    names += "\n0 a\n";
    QByteArray defaults = "2DA V2.0\n";
    defaults += QByteArray(4 * 1024 * 1024, 'd').replace("dd", "d ");
    defaults += "\n   A\n0 a\n";
    for (const QByteArray* bytes : {&names, &defaults}) {
        TwoDayer table;
        bool result = true;
        EXPECT_NO_THROW(result = readText(table, *bytes));
        EXPECT_FALSE(result);
        EXPECT_LE(table.getTotalColumns(), 1);
        EXPECT_LE(table.arrayDefaults().size(), 2);
    }
}

} // namespace
} // namespace wg
