#include "TwoDayerTestSupport.h"

#include "formats/UpdateInterpreter.h"
#include "formats/UpdateScriptTarget.h"
#include "platform/RuntimeException.h"
#include "support/ScriptedDialogService.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>

namespace wg {
namespace {

// Five rows, 0 to 4, and four columns counting the row label: Label is column 1, Name 2, Flags 3.
// Row 2 has stars for its flags, so SETBIT can be tried on a cell without a number.
const QByteArray kSpells = "2DA V2.0\n\n   Label Name Flags\n"
                           "0 Acid 100 0x01\n"
                           "1 Bless 101 0x05\n"
                           "2 Cure 102 ****\n"
                           "3 Daze 103 0x00\n"
                           "4 Fire 104 0x01\n";

// Joins the lines with a bare CR and adds none at the end, so the position in the list, counted
// from 1, is the line number that failure messages give.
QString script(std::initializer_list<const char*> lines)
{
    QStringList list;
    for (const char* l : lines)
        list << QString::fromUtf8(l);
    return list.join(u'\r');
}

// Runs scripts in mode "Batch" with the reference folder "ref" and the
// assembly folder "out" under the test's root.
class TableHost;

// Also the fixture of the tests for mode "Document", which give the interpreter a host and mostly
// take its target folder away.
class UpdateInterpreterBatch : public TwoDayerTest {
protected:
    // The base class comes first because the paths below hang on its root(). Only the reference
    // folder gets a table; the assembly folder starts empty, so the first USE has to take the
    // reference copy.
    void SetUp() override
    {
        TwoDayerTest::SetUp();
        writeFile(QStringLiteral("ref/spells.2da"), kSpells);
        QDir().mkpath(root() + QStringLiteral("out"));
        interpreter.setTargetFolder(FolderItem(root() + QStringLiteral("ref/")));
        interpreter.setAssemblyFolder(FolderItem(root() + QStringLiteral("out/")));
        ScriptedDialogService::installed().reset();
    }
    // Runs the lines after "USE: spells.2da" and gives the resulting table.
    TwoDayer& run(const QString& text)
    {
        interpreter.setRawScript(QStringLiteral("USE: spells.2da\r") + text);
        interpreter.Run(QStringLiteral("Batch"));
        TwoDayer* table = interpreter.cachedTable(QStringLiteral("spells.2da"));
        EXPECT_NE(table, nullptr);
        return *table;
    }
    // Looks the table up again at each call and returns a readable text when it is not cached, so
    // a comparison fails with a message instead of following a null pointer.
    QString cell(const QString& row, const QString& column)
    {
        TwoDayer* table = interpreter.cachedTable(QStringLiteral("spells.2da"));
        return table ? table->getValue(row.toInt(), column, false) : QStringLiteral("<no table>");
    }
    // Runs `lines` in `mode` with spells.2da open in a window of `host` (a fresh
    // copy of it also in the assembly folder) and gives the table the mode
    // changed: the window's in "Document", the batch copy in "Batch".
    TwoDayer* runInMode(const char* mode, TableHost& host, std::initializer_list<const char*> lines);
    // One interpreter serves the whole test, so tables cached by one run are still there, edits
    // included, for the next.
    UpdateInterpreter interpreter;
};

TEST_F(UpdateInterpreterBatch, CommandLinesIgnoreCaseAndBlanks)
{
    // The row ends at the first comma and the column at the first " to ", so the last line stores
    // "a, b to c" whole. Lines whose text before the colon is no command, or that have no colon,
    // are passed over: row 3 keeps Daze.
    TwoDayer& t = run(script({"  Set : 1,Label to One", "sEt:2,Name to Two", "# note: check this",
                              "#: SET: 3,Label to nothing", "Hello world", "set: 4, Label to a, b to c"}));
    EXPECT_EQ(t.getValue(1, 1, false), u"One");
    EXPECT_EQ(t.getValue(2, 2, false), u"Two");
    EXPECT_EQ(t.getValue(3, 1, false), u"Daze");
    EXPECT_EQ(t.getValue(4, 1, false), u"a, b to c");
}

TEST_F(UpdateInterpreterBatch, UseNamesTheSameTableInAnyCase)
{
    interpreter.setRawScript(script({"USE:spells.2da", "SET: 0,Label to First", "  use : Spells.2DA  ",
                                     "SET: 1,Label to Second"}));
    interpreter.Run(QStringLiteral("Batch"));
    // The second USE, in other letters, finds the table already cached. Had it loaded a second
    // copy, the two edits would be spread over two tables and one would be lost on saving.
    EXPECT_EQ(interpreter.cachedTableCount(), 1);
    EXPECT_EQ(cell(QStringLiteral("0"), QStringLiteral("Label")), u"First");
    EXPECT_EQ(cell(QStringLiteral("1"), QStringLiteral("Label")), u"Second");
    // One file in the assembly folder, never a second spelling.
    const QStringList written = QDir(root() + QStringLiteral("out")).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first().compare(u"spells.2da", Qt::CaseInsensitive), 0);
    // The reference folder is only read from; results go to the assembly folder.
    EXPECT_EQ(readFile(root() + QStringLiteral("ref/spells.2da")), kSpells);
}

TEST_F(UpdateInterpreterBatch, CurrentRow)
{
    run(script({"SetRow: 3", "set: currow, Label to Fireball", "SET: currow, Name to 999"}));
    EXPECT_EQ(cell(QStringLiteral("3"), QStringLiteral("Label")), u"Fireball");
    EXPECT_EQ(cell(QStringLiteral("3"), QStringLiteral("Name")), u"999");

    // APPENDROW makes the new row current; USE clears the current row, so
    // "currow" then names no row and changes nothing.
    TwoDayer& t = run(script({"APPENDROW:", "SET: currow, Label to New", "USE: spells.2da",
                              "SET: currow, Label to Lost"}));
    // The table is still the one cached by the first run: five rows plus the one APPENDROW added,
    // which is row 5.
    EXPECT_EQ(t.getTotalRows(), 6);
    EXPECT_EQ(t.getValue(5, 1, false), u"New");
    for (qint32 r = 0; r < t.getTotalRows(); ++r)
        EXPECT_NE(t.getValue(r, 1, false), u"Lost");
}

TEST_F(UpdateInterpreterBatch, SetPadsBeyondTheLastRowAndSetsEmptyValues)
{
    // SET on row 8 of a five-row table first adds rows 5 to 7, each labelled with its own index
    // and filled with "padding". A SET without " to " stores empty text.
    TwoDayer& t = run(script({"SET: 8,Label to x", "SET: 0,Label"}));
    ASSERT_EQ(t.getTotalRows(), 9);
    for (qint32 r = 5; r < 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.getValue(r, 0, false), QString::number(r));
        EXPECT_EQ(t.getValue(r, 1, false), u"padding");
    }
    EXPECT_EQ(t.getValue(8, 1, false), u"x");
    EXPECT_EQ(t.getValue(0, 1, false), u"");
}

TEST_F(UpdateInterpreterBatch, TalkTableValues)
{
    struct Case { const char* line; const char* stored; };
    // SETCUSTOMVAL adds 16777216 unless the number is already above it: 100 becomes 16777316, -3
    // becomes 16777213, and 16777217 stays. SETDIALOGVAL takes the same amount off, but only from
    // numbers above it, so exactly 16777216 is left alone. Stars pass through untouched.
    const Case cases[] = {
        {"SETCUSTOMVAL: 3,Name to 100", "16777316"},
        {"SETCUSTOMVAL: 3,Name to 0", "16777216"},
        {"SETCUSTOMVAL: 3,Name to -3", "16777213"},
        {"SETCUSTOMVAL: 3,Name to ****", "****"},
        {"SETCUSTOMVAL: 3,Name to 16777217", "16777217"},
        {"SETDIALOGVAL: 3,Name to 16777316", "100"},
        {"SETDIALOGVAL: 3,Name to 100", "100"},
        {"SETDIALOGVAL: 3,Name to 16777216", "16777216"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No save between the cases: each one overwrites the same cell of the cached table, so
        // none depends on the value before it.
        run(QString::fromUtf8(c.line));
        EXPECT_EQ(cell(QStringLiteral("3"), QStringLiteral("Name")), QString::fromUtf8(c.stored));
    }
    // SETDIALOGVAL neither moves the current row nor appends rows.
    TwoDayer& t = run(script({"SETROW: 1", "SETDIALOGVAL: 2,Name to 5", "SETDIALOGVAL: 40,Name to 5",
                              "SET: currow, Label to Here"}));
    // Row 1 is still current after the SETDIALOGVAL on row 2. The one on row 40 finds no such row
    // in mode "Batch" and adds none.
    EXPECT_EQ(t.getValue(1, 1, false), u"Here");
    EXPECT_EQ(t.getTotalRows(), 5);
}

TEST(UpdateInterpreterOffsets, ConvertOffset)
{
    // Both directions compare with "greater than", so 16777216 itself is the edge: with "custom",
    // in any case, it is still raised, to 33554432, and without it the number is not lowered to 0.
    EXPECT_EQ(UpdateInterpreter::ConvertOffset(5, QStringLiteral("Custom")), 16777216 + 5);
    EXPECT_EQ(UpdateInterpreter::ConvertOffset(16777216, QStringLiteral("custom")), 2 * 16777216);
    EXPECT_EQ(UpdateInterpreter::ConvertOffset(16777217, QStringLiteral("Custom")), 16777217);
    EXPECT_EQ(UpdateInterpreter::ConvertOffset(16777216 + 5, QString()), 5);
    EXPECT_EQ(UpdateInterpreter::ConvertOffset(16777216, QString()), 16777216);
    EXPECT_EQ(UpdateInterpreter::ConvertOffset(5, QString()), 5);
}

TEST_F(UpdateInterpreterBatch, SetBit)
{
    struct Case { const char* line; const char* row; const char* stored; };
    // Bits count from 1, so bit 3 is worth 4: 0x01 becomes 0x05. Clearing bit 1 of 0x05 leaves
    // 0x04, and stars count as 0. Bit 0 does not exist and 2 is no bit value, so those two lines
    // leave 0x01 as it was.
    const Case cases[] = {
        {"SETBIT: 0,Flags with 3 to 1", "0", "0x05"},
        {"SETBIT: 1,Flags with 1 to 0", "1", "0x04"},
        {"SETBIT: 2,Flags with 3 to 1", "2", "0x04"},
        {"SETBIT: 4,Flags with 3 to 2", "4", "0x01"},
        {"SETBIT: 4,Flags with 0 to 1", "4", "0x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        run(QString::fromUtf8(c.line));
        EXPECT_EQ(cell(QString::fromUtf8(c.row), QStringLiteral("Flags")), QString::fromUtf8(c.stored));
    }
    // SETBIT makes its row current.
    run(script({"SETBIT: 3,Flags with 2 to 1", "SET: currow, Label to Bit"}));
    EXPECT_EQ(cell(QStringLiteral("3"), QStringLiteral("Flags")), u"0x02");
    EXPECT_EQ(cell(QStringLiteral("3"), QStringLiteral("Label")), u"Bit");
}

TEST_F(UpdateInterpreterBatch, VoidAndPadRanges)
{
    struct Case { const char* line; int rows; QList<int> voided; };
    // PAD takes the last number as the row that must exist: "2 to 6" leaves rows 0 to 6, seven in
    // all, and a row already present adds nothing. A VOID range that runs backwards is empty.
    const Case cases[] = {
        {"VOID: 1 to 3", 5, {1, 2, 3}},
        {"VOID: 2", 5, {2}},
        {"VOID: 3 to 1", 5, {}},
        {"VOID: none", 5, {}},     // no number: no row, not row 0
        {"VOID: 2 TO 2", 5, {2}},
        {"PAD: 3", 5, {}},
        {"PAD: 7", 8, {}},
        {"PAD: 2 to 6", 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TwoDayer& t = run(QString::fromUtf8(c.line));
        EXPECT_EQ(t.getTotalRows(), c.rows);
        for (qint32 r = 0; r < 5; ++r) {
            const bool voided = c.voided.contains(r);
            // Compares both ways: a listed row must be void and an unlisted one must not be, so a
            // range one row too long fails as well.
            EXPECT_EQ(t.getValue(r, 1, false) == u"****", voided) << "row " << r;
        }
        for (qint32 r = 5; r < t.getTotalRows(); ++r)
            EXPECT_EQ(t.getValue(r, 1, false), u"padding") << "row " << r;
        // The order matters. Saving empties the cache but writes the changed table to the assembly
        // folder, so the fresh copy has to be put there afterwards for the next USE to read it.
        interpreter.Batch2DADictSave();
        writeFile(QStringLiteral("out/spells.2da"), kSpells);
    }
}

TEST_F(UpdateInterpreterBatch, ColumnsAndRenumber)
{
    writeFile(QStringLiteral("ref/gaps.2da"), "2DA V2.0\n\n   Label\n0 a\n1 b\n5 c\n6 d\n");
    // ADDCOLUMN uses the first word only, so "extra" is dropped, while FILLCOLUMN takes everything
    // after its first " to ". RENUMBER turns the labels 0, 1, 5, 6 into 0 to 3.
    interpreter.setRawScript(script({"USE: gaps.2da", "ADDCOLUMN: NewColumn extra", "FILLCOLUMN: NewColumn to 7 to 8",
                                     "RENUMBER:"}));
    interpreter.Run(QStringLiteral("Batch"));
    TwoDayer* t = interpreter.cachedTable(QStringLiteral("gaps.2da"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getColumnName(2), u"NewColumn");
    for (qint32 r = 0; r < 4; ++r) {
        EXPECT_EQ(t->getValue(r, 0, false), QString::number(r));
        EXPECT_EQ(t->getValue(r, QStringLiteral("NewColumn"), false), u"7 to 8");
    }
}

TEST_F(UpdateInterpreterBatch, FlagsAndPassingOver)
{
    // IF blocks do not nest. While passing over lines, the inner IF is passed over too and the
    // first FI ends the block, so row 2 is changed; the FI left over does nothing. FLAG sets its
    // first word only, and flag names ignore case.
    TwoDayer& t = run(script({"IF: unset", "SET: 0,Label to skipped", "IF: other", "SET: 1,Label to skipped", "FI:",
                              "SET: 2,Label to after", "FI:", "FLAG: Test extra", "IF: test", "SET: 3,Label to flagged",
                              "FI:"}));
    EXPECT_EQ(t.getValue(0, 1, false), u"Acid");
    EXPECT_EQ(t.getValue(1, 1, false), u"Bless");
    EXPECT_EQ(t.getValue(2, 1, false), u"after");
    EXPECT_EQ(t.getValue(3, 1, false), u"flagged");
    EXPECT_TRUE(interpreter.getFlag(QStringLiteral("TEST")));
    EXPECT_FALSE(interpreter.getFlag(QStringLiteral("never")));
}

TEST_F(UpdateInterpreterBatch, PhaseFlagsFromTheCaller)
{
    struct Case { QStringList flags; const char* alpha; const char* beta; };
    const Case cases[] = {
        {{QStringLiteral("Alpha"), QStringLiteral("Beta")}, "A", "B"},
        {{QStringLiteral("Beta")}, "Acid", "B"},
        {{}, "Acid", "Bless"},
    };
    for (const Case& c : cases) {
        interpreter.setRawScript(script({"USE: spells.2da", "IF: Alpha", "SET: 0,Label to A", "FI:", "IF: Beta",
                                         "SET: 1,Label to B", "FI:"}));
        // The flags are set after setRawScript because that call clears them; in the other order
        // both IF blocks would be passed over in each case.
        for (const QString& flag : c.flags)
            interpreter.setFlag(flag, true);
        interpreter.Run(QStringLiteral("Batch"));
        EXPECT_EQ(cell(QStringLiteral("0"), QStringLiteral("Label")), QString::fromUtf8(c.alpha));
        EXPECT_EQ(cell(QStringLiteral("1"), QStringLiteral("Label")), QString::fromUtf8(c.beta));
        interpreter.Batch2DADictSave();
        writeFile(QStringLiteral("out/spells.2da"), kSpells);
    }
    // setRawScript clears the flags.
    interpreter.setFlag(QStringLiteral("Alpha"), true);
    interpreter.setRawScript(QString());
    EXPECT_FALSE(interpreter.getFlag(QStringLiteral("Alpha")));
}

TEST_F(UpdateInterpreterBatch, SetResRefBlock)
{
    // Mode "Batch" collects the blocks for the assembly's report, in a box of none.
    auto& dialogs = ScriptedDialogService::installed();
    // A block is made of the lines that begin with a colon, leading blanks allowed. The line
    // without one is left out but does not end the block; the next command does. Each note carries
    // the line number of its SETRESREF, here 2 and 7.
    TwoDayer& t = run(script({"SETRESREF: 2,Label to res_ref", ":first", "not part of it", "   :second",
                              "SET: 3,Label to later", "SETRESREF: 1,Label to again", ":third", "SET: 0,Label to x"}));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(interpreter.notes(), QStringList({QStringLiteral("Line 2: SETRESREF\r\rfirst\rsecond"), QStringLiteral("Line 7: SETRESREF\r\rthird")}));
    EXPECT_EQ(t.getValue(2, 1, false), u"res_ref");
    EXPECT_EQ(t.getValue(3, 1, false), u"later");


    // A block open at the end is dropped: no cell, no message.
    dialogs.reset();
    // The cell is written when a following command closes the block, and here none follows, so row
    // 4 keeps its old label.
    run(script({"SETRESREF: 4,Label to never", ":text"}));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(cell(QStringLiteral("4"), QStringLiteral("Label")), u"Fire");
}

TEST_F(UpdateInterpreterBatch, TargetsThatSelectNothing)
{
    // Another extension keeps the previous table; a missing table, or a name
    // that is not one plain file name, leaves none, so the next edit does nothing.
    writeFile(QStringLiteral("secret.2da"), kSpells);
    // Each "use" runs after the USE of spells.2da that run() adds. "changed" therefore means the
    // earlier target was kept, and "Acid" that no target was left.
    struct Case { const char* use; const char* expected; };
    const Case cases[] = {
        {"USE: appearance.txt", "changed"},
        {"USE: missing.2da", "Acid"},
        {"USE: ../secret.2da", "Acid"},
        {"USE: sub/spells.2da", "Acid"},
        {"USE: ..", "Acid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        run(script({c.use, "SET: 0,Label to changed"}));
        EXPECT_EQ(cell(QStringLiteral("0"), QStringLiteral("Label")), QString::fromUtf8(c.expected));
        interpreter.Batch2DADictSave();
        writeFile(QStringLiteral("out/spells.2da"), kSpells);
    }
    EXPECT_EQ(readFile(root() + QStringLiteral("secret.2da")), kSpells);
    // A USE that finds no table must not create one in the assembly folder either.
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("out/missing.2da")));

    // A file that is not a 2DA table selects nothing either.
    writeFile(QStringLiteral("ref/broken.2da"), "not a table\n");
    interpreter.setRawScript(script({"USE: spells.2da", "USE: broken.2da", "SET: 0,Label to changed"}));
    interpreter.Run(QStringLiteral("Batch"));
    EXPECT_EQ(cell(QStringLiteral("0"), QStringLiteral("Label")), u"Acid");
    // The USE that failed also dropped spells.2da as the target, although that table stays in the
    // cache.
    EXPECT_EQ(interpreter.target2DABatch(), nullptr);
}

TEST_F(UpdateInterpreterBatch, CacheAcrossScriptsOfOneAssembly)
{
    interpreter.setRawScript(script({"USE: spells.2da", "SET: 0,Label to One"}));
    interpreter.Run(QStringLiteral("Batch"));
    // The reference copy changes after the first read: the cache is used, not re-read.
    writeFile(QStringLiteral("ref/spells.2da"), "2DA V2.0\n\n   Label\n0 Other\n");
    // The new script has to land in the same cached table: row 0 still shows One from the first
    // script, although the reference copy now says Other.
    interpreter.setRawScript(script({"USE: spells.2da", "SET: 1,Label to Two"}));
    interpreter.Run(QStringLiteral("Batch"));
    EXPECT_EQ(cell(QStringLiteral("0"), QStringLiteral("Label")), u"One");
    EXPECT_EQ(cell(QStringLiteral("1"), QStringLiteral("Label")), u"Two");

    interpreter.Batch2DADictSave();
    EXPECT_EQ(interpreter.cachedTableCount(), 0);
    TwoDayer written;
    ASSERT_TRUE(written.Read(FolderItem(root() + QStringLiteral("out/spells.2da"))));
    EXPECT_EQ(written.getValue(0, 1, false), u"One");
    EXPECT_EQ(written.getValue(1, 1, false), u"Two");

    // After the save a later USE reads the assembly folder's copy again.
    writeFile(QStringLiteral("out/spells.2da"), "2DA V2.0\n\n   Label\n0 FromOutput\n");
    // Opens the table directly, without a script. Both folders hold a copy by now, and the one in
    // the assembly folder wins over the reference copy.
    interpreter.Batch2DADictOpen(QStringLiteral("spells.2da"));
    ASSERT_NE(interpreter.target2DABatch(), nullptr);
    EXPECT_EQ(interpreter.target2DABatch()->getValue(0, 1, false), u"FromOutput");
}

TEST_F(UpdateInterpreterBatch, NoAssemblyFolderFailsWhenWriting)
{
    interpreter.setAssemblyFolder(std::nullopt);
    interpreter.setRawScript(QStringLiteral("USE: spells.2da"));
    // A missing assembly folder ends the whole run with an exception, unlike a bad line, which is
    // noted while the run goes on.
    EXPECT_THROW(interpreter.Run(QStringLiteral("Batch")), IOException);
    EXPECT_EQ(readFile(root() + QStringLiteral("ref/spells.2da")), kSpells);
}

TEST_F(UpdateInterpreterBatch, YieldsAfterEachLineAndRow)
{
    int yields = 0;
    interpreter.setYield([&] { ++yields; });
    run(script({"RENUMBER:"}));
    // Two script lines, USE and RENUMBER, and five renumbered rows make seven calls.
    EXPECT_EQ(yields, 2 + 5);
}

// A real table, edited; the difference script turns the original into the
// edited copy.
TEST_F(UpdateInterpreterBatch, DifferenceScriptOnARealTable)
{
    const QString real = QStringLiteral(WG_REALDATA_DIR) + QStringLiteral("/nwn1/2da/");
    // The real tables may be absent on a machine; the test is then skipped, not failed.
    if (!QFile::exists(real + QStringLiteral("classes.2da")))
        GTEST_SKIP() << "no real 2DA files under " << WG_REALDATA_DIR;
    // The edits cover four kinds of difference: changed cells, a new column, a value in that
    // column set by name, and an appended row. Diff has to express each of them as script lines.
    TwoDayer edited;
    ASSERT_TRUE(edited.Read(FolderItem(real + QStringLiteral("classes.2da"))));
    edited.setValue(0, 1, QStringLiteral("Barbarian2"), false);
    edited.setValue(3, 2, QStringLiteral("12345"), false);
    edited.addColumn(QStringLiteral("NewCol"));
    edited.setValue(5, QStringLiteral("NewCol"), QStringLiteral("x"), false);
    const qint32 added = edited.AppendRow();
    edited.setValue(added, 1, QStringLiteral("Added"), false);
    TwoDayer original;
    ASSERT_TRUE(original.Read(FolderItem(real + QStringLiteral("classes.2da"))));
    const QString diff = edited.Diff(&original, QString());
    ASSERT_TRUE(diff.startsWith(u"#Difference Summary:")) << diff.left(200).toStdString();

    interpreter.setTargetFolder(FolderItem(real));
    // Diff ends its lines with CR LF while the scripts here are split at CR, so the LF is taken
    // out; otherwise it would stay at the start of each following line.
    interpreter.setRawScript(QString(diff).replace(QStringLiteral("\r\n"), QStringLiteral("\r")));
    interpreter.Run(QStringLiteral("Batch"));
    TwoDayer* result = interpreter.cachedTable(QStringLiteral("classes.2da"));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getTotalRows(), edited.getTotalRows());
    for (qint32 r = 0; r < edited.getTotalRows(); ++r) {
        for (qint32 c = 0; c < edited.getTotalColumns(); ++c) {
            // Empty text and "****" count as equal, and letter case is ignored, so the script has
            // to restore the content of each cell but not its exact spelling.
            ASSERT_EQ(result->getValue(r, c, true).compare(edited.getValue(r, c, true), Qt::CaseInsensitive), 0)
                << "row " << r << " column " << c << ": " << result->getValue(r, c, true).toStdString() << " vs "
                << edited.getValue(r, c, true).toStdString();
        }
    }
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("out/classes.2da")));
}

// ---------------------------------------------------------------------------
// Mode "Document", through a host of tables standing in for windows.

class TableTarget final : public UpdateScriptTarget {
public:
    // Wraps a real TwoDayer, so padding, limits and cell rules in mode "Document" are the table's
    // own. The constructor checks that the text was read, because a table left empty would make
    // later checks misleading.
    explicit TableTarget(const QByteArray& text) { EXPECT_TRUE(readText(table, text)); }
    void setValue(const QString& row, const QString& column, const QString& value) override
    {
        table.setValue(row, column, value, false);
    }
    void PadToRow(const QString& row) override { table.PadRows(row); }
    void PadToRow(qint32 row) override { table.PadRows(row); }
    QString getValue(const QString& row, const QString& column) override
    {
        return table.getValue(row.toInt(), column, false);
    }
    void VoidRows(qint32 first, qint32 last) override
    {
        // The counter is 64 bits wide, so a last row of 2147483647 cannot overflow it. The loop
        // also stops at the end of the table: 3 to 999999 voids rows 3 and 4 of five.
        for (qint64 r = first; r <= last && r < table.getTotalRows(); ++r)
            table.voidRow(static_cast<qint32>(r), QStringLiteral("Void"));
    }
    qint32 AppendRow() override { return table.AppendRow(); }
    void addColumn(const QString& name) override { table.addColumn(name); }
    void fillColumn(const QString& column, const QString& value) override
    {
        for (qint32 r = 0; r < table.getTotalRows(); ++r)
            table.setValue(r, column, value, false);
    }
    void fixLineNumbers() override
    {
        for (qint32 r = 0; r < table.getTotalRows(); ++r)
            table.setValue(r, 0, QString::number(r), false);
    }
    // Counts the label column as well, so kSpells gives 4 and its valid column indexes are 0 to 3.
    qint32 columnCount() override { return table.getTotalColumns(); }
    bool hasColumnName(const QString& name) override { return table.getColumnId(name) >= 0; }
    // Hands the question to the table, whose answer depends on its encoding, so a script line is
    // refused by the same rule in both modes.
    QString cellRefusal(const QString& value) override { return table.cellRefusal(value); }
    qint32 rowCount() override { return table.getTotalRows(); }
    bool hasRowLabel(const QString& label) override { return table.getRowId(label) >= 0; }
    // Both arguments are additions, not totals. The answer describes the stored cells, which may
    // be wider than the named columns, and nothing is changed by asking.
    TwoDayer::StoreShape storeShapeAfter(qint64 rows, qint64 columns) override
    {
        return table.storeShapeAfter(rows, columns);
    }
    TwoDayer table;
};

class TableHost final : public UpdateScriptHost {
public:
    // Adds a window at each call, even when one of that name is already open, and logs the path so
    // that tests can tell opened copies from windows they set up themselves.
    void openDocument(const QString& path) override
    {
        opened << path;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        windows.push_back({QFileInfo(path).fileName(), std::make_unique<TableTarget>(file.readAll())});
    }
    UpdateScriptTarget* documentByName(const QString& name, bool detach, bool& found) override
    {
        found = false;
        // Searches from the newest window back, so a name just opened gives the new copy and not
        // an older window of the same name.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
                found = true;
                // Detaching is only recorded; the window keeps its place and its name, and tests
                // check the count.
                if (detach)
                    detached << name;
                return it->target.get();
            }
        }
        return nullptr;
    }
    // The table sits behind a unique_ptr, so its address stays the same when the vector grows and
    // moves its windows. Pointers given out by documentByName stay valid while more windows open.
    struct Window { QString name; std::unique_ptr<TableTarget> target; };
    std::vector<Window> windows;
    QStringList opened;
    QStringList detached;
};

// The host must come in empty, because the result for "Document" is read from its first window.
// The pointer returned belongs to the host or to the cache, so use it before the host goes out of
// scope or Batch2DADictSave empties the cache.
TwoDayer* UpdateInterpreterBatch::runInMode(const char* mode, TableHost& host, std::initializer_list<const char*> lines)
{
    host.windows.push_back({QStringLiteral("spells.2da"), std::make_unique<TableTarget>(kSpells)});
    interpreter.setHost(&host);
    // Without a target folder, USE in mode "Document" takes the open window instead of opening a
    // reference copy, and mode "Batch" has to read the copy placed in the assembly folder below.
    interpreter.setTargetFolder(std::nullopt);
    writeFile(QStringLiteral("out/spells.2da"), kSpells);
    interpreter.setRawScript(script(lines));
    interpreter.Run(QString::fromUtf8(mode));
    return QByteArray(mode) == "Document" ? &host.windows.front().target->table
                                          : interpreter.cachedTable(QStringLiteral("spells.2da"));
}

TEST_F(UpdateInterpreterBatch, DocumentModeEditsOpenWindows)
{
    TableHost host;
    host.windows.push_back({QStringLiteral("skills.2da"), std::make_unique<TableTarget>(kSpells)});
    interpreter.setTargetFolder(std::nullopt);
    interpreter.setHost(&host);
    // A USE of a table that is not open leaves no target (the edits after it
    // change nothing) and is reported; another extension keeps the target.
    interpreter.setRawScript(script({"USE: skills.2da", "SET: 7,Label to x", "SETBIT: 0,Flags with 3 to 1",
                                     "USE: notopen.2da", "SET: 1,Label to notHere", "USE: skills.2da",
                                     "USE: readme.txt", "VOID: 2", "PAD: 9", "APPENDROW:",
                                     "SET: currow,Label to appended", "RENUMBER:"}));
    // The mode name is given in small letters here and has to work like "Document".
    interpreter.Run(QStringLiteral("document"));
    const TwoDayer& t = host.windows.front().target->table;
    EXPECT_EQ(t.getValue(7, 1, false), u"x");
    EXPECT_EQ(t.getValue(6, 1, false), u"padding");
    EXPECT_EQ(t.getValue(0, 3, false), u"0x05");
    EXPECT_EQ(t.getValue(1, 1, false), u"Bless");
    EXPECT_EQ(interpreter.failures(),
              QStringList({QStringLiteral("Line 4 (USE: notopen.2da): no open 2DA table is named notopen.2da; the "
                                          "lines up to the next USE change nothing")}));
    EXPECT_EQ(t.getValue(2, 1, false), u"****");
    // SET on row 7 makes eight rows, PAD: 9 makes ten, and APPENDROW adds row 10, the eleventh,
    // which "currow" then names.
    ASSERT_EQ(t.getTotalRows(), 11);
    EXPECT_EQ(t.getValue(10, 1, false), u"appended");
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("out/skills.2da")));
}

// Mode "Document" shows each SETRESREF block in a box of its own.
TEST_F(UpdateInterpreterBatch, DocumentModeShowsEachSetResRefBlock)
{
    auto& dialogs = ScriptedDialogService::installed();
    TableHost host;
    host.windows.push_back({QStringLiteral("spells.2da"), std::make_unique<TableTarget>(kSpells)});
    interpreter.setHost(&host);
    interpreter.setTargetFolder(std::nullopt);
    interpreter.setRawScript(script({"USE: spells.2da", "SETRESREF: 2,Label to res_ref", ":first", "SET: 3,Label to later"}));
    interpreter.Run(QStringLiteral("Document"));
    ASSERT_EQ(dialogs.asked.size(), 1);
    // The box shows the block without the "Line n:" that a note in mode "Batch" begins with.
    EXPECT_EQ(dialogs.asked.at(0).text, u"SETRESREF\r\rfirst");
    EXPECT_TRUE(interpreter.notes().isEmpty());
    EXPECT_EQ(host.windows.front().target->table.getValue(2, 1, false), u"res_ref");
}

TEST_F(UpdateInterpreterBatch, DocumentModeOpensDetachedReferenceCopies)
{
    TableHost host;
    interpreter.setHost(&host);
    interpreter.setRawScript(script({"USE: spells.2da", "SET: 0,Label to first", "use: SPELLS.2DA",
                                     "SET: 1,Label to second"}));
    interpreter.Run(QStringLiteral("Document"));
    // With a target folder set, each USE opens a window of its own, even for a table used before.
    // The second copy is read from disk again and so lacks the first edit: row 0 there is still
    // Acid.
    ASSERT_EQ(host.windows.size(), 2u);
    EXPECT_EQ(host.opened, QStringList({root() + QStringLiteral("ref/spells.2da"),
                                        root() + QStringLiteral("ref/spells.2da")}));
    EXPECT_EQ(host.detached.size(), 2);
    EXPECT_EQ(host.windows[0].target->table.getValue(0, 1, false), u"first");
    EXPECT_EQ(host.windows[0].target->table.getValue(1, 1, false), u"Bless");
    EXPECT_EQ(host.windows[1].target->table.getValue(0, 1, false), u"Acid");
    EXPECT_EQ(host.windows[1].target->table.getValue(1, 1, false), u"second");
    EXPECT_EQ(readFile(root() + QStringLiteral("ref/spells.2da")), kSpells);
}

// Scripts come from downloaded content: each hostile line is refused with a
// message naming it, in either mode, the table keeps its size, and the line
// after it still runs.
TEST_F(UpdateInterpreterBatch, HostileLinesAreRefusedAndTheRunFinishes)
{
    struct Case { const char* line; const char* failure; int rows; QList<int> voided; };
    // The highest row allowed is 999999. A number too long for 64 bits is reported as
    // 1099511627776 and refused like the others, so it cannot wrap round to a small row. With four
    // columns the last index is 3, which makes column 4 the first one refused. A null failure
    // marks a line that has to run without a report.
    const Case cases[] = {
        {"VOID: 2147483600 to 2147483647", "the row number 2147483647 is not below the limit of 1000000 rows", 5, {}},
        {"VOID: 0 to 2000000000", "the row number 2000000000 is not below the limit of 1000000 rows", 5, {}},
        {"PAD: 2000000000", "the row number 2000000000 is not below the limit of 1000000 rows", 5, {}},
        {"PAD: 99999999999999999999", "the row number 1099511627776 is not below the limit of 1000000 rows", 5, {}},
        {"SET: 99999999, Label to x", "the row number 99999999 is not below the limit of 1000000 rows", 5, {}},
        {"SETCUSTOMVAL: 1000000,Name to 5", "the row number 1000000 is not below the limit of 1000000 rows", 5, {}},
        {"SETBIT: 5000000,Flags with 1 to 1", "the row number 5000000 is not below the limit of 1000000 rows", 5, {}},
        {"VOID: -1", "a negative row number names no row", 5, {}},
        {"VOID: -5 to 2", "a negative row number names no row", 5, {}},
        {"PAD: -3", "a negative row number names no row", 5, {}},
        {"SET: 1,100000 to x", "the table has no column 100000 (it has 4)", 5, {}},
        {"SETDIALOGVAL: 1,4 to 7", "the table has no column 4 (it has 4)", 5, {}},
        {"SETBIT: 1,100000 with 1 to 1", "the table has no column 100000 (it has 4)", 5, {}},
        {"FILLCOLUMN: 100000 to x", "the table has no column 100000 (it has 4)", 5, {}},
        // Allowed: past the end VOID does nothing, a column by its index works.
        {"VOID: 3 to 999999", nullptr, 5, {3, 4}},
        {"VOID: 7", nullptr, 5, {}},
        {"SET: 1,2 to byIndex", nullptr, 5, {}},
    };
    for (const char* mode : {"Batch", "Document"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.line);
            TableHost host;
            // The last line of each script shows that the run went on past the refused one.
            const TwoDayer* t = runInMode(mode, host, {"USE: spells.2da", c.line, "SET: 0,Label to after"});
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getTotalRows(), c.rows);
            EXPECT_EQ(t->getTotalColumns(), 4);
            EXPECT_EQ(t->getValue(0, 1, false), u"after");
            // Starts at row 1, since the last script line has already overwritten the label of row
            // 0.
            for (qint32 r = 1; r < 5; ++r)
                EXPECT_EQ(t->getValue(r, 1, false) == u"****", c.voided.contains(r)) << "row " << r;
            if (c.failure)
                EXPECT_EQ(interpreter.failures(), QStringList({QStringLiteral("Line 2 (%1): %2")
                                                                   .arg(QString::fromUtf8(c.line),
                                                                        QString::fromUtf8(c.failure))}));
            else
                EXPECT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();
            interpreter.Batch2DADictSave();
        }
    }
}

// A value the table's file could not hold is refused with its line by the
// writer's own rule, in both modes; the table stays writable.
TEST_F(UpdateInterpreterBatch, ValuesTheFileCannotHoldAreRefused)
{
    // The common end of the four messages. It names the same three kinds of cell that the table
    // writer refuses.
    const QString form = QStringLiteral(" (a line break, a double quote at its start, or a double quote together with "
                                        "a blank or tab)");
    struct Case { const char* line; QString failure; };
    const Case cases[] = {
        {"SET: 1,Label to a \"b\"", QStringLiteral("a 2DA cell cannot hold a \"b\"") + form},
        {"SETCUSTOMVAL: 1,Name to x\"y z", QStringLiteral("a 2DA cell cannot hold x\"y z") + form},
        {"FILLCOLUMN: Name to \"quoted", QStringLiteral("a 2DA cell cannot hold \"quoted") + form},
        {"SETRESREF: 1,Label to \"r r", QStringLiteral("a 2DA cell cannot hold \"r r") + form},
    };
    for (const char* mode : {"Batch", "Document"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.line);
            TableHost host;
            // The value in the last line begins with a quote but does not end with one, so it is
            // not taken as a quoted value. It is checked as it stands and refused, which makes two
            // failures for each script.
            TwoDayer* t = runInMode(mode, host, {"USE: spells.2da", c.line, "SET: 0,Label to \"after it\"x"});
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(interpreter.failures(),
                      QStringList({QStringLiteral("Line 2 (%1): %2").arg(QString::fromUtf8(c.line), c.failure),
                                   QStringLiteral("Line 3 (SET: 0,Label to \"after it\"x): a 2DA cell cannot hold "
                                                  "\"after it\"x") + form}));
            EXPECT_EQ(t->getValue(1, 1, false), u"Bless");
            EXPECT_EQ(t->getValue(1, 2, false), u"101");
            EXPECT_EQ(t->getValue(0, 1, false), u"Acid");
            // Writing the table is the real proof: a single bad cell let through would make the
            // writer throw.
            EXPECT_TRUE(t->Write(FolderItem(root() + QStringLiteral("check.2da"))));
            interpreter.Batch2DADictSave();
        }
    }

    // A table read as Windows-1252 holds only what that code page has.
    writeFile(QStringLiteral("out/spells.2da"), "2DA V2.0\n\n   Label\n0 Caf\xE9\n");
    // The euro sign has a place in Windows-1252 and U+0100 has none, so only the second SET is
    // refused and the first value stays.
    TwoDayer& t = run(script({"SET: 0,Label to \u20ACuro", "SET: 0,Label to \u0100x"}));
    EXPECT_EQ(t.getValue(0, 1, false), u"\u20ACuro");
    EXPECT_EQ(interpreter.failures(),
              QStringList({QStringLiteral("Line 3 (SET: 0,Label to \u0100x): the table's Windows-1252 text cannot hold "
                                          "\u0100x")}));
}

// A line that would grow the table too far is refused whole, before it
// changes anything, and one run adds a bounded number of cells.
TEST_F(UpdateInterpreterBatch, GrowthIsCheckedBeforeTheLineChangesAnything)
{
    // The label and 68 names make 69 columns. A million such rows come to 69,000,000 cells, above
    // the limit of 67,108,864.
    QByteArray wide = "2DA V2.0\n\n  ";
    for (int c = 1; c < 69; ++c)
        wide += " C" + QByteArray::number(c);
    wide += "\n0";
    for (int c = 1; c < 69; ++c)
        wide += " x";
    wide += "\n";
    const QString budget = QStringLiteral("the scripts would add more than 2097152 cells to t.2da");
    struct Case {
        const char* name;
        QByteArray table;
        QStringList lines;
        qint32 rows;
        QStringList failures;
    };
    // For the wide table both bounds are passed and the message names the cell limit, so that one
    // is checked first. In kSpells a million rows are only 4,000,000 cells, but 3,999,980 of them
    // would be new. In the last case PAD spends 1,199,984 cells, SETBIT would add 1,200,000 more
    // and is refused, and APPENDROW still fits and makes row 300001.
    const Case cases[] = {
        {"pad past the cell limit", wide, {QStringLiteral("PAD: 999999")}, 1,
         {QStringLiteral("Line 2 (PAD: 999999): the table would pass the limit of 67108864 cells (1000000 rows of 69 "
                         "columns)")}},
        {"set past the cell limit", wide, {QStringLiteral("SET: 999999,C1 to y")}, 1,
         {QStringLiteral("Line 2 (SET: 999999,C1 to y): the table would pass the limit of 67108864 cells (1000000 rows "
                         "of 69 columns)")}},
        {"pad past the run's budget", kSpells, {QStringLiteral("PAD: 999999")}, 5,
         {QStringLiteral("Line 2 (PAD: 999999): ") + budget}},
        {"budget spent over lines", kSpells,
         {QStringLiteral("PAD: 300000"), QStringLiteral("SETBIT: 600000,Flags with 1 to 1"),
          QStringLiteral("APPENDROW:")},
         300002, {QStringLiteral("Line 3 (SETBIT: 600000,Flags with 1 to 1): ") + budget}},
    };
    for (const char* mode : {"Batch", "Document"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.name);
            TableHost host;
            host.windows.push_back({QStringLiteral("t.2da"), std::make_unique<TableTarget>(c.table)});
            interpreter.setHost(&host);
            interpreter.setTargetFolder(std::nullopt);
            writeFile(QStringLiteral("out/t.2da"), c.table);
            interpreter.setRawScript(QStringLiteral("USE: t.2da\r") + c.lines.join(u'\r'));
            interpreter.Run(QString::fromUtf8(mode));
            const bool document = QByteArray(mode) == "Document";
            const TwoDayer* t = document ? &host.windows.front().target->table : interpreter.cachedTable(QStringLiteral("t.2da"));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getTotalRows(), c.rows);
            EXPECT_EQ(interpreter.failures(), c.failures);
            interpreter.Batch2DADictSave();
        }
    }
}

// Every kind of line that can add rows goes through the growth check in both
// modes. In mode "Document" a bare cell write (SETDIALOGVAL, SETRESREF) pads
// the window's table to its row, so it is checked there too; in mode "Batch"
// it writes no row past the end and adds nothing.
TEST_F(UpdateInterpreterBatch, EveryLineThatCanGrowTheTableIsChecked)
{
    const QString refused = QStringLiteral("the scripts would add more than 2097152 cells to spells.2da");
    // Expected row counts and refusals are kept for each mode, because the two differ for
    // SETDIALOGVAL and SETRESREF.
    struct Case {
        const char* line;
        int batchRows;
        int documentRows;
        bool refusedInBatch;
        bool refusedInDocument;
    };
    // Row 999990 would add 999,986 rows of four cells, 3,999,944 in all, well past the bound. Row
    // 8 adds four rows and is within it.
    const Case cases[] = {
        {"SET: 999990,Label to x", 5, 5, true, true},
        {"SETCUSTOMVAL: 999990,Name to 5", 5, 5, true, true},
        {"SETBIT: 999990,Flags with 1 to 1", 5, 5, true, true},
        {"SETDIALOGVAL: 999990,Label to 5", 5, 5, false, true},
        {"SETRESREF: 999990,Label to res", 5, 5, false, true},
        {"PAD: 999990", 5, 5, true, true},
        // Within the bound each still grows the table as its mode does.
        {"SET: 8,Label to x", 9, 9, false, false},
        {"SETDIALOGVAL: 8,Label to 5", 5, 9, false, false},
        {"SETRESREF: 8,Label to res", 5, 9, false, false},
        {"APPENDROW:", 6, 6, false, false},
    };
    ScriptedDialogService::installed().reset();
    for (const char* mode : {"Batch", "Document"}) {
        const bool document = QByteArray(mode) == "Document";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.line);
            TableHost host;
            // The ":block" line matters to SETRESREF alone and is passed over after the other
            // commands. The SET that follows closes the block, so that the cell is really written
            // before the row count is checked.
            const TwoDayer* t = runInMode(mode, host, {"USE: spells.2da", c.line, ":block", "SET: 0,Label to after"});
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getTotalRows(), document ? c.documentRows : c.batchRows);
            EXPECT_EQ(t->getTotalColumns(), 4);
            EXPECT_EQ(t->getValue(0, 1, false), u"after");
            if (document ? c.refusedInDocument : c.refusedInBatch)
                EXPECT_EQ(interpreter.failures(),
                          QStringList({QStringLiteral("Line 2 (%1): %2").arg(QString::fromUtf8(c.line), refused)}));
            else
                EXPECT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();
            interpreter.Batch2DADictSave();
        }
    }
}

// A table whose one stored row is far wider than its named columns: every
// row a line adds takes that whole width, and both modes count it so. Each
// kind of line that can grow the table is checked against the cells it
// really adds; a column named inside the stored width adds none.
TEST_F(UpdateInterpreterBatch, GrowthCountsTheWholeWidthOfTheStoredRows)
{
    // 4 named columns, 2,004 stored cells in row 0: 1,046 added rows fit in
    // the bound of 2,097,152 cells (2,096,184), 1,047 do not (2,098,188).
    QByteArray wide = "2DA V2.0\n\n   Label Name Flags\n0";
    // Adds 2,003 cells after the row label, while the names line above has three names. The stored
    // width is thus 2,004 and the named width 4.
    for (int c = 1; c < 2004; ++c)
        wide += " x";
    wide += "\n";
    const QString budget = QStringLiteral("the scripts would add more than 2097152 cells to w.2da");
    struct Case {
        const char* name;
        QStringList lines;
        qint32 rows;
        qint32 namedColumns;
        QStringList failures;  // "Line n (line): " is put before each
        bool documentOnly;     // a bare cell write: it pads in mode "Document" only
    };
    // PAD: 1045 and one APPENDROW add 1,046 rows, the most that fit, so the second APPENDROW is
    // refused. After PAD: 1046 only 968 cells of the bound are left, fewer than the 1,047 rows, so
    // ADDCOLUMN passes only because its cells are already stored.
    const Case cases[] = {
        {"pad within the bound", {"PAD: 1046"}, 1047, 4, {}, false},
        {"pad past the bound", {"PAD: 1047"}, 1, 4, {budget}, false},
        {"set past the bound", {"SET: 1047,Label to y"}, 1, 4, {budget}, false},
        {"custom value past the bound", {"SETCUSTOMVAL: 1047,Name to 5"}, 1, 4, {budget}, false},
        {"bit past the bound", {"SETBIT: 1047,Flags with 1 to 1"}, 1, 4, {budget}, false},
        {"talk-table value past the bound", {"SETDIALOGVAL: 1047,Label to 5"}, 1, 4, {budget}, true},
        {"resref past the bound", {"SETRESREF: 1047,Label to res", ":block"}, 1, 4, {budget}, true},
        {"appended rows", {"PAD: 1045", "APPENDROW:", "APPENDROW:"}, 1047, 4, {{}, {}, budget}, false},
        // The name list grows to the stored width; the new name is column 4.
        {"column inside the stored width", {"PAD: 1046", "ADDCOLUMN: Extra"}, 1047, 2004, {}, false},
        {"cell limit", {"PAD: 999999"}, 1, 4,
         {QStringLiteral("the table would pass the limit of 67108864 cells (1000000 rows of 2004 columns)")}, false},
    };
    ScriptedDialogService::installed().reset();
    for (const char* mode : {"Batch", "Document"}) {
        const bool document = QByteArray(mode) == "Document";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.name);
            TableHost host;
            host.windows.push_back({QStringLiteral("w.2da"), std::make_unique<TableTarget>(wide)});
            interpreter.setHost(&host);
            interpreter.setTargetFolder(std::nullopt);
            writeFile(QStringLiteral("out/w.2da"), wide);
            interpreter.setRawScript(QStringLiteral("USE: w.2da\r") + c.lines.join(u'\r'));
            interpreter.Run(QString::fromUtf8(mode));
            const TwoDayer* t =
                document ? &host.windows.front().target->table : interpreter.cachedTable(QStringLiteral("w.2da"));
            ASSERT_NE(t, nullptr);
            QStringList expected;
            if (document || !c.documentOnly) {
                for (qsizetype i = 0; i < c.failures.size(); ++i) {
                    if (!c.failures[i].isEmpty())
                        expected << QStringLiteral("Line %1 (%2): %3").arg(i + 2).arg(c.lines[i], c.failures[i]);
                }
            }
            EXPECT_EQ(interpreter.failures(), expected);
            EXPECT_EQ(t->getTotalRows(), c.rows);
            EXPECT_EQ(t->getTotalColumns(), c.namedColumns);
            // The stored width has to stay 2,004 in each case, even where 2,000 names were added.
            EXPECT_EQ(t->storeColumnCount(), 2004);
            interpreter.Batch2DADictSave();
        }
    }
}

// An assembly keeps its tables for all of its scripts, so the cells added to
// a table count over every script until the cache is saved: each kind of
// growing line that would cross the bound in a later script is refused with
// its line, another table has a count of its own, and the next assembly
// starts afresh.
TEST_F(UpdateInterpreterBatch, AddedCellsCountPerTableOverTheScriptsOfAnAssembly)
{
    // 64 columns: 32,768 added rows spend the whole bound of 2,097,152 cells.
    QByteArray wide = "2DA V2.0\n\n  ";
    for (int c = 1; c < 64; ++c)
        wide += " C" + QByteArray::number(c);
    wide += "\n0";
    for (int c = 1; c < 64; ++c)
        wide += " x";
    wide += "\n";
    writeFile(QStringLiteral("ref/wide.2da"), wide);
    writeFile(QStringLiteral("ref/other.2da"), wide);

    // The first script leaves room for two rows (128 cells).
    interpreter.setRawScript(script({"USE: wide.2da", "PAD: 32766"}));
    interpreter.Run(QStringLiteral("Batch"));
    ASSERT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();

    // Row 32769 needs three more rows, 192 cells, and is refused for each of four commands.
    // ADDCOLUMN would need one cell in each of 32,767 rows. SET on row 32767 and the first
    // APPENDROW then take the two rows left, so refused lines have used up nothing, and the second
    // APPENDROW fails.
    interpreter.setRawScript(script({"USE: wide.2da", "SET: 32769,C1 to y", "SETCUSTOMVAL: 32769,C1 to 5",
                                     "SETBIT: 32769,C1 with 1 to 1", "PAD: 32769", "ADDCOLUMN: Extra",
                                     "SET: 32767,C1 to y", "APPENDROW:", "APPENDROW:", "USE: other.2da",
                                     "PAD: 1000"}));
    interpreter.Run(QStringLiteral("Batch"));
    const QString refused = QStringLiteral("the scripts would add more than 2097152 cells to wide.2da");
    EXPECT_EQ(interpreter.failures(),
              QStringList({QStringLiteral("Line 2 (SET: 32769,C1 to y): ") + refused,
                           QStringLiteral("Line 3 (SETCUSTOMVAL: 32769,C1 to 5): ") + refused,
                           QStringLiteral("Line 4 (SETBIT: 32769,C1 with 1 to 1): ") + refused,
                           QStringLiteral("Line 5 (PAD: 32769): ") + refused,
                           QStringLiteral("Line 6 (ADDCOLUMN: Extra): ") + refused,
                           QStringLiteral("Line 9 (APPENDROW:): ") + refused}));
    const TwoDayer* t = interpreter.cachedTable(QStringLiteral("wide.2da"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getTotalRows(), 32769);
    EXPECT_EQ(t->getTotalColumns(), 64);
    EXPECT_EQ(t->getValue(32767, 1, false), u"y");
    ASSERT_NE(interpreter.cachedTable(QStringLiteral("other.2da")), nullptr);
    // The 64,000 cells added here count against other.2da alone, though wide.2da has nothing left.
    EXPECT_EQ(interpreter.cachedTable(QStringLiteral("other.2da"))->getTotalRows(), 1001);

    EXPECT_TRUE(interpreter.Batch2DADictSave().isEmpty());
    interpreter.setRawScript(script({"USE: wide.2da", "APPENDROW:"}));
    interpreter.Run(QStringLiteral("Batch"));
    EXPECT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();
    // The table is read back with its 32,769 rows, but its count of added cells starts at zero
    // again, so one more row is accepted.
    EXPECT_EQ(interpreter.cachedTable(QStringLiteral("wide.2da"))->getTotalRows(), 32770);
}

// A row label or column name that names nothing is reported with its line;
// a value in quotes keeps its blanks.
TEST_F(UpdateInterpreterBatch, UnknownNamesAreReportedAndQuotedValuesKeepTheirBlanks)
{
    struct Case { const char* line; const char* failure; };
    // A row that is no number is looked up by its label, so Bless finds row 1. "currow" without a
    // current row is treated as such a label and is reported like any other unknown one.
    const Case cases[] = {
        {"SET: 1,Nmae to x", "the table has no column named \"Nmae\""},
        {"SET: Fireball,Label to x", "the table has no row labelled \"Fireball\""},
        {"SETCUSTOMVAL: currow,Name to 5", "the table has no row labelled \"currow\""},
        {"SETBIT: 1,Flgs with 1 to 1", "the table has no column named \"Flgs\""},
        {"SETBIT: Nobody,Flags with 1 to 1", "the table has no row labelled \"Nobody\""},
        {"SETDIALOGVAL: 2,Nope to 5", "the table has no column named \"Nope\""},
        {"FILLCOLUMN: Nope to x", "the table has no column named \"Nope\""},
        {"SET: Bless,Name to \"  both ends \"", nullptr},
        {"FILLCOLUMN: Name to \" lead\"", nullptr},
    };
    for (const char* mode : {"Batch", "Document"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.line);
            TableHost host;
            const TwoDayer* t = runInMode(mode, host, {"USE: spells.2da", c.line});
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getTotalRows(), 5);
            if (c.failure) {
                EXPECT_EQ(interpreter.failures(), QStringList({QStringLiteral("Line 2 (%1): %2")
                                                                   .arg(QString::fromUtf8(c.line),
                                                                        QString::fromUtf8(c.failure))}));
                // The cell most of these lines aimed at still has its first value, so a refused
                // line wrote nothing.
                EXPECT_EQ(t->getValue(1, 2, false), u"101");
            } else {
                EXPECT_TRUE(interpreter.failures().isEmpty()) << interpreter.failures().join(u'\n').toStdString();
            }
            interpreter.Batch2DADictSave();
        }
    }
    // Values enclosed in quotes lose the quotes and keep the blanks inside; a pair of quotes with
    // nothing between gives empty text. The saved copy read here is the one the last "Document"
    // case put in place.
    const TwoDayer& t = run(script({"SET: Bless,Name to \"  both ends \"", "SET: 3,Name to \"\""}));
    EXPECT_EQ(t.getValue(1, 2, false), u"  both ends ");
    EXPECT_EQ(t.getValue(3, 2, false), u"");
}

// Batch2DADictSave writes every table it can and lists the others.
TEST_F(UpdateInterpreterBatch, TableThatCannotBeWrittenCostsItselfOnly)
{
    writeFile(QStringLiteral("ref/feats.2da"), "2DA V2.0\n\n   Label\n0 Alertness\n");
    writeFile(QStringLiteral("ref/classes.2da"), "2DA V2.0\n\n   Label\n0 Barbarian\n");
    // A folder where the first table's file would go.
    QDir().mkpath(root() + QStringLiteral("out/spells.2da"));
    // The table that cannot be written comes first, so the other two show that saving goes on
    // after a failure.
    interpreter.setRawScript(script({"USE: spells.2da", "SET: 0,Label to S", "USE: feats.2da", "SET: 0,Label to F",
                                     "USE: classes.2da", "SET: 0,Label to C"}));
    interpreter.Run(QStringLiteral("Batch"));
    const QStringList unwritten = interpreter.Batch2DADictSave();
    ASSERT_EQ(unwritten.size(), 1);
    EXPECT_TRUE(unwritten.first().startsWith(u"spells.2da: ")) << unwritten.first().toStdString();
    // The cache is emptied even of the table that was not written, so its edits are gone unless
    // the caller acts on the returned list.
    EXPECT_EQ(interpreter.cachedTableCount(), 0);
    for (const char* name : {"feats.2da", "classes.2da"}) {
        TwoDayer written;
        ASSERT_TRUE(written.Read(FolderItem(root() + QStringLiteral("out/") + QString::fromUtf8(name)))) << name;
        // One character means the edited label, F or C; the labels read from the reference folder
        // are longer.
        EXPECT_EQ(written.getValue(0, 1, false).size(), 1) << name;
    }
}

TEST_F(UpdateInterpreterBatch, ColumnsStopAtTheLimit)
{
    QStringList lines{QStringLiteral("USE: spells.2da")};
    for (int i = 0; i < 4100; ++i)
        lines << QStringLiteral("ADDCOLUMN: c%1").arg(i);
    interpreter.setRawScript(lines.join(u'\r'));
    interpreter.Run(QStringLiteral("Batch"));
    TwoDayer* t = interpreter.cachedTable(QStringLiteral("spells.2da"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getTotalColumns(), 4096);
    ASSERT_EQ(interpreter.failures().size(), 8);
    EXPECT_EQ(interpreter.failures().first(),
              QStringLiteral("Line 4094 (ADDCOLUMN: c4092): the table has 4096 columns already, the most a table may have"));
}

// A table operation that fails costs its line only.
TEST_F(UpdateInterpreterBatch, FailingOperationCostsItsLineOnly)
{
    // Answers each question the interpreter asks before an edit as if all were well, so the line
    // gets as far as setValue and fails inside the operation itself.
    class Refusing final : public UpdateScriptTarget {
    public:
        void setValue(const QString& row, const QString&, const QString& value) override
        {
            if (value == u"boom")
                throw OutOfBoundsException(QStringLiteral("refused"));
            // Logs only the writes that went through, as "row=value", so the list shows which
            // lines reached the table.
            values << row + u'=' + value;
        }
        void PadToRow(const QString&) override {}
        void PadToRow(qint32) override {}
        QString getValue(const QString&, const QString&) override { return {}; }
        void VoidRows(qint32, qint32) override {}
        qint32 AppendRow() override { return 0; }
        void addColumn(const QString&) override {}
        void fillColumn(const QString&, const QString&) override {}
        void fixLineNumbers() override {}
        qint32 columnCount() override { return 3; }
        bool hasColumnName(const QString&) override { return true; }
        QString cellRefusal(const QString&) override { return QString(); }
        qint32 rowCount() override { return 3; }
        bool hasRowLabel(const QString&) override { return true; }
        TwoDayer::StoreShape storeShapeAfter(qint64 rows, qint64 columns) override
        {
            return {3 + rows, 3 + columns};
        }
        QStringList values;
    };
    // Gives the same target for any name and opens nothing, so the USE needs no file although the
    // fixture's target folder is set.
    class OneWindow final : public UpdateScriptHost {
    public:
        void openDocument(const QString&) override {}
        UpdateScriptTarget* documentByName(const QString&, bool, bool& found) override
        {
            found = true;
            return &target;
        }
        Refusing target;
    } host;
    interpreter.setHost(&host);
    interpreter.setRawScript(script({"USE: any.2da", "SET: 1,Label to boom", "SET: 2,Label to fine"}));
    interpreter.Run(QStringLiteral("Document"));
    EXPECT_EQ(host.target.values, QStringList({QStringLiteral("2=fine")}));
    // The text of the exception becomes the reason in the failure entry, after the line number and
    // the line itself.
    EXPECT_EQ(interpreter.failures(), QStringList({QStringLiteral("Line 2 (SET: 1,Label to boom): refused")}));
}

} // namespace
} // namespace wg
