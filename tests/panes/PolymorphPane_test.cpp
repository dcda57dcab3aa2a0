/*
 * Tests the polymorph pane on a four-row table and, where it is present, on a real one. The main
 * concern is the gap between what may be typed and what may be stored: masks filter keystrokes,
 * while texts already in the table are shown and kept as they are. Tests switch rows through the
 * window, type into fields by object name and compare the raw cells afterwards. Loading rows must
 * leave both the cells and the edited flag alone.
 */
#include "PaneHostTest.h"

#include "panes/PolymorphPane.h"

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Several cells are odd on purpose. CON "***" has three asterisks, so it is not the "****" blank,
// and DEX "-5" has a sign the mask refuses. MergeW "01" and MergeA "2" are flags that are not
// exactly "1". The last row is labelled 17 but sits at position 3, and MergeI is missing from the
// header.
const QByteArray kPolymorph = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Name  AppearanceResRef CreatureWeapon1 EQUIPPED STR  CON DEX HPBONUS NATURALACBONUS SOUNDSET MergeW MergeA\n"
    "0  Wolf  c_wolf           bite            ****     18   ***  -5  20      5              3        1      2\n"
    "1  ****  ****             ****            ****     **** 16  22  ****    ****           ****     01     ****\n"
    "2  Bear  c_bear           claw            ****     20   20  10  30      4              7        0      1\n"
    "17 Spid  c_spider         fang            ****     12   12  12  10      2              1        ****   0\n");

class PolymorphPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QByteArray& table = kPolymorph)
    {
        return openText(QStringLiteral("polymorph.2da"), table, QStringLiteral("PolymorphPane"));
    }
};

} // namespace

TEST_F(PolymorphPaneTest, FormHasItsGroupsFocusOrderAndLegendOutside)
{
    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 48);
    // The first call shows that the legend is the one control outside the pane's rectangle; the
    // second names it as an exception and expects nothing else.
    EXPECT_EQ(PaneFormChecks::outside(*pane, *pane, QRect(0, 0, 564, 591)), QStringList{"StaticText2611111111"});
    EXPECT_TRUE(PaneFormChecks::outside(*pane, *pane, QRect(0, 0, 564, 591), {"StaticText2611111111"}).isEmpty());
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane),
              QStringList({"NameField", "SoundSetField", "Spell3Field", "Spell2Field", "Spell1Field",
                           "AppearanceResRefField", "RacialTypeField", "PortraitIdField", "PortraitField", "DexField",
                           "STRField", "CONField", "HPBONUSField", "NATURALACBONUSField", "CreatureWeapon3Field",
                           "CreatureWeapon2Field", "CreatureWeapon1Field", "EquippedField", "HideItemField"}));
    const QString legend = control<QLabel>(QStringLiteral("StaticText2611111111"))->text();
    // An assertion rather than an expectation, because at(2) below needs a list that long. Every
    // CR or LF splits, so a CR LF pair would add an empty entry and change the count.
    ASSERT_EQ(legend.split(QRegularExpression(QStringLiteral("[\r\n]"))).size(), 22);
    EXPECT_EQ(legend.split(QRegularExpression(QStringLiteral("[\r\n]"))).at(2), "RacialType\t");
    EXPECT_EQ(control<QLabel>(QStringLiteral("StaticText2611111"))->text(), "Bite Slot");
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("PolymorphPane")));
}

// Each case empties the field before typing, so the cases do not depend on each other although
// they all edit row 2. Refused characters are dropped one by one and typing goes on: "7x7" gives
// "77". The length limits are 2 digits for the abilities, 3 for NATURALACBONUS and 5 for HPBONUS,
// while NameField takes letters, spaces, "-" and ".".
TEST_F(PolymorphPaneTest, MaskedFieldsTakeOnlyTheirDigits)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(2);
    struct Case {
        const char* field;
        const char* column;
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"STRField", "STR", "123", "12"}, Case{"STRField", "STR", "1a", "1"},
                          Case{"STRField", "STR", "-", ""}, Case{"STRField", "STR", "1.", "1"},
                          Case{"CONField", "CON", "99", "99"}, Case{"DexField", "DEX", "7x7", "77"},
                          Case{"NATURALACBONUSField", "NATURALACBONUS", "1234", "123"},
                          Case{"HPBONUSField", "HPBONUS", "123456", "12345"},
                          Case{"NameField", "Name", "Dire Bear-2.", "Dire Bear-2."}}) {
        retype(QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        EXPECT_EQ(field(QString::fromLatin1(c.field))->text(), QString::fromLatin1(c.shown)) << c.field << c.typed;
        // An empty result is expected as "****" in the cell. Typing "-" into STRField does this:
        // the old value is deleted, the sign is refused, and the blank marker is stored.
        EXPECT_EQ(cell(2, QString::fromLatin1(c.column)), *c.shown ? QString::fromLatin1(c.shown) : "****")
            << c.field << c.typed;
    }
}

// The mask applies to typing, not to loading. If loading filtered the text, "-5" would show as
// something else and could be written back when the row is left.
TEST_F(PolymorphPaneTest, StoredTextsTheMaskRefusesShowAsReadAndStay)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(field(QStringLiteral("DexField"))->text(), "-5");
    EXPECT_EQ(field(QStringLiteral("CONField"))->text(), "***");
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field(QStringLiteral("STRField"))->text(), "");
    // Leaves and returns to row 0, so a write made on either change of row would be caught by the
    // checks below.
    window->ToggleDataShowRow(0);
    EXPECT_EQ(cell(0, QStringLiteral("DEX")), "-5");
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(PolymorphPaneTest, BoxesAndTheSoundSetWriteTheirColumns)
{
    ASSERT_NE(open(), nullptr);
    // Only the exact text "1" ticks a box: "2" and, further down, "01" both show as cleared.
    EXPECT_TRUE(box(QStringLiteral("CBMergeW"))->isChecked());
    EXPECT_FALSE(box(QStringLiteral("CBMergeA"))->isChecked());  // "2"
    box(QStringLiteral("CBMergeA"))->click();
    box(QStringLiteral("CBMergeA"))->click();  // cleared over "2": "0"
    EXPECT_EQ(cell(0, QStringLiteral("MergeA")), "0");
    window->ToggleDataShowRow(1);
    EXPECT_FALSE(box(QStringLiteral("CBMergeW"))->isChecked());  // "01"
    {
        // With its signals blocked the box is ticked without the pane writing "1", which sets up a
        // clearing click over a cell that is still blank. The block must end before that click.
        const QSignalBlocker quiet(box(QStringLiteral("CBMergeA")));  // shows ticked over a "****" cell
        box(QStringLiteral("CBMergeA"))->setChecked(true);
    }
    // The MergeA clicks on row 0 have marked the document; clearing the flag leaves only the next
    // click to be judged.
    window->SetDocumentEdited(false);
    box(QStringLiteral("CBMergeA"))->click();  // cleared over "****": kept, nothing marked
    EXPECT_EQ(cell(1, QStringLiteral("MergeA")), "****");
    EXPECT_FALSE(window->IsDocumentEdited());
    QTest::keyClicks(field(QStringLiteral("SoundSetField")), QStringLiteral("4"));
    // Typing comes after the edited check because it marks the document itself.
    EXPECT_EQ(cell(1, QStringLiteral("SOUNDSET")), "4");
    EXPECT_FALSE(box(QStringLiteral("CBMergeI"))->isEnabled());  // the table lacks "MergeI"
    QTest::keyClicks(field(QStringLiteral("CreatureWeapon1Field")), QStringLiteral("gore"));
    EXPECT_EQ(cell(1, QStringLiteral("CreatureWeapon1")), "gore");
}

TEST_F(PolymorphPaneTest, RowFieldShowsTheRowLabelAndEditsTheRowShown)
{
    ASSERT_NE(open(), nullptr);
    // Takes the row's position, not its label: position 3 is the row labelled 17. The cell checks
    // use positions as well, and the look at row 2 shows that the edit did not land on its
    // neighbour.
    window->ToggleDataShowRow(3);
    EXPECT_EQ(field(QStringLiteral("RowField"))->text(), "17");
    EXPECT_FALSE(field(QStringLiteral("RowField"))->isEnabled());
    retype(QStringLiteral("NameField"), QStringLiteral("Spider"));
    EXPECT_EQ(cell(3, QStringLiteral("Name")), "Spider");
    EXPECT_EQ(cell(2, QStringLiteral("Name")), "Bear");
}

TEST_F(PolymorphPaneTest, EveryRealRowLoadsWithoutAWrite)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ASSERT_NE(openTable(realTable("nwn1/2da/polymorph.2da"), QStringLiteral("PolymorphPane")), nullptr);
    const QList<QStringList> before = allCells();
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    // showEveryRow leaves the last row on display, so row 0 has to be shown again before its
    // fields are read.
    window->ToggleDataShowRow(0);
    EXPECT_EQ(field(QStringLiteral("AppearanceResRefField"))->text(), "");
    EXPECT_FALSE(field(QStringLiteral("AppearanceResRefField"))->isEnabled());
    EXPECT_EQ(field(QStringLiteral("STRField"))->text(), "18");
    // Stops the test if the field is closed, since typing into it would then say nothing about the
    // column.
    ASSERT_TRUE(field(QStringLiteral("SoundSetField"))->isEnabled());
    QTest::keyClicks(field(QStringLiteral("SoundSetField")), QStringLiteral("9"));
    EXPECT_EQ(cell(0, QStringLiteral("SoundSet")), "9");
    // The lookup ignores case, so a table that spells the column "SoundSet" and one that spells it
    // "SOUNDSET" both reach the same field.
    EXPECT_EQ(window->Base2DA->getColumnId(QStringLiteral("SOUNDSET")),
              window->Base2DA->getColumnId(QStringLiteral("SoundSet")));
}
