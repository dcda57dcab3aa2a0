/*
 * Opens base item tables in a 2DA window and checks the pane that edits one row of them: its form,
 * what its fields show and what typing writes back. The pane is driven through its window, so
 * ToggleDataShowRow changes the row, the pane refills its fields, and cell() and allCells() read
 * the table behind them. Loading must leave the cells and the edited flag alone, while typing
 * writes to the table at once. The last test repeats the loading check on real tables and is
 * skipped where there are none.
 */
#include "PaneHostTest.h"

#include "panes/BaseitemsPane.h"
#include "panes/TabPanel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("BaseitemsPane");

// Row 0 has no %AnimSlashL and row 1 has nothing else, so going from one to the other makes fields
// change both from filled to empty and from empty to filled. Columns left out, such as Stacking,
// let a test see a field that has no column.
const QByteArray kBaseitems = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   label      Name  InvSlotWidth  %AnimSlashL  FEATEpicWpnFocus\n"
    "0  shortsword 1497  1             ****         616\n"
    "1  ****       ****  ****          12           ****\n");

class BaseitemsPaneTest : public PaneHostTest {
protected:
    BaseitemsPane* open(const QByteArray& text = kBaseitems)
    {
        // The cast gives null for a pane of another class, so each test asserts on the result
        // before it uses the pane.
        return dynamic_cast<BaseitemsPane*>(openText(QStringLiteral("baseitems.2da"), text, kType));
    }
};

} // namespace

TEST_F(BaseitemsPaneTest, FormHasItsPagesNamesAndFocusOrder)
{
    BaseitemsPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(18, 23, 526, 558));
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Tab 0", "Tab 1", "Tab 2"}));
    // Controls are looked up by object name. With a repeated name a lookup would return just one
    // of them and leave the other untested.
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    struct Page {
        int controls;
        QStringList focus;
    };
    // On each page the count is twice the number of fields in the focus list: 62 for 31, 64 for 32
    // and 18 for 9. A new field that comes with its own label therefore raises the count by two.
    const Page pages[] = {
        {62,
         {"NameField", "InvSlotWidthField", "InvSlotHeightField", "EquipableSlotsField", "CanRotateIconField",
          "ModelTypeField", "DefaultModelField", "Part3EnvMapField", "Part2EnvMapField", "Part1EnvMapField",
          "GenderSpecificField", "ItemClassField", "NWN2_AnimField", "ContainerField", "WeaponWieldField",
          "WeaponTypeField", "WeaponSizeField", "RangedWeaponField", "PrefAttackDistField", "MinRangeField",
          "BaseCostField", "CategoryField", "CritHitMultField", "CritThreatField", "DieToRollField", "NumDiceField",
          "MaxRangeField", "DefaultIconField", "NWN2_DefaultIconField", "ItemMultiplierField", "StackingField"}},
        {64,
         {"DescriptionField", "InvSoundTypeField", "MaxPropsField", "MinPropsField", "PropColumnField",
          "StorePanelField", "ReqFeat0Field", "BaseACField", "AC_EnchantField", "ReqFeat5Field", "ReqFeat4Field",
          "ReqFeat3Field", "ReqFeat2Field", "ReqFeat1Field", "ArmorCheckPenField", "FEATWpnSpecField",
          "FEATEpicDevCritField", "BaseItemStatRefField", "PercAnimSlashLField", "PercAnimSlashRField",
          "PercAnimSlashSField", "StorePanelSortField", "ILRStackSizeField", "FEATImprCritField", "FEATWpnFocusField",
          "ArcaneSpellFailureField", "QBBehaviourField", "AmmunitionTypeField", "WeaponMatTypeField", "TenthLBSField",
          "RotateOnGroundField", "ChargesStartingField"}},
        {18,
         {"FEATGrtrWpnSpecField", "FEATPowerCritField", "GMaterialTypeField", "BaseItemSortOrderField",
          "FEATGrtrWpnFocusField", "FEATWpnOfChoiceField", "FEATOverWhCritField", "FEATEpicWpnSpecField",
          "FEATEpicWpnFocusField"}},
    };
    // The same rectangle as the panel's geometry above, so a control that sticks out of the panel
    // shows up in the list that has to be empty.
    const QRect panelSpan(18, 23, 526, 558);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const QWidget& page = *panel->widget(index);
        EXPECT_EQ(PaneFormChecks::controlsOf(page).size(), pages[index].controls);
        EXPECT_EQ(PaneFormChecks::outside(*pane, page, panelSpan), QStringList());
        EXPECT_EQ(PaneFormChecks::focusOrder(*pane, page), pages[index].focus);
    }
    // Asked for the whole pane, the order also takes in fields outside the tabs, and labelField is
    // the last stop after the pages.
    const QStringList all = PaneFormChecks::focusOrder(*pane, *pane);
    EXPECT_EQ(all.last(), "labelField");
    EXPECT_FALSE(all.contains("RowField"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("StaticText26111122"))->text(), "PropColumnField");
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("BaseitemsPane")));
}

TEST_F(BaseitemsPaneTest, FieldsShowAndWriteTheirCells)
{
    BaseitemsPane* pane = open();
    ASSERT_NE(pane, nullptr);
    // Row 0 is on show as soon as the table is open, without a call to ToggleDataShowRow.
    EXPECT_EQ(field("RowField")->text(), "0");
    EXPECT_EQ(field("labelField")->text(), "shortsword");
    EXPECT_EQ(field("NameField")->text(), "1497");
    EXPECT_EQ(field("PercAnimSlashLField")->text(), "");
    EXPECT_FALSE(window->IsDocumentEdited());

    window->ToggleDataShowRow(1);
    EXPECT_EQ(field("PercAnimSlashLField")->text(), "12");
    EXPECT_EQ(field("labelField")->text(), "");
    // The cell follows each key and does not wait for the field to lose the focus: "1" after the
    // first key, "12" after the second.
    QTest::keyClick(field("InvSlotWidthField"), Qt::Key_1);
    EXPECT_EQ(cell(1, "InvSlotWidth"), "1");
    QTest::keyClick(field("InvSlotWidthField"), Qt::Key_2);
    EXPECT_EQ(cell(1, "InvSlotWidth"), "12");
    EXPECT_TRUE(window->IsDocumentEdited());
    // Clearing a field stores the empty mark, not an empty text. The field also has another name
    // than its column, PercAnimSlashLField writing to %AnimSlashL.
    retype("PercAnimSlashLField", QString());
    EXPECT_EQ(cell(1, "%AnimSlashL"), "****");
    // The label edit is written but the grid shows it only when the row is saved.
    QSignalSpy gridRow(window->gridModel(), &QAbstractItemModel::dataChanged);
    QTest::keyClicks(field("labelField"), "dagger");
    EXPECT_EQ(cell(1, "label"), "dagger");
    EXPECT_EQ(gridRow.count(), 0);
    // Showing another row saves the one being left, and this is what finally tells the grid about
    // the label.
    window->ToggleDataShowRow(0);
    EXPECT_GT(gridRow.count(), 0);
    // A field of a column the table lacks takes no typing that would be lost.
    EXPECT_FALSE(field("StackingField")->isEnabled());
}

TEST_F(BaseitemsPaneTest, EveryRealRowLoadsWithoutWriting)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    for (const char* table : {"nwn1/2da/baseitems.2da", "nwn2/2da/baseitems.2da"}) {
        SCOPED_TRACE(table);
        ASSERT_NE(dynamic_cast<BaseitemsPane*>(openTable(realTable(table), kType)), nullptr);
        // Both the cells and the flag are compared, since a load could rewrite a cell without
        // marking the document, or mark it without changing a cell.
        const QList<QStringList> before = allCells();
        showEveryRow();
        EXPECT_EQ(allCells(), before);
        EXPECT_FALSE(window->IsDocumentEdited());
    }
}
