/*
 * Builds the edit form for a spell row and carries out its auto-fill buttons. Code tables
 * translate between popup captions and stored cells, and small helpers turn column names into
 * bindings, which the constructor gathers in load order and passes to bind. From then on the
 * binder moves values between cells and controls, while the pane adds refreshes for what is
 * derived from other fields: mask boxes, custom talk-table boxes and previews. An auto-fill button
 * reads four cells, gets a list of assignments from SpellAutoFill and applies them one by one, so
 * control names and captions must agree between the two files.
 */
#include "panes/SpellsPane.h"

#include "foundation_gui/KestinUIFunctions.h"
#include "panes/CategoryCodes.h"
#include "panes/CodeTable.h"
#include "panes/PaneBinder.h"
#include "panes/SpellAutoFill.h"
#include "platform/RuntimeException.h"
#include "ui_SpellsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// With this setting a cell that no entry matches joins the popup in its own spelling, in contrast
// to the lower-casing of the orientation table below.
constexpr auto kAsStored = CodeTable::Appended::AsStored;

// Tables whose captions are their own codes.
CodeTable sameNames(const QStringList& names)
{
    QList<CodeTable::Entry> entries;
    for (const QString& name : names)
        entries.append({name, name});
    return CodeTable(entries, kAsStored);
}

// Tables whose codes are their captions lower-cased without spaces.
CodeTable squeezedNames(const QStringList& names)
{
    // "Homing Spiral" is stored as "homingspiral" and "Burst Up" as "burstup". Changing a caption
    // here therefore also changes the code written to the table.
    QList<CodeTable::Entry> entries;
    for (const QString& name : names)
        entries.append({name, name.toLower().remove(u' ')});
    return CodeTable(entries, kAsStored);
}

// A range is stored as its first letter; a cell "Touch" reads as "T".
const CodeTable kRange({{u"Personal"_s, u"P"_s}, {u"Touch"_s, u"T"_s}, {u"Short"_s, u"S"_s}, {u"Medium"_s, u"M"_s},
                        {u"Long"_s, u"L"_s}},
                       kAsStored, CodeTable::Key::FirstCharacter);
// Evocation is "V" because "E" belongs to enchantment. SpellAutoFill looks its effects up by these
// same letters, so a changed code has to change there too.
const CodeTable kSchool({{u"Abjuration"_s, u"A"_s}, {u"Conjuration"_s, u"C"_s}, {u"Divination"_s, u"D"_s},
                         {u"Enchantment"_s, u"E"_s}, {u"Illusion"_s, u"I"_s}, {u"Necromancy"_s, u"N"_s},
                         {u"Transmutation"_s, u"T"_s}, {u"Evocation"_s, u"V"_s}},
                        kAsStored);
const CodeTable kUserType({{u"Spell"_s, u"1"_s}, {u"Spell-like Ability"_s, u"2"_s}, {u"Feat"_s, u"3"_s},
                           {u"Special"_s, u"4"_s}},
                          kAsStored);
// "Accelerating" is set by the projectile auto-fill through its caption and stored as
// "accelerating".
const CodeTable kProjType = squeezedNames(
    {u"Accelerating"_s, u"Ballistic"_s, u"Bounce"_s, u"Burst"_s, u"Burst Up"_s, u"High Ballistic"_s, u"Homing"_s,
     u"Homing Spiral"_s, u"Launched Ballistic"_s, u"Linked"_s, u"Low Orbit"_s, u"Spiral"_s, u"Thrown Ballistic"_s});
// Caption and code are the same text here, so the "head" set by the projectile auto-fill is also
// what the cell holds.
const CodeTable kProjSpwnPoint = sameNames({u"halo"_s, u"hand"_s, u"head"_s, u"lrhand"_s, u"monster0"_s,
                                            u"monster1"_s, u"monster2"_s, u"monster3"_s, u"monster4"_s, u"mouth"_s,
                                            u"rhand"_s});
// An unlisted orientation is looked up and appended lower-cased.
const CodeTable kProjOrientation(QList<CodeTable::Entry>{{u"Path"_s, u"path"_s}});
// The casting auto-fill picks "Touch", "Self", "Attack" or "General" by caption. Renaming one of
// these needs the same change in SpellAutoFill, which holds them as plain text.
const CodeTable kCastAnim =
    squeezedNames({u"Area"_s, u"Area Out"_s, u"Attack"_s, u"Bard Song"_s, u"Creature"_s, u"Defensive"_s,
                   u"General"_s, u"Major"_s, u"Out"_s, u"Self"_s, u"Touch"_s, u"Up"_s});
// "Defensive" stands twice; a load selects the first.
const CodeTable kConjAnim =
    squeezedNames({u"Attack"_s, u"Bardsong"_s, u"Defense"_s, u"Defensive"_s, u"Defensive"_s, u"Hand"_s, u"Head"_s,
                   u"Major"_s, u"Party"_s, u"Read"_s, u"Touch"_s});
// Captions equal their codes except for "Mind Affecting", which is stored with an underscore.
// Acid, Cold, Electricity, Fire and Sonic also replace the school's effects in an auto-fill; the
// other types leave them as they are.
const CodeTable kImmunityType(
    {{u"Acid"_s, u"Acid"_s}, {u"Cold"_s, u"Cold"_s}, {u"Constitution"_s, u"Constitution"_s},
     {u"Death"_s, u"Death"_s}, {u"Disease"_s, u"Disease"_s}, {u"Divine"_s, u"Divine"_s},
     {u"Electricity"_s, u"Electricity"_s}, {u"Evil"_s, u"Evil"_s}, {u"Fear"_s, u"Fear"_s}, {u"Fire"_s, u"Fire"_s},
     {u"Force"_s, u"Force"_s}, {u"Good"_s, u"Good"_s}, {u"Mind Affecting"_s, u"Mind_Affecting"_s},
     {u"Negative"_s, u"Negative"_s}, {u"Poison"_s, u"Poison"_s}, {u"Positive"_s, u"Positive"_s, {u"Postive"_s}},
     {u"Sonic"_s, u"Sonic"_s}, {u"Water"_s, u"Water"_s}},
    kAsStored);
// Target shapes: the code is the caption's leading number; "42" and "45", "40"
// and "46" share their descriptions.
const CodeTable kTargetingUI = numberedCodes(
    {u"0  Point Hostile"_s, u"14 Point Mundane"_s, u"-"_s, u"48 Circle Hostile Small- (3')"_s,
     u"47 Circle Hostile Small (5')"_s, u"39 Circle Hostile Small+ (5.4')"_s, u"6  Circle Hostile Medium (10')"_s,
     u"42 Circle Hostile Medium+ (11')"_s, u"45 Circle Hostile Medium+ (11')"_s, u"41 Circle Hostile Large (15')"_s,
     u"44 Circle Hostile Huge (19')"_s, u"7  Circle Hostile Huge (20')"_s, u"50 Circle Hostile Huge (22')"_s,
     u"49 Circle Hostile Gargantuan (25')"_s, u"8  Circle Hostile Colossal (30')"_s,
     u"40 Circle Hostile Colossal+ (33')"_s, u"46 Circle Hostile Colossal+ (33')"_s,
     u"2  Circle Hostile Tremendous (40')"_s, u"9  Circle Hostile Tremendous+ (50')"_s,
     u"10 Circle Hostile Ginourmous (60')"_s, u"43 Circle Hostile Ginourmous+ (65')"_s,
     u"18 Circle Hostile Astronomic (80')"_s, u"17 Circle Hostile Astronomic+ (100')"_s,
     u"19 Circle Hostile Astronomic++ (120')"_s, u"-"_s, u"15 Circle Mundane Huge (20')"_s,
     u"13 Circle Mundane Tremendous (40')"_s, u"-"_s, u"22 Cone Medium (10')"_s, u"16 Cone Large (15')"_s,
     u"4  Cone Gargantuan (26')"_s, u"3  Cone Colossal (30')"_s, u"5  Cone Tremendous (36')"_s,
     u"21 Cone Vast (60')"_s, u"-"_s, u"24 Bolt Huge (10'x20')"_s, u"12 Bolt Astronomic+ (10'x100')"_s, u"-"_s,
     u"23 Path (6'x60')"_s, u"20 Square (10'x10')"_s, u"11 Square (32'x3')"_s, u"1  Square (32'x6')"_s});

// The binding keeps the address of the table, not a copy, so the table must outlive the pane. The
// tables in this file do, being constants at namespace scope.
PaneBinding popup(const CodeTable& codes, const QString& column)
{
    // Column "Range" gives control "RangePopupMenu" and handler "RangePopupMenu_Change".
    const QString control = column + u"PopupMenu"_s;
    return {BindKind::CodePopup, column, control, control + u"_Change"_s, &codes};
}

// A link to another spell: its preview shows that row's "Label"; only the
// master's shows a "****" label as such.
PaneBinding link(const QString& column)
{
    const QString field = column + u"Field"_s;
    PaneBinding row{BindKind::RowReference, column, field, field + u"_TextChange"_s};
    if (column != u"Master")
        row.options = BindOption::PreviewStarsAsEmpty;
    // For "Master" the names come out as "MasterField", "MasterPreview" and "MasterFieldGo"; the
    // button's name is built on the field's, the preview's on the column's.
    row.preview = column + u"Preview"_s;
    row.goButton = field + u"Go"_s;
    row.lookupColumn = u"Label"_s;
    return row;
}

PaneBinding letter(const QString& control, const QString& value)
{
    // Both letter boxes name the one column "VS" and differ in their control and letter, so
    // neither box stands for the whole cell.
    PaneBinding row{BindKind::LetterBox, u"VS"_s, control, control + u"_Action"_s};
    row.value = value;
    return row;
}

// The row with a member of the pane's own, named after its control and event.
PaneBinding withMember(PaneBinding row, const QString& control, const QString& event, std::function<void()> run)
{
    // The handler's name joins control and event: "TargetTypeField" and "LostFocus" give
    // "TargetTypeField_LostFocus". The row is taken by value, so the caller's own binding is left
    // unchanged.
    row.members << PaneHandler{control, event, control + u'_' + event, std::move(run)};
    return row;
}

// The seven boxes of a hex mask, bit 1 first.
QList<PaneBinding> bitBoxes(const QString& column, const QStringList& boxes)
{
    // A box's place in the list decides its bit. The first box has index 0 and stands for mask
    // value 1, the seventh has index 6 and stands for 0x40, so reordering the names would change
    // the meaning of stored masks.
    QList<PaneBinding> rows;
    for (qsizetype bit = 0; bit < boxes.size(); ++bit) {
        PaneBinding row{BindKind::BitBox, column, boxes.at(bit), boxes.at(bit) + u"_Action"_s, nullptr,
                        BindOption::HexNotation};
        // Ties the boxes to their raw field. updateBitBoxes is called with this same name,
        // "TargetTypeField" or "MetaMagicField", so the two spellings must stay equal.
        row.source = column + u"Field"_s;
        row.bit = static_cast<int>(bit);
        rows << row;
    }
    return rows;
}

} // namespace

SpellsPane::SpellsPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::SpellsPane>())
{
    // The widgets must exist before bind runs, since the bindings refer to them by name.
    ui->setupUi(this);

    const PaneBinding label = textFieldBinding(u"Label"_s, BindOption::RefreshGridRow);
    PaneBinding name = talkTableTriple(u"Name"_s, u"NameField"_s, u"CBNameCustomTlk"_s,
                                       [this] { NameField_LostFocus(); }, [this] { CBNameCustomTlk_Action(); });
    // The box's name does not follow the column here: "SpellDesc" goes with "CBDescCustomTlk".
    // CBDescCustomTlk_Action uses the same pair of control names.
    PaneBinding description =
        talkTableTriple(u"SpellDesc"_s, u"SpellDescField"_s, u"CBDescCustomTlk"_s,
                        [this] { SpellDescField_LostFocus(); }, [this] { CBDescCustomTlk_Action(); });
    PaneBinding altMessage =
        talkTableTriple(u"AltMessage"_s, u"AltMessageField"_s, u"CBAltMessageCustomTlk"_s,
                        [this] { AltMessageField_LostFocus(); }, [this] { CBAltMessageCustomTlk_Action(); });
    // Its box's conversion is written by the field's own change alone.
    altMessage.options.setFlag(BindOption::WriteAfterBoxAction, false);
    // A mask typed by hand is decoded into its boxes when the focus leaves the raw field.
    const PaneBinding targetType = withMember(textFieldBinding(u"TargetType"_s), u"TargetTypeField"_s,
                                              u"LostFocus"_s, [this] { TargetTypeField_LostFocus(); });
    const PaneBinding metaMagic = withMember(textFieldBinding(u"MetaMagic"_s), u"MetaMagicField"_s, u"LostFocus"_s,
                                             [this] { MetaMagicField_LostFocus(); });
    // Each "Auto Fill" button is listed with a field of its group.
    const PaneBinding conjTime = withMember(textFieldBinding(u"ConjTime"_s), u"ButtonAutoFill_Conjuration"_s,
                                            u"Action"_s, [this] { ButtonAutoFill_Conjuration_Action(); });
    // The button sets this very field too: a casting auto-fill puts "1000" into CastTimeField.
    const PaneBinding castTime = withMember(textFieldBinding(u"CastTime"_s), u"ButtonAutoFill_Casting"_s,
                                            u"Action"_s, [this] { ButtonAutoFill_Casting_Action(); });
    const PaneBinding projModel = withMember(textFieldBinding(u"ProjModel"_s), u"ButtonAutoFill_Projectile"_s,
                                             u"Action"_s, [this] { ButtonAutoFill_Projectile_Action(); });

    // In load order: the row label, the text fields, the popups, the boxes,
    // the letter pair, then the bit boxes, which the after-load decode sets again.
    QList<PaneBinding> table{{BindKind::RowLabel, {}, u"RowField"_s, {}}, label, name, description, altMessage,
                             targetType, metaMagic};
    // A spell level is one digit.
    for (const char* level : {"Bard", "Cleric", "Druid", "Paladin", "Ranger", "Wiz_Sorc", "Warlock", "Innate"}) {
        // The column is the bare class name while the control has "Level" in front: "Wiz_Sorc" is
        // shown in "LevelWiz_SorcField".
        PaneBinding row = textFieldBinding(QLatin1String(level), u"Level"_s + QLatin1String(level) + u"Field"_s);
        row.mask = u"9"_s;
        table << row;
    }
    table << textFieldBinding(u"IconResRef"_s) << textFieldBinding(u"ImpactScript"_s) << link(u"Master"_s);
    // Makes the links SubRadSpell1 to SubRadSpell5. The number is part of the column name, so the
    // loop has to start at 1.
    for (int radial = 1; radial <= 5; ++radial)
        table << link(u"SubRadSpell"_s + QString::number(radial));
    table << textFieldBinding(u"FeatID"_s) << link(u"Counter1"_s) << link(u"Counter2"_s)
          << textFieldBinding(u"AsMetaMagic"_s) << textFieldBinding(u"SpontCastClassReq"_s) << conjTime;
    for (const char* column : {"ConjVisual0", "LowConjVisual0", "ConjVisual1", "ConjVisual2", "ConjSoundVFX",
                               "ConjSoundMale", "ConjSoundFemale", "ConjSoundOverride"})
        table << textFieldBinding(QLatin1String(column));
    table << castTime;
    for (const char* column : {"CastVisual0", "LowCastVisual0", "CastVisual1", "CastVisual2", "CastSound"})
        table << textFieldBinding(QLatin1String(column));
    table << projModel;
    for (const char* column : {"ProjSEF", "LowProjSEF", "ProjSound", "ImpactSEF", "LowImpactSEF"})
        table << textFieldBinding(QLatin1String(column));
    // The order of these entries is the order in which the popups load. Categories come from a
    // shared table, the others from the constants above.
    table << popup(kRange, u"Range"_s) << popup(kSchool, u"School"_s) << popup(kProjOrientation, u"ProjOrientation"_s)
          << popup(kUserType, u"UserType"_s) << popup(kProjSpwnPoint, u"ProjSpwnPoint"_s)
          << popup(kProjType, u"ProjType"_s) << popup(kTargetingUI, u"TargetingUI"_s)
          << popup(kImmunityType, u"ImmunityType"_s) << popup(kConjAnim, u"ConjAnim"_s)
          << popup(kCastAnim, u"CastAnim"_s) << popup(categoryCodes(), u"Category"_s);
    // A second argument is given where the box is not named after its column, as with
    // "HostileSetting" and "CBHostile". SpellAutoFill refers to "CBHasProjectile" and "CBProj" by
    // name.
    table << tickBoxBinding(u"REMOVED"_s, u"CBRemoved"_s) << tickBoxBinding(u"HostileSetting"_s, u"CBHostile"_s)
          << tickBoxBinding(u"CastableOnDead"_s) << tickBoxBinding(u"ItemImmunity"_s)
          << tickBoxBinding(u"UseConcentration"_s) << tickBoxBinding(u"SpontaneouslyCast"_s)
          << tickBoxBinding(u"HasProjectile"_s) << tickBoxBinding(u"Proj"_s, u"CBProj"_s);
    table << letter(u"CBVerbal"_s, u"v"_s) << letter(u"CBSpoken"_s, u"s"_s);
    // The order of the names is the bit order: Self is 1, Creature 2, Area 4, up to Traps at 64. A
    // target mask of 0x3 thus means Self and Creature.
    table << bitBoxes(u"TargetType"_s, {u"CBTargetTypeSelf"_s, u"CBTargetTypeCreature"_s, u"CBTargetTypeArea"_s,
                                        u"CBTargetTypeItems"_s, u"CBTargetTypeDoors"_s, u"CBTargetTypePlaceables"_s,
                                        u"CBTargetTypeTraps"_s})
          << bitBoxes(u"MetaMagic"_s, {u"CBMetaEmpower"_s, u"CBMetaExtend"_s, u"CBMetaMaximize"_s,
                                       u"CBMetaQuicken"_s, u"CBMetaSilent"_s, u"CBMetaStill"_s,
                                       u"CBMetaPersistent"_s});
    bind(table);
    // Boxes and previews are derived from the raw fields, so they are worked out again after a
    // load and not just when the user leaves a field.
    binder().addRefresh([this] { UpdateTargetTypeBitFields(); });
    binder().addRefresh([this] { UpdateMetaMagicBitFields(); });
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

// Must stay in this file: the header merely declares Ui::SpellsPane, and unique_ptr needs the
// complete type to delete it.
SpellsPane::~SpellsPane() = default;

void SpellsPane::UpdateTargetTypeBitFields()
{
    // The argument is the raw field's control name, not the column "TargetType"; it selects the
    // boxes whose source is that field.
    binder().updateBitBoxes(u"TargetTypeField"_s);
}

void SpellsPane::UpdateMetaMagicBitFields()
{
    binder().updateBitBoxes(u"MetaMagicField"_s);
}

void SpellsPane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

SpellAutoFill::Inputs SpellsPane::autoFillInputs() const
{
    // The values fill Inputs by position, and the four members are all strings, so a swapped pair
    // would still compile. Keep the order school, immunity type, range, hostility.
    return {cell(u"School"_s), cell(u"ImmunityType"_s), cell(u"Range"_s), cell(u"HostileSetting"_s)};
}

void SpellsPane::ButtonAutoFill_Projectile_Action()
{
    // The inputs are read and the whole list is built before the first control changes, so the
    // writes that follow cannot alter the choice halfway through.
    apply(SpellAutoFill::projectile(autoFillInputs()));
}

void SpellsPane::ButtonAutoFill_Casting_Action()
{
    apply(SpellAutoFill::casting(autoFillInputs()));
}

void SpellsPane::ButtonAutoFill_Conjuration_Action()
{
    apply(SpellAutoFill::conjuration(autoFillInputs()));
}

// Runs strictly in list order, because a control can occur twice and the last value has to stay.
// If ProjSEFField already shows sp_fire_travel.sef on an evocation fire spell, the first entry
// changes it to the evocation file and the second brings fire back.
void SpellsPane::apply(const QList<SpellAutoFill::Assignment>& assignments)
{
    for (const SpellAutoFill::Assignment& assignment : assignments) {
        // An unknown name gives a null control, which passes the enabled test, fails the three
        // casts and ends in the exception below. A disabled control is skipped without an error.
        QWidget* control = binder().control(assignment.control);
        // A control of a column the table lacks is disabled; a value there would show what is not stored.
        if (control && !control->isEnabled())
            continue;
        // Records whether the new value differs from the one shown. Qt's change signals fire on a
        // real change, so this tells whether the control's own handler can be relied on to write
        // the cell. It has to be worked out before the value is set.
        bool changed = false;
        if (auto* field = qobject_cast<QLineEdit*>(control)) {
            changed = field->text() != assignment.value;
            field->setText(assignment.value);
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            // A value other than "1", the empty one included, clears the box.
            changed = check->isChecked() != (assignment.value == u"1");
            check->setChecked(assignment.value == u"1");
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            // The row is looked up by caption, so the list carries "Touch" and the control's
            // handler turns it into the stored "touch".
            const int index = KestinUIFunctions::IndexOfPopupRow(list, assignment.value, false, false);
            changed = list->currentIndex() != index;
            list->setCurrentIndex(index);
        } else {
            // Stops the run at this entry. Assignments made before it stay in the controls and the
            // table, as nothing is rolled back.
            throw NilObjectException(u"The spell form has no control %1"_s.arg(assignment.control));
        }
        // A control already showing the value raises no change; its column is written all the same
        // ("PATH" becomes "path").
        if (!changed)
            binder().writeControl(assignment.control);
    }
}

} // namespace wg
