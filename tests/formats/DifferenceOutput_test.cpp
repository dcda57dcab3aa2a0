// What the compare list leaves in a result folder: added items copied,
// ".UPD" scripts of changed real 2DA tables, ".en.upt" files of changed
// entries of a real talk table, and nothing without a result folder.
#include "formats/DifferenceOutput.h"

#include "filesystem/FolderComparison.h"
#include "formats/Dialogger.h"
#include "support/RawName.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace wg {
namespace {

// Lays out three folders under one root: "old" and "new" hold the two sides, and "Result" receives
// what a save writes. Rows are mostly built by hand, so a test can describe a state the comparison
// itself would not report, such as a file that has since gone.
class DifferenceOutputSave : public TempRootTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because root() is needed for the path below.
        TempRootTest::SetUp();
        m_result = root() + QStringLiteral("Result");
        QDir().mkpath(m_result);
    }
    // Gives an empty array when the file cannot be opened, which the caller takes as a reason to
    // skip: the real data need not be present on every machine.
    static QByteArray realFile(const QString& relative)
    {
        QFile file(QStringLiteral(WG_REALDATA_DIR "/") + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Builds a row the way the statuses need it: "Added" has just a newer folder, "Removed" just
    // an older one, "Different" both. The sub folder must start and end with a slash, as "old" and
    // "/sub/" are simply joined. The type is what follows the last dot in lower case; a name
    // without a dot, such as a folder, gives its whole name.
    CompareRow row(const char* status, const QString& subFolder, const QString& name) const
    {
        CompareRow r;
        r.status = QString::fromLatin1(status);
        r.subFolder = subFolder;
        r.fileName = name;
        if (r.status != u"Added")
            r.olderFolder = root() + QStringLiteral("old") + subFolder;
        if (r.status != u"Removed")
            r.newerFolder = root() + QStringLiteral("new") + subFolder;
        r.type = name.section(u'.', -1).toLower();
        return r;
    }
    [[nodiscard]] QStringList resultEntries() const
    {
        // Hidden items are listed too, so a leftover under a dotted name would also make the
        // checks fail.
        return QDir(m_result).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    // Has no slash at its end, unlike root(), so names are added with a leading one.
    QString m_result;
};

TEST_F(DifferenceOutputSave, ChangedTablesGiveUpdateScriptsAndAddedItemsAreCopied)
{
    const QByteArray table = realFile(QStringLiteral("nwn2/2da/henchracial.2da"));
    if (table.isEmpty())
        GTEST_SKIP() << "no real data";
    // The two sides differ in one label alone, which the script has to carry.
    QByteArray changed = table;
    changed.replace("Gold_Dwarf", "Gilded_Dwarf");
    writeFile(QStringLiteral("old/appearance.2da"), table);
    writeFile(QStringLiteral("new/appearance.2da"), changed);
    writeFile(QStringLiteral("old/sub/spells.old.2da"), table);
    writeFile(QStringLiteral("new/sub/spells.old.2da"), changed);
    // Neither side is a table, so this changed row can give no script, and the run has to go on to
    // the rows after it.
    writeFile(QStringLiteral("old/same.2da"), "not a table");
    writeFile(QStringLiteral("new/same.2da"), "not a table either");
    writeFile(QStringLiteral("new/added.txt"), "new file");
    writeFile(QStringLiteral("new/Added Folder/inner.tga"), "TGA");
    writeFile(QStringLiteral("old/gone.txt"), "old file");
    writeFile(QStringLiteral("Result/added.txt"), "earlier content");  // replaced by the copy
    const QList<CompareRow> rows{
        row("Different", QStringLiteral("/"), QStringLiteral("appearance.2da")),
        row("Different", QStringLiteral("/sub/"), QStringLiteral("spells.old.2da")),
        row("Different", QStringLiteral("/"), QStringLiteral("same.2da")),
        row("Added", QStringLiteral("/"), QStringLiteral("added.txt")),
        row("Added", QStringLiteral("/"), QStringLiteral("Added Folder")),
        row("Removed", QStringLiteral("/"), QStringLiteral("gone.txt")),
    };
    QStringList texts;
    // The second number given to the callback is the index of the last row, not the row count: six
    // rows give 0 to 5.
    const QStringList leftOut = DifferenceOutput::saveAll(rows, FolderItem(m_result),
                                                          [&](qint32 at, qint32 last, const QString& text) {
                                                              EXPECT_EQ(last, 5);
                                                              texts.append(QString::number(at) + u' ' + text);
                                                          })
                                    .leftOut;
    // A changed file that does not read as a table is said, not passed over.
    // The reason is the one a window opening the file gives, the file named.
    EXPECT_EQ(leftOut, QStringList(QStringLiteral("\"same.2da\" was left out: 2DA file %1 cannot be read: it is not a "
                                                  "2DA table")
                                       .arg(root() + QStringLiteral("new/same.2da"))));
    // The callback hears of every row before its outcome matters: the unreadable table and the
    // removed file are announced too, though they write nothing.
    EXPECT_EQ(texts, QStringList({QStringLiteral("0 Processing appearance.2da"),
                                  QStringLiteral("1 Processing spells.old.2da"), QStringLiteral("2 Processing same.2da"),
                                  QStringLiteral("3 Processing added.txt"), QStringLiteral("4 Processing Added Folder"),
                                  QStringLiteral("5 Processing gone.txt")}));
    // The scripts land directly in the result folder, even for the table from "/sub/", and the
    // last extension alone is replaced, so "spells.old.2da" keeps its middle part. The removed
    // file leaves no trace.
    EXPECT_EQ(resultEntries(), QStringList({QStringLiteral("Added Folder"), QStringLiteral("added.txt"),
                                            QStringLiteral("appearance.UPD"), QStringLiteral("spells.old.UPD")}));
    EXPECT_EQ(readFile(m_result + QStringLiteral("/added.txt")), QByteArray("new file"));
    EXPECT_EQ(readFile(m_result + QStringLiteral("/Added Folder/inner.tga")), QByteArray("TGA"));
    const QByteArray script = readFile(m_result + QStringLiteral("/appearance.UPD"));
    EXPECT_TRUE(script.contains("Gilded_Dwarf")) << script.constData();
    EXPECT_TRUE(script.contains("\r\n"));
    // With the CR LF pairs taken out, a remaining LF would be a bare line end; the script must not
    // mix the two.
    EXPECT_FALSE(QByteArray(script).replace("\r\n", "").contains('\n'));
}

TEST_F(DifferenceOutputSave, ChangedTalkTableEntriesGiveEntryFiles)
{
    const QString real = QStringLiteral(WG_REALDATA_DIR "/tlk/nwn2_custom_kaedrin.tlk");
    if (!QFileInfo::exists(real))
        GTEST_SKIP() << "no real talk table";
    // QFile::copy does not create missing folders, so both have to exist before the copy and the
    // write below.
    QDir().mkpath(root() + QStringLiteral("old"));
    QDir().mkpath(root() + QStringLiteral("new"));
    ASSERT_TRUE(QFile::copy(real, root() + QStringLiteral("old/dialog.tlk")));
    QString first;
    QString second;
    {
        Dialogger table;
        ASSERT_TRUE(table.openTLKFile(FolderItem(real)));
        // The edits below go to indexes 5, 7 and 9, which must exist in the table.
        ASSERT_GT(table.Count(), 20);
        first = table.GetStringForIndex(5);
        second = table.GetStringForIndex(7);
        // The text holds a bare CR, the line end the table uses in memory; the entry file must
        // turn it into CR LF.
        table.saveStringValueToDictionary(5, QStringLiteral("Changed five\rsecond line"), false);
        // The text is read first and put back in capitals, so letter case is the single thing that
        // changes in this entry.
        table.saveStringValueToDictionary(7, second.toUpper(), false);  // a case-only change
        table.saveStringValueToDictionary(9, QString(), false);          // emptied
        // Writes the edited copy as the newer side, while the untouched copy of the real table
        // serves as the older one. The block then ends the table's life before the two files are
        // compared.
        ASSERT_TRUE(table.WriteTLKFile(FolderItem(root() + QStringLiteral("new/dialog.tlk"))));
    }
    EXPECT_TRUE(DifferenceOutput::saveAll({row("Different", QStringLiteral("/"), QStringLiteral("dialog.tlk"))},
                                          FolderItem(m_result))
                    .leftOut.isEmpty());
    // Three entries were edited but one gives a file: a change of letter case alone and an emptied
    // text are both passed over. The file is named after the index of the entry.
    EXPECT_EQ(resultEntries(), QStringList({QStringLiteral("5.en.upt")}));
    EXPECT_EQ(readFile(m_result + QStringLiteral("/5.en.upt")), QByteArray("Changed five\r\nsecond line"));

    // The newer table goes first and the older second. The same difference comes back as text,
    // with each entry led by its index and a colon.
    const auto text = DifferenceOutput::talkTableDifference(FolderItem(root() + QStringLiteral("new/dialog.tlk")),
                                                            FolderItem(root() + QStringLiteral("old/dialog.tlk")));
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->startsWith(QStringLiteral("5: Changed five")));
}

// A row whose file went after the comparison, or whose name is no valid
// text, writes nothing and is told as left out; a removed row stays silent.
TEST_F(DifferenceOutputSave, ARowWhoseFileIsGoneIsToldAsLeftOut)
{
    // The older side is left out here and the newer side in the next line, so the two messages
    // must name different folders.
    writeFile(QStringLiteral("new/changed.2da"), "2DA V2.0\n");
    writeFile(QStringLiteral("old/vanished.2da"), "2DA V2.0\n");
    const test::RawNamedFile raw(root() + QStringLiteral("new"), "caf\xe9.tga", "x");
    ASSERT_TRUE(raw.made());
    // The row is given the name as it is shown, with a replacement character for the bad byte, and
    // row() sets no mark for it. No file of that shown name stands in the folder, and the reason
    // told is still the name, not a vanished file.
    const QString unreadable = raw.shownName();
    const QList<CompareRow> rows{
        row("Added", QStringLiteral("/"), QStringLiteral("added.txt")),
        row("Different", QStringLiteral("/"), QStringLiteral("changed.2da")),
        row("Different", QStringLiteral("/"), QStringLiteral("vanished.2da")),
        row("Removed", QStringLiteral("/"), QStringLiteral("gone.txt")),
        row("Added", QStringLiteral("/"), unreadable),
    };
    // The messages show folders with the separators of the platform, so the expected paths are
    // turned the same way.
    const QString older = QDir::toNativeSeparators(root() + QStringLiteral("old/"));
    const QString newer = QDir::toNativeSeparators(root() + QStringLiteral("new/"));
    const DifferenceOutput::SaveReport report = DifferenceOutput::saveAll(rows, FolderItem(m_result));
    // Leaving rows out is not a failure. The failure text stays empty unless a row breaks off the
    // run, so a caller has to look at both fields.
    EXPECT_EQ(report.failure, QString());
    // Four of the five rows are told, in row order; the "Removed" one is missing from the list
    // because it has nothing to copy in the first place.
    EXPECT_EQ(report.leftOut,
              QStringList({QStringLiteral("\"added.txt\" was left out: the newer file is no longer in %1").arg(newer),
                           QStringLiteral("\"changed.2da\" was left out: the older file is no longer in %1").arg(older),
                           QStringLiteral("\"vanished.2da\" was left out: the newer file is no longer in %1").arg(newer),
                           QStringLiteral("\"%1\" was left out: its name cannot be read as text").arg(unreadable)}));
    EXPECT_TRUE(resultEntries().isEmpty());
}

// A name that is no text, beside a real U+FFFD twin, is told as left out
// when its row comes from the tool's report: the twin is copied as itself,
// and never in the other's place.
TEST_F(DifferenceOutputSave, ANameThatIsNoTextNeverCopiesItsReplacementCharacterTwin)
{
    // The rows come from the external tool here, so without it there is nothing to test.
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    const QString twin = QStringLiteral("x\uFFFD.tga");
    // Same content on both sides, so the twin itself is unchanged and has no reason to be in the
    // result folder.
    writeFile(QStringLiteral("old/") + twin, "real");
    writeFile(QStringLiteral("new/") + twin, "real");
    writeFile(QStringLiteral("new/added.txt"), "added");
    const test::RawNamedFile raw(root() + QStringLiteral("new"), "x\xe9.tga", "RAWCONTENT");
    ASSERT_TRUE(raw.made());
    // Proves the trap is set: the byte E9 is shown as U+FFFD, which makes both files look alike by
    // name although they are two files on disk.
    ASSERT_EQ(raw.shownName(), twin);
    const FolderComparison::Outcome outcome = FolderComparison::compare(
        FolderItem(root() + QStringLiteral("old")), FolderItem(root() + QStringLiteral("new")), FolderItem(m_result));
    ASSERT_TRUE(outcome.listed);
    // A lookup by the shown name would find the twin and copy "real" in place of "RAWCONTENT",
    // without any sign of an error.
    const DifferenceOutput::SaveReport report = DifferenceOutput::saveAll(outcome.rows, FolderItem(m_result));
    EXPECT_EQ(report.failure, QString());
    EXPECT_EQ(report.leftOut,
              QStringList(QStringLiteral("\"%1\" was left out: its name cannot be read as text").arg(twin)));
    // The ordinary added file shows that the run went through and that the empty place of the
    // other one is not due to an early stop.
    EXPECT_EQ(resultEntries(), QStringList(QStringLiteral("added.txt")));

    // The real U+FFFD file, added on its own, is copied as itself.
    writeFile(QStringLiteral("new/y\uFFFD.tga"), "real y");
    // Compared again because the new file has to appear in the rows; the first outcome was taken
    // before it existed.
    const FolderComparison::Outcome again = FolderComparison::compare(
        FolderItem(root() + QStringLiteral("old")), FolderItem(root() + QStringLiteral("new")), FolderItem(m_result));
    ASSERT_TRUE(again.listed);
    QFile::remove(m_result + QStringLiteral("/added.txt"));
    const DifferenceOutput::SaveReport second = DifferenceOutput::saveAll(again.rows, FolderItem(m_result));
    EXPECT_EQ(second.leftOut, report.leftOut);
    // A replacement character in a name is not in itself a reason to refuse it: this one belongs
    // to a real file and leads to exactly that file.
    EXPECT_EQ(readFile(m_result + QStringLiteral("/y\uFFFD.tga")), QByteArray("real y"));
    EXPECT_FALSE(QFileInfo::exists(m_result + u'/' + twin));
}

// A row whose name reaches no file exactly (no text in the tool's report,
// or a name the report could not give) finds no file on either side, even
// where a file of that name stands (a real U+FFFD twin), and its save tells
// it as left out with the reason.
TEST_F(DifferenceOutputSave, ARowWhoseNameReachesNoFileExactlyFindsNoFile)
{
    const QString twin = QStringLiteral("x\uFFFD.2da");
    // Two proper tables that differ in one cell. If either flag were ignored, the lookups would
    // succeed and a script would be written, so the checks below would notice.
    writeFile(QStringLiteral("old/") + twin, "2DA V2.0\n\n   Label\n0  a\n");
    writeFile(QStringLiteral("new/") + twin, "2DA V2.0\n\n   Label\n0  b\n");
    struct Case {
        const char* name;
        // Marks a name that is no text; its reason is fixed wording. The other two cases leave
        // this false and carry their reason in the next field.
        bool unreadable;
        QString inexact;
        QString reason;
    };
    const Case cases[] = {
        {"no text", true, QString(), QStringLiteral("its name cannot be read as text")},
        {"a line break", false, FolderComparison::lineBreakReason(), FolderComparison::lineBreakReason()},
        {"ambiguous", false, FolderComparison::ambiguousReason(), FolderComparison::ambiguousReason()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompareRow changed = row("Different", QStringLiteral("/"), twin);
        changed.nameUnreadable = c.unreadable;
        changed.inexact = c.inexact;
        // The reason for an inexact row is handed on unchanged, which is why the expected text
        // comes from the same functions that fill the field.
        EXPECT_EQ(DifferenceOutput::unreachableReason(changed), c.reason);
        EXPECT_FALSE(DifferenceOutput::newerFile(changed));
        EXPECT_FALSE(DifferenceOutput::olderFile(changed));
        // Saving a single row returns the sentence to show for it, built from the name and the
        // reason.
        EXPECT_EQ(DifferenceOutput::saveRow(changed, FolderItem(m_result)),
                  QStringLiteral("\"%1\" was left out: %2").arg(twin, c.reason));
    }
    EXPECT_TRUE(resultEntries().isEmpty());
    // The counterpart without any mark: the same name now reaches the file. It is the marks on the
    // row that close the way, not the character in the name.
    const CompareRow plain = row("Different", QStringLiteral("/"), twin);
    EXPECT_EQ(DifferenceOutput::unreachableReason(plain), QString());
    ASSERT_TRUE(DifferenceOutput::newerFile(plain));
    EXPECT_EQ(DifferenceOutput::newerFile(plain)->path(), root() + QStringLiteral("new/") + twin);
}

// A name that is no text inside an added folder is left out as one at the
// top is: the rest of the folder is copied and the run goes on.
TEST_F(DifferenceOutputSave, ANameThatIsNoTextInsideAnAddedFolderIsLeftOutAndTheRunGoesOn)
{
    // A folder row is copied with its contents, so the unreadable name sits below the row and
    // cannot be refused by looking at the row's own name.
    writeFile(QStringLiteral("new/APack/fine.txt"), "fine");
    writeFile(QStringLiteral("new/zlast.txt"), "last");
    const test::RawNamedFile raw(root() + QStringLiteral("new/APack"), "x\xe9.tga", "raw");
    ASSERT_TRUE(raw.made());
    const QList<CompareRow> rows{
        row("Added", QStringLiteral("/"), QStringLiteral("APack")),
        row("Added", QStringLiteral("/"), QStringLiteral("zlast.txt")),
    };
    const DifferenceOutput::SaveReport report = DifferenceOutput::saveAll(rows, FolderItem(m_result));
    EXPECT_EQ(report.failure, QString());
    // The message differs from that of a whole row: it names the folder in the result that lacks
    // the file, because the row itself was carried out.
    EXPECT_EQ(report.leftOut, QStringList(QStringLiteral("\"%1\" could not be copied into %2/APack: its name cannot be "
                                                         "read as text, so it was left out")
                                              .arg(raw.shownName(), m_result)));
    EXPECT_EQ(readFile(m_result + QStringLiteral("/APack/fine.txt")), QByteArray("fine"));
    // Comes after the folder in the rows, so its presence shows that the run did not end there.
    EXPECT_EQ(readFile(m_result + QStringLiteral("/zlast.txt")), QByteArray("last"));
}

// A name holding a line break, beside an unchanged file whose name is its
// first line: the unchanged file is not copied in its place, and the name
// is told as left out. From the real tool's report.
TEST_F(DifferenceOutputSave, ANameHoldingALineBreakIsLeftOutAndCopiesNoOtherFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    // The same bytes on both sides keep "a" out of the report as a file of its own. Its name is
    // what remains of the added name when a reader stops at the line break.
    writeFile(QStringLiteral("old/a"), "same");
    writeFile(QStringLiteral("new/a"), "same");
    writeFile(QStringLiteral("new/a\nb.txt"), "added");
    const FolderComparison::Outcome outcome = FolderComparison::compare(
        FolderItem(root() + QStringLiteral("old")), FolderItem(root() + QStringLiteral("new")), FolderItem(m_result));
    ASSERT_TRUE(outcome.listed);
    const DifferenceOutput::SaveReport report = DifferenceOutput::saveAll(outcome.rows, FolderItem(m_result));
    EXPECT_EQ(report.failure, QString());
    EXPECT_EQ(report.leftOut, QStringList(QStringLiteral("\"a\nb.txt\" was left out: ") +
                                          FolderComparison::lineBreakReason()));
    // An "a" in the result folder would mean that the cut-off name had been followed to the
    // unchanged file.
    EXPECT_TRUE(resultEntries().isEmpty());
}

// A row that cannot be written ends the run; what was left out before it is
// still told beside the failure, and no later row is tried.
TEST_F(DifferenceOutputSave, ARowThatFailsKeepsWhatWasLeftOutBeforeIt)
{
    writeFile(QStringLiteral("old/same.2da"), "not a table");
    writeFile(QStringLiteral("new/same.2da"), "not a table either");
    // The path is kept because the fault below is set on exactly this file.
    const QString bad = writeFile(QStringLiteral("new/bad.txt"), QByteArray(9000, 'b'));
    writeFile(QStringLiteral("new/later.txt"), "later");
    const QList<CompareRow> rows{
        row("Different", QStringLiteral("/"), QStringLiteral("same.2da")),
        row("Added", QStringLiteral("/"), QStringLiteral("bad.txt")),
        row("Added", QStringLiteral("/"), QStringLiteral("later.txt")),
    };
    // Has to be a named object that lives through the save: a temporary would be gone at the end
    // of its own line and the copy would then succeed.
    const test::ReadFault fault(bad, 100, test::ReadFault::Error);
    const DifferenceOutput::SaveReport report = DifferenceOutput::saveAll(rows, FolderItem(m_result));
    // The first row was left out before the failure, and that message must survive it, as it could
    // not be learned from the failure text.
    EXPECT_EQ(report.leftOut, QStringList(QStringLiteral("\"same.2da\" was left out: 2DA file %1 cannot be read: it "
                                                         "is not a 2DA table")
                                              .arg(root() + QStringLiteral("new/same.2da"))));
    // The failure has a field of its own, with the row's name, the target folder and the reason
    // given by the system.
    EXPECT_EQ(report.failure,
              QStringLiteral("\"bad.txt\" could not be copied into %1: Input/output error.").arg(m_result));
    // Neither part of the broken copy nor "later.txt" may be there: a half-written file could pass
    // for a good one.
    EXPECT_TRUE(resultEntries().isEmpty());
}

TEST_F(DifferenceOutputSave, NoResultFolderWritesNothing)
{
    writeFile(QStringLiteral("new/added.txt"), "x");
    const QList<CompareRow> rows{row("Added", QStringLiteral("/"), QStringLiteral("added.txt"))};
    bool called = false;
    // The folder does not exist and must not be created either; the call returns before the first
    // row, so the callback stays silent as well.
    EXPECT_TRUE(DifferenceOutput::saveAll(rows, FolderItem(root() + QStringLiteral("missing")),
                                          [&](qint32, qint32, const QString&) { called = true; })
                    .leftOut.isEmpty());
    // A null item counts as no folder and is passed over without an exception, unlike a null item
    // given to Dialogger's open.
    EXPECT_TRUE(DifferenceOutput::saveAll(rows, FolderItem()).leftOut.isEmpty());
    EXPECT_FALSE(called);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("missing")));
}

TEST(DifferenceOutputNames, UpdateScriptNames)
{
    EXPECT_EQ(DifferenceOutput::updFileName(QStringLiteral("appearance.2da")), QStringLiteral("appearance.UPD"));
    // Just the part after the last dot is replaced; cutting at the first one would turn this into
    // "spells.UPD" and could make two tables share one script.
    EXPECT_EQ(DifferenceOutput::updFileName(QStringLiteral("spells.old.2da")), QStringLiteral("spells.old.UPD"));
    // A name without a dot has nothing to cut off and comes back whole.
    EXPECT_EQ(DifferenceOutput::baseName(QStringLiteral("noext")), QStringLiteral("noext"));
}

TEST_F(DifferenceOutputSave, OlderItemIsFoundIgnoringCase)
{
    // The two sides spell the name differently, as can happen when one folder comes from a system
    // that ignores letter case. The row carries the newer spelling.
    writeFile(QStringLiteral("old/Case.2DA"), "x");
    writeFile(QStringLiteral("new/case.2da"), "y");
    const CompareRow r = row("Different", QStringLiteral("/"), QStringLiteral("case.2da"));
    const auto older = DifferenceOutput::olderFile(r);
    ASSERT_TRUE(older.has_value());
    // The item found has the name as it stands on disk, not the spelling in the row, so messages
    // and paths built from it are right.
    EXPECT_EQ(older->Name(), QStringLiteral("Case.2DA"));
    CompareRow added = row("Added", QStringLiteral("/"), QStringLiteral("case.2da"));
    // The older folder does hold a matching file, but an "Added" row carries no older folder, so
    // there is nowhere to look.
    EXPECT_FALSE(DifferenceOutput::olderFile(added).has_value());
}

} // namespace
} // namespace wg
