// The content assembler on trees built here: the kind table, passed-over and
// switched-off entries, packages, hidden twins, update scripts with their
// phase flags, talk-table entries gathered from ".upt" files and a real talk
// table, and the reference-folder message.
#include "formats/NWNAssembler.h"

#include "formats/Dialogger.h"
#include "DialoggerTlkBytes.h"
#include "formats/TwoDayer.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FileSizeLimit.h"
#include "support/RawName.h"
#include "support/ReadFault.h"
#include "support/ScratchDisk.h"
#include "support/RecordingProgressBar.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>

#include <unistd.h>

namespace wg {
namespace {

// Records what the assembler asks of the interpreter.
class RecordingScripts final : public AssemblerScripts {
public:
    // The log is held by reference because the assembler makes and owns this object through the
    // factory; the fixture's list is still there to be read once the recorder is gone.
    explicit RecordingScripts(QStringList& log) : m_log(log) {}
    void setAssemblyFolder(const FolderItem& folder) override { m_log.append(QStringLiteral("assembly ") + folder.path()); }
    void setTargetFolder(const FolderItem& folder) override { m_log.append(QStringLiteral("target ") + folder.path()); }
    // Trimming keeps line ends or spaces around the script out of the log, so the tests compare
    // the script text alone.
    void setRawScript(const QString& script) override { m_log.append(QStringLiteral("script ") + script.trimmed()); }
    void setFlag(const QString& name, bool value) override
    {
        m_log.append(QStringLiteral("flag ") + name + (value ? QStringLiteral(" on") : QStringLiteral(" off")));
    }
    void Run(const QString& mode) override { m_log.append(QStringLiteral("run ") + mode); }
    // Logged like the other calls, so a test can see that saving happens once and after the last
    // script has run.
    QStringList Batch2DADictSave() override
    {
        m_log.append(QStringLiteral("save"));
        return {};
    }

private:
    QStringList& m_log;
};

// Gives each test a fresh root with an empty "Src" and "Out", and an assembler setup whose scripts
// are recorded instead of run. Tests that need real table edits skip configure and set the folders
// themselves, which leaves the assembler with its own interpreter.
class NWNAssemblerRun : public TempRootTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the root exists for as long as
        // this fixture works with it.
        TempRootTest::SetUp();
        // The dialog service is shared by the whole test program. Without a reset, questions asked
        // in one test would be counted in the next.
        ScriptedDialogService::installed().reset();
        // Both folders must exist before a run: the assembler reports a missing source or output
        // folder instead of doing the merge.
        QDir().mkpath(root() + QStringLiteral("Out"));
        QDir().mkpath(root() + QStringLiteral("Src"));
    }
    void TearDown() override
    {
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    void configure(NWNAssembler& assembler)
    {
        assembler.setFolderInput(FolderItem(root() + QStringLiteral("Src")));
        assembler.setFolderOutPut(FolderItem(root() + QStringLiteral("Out")));
        // The talk table goes into the output folder as well, so it appears in outputFiles() next
        // to the copied files whenever one is saved.
        assembler.setFolderTlk(FolderItem(root() + QStringLiteral("Out")));
        // The lambda keeps the fixture's address. That holds because the assemblers are local to a
        // test body and end before the fixture does.
        assembler.setScriptFactory([this] { return std::make_unique<RecordingScripts>(m_scripts); });
    }
    // Every file below the output folder, relative, sorted.
    [[nodiscard]] QStringList outputFiles() const
    {
        QStringList files;
        const QString base = root() + QStringLiteral("Out/");
        // Hidden files are asked for explicitly, or the twins whose names start with a dot would
        // go unseen. The iterator promises no order, hence the sort, which compares character
        // codes: "Other/" comes before "monsters/".
        QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(base.size()));
        files.sort();
        return files;
    }
    QStringList m_scripts;
};

TEST_F(NWNAssemblerRun, FilesAreSortedByKind)
{
    // Covers each way an entry can go: a known kind, a kind that is passed over, an unknown kind,
    // a name switched off by a dash at either end, a hidden name, and packages marked by "-Hak" in
    // either case at two depths.
    for (const char* name :
         {"Src/a.utc", "Src/b.NSS", "Src/c.tga", "Src/d.wav", "Src/content.hak", "Src/x.2da", "Src/readme",
          "Src/notes.txt", "Src/game.ini", "Src/world.mod", "Src/pack.erf", "Src/content.zip", "Src/shot.jpg",
          "Src/-Armor.2da", "Src/Armor.2da-", "Src/.DS_Store", "Src/-Old/in.tga", "Src/Old-/in.tga",
          "Src/Sub/deep.mdb", "Src/Sub/deep.2da", "Src/Creatures-Hak/c.utc", "Src/Creatures-Hak/Sub/p.2da",
          "Src/Sub/monsters-HAK/m.mdb", "Src/Sub/Creatures-Hak/d.utc", "Src/x.hidden", "Src/y.missing", "Src/Weird.thing"}) {
        // Each file holds its own source path, so the content of a copy tells which source it came
        // from.
        writeFile(QString::fromLatin1(name), QByteArray(name));
    }
    // A twin is the same name with a dot in front. The one beside x.2da must be gone after the
    // run, while the one in "Other" must stay.
    writeFile(QStringLiteral("Out/2DA/.x.2da"), "hidden twin");
    writeFile(QStringLiteral("Out/Other/.content.hak"), "kept twin");
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    // Subfolders are flattened into the group folders. A package gets its own folder named without
    // the suffix, and two packages of the same name share it: c.utc and d.utc both land in
    // "Creatures/Server". Tables are the exception, as p.2da leaves its package for the common
    // "2DA" folder. Weird.thing, a kind the assembler does not know, goes to "Other" instead of
    // being dropped.
    EXPECT_EQ(outputFiles(),
              QStringList({QStringLiteral("2DA/deep.2da"), QStringLiteral("2DA/p.2da"), QStringLiteral("2DA/x.2da"),
                           QStringLiteral("Creatures/Server/c.utc"), QStringLiteral("Creatures/Server/d.utc"),
                           QStringLiteral("Files/c.tga"),
                           QStringLiteral("Files/d.wav"), QStringLiteral("Files/deep.mdb"),
                           QStringLiteral("Other/.content.hak"), QStringLiteral("Other/Weird.thing"),
                           QStringLiteral("Other/content.hak"), QStringLiteral("Server/a.utc"),
                           QStringLiteral("Server/b.NSS"), QStringLiteral("monsters/Files/m.mdb")}));
    EXPECT_EQ(readFile(root() + QStringLiteral("Out/2DA/x.2da")), QByteArray("Src/x.2da"));
    // Without a ".upd" file the interpreter is not called at all, not even to set its folder or to
    // save.
    EXPECT_TRUE(m_scripts.isEmpty());
    // No entry was gathered, so no talk table is written either.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Out/dialog.TLK")));
    // The source is never changed.
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("Src/-Armor.2da")));
}

TEST_F(NWNAssemblerRun, EmptySourceShowsItsNameAndWritesNothing)
{
    // The bar and the status list are declared before the assembler that refers to them, so they
    // outlive it.
    RecordingProgressBar bar;
    QStringList statuses;
    NWNAssembler assembler;
    configure(assembler);
    assembler.setProgressBar(&bar);
    assembler.setResultMessageTextField([&](const QString& text) { statuses.append(text); });
    assembler.Assemble();
    EXPECT_EQ(statuses, QStringList({QStringLiteral("Processing Src")}));
    // Nothing was counted, so the maximum is 0, yet the value still moves to 1.
    EXPECT_EQ(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), 1);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(NWNAssemblerRun, LinkLoopIsWalkedOnce)
{
    writeFile(QStringLiteral("Src/Sub/a.tga"), "a");
    // The link inside "Src/Sub" leads back to "Src". A walk that followed it without remembering
    // where it had been would go on through Sub/back/Sub/back and so on.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("Src"), root() + QStringLiteral("Src/Sub/back")));
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    EXPECT_EQ(outputFiles(), QStringList({QStringLiteral("Files/a.tga")}));
}

TEST_F(NWNAssemblerRun, ScriptsRunWithThePhaseFlagsAndTheReferenceMessageShowsOnce)
{
    writeFile(QStringLiteral("Src/a.upd"), "use: a.2da");
    // The capital extension checks that scripts, like the other kinds, are recognised whatever the
    // case.
    writeFile(QStringLiteral("Src/b.UPD"), "use: b.2da");
    struct Case {
        const char* phase;
        QStringList flags;
    };
    const Case cases[] = {
        {"alpha", {QStringLiteral("flag Alpha on"), QStringLiteral("flag Beta on")}},
        {"Beta", {QStringLiteral("flag Beta on")}},
        {"Release", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        // The log and the dialog service live across the loop, so both are emptied before each
        // phase.
        m_scripts.clear();
        ScriptedDialogService::installed().reset();
        NWNAssembler assembler;
        configure(assembler);
        assembler.setDevelopmentPhase(QString::fromLatin1(c.phase));
        assembler.Assemble();
        // The table folder is set once. Then each script gets its text, its flags and its run, in
        // that order; the flags are given again for each script, and saving comes once at the end.
        // No "target" call appears, because the reference folder does not exist in this root.
        QStringList expected{QStringLiteral("assembly ") + root() + QStringLiteral("Out/2DA"), QStringLiteral("script use: a.2da")};
        expected += c.flags;
        expected += QStringList{QStringLiteral("run Batch"), QStringLiteral("script use: b.2da")};
        expected += c.flags;
        expected += QStringList{QStringLiteral("run Batch"), QStringLiteral("save")};
        EXPECT_EQ(m_scripts, expected);
        // Two scripts ran, but the missing folder is mentioned once for the whole assembly.
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text,
                  QStringLiteral("Folder NWN21.11.12.95XP1 is not in your data folder, please check your preferences "
                                 "(looked for: ") +
                      root() + QStringLiteral("Application/Data/NWN21.11.12.95XP1)"));
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).icon, DialogIcon::Caution);
    }
}

TEST_F(NWNAssemblerRun, ReferenceFolderBecomesTheTarget)
{
    // With the folder in place the same run makes the "target" call and has nothing to ask.
    QDir().mkpath(root() + QStringLiteral("Application/Data/NWN21.11.12.95XP1"));
    writeFile(QStringLiteral("Src/a.upd"), "use: a.2da");
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    EXPECT_TRUE(m_scripts.contains(QStringLiteral("target ") + root() + QStringLiteral("Application/Data/NWN21.11.12.95XP1")));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

TEST_F(NWNAssemblerRun, RealInterpreterPatchesTheGatheredTableWithThePhaseFlags)
{
    QFile real(QStringLiteral(WG_REALDATA_DIR "/nwn2/2da/henchracial.2da"));
    if (!real.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no real 2DA table";
    // The table reaches the output's "2DA" folder as a copy, and the script edits that copy.
    writeFile(QStringLiteral("Src/A/henchracial.2da"), real.readAll());
    // The line between IF and FI counts only when the Beta flag is on, so the first SET shows that
    // the phase reached the real interpreter. The second SET stands outside the block and shows
    // that the script went on after FI.
    writeFile(QStringLiteral("Src/B/patch.upd"),
              "USE: henchracial.2da\r\nIF: Beta\r\nSET: 0,Label to Beta_Dwarf\r\nFI:\r\nSET: 2,Label to Patched\r\n");
    NWNAssembler assembler;
    // The folders are set here instead of through configure, which would replace the interpreter
    // with the recorder.
    assembler.setFolderInput(FolderItem(root() + QStringLiteral("Src")));
    assembler.setFolderOutPut(FolderItem(root() + QStringLiteral("Out")));
    assembler.setDevelopmentPhase(QStringLiteral("beta"));
    assembler.Assemble();
    const QByteArray patched = readFile(root() + QStringLiteral("Out/2DA/henchracial.2da"));
    EXPECT_TRUE(patched.contains("Beta_Dwarf")) << patched.left(300).constData();
    EXPECT_TRUE(patched.contains("Patched"));
    // The old label must be gone, so the cell was replaced; Moon_Elf in the next check shows that
    // labels the script does not name stay as they were.
    EXPECT_FALSE(patched.contains("Gold_Dwarf"));
    EXPECT_TRUE(patched.contains("Moon_Elf"));
}

// A bad script line, a failing script and an entry file numbered past the
// talk table's range are skipped and listed once; the rest of the run (later
// script lines, later packages, the talk table) still reaches the output.
TEST_F(NWNAssemblerRun, BadLinesAndEntriesAreSkippedAndTheRunFinishes)
{
    writeFile(QStringLiteral("Src/A/spells.2da"), "2DA V2.0\n\n   Label\n0 Acid\n1 Bless\n2 Cure\n");
    writeFile(QStringLiteral("Src/B/patch.upd"),
              "USE: spells.2da\r\nVOID: -1\r\nPAD: 2000000000\r\nSET: 1,100000 to x\r\nSET: 0,Label to Patched\r\n");
    // Entry numbers end at 16777215, so this file is refused. The file with number 5 lies beside
    // it and must still be taken.
    writeFile(QStringLiteral("Src/C/53000000.en.upt"), "Too far");
    writeFile(QStringLiteral("Src/C/5.en.upt"), "Five");
    writeFile(QStringLiteral("Src/D/late.nss"), "void main() {}");
    Dialogger table;
    table.initTLKFile();
    NWNAssembler assembler;
    assembler.setFolderInput(FolderItem(root() + QStringLiteral("Src")));
    assembler.setFolderOutPut(FolderItem(root() + QStringLiteral("Out")));
    assembler.setFolderTlk(FolderItem(root() + QStringLiteral("Out")));
    // The table is handed over by address and stays the test's own, so it has to outlive the run.
    assembler.setDialogger(&table);
    assembler.setCustomTalk(QStringLiteral("Custom"));
    assembler.Assemble();

    TwoDayer patched;
    ASSERT_TRUE(patched.Read(FolderItem(root() + QStringLiteral("Out/2DA/spells.2da"))));
    // Still the three rows of the source: the refused PAD added nothing, not even a part up to the
    // limit.
    EXPECT_EQ(patched.getTotalRows(), 3);
    // The row-number column counts as column 0, so a table with one named column has two, and
    // Label is column 1 in the next check.
    EXPECT_EQ(patched.getTotalColumns(), 2);
    EXPECT_EQ(patched.getValue(0, 1, false), u"Patched");
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("Out/Server/late.nss")));
    Dialogger written;
    ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("Out/Custom.TLK"))));
    // Entries run from 0 to the highest gathered number, so entry 5 alone makes six. Had the
    // refused file been counted, the table would hold over 53 million.
    EXPECT_EQ(written.Count(), 6);
    EXPECT_EQ(written.GetStringForIndex(5), u"Five");

    // Script lines are counted from 1 and USE is the first, so the bad ones are 2, 3 and 4. Each
    // message repeats the line as written, followed by its reason.
    const QStringList expected = {
        QStringLiteral("patch.upd Line 2 (VOID: -1): a negative row number names no row"),
        QStringLiteral("patch.upd Line 3 (PAD: 2000000000): the row number 2000000000 is not below the limit of "
                       "1000000 rows"),
        QStringLiteral("patch.upd Line 4 (SET: 1,100000 to x): the table has no column 100000 (it has 2)"),
        QStringLiteral("53000000.en.upt: talk-table entry numbers stop at 16777215"),
    };
    EXPECT_EQ(assembler.skipped(), expected);
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_FALSE(asked.isEmpty());
    // The list is shown as the closing message, after any question asked during the run, so the
    // last one is the one to look at.
    EXPECT_EQ(asked.last().text,
              QStringLiteral("The assembly skipped what it could not take:\r") + expected.join(u'\r'));
    EXPECT_EQ(asked.last().icon, DialogIcon::Caution);
}

// A file whose read fails part-way is not copied: it is listed with its
// folder and the reason, the files beside it still reach the output, and the
// talk table that could not be saved is listed too.
TEST_F(NWNAssemblerRun, FilesThatCannotBeCopiedAreListedWithTheirReason)
{
    writeFile(QStringLiteral("Src/a.tga"), "a");
    // At 20000 bytes the file is well past the point of the fault below, so the copy has started
    // when the read fails.
    const QString bad = writeFile(QStringLiteral("Src/b.utc"), QByteArray(20000, 'b'));
    writeFile(QStringLiteral("Src/c.nss"), "c");
    writeFile(QStringLiteral("Src/5.en.upt"), "Five");
    // A folder where the talk table must go: its save fails and says why.
    QDir().mkpath(root() + QStringLiteral("Out/Custom.TLK"));
    NWNAssembler assembler;
    configure(assembler);
    assembler.setCustomTalk(QStringLiteral("Custom"));
    {
        // The fault lives in its own block, so reading is normal again when the checks look at the
        // folders.
        const test::ReadFault fault(bad, 4096, test::ReadFault::Error);
        assembler.Assemble();
    }
    // Server/b.utc is missing altogether: the part read before the fault must not remain as a
    // short file. The folder named Custom.TLK is not listed either, since outputFiles() gives
    // files only.
    EXPECT_EQ(outputFiles(), QStringList({QStringLiteral("Files/a.tga"), QStringLiteral("Server/c.nss")}));
    // A read that fails concerns that one source file, so it does not end the walk as a full
    // output disk does.
    EXPECT_FALSE(assembler.stopped());
    ASSERT_EQ(assembler.skipped().size(), 2);
    EXPECT_EQ(assembler.skipped().at(0),
              QStringLiteral("\"b.utc\" could not be copied into %1Out/Server: Input/output error").arg(root()));
    // Only the start is compared here, as the reason after the colon is not the point of this
    // check.
    EXPECT_TRUE(assembler.skipped().at(1).startsWith(QStringLiteral("The talk table \"Custom.TLK\" could not be saved: ")))
        << assembler.skipped().at(1).toStdString();
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().text,
              QStringLiteral("The assembly skipped what it could not take:\r") + assembler.skipped().join(u'\r'));
}

// A disk that takes no more ends the walk at the file it refused: that file
// and the stop are listed, and nothing after it is tried.
TEST_F(NWNAssemblerRun, AFullOutputDiskStopsTheWalkAndSaysWhere)
{
    writeFile(QStringLiteral("Src/a.tga"), "a");
    writeFile(QStringLiteral("Src/b.mdb"), QByteArray(20000, 'b'));
    writeFile(QStringLiteral("Src/c.tga"), "c");
    NWNAssembler assembler;
    configure(assembler);
    {
        // The limit stands in for a full disk: one byte of a.tga fits below 4096, the 20000 bytes
        // of b.mdb do not. It is lifted at the end of the block, before the results are read.
        const FileSizeLimit full(4096);
        assembler.Assemble();
    }
    EXPECT_TRUE(assembler.stopped());
    // Neither a cut-off b.mdb nor the later c.tga is there, although c.tga is small enough to have
    // fitted.
    EXPECT_EQ(outputFiles(), QStringList({QStringLiteral("Files/a.tga")}));
    // The refused file gets its own line with the system's reason, and the second line names it
    // again as the place where the walk ended.
    EXPECT_EQ(assembler.skipped(),
              QStringList({QStringLiteral("\"b.mdb\" could not be copied into %1Out/Files: File too large").arg(root()),
                           QStringLiteral("The output folder's disk takes no more: the assembly stopped there, and "
                                          "nothing after \"b.mdb\" was taken.")}));
}

// A group or package folder that cannot be made says why for each file it
// would have held; the walk goes on, as that folder alone is at fault.
TEST_F(NWNAssemblerRun, AFolderThatCannotBeMadeSaysWhyForEachFileItWouldHold)
{
    writeFile(QStringLiteral("Src/a.tga"), "a");
    writeFile(QStringLiteral("Src/c.nss"), "c");
    writeFile(QStringLiteral("Src/Pack-Hak/x.tga"), "x");
    writeFile(QStringLiteral("Src/Pack-Hak/Sub/y.utc"), "y");
    // Files where the folders must go.
    writeFile(QStringLiteral("Out/Files"), "in the way");
    writeFile(QStringLiteral("Out/Pack"), "in the way");
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    EXPECT_FALSE(assembler.stopped());
    const QString out = root() + QStringLiteral("Out");
    // The places are the file, the folder that could not be made, and the folder it was to be made
    // in.
    const QString line =
        QStringLiteral("\"%1\" could not be copied: the folder \"%2\" could not be made in %3: something that is no "
                       "folder has that name");
    QStringList skipped = assembler.skipped();
    // Sorted because the order of the lines is not what this test is about.
    skipped.sort();
    // The file name is relative to the package, so the nested one reads "Sub/y.utc". Both of its
    // files name "Pack", the folder at fault, and not the group folder below it that was never
    // reached. Joining the lines into one text makes a mismatch easier to read.
    EXPECT_EQ(skipped.join(u'\n').toStdString(), QStringList({line.arg(QStringLiteral("Sub/y.utc"), QStringLiteral("Pack"), out),
                                    line.arg(QStringLiteral("a.tga"), QStringLiteral("Files"), out),
                                    line.arg(QStringLiteral("x.tga"), QStringLiteral("Pack"), out)})
                                      .join(u'\n')
                                      .toStdString());
    // The two files in the way are left as they were, and c.nss, whose group folder could be made,
    // is copied as usual.
    EXPECT_EQ(outputFiles(),
              QStringList({QStringLiteral("Files"), QStringLiteral("Pack"), QStringLiteral("Server/c.nss")}));
}

// A package of more files than are named tells the first in name order,
// whatever order the disk lists them in, then that more were not taken.
TEST_F(NWNAssemblerRun, APackageThatCannotBeMadeNamesItsFirstFilesInNameOrder)
{
    // Three more than the 1000 names the list has room for, so the closing line is needed.
    constexpr int files = 1003;
    // The files are made from the highest number down, so that a list in order of creation would
    // differ from one in name order. Four digits with leading zeros make name order and number
    // order the same.
    for (int at = files - 1; at >= 0; --at)
        writeFile(QStringLiteral("Src/Pack-Hak/f%1.tga").arg(at, 4, 10, QChar(u'0')), "x");
    writeFile(QStringLiteral("Out/Pack"), "in the way");
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    const QString line =
        QStringLiteral("\"%1\" could not be copied: the folder \"Pack\" could not be made in %2: something that is no "
                       "folder has that name");
    QStringList expected;
    for (int at = 0; at < 1000; ++at)
        expected << line.arg(QStringLiteral("f%1.tga").arg(at, 4, 10, QChar(u'0')), root() + QStringLiteral("Out"));
    // One line stands for all the files past the thousandth, so the list has 1001 lines for 1003
    // files.
    expected << QStringLiteral("and more files of \"Pack-Hak\" were not taken either");
    EXPECT_EQ(assembler.skipped(), expected);
}

// A package whose folder cannot be made tells the files the assembly would
// have taken into it, by the walk's rules: not its hidden entries (a version
// control folder of many files), passed-over kinds or folders, nor tables,
// which go to the output's own table folder; a linked folder is walked as
// the assembly walks it.
TEST_F(NWNAssemblerRun, APackageThatCannotBeMadeTellsOnlyWhatTheAssemblyWouldTake)
{
    // More than 1000 on purpose: if hidden entries were counted, they would use up the list and
    // push out the files that matter.
    for (int at = 0; at < 1005; ++at)
        writeFile(QStringLiteral("Src/Pack-Hak/.git/objects/o%1").arg(at, 4, 10, QChar(u'0')), "o");
    writeFile(QStringLiteral("Src/Pack-Hak/readme.txt"), "read me");
    writeFile(QStringLiteral("Src/Pack-Hak/real.tga"), "real");
    writeFile(QStringLiteral("Src/Pack-Hak/Old-/old.tga"), "old");
    writeFile(QStringLiteral("Src/Pack-Hak/-draft.tga"), "draft");
    writeFile(QStringLiteral("Src/Pack-Hak/Sub/deep.utc"), "deep");
    writeFile(QStringLiteral("Elsewhere/linked.mdl"), "linked");
    // The linked folder lies outside the source. Its file is told under the link's name,
    // "Linked/linked.mdl", as if the folder stood there.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("Elsewhere"), root() + QStringLiteral("Src/Pack-Hak/Linked")));
    writeFile(QStringLiteral("Out/Pack"), "in the way");
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    const QString line =
        QStringLiteral("\"%1\" could not be copied: the folder \"Pack\" could not be made in %2: something that is no "
                       "folder has that name");
    const QString out = root() + QStringLiteral("Out");
    // Three of the package's files remain. The text file is a passed-over kind, the dash switches
    // off both the draft and everything in "Old-", and the rest were hidden.
    EXPECT_EQ(assembler.skipped(), QStringList({line.arg(QStringLiteral("Linked/linked.mdl"), out),
                                                line.arg(QStringLiteral("Sub/deep.utc"), out),
                                                line.arg(QStringLiteral("real.tga"), out)}));
}

// A disk with no room for one more folder stops the walk as a disk with no
// room for one more file does, naming the system's reason.
TEST_F(NWNAssemblerRun, AFullDiskWhereAFolderMustBeMadeStopsTheWalk)
{
    writeFile(QStringLiteral("Src/a.tga"), "a");
    writeFile(QStringLiteral("Src/c.nss"), "c");
    const ScratchDisk disk(ScratchDisk::Kind::Memory, root() + QStringLiteral("Out"), 1 << 20, QString(), 1);
    // Such a disk cannot be set up on every machine; where it cannot, the test is skipped with the
    // reason and does not fail.
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    // Compare the folder blocked by a plain file, which does not stop the walk: that spoils one
    // folder, while a full disk would refuse all that follows.
    EXPECT_TRUE(assembler.stopped());
    // c.nss gets no line of its own; the closing line covers everything after a.tga.
    EXPECT_EQ(assembler.skipped(),
              QStringList({QStringLiteral("\"a.tga\" could not be copied: the folder \"Files\" could not be made in "
                                          "%1Out: No space left on device")
                               .arg(root()),
                           QStringLiteral("The output folder's disk takes no more: the assembly stopped there, and "
                                          "nothing after \"a.tga\" was taken.")}));
    EXPECT_TRUE(outputFiles().isEmpty());
}

// The update scripts edit the tables of the output's "2DA" folder: when it
// cannot be made (a file in its place, a full disk), each script is told as
// not run with the system's reason, none runs, and a full disk stops the walk.
TEST_F(NWNAssemblerRun, ScriptsWhoseTableFolderCannotBeMadeSayWhy)
{
    writeFile(QStringLiteral("Src/a.upd"), "use: a.2da");
    writeFile(QStringLiteral("Src/b.upd"), "use: b.2da");
    const QString out = root() + QStringLiteral("Out");
    // The places are the script, the output folder, and the reason, which is the only part that
    // differs between the two halves of this test.
    const QString line = QStringLiteral("\"%1\" was not run: the folder \"2DA\" could not be made in %2: %3");
    {
        SCOPED_TRACE("a file in its place");
        writeFile(QStringLiteral("Out/2DA"), "in the way");
        m_scripts.clear();
        NWNAssembler assembler;
        configure(assembler);
        assembler.Assemble();
        EXPECT_FALSE(assembler.stopped());
        // The interpreter is not touched at all: no folder is set, no script is handed over, and
        // nothing is saved.
        EXPECT_TRUE(m_scripts.isEmpty()) << m_scripts.join(u'\n').toStdString();
        const QString why = QStringLiteral("something that is no folder has that name");
        // Each script is told on its own, as the walk goes on after the first.
        EXPECT_EQ(assembler.skipped(), QStringList({line.arg(QStringLiteral("a.upd"), out, why),
                                                    line.arg(QStringLiteral("b.upd"), out, why)}));
        ASSERT_FALSE(ScriptedDialogService::installed().asked.isEmpty());
        EXPECT_TRUE(ScriptedDialogService::installed().asked.last().text.contains(line.arg(QStringLiteral("a.upd"), out, why)));
        // The file is taken away again, so that in the second half the disk alone can be the
        // cause.
        QFile::remove(out + QStringLiteral("/2DA"));
    }
    {
        SCOPED_TRACE("a full disk");
        const ScratchDisk disk(ScratchDisk::Kind::Memory, out, 1 << 20, QString(), 1);
        if (!disk.problem().isEmpty())
            GTEST_SKIP() << disk.problem().toStdString();
        m_scripts.clear();
        NWNAssembler assembler;
        configure(assembler);
        assembler.Assemble();
        EXPECT_TRUE(assembler.stopped());
        EXPECT_TRUE(m_scripts.isEmpty());
        // b.upd has no line here, unlike above: the full disk ends the walk at a.upd, so the
        // second script is never reached.
        EXPECT_EQ(assembler.skipped(),
                  QStringList({line.arg(QStringLiteral("a.upd"), out, QStringLiteral("No space left on device")),
                               QStringLiteral("The output folder's disk takes no more: the assembly stopped there, and "
                                              "nothing after \"a.upd\" was taken.")}));
    }
}

// The walk follows links, so a linked file is taken as the file it names
// (a relative link's target lies outside the output), as a linked folder's
// files are.
TEST_F(NWNAssemblerRun, ALinkedFileIsTakenAsTheFileItNames)
{
    writeFile(QStringLiteral("Shared/a.tga"), "shared a");
    writeFile(QStringLiteral("Shared/b.nss"), "shared b");
    QDir().mkpath(root() + QStringLiteral("Src"));
    // The relative target is read from the folder the link stands in. Copied as a link into
    // "Out/Files" it would mean "Out/Shared/a.tga", which does not exist, so the content has to be
    // copied instead.
    ASSERT_EQ(::symlink("../Shared/a.tga", QFile::encodeName(root() + QStringLiteral("Src/a.tga")).constData()), 0);
    // The second link has an absolute target, which would still work if it were copied as a link;
    // the check for a plain file below is what tells the difference.
    ASSERT_EQ(::symlink(QFile::encodeName(root() + QStringLiteral("Shared/b.nss")).constData(),
                        QFile::encodeName(root() + QStringLiteral("Src/b.nss")).constData()),
              0);
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    EXPECT_TRUE(assembler.skipped().isEmpty()) << assembler.skipped().join(u'\n').toStdString();
    for (const char* copy : {"Out/Files/a.tga", "Out/Server/b.nss"}) {
        SCOPED_TRACE(copy);
        const QFileInfo info(root() + QLatin1String(copy));
        EXPECT_TRUE(info.isFile());
        // isFile() follows links and is true for a link to a file as well, so this second check is
        // needed to show that the copy is a file of its own.
        EXPECT_FALSE(info.isSymLink());
    }
    EXPECT_EQ(readFile(root() + QStringLiteral("Out/Files/a.tga")), QByteArray("shared a"));
    EXPECT_EQ(readFile(root() + QStringLiteral("Out/Server/b.nss")), QByteArray("shared b"));
}

// What the listing gave but cannot be reached is told: a name that is no
// valid text, and a link to nothing. Neither passes in silence.
TEST_F(NWNAssemblerRun, AnEntryThatCannotBeReachedIsToldAsLeftOut)
{
    writeFile(QStringLiteral("Src/a.tga"), "a");
    // The byte E9 followed by a dot is not valid UTF-8, so this name cannot be turned into text
    // and back without loss.
    const test::RawNamedFile raw(root() + QStringLiteral("Src"), "caf\xe9.tga", "x");
    // The test stops here if the file system would not take such a name, since the rest depends on
    // the file being there.
    ASSERT_TRUE(raw.made());
    ASSERT_EQ(::symlink("nowhere.tga", QFile::encodeName(root() + QStringLiteral("Src/link.tga")).constData()), 0);
    NWNAssembler assembler;
    configure(assembler);
    assembler.Assemble();
    EXPECT_FALSE(assembler.stopped());
    // Each entry is told with its own reason. The byte that cannot be read is shown as the
    // replacement character, so the rest of the name can still be recognised.
    EXPECT_EQ(assembler.skipped(),
              QStringList({QStringLiteral("\"link.tga\" was left out: it is a link to nothing"),
                           QStringLiteral("\"caf") + QChar(QChar::ReplacementCharacter) +
                               QStringLiteral(".tga\" was left out: its name cannot be read as text")}));
    EXPECT_EQ(outputFiles(), QStringList({QStringLiteral("Files/a.tga")}));
}

// The scripts of one assembly share their tables, so the cells they add count
// per table over all of them: the script whose line crosses the bound is named
// in the closing message, the table written holds what the earlier scripts
// added, and another table keeps its own count.
TEST_F(NWNAssemblerRun, AddedCellsCountPerTableOverEveryScript)
{
    // 64 columns: the bound of 2,097,152 added cells is 32,768 rows.
    QByteArray wide = "2DA V2.0\n\n  ";
    // C1 to C63 are 63 named columns, and the row-number column makes 64. Below the names comes a
    // single row 0 filled with x.
    for (int c = 1; c < 64; ++c)
        wide += " C" + QByteArray::number(c);
    wide += "\n0";
    for (int c = 1; c < 64; ++c)
        wide += " x";
    wide += "\n";
    writeFile(QStringLiteral("Src/A/spells.2da"), wide);
    writeFile(QStringLiteral("Src/A/feat.2da"), wide);
    // PAD: 12000 brings the table up to row 12000. Row 0 is there already, so 12000 rows of 64
    // cells are added: 768,000 cells.
    writeFile(QStringLiteral("Src/B/a.upd"), "USE: spells.2da\r\nPAD: 12000\r\n");
    // Another 12000 rows bring the total for spells.2da to 1,536,000 cells, which is still below
    // the bound.
    writeFile(QStringLiteral("Src/B/b.upd"), "USE: spells.2da\r\nPAD: 24000\r\n");
    // Padding to row 36000 would make 2,304,000 added cells in all, so this PAD is refused. On its
    // own the script would add just 768,000; the earlier scripts' cells make the difference. The
    // SET before it has been carried out and stays.
    writeFile(QStringLiteral("Src/B/c.upd"), "USE: spells.2da\r\nSET: 0,C1 to c\r\nPAD: 36000\r\n");
    // feat.2da starts from nothing, so its 1,536,000 cells are allowed even though spells.2da is
    // near its bound. Going back to spells.2da finds the old count again, and the last line is
    // refused.
    writeFile(QStringLiteral("Src/B/d.upd"), "USE: feat.2da\r\nPAD: 24000\r\nUSE: spells.2da\r\nPAD: 36001\r\n");
    NWNAssembler assembler;
    assembler.setFolderInput(FolderItem(root() + QStringLiteral("Src")));
    assembler.setFolderOutPut(FolderItem(root() + QStringLiteral("Out")));
    assembler.Assemble();

    TwoDayer spells;
    ASSERT_TRUE(spells.Read(FolderItem(root() + QStringLiteral("Out/2DA/spells.2da"))));
    // Row 0 and the 24000 rows added by the first two scripts; the refused lines left no partly
    // padded table behind.
    EXPECT_EQ(spells.getTotalRows(), 24001);
    EXPECT_EQ(spells.getValue(0, 1, false), u"c");
    TwoDayer feat;
    ASSERT_TRUE(feat.Read(FolderItem(root() + QStringLiteral("Out/2DA/feat.2da"))));
    EXPECT_EQ(feat.getTotalRows(), 24001);

    const QStringList expected = {
        QStringLiteral("c.upd Line 3 (PAD: 36000): the scripts would add more than 2097152 cells to spells.2da"),
        QStringLiteral("d.upd Line 4 (PAD: 36001): the scripts would add more than 2097152 cells to spells.2da"),
    };
    EXPECT_EQ(assembler.skipped(), expected);
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().text,
              QStringLiteral("The assembly skipped what it could not take:\r") + expected.join(u'\r'));
}

// The SETRESREF blocks of every script reach one message at the end.
TEST_F(NWNAssemblerRun, SetResRefTextsOfEveryScriptShowInOneMessage)
{
    writeFile(QStringLiteral("Src/A/spells.2da"), "2DA V2.0\n\n   Label\n0 Acid\n1 Bless\n");
    QByteArray many = "USE: spells.2da\r\n";
    for (int i = 0; i < 50; ++i)
        many += "SETRESREF: 0,Label to r" + QByteArray::number(i) + "\r\n:text " + QByteArray::number(i) + "\r\n";
    many += "SET: 1,Label to done\r\n";
    writeFile(QStringLiteral("Src/B/many.upd"), many);
    NWNAssembler assembler;
    assembler.setFolderInput(FolderItem(root() + QStringLiteral("Src")));
    assembler.setFolderOutPut(FolderItem(root() + QStringLiteral("Out")));
    assembler.Assemble();
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_FALSE(asked.isEmpty());
    qsizetype boxes = 0;
    // Other messages may be shown in the same run, so the ones that mention SETRESREF are counted
    // instead of expecting a single question.
    for (const auto& question : asked)
        boxes += question.text.contains(u"SETRESREF") ? 1 : 0;
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(asked.last().text.startsWith(
        QStringLiteral("The update scripts' SETRESREF texts:\rmany.upd Line 2: SETRESREF\r\rtext 0\rmany.upd Line 4: ")))
        << asked.last().text.toStdString();
    // The message shows 40 of the 50 texts and gives the number of the rest, which keeps the box
    // to a bounded length.
    EXPECT_TRUE(asked.last().text.endsWith(QStringLiteral("... and 10 more")));
    TwoDayer patched;
    ASSERT_TRUE(patched.Read(FolderItem(root() + QStringLiteral("Out/2DA/spells.2da"))));
    // The shortened message does not shorten the work: all 50 commands wrote to the same cell, and
    // the value of the last one stands.
    EXPECT_EQ(patched.getValue(0, 1, false), u"r49");
}

TEST(NWNAssemblerRules, DevelopmentPhases)
{
    struct Case { const char* given; const char* stored; };
    // Alpha and Beta are recognised in any case and stored in one spelling. "Release" and the
    // empty text are neither, and both become Final.
    const Case cases[] = {{"alpha", "Alpha"}, {"BETA", "Beta"}, {"Release", "Final"}, {"", "Final"}};
    for (const Case& c : cases) {
        NWNAssembler assembler;
        assembler.setDevelopmentPhase(QString::fromLatin1(c.given));
        EXPECT_EQ(assembler.developmentPhase(), QString::fromLatin1(c.stored)) << c.given;
    }
}

TEST(NWNAssemblerRules, RefreshIntervals)
{
    struct Case { qint32 count; qint32 interval; };
    // The pairs sit on both sides of each step: 25 still gives 1 and 26 gives 5, 100 gives 5 and
    // 101 gives 10. A count of 0 gives 1, so the interval does not become 0 for an empty run.
    const Case cases[] = {{0, 1}, {25, 1}, {26, 5}, {100, 5}, {101, 10}, {500, 10}, {501, 50}, {1000, 50}, {1001, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(NWNAssembler::refreshInterval(c.count), c.interval) << c.count;
}

TEST(NWNAssemblerRules, TalkEntryNames)
{
    struct Case { const char* name; qint32 number; };
    // A name needs a plain number first, then optional text, then "en" in any case and "upt". The
    // number must be the way it would normally be written, so "012" and "12a" are refused, and one
    // too large for 32 bits is refused as well. As 0 is a valid entry, -1 marks a name that is
    // none.
    const Case cases[] = {{"1234.en.upt", 1234}, {"1234.mytext.EN.upt", 1234}, {"0.en.upt", 0},
                          {"1234.de.upt", -1},   {"012.en.upt", -1},         {"12a.en.upt", -1},
                          {"1234.upt", -1},      {"-5.en.upt", -1},          {".en.upt", -1},
                          {"99999999999.en.upt", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(NWNAssembler::talkEntryNumber(QString::fromLatin1(c.name)), c.number) << c.name;
}

TEST_F(NWNAssemblerRun, CustomTalkTableHoldsOnlyTheGatheredEntries)
{
    // The line feed in the file becomes a carriage return in the talk table, as the check on entry
    // 1234 shows.
    writeFile(QStringLiteral("Src/1234.en.upt"), "Entry one\nsecond line");
    writeFile(QStringLiteral("Src/Sub/7.note.en.upt"), "Seven");
    // A text for another language must not be gathered; entry 8 is checked below for that reason.
    writeFile(QStringLiteral("Src/8.de.upt"), "German");
    writeFile(QStringLiteral("Src/broken.tlk"), "not a talk table");
    Dialogger table;
    table.initTLKFile();
    NWNAssembler assembler;
    configure(assembler);
    assembler.setDialogger(&table);
    assembler.setCustomTalk(QStringLiteral("Custom"));
    assembler.Assemble();
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Out/dialog.TLK")));
    Dialogger written;
    ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("Out/Custom.TLK"))));
    // The highest gathered number is 1234 and entries start at 0, hence 1235 entries, though just
    // two of them were gathered.
    EXPECT_EQ(written.Count(), 1235);
    // Entry 0 has this text although no gathered file supplies it.
    EXPECT_EQ(written.GetStringForIndex(0), QStringLiteral("Bad Strref"));
    EXPECT_EQ(written.GetStringForIndex(1234), QStringLiteral("Entry one\rsecond line"));
    EXPECT_EQ(written.GetStringForIndex(7), QStringLiteral("Seven"));
    // Number 8 lies inside the table, so this is a gap with an empty text and not an index past
    // the end.
    EXPECT_TRUE(written.GetStringForIndex(8).isEmpty());
}

TEST_F(NWNAssemblerRun, EmptyCustomNameSavesDialogTlk)
{
    writeFile(QStringLiteral("Src/3.en.upt"), "Three");
    Dialogger table;
    table.initTLKFile();
    NWNAssembler assembler;
    configure(assembler);
    assembler.setDialogger(&table);
    // An empty custom name means that the table keeps the standard name instead of being saved as
    // ".TLK".
    assembler.setCustomTalk(QString());
    assembler.Assemble();
    Dialogger written;
    ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("Out/dialog.TLK"))));
    EXPECT_EQ(written.GetStringForIndex(3), QStringLiteral("Three"));
}

// Gathered entries of a table past 65,536 entries land on both sides of that
// number.
TEST_F(NWNAssemblerRun, GatheredEntriesOfALargeTableAreAllWritten)
{
    tlktest::RawTable t;
    t.entries.reserve(70000);
    // Each entry holds its own number, so an entry written to the wrong place shows in its text.
    for (qint32 i = 0; i < 70000; ++i)
        t.entries.append(tlktest::textEntry("Old " + QByteArray::number(i)));
    const QString path = writeFile(QStringLiteral("big.tlk"), tlktest::tlkBytes(t));
    writeFile(QStringLiteral("Src/500.en.upt"), "New 500");
    writeFile(QStringLiteral("Src/66000.en.upt"), "New 66000");
    Dialogger table;
    ASSERT_TRUE(table.openTLKFile(FolderItem(path)));
    NWNAssembler assembler;
    configure(assembler);
    assembler.setDialogger(&table);
    assembler.Assemble();
    Dialogger written;
    ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("Out/dialog.TLK"))));
    // Both gathered entries replace existing ones, so the table does not grow.
    EXPECT_EQ(written.Count(), 70000);
    EXPECT_EQ(written.GetStringForIndex(500), QStringLiteral("New 500"));
    EXPECT_EQ(written.GetStringForIndex(66000), QStringLiteral("New 66000"));
    // The neighbour of a replaced entry keeps its old text, which would fail if positions past
    // 65,536 were off by one or wrapped around.
    EXPECT_EQ(written.GetStringForIndex(66001), QStringLiteral("Old 66001"));
}

// The game's talk table the settings name is the base of the gathered table
// and what a "dialog.tlk" is compared with: one that is not named, is gone,
// or cannot be read is told once with its reason, never taken for an empty
// table; the gathered entries are then saved on their own, and the save adds
// no reason of its own.
TEST_F(NWNAssemblerRun, ASettingsTalkTableThatCannotBeReadIsToldOnce)
{
    tlktest::RawTable t;
    // The filler makes each text longer than 200 bytes, over 8000 in all, so that a fault 1000
    // bytes before the end of the file falls among the texts.
    for (qint32 i = 0; i < 40; ++i)
        t.entries.append(tlktest::textEntry("Game text " + QByteArray::number(i) + QByteArray(200, 'g')));
    const QByteArray whole = tlktest::tlkBytes(t);
    // The expected reason is taken from the system, so it matches whatever wording the system uses
    // for this error.
    const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
    // What stands at the path named in the settings: a file with the case's bytes, nothing, a
    // folder, or no path at all.
    enum class Game { File, Gone, Folder, NotNamed };
    struct Case {
        const char* name;
        Game game;
        QByteArray bytes;
        qint64 faultAt;  ///< -1: none
        QString why;     ///< %1: the file's path
    };
    const QString notTalk =
        QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short");
    // The first two cases fail on the form of the file and share one message. The third is a sound
    // table whose start can be read, so its failure shows up later, when the texts are fetched,
    // and gives the system's reason.
    const Case cases[] = {
        {"no talk table", Game::File, "just words", -1, notTalk},
        {"cut short", Game::File, whole.left(100), -1, notTalk},
        {"texts unreadable", Game::File, whole, whole.size() - 1000,
         QStringLiteral("The file \"game.tlk\" could not be read: ") + eio + u'.'},
        {"gone", Game::Gone, {}, -1, QStringLiteral("TLK file %1 cannot be opened: there is no such file")},
        {"a folder", Game::Folder, {}, -1, QStringLiteral("TLK file %1 cannot be opened: it is a folder")},
        {"not named", Game::NotNamed, {}, -1, {}},
    };
    // Each case runs with and without a "dialog.tlk" in the source, because the comparison is a
    // second place that needs the game's table and could report the same failure again.
    for (const bool compared : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (compared ? ", with a dialog.tlk to compare" : ""));
            QDir(root() + QStringLiteral("Src")).removeRecursively();
            QDir(root() + QStringLiteral("Out")).removeRecursively();
            // An earlier case may have left a folder or a file of this name, and each needs its
            // own way of removal.
            QDir(root() + QStringLiteral("game.tlk")).removeRecursively();
            QFile::remove(root() + QStringLiteral("game.tlk"));
            QDir().mkpath(root() + QStringLiteral("Out"));
            const QString game = root() + QStringLiteral("game.tlk");
            if (c.game == Game::File)
                writeFile(QStringLiteral("game.tlk"), c.bytes);
            else if (c.game == Game::Folder)
                ASSERT_TRUE(QDir().mkpath(game));
            // The setting outlives the assembler, so it is set for each case and emptied for the
            // one that names no table.
            App::kestinPreferences().KestinSetPathDialogTLK(c.game == Game::NotNamed ? QString() : game);
            writeFile(QStringLiteral("Src/2.en.upt"), "Two");
            if (compared)
                writeFile(QStringLiteral("Src/Sub/dialog.tlk"), whole);
            // Held in an optional because not every case has a fault. It is switched on after the
            // files are written and off before the results are read.
            std::optional<test::ReadFault> fault;
            if (c.faultAt >= 0)
                fault.emplace(game, c.faultAt, test::ReadFault::Error);
            NWNAssembler assembler;
            configure(assembler);
            // No Dialogger was handed over, so the assembler has to turn to the table named in the
            // settings.
            assembler.Assemble();
            fault.reset();
            const QString line =
                c.game == Game::NotNamed
                    ? QStringLiteral("No game talk table is named in the preferences: the merge has none to build on "
                                     "or compare with")
                    : QStringLiteral("The game's talk table %1 could not be read: ").arg(game) +
                          QString(c.why).replace(QStringLiteral("%1"), game);
            // The whole list is compared, so a second telling, or a further line about the save,
            // would fail here.
            EXPECT_EQ(assembler.skipped().join(u'\n').toStdString(), line.toStdString());
            Dialogger written;
            ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("Out/dialog.TLK"))));
            // In the compared runs the "dialog.tlk" brings an entry 2 as well; the entry file's
            // text is the one that is saved.
            EXPECT_EQ(written.GetStringForIndex(2), QStringLiteral("Two"));
            // Without a readable game table there is nothing to filter against, so the entries of
            // "dialog.tlk" are all gathered, up to the last one, 39.
            if (compared)
                EXPECT_TRUE(written.GetStringForIndex(39).startsWith(u"Game text 39"));
        }
    }
}

// Every input the merge is missing is told, and the run is never one that
// took everything: a source or output folder that is not there, a talk-table
// folder gone before the save.
TEST_F(NWNAssemblerRun, AMissingInputIsTold)
{
    writeFile(QStringLiteral("Src/2.en.upt"), "Two");
    writeFile(QStringLiteral("plain"), "a file");
    Dialogger table;
    table.initTLKFile();
    struct Case {
        const char* name;
        QString source;
        QString output;
        QString talkFolder;
        QString told;  ///< %1: the root
    };
    // Each case spoils one of the three folders and leaves the others sound, so the message can
    // have no other cause. The second one names an existing file, which has to be told apart from
    // a path where nothing exists.
    const Case cases[] = {
        {"no source", root() + QStringLiteral("Gone"), root() + QStringLiteral("Out"), root() + QStringLiteral("Out"),
         QStringLiteral("The source folder %1Gone could not be read: there is no such folder")},
        {"a file for the source", root() + QStringLiteral("plain"), root() + QStringLiteral("Out"),
         root() + QStringLiteral("Out"), QStringLiteral("The source folder %1plain could not be read: it is not a folder")},
        {"no output", root() + QStringLiteral("Src"), root() + QStringLiteral("Gone"), root() + QStringLiteral("Out"),
         QStringLiteral("The output folder %1Gone could not be used: there is no such folder")},
        {"no talk-table folder", root() + QStringLiteral("Src"), root() + QStringLiteral("Out"),
         root() + QStringLiteral("Gone"),
         QStringLiteral("The talk table \"dialog.TLK\" could not be saved: the folder %1Gone is not there")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NWNAssembler assembler;
        configure(assembler);
        // These calls come after configure, because they replace the folders it has just set.
        assembler.setFolderInput(FolderItem(c.source));
        assembler.setFolderOutPut(FolderItem(c.output));
        assembler.setFolderTlk(FolderItem(c.talkFolder));
        assembler.setDialogger(&table);
        assembler.Assemble();
        // Looks for the one line among all, as a run with a missing folder may have more to tell.
        EXPECT_TRUE(assembler.skipped().contains(QString(c.told).arg(root()))) << assembler.skipped().join(u'\n').toStdString();
    }
}

TEST_F(NWNAssemblerRun, SettingsTalkTableKeepsItsEntriesWithTheGatheredOnesInPlace)
{
    const QString real = QStringLiteral(WG_REALDATA_DIR "/tlk/nwn2_custom_kaedrin.tlk");
    // The real table is not part of every checkout; without it there is nothing to compare, so the
    // test is skipped.
    if (!QFileInfo::exists(real))
        GTEST_SKIP() << "no real talk table";
    App::kestinPreferences().KestinSetPathDialogTLK(real);
    Dialogger reference;
    ASSERT_TRUE(reference.openTLKFile(FolderItem(real)));
    const qint32 count = reference.Count();
    // The last entry is remembered as a sample from the far end of the table that no source file
    // touches.
    const QString kept = reference.GetStringForIndex(count - 1);
    writeFile(QStringLiteral("Src/2.en.upt"), "Replaced two");
    // A changed copy named "dialog.tlk": only the entries that differ from the
    // reference are gathered.
    QDir().mkpath(root() + QStringLiteral("Src/Sub"));
    {
        // The block closes this table before the assembler opens the file it has written.
        Dialogger changed;
        ASSERT_TRUE(changed.openTLKFile(FolderItem(real)));
        // This is the only entry in which the copy differs from the reference, so it is the only
        // one the comparison should bring in.
        changed.saveStringValueToDictionary(3, QStringLiteral("Changed three"), false);
        ASSERT_TRUE(changed.WriteTLKFile(FolderItem(root() + QStringLiteral("Src/Sub/dialog.tlk"))));
    }
    Dialogger table;
    ASSERT_TRUE(table.openTLKFile(FolderItem(real)));
    NWNAssembler assembler;
    configure(assembler);
    assembler.setDialogger(&table);
    assembler.Assemble();
    Dialogger written;
    ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("Out/dialog.TLK"))));
    // The same number as the reference: gathered entries replace those in place and add none.
    EXPECT_EQ(written.Count(), count);
    EXPECT_EQ(written.GetStringForIndex(2), QStringLiteral("Replaced two"));
    EXPECT_EQ(written.GetStringForIndex(3), QStringLiteral("Changed three"));
    EXPECT_EQ(written.GetStringForIndex(count - 1), kept);
}

} // namespace
} // namespace wg
