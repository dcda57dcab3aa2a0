/*
 * Checks how a form pane edits one row of a 2DA table, and how the table window that hosts the
 * pane creates, binds, loads, saves, hides and resizes it. The first tests drive a bare
 * ContainerPane by hand: bind a table and window, set iCurentRow, write a cell, then read the cell
 * and the window's edited mark. The later ones open a file whose name selects the pane type, send
 * row requests to the window and read the counters of a recording pane that stands in for the real
 * form. Pane classes live in a static registry shared by the tests, so they are registered before
 * a window opens and removed afterwards.
 */
#include "documents/DocumentTestSupport.h"

#include "editors/ContainerPane.h"
#include "editors/DocumentWindowClasses.h"
#include "editors/PaneRegistry.h"
#include "editors/WindDoc2DA.h"
#include "formats/Dialogger.h"
#include "formats/TwoDayer.h"
#include "foundation/KestinUtilities.h"
#include "platform/RuntimeException.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FileRewrite.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Counting the row number as column 0, LABEL is 1, Name is 2 and REMOVED is 3, which are the
// indexes the getValue checks use. Rows run from 0 to 9, so 10 is the first row out of range.
const QByteArray kTable = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   LABEL   Name   REMOVED\n"
    "0  a       abc    1\n"
    "1  b       ****   0\n"
    "2  c       x      ****\n"
    "3  d       y      2\n"
    "4  e       z      1\n"
    "5  f       ****   0\n"
    "6  g       ****   0\n"
    "7  h       ****   0\n"
    "8  i       ****   0\n"
    "9  j       ****   0\n");

// A pane that records what the host asks of it.
class RecordingPane : public ContainerPane {
public:
    RecordingPane() { resize(551, 582); }  // a form's size, as every pane has
    QList<qint32> loads;
    int saves = 0;
    int binds = 0;
    // Does not call the base version. It sets iCurentRow and clears bLoading itself, because the
    // saves and row checks that follow depend on the pane knowing its row.
    void LoadDataRows(qint32 row) override
    {
        loads.append(row);
        iCurentRow = row;
        bLoading = false;
    }
    // Counts the request even where the base then has nothing to save, so the counter measures
    // what the window asks for and not what gets written.
    void SaveDataRows() override
    {
        ++saves;
        ContainerPane::SaveDataRows();
    }
    void SetBase2da(TwoDayer* table, WindDoc2DA* window) override
    {
        ++binds;
        ContainerPane::SetBase2da(table, window);
    }
};

// Registers a recording pane for three of the known types. FeatPane is left out on purpose, since
// a later test needs a known type that has no class.
class ContainerPaneTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
        for (const char* type : {"AnimModesPane", "SpellsPane", "HenchClassesPane"})
            PaneRegistry::registerPaneClass(QString::fromLatin1(type), [] { return new RecordingPane; });
    }
    void TearDown() override
    {
        // knownTypes lists the permitted names whether or not a class is registered for them, so
        // this loop also clears whatever a single test registered for itself.
        for (const QString& type : PaneRegistry::knownTypes())
            PaneRegistry::unregisterPaneClass(type);
        DocumentTest::TearDown();
    }
    // The contents are the same for every name; the name is what differs. With anim_modes.2da,
    // spells.2da or feat.2da the window picks a pane type. The result is null if the current
    // document is not a 2DA window.
    WindDoc2DA* open(const QString& name)
    {
        DocumentController::OpenDocument(makeFile(name, kTable));
        return qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument());
    }
    // Gives null both when the window has made no pane and when the pane is not a recording one,
    // so callers check it before use.
    static RecordingPane* paneOf(WindDoc2DA* window)
    {
        return dynamic_cast<RecordingPane*>(window->pane(window->toggledContainerType));
    }
};

} // namespace

// The edited mark follows a comparison of the new text with the cell's text as read, where a blank
// cell reads as empty. Writing "" to row 1 therefore changes nothing, while writing "****" differs
// from "" and marks the document although the cell ends up the same. Emptying the "x" in row 2
// stores "****", not an empty string.
TEST_F(ContainerPaneTest, Save2daValueWritesTheShownRowAndMarksRealChanges)
{
    struct Case {
        qint32 row;
        const char* column;
        const char* value;
        const char* cellAfter;
        bool edited;
    };
    const Case cases[] = {
        {1, "Name", "", "****", false},     // empty into a blank cell
        {1, "Name", "****", "****", true},  // the old text reads as the empty text
        {0, "Name", "abc", "abc", false},
        {0, "Name", "ABC", "ABC", true},    // letter case counts
        {0, "name", "q", "q", true},        // column names do not
        {2, "Name", "", "****", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.value);
        auto* window = open(QStringLiteral("plain.2da"));
        ASSERT_NE(window, nullptr);
        ContainerPane pane;
        pane.SetBase2da(window->Base2DA.get(), window);
        pane.iCurentRow = c.row;
        pane.Save2daValue(QString::fromLatin1(c.column), QString::fromLatin1(c.value));
        // Column 2 is Name. Read this way a blank cell comes back as "****", which lets the test
        // tell the stored marker from an empty text.
        EXPECT_EQ(window->Base2DA->getValue(c.row, 2, false), QString::fromLatin1(c.cellAfter));
        EXPECT_EQ(window->IsDocumentEdited(), c.edited);
        window->SetDocumentEdited(false);
        delete window;
    }
}

TEST_F(ContainerPaneTest, Save2daValueIntoAMissingColumnWritesNothingButANumberAddressesAColumn)
{
    auto* window = open(QStringLiteral("plain.2da"));
    ASSERT_NE(window, nullptr);
    ContainerPane pane;
    pane.SetBase2da(window->Base2DA.get(), window);
    pane.iCurentRow = 0;
    pane.Save2daValue(QStringLiteral("Nope"), QStringLiteral("x"));
    EXPECT_FALSE(window->IsDocumentEdited());
    // A name that is not found must not add a column either: the count stays at 4 and the lookup
    // still gives -1.
    EXPECT_EQ(window->Base2DA->getTotalColumns(), 4);
    EXPECT_EQ(window->Base2DA->getColumnId(QStringLiteral("Nope")), -1);

    // The text "5" matches no column name and is taken as an index. The table has indexes 0 to 3,
    // so the write lands beyond the last column and must still be readable there.
    pane.Save2daValue(QStringLiteral("5"), QStringLiteral("far"));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->Base2DA->getValue(0, 5, false), QStringLiteral("far"));
}

// True is stored as "1" and false as "0", with one exception: false on a blank cell leaves "****"
// and no edited mark. Any other differing text is replaced, so the "2" in row 3 becomes "1" or "0"
// and counts as an edit both ways.
TEST_F(ContainerPaneTest, BooleanSave2daValueKeepsBlankCellsBlank)
{
    struct Case {
        qint32 row;
        bool value;
        const char* cellAfter;
        bool edited;
    };
    // rows hold "1", "0", "****", "2" under REMOVED
    const Case cases[] = {
        {0, true, "1", false}, {0, false, "0", true},     {1, true, "1", true},
        {1, false, "0", false}, {2, true, "1", true},     {2, false, "****", false},
        {3, true, "1", true},  {3, false, "0", true},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message; 5, for example, is row 2 with true.
        SCOPED_TRACE(c.row * 2 + int(c.value));
        auto* window = open(QStringLiteral("plain.2da"));
        ASSERT_NE(window, nullptr);
        ContainerPane pane;
        pane.SetBase2da(window->Base2DA.get(), window);
        pane.iCurentRow = c.row;
        pane.Save2daValue(QStringLiteral("REMOVED"), c.value);
        EXPECT_EQ(window->Base2DA->getValue(c.row, 3, false), QString::fromLatin1(c.cellAfter));
        EXPECT_EQ(window->IsDocumentEdited(), c.edited);
        window->SetDocumentEdited(false);
        delete window;
    }
}

// Ticking the box adds 16777216 and clearing it subtracts the same amount, so 100 becomes 16777316
// and back. A number must be greater than 16777216 to count as custom already. Exactly 16777216
// does not, so ticking doubles it to 33554432 and clearing leaves it alone. Blank, empty and mixed
// text stays as typed, and so does "012" with its leading zero.
TEST_F(ContainerPaneTest, TalkTableBoxConvertsWholeNumbersOnly)
{
    auto* window = open(QStringLiteral("plain.2da"));
    ASSERT_NE(window, nullptr);
    ContainerPane pane;
    pane.SetBase2da(window->Base2DA.get(), window);
    // Needed before the cases run, because the conversion is skipped while bLoading is set, as the
    // end of this test shows.
    pane.bLoading = false;
    QLineEdit field;
    struct Case {
        const char* before;
        bool custom;
        const char* after;
    };
    const Case cases[] = {
        {"100", true, "16777316"},      {"16777316", true, "16777316"}, {"16777316", false, "100"},
        {"100", false, "100"},          {"16777216", true, "33554432"}, {"16777216", false, "16777216"},
        {"****", true, "****"},         {"", true, ""},                 {"12a", true, "12a"},
        {"012", true, "012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        field.setText(QString::fromLatin1(c.before));
        pane.ToggleTLKCheckBox(&field, c.custom);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.after));
        // The flag must be down again after the call, including when nothing was converted. Left
        // up, it would stop UpdateCustomTLKFields from following later changes to the field.
        EXPECT_FALSE(pane.bSwappingTLK);
    }
    pane.bLoading = true;  // a load in progress converts nothing
    field.setText(QStringLiteral("5"));
    pane.ToggleTLKCheckBox(&field, true);
    EXPECT_EQ(field.text(), QStringLiteral("5"));
}

// Works in the opposite direction to the conversion: the number in the field sets the box. The
// limit is the same, so 16777217 ticks it and 16777216 clears it, and text that is no number
// clears it too.
TEST_F(ContainerPaneTest, CustomBoxFollowsTheReferenceUnlessSwapping)
{
    auto* window = open(QStringLiteral("plain.2da"));
    ASSERT_NE(window, nullptr);
    ContainerPane pane;
    pane.SetBase2da(window->Base2DA.get(), window);
    QLineEdit field;
    QCheckBox box;
    QLabel label(QStringLiteral("old"));
    field.setText(QStringLiteral("16777217"));
    pane.UpdateCustomTLKFields(&field, &box, &label);
    EXPECT_TRUE(box.isChecked());
    EXPECT_FALSE(pane.bLoading);
    EXPECT_NE(window->DialogObject, nullptr);  // opened on demand, nothing configured
    EXPECT_EQ(label.text(), QString());
    field.setText(QStringLiteral("16777216"));
    pane.UpdateCustomTLKFields(&field, &box, &label);
    EXPECT_FALSE(box.isChecked());
    field.setText(QStringLiteral("****"));
    box.setChecked(true);
    // The label is optional, and the box is still updated without one.
    pane.UpdateCustomTLKFields(&field, &box, nullptr);
    EXPECT_FALSE(box.isChecked());

    // During a swap the box keeps its state, so 16777300 does not tick it. A null box throws even
    // then.
    pane.bSwappingTLK = true;
    field.setText(QStringLiteral("16777300"));
    pane.UpdateCustomTLKFields(&field, &box, &label);
    EXPECT_FALSE(box.isChecked());
    EXPECT_THROW(pane.UpdateCustomTLKFields(&field, nullptr, &label), NilObjectException);
}

// The label under a reference field shows its talk-table text; once the
// table's file was rewritten behind it (same size, times put back) the label
// tells why the text cannot be read instead of going blank.
TEST_F(ContainerPaneTest, ATalkTextTheTableRefusesIsToldInTheLabel)
{
    // Writes a table with entries 1 to 3 reading "word 1" to "word 3".
    auto talkTable = [](const QString& path, const QString& word) {
        Dialogger table;
        table.initTLKFile();
        for (int i = 1; i <= 3; ++i)
            table.saveStringValueToDictionary(i, QStringLiteral("%1 %2").arg(word).arg(i), false);
        EXPECT_TRUE(table.WriteTLKFile(FolderItem(path)));
    };
    const QString path = root() + QStringLiteral("dialog.tlk");
    talkTable(path, QStringLiteral("entry"));
    // "ENTRY" is as long as "entry", so the twin file has the same size as the first. With the
    // times kept as well, neither size nor date gives the later rewrite away.
    talkTable(root() + QStringLiteral("twin.tlk"), QStringLiteral("ENTRY"));
    App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(path));
    App::kestinPreferences().KestinSetPathCustomTLK(QString());
    auto* window = open(QStringLiteral("plain.2da"));
    ASSERT_NE(window, nullptr);
    ContainerPane pane;
    pane.SetBase2da(window->Base2DA.get(), window);
    QLineEdit field;
    QCheckBox box;
    QLabel label;
    field.setText(QStringLiteral("1"));
    pane.UpdateCustomTLKFields(&field, &box, &label);
    EXPECT_EQ(label.text(), QStringLiteral("entry 1"));

    ASSERT_TRUE(test::rewriteKeepingTimes(path, readFile(root() + QStringLiteral("twin.tlk"))));
    // Entry 2 has not been shown yet. Asking for entry 1 again could not tell a refused read from
    // a text remembered from before.
    field.setText(QStringLiteral("2"));
    pane.UpdateCustomTLKFields(&field, &box, &label);
    EXPECT_EQ(label.text(), QStringLiteral("The talk table ") + path
                                + QStringLiteral(" cannot be read: the talk table changed on disk; reopen it"));
}

// Without a row there is nothing to save, so a missing window does not matter. Once iCurentRow is
// 2 the window is needed, and its absence raises an exception instead of losing the edit silently.
TEST_F(ContainerPaneTest, SaveDataRowsBeforeALoadDoesNothingAndAMissingWindowFails)
{
    ContainerPane pane;
    EXPECT_NO_THROW(pane.SaveDataRows());
    pane.iCurentRow = 2;
    EXPECT_THROW(pane.SaveDataRows(), NilObjectException);
    EXPECT_THROW(pane.FlagDocumentDirty(), NilObjectException);
    EXPECT_THROW(pane.Save2daValue(QStringLiteral("Name"), QStringLiteral("x")), NilObjectException);
}

// Runs without the fixture, so it has to remove FeatPane itself. Names are matched without regard
// to case, but the registry answers with its own spelling: "featpane" registers what is then
// reported as "FeatPane". The caller owns the pane that createPane returns.
TEST(PaneRegistry, KnowsTheTwentyTypesAndRefusesOthers)
{
    EXPECT_EQ(PaneRegistry::knownTypes().size(), 20);
    EXPECT_FALSE(PaneRegistry::registerPaneClass(QStringLiteral("NoSuchPane"), [] { return new ContainerPane; }));
    EXPECT_TRUE(PaneRegistry::registeredType(QStringLiteral("FeatPane")).isEmpty());
    EXPECT_TRUE(PaneRegistry::registerPaneClass(QStringLiteral("featpane"), [] { return new ContainerPane; }));
    EXPECT_EQ(PaneRegistry::registeredType(QStringLiteral("FEATPANE")), QStringLiteral("FeatPane"));
    std::unique_ptr<ContainerPane> made(PaneRegistry::createPane(QStringLiteral("FeatPane")));
    EXPECT_NE(made, nullptr);
    PaneRegistry::unregisterPaneClass(QStringLiteral("FeatPane"));
    EXPECT_EQ(PaneRegistry::createPane(QStringLiteral("FeatPane")), nullptr);
}

// --- the host --------------------------------------------------------------------------------

TEST_F(ContainerPaneTest, ListModeCreatesOnePaneAndShowsRequestedRows)
{
    auto* window = open(QStringLiteral("anim_modes.2da"));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->DataExpanded);
    RecordingPane* pane = paneOf(window);
    ASSERT_NE(pane, nullptr);
    // The row list takes the left 300 pixels. With the pane's 551 by 582 this gives the window
    // size checked below: 300 + 551 = 851 and 3 + 582 = 585.
    EXPECT_EQ(pane->pos(), QPoint(300, 3));
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(pane->Base2DA, window->Base2DA.get());
    EXPECT_EQ(window->size(), QSize(851, 585));
    EXPECT_EQ(window->minimumSize(), QSize(851, 585));

    window->ToggleDataShowRow(9);  // the last row
    EXPECT_EQ(pane->loads, QList<qint32>{9});
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(window->iToggledShownRow, 9);

    // A repeated request adds no load, yet it sets iToggledShownRow to -1. That field therefore
    // does not say which row the pane holds.
    window->ToggleDataShowRow(9);  // the shown row loads nothing
    EXPECT_EQ(pane->loads.size(), 1);
    EXPECT_EQ(window->iToggledShownRow, -1);

    // 10 is one past the last row. The low value is -2 because -1 has a meaning of its own: show
    // the selected row.
    for (qint32 outside : {10, -2}) {
        window->ToggleDataShowRow(outside);
        EXPECT_TRUE(pane->isHidden());
        EXPECT_EQ(pane->iCurentRow, -1);
    }
    // Hiding reset the pane's row to -1, so row 9 counts as new and is loaded a second time.
    window->ToggleDataShowRow(9);  // shown again after the hide
    EXPECT_EQ(pane->loads, (QList<qint32>{9, 9}));
    EXPECT_FALSE(pane->isHidden());

    window->grid()->setSelected(3, true);
    window->ToggleDataShowRow(-1);  // exactly one selected row
    EXPECT_EQ(pane->loads.last(), 3);
    window->grid()->setSelected(3, true);
    window->grid()->setSelected(7, true);
    // GetSelectedRow gives row 3 although 7 is selected too. ToggleDataShowRow(-1) cannot rely on
    // that answer alone, as it must hide the pane unless exactly one row is selected.
    EXPECT_EQ(window->GetSelectedRow(), 3);
    window->ToggleDataShowRow(-1);  // two selected rows
    EXPECT_TRUE(pane->isHidden());
    window->grid()->clearSelection();
    EXPECT_EQ(window->GetSelectedRow(), -1);

    EXPECT_FALSE(window->DocData_CellClick(4, 1));  // a click in list mode shows its row
    EXPECT_EQ(pane->loads.last(), 4);
    EXPECT_EQ(window->iToggledShownRow, 4);

    // the animation-modes pane keeps the table it was created with; others are bound on every request
    EXPECT_EQ(pane->binds, 1);

    window->ButtonRowEditor1_Action();  // back to the full grid: the pane hides and forgets its row
    EXPECT_TRUE(window->DataExpanded);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(pane->iCurentRow, -1);
    EXPECT_EQ(window->minimumSize(), QSize(300, 300));
    window->ButtonRowEditor1_Action();
    EXPECT_EQ(paneOf(window), pane);  // never re-created
    EXPECT_EQ(window->findChildren<ContainerPane*>().size(), 1);
}

TEST_F(ContainerPaneTest, SpellsPaneSavesFirstAndOthersAreBoundOnEveryRequest)
{
    auto* window = open(QStringLiteral("spells.2da"));
    ASSERT_NE(window, nullptr);
    RecordingPane* pane = paneOf(window);
    ASSERT_NE(pane, nullptr);
    // The counters are compared with their values at this point, so calls made while the window
    // opened do not matter. Two requests for row 2 then bind twice and load once.
    const int binds = pane->binds;
    window->ToggleDataShowRow(2);
    const int saves = pane->saves;
    window->ToggleDataShowRow(2);  // the shown row is still saved
    EXPECT_EQ(pane->saves, saves + 1);
    EXPECT_EQ(pane->binds, binds + 2);
    EXPECT_EQ(pane->loads, QList<qint32>{2});
}

TEST_F(ContainerPaneTest, SaveAndReloadAroundTableOperations)
{
    auto* window = open(QStringLiteral("anim_modes.2da"));
    ASSERT_NE(window, nullptr);
    RecordingPane* pane = paneOf(window);
    ASSERT_NE(pane, nullptr);
    // Reloading before any row was shown must not load a row by default.
    window->ToggleDataReload();  // no row loaded yet
    EXPECT_TRUE(pane->loads.isEmpty());

    window->ToggleDataShowRow(5);
    const int saves = pane->saves;
    window->ToggleDataSaveRow();
    EXPECT_EQ(pane->saves, saves + 1);
    window->ToggleDataReload();
    EXPECT_EQ(pane->loads, (QList<qint32>{5, 5}));
    // Unlike a second ToggleDataShowRow(5), a reload loads the row again and keeps it as the shown
    // one.
    EXPECT_EQ(window->iToggledShownRow, 5);

    // an operation on the table saves and reloads the shown row; list mode voids that row
    window->menuCommand(QStringLiteral("EditVoidRow"));
    EXPECT_EQ(pane->loads, (QList<qint32>{5, 5, 5}));
    // Column 1 of row 5 held "f", so the marker proves that the shown row was the one voided.
    EXPECT_EQ(window->Base2DA->getValue(5, 1, false), QStringLiteral("****"));

    window->ButtonRowEditor1_Action();
    const int before = pane->saves;
    window->ToggleDataSaveRow();  // full grid: the pane is left alone
    window->ToggleDataReload();
    EXPECT_EQ(pane->saves, before);
    EXPECT_EQ(pane->loads.size(), 3);
}

// A known type without a registered class is still chosen for the file, but row requests then
// create nothing and leave iToggledShownRow at -1. The second half checks that a revert hands the
// pane the window's current table.
TEST_F(ContainerPaneTest, UnregisteredTypesCreateNoPaneAndRevertRebindsThePane)
{
    auto* window = open(QStringLiteral("feat.2da"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->toggledContainerType, QStringLiteral("FeatPane"));
    window->ToggleDataShowRow(1);
    EXPECT_EQ(window->pane(QStringLiteral("FeatPane")), nullptr);
    EXPECT_TRUE(window->findChildren<ContainerPane*>().isEmpty());
    EXPECT_EQ(window->iToggledShownRow, -1);

    auto* anim = open(QStringLiteral("anim_modes.2da"));
    ASSERT_NE(anim, nullptr);
    RecordingPane* pane = paneOf(anim);
    anim->ToggleDataShowRow(2);
    // Written straight to the table, then marked as edited by hand, so that the revert has a
    // change to discard: row 2 must read "c" again.
    anim->Base2DA->setValue(2, 1, QStringLiteral("changed"), false);
    anim->SetDocumentEdited(true);
    dialogs().answer(DialogButton::Action);  // "&Revert"
    anim->RevertDocument();
    // the pane never keeps the discarded table, and the mode flips back
    EXPECT_EQ(pane->Base2DA, anim->Base2DA.get());
    EXPECT_TRUE(anim->DataExpanded);
    EXPECT_EQ(anim->Base2DA->getValue(2, 1, false), QStringLiteral("c"));
}

namespace {

// A row form as tall as the tallest real one, its last field on its bottom edge.
class TallPane : public RecordingPane {
public:
    TallPane()
    {
        // Replaces the height of 582 set by the base constructor. The field starts at 569 and is
        // 22 high, so it ends exactly at 591 and losing a single pixel of the pane cuts it.
        resize(551, 591);
        auto* last = new QLineEdit(this);
        last->setObjectName(QStringLiteral("LastField"));
        last->setGeometry(10, 591 - 22, 200, 22);
    }
};

} // namespace

TEST_F(ContainerPaneTest, WindowOpensTallEnoughForTheWholePaneOrScrollsToIt)
{
    // Takes the place of the recording pane registered in SetUp, and must come before the window
    // opens and creates its pane.
    PaneRegistry::registerPaneClass(QStringLiteral("AnimModesPane"), [] { return new TallPane; });
    ScopedMenuBar bar;
    bar.addMenu(QStringLiteral("File"), {QStringLiteral("FileClose")});
    struct Case {
        const char* screen;
        // The pane needs 3 + 591 = 594 pixels plus the menu. That fits into 740, but not into 572
        // even without a menu, so the second screen has to scroll.
        QRect available;
        bool scrolls;
    } cases[] = {{"1366 x 768", QRect(0, 28, 1366, 740), false}, {"1024 x 600", QRect(0, 28, 1024, 572), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        MenuManager::setScreensQuery([&c] { return QList<MenuManager::ScreenArea>{{QRect(0, 0, 1366, 768), c.available}}; });
        WindDoc2DA* window = open(QStringLiteral("anim_modes.2da"));
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->ToggleDataShowRow(0);
        QWidget* field = window->findChild<QWidget*>(QStringLiteral("LastField"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible());
        const int menu = window->menuWidget()->height();
        EXPECT_GT(menu, 0);
        EXPECT_LE(window->height(), c.available.height());
        EXPECT_LE(window->minimumHeight(), c.available.height());
        const auto* scroller = qobject_cast<QScrollArea*>(window->centralWidget());
        ASSERT_NE(scroller, nullptr);
        // Both rectangles are in window coordinates, which makes them comparable: the visible part
        // of the scroll area, and the field as it is placed now.
        const QRect seen(scroller->viewport()->mapTo(window, QPoint(0, 0)), scroller->viewport()->size());
        const QRect drawn(field->mapTo(window, QPoint(0, 0)), field->size());
        if (!c.scrolls) {
            EXPECT_EQ(window->minimumHeight(), menu + 3 + 591);
            EXPECT_EQ(window->height(), menu + 3 + 591);
            EXPECT_TRUE(seen.contains(drawn)) << "the last field is cut off";
            EXPECT_GE(seen.top(), menu);
        } else {
            EXPECT_FALSE(seen.contains(drawn));
            const_cast<QScrollArea*>(scroller)->ensureWidgetVisible(field);
            // Scrolling moves the field but not the viewport, so the field's position is mapped
            // anew while the earlier viewport rectangle is still good.
            const QRect scrolled(field->mapTo(window, QPoint(0, 0)), field->size());
            EXPECT_TRUE(seen.contains(scrolled)) << "the pane does not scroll to its last field";
        }
        // The row list's buttons stay in the content area.
        const QWidget* flip = window->flipButton();
        EXPECT_TRUE(QRect(QPoint(0, 0), window->centralWidget()->size())
                        .contains(QRect(flip->mapTo(window->centralWidget(), QPoint(0, 0)), flip->size())));
        // Both screens open the same file name, so the first window and the controller's state are
        // cleared before the next one.
        window->SetDocumentEdited(false);
        delete window;
        DocumentController::reset();
    }
}
