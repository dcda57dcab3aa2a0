/*
 * Drives the placeables pane through a real 2DA window, opened on a small table held in the test,
 * and checks both what the form shows and what lands in the cells. Each test opens its own table,
 * acts on controls found by object name, then reads back the cell, the grid model or the
 * document's edited flag. Row changes go through the window, so the pane reloads as it does in
 * use. The edited flag is shared by every control of a document, so a test that needs to judge one
 * action clears it first.
 */
#include "PaneHostTest.h"

#include "panes/PlaceablesPane.h"
#include "panes/TabPanel.h"

#include <QGroupBox>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Row 0 starts with a model type of "1", which is neither value the box writes. Row 1 has "2" and
// a StrRef of exactly 16777216, the boundary between normal and custom references. Row 2 is blank
// throughout. DefaultDoor and IsAccessory are left out of the header on purpose for the tests:
// adding them would open controls that are expected to be closed.
const QByteArray kPlaceables = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label   StrRef   NWN2_ModelName PlaceableModelType Fade BlockLOS LightColor ShadowSize NWN2_Skeleton\n"
    "0  Chest   100      plc_chest      1                  **** 1        ****       1          ****\n"
    "1  Door    16777216 plc_door       2                  0    ****     7          ****       skel\n"
    "2  ****    ****     ****           ****               1    0        ****       ****       ****\n");

class PlaceablesPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QByteArray& table = kPlaceables)
    {
        return openText(QStringLiteral("placeables.2da"), table, QStringLiteral("PlaceablesPane"));
    }
    // Hides the base fixture's preview(name), so tests in this class call it without an argument.
    // It dereferences the label unchecked, so a pane must be open.
    QString preview() const { return control<QLabel>(QStringLiteral("StringRefFieldPreview"))->text(); }
};

} // namespace

TEST_F(PlaceablesPaneTest, FormHasItsTabsGroupsAndFocusLists)
{
    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Main", "Other Fields"}));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 69);  // and the tab panel: 70
    // The two pages account for 36 + 29 = 65 of the 69 controls; the other 4 sit on the pane
    // outside both pages. Moving a control between pages changes these counts even though the
    // total stays the same.
    EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(0)).size(), 36);
    EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(1)).size(), 29);
    // The allowed area spans x 12 to 548 and y 34 to 581, inside the 564 by 591 pane. An empty
    // list means no control of that page sticks out, and the streamed index tells which page
    // failed.
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(PaneFormChecks::outside(*pane, *panel->widget(index), QRect(12, 34, 536, 547)), QStringList())
            << index;
    // "Light" lies inside "Unused Fields".
    EXPECT_EQ(control<QGroupBox>(QStringLiteral("GroupBox3"))->parentWidget()->objectName(), "GroupBox2");
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(0)),
              QStringList({"StrRefField", "NWN2_ModelNameField", "CBStringRefCustomTlk", "CBFade", "CBBlockLOS",
                           "BodyBagField", "NWN2_SkeletonField", "AttachedModelNameField", "CBPlaceableModelType",
                           "SoundAppTypeField", "ShadowSizeField", "SELECTION_SIZEField", "DefaultDoorField"}));
    panel->setCurrentIndex(1);
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(1)),
              QStringList({"CBInterfacePT", "ModelNameField", "ReflectionField", "CBIsAccessory",
                           "DefaultAccessoryField", "LowGoreField", "NWN2_LowGoreField", "LightColorField",
                           "LightOffsetXField", "LightOffsetYField", "LightOffsetZField", "NWN2_PartsCountField"}));
    // LabelField is in neither page's list, yet it comes first when the order is taken over the
    // whole pane.
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane).first(), "LabelField");
    EXPECT_TRUE(control<QLabel>(QStringLiteral("StaticText2611111111211214111112111"))->text().startsWith(u' '));
    // Goes back to the first page so that the screenshot shows "Main".
    panel->setCurrentIndex(0);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("PlaceablesPane")));
}

// The box is ticked for "2" and writes "2" or "0". A stored "1" reads as unticked and is lost once
// the box is used: "1" becomes "2" on the first click and "0" on the second.
TEST_F(PlaceablesPaneTest, AnimatedModelBoxStoresTwoOrZeroOnlyOnAChange)
{
    ASSERT_NE(open(), nullptr);
    QCheckBox* model = box(QStringLiteral("CBPlaceableModelType"));
    EXPECT_FALSE(model->isChecked());  // "1"
    model->click();
    EXPECT_EQ(cell(0, QStringLiteral("PlaceableModelType")), "2");
    EXPECT_TRUE(window->IsDocumentEdited());
    model->click();
    EXPECT_EQ(cell(0, QStringLiteral("PlaceableModelType")), "0");
    window->ToggleDataShowRow(1);
    EXPECT_TRUE(model->isChecked());  // "2"
    {
        // Blocking the signals keeps the pane from hearing the change, so the cell stays "2" while
        // the box looks cleared. The inner scope ends the block before the click below, which the
        // pane must hear.
        const QSignalBlocker quiet(model);  // the box shows cleared over a "2" cell
        model->setChecked(false);
    }
    // The clicks on row 0 already marked the document, so the flag is cleared to let the last
    // check judge the next click alone.
    window->SetDocumentEdited(false);
    model->click();  // ticked over "2": nothing written, nothing marked
    EXPECT_EQ(cell(1, QStringLiteral("PlaceableModelType")), "2");
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(PlaceablesPaneTest, FlagsAndTextsWriteTheirColumnsAndTheLabelRefreshesTheGrid)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(window->IsDocumentEdited());
    // Fade starts as "****"; ticking and clearing leaves "0", so the blank does not come back.
    box(QStringLiteral("CBFade"))->click();
    EXPECT_EQ(cell(0, QStringLiteral("Fade")), "1");
    box(QStringLiteral("CBFade"))->click();
    EXPECT_EQ(cell(0, QStringLiteral("Fade")), "0");
    QTest::keyClicks(field(QStringLiteral("LabelField")), QStringLiteral("X"));
    // Read without changing the row, which shows that a label edit reaches the grid at once. Grid
    // column 1 is Label, the first header name.
    EXPECT_EQ(window->gridModel()->index(0, 1).data().toString(), "ChestX");
    QTest::keyClicks(field(QStringLiteral("NWN2_ModelNameField")), QStringLiteral("2"));
    EXPECT_EQ(cell(0, QStringLiteral("NWN2_ModelName")), "plc_chest2");
    // Only the deletion takes place here, as there is no text to type. An emptied field is stored
    // as the blank marker "****", not as an empty string.
    retype(QStringLiteral("ShadowSizeField"), QString());
    EXPECT_EQ(cell(0, QStringLiteral("ShadowSize")), "****");
    // A column the table lacks is closed to edits.
    EXPECT_FALSE(field(QStringLiteral("DefaultDoorField"))->isEnabled());
    EXPECT_FALSE(box(QStringLiteral("CBIsAccessory"))->isEnabled());
    EXPECT_TRUE(field(QStringLiteral("NWN2_SkeletonField"))->isEnabled());
}

// A custom reference is the normal number plus 16777216. The tests compare the preview with the
// window's own viewOffset for the number, so they do not depend on the talk table's wording.
TEST_F(PlaceablesPaneTest, StringReferenceConvertsAndPreviewsTheCustomTalkTable)
{
    useTalkTables(true, true);
    ASSERT_NE(open(), nullptr);
    QCheckBox* custom = box(QStringLiteral("CBStringRefCustomTlk"));
    EXPECT_FALSE(custom->isChecked());
    // Ticking adds the offset: 100 + 16777216 = 16777316. Field and cell both change, and the
    // document is marked edited.
    custom->click();
    EXPECT_EQ(field(QStringLiteral("StrRefField"))->text(), "16777316");
    EXPECT_EQ(cell(0, QStringLiteral("StrRef")), "16777316");
    EXPECT_TRUE(window->IsDocumentEdited());
    // Focus events reach the fields only in an active window. Without this the two focus moves
    // below would not count as leaving StrRefField.
    ASSERT_TRUE(showActive());
    field(QStringLiteral("StrRefField"))->setFocus();
    field(QStringLiteral("LabelField"))->setFocus();
    EXPECT_TRUE(custom->isChecked());
    EXPECT_EQ(preview(), window->viewOffset(16777316));

    window->ToggleDataShowRow(1);  // 16777216 is a normal reference
    EXPECT_FALSE(custom->isChecked());
    // The conversion works from the boundary too: 16777216 + 16777216 = 33554432, and clearing the
    // box subtracts the same amount again.
    custom->click();
    EXPECT_EQ(cell(1, QStringLiteral("StrRef")), "33554432");
    custom->click();
    EXPECT_EQ(cell(1, QStringLiteral("StrRef")), "16777216");

    // A typed custom reference ticks the box only when the field is left.
    retype(QStringLiteral("StrRefField"), QString());
    field(QStringLiteral("StrRefField"))->setFocus();
    QTest::keyClicks(field(QStringLiteral("StrRefField")), QStringLiteral("16777300"));
    // Each keystroke is written straight away, so the cell is complete while the focus is still in
    // the field; the box and the preview catch up when it leaves.
    EXPECT_EQ(cell(1, QStringLiteral("StrRef")), "16777300");
    EXPECT_FALSE(custom->isChecked());
    field(QStringLiteral("LabelField"))->setFocus();
    EXPECT_TRUE(custom->isChecked());
    EXPECT_EQ(preview(), window->viewOffset(16777300));
}

TEST_F(PlaceablesPaneTest, RowsLoadWithoutAWriteAndPastTheTableShowEmpty)
{
    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    // Taken before any row change, so a load that normalised or rewrote a cell would show up as a
    // difference.
    const QList<QStringList> before = allCells();
    showEveryRow();
    window->ToggleDataShowRow(0);
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    // The table has rows 0 to 2, so 9 is past its end. Row 0 was showing "Chest" and a ticked
    // BlockLOS, so the empty field and cleared box prove that the load reset them rather than left
    // them alone.
    pane->LoadDataRows(9);
    EXPECT_EQ(field(QStringLiteral("LabelField"))->text(), "");
    EXPECT_FALSE(box(QStringLiteral("CBBlockLOS"))->isChecked());
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
}
