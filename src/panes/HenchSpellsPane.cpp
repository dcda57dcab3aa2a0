/*
 * Binds each column of the spell row form to its controls and keeps the packed columns in step
 * with their decoded parts. The raw text field is the centre of a loop: a decoder reads it as a
 * 32-bit number and spreads it over popups, number fields and boxes, while an edit in a popup or
 * number field merges its bits into the current raw number and sets that text again. The handlers
 * that rewrite raw text do nothing while bLoading is set, so a decode is not mistaken for an edit.
 * SpellInfo has to be decoded before EffectTypes, whose captions depend on the CBHostile box that
 * the SpellInfo decoder sets.
 */
#include "panes/HenchSpellsPane.h"

#include "foundation_gui/KestinUIFunctions.h"
#include "panes/CodeTable.h"
#include "panes/HenchSpellCodecs.h"
#include "panes/PaneBinder.h"
#include "ui_HenchSpellsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// An unlisted code is appended lower-cased; "epic" finds "Epic".
const CodeTable kSaveDCType({{u"Spell Save DC"_s, u"-1000"_s},
                             {u"10 + HD"_s, u"1000"_s},
                             {u"10 + HD/2"_s, u"1001"_s},
                             {u"10 + HD/4"_s, u"1002"_s},
                             {u"10 + HD/2 + Constitution Mod"_s, u"1003"_s},
                             {u"10 + HD/2 + Constitution - 5"_s, u"1004"_s},
                             {u"10 + HD/2 + Wisdom Mod"_s, u"1005"_s},
                             {u"10 + HD/2 +  5"_s, u"1006"_s},
                             {u"10 + HD/2 + Charisma Mod"_s, u"1007"_s},
                             {u"Disease Bolt"_s, u"1010"_s},
                             {u"Disease Cone"_s, u"1011"_s},
                             {u"Disease Pulse"_s, u"1012"_s},
                             {u"Poison"_s, u"1013"_s},
                             {u"Epic"_s, u"1014"_s},
                             {u"Palemaster Deathless Master ( 17 + 1/2 PM Levels )"_s, u"1020"_s},
                             {u"Palemaster Undead Graft ( 9 + 1/2 PM Levels  )"_s, u"1021"_s},
                             {u"No Spell Level - Use Caster DC"_s, u"1022"_s},
                             {u"Bard Slowing ( 13 + Level/2 + Charisma Bonus )"_s, u"1024"_s},
                             {u"Fascinate ( 11 + Charisma )"_s, u"1025"_s}});

// The SpellInfo flag boxes, in bit order.
const char* const kSpellInfoBoxes[] = {
    "CBSpellInfoMaster",          "CBSpellInfoIgnore",           "CBSpellInfoConcentration",
    "CBSpellInfoUnlimited",       "CBSpellInfoSpellAbility",     "CBSpellInfoHealOrCure",
    "CBSpellInfoShortDurationBuff", "CBSpellInfoMediumDurationBuff", "CBSpellInfoLongDurationBuff",
    "CBSpellInfoBit22",           "CBSpellInfoBit23",            "CBSpellInfoItem",
    "CBSpellInfoBit25"};
// The effect boxes, by bit.
const char* const kEffectBoxes[32] = {
    "CBEntangle",       "CBParalyze",       "CBDeafness",      "CBBlindness",       "CBCurse",
    "CBSleep",          "CBCharmed",        "CBConfusion",     "CBFrighten",        "CBDominate",
    "CBDaze",           "CBPoison",         "CBDisease",       "CBSilence",         "CBSlow",
    "CBAbilityDecrease", "CBDamageDecrease", "CBAttackDecrease", "CBSkillDecrease",  "CBWildshape",
    "CBStun",           "CBPetrify",        "CBSpeedDecrease", "CBDeath",           "CBNegativeLevel",
    "CBAcDecrease",     "CBSavingThrowDecrease", "CBKnockdown", "CBDying",          "CBMesmerize",
    "CBSpellFailure",   "CBCutsceneParalyze"};
// The TargetInfo flag boxes, bits 16-26.
const char* const kTargetBoxes[TargetInfoBits::kFlagCount] = {
    "CBTargetShapeLoop",   "CBTargetCheckCount",      "CBTargetMissleTargets", "CBTargetSecondaryTargets",
    "CBTargetSecondayHalfDamage", "CBTargetVisRequired", "CBTargetRangedSelArea", "CBTargetPersistentSpell",
    "CBTargetScaleEffect", "CBTargetNecromancySpell", "CBTargetRegularSpell"};
// The SaveType flag boxes, bits 26-31.
const char* const kSaveTypeBoxes[6] = {"CBSaveTypeMindSpell", "CBSaveTypeTouchRanged", "CBSaveTypeTouchMelee",
                                       "CBSaveTypeNotSelf",   "CBSaveTypeCheckFriendly", "CBSaveTypeSR"};
// The DamageInfo flag boxes, bits 0-2.
const char* const kDamageInfoBoxes[DamageInfoBits::kFlagCount] = {"CBDamageInfoBreach", "CBDamageInfoDispel",
                                                                  "CBDamageInfoResist"};

// Derives the control and handler names from the column name: "SpellInfo" gives the control
// "SpellInfoField" and the handler "SpellInfoField_TextChange". The form's object names must
// follow this pattern for the binding to find them.
PaneBinding raw(const QString& column)
{
    return {BindKind::Text, column, column + u"Field"_s, column + u"Field_TextChange"_s};
}

// Joins control and event into the handler name, so "SpellInfoField" and "LostFocus" become
// "SpellInfoField_LostFocus". The callback is moved into the result.
PaneHandler member(const QString& control, const QString& event, std::function<void()> run)
{
    return {control, event, control + u'_' + event, std::move(run)};
}

// One bit box of a raw field, with its decoder's follow-up.
PaneBinding bitBox(const char* box, const QString& column, int bit, std::function<void()> followUp)
{
    // The box's object name also serves as the stem of its handler name, so "CBSleep" gives
    // "CBSleep_Action".
    const QString name = QString::fromLatin1(box);
    PaneBinding row{BindKind::BitBox, column, name, name + u"_Action"_s};
    // Names the raw field that holds the bit, which lets many boxes share one column. For
    // "CBSleep" the column is EffectTypes, the source is "EffectTypesField" and the bit is 5.
    row.source = column + u"Field"_s;
    row.bit = bit;
    // The follow-ups passed in decode the raw text again, so they show a click's effect only if
    // the box's bit is already in that text when they run.
    row.members = {{name, u"Action"_s, name + u"_Action"_s, std::move(followUp)}};
    return row;
}

} // namespace

// Each PaneBinding is given its options and members before it is copied into the table. A member
// added to one of these local variables after that point would not reach the form.
HenchSpellsPane::HenchSpellsPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::HenchSpellsPane>())
{
    // Must come first: it creates the widgets that the ui pointers and the findChild calls below
    // rely on.
    ui->setupUi(this);
    // A validator restrains what the user types, not what setText puts in, so the decoders can
    // still show a value that the mask would refuse.
    ui->SpellInfoLevelField->setValidator(PaneBinder::digitMask(u"9"_s, ui->SpellInfoLevelField));
    ui->SpellInfoVersionField->setValidator(PaneBinder::digitMask(u"99"_s, ui->SpellInfoVersionField));
    ui->DamageInfoLevelLimitField->setValidator(PaneBinder::digitMask(u"99"_s, ui->DamageInfoLevelLimitField));
    // Filled in bit order, because UpdateEffectTypesFields uses the bit number as the index.
    // findChild returns null for a name the form lacks and the decoder dereferences each entry, so
    // all 32 names must match the form's object names.
    for (const char* name : kEffectBoxes)
        m_effectBoxes << findChild<QCheckBox*>(QString::fromLatin1(name));

    PaneBinding label = raw(u"Label"_s);
    label.options = BindOption::RefreshGridRow;

    PaneBinding spellInfo = raw(u"SpellInfo"_s);
    // Returns a callback that holds the field pointer by value, so it stays usable after the
    // constructor has returned and the outer lambda is gone.
    const auto selectAll = [](QLineEdit* field) { return [field] { field->selectAll(); }; };
    // A number typed into the raw field is spread over the other controls when focus leaves, not
    // at each keystroke. The level and version fields merge on each text change and once more on
    // leaving. CBHostile gets an empty action, as its state is derived from the spell type and has
    // no bit box of its own in the table.
    spellInfo.members = {
        member(u"SpellInfoField"_s, u"LostFocus"_s, [this] { UpdateSpellInfoBitFields(false, false); }),
        member(u"SpellInfoRight8BitsPopup"_s, u"Change"_s, [this] { SpellInfoRight8BitsPopup_Change(); }),
        member(u"SpellInfoLevelField"_s, u"TextChange"_s, [this] { SpellInfoLevelField_TextChange(); }),
        member(u"SpellInfoLevelField"_s, u"LostFocus"_s, [this] { SpellInfoLevelField_TextChange(); }),
        member(u"SpellInfoLevelField"_s, u"GotFocus"_s, selectAll(ui->SpellInfoLevelField)),
        member(u"SpellInfoVersionField"_s, u"TextChange"_s, [this] { SpellInfoVersionField_TextChange(); }),
        member(u"SpellInfoVersionField"_s, u"LostFocus"_s, [this] { SpellInfoVersionField_TextChange(); }),
        member(u"SpellInfoVersionField"_s, u"GotFocus"_s, selectAll(ui->SpellInfoVersionField)),
        member(u"CBHostile"_s, u"Action"_s, [] {}),
    };
    // Leaving the raw field runs the full decode, which sets the boxes from the typed number.
    PaneBinding effectTypes = raw(u"EffectTypes"_s);
    effectTypes.members = {member(u"EffectTypesField"_s, u"LostFocus"_s, [this] { UpdateEffectTypesFields(false); })};
    // The two popups merge as soon as the choice changes; the radius waits until focus leaves its
    // field.
    PaneBinding targetInfo = raw(u"TargetInfo"_s);
    targetInfo.members = {
        member(u"TargetRangePopupMenu"_s, u"Change"_s, [this] { TargetRangePopupMenu_Change(); }),
        member(u"TargetShapePopupMenu"_s, u"Change"_s, [this] { TargetShapePopupMenu_Change(); }),
        member(u"TargetInfoRadiusField"_s, u"LostFocus"_s, [this] { TargetInfoRadiusField_LostFocus(); }),
    };
    // Brings the field descriptions and name lists used below into scope for the rest of the
    // constructor.
    PaneBinding saveType = raw(u"SaveType"_s);
    using namespace SaveTypeBits;
    // Each popup is paired with the bit field it edits and the name list for that field. Both
    // "Against" popups share one list and both "Kind" popups another, so only the field argument
    // tells save 1 from save 2. Swapping it would write one save's choice into the other's bits.
    // The number fields pass a pointer instead, and null picks the separate encoder for the
    // original save 1.
    saveType.members = {
        member(u"SaveTypeSave1AgainstField"_s, u"Change"_s,
               [this] { saveTypeRow(ui->SaveTypeSave1AgainstField, kSave1Against, againstNames()); }),
        member(u"SaveTypeSave1KindField"_s, u"Change"_s,
               [this] { saveTypeRow(ui->SaveTypeSave1KindField, kSave1Kind, kindNames()); }),
        member(u"SaveTypeSave2AgainstField"_s, u"Change"_s,
               [this] { saveTypeRow(ui->SaveTypeSave2AgainstField, kSave2Against, againstNames()); }),
        member(u"SaveTypeSave2KindField"_s, u"Change"_s,
               [this] { saveTypeRow(ui->SaveTypeSave2KindField, kSave2Kind, kindNames()); }),
        member(u"SaveTypeCustomType"_s, u"Change"_s,
               [this] { saveTypeRow(ui->SaveTypeCustomType, kCustom, customNames()); }),
        member(u"SaveTypeImmunity1Field"_s, u"LostFocus"_s,
               [this] { saveTypeNumber(ui->SaveTypeImmunity1Field, &kImmunity1); }),
        member(u"SaveTypeImmunity2Field"_s, u"LostFocus"_s,
               [this] { saveTypeNumber(ui->SaveTypeImmunity2Field, &kImmunity2); }),
        member(u"SaveTypeAcTypeField"_s, u"LostFocus"_s, [this] { saveTypeNumber(ui->SaveTypeAcTypeField, &kAcType); }),
        member(u"SaveTypeOrignSave1InfoField"_s, u"LostFocus"_s,
               [this] { saveTypeNumber(ui->SaveTypeOrignSave1InfoField, nullptr); }),
    };
    PaneBinding damageInfo = raw(u"DamageInfo"_s);
    damageInfo.members = {
        member(u"DamageInfoLevelTypePopup"_s, u"Change"_s, [this] { DamageInfoLevelTypePopup_Change(); }),
        member(u"DamageInfoDamageTypePopup"_s, u"Change"_s, [this] { DamageInfoDamageTypePopup_Change(); }),
    };
    // These names are object names in the form, and the five fields share a single handler that
    // needs no argument to tell them apart.
    for (const char* hidden : {"DamageInfoBuffAmountField", "DamageInfoBuffTypeField", "DamageInfoLevelLimitField",
                               "DamageInfoLevelAdjField", "DamageInfoLevelDivField"})
        damageInfo.members << member(QString::fromLatin1(hidden), u"LostFocus"_s, [this] { rewriteDamageInfo(); });

    // In the order rows are loaded: the row label, the label, the raw fields,
    // the save DC type; then the bit boxes, which the decoders set again.
    QList<PaneBinding> table{
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        label,
        spellInfo,
        targetInfo,
        raw(u"EffectWeight"_s),
        effectTypes,
        damageInfo,
        saveType,
        {BindKind::CodePopup, u"SaveDCType"_s, u"SaveDCTypePopupMenu"_s, u"SaveDCTypePopupMenu_Change"_s, &kSaveDCType},
    };
    // kSpellInfoBoxes and flagBits() are parallel lists: the same index gives a box and its bit,
    // and the loop length comes from flagBits(). A flag added there needs a box name at the same
    // position, or the array is read past its end. The follow-up leaves the flag boxes alone but
    // renews the type, level and version.
    for (qsizetype index = 0; index < SpellInfoBits::flagBits().size(); ++index)
        table << bitBox(kSpellInfoBoxes[index], u"SpellInfo"_s, SpellInfoBits::flagBits().at(index),
                        [this] { UpdateSpellInfoBitFields(true, false); });
    // The array index is the bit number itself here, so the order of kEffectBoxes is part of the
    // data format.
    for (int bit = 0; bit < 32; ++bit)
        table << bitBox(kEffectBoxes[bit], u"EffectTypes"_s, bit, [this] { UpdateEffectTypesFields(true); });
    // The flags start above the range, shape and radius, so the index is shifted by kFirstFlag.
    // With flags in bits 16-26, index 3, "CBTargetSecondaryTargets", is bit 19.
    for (int index = 0; index < TargetInfoBits::kFlagCount; ++index)
        table << bitBox(kTargetBoxes[index], u"TargetInfo"_s, TargetInfoBits::kFirstFlag + index,
                        [this] { UpdateTargetInfoBitFields(true); });
    // Same shift for the save type. With flags in bits 26-31, index 2, "CBSaveTypeTouchMelee", is
    // bit 28.
    for (int index = 0; index < 6; ++index)
        table << bitBox(kSaveTypeBoxes[index], u"SaveType"_s, SaveTypeBits::kFirstFlag + index,
                        [this] { UpdateSaveTypeBitFields(true); });
    // These flags sit at the bottom of the number, so the index needs no shift.
    for (int index = 0; index < DamageInfoBits::kFlagCount; ++index)
        table << bitBox(kDamageInfoBoxes[index], u"DamageInfo"_s, index, [this] { UpdateDamageInfoBitFields(true); });
    // The table has to be complete, bit boxes included, before it is handed over.
    bind(table);
    // The refresh steps pass false throughout, because a newly loaded row may differ in any part
    // of the number. The calls with true serve clicks on a bit box, where the boxes are already
    // right.
    binder().addRefresh([this] { UpdateSpellInfoBitFields(false, false); });
    binder().addRefresh([this] { UpdateTargetInfoBitFields(false); });
    binder().addRefresh([this] { UpdateEffectTypesFields(false); });
    binder().addRefresh([this] { UpdateDamageInfoBitFields(false); });
    binder().addRefresh([this] { UpdateSaveTypeBitFields(false); });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
HenchSpellsPane::~HenchSpellsPane() = default;

// The number is parsed from the text each time and never cached, so a merge always starts from
// what the raw field holds now, including a value the user has just typed.
quint32 HenchSpellsPane::packed(const QLineEdit* raw)
{
    return PackedNumber::read(raw->text());
}

// QLineEdit raises textChanged only when the text differs, so setting a number that is already
// there in the same spelling triggers nothing further.
void HenchSpellsPane::setPacked(QLineEdit* raw, quint32 value)
{
    raw->setText(PackedNumber::write(value));
}

// The append flag fills both of the helper's last two arguments. Callers turn it on when a decoded
// text is not among the listed ones. An index of -1 clears the selection, which chosen() then
// reports as an empty string.
void HenchSpellsPane::select(QComboBox* popup, const QString& text, bool append)
{
    popup->setCurrentIndex(KestinUIFunctions::IndexOfPopupRow(popup, text, append, append));
}

// Tests the index rather than the text, because an editable combo box can hold text while no row
// is selected.
QString HenchSpellsPane::chosen(const QComboBox* popup)
{
    return popup->currentIndex() < 0 ? QString() : popup->currentText();
}

// Level and version are renewed on every call, while the flags and the spell type can each be left
// out. The whole body runs under the loading guard, so the setText calls do not come back through
// the TextChange handlers as edits.
void HenchSpellsPane::UpdateSpellInfoBitFields(bool bSkipFlagBoxes, bool bSkipSpellType)
{
    binder().whileLoading([&] {
        const quint32 value = packed(ui->SpellInfoField);
        // Shifting the flag's bit down to position 0 and masking with 1 gives the box state. The
        // names are looked up in the form on each decode and must exist there, since the result is
        // used without a test.
        if (!bSkipFlagBoxes)
            for (qsizetype index = 0; index < SpellInfoBits::flagBits().size(); ++index)
                findChild<QCheckBox*>(QString::fromLatin1(kSpellInfoBoxes[index]))
                    ->setChecked((value >> SpellInfoBits::flagBits().at(index)) & 1u);
        const SpellInfoBits::Decoded decoded = SpellInfoBits::decode(value);
        // CBHostile is set last, so the decoded state is what remains after the popup has been
        // changed.
        if (!bSkipSpellType) {
            ui->CBHostile->setChecked(false);
            select(ui->SpellInfoRight8BitsPopup, decoded.typeText, !decoded.typeListed);
            ui->CBHostile->setChecked(decoded.hostile);
        }
        ui->SpellInfoLevelField->setText(decoded.level);
        ui->SpellInfoVersionField->setText(decoded.version);
    });
}

// A new spell type can also change whether the spell is hostile, and withType reports that through
// its pointer argument along with the merged number.
void HenchSpellsPane::SpellInfoRight8BitsPopup_Change()
{
    if (bLoading)
        return;
    quint32 value = 0;
    binder().whileLoading([&] {
        bool hostile = false;
        value = SpellInfoBits::withType(packed(ui->SpellInfoField), chosen(ui->SpellInfoRight8BitsPopup), &hostile);
        ui->CBHostile->setChecked(hostile);
    });
    // Done after the guarded block, because this text change is the actual edit and has to reach
    // the cell. Inside the guard it would count as loading.
    setPacked(ui->SpellInfoField, value);
    // The EffectTypes number is unchanged, but its captions and the visible boxes depend on
    // CBHostile, which may just have flipped.
    UpdateEffectTypesFields(false);
}

// Merges the level into the current raw number. The only follow-up registered above for the raw
// field is on LostFocus, so typing here does not start a decode that would replace the text under
// the cursor.
void HenchSpellsPane::SpellInfoLevelField_TextChange()
{
    if (!bLoading)
        setPacked(ui->SpellInfoField, SpellInfoBits::withLevel(packed(ui->SpellInfoField), ui->SpellInfoLevelField->text()));
}

// Works as the level handler does, and the same guard stops the decoder's own setText from being
// merged back.
void HenchSpellsPane::SpellInfoVersionField_TextChange()
{
    if (!bLoading)
        setPacked(ui->SpellInfoField,
                  SpellInfoBits::withVersion(packed(ui->SpellInfoField), ui->SpellInfoVersionField->text()));
}

// Takes the wording from CBHostile and the ticks from the raw number. A value of 5, binary 101,
// ticks bits 0 and 2: "CBEntangle" and "CBDeafness".
void HenchSpellsPane::UpdateEffectTypesFields(bool bSkipBoxes)
{
    binder().whileLoading([&] {
        const bool hostile = ui->CBHostile->isChecked();
        // This return leaves the lambda only. With the argument true the call ends here and no
        // control is touched.
        if (bSkipBoxes)
            return;
        const quint32 value = packed(ui->EffectTypesField);
        for (int bit = 0; bit < 32; ++bit) {
            QCheckBox* box = m_effectBoxes.at(bit);
            box->setText(EffectTypeBits::caption(bit, hostile));
            // Only the boxes with one wording come and go.
            if (!EffectTypeBits::shown(bit, true) || !EffectTypeBits::shown(bit, false))
                box->setVisible(EffectTypeBits::shown(bit, hostile));
            // Hidden boxes are set as well, so each box mirrors its bit and is already right if a
            // change of hostility brings it into view.
            box->setChecked((value >> bit) & 1u);
        }
    });
}

// With the argument true only the radius is renewed, which is what a click on a flag box asks for.
void HenchSpellsPane::UpdateTargetInfoBitFields(bool bNumbersOnly)
{
    binder().whileLoading([&] {
        const quint32 value = packed(ui->TargetInfoField);
        const TargetInfoBits::Decoded decoded = TargetInfoBits::decode(value);
        if (!bNumbersOnly) {
            // An unlisted range is added to its popup so that it can still be shown; the shape is
            // selected without that option.
            select(ui->TargetRangePopupMenu, decoded.range, !decoded.rangeListed);
            select(ui->TargetShapePopupMenu, decoded.shape);
        }
        ui->TargetInfoRadiusField->setText(decoded.radius);
        if (!bNumbersOnly)
            for (int index = 0; index < TargetInfoBits::kFlagCount; ++index)
                findChild<QCheckBox*>(QString::fromLatin1(kTargetBoxes[index]))
                    ->setChecked((value >> (TargetInfoBits::kFirstFlag + index)) & 1u);
    });
}

// With no row selected chosen() yields an empty string, and withRange receives that as the range.
void HenchSpellsPane::TargetRangePopupMenu_Change()
{
    if (!bLoading)
        setPacked(ui->TargetInfoField,
                  TargetInfoBits::withRange(packed(ui->TargetInfoField), chosen(ui->TargetRangePopupMenu)));
}

void HenchSpellsPane::TargetShapePopupMenu_Change()
{
    if (!bLoading)
        setPacked(ui->TargetInfoField,
                  TargetInfoBits::withShape(packed(ui->TargetInfoField), chosen(ui->TargetShapePopupMenu)));
}

// Merging on lost focus means that a radius of 10 is not first stored as 1 while it is being
// typed.
void HenchSpellsPane::TargetInfoRadiusField_LostFocus()
{
    if (!bLoading)
        setPacked(ui->TargetInfoField,
                  TargetInfoBits::withRadius(packed(ui->TargetInfoField), ui->TargetInfoRadiusField->text()));
}

// The number fields are set before the early return, so they are renewed in both modes; the boxes
// and popups only in a full decode.
void HenchSpellsPane::UpdateSaveTypeBitFields(bool bNumbersOnly)
{
    binder().whileLoading([&] {
        const quint32 value = packed(ui->SaveTypeField);
        const SaveTypeBits::Decoded decoded = SaveTypeBits::decode(value);
        ui->SaveTypeOrignSave1InfoField->setText(decoded.originalSave1);
        ui->SaveTypeAcTypeField->setText(decoded.acType);
        ui->SaveTypeImmunity1Field->setText(decoded.immunity1);
        ui->SaveTypeImmunity2Field->setText(decoded.immunity2);
        if (bNumbersOnly)
            return;
        for (int index = 0; index < 6; ++index)
            findChild<QCheckBox*>(QString::fromLatin1(kSaveTypeBoxes[index]))
                ->setChecked((value >> (SaveTypeBits::kFirstFlag + index)) & 1u);
        select(ui->SaveTypeSave1AgainstField, decoded.save1Against);
        select(ui->SaveTypeSave2AgainstField, decoded.save2Against);
        select(ui->SaveTypeSave1KindField, decoded.save1Kind);
        select(ui->SaveTypeSave2KindField, decoded.save2Kind);
        select(ui->SaveTypeCustomType, decoded.custom);
    });
}

// Serves all five save type popups. The popup, field and names must belong together, as the
// constructor pairs them, since nothing here checks that they match.
void HenchSpellsPane::saveTypeRow(QComboBox* popup, const PackedField& field, const QStringList& names)
{
    if (!bLoading)
        setPacked(ui->SaveTypeField, SaveTypeBits::withRow(packed(ui->SaveTypeField), field, names, chosen(popup)));
}

// A null field means the original save 1 information, which goes through withOriginalSave1 instead
// of a PackedField.
void HenchSpellsPane::saveTypeNumber(QLineEdit* number, const PackedField* field)
{
    if (bLoading)
        return;
    const quint32 value = packed(ui->SaveTypeField);
    setPacked(ui->SaveTypeField, field ? SaveTypeBits::withNumber(value, *field, number->text())
                                       : SaveTypeBits::withOriginalSave1(value, number->text()));
}

// The flags occupy the lowest bits, so a value whose low three bits are 101 ticks
// "CBDamageInfoBreach" and "CBDamageInfoResist" and clears "CBDamageInfoDispel".
void HenchSpellsPane::UpdateDamageInfoBitFields(bool bNumbersOnly)
{
    binder().whileLoading([&] {
        const quint32 value = packed(ui->DamageInfoField);
        if (!bNumbersOnly)
            for (int index = 0; index < DamageInfoBits::kFlagCount; ++index)
                findChild<QCheckBox*>(QString::fromLatin1(kDamageInfoBoxes[index]))->setChecked((value >> index) & 1u);
        const DamageInfoBits::Decoded decoded = DamageInfoBits::decode(value);
        ui->DamageInfoBuffAmountField->setText(decoded.buffAmount);
        ui->DamageInfoBuffTypeField->setText(decoded.buffType);
        ui->DamageInfoLevelLimitField->setText(decoded.levelLimit);
        ui->DamageInfoLevelAdjField->setText(decoded.levelAdj);
        ui->DamageInfoLevelDivField->setText(decoded.levelDiv);
        if (bNumbersOnly)
            return;
        // Reached only in a full decode; a click on a flag box leaves both popups as they are.
        select(ui->DamageInfoDamageTypePopup, decoded.damageType);
        select(ui->DamageInfoLevelTypePopup, decoded.levelType);
    });
}

// The popup is also set by the decoder, and the guard keeps that selection from being merged back
// as a user's choice.
void HenchSpellsPane::DamageInfoLevelTypePopup_Change()
{
    if (!bLoading)
        setPacked(ui->DamageInfoField,
                  DamageInfoBits::withLevelType(packed(ui->DamageInfoField), chosen(ui->DamageInfoLevelTypePopup)));
}

void HenchSpellsPane::DamageInfoDamageTypePopup_Change()
{
    if (!bLoading)
        setPacked(ui->DamageInfoField,
                  DamageInfoBits::withDamageType(packed(ui->DamageInfoField), chosen(ui->DamageInfoDamageTypePopup)));
}

void HenchSpellsPane::rewriteDamageInfo()
{
    // The hidden number fields feed nothing back: the raw text is rewritten as read.
    if (!bLoading)
        setPacked(ui->DamageInfoField, packed(ui->DamageInfoField));
}

} // namespace wg
