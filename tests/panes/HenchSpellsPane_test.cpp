/*
 * Feeds a small 2DA table to the spell form and checks both directions: a raw cell decoded into
 * popups, boxes and number fields, and an edit in any of those written back as raw text. The raw
 * field is the shared state, because the decoded controls rewrite its text and the cell follows.
 * Typing in a raw field stores at once but decodes only when focus leaves it, so those tests need
 * an active window. Several tests compare a copy of the cells before and after, since merely
 * showing a row must not change the document.
 */
#include "PaneHostTest.h"

#include "panes/HenchSpellsPane.h"
#include "panes/TabPanel.h"

#include <QGroupBox>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("HenchSpellsPane");

// The rows differ in how numbers are spelled: plain decimal, 0x and &h hex, negatives that stand
// for 32-bit patterns with the top bit set, words that are no number, and a last row of nothing
// but "****". The expectations below are worked out from these cells, so changing one means
// redoing the sums in several tests.
const QByteArray kSpells = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label          SpellInfo TargetInfo EffectWeight EffectTypes DamageInfo SaveType     SaveDCType\n"
    "0  Acid_Splash    1         1600       1.5          5           16389      -5           -1000\n"
    "1  Bless          0x10      48         ****         ****        -268435456 -1           1008\n"
    "2  Cure           -5        &h38       abc          -5          ****       -1072955392  epic\n"
    "3  ****           ****      ****       ****         ****        ****       ****         ****\n");

class HenchSpellsPaneTest : public PaneHostTest {
protected:
    // The cast gives null when the window opened some other pane, so the ASSERT_NE at the start of
    // a test also proves that the file name led to this form.
    HenchSpellsPane* open(const QByteArray& text = kSpells)
    {
        return dynamic_cast<HenchSpellsPane*>(openText(QStringLiteral("henchspells.2da"), text, kType));
    }
    // The controls the form keeps hidden for its life.
    static QStringList hiddenControls()
    {
        return {"CBSpellInfoBit22",        "CBSpellInfoBit23",         "CBSpellInfoBit25",
                "SaveTypeImmunity1Field",  "SaveTypeImmunity2Field",   "SaveTypeAcTypeField",
                "SaveTypeOrignSave1InfoField", "DamageInfoBuffAmountField", "DamageInfoBuffTypeField",
                "DamageInfoLevelLimitField", "DamageInfoLevelAdjField", "DamageInfoLevelDivField"};
    }
    // Decoding hangs on the focus moving away, so the field must first really hold it. Qt delivers
    // focus changes only within an active window, hence showActive() before any call to this.
    void leave(const QString& name)
    {
        field(name)->setFocus();
        field("LabelField")->setFocus();
    }
};

} // namespace

TEST_F(HenchSpellsPaneTest, FreshFormShowsItsFirstItemsAndFocusOrder)
{
    auto* pane = new HenchSpellsPane;
    const std::unique_ptr<HenchSpellsPane> owner(pane);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Tab 0", "Tab 1"}));
    // findChild returns the first match for a name, so two controls sharing one would let the
    // lookups here test the wrong widget unnoticed.
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    const std::pair<const char*, const char*> first[] = {
        {"TargetRangePopupMenu", "Personal"},    {"TargetShapePopupMenu", "No Shape"},
        {"SaveDCTypePopupMenu", "****"},         {"SaveTypeSave1AgainstField", "****"},
        {"SaveTypeSave2AgainstField", "****"},   {"SaveTypeSave1KindField", "Effect Only"},
        {"SaveTypeSave2KindField", "Effect Only"}, {"SaveTypeCustomType", "No Check"},
        {"DamageInfoLevelTypePopup", "Dice"},    {"DamageInfoDamageTypePopup", "Caster Level"},
        {"SpellInfoRight8BitsPopup", "****"}};
    for (const auto& [name, item] : first)
        EXPECT_EQ(pane->findChild<QComboBox*>(QString::fromLatin1(name))->currentText(), QString::fromLatin1(item))
            << name;
    EXPECT_EQ(pane->findChild<QCheckBox*>("CBWildshape")->text(), "-");
    EXPECT_EQ(pane->findChild<QCheckBox*>("CBEntangle")->text(), "Entangle");
    // The box only mirrors the spell type; the user cannot tick it, and later tests change it
    // through the type popup or the raw field.
    EXPECT_FALSE(pane->findChild<QCheckBox*>("CBHostile")->isEnabled());
    const QStringList spellInfo = PaneFormChecks::focusOrder(*pane, *pane->findChild<QGroupBox*>("GroupBox4"));
    EXPECT_EQ(spellInfo, QStringList({"SpellInfoField", "SpellInfoRight8BitsPopup", "SpellInfoLevelField",
                                      "CBSpellInfoLongDurationBuff", "CBSpellInfoMediumDurationBuff",
                                      "CBSpellInfoShortDurationBuff", "CBSpellInfoUnlimited", "CBSpellInfoIgnore",
                                      "CBSpellInfoConcentration", "CBSpellInfoMaster", "CBSpellInfoHealOrCure",
                                      "CBSpellInfoItem", "CBSpellInfoSpellAbility", "SpellInfoVersionField"}));
    EXPECT_EQ(rowsOf(pane->findChild<QComboBox*>("SaveDCTypePopupMenu")).at(8), "10 + HD/2 +  5");
    EXPECT_EQ(rowsOf(pane->findChild<QComboBox*>("SaveTypeCustomType")).size(), 50);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType));
}

TEST_F(HenchSpellsPaneTest, LoadingDecodesEveryColumnAndWritesNothing)
{
    ASSERT_NE(open(), nullptr);
    // Taken before any other row is shown, so that a write caused by loading alone would show up
    // as a difference.
    const QList<QStringList> before = allCells();
    showEveryRow();
    window->ToggleDataShowRow(0);
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    for (const QString& name : hiddenControls())
        EXPECT_TRUE(control(name)->isHidden()) << name.toStdString();

    EXPECT_EQ(field("SpellInfoField")->text(), "1");
    EXPECT_EQ(popup("SpellInfoRight8BitsPopup")->currentText(), "Attack");
    EXPECT_TRUE(box("CBHostile")->isChecked());
    EXPECT_EQ(box("CBEntangle")->text(), "Entangle");
    // EffectTypes is 5, binary 101, so the boxes for bits 0 and 2 are ticked.
    EXPECT_TRUE(box("CBEntangle")->isChecked());
    EXPECT_TRUE(box("CBDeafness")->isChecked());
    // 1600 shifted right by 6 bits is 25, shown in tenths as 2.5; the six bits below are zero.
    EXPECT_EQ(field("TargetInfoRadiusField")->text(), "2.5");
    EXPECT_EQ(popup("DamageInfoDamageTypePopup")->currentText(), "Caster Level");
    EXPECT_EQ(popup("DamageInfoLevelTypePopup")->currentText(), "Adj");
    EXPECT_TRUE(box("CBDamageInfoBreach")->isChecked());
    EXPECT_TRUE(box("CBDamageInfoResist")->isChecked());
    EXPECT_EQ(popup("SaveDCTypePopupMenu")->currentText(), "Spell Save DC");
    // "-5" is 0xFFFFFFFB: every SaveType flag, both saves "Will", "Damage Evasion", custom 59 "No Check".
    EXPECT_TRUE(box("CBSaveTypeSR")->isChecked());
    EXPECT_TRUE(box("CBSaveTypeMindSpell")->isChecked());
    EXPECT_EQ(popup("SaveTypeSave1AgainstField")->currentText(), "Will");
    EXPECT_EQ(popup("SaveTypeCustomType")->currentText(), "No Check");

    window->ToggleDataShowRow(1);
    EXPECT_EQ(popup("SpellInfoRight8BitsPopup")->currentText(), "Spell Prot");  // "0x10" is type 16
    // 48 matches no named range, so the popup shows the masked number itself instead of falling
    // back to an entry that would misstate the cell.
    EXPECT_EQ(popup("TargetRangePopupMenu")->currentText(), "48");
    // The popup has 20 entries of its own (0 to 19); an unlisted value goes in behind a separator.
    EXPECT_EQ(rowsOf(popup("SaveDCTypePopupMenu")).mid(20), QStringList({"-", "1008"}));
    // -268435456 is 0xF0000000, so the top four bits hold the 15.
    EXPECT_EQ(popup("DamageInfoDamageTypePopup")->currentText(), "Caster Level");  // type 15
    EXPECT_EQ(popup("SaveTypeSave2KindField")->currentText(), "Damage Evasion");

    window->ToggleDataShowRow(2);
    // -5 is 0xFFFFFFFB: the low byte 0xFB is 251, which has no name, and the top byte is 255,
    // shown as the version.
    EXPECT_EQ(popup("SpellInfoRight8BitsPopup")->currentText(), "251");
    EXPECT_EQ(field("SpellInfoLevelField")->text(), "15");  // shown whole past the mask
    EXPECT_EQ(field("SpellInfoVersionField")->text(), "255");
    EXPECT_EQ(popup("TargetRangePopupMenu")->currentText(), "56");
    // The cell says "epic"; the match ignores case, so nothing is added and the count stays at 20
    // entries plus the separator and 1008 from the row before.
    EXPECT_EQ(popup("SaveDCTypePopupMenu")->currentText(), "Epic");
    EXPECT_EQ(rowsOf(popup("SaveDCTypePopupMenu")).size(), 22);
    // -1072955392 is 0xC00C0000: bits 18 and 19 give the first save "Will", and the remaining two
    // set bits are 30 and 31.
    EXPECT_TRUE(box("CBSaveTypeCheckFriendly")->isChecked());
    EXPECT_EQ(popup("SaveTypeSave1AgainstField")->currentText(), "Will");
    // A beneficial spell: bit 24 hidden yet ticked, "Wildshape" shown.
    EXPECT_TRUE(box("CBNegativeLevel")->isHidden());
    EXPECT_TRUE(box("CBNegativeLevel")->isChecked());
    EXPECT_FALSE(box("CBWildshape")->isHidden());
    EXPECT_EQ(box("CBWildshape")->text(), "Wildshape");
    EXPECT_EQ(allCells(), before);
}

TEST_F(HenchSpellsPaneTest, DecodedEditsRewriteTheRawTextAndTheCell)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        qint32 row;
        std::function<void()> edit;
        const char* column;
        QString cell;
    };
    // Each edit may touch only its own bits. "Heal Special" turns 0xFFFFFFFB into 0xFFFFFF22,
    // which is -222. Master adds bit 8, so 1 becomes 257 and 0x10 becomes 272. "Reflex" clears bit
    // 18 of -5, giving -262149. "Warlock" puts 13 in the top four bits above 0x4005, giving
    // -805289979. Bit 31 over 5 gives -2147483643. No row and column pair occurs twice, so no case
    // builds on the result of another.
    const Case cases[] = {
        {2, [this] { popup("SpellInfoRight8BitsPopup")->setCurrentText("Heal Special"); }, "SpellInfo", "-222"},
        {0, [this] { box("CBSpellInfoMaster")->click(); }, "SpellInfo", "257"},
        {1, [this] { box("CBSpellInfoMaster")->click(); }, "SpellInfo", "272"},
        {0, [this] { popup("SaveTypeSave1AgainstField")->setCurrentText("Reflex"); }, "SaveType", "-262149"},
        {0, [this] { popup("DamageInfoDamageTypePopup")->setCurrentText("Warlock"); }, "DamageInfo",
         "-805289979"},
        {0, [this] { box("CBCutsceneParalyze")->click(); }, "EffectTypes", "-2147483643"},
        {3, [this] { box("CBEntangle")->click(); }, "EffectTypes", "1"},
        {0, [this] { popup("TargetShapePopupMenu")->setCurrentText("Unknown"); }, "TargetInfo", "1605"},
        {0, [this] { popup("SaveDCTypePopupMenu")->setCurrentText("10 + HD/2 +  5"); }, "SaveDCType", "1006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Going to a different row first makes the form load the wanted row afresh before the
        // edit.
        window->ToggleDataShowRow(c.row == 0 ? 3 : 0);
        window->ToggleDataShowRow(c.row);
        c.edit();
        EXPECT_EQ(cell(c.row, QString::fromLatin1(c.column)), c.cell);
        // A column without a raw text field of its own is checked by its cell alone.
        if (QLineEdit* raw = field(QString::fromLatin1(c.column) + QStringLiteral("Field"))) {
            EXPECT_EQ(raw->text(), c.cell == u"****" ? QString() : c.cell);
        }
    }
    // Clearing the last effect bit leaves the raw text empty, stored "****".
    window->ToggleDataShowRow(3);
    // Still ticked from the case above that stored "1" in this row.
    EXPECT_TRUE(box("CBEntangle")->isChecked());
    box("CBEntangle")->click();
    EXPECT_EQ(field("EffectTypesField")->text(), "");
    EXPECT_EQ(cell(3, "EffectTypes"), "****");
}

TEST_F(HenchSpellsPaneTest, HostileTypeRecaptionsTheEffectBoxes)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(2);
    // The row's type is 251, which does not count as hostile, so the effect boxes start with their
    // beneficial captions.
    EXPECT_FALSE(box("CBHostile")->isChecked());
    popup("SpellInfoRight8BitsPopup")->setCurrentText("Attack");
    EXPECT_TRUE(box("CBHostile")->isChecked());
    EXPECT_EQ(box("CBEntangle")->text(), "Entangle");
    EXPECT_EQ(box("CBParalyze")->text(), "Paralyze");
    EXPECT_EQ(box("CBSpellFailure")->text(), "Spell Failure");
    // isHidden() reports an explicit hide, whereas isVisible() would also be false while the
    // window itself is not shown.
    EXPECT_FALSE(box("CBNegativeLevel")->isHidden());
    EXPECT_TRUE(box("CBWildshape")->isHidden());
    EXPECT_EQ(cell(2, "EffectTypes"), "-5");  // re-captioning writes nothing
    // "Dispel" is not hostile when chosen; the decoder makes it so when the raw field is left.
    ASSERT_TRUE(showActive());
    // Choosing in the popup and decoding the raw text take different paths to the hostile box, and
    // the two disagree for this type until the field is left.
    popup("SpellInfoRight8BitsPopup")->setCurrentText("Dispel");
    EXPECT_FALSE(box("CBHostile")->isChecked());
    leave("SpellInfoField");
    EXPECT_TRUE(box("CBHostile")->isChecked());
}

TEST_F(HenchSpellsPaneTest, RawTypingStoresEachTextAndDecodesOnLeaving)
{
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(showActive());
    window->ToggleDataShowRow(3);
    field("SpellInfoField")->setFocus();
    // The cell follows each keystroke, while the popup still shows the old type because nothing
    // has decoded the text yet.
    retype("SpellInfoField", "11");
    EXPECT_EQ(cell(3, "SpellInfo"), "11");
    EXPECT_EQ(popup("SpellInfoRight8BitsPopup")->currentText(), "****");
    field("LabelField")->setFocus();
    EXPECT_EQ(popup("SpellInfoRight8BitsPopup")->currentText(), "Harm");
    retype("EffectTypesField", "2");
    EXPECT_FALSE(box("CBParalyze")->isChecked());
    // The raw text is 2, so setting bit 0 gives 3, although the box for bit 1 is still unticked.
    // Had the boxes been the source, the result would be 1 and the typed bit would be lost.
    box("CBEntangle")->click();  // works on the raw text, not on the boxes
    EXPECT_EQ(cell(3, "EffectTypes"), "3");
    EXPECT_FALSE(box("CBParalyze")->isChecked());
    leave("EffectTypesField");
    EXPECT_TRUE(box("CBParalyze")->isChecked());
    retype("TargetInfoField", "0x10");
    EXPECT_EQ(cell(3, "TargetInfo"), "0x10");
    // A control on a hidden tab page cannot take focus, so its page has to be in front before the
    // radius field can be entered and left.
    control<TabPanel>("TabPanel1")->setCurrentIndex(1);
    leave("TargetInfoRadiusField");
    control<TabPanel>("TabPanel1")->setCurrentIndex(0);
    EXPECT_EQ(cell(3, "TargetInfo"), "16");  // rewritten in decimal without a change
    // Typing keeps one digit, though loading may show two. The level sits from bit 13 up: 9 * 8192
    // + 11 = 73739, so the type 11 typed earlier survives.
    retype("SpellInfoLevelField", "93");
    EXPECT_EQ(field("SpellInfoLevelField")->text(), "9");
    EXPECT_EQ(cell(3, "SpellInfo"), "73739");
    retype("LabelField", "Harm_Touch");
    EXPECT_EQ(cell(3, "Label"), "Harm_Touch");
}
