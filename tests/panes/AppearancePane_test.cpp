/*
 * Checks the appearance.2da row form: its layout, how cells become popup captions and ticked
 * boxes, and how edits turn back into cell codes. Tests open a table through the host fixture,
 * show rows through the shared window, work the controls by name and read the result with cell().
 * Popups keep state between rows, since a code missing from their list is appended and stays
 * there, so the order in which rows are shown matters to several checks. Loading must never write,
 * and the edited flag and the cell contents are both used to prove it.
 */
#include "PaneHostTest.h"

#include "panes/AppearancePane.h"
#include "panes/CodeTable.h"
#include "panes/TabPanel.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("AppearancePane");

// Each row exercises other spellings: row 0 a lower-case code, a caption in place of a number and
// an upper-case hex value, row 1 mostly blanks, row 2 a STRING_REF that is no number, row 3 a
// custom one. RUNDIST is not among the columns, and the test of disabled controls relies on that.
const QByteArray kAppearance = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   LABEL   STRING_REF WALKDIST HASARMS HASLEGS MODELTYPE MOVERATE NWN2_BLOODTYPE FOOTSTEPTYPE BODY_BAG "
    "PERCEPTIONDIST SIZECATEGORY\n"
    "0  Dwarf   100        1.2      1       2       p         norm     red            -1           -1       0X1F 3\n"
    "1  Elf     16777216   ****     ****    ****    ****      ****     ****           ****         0        0x1f "
    "****\n"
    "2  Gnome   abc        0.8      0       0       FWT       VFAST    8              11           6        17 1\n"
    "3  Orc     16791217   1        1       1       L         SLOW     1              0            ****     16 5\n");

class AppearancePaneTest : public PaneHostTest {
protected:
    // Gives null if the opened pane is not an AppearancePane, so callers assert the result before
    // they use the controls.
    AppearancePane* open(const QByteArray& text = kAppearance)
    {
        return dynamic_cast<AppearancePane*>(openText(QStringLiteral("appearance.2da"), text, kType));
    }
};

} // namespace

TEST_F(AppearancePaneTest, FormHasItsPagesNamesAndFocusOrder)
{
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Main", "Tab 1", "Tab 0"}));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    struct Page {
        int controls;
        // A QRect made from two points includes both of them: the first page, from x 24 to 534,
        // spans 511 pixels.
        QRect span;  // from the pane's corner: left, top, right edge, bottom edge
        QStringList focus;
    };
    const Page pages[] = {
        {57, QRect(QPoint(24, 56), QPoint(534, 569)),
         {"STRING_REFField", "CBStringRefCustomTlk", "NWN2_Scale_YField", "NWN2_Scale_XField", "NWN2_Scale_ZField",
          "AnimationSpeedField", "NAMEField", "RACEField", "NWN2_Model_HelmField", "NWN2_Model_HeadField",
          "NWN2_Model_HairField", "NWN2_Model_BodyField", "NWN2_Head_SkeletonField", "NWN2_Skeleton_FileField",
          "NWN2_AccessoryTypeField", "NWN2_AccessorySizeField", "CBBodyType", "ModelTypePopupMenu",
          "BloodTypePopupMenu", "MoveRatePopupMenu", "CBHasArms", "CBHasLegs", "RACIALTYPEField",
          "SizeCategoryPopupMenu"}},
        {30, QRect(QPoint(25, 93), QPoint(533, 574)),
         {"WING_TAIL_SCALEField", "HELMET_SCALE_MField", "HELMET_SCALE_FField", "WEAPONATTACKDISTANCESCALEField",
          "WEAPONVISUALSCALEField", "CBHeadTrack", "CBTargetable", "CBToolsetUseStubModel", "CBSelectionCapsule",
          "CBAbortOnParry", "FootStepTypePopupMenu", "BodyBagPopupMenu", "SELECTION_SIZEField"}},
        {48, QRect(QPoint(26, 68), QPoint(537, 564)),
         {"SOUNDAPPTYPEField", "PORTRAITField", "HEAD_NAMEField", "SEFField", "HEAD_ARC_VField", "HEAD_ARC_HField",
          "SegmentsField", "WALKDISTField", "RUNDISTField", "PERSPACEField", "CREPERSPACEField", "HEIGHTField",
          "HITDISTField", "PREFATCKDISTField", "TARGETHEIGHTField", "ENVMAPField", "PercDistPopupMenu"}},
    };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const QWidget& page = *panel->widget(index);
        EXPECT_EQ(PaneFormChecks::controlsOf(page).size(), pages[index].controls);
        // The helper returns the offenders, so an empty list means that no control leaves the
        // span, and a failure prints what does.
        EXPECT_EQ(PaneFormChecks::outside(*pane, page, pages[index].span), QStringList());
        // The lists are compared in order, so moving a control in the tab sequence fails here even
        // if no control is added or lost.
        EXPECT_EQ(PaneFormChecks::focusOrder(*pane, page), pages[index].focus);
    }
    // The header strip: the label field after the tab panel, the row field never.
    const QStringList all = PaneFormChecks::focusOrder(*pane, *pane);
    EXPECT_EQ(all.last(), "LABELField");
    EXPECT_FALSE(all.contains("RowField"));
    EXPECT_EQ(field("RowField")->focusPolicy(), Qt::NoFocus);
    // Each popup is built with the rows its code table maps.
    for (const char* name : {"BloodTypePopupMenu", "ModelTypePopupMenu", "MoveRatePopupMenu", "SizeCategoryPopupMenu",
                             "FootStepTypePopupMenu", "BodyBagPopupMenu", "PercDistPopupMenu"}) {
        SCOPED_TRACE(name);
        QComboBox* menu = popup(QString::fromLatin1(name));
        QStringList rows;
        for (int row = 0; row < menu->count(); ++row)
            rows << menu->itemText(row);
        const CodeTable* codes = AppearancePane::codesOf(QString::fromLatin1(name));
        ASSERT_NE(codes, nullptr);
        // Only the leading rows are compared, because a popup can hold a separator and unlisted
        // values after its captions.
        EXPECT_EQ(rows.mid(0, codes->captions().size()), codes->captions());
    }
    EXPECT_EQ(popup("ModelTypePopupMenu")->itemText(1), "P  - Player");
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("AppearancePane")));
}

TEST_F(AppearancePaneTest, LoadingShowsCodesAndAppendsUnlistedOnes)
{
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    struct Case {
        qint32 row;
        QStringList shown;  // model, move rate, blood, foot step, body bag, perception, size
        bool arms;
        bool legs;
    };
    // Codes match without regard to case, so "p" shows "P  - Player", and a caption stored as
    // text, "red", finds its own row. Codes without a row are shown themselves, in lower case:
    // "0X1F" becomes "0x1f". Only "1" ticks a box, so the "2" in HASLEGS of row 0 shows clear. A
    // blank shows the "****" row.
    const Case cases[] = {
        {0, {"P  - Player", "Normal", "Red", "None", "-1", "0x1f", "Medium (0 modifiers)"}, true, false},
        {1, {"****", "****", "****", "****", "0 - Default ( **** )", "0x1f", "****"}, false, false},
        {2, {"FWT - Full ( With Wing and Tail nodes )", "Very Fast", "Stone", "Lizard", "6 - Pouch ( 200 )", "17",
             "Tiny (-2 attack, +2 AC)"}, false, false},
        {3, {"L  - Large size (giants, ogres)", "Slow", "Red", "Normal", "****", "Percep Range Maximum", "Huge (+2, -2)"},
         true, true},
    };
    const char* popups[] = {"ModelTypePopupMenu", "MoveRatePopupMenu", "BloodTypePopupMenu", "FootStepTypePopupMenu",
                            "BodyBagPopupMenu", "PercDistPopupMenu", "SizeCategoryPopupMenu"};
    // The rows are shown in turn on the same popups, so values appended for one row are still
    // there for the next. The row lists after the loop depend on this.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        window->ToggleDataShowRow(c.row);
        for (int index = 0; index < 7; ++index)
            EXPECT_EQ(popup(QString::fromLatin1(popups[index]))->currentText(), c.shown[index]) << popups[index];
        EXPECT_EQ(box("CBHasArms")->isChecked(), c.arms);
        EXPECT_EQ(box("CBHasLegs")->isChecked(), c.legs);
    }
    // One separator and the unlisted value once; the later 17 without a second "-".
    auto rowsOf = [this](const char* name) {
        QStringList rows;
        for (int row = 0; row < popup(QString::fromLatin1(name))->count(); ++row)
            rows << popup(QString::fromLatin1(name))->itemText(row);
        return rows;
    };
    // Captions fill rows 0 to 7, so the separator is row 8 and the appended "-1" row 9.
    EXPECT_EQ(rowsOf("BodyBagPopupMenu").mid(8), QStringList({"-", "-1"}));
    // Three of the four rows have an unlisted distance but only two values are added: "0X1F" and
    // "0x1f" share one row. The 16 of row 3 is listed.
    EXPECT_EQ(rowsOf("PercDistPopupMenu").mid(18), QStringList({"-", "0x1f", "17"}));
    EXPECT_EQ(rowsOf("BloodTypePopupMenu").size(), 10);  // "red" is a caption: nothing appended
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(cell(0, "PERCEPTIONDIST"), "0X1F");  // loading writes nothing
}

TEST_F(AppearancePaneTest, EditsWriteTheirCellsAsTyped)
{
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    // Done before the spy exists, so signals from showing the row are not counted.
    window->ToggleDataShowRow(2);
    // Only the label edit shows the row in the grid again at once.
    QSignalSpy gridRow(window->gridModel(), &QAbstractItemModel::dataChanged);
    retype("WALKDISTField", QString());
    EXPECT_EQ(cell(2, "WALKDIST"), "****");
    EXPECT_TRUE(window->IsDocumentEdited());
    // A write follows each key and does not wait for the field to be left: the cell reads "1"
    // after the first key and "12" after the second.
    QTest::keyClick(field("WALKDISTField"), Qt::Key_1);
    EXPECT_EQ(cell(2, "WALKDIST"), "1");
    QTest::keyClick(field("WALKDISTField"), Qt::Key_2);
    EXPECT_EQ(cell(2, "WALKDIST"), "12");
    EXPECT_EQ(gridRow.count(), 0);
    QTest::keyClicks(field("LABELField"), "s");
    EXPECT_EQ(cell(2, "LABEL"), "Gnomes");
    EXPECT_GT(gridRow.count(), 0);
}

TEST_F(AppearancePaneTest, BoxesAndPopupsWriteTheirCodes)
{
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    window->ToggleDataShowRow(0);
    window->SetDocumentEdited(false);
    // "2" shows cleared; ticking stores "1", clearing "0".
    EXPECT_FALSE(box("CBHasLegs")->isChecked());
    box("CBHasLegs")->click();
    EXPECT_EQ(cell(0, "HASLEGS"), "1");
    EXPECT_TRUE(window->IsDocumentEdited());
    box("CBHasLegs")->click();
    EXPECT_EQ(cell(0, "HASLEGS"), "0");

    window->ToggleDataShowRow(1);
    window->SetDocumentEdited(false);
    box("CBHasArms")->click();  // ticks "****"
    EXPECT_EQ(cell(1, "HASARMS"), "1");
    box("CBHasArms")->click();
    EXPECT_EQ(cell(1, "HASARMS"), "0");
    window->Base2DA->setValue(1, QStringLiteral("HASARMS"), QStringLiteral("1"), false);
    // Brings the directly written "1" into the controls, which ticks the box.
    window->ToggleDataReload();
    ASSERT_TRUE(box("CBHasArms")->isChecked());
    // No reload follows this write, so the box stays ticked over a blank cell. That is the only
    // way here to clear a box on "****"; a click on a box loaded from a blank would tick it.
    window->Base2DA->setValue(1, QStringLiteral("HASARMS"), QStringLiteral("****"), false);
    window->SetDocumentEdited(false);
    box("CBHasArms")->click();  // clearing on "****" keeps it and marks nothing
    EXPECT_EQ(cell(1, "HASARMS"), "****");
    EXPECT_FALSE(window->IsDocumentEdited());

    // The caption and the stored code differ: row 5 shows "Very Fast" but writes "VFAST", and row
    // 0 writes the blank "****".
    popup("MoveRatePopupMenu")->setCurrentIndex(5);
    EXPECT_EQ(popup("MoveRatePopupMenu")->currentText(), "Very Fast");
    EXPECT_EQ(cell(1, "MOVERATE"), "VFAST");
    popup("MoveRatePopupMenu")->setCurrentIndex(0);
    EXPECT_EQ(cell(1, "MOVERATE"), "****");
    popup("FootStepTypePopupMenu")->setCurrentIndex(1);
    EXPECT_EQ(cell(1, "FOOTSTEPTYPE"), "-1");

    // The "-" row is a separator no key chooses; the appended row writes its text back.
    QComboBox* bag = popup("BodyBagPopupMenu");
    auto* model = qobject_cast<QStandardItemModel*>(bag->model());
    ASSERT_NE(model, nullptr);
    // Row 7 is the last caption. The key press passes the separator in row 8 and lands on row 9,
    // the "-1" that was appended when row 0 of the table was shown at the start of this test.
    bag->setCurrentIndex(7);
    QTest::keyClick(bag, Qt::Key_Down);
    EXPECT_EQ(bag->currentText(), "-1");
    EXPECT_EQ(cell(1, "BODY_BAG"), "-1");
    EXPECT_FALSE(model->item(8)->isSelectable());
}

TEST_F(AppearancePaneTest, CustomTalkTableBoxConvertsTheReference)
{
    useTalkTables(true, true);
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    QCheckBox* custom = box("CBStringRefCustomTlk");
    window->ToggleDataShowRow(0);
    EXPECT_FALSE(custom->isChecked());
    // Ticking adds 16777216 to the reference, 100 + 16777216 = 16777316, and clearing takes it off
    // again.
    custom->click();
    EXPECT_EQ(field("STRING_REFField")->text(), "16777316");
    EXPECT_EQ(cell(0, "STRING_REF"), "16777316");
    custom->click();
    EXPECT_EQ(cell(0, "STRING_REF"), "100");

    window->ToggleDataShowRow(1);  // 16777216 is no custom reference
    EXPECT_FALSE(custom->isChecked());
    // A reference counts as custom only above 16777216. The bare offset is therefore treated as a
    // plain number and gets the offset added once more, which gives 33554432.
    custom->click();
    EXPECT_EQ(cell(1, "STRING_REF"), "33554432");

    window->ToggleDataShowRow(2);  // "abc" stays, whatever the box says
    custom->click();
    EXPECT_EQ(cell(2, "STRING_REF"), "abc");
    retype("STRING_REFField", QString());
    // With an empty field there is nothing to convert, so the cell stays blank and does not become
    // the offset itself.
    custom->click();
    EXPECT_EQ(cell(2, "STRING_REF"), "****");

    // A typed custom reference ticks the box when the field is left, and the
    // preview shows entry 14001 of the custom talk table.
    ASSERT_TRUE(showActive());
    // Focus moves only in an active window, hence showActive() first. The field was emptied above,
    // so the typed digits are its whole text.
    field("STRING_REFField")->setFocus();
    QTest::keyClicks(field("STRING_REFField"), "16791217");
    // While the digits are typed the box stays clear; moving the focus to another field is what
    // updates it.
    EXPECT_FALSE(custom->isChecked());
    field("WALKDISTField")->setFocus();
    EXPECT_TRUE(custom->isChecked());
    EXPECT_EQ(control<QLabel>(QStringLiteral("StringRefFieldPreview"))->text(), "Hospitaler");
    // 16791217 - 16777216 = 14001, the entry shown in the preview. The cell keeps the full number.
    EXPECT_EQ(cell(2, "STRING_REF"), "16791217");
}

TEST_F(AppearancePaneTest, ChosenTabSurvivesARowLoad)
{
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    // Selects the third page, captioned "Tab 0".
    panel->tabBar()->setCurrentIndex(2);
    EXPECT_EQ(panel->currentIndex(), 2);
    window->ToggleDataShowRow(3);
    EXPECT_EQ(panel->currentIndex(), 2);
    // The pane is never shown in this test, so plain isVisible() would be false for both fields.
    // isVisibleTo() asks whether they would appear with the pane: the label field lies outside the
    // tab pages, while NAMEField is on the first page, now hidden.
    EXPECT_TRUE(field("LABELField")->isVisibleTo(pane));
    EXPECT_FALSE(field("NAMEField")->isVisibleTo(pane));
}

TEST_F(AppearancePaneTest, ControlOfAMissingColumnIsDisabled)
{
    AppearancePane* pane = open();
    ASSERT_NE(pane, nullptr);
    // No row has been shown explicitly, so the state is already set when the pane opens. It
    // follows the table's columns: WALKDIST exists and its field stays enabled.
    EXPECT_FALSE(field("RUNDISTField")->isEnabled());  // the table has no RUNDIST
    EXPECT_FALSE(box("CBTargetable")->isEnabled());
    EXPECT_TRUE(field("WALKDISTField")->isEnabled());
    EXPECT_FALSE(field("RowField")->isEnabled());
}

TEST_F(AppearancePaneTest, EveryRealRowLoadsWithoutWriting)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    AppearancePane* pane = dynamic_cast<AppearancePane*>(openTable(realTable("nwn2/2da/appearance.2da"), kType));
    ASSERT_NE(pane, nullptr);
    // Cells and popup sizes are recorded before the rows are walked. Comparing the cells as well
    // as the edited flag catches a load that rewrites a value, such as "0X1F" to "0x1f", without
    // marking the document.
    const QList<QStringList> before = allCells();
    QList<int> rowCounts;
    for (const char* name : {"BloodTypePopupMenu", "ModelTypePopupMenu", "MoveRatePopupMenu", "SizeCategoryPopupMenu",
                             "FootStepTypePopupMenu", "BodyBagPopupMenu", "PercDistPopupMenu"})
        rowCounts << popup(QString::fromLatin1(name))->count();
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    // Uses the same order of names as the first loop, since the two lists are compared position by
    // position. An unlisted code met on the way would have made its popup longer.
    QList<int> after;
    for (const char* name : {"BloodTypePopupMenu", "ModelTypePopupMenu", "MoveRatePopupMenu", "SizeCategoryPopupMenu",
                             "FootStepTypePopupMenu", "BodyBagPopupMenu", "PercDistPopupMenu"})
        after << popup(QString::fromLatin1(name))->count();
    EXPECT_EQ(after, rowCounts);  // every stored code is listed
}
