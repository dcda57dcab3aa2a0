// The folder comparison: report lines parsed by the rules, and the real
// "diff" run on trees built here (names with " and ", ": ", letter case,
// compiled scripts, identical trees, a missing folder).
#include "filesystem/FolderComparison.h"

#include "platform/Services.h"
#include "support/FakeProcessRunner.h"
#include "support/RawName.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QStandardPaths>

#include <iterator>

namespace wg {
namespace {

// Text is held as plain UTF-8 literals, and an empty string stands for a field the row leaves
// empty. Rows are filled by position, so swapping the two folder members would still compile and
// silently change what each case expects.
struct Expected {
    const char* status;
    const char* subFolder;
    const char* fileName;
    const char* olderFolder;
    const char* newerFolder;
    const char* type;
};

// Uses EXPECT throughout, so one wrong row shows all its wrong fields at once. It leaves out line,
// differences and inexact; callers check those where they matter. An empty literal also matches a
// null QString, since Qt compares the two as equal.
void expectRow(const CompareRow& row, const Expected& e)
{
    EXPECT_EQ(row.status, QString::fromUtf8(e.status));
    EXPECT_EQ(row.subFolder, QString::fromUtf8(e.subFolder));
    EXPECT_EQ(row.fileName, QString::fromUtf8(e.fileName));
    EXPECT_EQ(row.olderFolder, QString::fromUtf8(e.olderFolder));
    EXPECT_EQ(row.newerFolder, QString::fromUtf8(e.newerFolder));
    EXPECT_EQ(row.type, QString::fromUtf8(e.type));
}

TEST(FolderComparisonParse, ReportLinesGiveRows)
{
    struct Case {
        const char* line;
        Expected row;
    };
    // parseLine gets text alone, and these paths need not exist. In the first case the root
    // "/A/old" comes off the front and the rest divides at its last slash into "/sub/" and
    // "x.2da". A folder under neither root gives an "Error" row that keeps its name and type but
    // no folders. With "odd: name.txt" the last ": " splits the line, so the sub folder becomes ":
    // odd/" with no leading slash. The last case shows that the words match in any letter case and
    // that the type is lower-cased while the name is not.
    const Case cases[] = {
        {"Files /A/old/sub/x.2da and /A/new/sub/x.2da differ",
         {"Different", "/sub/", "x.2da", "/A/old/sub/", "/A/new/sub/", "2da"}},
        {"Only in /A/new/sub: y.nss", {"Added", "/sub/", "y.nss", "", "/A/new/sub/", "nss"}},
        {"Only in /A/old: z.txt", {"Removed", "/", "z.txt", "/A/old/", "", "txt"}},
        {"Only in /A/new: Folder", {"Added", "/", "Folder", "", "/A/new/", ""}},
        {"Only in /elsewhere: w.2da", {"Error", "", "w.2da", "", "", "2da"}},
        {"Files /A/old/Rock and Roll/x.2da and /A/new/Rock and Roll/x.2da differ",
         {"Different", "/Rock and Roll/", "x.2da", "/A/old/Rock and Roll/", "/A/new/Rock and Roll/", "2da"}},
        {"Only in /A/new: odd: name.txt", {"Added", ": odd/", "name.txt", "", "/A/new: odd/", "txt"}},
        {"files /A/old/a.TLK and /A/new/a.TLK DIFFER", {"Different", "/", "a.TLK", "/A/old/", "/A/new/", "tlk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The 7 is arbitrary: the parser must hand the number back unchanged as the row's line.
        const auto row = FolderComparison::parseLine(QString::fromUtf8(c.line), 7, QStringLiteral("/A/old"),
                                                     QStringLiteral("/A/new"));
        // Must be an ASSERT, because reading an empty optional below is undefined behaviour. It
        // ends the test, so later cases do not run after such a failure.
        ASSERT_TRUE(row.has_value());
        expectRow(*row, c.row);
        EXPECT_EQ(row->line, 7);
        // The row keeps the whole report line as it came, not just the parts cut from it.
        EXPECT_EQ(row->differences, QString::fromUtf8(c.line));
    }
}

TEST(FolderComparisonParse, LinesThatGiveNoRow)
{
    // Some of these are not difference lines at all (empty text, an error message, a missing " and
    // ", common subdirectories); others are well formed but name something left out. "y.NCS.bak"
    // shows that ".ncs" counts in any letter case and not just at the end of the name. A line with
    // nothing after ": " has no file to report.
    for (const char* line : {"", "diff: /A/old/x: Permission denied", "Files /A/old/x /A/new/x differ",
                             "Files /A/old/x.ncs and /A/new/x.ncs differ", "Only in /A/new: y.NCS.bak",
                             "Only in /A/new: .hidden", "Only in /A/old: Thumbs.db", "Only in /A/new: ",
                             "Common subdirectories: /A/old/a and /A/new/a"}) {
        EXPECT_FALSE(FolderComparison::parseLine(QString::fromUtf8(line), 1, QStringLiteral("/A/old"),
                                                 QStringLiteral("/A/new"))
                         .has_value())
            << line;
    }
}

TEST(FolderComparisonParse, NewerTreeInsideTheOlderCountsAsRemoved)
{
    // The folder "/A/old/new" begins with both roots, so the result depends on which is tried
    // first. The older root wins, leaving "/new/" as the sub folder; had the newer won, the row
    // would be "Added" in "/".
    const auto row = FolderComparison::parseLine(QStringLiteral("Only in /A/old/new: n.txt"), 1,
                                                 QStringLiteral("/A/old"), QStringLiteral("/A/old/new"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->status, QStringLiteral("Removed"));
    EXPECT_EQ(row->subFolder, QStringLiteral("/new/"));
}

TEST(FolderComparisonParse, LineNumbersKeepTheirGapsAndEveryLineEndSplits)
{
    const QString report = QStringLiteral("junk\r\nOnly in /A/new: a.txt\rjunk\nOnly in /A/old: b.txt\n");
    QList<qint32> values;
    const auto rows = FolderComparison::parseReport(report, QStringLiteral("/A/old"), QStringLiteral("/A/new"),
                                                    [&](qint32 value, qint32 maximum, const QString& text) {
                                                        values.append(value);
                                                        EXPECT_EQ(maximum, 5);
                                                        EXPECT_EQ(text, QStringLiteral("Processing Results"));
                                                    });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).line, 2);
    EXPECT_EQ(rows.at(1).line, 4);
    // Progress is told for each line, including those that give no row. The extra parentheses keep
    // the preprocessor from taking the commas in the braces as macro arguments.
    EXPECT_EQ(values, (QList<qint32>{1, 2, 3, 4, 5}));
}

class FolderComparisonRun : public TempRootTest {
protected:
    // The base set-up comes first because root() is used below. A skip here returns before the
    // folder is made and keeps the test body from running, also for the tests that use a fake
    // runner.
    void SetUp() override
    {
        TempRootTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
            GTEST_SKIP() << "diff is not installed";
        // Paths are joined to root() with no separator, so the tests rely on it ending in a slash.
        // The result folder lies beside the compared trees, not inside them, so it cannot turn up
        // as a difference.
        QDir().mkpath(root() + QStringLiteral("Result"));
    }
    FolderComparison::Outcome compare(const QString& older, const QString& newer)
    {
        return FolderComparison::compare(FolderItem(root() + older), FolderItem(root() + newer),
                                         FolderItem(root() + QStringLiteral("Result")));
    }
};

TEST_F(FolderComparisonRun, RealReportGivesRows)
{
    writeFile(QStringLiteral("old/sub/x.2da"), "a\n");
    writeFile(QStringLiteral("new/sub/x.2da"), "b\n");
    writeFile(QStringLiteral("new/sub/y.nss"), "void main() {}\n");
    writeFile(QStringLiteral("old/z.txt"), "z\n");
    writeFile(QStringLiteral("old/Rock and Roll/a.2da"), "1\n");
    writeFile(QStringLiteral("new/Rock and Roll/a.2da"), "2\n");
    // The names differ in letter case alone, so the pair must be compared as one file and not
    // reported as one removed and one added.
    writeFile(QStringLiteral("old/Case.2DA"), "c1\n");
    writeFile(QStringLiteral("new/case.2da"), "c2\n");
    // These differ in content, yet compiled scripts must give no row.
    writeFile(QStringLiteral("old/s.NCS"), "1");
    writeFile(QStringLiteral("new/s.NCS"), "2");
    writeFile(QStringLiteral("new/Thumbs.db"), "t");
    // The two texts differ just in the amount of white space and in a blank line, which the -b and
    // -B options ignore, so no row is expected.
    writeFile(QStringLiteral("old/spaces.txt"), "same  text\n\n");
    writeFile(QStringLiteral("new/spaces.txt"), "same text\n");
    const auto outcome = compare(QStringLiteral("old"), QStringLiteral("new"));
    ASSERT_TRUE(outcome.listed);
    // diff exits with 0 for no differences, 1 for differences and 2 for trouble, so 1 is a success
    // here.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.status, QStringLiteral("Complete"));
    // The map sorts by name, which frees the check from the order of the report. A second row with
    // the same name would replace the first, so differing files in this tree need distinct names.
    QMap<QString, CompareRow> byName;
    for (const CompareRow& row : outcome.rows)
        byName.insert(row.fileName, row);
    EXPECT_EQ(byName.keys(), QStringList({QStringLiteral("a.2da"), QStringLiteral("case.2da"),
                                          QStringLiteral("x.2da"), QStringLiteral("y.nss"), QStringLiteral("z.txt")}));
    const QString o = root() + QStringLiteral("old");
    const QString n = root() + QStringLiteral("new");
    // value() gives a default row when the name is missing, so a lost row shows up as failed
    // checks and not as a crash.
    const CompareRow rock = byName.value(QStringLiteral("a.2da"));
    EXPECT_EQ(rock.status, QStringLiteral("Different"));
    EXPECT_EQ(rock.subFolder, QStringLiteral("/Rock and Roll/"));
    EXPECT_EQ(rock.olderFolder, o + QStringLiteral("/Rock and Roll/"));
    EXPECT_EQ(rock.newerFolder, n + QStringLiteral("/Rock and Roll/"));
    // The row is named after the newer file, "case.2da", though the older one is "Case.2DA"; the
    // older folder is still filled in.
    EXPECT_EQ(byName.value(QStringLiteral("case.2da")).olderFolder, o + u'/');
    EXPECT_EQ(byName.value(QStringLiteral("y.nss")).status, QStringLiteral("Added"));
    EXPECT_EQ(byName.value(QStringLiteral("z.txt")).status, QStringLiteral("Removed"));
}

// A name holding a line break cannot be given by the tool's line-by-line
// report: the pieces of its line never become rows for other files (an
// unchanged "a" beside "a\nb.txt"), and the name itself is a row of its own,
// on whichever side it lies, marked inexact. So is a folder so named.
TEST_F(FolderComparisonRun, ANameHoldingALineBreakIsARowOfItsOwnThatNamesNoOtherFile)
{
    // These equal pairs are decoys. "Only in .../new: a" is the first piece of the broken line for
    // "a\nb.txt" and would parse as an added "a", although that file is unchanged.
    writeFile(QStringLiteral("old/a"), "same\n");
    writeFile(QStringLiteral("new/a"), "same\n");
    writeFile(QStringLiteral("old/b.txt"), "same\n");
    writeFile(QStringLiteral("new/b.txt"), "same\n");
    writeFile(QStringLiteral("old/sub/c.txt"), "same\n");
    writeFile(QStringLiteral("new/sub/c.txt"), "same\n");
    writeFile(QStringLiteral("new/a\nb.txt"), "added\n");
    writeFile(QStringLiteral("old/gone\r.txt"), "removed\n");
    writeFile(QStringLiteral("old/sub/both\nc.txt"), "1\n");
    writeFile(QStringLiteral("new/sub/both\nc.txt"), "2\n");
    // diff reports a folder found on one side by its own name and does not go into it, so one row
    // for "dir\nsub" is expected and none for the c.txt inside.
    writeFile(QStringLiteral("new/dir\nsub/c.txt"), "in a folder\n");
    const auto outcome = compare(QStringLiteral("old"), QStringLiteral("new"));
    ASSERT_TRUE(outcome.listed);
    const QString o = root() + QStringLiteral("old");
    const QString n = root() + QStringLiteral("new");
    struct Row {
        const char* fileName;
        const char* status;
        const char* subFolder;
        bool older;
        bool newer;
    };
    // Rows are compared by index, so their order is part of what is checked.
    const Row rows[] = {
        {"a\nb.txt", "Added", "/", false, true},
        {"dir\nsub", "Added", "/", false, true},
        {"both\nc.txt", "Different", "/sub/", true, true},
        {"gone\r.txt", "Removed", "/", true, false},
    };
    // Stops the test on a wrong count, since the loop runs over the outcome's rows and would
    // otherwise read past the end of this array.
    ASSERT_EQ(outcome.rows.size(), std::size(rows));
    for (qsizetype i = 0; i < outcome.rows.size(); ++i) {
        const CompareRow& row = outcome.rows.at(i);
        const Row& want = rows[i];
        SCOPED_TRACE(want.fileName);
        EXPECT_EQ(row.fileName, QString::fromUtf8(want.fileName));
        EXPECT_EQ(row.status, QString::fromUtf8(want.status));
        EXPECT_EQ(row.subFolder, QString::fromUtf8(want.subFolder));
        // The side that lacks the name must have an empty folder, not the path where it would have
        // been.
        EXPECT_EQ(row.olderFolder, want.older ? o + row.subFolder : QString());
        EXPECT_EQ(row.newerFolder, want.newer ? n + row.subFolder : QString());
        EXPECT_EQ(row.inexact, FolderComparison::lineBreakReason());
    }
}

// Names holding ": " are told under their own name and folder (the line is
// split where a path on disk is found); a line that splits into two paths
// that both exist names neither, and says so.
TEST_F(FolderComparisonRun, OnlyInLinesAreSplitWhereTheDiskHasThePath)
{
    // The line ends in "new: notes: k". Splitting at the last ": " would give the folder "new:
    // notes", which does not exist; the first split gives an existing path.
    writeFile(QStringLiteral("new/notes: k"), "k\n");
    // The kept.txt files make the folder exist on both sides, so diff goes into it. The line then
    // ends in "old/sub: x: gone: y", and of its three splits just the middle one, "old/sub: x"
    // with "gone: y", is on disk.
    writeFile(QStringLiteral("old/sub: x/kept.txt"), "same\n");
    writeFile(QStringLiteral("new/sub: x/kept.txt"), "same\n");
    writeFile(QStringLiteral("old/sub: x/gone: y"), "y\n");
    writeFile(QStringLiteral("old/x/kept.txt"), "same\n");
    writeFile(QStringLiteral("new/x/kept.txt"), "same\n");
    writeFile(QStringLiteral("old/x: y/kept.txt"), "same\n");
    writeFile(QStringLiteral("new/x: y/kept.txt"), "same\n");
    // This file and the next give the very same line, ending in "new/x: y: z". It can mean "y: z"
    // in "x" or "z" in "x: y", and both exist, so two ambiguous rows are expected.
    writeFile(QStringLiteral("new/x/y: z"), "one\n");
    writeFile(QStringLiteral("new/x: y/z"), "other\n");
    const auto outcome = compare(QStringLiteral("old"), QStringLiteral("new"));
    ASSERT_TRUE(outcome.listed);
    const QString o = root() + QStringLiteral("old");
    const QString n = root() + QStringLiteral("new");
    QList<CompareRow> exact;
    QList<CompareRow> inexact;
    // An empty inexact text marks a row whose name and folder are certain; otherwise it holds the
    // reason.
    for (const CompareRow& row : outcome.rows)
        (row.inexact.isEmpty() ? exact : inexact) << row;
    ASSERT_EQ(exact.size(), 2);
    EXPECT_EQ(exact.at(0).status, QStringLiteral("Added"));
    EXPECT_EQ(exact.at(0).fileName, QStringLiteral("notes: k"));
    EXPECT_EQ(exact.at(0).subFolder, QStringLiteral("/"));
    EXPECT_EQ(exact.at(0).newerFolder, n + u'/');
    EXPECT_EQ(exact.at(1).status, QStringLiteral("Removed"));
    EXPECT_EQ(exact.at(1).fileName, QStringLiteral("gone: y"));
    EXPECT_EQ(exact.at(1).subFolder, QStringLiteral("/sub: x/"));
    EXPECT_EQ(exact.at(1).olderFolder, o + QStringLiteral("/sub: x/"));
    ASSERT_EQ(inexact.size(), 2);
    for (const CompareRow& row : inexact)
        EXPECT_EQ(row.inexact, FolderComparison::ambiguousReason());
}

TEST_F(FolderComparisonRun, IdenticalTreesAreListedWithoutRows)
{
    writeFile(QStringLiteral("old/a.2da"), "same\n");
    writeFile(QStringLiteral("new/a.2da"), "same\n");
    const auto outcome = compare(QStringLiteral("old"), QStringLiteral("new"));
    // listed is what tells equal trees from a comparison that failed, since both give no rows.
    EXPECT_TRUE(outcome.listed);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.rows.isEmpty());
    EXPECT_EQ(outcome.status, QStringLiteral("Complete"));
}

TEST_F(FolderComparisonRun, MissingFolderRunsNothing)
{
    // The fake records requests, which lets the test prove that no process was asked for. It is
    // declared before the guard so that it outlives it: locals are destroyed in reverse order.
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    writeFile(QStringLiteral("old/a.2da"), "x");
    const auto outcome = compare(QStringLiteral("old"), QStringLiteral("missing"));
    EXPECT_FALSE(outcome.listed);
    EXPECT_TRUE(outcome.status.isEmpty());
    EXPECT_TRUE(runner.requests().isEmpty());
}

TEST_F(FolderComparisonRun, ToolFailureShowsItsCodeOrTheCommand)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    // The space in the name makes the quoting visible in the command text checked below.
    QDir().mkpath(root() + QStringLiteral("old dir"));
    QDir().mkpath(root() + QStringLiteral("new"));
    ProcessResult failed;
    failed.started = true;
    failed.exitCode = 2;
    failed.standardError = "diff: trouble\n";
    // Results are handed out in the order queued: the first comparison gets the one with error
    // text, the second the silent one. Both exit with 2, so the error text alone decides which
    // message appears.
    runner.enqueue(failed);
    ProcessResult silent;
    silent.started = true;
    silent.exitCode = 2;
    runner.enqueue(silent);
    const auto first = compare(QStringLiteral("old dir"), QStringLiteral("new"));
    EXPECT_FALSE(first.listed);
    EXPECT_EQ(first.status, QStringLiteral("Error: 2"));
    const auto second = compare(QStringLiteral("old dir"), QStringLiteral("new"));
    // The shown command leaves out the env prefix and quotes just the path with a space. The newer
    // path stays bare, so this relies on root() holding nothing that needs quotes.
    EXPECT_EQ(second.status, QStringLiteral("No errors but no results for Command diff -qrEbB --ignore-file-name-case '") +
                                 root() + QStringLiteral("old dir' ") + root() + QStringLiteral("new"));
    ASSERT_EQ(runner.requests().size(), 2);
    const ProcessRequest request = runner.requests().at(0);
    EXPECT_EQ(request.program, QStringLiteral("env"));
    // LC_ALL=C keeps diff's messages in English, which the parser needs to recognise "Only in" and
    // "differ". Each path is an argument of its own, so the space in "old dir" needs no quotes
    // here.
    EXPECT_EQ(request.arguments,
              QStringList({QStringLiteral("LC_ALL=C"), QStringLiteral("diff"), QStringLiteral("-qrEbB"),
                           QStringLiteral("--ignore-file-name-case"), root() + QStringLiteral("old dir"),
                           root() + QStringLiteral("new")}));
}

} // namespace
} // namespace wg
