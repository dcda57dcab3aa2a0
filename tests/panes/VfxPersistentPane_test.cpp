#include "PaneHostTest.h"

#include "panes/VfxPersistentPane.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("VfxPersistentPane");

const QByteArray kPersistent = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   LABEL          SHAPE RADIUS WIDTH LENGTH ONENTER  ONEXIT   HEARTBEAT OrientWithGround DropToGround "
    "VisualFX\n"
    "0  VFX_PER_FOG    C     5      ****  ****   nw_fog_a nw_fog_b ****      0                1            "
    "fx_fog\n"
    "1  ****           R     ****   3     4      ****     ****     hb        ****             ****         "
    "****\n");

class VfxPersistentPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QByteArray& text = kPersistent)
    {
        return openText(QStringLiteral("vfx_persistent.2da"), text, kType);
    }
};

} // namespace

TEST_F(VfxPersistentPaneTest, FormBeforeAnyRow)
{
    VfxPersistentPane pane;
    EXPECT_EQ(pane.size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(pane).size(), 22);
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("RowField")), nullptr);
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("StaticText261112"))->text(), "DropToGroundField");
    EXPECT_EQ(PaneFormChecks::focusOrder(pane, pane),
              QStringList({"LABELField", "SHAPEField", "RADIUSField", "WIDTHField", "LENGTHField", "ONENTERField",
                           "ONEXITField", "HEARTBEATField", "OrientWithGroundField", "DropToGroundField",
                           "VisualFXField"}));
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("VisualFXField"))->geometry(), QRect(188, 353, 149, 22));
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType));
}

TEST_F(VfxPersistentPaneTest, LoadsAndWritesItsColumns)
{
    ASSERT_NE(open(), nullptr);
    const QList<QStringList> before = allCells();
    EXPECT_EQ(field("LABELField")->text(), "VFX_PER_FOG");
    EXPECT_EQ(field("WIDTHField")->text(), "");
    EXPECT_EQ(field("DropToGroundField")->text(), "1");
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field("LABELField")->text(), "");
    EXPECT_EQ(field("HEARTBEATField")->text(), "hb");
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());

    retype(QStringLiteral("DropToGroundField"), QStringLiteral("0"));
    EXPECT_EQ(cell(1, QStringLiteral("DropToGround")), "0");
    retype(QStringLiteral("ONEXITField"), QStringLiteral("x"));
    EXPECT_EQ(cell(1, QStringLiteral("ONEXIT")), "x");
    retype(QStringLiteral("HEARTBEATField"), QString());
    EXPECT_EQ(cell(1, QStringLiteral("HEARTBEAT")), "****");
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(VfxPersistentPaneTest, TheLabelLeavesTheGridRowUntilRedisplayed)
{
    ASSERT_NE(open(), nullptr);
    const int column = window->Base2DA->getColumnId(QStringLiteral("LABEL"));
    QSignalSpy changes(window->gridModel(), &QAbstractItemModel::dataChanged);
    QTest::keyClicks(field("LABELField"), QStringLiteral("2"));
    EXPECT_EQ(cell(0, QStringLiteral("LABEL")), "VFX_PER_FOG2");
    EXPECT_EQ(changes.size(), 0);  // the grid is not told: its row shows the old label
    window->ToggleDataShowRow(1);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.first().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(window->gridModel()->index(0, column).data().toString(), QStringLiteral("VFX_PER_FOG2"));
}
