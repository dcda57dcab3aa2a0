/*
 * Opens a small deities table, or the real one where it is present, in a pane and checks what the
 * controls show against what the table and the grid hold. The fixture goes through the host
 * window: it opens the text with a named pane, types into fields and clicks boxes found by name,
 * then reads the cell back. Cells and grid are read separately, because an edit can reach the
 * table before the grid shows it. A row has to be shown with ToggleDataShowRow before its controls
 * are compared with it.
 */
#include "PaneHostTest.h"

#include "panes/Nwn2DeitiesPane.h"
#include "panes/TabPanel.h"

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Row 0 puts "2" in Removed, "1" in Paladin and "****" in Doomguide, so a single row covers three
// box states that load or write differently. With just eight columns, other bound controls such as
// CBCleric and DomainID1Field have no column behind them.
const QByteArray kDeities = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   FirstName LastName Removed Paladin Doomguide DomainID3 SubraceID9 LG\n"
    "0  Tyr       Grimjaw  2       1       ****      7         ****       1\n"
    "1  ****      ****     0       0       0         ****      12         ****\n");

class Nwn2DeitiesPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QByteArray& table = kDeities)
    {
        return openText(QStringLiteral("nwn2_deities.2da"), table, QStringLiteral("Nwn2DeitiesPane"));
    }
    // Reads through the grid's model rather than the table, so a test sees what the grid would
    // display. The column name is looked up in Base2DA on each call.
    QString gridCell(qint32 row, const char* column) const
    {
        return window->gridModel()
            ->index(row, window->Base2DA->getColumnId(QString::fromLatin1(column)))
            .data()
            .toString();
    }
};

} // namespace

TEST_F(Nwn2DeitiesPaneTest, FormHasItsTabsAndFocusLists)
{
    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Tab 0", "Tab 2"}));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(0)).size(), 34);
    EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(1)).size(), 48);
    // An empty list means that no control lies outside the rectangle. Both pages share this check,
    // so the index is added to the failure message.
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(PaneFormChecks::outside(*pane, *panel->widget(index), QRect(21, 25, 526, 558)), QStringList())
            << index;
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(0)),
              QStringList({"FirstNameField", "LastNameField", "NameStringrefField", "DescIDField", "IconIDField",
                           "DomainID3Field", "DomainID2Field", "DomainID1Field", "DomainID5Field", "DomainID4Field",
                           "DomainID9Field", "DomainID8Field", "DomainID7Field", "DomainID6Field",
                           "FavoredWeaponProficiencyField", "FavoredWeaponFocusField",
                           "FavoredWeaponSpecializationField"}));
    // The second page becomes the current one before its focus order is taken; the first is put
    // back later so that the screenshot is taken with it in front.
    panel->setCurrentIndex(1);
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(1)),
              QStringList({"CBPaladin",       "CBCleric",        "CBDruid",         "CBRanger",
                           "CBAllRaces",      "LGField",         "NGField",         "CGField",
                           "LNField",         "TNField",         "CNField",         "LEField",
                           "NEField",         "CEField",         "MaleField",       "FemaleField",
                           "SubraceID8Field", "SubraceID7Field", "SubraceID6Field", "SubraceID5Field",
                           "SubraceID4Field", "SubraceID3Field", "SubraceID2Field", "SubraceID1Field",
                           "SubraceID9Field", "CBDoomguide"}));
    EXPECT_EQ(control<QLabel>(QStringLiteral("StaticText2611132"))->text(), "Allowed Alignments ( 2 are clerics )");
    panel->setCurrentIndex(0);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("Nwn2DeitiesPane")));
}

TEST_F(Nwn2DeitiesPaneTest, NameEditsRefreshTheGridRowAtEveryKeystroke)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        const char* field;
        const char* column;
        const char* typed;
        bool refreshed;
    };
    // The X lands behind the loaded text, so "Tyr" becomes "TyrX". All four edits must reach their
    // cell at once; the flag marks the two name columns, whose grid row must follow in the same
    // step.
    for (const Case& c : {Case{"FirstNameField", "FirstName", "TyrX", true},
                          Case{"LastNameField", "LastName", "GrimjawX", true},
                          Case{"DomainID3Field", "DomainID3", "7X", false},
                          Case{"LGField", "LG", "1X", false}}) {
        QTest::keyClicks(field(QString::fromLatin1(c.field)), QStringLiteral("X"));
        EXPECT_EQ(cell(0, QString::fromLatin1(c.column)), QString::fromLatin1(c.typed)) << c.field;
        if (c.refreshed) {
            EXPECT_EQ(gridCell(0, c.column), QString::fromLatin1(c.typed)) << c.field;
        }
    }
    window->ToggleDataShowRow(1);  // leaving the row shows every edit
    EXPECT_EQ(gridCell(0, "DomainID3"), "7X");
}

TEST_F(Nwn2DeitiesPaneTest, BoxesTickOnlyForOneAndWriteOneOrZero)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        const char* box;
        qint32 row;
        bool ticked;
    };
    // "1" alone ticks a box: the "2" in Removed and the "****" in Doomguide both load unticked,
    // and row 1 adds the plain "0".
    for (const Case& c : {Case{"CBRemoved", 0, false}, Case{"CBPaladin", 0, true}, Case{"CBDoomguide", 0, false},
                          Case{"CBRemoved", 1, false}, Case{"CBPaladin", 1, false}}) {
        window->ToggleDataShowRow(c.row);
        EXPECT_EQ(box(QString::fromLatin1(c.box))->isChecked(), c.ticked) << c.box << c.row;
    }
    // Showing a row sets the boxes from code, and none of those changes may count as an edit.
    EXPECT_FALSE(window->IsDocumentEdited());
    // Row 1 was shown last, so row 0 has to come back before its boxes are clicked.
    window->ToggleDataShowRow(0);
    box(QStringLiteral("CBRemoved"))->click();  // over "2"
    EXPECT_EQ(cell(0, QStringLiteral("Removed")), "1");
    box(QStringLiteral("CBRemoved"))->click();
    EXPECT_EQ(cell(0, QStringLiteral("Removed")), "0");
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);
    // Two clicks write "1" and then "0", so ticking and clearing a box does not bring the original
    // "****" back.
    box(QStringLiteral("CBDoomguide"))->click();
    box(QStringLiteral("CBDoomguide"))->click();  // over "****": ends "0"
    EXPECT_EQ(cell(0, QStringLiteral("Doomguide")), "0");
    // A column the table lacks is closed to edits.
    EXPECT_FALSE(box(QStringLiteral("CBCleric"))->isEnabled());
    EXPECT_FALSE(field(QStringLiteral("DomainID1Field"))->isEnabled());
    EXPECT_EQ(field(QStringLiteral("DomainID1Field"))->text(), "");
}

TEST_F(Nwn2DeitiesPaneTest, EveryRealRowLoadsWithoutAWrite)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ASSERT_NE(openTable(realTable("nwn2/2da/nwn2_deities.2da"), QStringLiteral("Nwn2DeitiesPane")), nullptr);
    // All cells are copied before the rows are visited. A control that wrote its text back in
    // another spelling during a load would make the two copies differ.
    const QList<QStringList> before = allCells();
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    // The edited flag is checked as well, since comparing texts cannot reveal a cell rewritten
    // with its own value.
    EXPECT_FALSE(window->IsDocumentEdited());
    window->ToggleDataShowRow(0);
    EXPECT_EQ(field(QStringLiteral("FirstNameField"))->text(), "No");
    EXPECT_EQ(field(QStringLiteral("NameStringrefField"))->text(), "195868");
    EXPECT_EQ(field(QStringLiteral("FavoredWeaponProficiencyField"))->text(), "45");
    EXPECT_TRUE(box(QStringLiteral("CBAllRaces"))->isChecked());
    EXPECT_FALSE(box(QStringLiteral("CBRemoved"))->isChecked());
    for (const char* name : {"FirstNameField", "SubraceID9Field", "DomainID9Field", "CEField"})
        EXPECT_TRUE(field(QString::fromLatin1(name))->isEnabled()) << name;
}
