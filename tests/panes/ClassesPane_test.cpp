/*
 * Covers the pane that edits one row of the classes table through four tabs of fields, check boxes
 * and popups. Two conversions get the closest look. Ability popups turn a stored code into a
 * caption on load and a chosen caption into a code, and they gain a row for a code they do not
 * know. Text references move between the standard and the custom talk table by a check box that
 * changes the stored number. Rows are loaded through the host window, and the cells or the edited
 * flag are checked afterwards, since loading alone must write nothing.
 */
#include "PaneHostTest.h"

#include "panes/ClassesPane.h"
#include "panes/TabPanel.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("ClassesPane");

// The references are edge cases: 16791218 is 16777216 + 14002, entry 14002 of the custom talk
// table, 16777216 is the bare offset, and "12a" is no number. XYZ and xyz are one unknown ability
// code in two spellings.
const QByteArray kClasses = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label   Name      Plural    Lower  Description PrimaryAbil SpellAbil HitDie PlayerClass Constant\n"
    "0  Fighter 14001     16791218  5      ****        Str         ****      10     1           CLASS_TYPE_FIGHTER\n"
    "1  Wizard  16777216  12a       ****   16791217    XYZ         int       4      ****        ****\n"
    "2  Cleric  14002     ****      ****   ****        xyz         Wisdom    8      0           ****\n");

class ClassesPaneTest : public PaneHostTest {
protected:
    ClassesPane* open(const QByteArray& text = kClasses)
    {
        return dynamic_cast<ClassesPane*>(openText(QStringLiteral("classes.2da"), text, kType));
    }
};

} // namespace

TEST_F(ClassesPaneTest, FormHasItsPagesNamesAndFocusOrder)
{
    ClassesPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Main", "Feats", "Spell Casting", "More"}));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 220);  // and the tab panel: 221
    // The pages add up to 215, so five of the 220 controls lie outside the tabs.
    const int perPage[] = {67, 56, 45, 47};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(index)).size(), perPage[index]);
        EXPECT_EQ(PaneFormChecks::outside(*pane, *panel->widget(index), QRect(9, 25, 546, 559)), QStringList());
    }
    // Only the first thirteen stops of this page are fixed here. A change further down its order
    // would not fail the test.
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(0)).mid(0, 13),
              QStringList({"HitDieField", "PackageField", "MaxLevelField", "SkillPointBaseField", "XPPenaltyField",
                           "EpicLevelField", "PrimaryAbilPopup", "SpellAbilPopupMenu", "NameField", "PluralField",
                           "LowerField", "DescriptionField", "AbbrevField"}));
    QStringList feats{"FEATArmoredCasterField", "FEATPracticedSpellcasterField", "FEATExtraSlotField",
                      "FavoredWeaponProficiencyField", "FavoredWeaponFocusField", "FavoredWeaponSpecializationField"};
    // The level is padded to two digits, which gives the names EffCRLvl01Field to EffCRLvl20Field.
    for (int level = 1; level <= 20; ++level)
        feats << QStringLiteral("EffCRLvl%1Field").arg(level, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(1)), feats);
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(2)),
              QStringList({"SpellGainTableField", "SpellKnownTableField", "SpontaneousConversionTableField",
                           "BonusSpellcasterLevelTableField", "BonusCasterFeatByClassMapField", "SpellSwapMinLvlField",
                           "SpellSwapLvlIntervalField", "SpellSwapLvlDiffField", "CBSpellCaster", "CBHasDivine",
                           "CBHasArcane", "CBHasDomains", "CBHasSchool", "CBMetaMagicAllowed", "CBHasInfiniteSpells",
                           "CBMemorizesSpells", "CBAllSpellsKnown", "CBHasFamiliar", "CBHasAnimalCompanion",
                           "ArcSpellLvlModField", "DivSpellLvlModField"}));
    const QStringList all = PaneFormChecks::focusOrder(*pane, *pane);
    EXPECT_FALSE(all.contains("RowField"));
    EXPECT_FALSE(all.contains("CBNameCustomTlk"));
    for (const char* name : {"CBCG", "CBCN", "CBCE", "CBNG", "CBTN", "CBNE", "CBLE", "CBLN", "CBLG"}) {
        ASSERT_NE(box(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_FALSE(box(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // The empty row has index 0, so the six abilities sit at 1 to 6. The next test chooses rows by
    // these numbers.
    const QStringList abilities{"****", "Strength", "Dexterity", "Constitution", "Wisdom", "Intelligence", "Charisma"};
    EXPECT_EQ(rowsOf(popup("SpellAbilPopupMenu")), abilities);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("ClassesPane")));
}

TEST_F(ClassesPaneTest, AbilityPopupsMapCodesBothWays)
{
    ClassesPane* pane = open();
    ASSERT_NE(pane, nullptr);
    QComboBox* primary = popup("PrimaryAbilPopup");
    QComboBox* spell = popup("SpellAbilPopupMenu");
    EXPECT_EQ(primary->currentText(), "Strength");  // "Str"
    EXPECT_EQ(spell->currentText(), "****");
    window->ToggleDataShowRow(1);
    // The popup does not know "XYZ", so loading adds it in lower case, and the cell can be shown
    // without passing for one of the six abilities.
    EXPECT_EQ(primary->currentText(), "xyz");
    EXPECT_EQ(spell->currentText(), "Intelligence");
    window->ToggleDataShowRow(2);
    EXPECT_EQ(primary->currentText(), "xyz");          // the appended row, not a second one
    EXPECT_EQ(spell->currentText(), "Wisdom");         // a stored caption is found as text
    // Rows 0 to 6 are fixed. Loading row 1 put the separator at 7 and the code at 8, and row 2
    // then found both in place.
    EXPECT_EQ(rowsOf(primary).mid(7), QStringList({"-", "xyz"}));
    EXPECT_EQ(rowsOf(spell).size(), 7);
    // Selecting a row during a load must not count as a choice, or the stored "XYZ" would be
    // written back as "xyz".
    EXPECT_FALSE(window->IsDocumentEdited());

    spell->setCurrentIndex(1);
    EXPECT_EQ(cell(2, "SpellAbil"), "STR");
    // The cell began as the full caption "Wisdom". A choice stores the code instead, so the same
    // ability now reads "WIS".
    spell->setCurrentIndex(4);
    EXPECT_EQ(cell(2, "SpellAbil"), "WIS");
    spell->setCurrentIndex(0);
    EXPECT_EQ(cell(2, "SpellAbil"), "****");
    // Index 8 is already the current one, and a combo box sends no signal when its current row is
    // set again. Going to 6 first makes the return to 8 a real change that has to write "xyz".
    primary->setCurrentIndex(6);
    primary->setCurrentIndex(8);
    EXPECT_EQ(cell(2, "PrimaryAbil"), "xyz");
    // A QComboBox keeps its items in a QStandardItemModel by default, and the item flags are read
    // from there. If the separator could be selected, a user could choose "-" as an ability.
    auto* model = qobject_cast<QStandardItemModel*>(primary->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(7)->isSelectable());
}

TEST_F(ClassesPaneTest, TalkTableReferencesConvertAndPreview)
{
    // The talk tables are set up before the pane opens, so the first load of row 0 can already
    // fill the previews.
    useTalkTables(true, true);
    ClassesPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(control<QLabel>(QStringLiteral("NameFieldPreview"))->text(), "Hospitaler");
    EXPECT_EQ(control<QLabel>(QStringLiteral("PluralFieldPreview"))->text(), "Hospitalers");  // custom 14002
    EXPECT_TRUE(box("CBPluralCustomTlk")->isChecked());
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());

    // Ticking adds 16777216 to the stored number, so 5 becomes 16777221, and unticking takes the
    // same amount off again.
    box("CBLowerCustomTlk")->click();
    EXPECT_EQ(cell(0, "Lower"), "16777221");
    EXPECT_TRUE(window->IsDocumentEdited());
    box("CBLowerCustomTlk")->click();
    EXPECT_EQ(cell(0, "Lower"), "5");

    window->ToggleDataShowRow(1);
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());  // 16777216 is no custom reference
    // As the box starts unticked, ticking adds the offset to a number that already equals it:
    // 16777216 + 16777216 = 33554432. Unticking subtracts it once and gives the old value back.
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(cell(1, "Name"), "33554432");
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(cell(1, "Name"), "16777216");
    // A text that is no number cannot be shifted, so the cell is kept. The box still takes the
    // click and stays ticked until a refresh corrects it, which the end of this test checks.
    box("CBPluralCustomTlk")->click();  // "12a" stays
    EXPECT_EQ(cell(1, "Plural"), "12a");
    EXPECT_TRUE(box("CBPluralCustomTlk")->isChecked());

    // Leaving the plural field refreshes all four boxes and previews.
    ASSERT_TRUE(showActive());
    // Leaving a field means a real change of focus, which needs an active window. The plural field
    // takes the focus first, the description is changed without moving it, and going on to the hit
    // die field is the leave that starts the refresh.
    field("PluralField")->setFocus();
    field("DescriptionField")->setText(QStringLiteral("14001"));
    field("HitDieField")->setFocus();
    EXPECT_FALSE(box("CBPluralCustomTlk")->isChecked());
    // The description was the custom reference 16791217 and is now the plain 14001, so its box has
    // to be clear although the plural field was the one left.
    EXPECT_FALSE(box("CBDescriptionCustomTlk")->isChecked());
    EXPECT_EQ(cell(1, "Description"), "14001");
}

TEST_F(ClassesPaneTest, RealTablesLoadWithoutWriting)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ClassesPane* pane = dynamic_cast<ClassesPane*>(openTable(realTable("nwn2/2da/classes.2da"), kType));
    ASSERT_NE(pane, nullptr);
    const QList<QStringList> before = allCells();
    showEveryRow();
    // The second pass meets the rows that the first one added to the popups and must find them,
    // not add them again.
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    // However many rows and passes there are, the one unknown code adds a single separator and a
    // single row.
    EXPECT_EQ(rowsOf(popup("PrimaryAbilPopup")).mid(7), QStringList({"-", "wiz"}));
    EXPECT_EQ(rowsOf(popup("SpellAbilPopupMenu")).size(), 7);

    pane = dynamic_cast<ClassesPane*>(openTable(realTable("nwn1/2da/classes.2da"), kType));
    ASSERT_NE(pane, nullptr);
    const QList<QStringList> nwn1 = allCells();
    showEveryRow();
    EXPECT_EQ(allCells(), nwn1);
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(popup("SpellAbilPopupMenu")->currentText(), "****");
    // A disabled popup must still show the empty row, since any ability in it would look like a
    // value of this table.
    EXPECT_FALSE(popup("SpellAbilPopupMenu")->isEnabled());
}
