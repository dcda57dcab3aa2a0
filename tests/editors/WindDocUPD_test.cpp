/*
 * Runs update scripts from their window against 2DA tables and reads the outcome from the table
 * windows, the grid, the disk and the recorded dialogs. A script acts on the tables open in
 * windows or, when a version folder is chosen in the popup, on detached copies of that folder's
 * tables. Refused lines are gathered into one dialog after the run, while the other lines still
 * take effect. The data folders are shared state that fills the popup, so the fixture clears them
 * before and after each test, and tests add theirs before making the script window. The last tests
 * cover the script field's colouring.
 */
#include "documents/DocumentTestSupport.h"

#include "documents/DataFolder.h"
#include "editors/DocumentWindowClasses.h"
#include "editors/SyntaxHighlightEditField.h"
#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "editors/WindDocUPD.h"
#include "formats/HighlightDefinition.h"
#include "formats/TwoDayer.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace wg {
namespace {

// Two rows and three columns: column 0 is the row number, 1 is Label and 2 is Name, so getValue(1,
// 1, false) gives Bless. Tests compare the file with these bytes to show that a run wrote nothing
// to it.
const QByteArray kSpells = "2DA V2.0\n\n   Label Name\n0 Acid 100\n1 Bless 101\n";

class WindDocUPDTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        DataFolder::reset();
        registerDocumentWindowClasses();
    }
    void TearDown() override
    {
        DataFolder::reset();
        DocumentTest::TearDown();
    }
    // Makes a script window from text whose lines are parted by \r; refusals count those lines
    // from 1. A null window is only noted as a failure here and still returned, so callers assert
    // on it again before using it.
    WindDocUPD* newScript(const QString& text)
    {
        DocumentController::NewDocument(QStringLiteral("document/update"), text, QStringLiteral("patch"));
        auto* window = qobject_cast<WindDocUPD*>(DocumentController::CurrentDocument());
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Picks the 2DA windows out of all open document windows, script windows left out. The list
    // may be empty, so first() needs a table known to be open.
    QList<WindDoc2DA*> tableWindows() const
    {
        QList<WindDoc2DA*> out;
        for (DocumentWindow* w : MenuManager::documentWindows()) {
            if (auto* t = qobject_cast<WindDoc2DA*>(w))
                out << t;
        }
        return out;
    }
};

TEST_F(WindDocUPDTest, WithoutReferenceVersionsRunEditsOpenTables)
{
    const QString table = makeFile(QStringLiteral("work/spells.2da"), kSpells);
    DocumentController::OpenDocument(table);
    ASSERT_EQ(tableWindows().size(), 1);
    WindDocUPD* window = newScript(QStringLiteral("USE: spells.2da\rSET: 1,Label to Changed\rUSE: other.2da\r"
                                                  "SET: 0,Label to AlsoHere"));
    ASSERT_NE(window, nullptr);
    // With no version folder there are two entries; a version, when there is one, comes third, at
    // index 2.
    ASSERT_EQ(window->PopupTargetFolder()->count(), 2);
    EXPECT_EQ(window->PopupTargetFolder()->itemText(0), u"Open Files");
    const qint32 changes = window->changeCount();
    QTest::mouseClick(window->BtnRun(), Qt::LeftButton);
    WindDoc2DA* t = tableWindows().first();
    EXPECT_EQ(t->Base2DA->getValue(1, 1, false), u"Changed");
    // A table that is not open is no target: the edit after it lands nowhere,
    // and the run says so.
    EXPECT_EQ(t->Base2DA->getValue(0, 1, false), u"Acid");
    EXPECT_TRUE(t->IsDocumentEdited());
    EXPECT_EQ(t->file(), table);  // still tied to its file
    EXPECT_EQ(readFile(table), kSpells);
    // Running a script is no edit of the script itself, even when it changes a table.
    EXPECT_EQ(window->changeCount(), changes);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().text,
              u"The script skipped these lines:\rLine 3 (USE: other.2da): no open 2DA table is named other.2da; the "
              u"lines up to the next USE change nothing");
    EXPECT_EQ(dialogs().asked.first().icon, DialogIcon::Caution);
}

// Hostile lines in a script run against an open window: refused with the
// line named, the table keeps its size and the run finishes.
TEST_F(WindDocUPDTest, HostileLinesAreRefusedAndTheRestRuns)
{
    const QString table = makeFile(QStringLiteral("work/spells.2da"), kSpells);
    DocumentController::OpenDocument(table);
    // The first VOID ends at the largest signed 32-bit number, and the refusal names that end of
    // the range. The second ends at 999999, just below the limit of 1000000, so it is accepted and
    // voids only the rows that exist: row 1 becomes **** and no row is added.
    WindDocUPD* window = newScript(QStringLiteral("USE: spells.2da\rVOID: 2147483600 to 2147483647\rPAD: 2000000000\r"
                                                  "SET: 1,100000 to x\rVOID: 1 to 999999\rSET: 0,Label to Done"));
    ASSERT_NE(window, nullptr);
    window->BtnRun_Action();
    WindDoc2DA* t = tableWindows().first();
    EXPECT_EQ(t->Base2DA->getTotalRows(), 2);
    EXPECT_EQ(t->gridModel()->rowCount(), 2);
    EXPECT_EQ(t->Base2DA->getTotalColumns(), 3);
    EXPECT_EQ(t->Base2DA->getValue(0, 1, false), u"Done");
    EXPECT_EQ(t->Base2DA->getValue(1, 1, false), u"****");
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().text,
              u"The script skipped these lines:\r"
              u"Line 2 (VOID: 2147483600 to 2147483647): the row number 2147483647 is not below the limit of 1000000 rows\r"
              u"Line 3 (PAD: 2000000000): the row number 2000000000 is not below the limit of 1000000 rows\r"
              u"Line 4 (SET: 1,100000 to x): the table has no column 100000 (it has 3)");
}

// Against an open window every line that can add rows passes the growth
// check, the bare cell writes included (they pad the window's table to their
// row), and the grid shows every row the script added.
TEST_F(WindDocUPDTest, GrowingLinesAreBoundedAndTheGridFollows)
{
    const QString table = makeFile(QStringLiteral("work/spells.2da"), kSpells);
    DocumentController::OpenDocument(table);
    ASSERT_EQ(tableWindows().size(), 1);
    WindDoc2DA* t = tableWindows().first();
    t->show();
    // Row 999990 is below the row limit, but reaching it from 2 rows adds 999989 rows of 3
    // columns, 2999967 cells, above the 2097152 allowed. The later lines grow the table step by
    // step: writing row 4 makes 5 rows, row 6 makes 7, PAD: 8 makes 9 because it names the last
    // row and not a count, and APPENDROW makes 10. currow is then the appended row, 9.
    WindDocUPD* window = newScript(QStringLiteral("USE: spells.2da\rSETDIALOGVAL: 999990, Label to 5\r"
                                                  "SETRESREF: 999990,Label to far\r:far text\r"
                                                  "SETDIALOGVAL: 4,Name to 16777316\rSETRESREF: 6,Label to res\r"
                                                  ":note\rPAD: 8\rAPPENDROW:\rSET: currow,Label to Last"));
    ASSERT_NE(window, nullptr);
    window->show();
    QTest::mouseClick(window->BtnRun(), Qt::LeftButton);

    EXPECT_EQ(t->Base2DA->getTotalRows(), 10);
    EXPECT_EQ(t->gridModel()->rowCount(), 10);
    EXPECT_EQ(t->gridModel()->columnCount(), 3);
    // Asked of the model the view itself holds, so the check covers what the grid shows and not
    // only gridModel().
    const QAbstractItemModel* shown = t->grid()->model();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rowCount(), 10);
    EXPECT_EQ(shown->index(4, 2).data().toString(), u"100");
    EXPECT_EQ(shown->index(6, 1).data().toString(), u"res");
    EXPECT_EQ(shown->index(9, 1).data().toString(), u"Last");
    EXPECT_TRUE(t->IsDocumentEdited());
    EXPECT_EQ(readFile(table), kSpells);
    // Each SETRESREF shows the text of its following colon line, the refused one included; the
    // list of skipped lines comes last.
    ASSERT_EQ(dialogs().asked.size(), 3);
    EXPECT_EQ(dialogs().asked[0].text, u"SETRESREF\r\rfar text");
    EXPECT_EQ(dialogs().asked[1].text, u"SETRESREF\r\rnote");
    EXPECT_EQ(dialogs().asked[2].text,
              u"The script skipped these lines:\r"
              u"Line 2 (SETDIALOGVAL: 999990, Label to 5): the scripts would add more than 2097152 cells to spells.2da\r"
              u"Line 3 (SETRESREF: 999990,Label to far): the scripts would add more than 2097152 cells to spells.2da");
}

// An open table whose one stored row is far wider than its named columns:
// each padded row costs that whole width, in the window as in a batch run.
TEST_F(WindDocUPDTest, PaddingCountsTheWholeWidthOfTheStoredRows)
{
    // The header names three columns, but the row holds its number and 2003 values, 2004 cells in
    // all.
    QByteArray wide = "2DA V2.0\n\n   Label Name Flags\n0";
    for (int c = 1; c < 2004; ++c)
        wide += " x";
    wide += "\n";
    const QString table = makeFile(QStringLiteral("work/w.2da"), wide);
    DocumentController::OpenDocument(table);
    ASSERT_EQ(tableWindows().size(), 1);
    WindDoc2DA* t = tableWindows().first();
    // PAD: 1047 would add 1047 rows of 2004 cells, 2098188, just above the 2097152 allowed; PAD:
    // 1046 adds 2096184 and passes. Counted by the named columns alone, both would be far below
    // the limit. PAD: 500000 already fails on the size of the whole table, which is a separate
    // limit with its own message.
    WindDocUPD* window = newScript(QStringLiteral("USE: w.2da\rPAD: 500000\rPAD: 1047\rPAD: 1046\rADDCOLUMN: Extra"));
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->BtnRun(), Qt::LeftButton);

    EXPECT_EQ(t->Base2DA->getTotalRows(), 1047);
    EXPECT_EQ(t->gridModel()->rowCount(), 1047);
    // The new column takes the place after Flags, inside the width already stored, so the store
    // stays 2004 columns wide.
    EXPECT_EQ(t->Base2DA->getColumnId(QStringLiteral("Extra")), 4);
    EXPECT_EQ(t->Base2DA->storeColumnCount(), 2004);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().text,
              u"The script skipped these lines:\r"
              u"Line 2 (PAD: 500000): the table would pass the limit of 67108864 cells (500001 rows of 2004 columns)\r"
              u"Line 3 (PAD: 1047): the scripts would add more than 2097152 cells to w.2da");
}

TEST_F(WindDocUPDTest, NoOpenTableChangesNothing)
{
    WindDocUPD* window = newScript(QStringLiteral("USE: spells.2da\rSET: 1,Label to Changed"));
    ASSERT_NE(window, nullptr);
    window->BtnRun_Action();
    EXPECT_TRUE(tableWindows().isEmpty());
    // Only the USE is reported. The SET after it is passed over without an entry of its own, and
    // no table window is made for the missing name.
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().text,
              u"The script skipped these lines:\rLine 1 (USE: spells.2da): no open 2DA table is named spells.2da; the "
              u"lines up to the next USE change nothing");
}

TEST_F(WindDocUPDTest, AReferenceVersionOpensDetachedCopies)
{
    const QString reference = makeFile(QStringLiteral("Data/NWN2_1.23/spells.2da"), kSpells);
    DataFolder::addFolder(QFileInfo(reference).absolutePath() + u'/');
    // The second USE differs only in case and still finds the file. It opens a fresh copy from the
    // folder instead of going on with the first.
    WindDocUPD* window = newScript(QStringLiteral("USE: spells.2da\rSET: 0,Label to First\rUSE: SPELLS.2DA\r"
                                                  "SET: 1,Label to Second"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->PopupTargetFolder()->count(), 3);
    EXPECT_EQ(window->PopupTargetFolder()->itemText(2), u"NWN2_1.23");
    window->PopupTargetFolder()->setCurrentIndex(2);
    window->BtnRun_Action();
    // The order of the two windows is not relied on: the one whose row 0 reads First is taken as
    // the first copy.
    const QList<WindDoc2DA*> tables = tableWindows();
    ASSERT_EQ(tables.size(), 2);
    for (WindDoc2DA* t : tables)
        EXPECT_TRUE(t->file().isEmpty());
    // The first copy keeps the edits made before the second USE.
    int first = tables[0]->Base2DA->getValue(0, 1, false) == u"First" ? 0 : 1;
    EXPECT_EQ(tables[first]->Base2DA->getValue(1, 1, false), u"Bless");
    // Acid here shows that the second copy was read from the reference file and not from the
    // edited first copy.
    EXPECT_EQ(tables[1 - first]->Base2DA->getValue(0, 1, false), u"Acid");
    EXPECT_EQ(tables[1 - first]->Base2DA->getValue(1, 1, false), u"Second");
    EXPECT_EQ(readFile(reference), kSpells);

    // Saving a detached copy asks for a file.
    dialogs().answer(QVariant());
    // With no file of its own, the copy must ask where to go rather than write over the reference
    // version. The answer queued above names no path.
    tables[0]->SaveDocument();
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().kind, u"save");
    EXPECT_EQ(readFile(reference), kSpells);
}

// A version folder named with a tab or a direction character is listed as the
// Compare menu shows it, never reordered, and running on it reads that folder.
TEST_F(WindDocUPDTest, AnOddlyNamedVersionIsListedWrittenOutAndRunsOnItsFolder)
{
    // The folder's name on disk and the text the popup must show for it. U+202E turns the reading
    // direction, so the first name would look like NWN2v1.jpg; U+200D is invisible. Both are
    // listed as a backslash, u and four hex digits in plain characters.
    struct Case {
        QString folder;
        QString listed;
    };
    const Case cases[] = {
        {QStringLiteral("NWN2\u202Egpj.1v"), QStringLiteral("NWN2\\u202Egpj.1v")},
        {QStringLiteral("NWN2\u200D_1.23"), QStringLiteral("NWN2\\u200D_1.23")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.toStdString());
        // Drops the folder of the case before, so the popup again holds just one version, at index
        // 2.
        DataFolder::reset();
        const QString reference = makeFile(QStringLiteral("Data/") + c.folder + QStringLiteral("/spells.2da"), kSpells);
        DataFolder::addFolder(QFileInfo(reference).absolutePath() + u'/');
        const QList<WindDoc2DA*> before = tableWindows();
        WindDocUPD* window = newScript(QStringLiteral("USE: spells.2da\rSET: 0,Label to First"));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->PopupTargetFolder()->count(), 3);
        EXPECT_EQ(window->PopupTargetFolder()->itemText(2), c.listed);
        // The listed text is not the folder's real name, so the run has to get from the entry back
        // to the folder itself.
        window->PopupTargetFolder()->setCurrentIndex(2);
        window->BtnRun_Action();
        QList<WindDoc2DA*> made = tableWindows();
        // Table windows from the case before are still open; taking them out leaves the one this
        // run made.
        made.removeIf([&before](WindDoc2DA* t) { return before.contains(t); });
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made[0]->Base2DA->getValue(0, 1, false), u"First");
        EXPECT_EQ(made[0]->Base2DA->getValue(1, 1, false), u"Bless");
        EXPECT_EQ(readFile(reference), kSpells);
    }
}

TEST_F(WindDocUPDTest, SyntaxColourFromTheShippedDefinition)
{
    const QString shipped = QStringLiteral(WG_SOURCE_DIR) + QStringLiteral("/data/Definitions/UpdateScript.xml");
    writeFile(QStringLiteral("Data/Definitions/UpdateScript.xml"), readFile(shipped));
    // Set before the script window is made, so that the field finds the definition copied below
    // this folder.
    SpecialFolders::setApplicationFolder(root());
    WindDocUPD* window = newScript(QStringLiteral("# comment\rSET: 1,Label to x"));
    ASSERT_NE(window, nullptr);
    QSignalSpy done(window->FldText(), &SyntaxHighlightEditField::HighlightingDone);
    window->show();
    ASSERT_NE(window->FldText()->Syntax(), nullptr);
    // wait() runs the event loop and needs the signal to come during that time, so the colouring
    // has to finish after show() has returned.
    ASSERT_TRUE(done.wait(5000));
    // Positions count the line break as one character: the comment fills 0 to 8, the break is 9,
    // SET starts at 10, the 1 is at 15, Label starts at 17 and to at 23.
    EXPECT_EQ(window->FldText()->colourAt(0), 0x808080);   // comment
    EXPECT_EQ(window->FldText()->colourAt(10), 0x0000FF);  // SET
    EXPECT_EQ(window->FldText()->colourAt(15), 0x098658);  // 1
    EXPECT_EQ(window->FldText()->colourAt(17), 0x000000);  // Label
    EXPECT_EQ(window->FldText()->colourAt(23), 0xAF00DB);  // to
    EXPECT_TRUE(window->FldText()->isSpellChecking());
    // Spelling is checked only in text of the comment colour, so keywords and column names are not
    // underlined.
    EXPECT_EQ(SyntaxHighlightEditField::spellCheckedColours(*window->FldText()->Syntax()),
              std::set<quint32>{0x808080u});

    // Unticking pauses: typing then starts no pass.
    window->CBSyntaxColor()->setChecked(false);
    EXPECT_TRUE(window->FldText()->isHighlightingPaused());
    const int passes = window->FldText()->passesStarted();
    window->FldText()->insertPlainText(QStringLiteral("\rUSE: x.2da"));
    // Gives a delayed pass time to start; without the wait the counts could match while one was
    // still pending.
    QTest::qWait(300);
    EXPECT_EQ(window->FldText()->passesStarted(), passes);
    window->CBSyntaxColor()->setChecked(true);
    EXPECT_FALSE(window->FldText()->isHighlightingPaused());
}

TEST_F(WindDocUPDTest, WithoutADefinitionTheFieldIsPlain)
{
    // This test puts no definition below its folder, so the field has none to load.
    SpecialFolders::setApplicationFolder(root());
    WindDocUPD* window = newScript(QStringLiteral("SET: 1,Label to x"));
    ASSERT_NE(window, nullptr);
    window->show();
    EXPECT_EQ(window->FldText()->Syntax(), nullptr);
    // -1 means no colour was set, which differs from 0x000000, the black that a definition gives
    // to Label.
    EXPECT_EQ(window->FldText()->colourAt(0), -1);
}

} // namespace
} // namespace wg
