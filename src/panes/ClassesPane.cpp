#include "panes/ClassesPane.h"

#include "panes/AbilityCodes.h"
#include "panes/PaneBinder.h"
#include "ui_ClassesPane.h"

#include <QCheckBox>
#include <QLineEdit>

namespace wg {

using namespace Qt::Literals::StringLiterals;

PaneBinding ClassesPane::talkTableRow(const QString& column)
{
    using Member = void (ClassesPane::*)();
    static const QHash<QString, std::pair<Member, Member>> members{
        {u"Name"_s, {&ClassesPane::NameField_LostFocus, &ClassesPane::CBNameCustomTlk_Action}},
        {u"Plural"_s, {&ClassesPane::PluralField_LostFocus, &ClassesPane::CBPluralCustomTlk_Action}},
        {u"Lower"_s, {&ClassesPane::LowerField_LostFocus, &ClassesPane::CBLowerCustomTlk_Action}},
        {u"Description"_s, {&ClassesPane::DescriptionField_LostFocus, &ClassesPane::CBDescriptionCustomTlk_Action}}};
    const auto [lostFocus, action] = members.value(column);
    const QString field = column + u"Field"_s;
    const QString box = u"CB"_s + column + u"CustomTlk"_s;
    return {BindKind::TalkTableTriple, column, field, field + u"_TextChange"_s, nullptr, {}, box,
            field + u"Preview"_s,
            {{field, u"LostFocus"_s, field + u"_LostFocus"_s, [this, member = lostFocus] { (this->*member)(); }},
             {box, u"Action"_s, box + u"_Action"_s, [this, member = action] { (this->*member)(); }}}};
}

ClassesPane::ClassesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::ClassesPane>())
{
    ui->setupUi(this);
    // In the order rows are loaded: the row label, the text fields, the boxes,
    // then the two ability popups.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        {BindKind::Text, u"Label"_s, u"LabelField"_s, u"LabelField_TextChange"_s},
        talkTableRow(u"Name"_s),
        talkTableRow(u"Plural"_s),
        talkTableRow(u"Lower"_s),
        {BindKind::Text, u"Abbrev"_s, u"AbbrevField"_s, u"AbbrevField_TextChange"_s},
        talkTableRow(u"Description"_s),
        {BindKind::Text, u"Icon"_s, u"IconField"_s, u"IconField_TextChange"_s},
        {BindKind::Text, u"BorderedIcon"_s, u"BorderedIconField"_s, u"BorderedIconField_TextChange"_s},
        {BindKind::Text, u"HitDie"_s, u"HitDieField"_s, u"HitDieField_TextChange"_s},
        {BindKind::Text, u"AttackBonusTable"_s, u"AttackBonusTableField"_s, u"AttackBonusTableField_TextChange"_s},
        {BindKind::Text, u"FeatsTable"_s, u"FeatsTableField"_s, u"FeatsTableField_TextChange"_s},
        {BindKind::Text, u"SavingThrowTable"_s, u"SavingThrowTableField"_s, u"SavingThrowTableField_TextChange"_s},
        {BindKind::Text, u"SkillsTable"_s, u"SkillsTableField"_s, u"SkillsTableField_TextChange"_s},
        {BindKind::Text, u"BonusFeatsTable"_s, u"BonusFeatsTableField"_s, u"BonusFeatsTableField_TextChange"_s},
        {BindKind::Text, u"SkillPointBase"_s, u"SkillPointBaseField"_s, u"SkillPointBaseField_TextChange"_s},
        {BindKind::Text, u"SpellGainTable"_s, u"SpellGainTableField"_s, u"SpellGainTableField_TextChange"_s},
        {BindKind::Text, u"SpellKnownTable"_s, u"SpellKnownTableField"_s, u"SpellKnownTableField_TextChange"_s},
        {BindKind::Text, u"SpontaneousConversionTable"_s, u"SpontaneousConversionTableField"_s, u"SpontaneousConversionTableField_TextChange"_s},
        {BindKind::Text, u"SpellSwapMinLvl"_s, u"SpellSwapMinLvlField"_s, u"SpellSwapMinLvlField_TextChange"_s},
        {BindKind::Text, u"SpellSwapLvlInterval"_s, u"SpellSwapLvlIntervalField"_s, u"SpellSwapLvlIntervalField_TextChange"_s},
        {BindKind::Text, u"SpellSwapLvlDiff"_s, u"SpellSwapLvlDiffField"_s, u"SpellSwapLvlDiffField_TextChange"_s},
        {BindKind::Text, u"Str"_s, u"StrField"_s, u"StrField_TextChange"_s},
        {BindKind::Text, u"Dex"_s, u"DexField"_s, u"DexField_TextChange"_s},
        {BindKind::Text, u"Con"_s, u"ConField"_s, u"ConField_TextChange"_s},
        {BindKind::Text, u"Wis"_s, u"WisField"_s, u"WisField_TextChange"_s},
        {BindKind::Text, u"Int"_s, u"IntField"_s, u"IntField_TextChange"_s},
        {BindKind::Text, u"Cha"_s, u"ChaField"_s, u"ChaField_TextChange"_s},
        {BindKind::Text, u"AlignRestrict"_s, u"AlignRestrictField"_s, u"AlignRestrictField_TextChange"_s},
        {BindKind::Text, u"AlignRstrctType"_s, u"AlignRstrctTypeField"_s, u"AlignRstrctTypeField_TextChange"_s},
        {BindKind::Text, u"Constant"_s, u"ConstantField"_s, u"ConstantField_TextChange"_s},
        {BindKind::Text, u"EffCRLvl01"_s, u"EffCRLvl01Field"_s, u"EffCRLvl01Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl02"_s, u"EffCRLvl02Field"_s, u"EffCRLvl02Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl03"_s, u"EffCRLvl03Field"_s, u"EffCRLvl03Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl04"_s, u"EffCRLvl04Field"_s, u"EffCRLvl04Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl05"_s, u"EffCRLvl05Field"_s, u"EffCRLvl05Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl06"_s, u"EffCRLvl06Field"_s, u"EffCRLvl06Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl07"_s, u"EffCRLvl07Field"_s, u"EffCRLvl07Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl08"_s, u"EffCRLvl08Field"_s, u"EffCRLvl08Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl09"_s, u"EffCRLvl09Field"_s, u"EffCRLvl09Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl10"_s, u"EffCRLvl10Field"_s, u"EffCRLvl10Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl11"_s, u"EffCRLvl11Field"_s, u"EffCRLvl11Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl12"_s, u"EffCRLvl12Field"_s, u"EffCRLvl12Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl13"_s, u"EffCRLvl13Field"_s, u"EffCRLvl13Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl14"_s, u"EffCRLvl14Field"_s, u"EffCRLvl14Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl15"_s, u"EffCRLvl15Field"_s, u"EffCRLvl15Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl16"_s, u"EffCRLvl16Field"_s, u"EffCRLvl16Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl17"_s, u"EffCRLvl17Field"_s, u"EffCRLvl17Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl18"_s, u"EffCRLvl18Field"_s, u"EffCRLvl18Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl19"_s, u"EffCRLvl19Field"_s, u"EffCRLvl19Field_TextChange"_s},
        {BindKind::Text, u"EffCRLvl20"_s, u"EffCRLvl20Field"_s, u"EffCRLvl20Field_TextChange"_s},
        {BindKind::Text, u"PreReqTable"_s, u"PreReqTableField"_s, u"PreReqTableField_TextChange"_s},
        {BindKind::Text, u"MaxLevel"_s, u"MaxLevelField"_s, u"MaxLevelField_TextChange"_s},
        {BindKind::Text, u"XPPenalty"_s, u"XPPenaltyField"_s, u"XPPenaltyField_TextChange"_s},
        {BindKind::Text, u"BonusSpellcasterLevelTable"_s, u"BonusSpellcasterLevelTableField"_s, u"BonusSpellcasterLevelTableField_TextChange"_s},
        {BindKind::Text, u"BonusCasterFeatByClassMap"_s, u"BonusCasterFeatByClassMapField"_s, u"BonusCasterFeatByClassMapField_TextChange"_s},
        {BindKind::Text, u"ArcSpellLvlMod"_s, u"ArcSpellLvlModField"_s, u"ArcSpellLvlModField_TextChange"_s},
        {BindKind::Text, u"DivSpellLvlMod"_s, u"DivSpellLvlModField"_s, u"DivSpellLvlModField_TextChange"_s},
        {BindKind::Text, u"EpicLevel"_s, u"EpicLevelField"_s, u"EpicLevelField_TextChange"_s},
        {BindKind::Text, u"Package"_s, u"PackageField"_s, u"PackageField_TextChange"_s},
        {BindKind::Text, u"FEATPracticedSpellcaster"_s, u"FEATPracticedSpellcasterField"_s, u"FEATPracticedSpellcasterField_TextChange"_s},
        {BindKind::Text, u"FEATExtraSlot"_s, u"FEATExtraSlotField"_s, u"FEATExtraSlotField_TextChange"_s},
        {BindKind::Text, u"FEATArmoredCaster"_s, u"FEATArmoredCasterField"_s, u"FEATArmoredCasterField_TextChange"_s},
        {BindKind::Text, u"FavoredWeaponProficiency"_s, u"FavoredWeaponProficiencyField"_s, u"FavoredWeaponProficiencyField_TextChange"_s},
        {BindKind::Text, u"FavoredWeaponFocus"_s, u"FavoredWeaponFocusField"_s, u"FavoredWeaponFocusField_TextChange"_s},
        {BindKind::Text, u"FavoredWeaponSpecialization"_s, u"FavoredWeaponSpecializationField"_s, u"FavoredWeaponSpecializationField_TextChange"_s},
        {BindKind::Text, u"CharGen_Chest"_s, u"CharGen_ChestField"_s, u"CharGen_ChestField_TextChange"_s},
        {BindKind::Text, u"CharGen_Feet"_s, u"CharGen_FeetField"_s, u"CharGen_FeetField_TextChange"_s},
        {BindKind::Text, u"CharGen_Hands"_s, u"CharGen_HandsField"_s, u"CharGen_HandsField_TextChange"_s},
        {BindKind::Text, u"CharGen_Cloak"_s, u"CharGen_CloakField"_s, u"CharGen_CloakField_TextChange"_s},
        {BindKind::Text, u"CharGen_Head"_s, u"CharGen_HeadField"_s, u"CharGen_HeadField_TextChange"_s},
        {BindKind::TickBox, u"PlayerClass"_s, u"CBPlayerClass"_s, u"CBPlayerClass_Action"_s},
        {BindKind::TickBox, u"SpellCaster"_s, u"CBSpellCaster"_s, u"CBSpellCaster_Action"_s},
        {BindKind::TickBox, u"MetaMagicAllowed"_s, u"CBMetaMagicAllowed"_s, u"CBMetaMagicAllowed_Action"_s},
        {BindKind::TickBox, u"MemorizesSpells"_s, u"CBMemorizesSpells"_s, u"CBMemorizesSpells_Action"_s},
        {BindKind::TickBox, u"HasArcane"_s, u"CBHasArcane"_s, u"CBHasArcane_Action"_s},
        {BindKind::TickBox, u"HasDivine"_s, u"CBHasDivine"_s, u"CBHasDivine_Action"_s},
        {BindKind::TickBox, u"AllSpellsKnown"_s, u"CBAllSpellsKnown"_s, u"CBAllSpellsKnown_Action"_s},
        {BindKind::TickBox, u"HasInfiniteSpells"_s, u"CBHasInfiniteSpells"_s, u"CBHasInfiniteSpells_Action"_s},
        {BindKind::TickBox, u"HasDomains"_s, u"CBHasDomains"_s, u"CBHasDomains_Action"_s},
        {BindKind::TickBox, u"HasSchool"_s, u"CBHasSchool"_s, u"CBHasSchool_Action"_s},
        {BindKind::TickBox, u"HasSpontaneousSpells"_s, u"CBHasSpontaneousSpells"_s, u"CBHasSpontaneousSpells_Action"_s},
        {BindKind::TickBox, u"HasFamiliar"_s, u"CBHasFamiliar"_s, u"CBHasFamiliar_Action"_s},
        {BindKind::TickBox, u"HasAnimalCompanion"_s, u"CBHasAnimalCompanion"_s, u"CBHasAnimalCompanion_Action"_s},
        {BindKind::TickBox, u"InvertRestrict"_s, u"CBInvertRestrict"_s, u"CBInvertRestrict_Action"_s},
        {BindKind::CodePopup, u"PrimaryAbil"_s, u"PrimaryAbilPopup"_s, u"PrimaryAbilPopup_Change"_s, &abilityCodes()},
        {BindKind::CodePopup, u"SpellAbil"_s, u"SpellAbilPopupMenu"_s, u"SpellAbilPopupMenu_Change"_s, &abilityCodes()},
    });
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

ClassesPane::~ClassesPane() = default;

void ClassesPane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

void ClassesPane::toggleReference(const QString& column)
{
    if (bLoading)
        return;
    ToggleTLKCheckBox(binder().field(column + u"Field"_s),
                      qobject_cast<QCheckBox*>(binder().control(u"CB"_s + column + u"CustomTlk"_s))->isChecked());
}

void ClassesPane::CBNameCustomTlk_Action()
{
    toggleReference(u"Name"_s);
}

void ClassesPane::CBPluralCustomTlk_Action()
{
    toggleReference(u"Plural"_s);
}

void ClassesPane::CBLowerCustomTlk_Action()
{
    toggleReference(u"Lower"_s);
}

void ClassesPane::CBDescriptionCustomTlk_Action()
{
    toggleReference(u"Description"_s);
}

} // namespace wg
