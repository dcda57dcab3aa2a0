/*
 * Describes the feat form as a list of PaneBinding rows, each tying a column to controls and
 * handlers by name, and hands that list to the base class. The code tables supply the popups'
 * rows, and the small helpers derive control and handler names from a column name. The constructor
 * creates the widgets, builds the list in load order, binds it and registers a refresh for the two
 * talk-table references. The handlers further down add the copy button and the custom boxes. All
 * names are strings, so the compiler does not notice one that differs from the form.
 */
#include "panes/FeatPane.h"

#include "panes/CategoryCodes.h"
#include "panes/CodeTable.h"
#include "panes/PaneBinder.h"
#include "ui_FeatPane.h"

#include <QCheckBox>
#include <QLineEdit>

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// Codes that a list lacks are appended as they are stored ("07", "Knockdown").
constexpr auto kAsStored = CodeTable::Appended::AsStored;

// Caption and code are the same text here, yet the table still matters: a cell "knockdown" selects
// "Knockdown" and is saved in that spelling.
const CodeTable kImmunityType({{u"Non_Spirit"_s, u"Non_Spirit"_s}, {u"Knockdown"_s, u"Knockdown"_s}}, kAsStored);
// The codes are compared as text, so "3" selects "Power_Attack" while "03" matches no code and is
// appended as "03".
const CodeTable kToggleMode(
    {{u"Detect"_s, u"0"_s}, {u"Stealth"_s, u"1"_s}, {u"Parry"_s, u"2"_s}, {u"Power_Attack"_s, u"3"_s},
     {u"Improved_Power_Attack"_s, u"4"_s}, {u"Counterspell"_s, u"5"_s}, {u"Flurry_of_Blows"_s, u"6"_s},
     {u"Rapid_Shot"_s, u"7"_s}, {u"Combat_Expertise"_s, u"8"_s}, {u"Improved_Combat_Expertise"_s, u"9"_s},
     {u"Defensive_Cast"_s, u"10"_s}, {u"Dirty_Fighting"_s, u"11"_s}, {u"Defensive_Stance"_s, u"12"_s},
     {u"Taunt"_s, u"13"_s}},
    kAsStored);
// Because "****" takes popup row 0, a code is one less than its row: "All Feats" is row 1 with
// code "0". Save through the table, not by row number.
const CodeTable kToolsCategories({{u"All Feats"_s, u"0"_s}, {u"Combat Feats"_s, u"1"_s},
                                  {u"Active Combat Feats"_s, u"2"_s}, {u"Defensive Feats"_s, u"3"_s},
                                  {u"Magical Feats"_s, u"4"_s}, {u"Class/Racial Feats"_s, u"5"_s},
                                  {u"Other Feats"_s, u"6"_s}},
                                 kAsStored);
const CodeTable kFeatCategory(
    {{u"Background"_s, u"BACKGROUND_FT_CAT"_s}, {u"Class Ability"_s, u"CLASSABILITY_FT_CAT"_s},
     {u"Divine"_s, u"DIVINE_FT_CAT"_s}, {u"Epic"_s, u"EPIC_FT_CAT"_s}, {u"General"_s, u"GENERAL_FT_CAT"_s},
     {u"Heritage"_s, u"HERITAGE_FT_CAT"_s}, {u"History"_s, u"HISTORY_FT_CAT"_s},
     {u"Item Creation"_s, u"ITEMCREATION_FT_CAT"_s}, {u"Metamagic"_s, u"METAMAGIC_FT_CAT"_s},
     {u"Proficiency"_s, u"PROFICIENCY_FT_CAT"_s}, {u"Racial Ability"_s, u"RACIALABILITY_FT_CAT"_s},
     {u"Skillnsave"_s, u"SKILLNSAVE_FT_CAT"_s}, {u"Spell Casting"_s, u"SPELLCASTING_FT_CAT"_s},
     {u"Team Work"_s, u"TEAMWORK_FT_CAT"_s}},
    kAsStored);
// The codes begin at "2", so a cell of "0" or "1" gets a row of its own, showing the stored text.
const CodeTable kAlignRestrict({{u"Non-Law"_s, u"2"_s}, {u"Non-Chaos"_s, u"3"_s}, {u"Non-Good"_s, u"4"_s},
                                {u"Non-Evil"_s, u"5"_s}},
                               kAsStored);


// Derives both names from the column: "ICON" gives the control "ICONField" and the handler
// "ICONField_TextChange". The letter case of the column carries over, so it has to match the
// form's object names.
PaneBinding text(const QString& column, const QString& mask = {})
{
    PaneBinding row{BindKind::Text, column, column + u"Field"_s, column + u"Field_TextChange"_s};
    row.mask = mask;
    return row;
}

// Takes the control name separately because it cannot be derived from the column: "GAINMULTIPLE"
// belongs to "CBGainMultiple".
PaneBinding box(const QString& column, const QString& control)
{
    return {BindKind::TickBox, column, control, control + u"_Action"_s};
}

// The binding keeps the address of `codes`, not a copy, so the table must outlive it. The tables
// above have static storage for that reason; a temporary passed here would leave a dangling
// pointer.
PaneBinding popup(const CodeTable& codes, const QString& column, const QString& control)
{
    return {BindKind::CodePopup, column, control, control + u"_Change"_s, &codes};
}

// A feat reference: its preview shows the referenced row's "LABEL" as stored.
PaneBinding featReference(const QString& column)
{
    // For "SUCCESSOR" this gives "SUCCESSORField", "SUCCESSORFieldPreview" and "SUCCESSORFieldGo";
    // the form must contain all three.
    const QString field = column + u"Field"_s;
    PaneBinding row{BindKind::RowReference, column, field, field + u"_TextChange"_s};
    row.preview = field + u"Preview"_s;
    row.goButton = field + u"Go"_s;
    row.lookupColumn = u"LABEL"_s;
    return row;
}

// The preview is named by the caller because it follows the skill's position and not the column:
// "REQSKILL2" uses "Skill2Preview". The name list is held by pointer, which stays valid because
// skillNames() returns a static list.
PaneBinding skillReference(const QString& column, const QString& preview)
{
    const QString field = column + u"Field"_s;
    PaneBinding row{BindKind::ListReference, column, field, field + u"_TextChange"_s};
    row.preview = preview;
    row.names = &FeatPane::skillNames();
    return row;
}

} // namespace

// The position is the skill's number, from "Animal Empathy" at 0 to "Survival" at 29. Sorting the
// list or inserting a name in the middle would make existing cells preview the wrong skill.
const QStringList& FeatPane::skillNames()
{
    static const QStringList names{
        u"Animal Empathy"_s, u"Concentration"_s,  u"Disable Trap"_s,     u"Discipline"_s,   u"Heal"_s,
        u"Hide"_s,           u"Listen"_s,         u"Lore"_s,             u"Move Silently"_s, u"Open Lock"_s,
        u"Parry"_s,          u"Perform"_s,        u"Diplomacy"_s,        u"Sleight Of Hand"_s, u"Search"_s,
        u"Set Trap"_s,       u"Spellcraft"_s,     u"Spot"_s,             u"Taunt"_s,        u"Use Magic Device"_s,
        u"Appraise"_s,       u"Tumble"_s,         u"Craft Trap"_s,       u"Bluff"_s,        u"Intimidate"_s,
        u"Craft Armor"_s,    u"Craft Weapon"_s,   u"Craft Alchemy"_s,    u"Ride"_s,         u"Survival"_s};
    return names;
}

FeatPane::FeatPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::FeatPane>())
{
    // Creates the widgets that the bindings below refer to by name, so it has to come before
    // bind().
    ui->setupUi(this);

    // Read as "FEAT" and "DESCRIPTION", written as "Feat" and "Description".
    PaneBinding feat{BindKind::TalkTableTriple, u"FEAT"_s, u"FeatField"_s, u"FeatField_TextChange"_s, nullptr,
                     BindOption::WriteOnLostFocus | BindOption::WriteAfterBoxAction, u"CBFeatCustomTlk"_s,
                     u"FeatFieldPreview"_s,
                     {{u"FeatField"_s, u"LostFocus"_s, u"FeatField_LostFocus"_s, [this] { FeatField_LostFocus(); }},
                      {u"CBFeatCustomTlk"_s, u"Action"_s, u"CBFeatCustomTlk_Action"_s,
                       [this] { CBFeatCustomTlk_Action(); }}}};
    feat.writeColumn = u"Feat"_s;
    PaneBinding description{
        BindKind::TalkTableTriple, u"DESCRIPTION"_s, u"DescriptionField"_s, u"DescriptionField_TextChange"_s, nullptr,
        BindOption::WriteOnLostFocus | BindOption::WriteAfterBoxAction, u"CBDescCustomTlk"_s,
        u"DescriptionFieldPreview"_s,
        {{u"DescriptionField"_s, u"LostFocus"_s, u"DescriptionField_LostFocus"_s,
          [this] { DescriptionField_LostFocus(); }},
         {u"CBDescCustomTlk"_s, u"Action"_s, u"CBDescCustomTlk_Action"_s, [this] { CBDescCustomTlk_Action(); }}}};
    description.writeColumn = u"Description"_s;
    PaneBinding constant = text(u"Constant"_s);
    // The button has no column of its own, so it rides along as an extra member of the "Constant"
    // row.
    constant.members = {{u"BevelButton1"_s, u"Action"_s, u"BevelButton1_Action"_s, [this] { BevelButton1_Action(); }}};
    // The row's controls in load order: the row label, the text fields, the
    // boxes, then the popups.
    QList<PaneBinding> table{
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        text(u"LABEL"_s),
        feat,
        description,
        text(u"ICON"_s),
        text(u"MINATTACKBONUS"_s),
    };
    // Yields "MINSTR" to "MINCHA", with controls "MINSTRField" to "MINCHAField"; the next loop
    // does the same for "MAX".
    for (const char* stat : {"STR", "DEX", "INT", "WIS", "CON", "CHA"})
        table << text(u"MIN"_s + QLatin1String(stat), u"99"_s);
    for (const char* stat : {"STR", "DEX", "INT", "WIS", "CON", "CHA"})
        table << text(u"MAX"_s + QLatin1String(stat), u"99"_s);
    table << text(u"MINSPELLLVL"_s) << text(u"MINCASTERLVL"_s) << featReference(u"PREREQFEAT1"_s)
          << featReference(u"PREREQFEAT2"_s) << text(u"MAXCR"_s) << text(u"SPELLID"_s)
          << featReference(u"SUCCESSOR"_s) << text(u"CRValue"_s) << text(u"USESPERDAY"_s)
          << featReference(u"USESMAPFEAT"_s) << featReference(u"MASTERFEAT"_s);
    // The numbering starts at 0: "OrReqFeat0" to "OrReqFeat5".
    for (int index = 0; index < 6; ++index)
        table << featReference(u"OrReqFeat"_s + QString::number(index));
    table << skillReference(u"REQSKILL"_s, u"Skill1Preview"_s) << text(u"ReqSkillMaxRanks"_s)
          << text(u"ReqSkillMinRanks"_s) << skillReference(u"REQSKILL2"_s, u"Skill2Preview"_s)
          << text(u"ReqSkillMaxRanks2"_s) << text(u"ReqSkillMinRanks2"_s) << constant << text(u"MinLevel"_s)
          << text(u"MinLevelClass"_s) << text(u"MaxLevel"_s) << text(u"MinFortSave"_s) << text(u"Cooldown"_s)
          << box(u"REMOVED"_s, u"CBRemoved"_s) << box(u"GAINMULTIPLE"_s, u"CBGainMultiple"_s)
          << box(u"EFFECTSSTACK"_s, u"CBEffectsStack"_s) << box(u"ALLCLASSESCANUSE"_s, u"CBAllClassesCanUse"_s)
          << box(u"TARGETSELF"_s, u"CBTargetSelf"_s) << box(u"HostileFeat"_s, u"CBHostileFeat"_s)
          << box(u"PreReqEpic"_s, u"CBPreReqEpic"_s) << box(u"IsActive"_s, u"CBIsActive"_s)
          << box(u"IsPersistent"_s, u"CBIsPersistent"_s) << box(u"DMFeat"_s, u"CBDMFeat"_s)
          << box(u"Instant"_s, u"CBInstant"_s)
          << popup(kToolsCategories, u"TOOLSCATEGORIES"_s, u"ToolsCategoriesPopup"_s)
          << popup(kImmunityType, u"ImmunityType"_s, u"ImmunityTypePopup"_s)
          << popup(kToggleMode, u"ToggleMode"_s, u"ToggleModePopup"_s)
          << popup(categoryCodes(), u"CATEGORY"_s, u"CategoryPopupMenu"_s)
          << popup(kFeatCategory, u"FeatCategory"_s, u"FeatCategoryPopup"_s)
          << popup(kAlignRestrict, u"AlignRestrict"_s, u"AlignRestrictPopup"_s);
    bind(table);
    // Lets the binder bring the custom boxes and previews up to date when it runs its refreshes,
    // in addition to the two lost-focus handlers.
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

// Defined here because the header only declares Ui::FeatPane, and unique_ptr needs the complete
// type to delete it.
FeatPane::~FeatPane() = default;

// Updates both references in one pass, so leaving either field also refreshes the other one's box
// and preview.
void FeatPane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

void FeatPane::BevelButton1_Action()
{
    // Reads the field and not the stored cell, so a label still being edited is copied as it
    // stands. An empty label empties the constant.
    ui->ConstantField->setText(ui->LABELField->text());
}

// `field` and `box` must be the pair used in the same binding, and `box` must name a QCheckBox,
// since the cast result is used directly.
void FeatPane::toggleReference(const QString& field, const QString& box)
{
    // A box that changes while a row loads reflects the cell and is no user's choice; going on
    // would alter the reference just loaded.
    if (bLoading)
        return;
    ToggleTLKCheckBox(binder().field(field), qobject_cast<QCheckBox*>(binder().control(box))->isChecked());
}

void FeatPane::CBFeatCustomTlk_Action()
{
    toggleReference(u"FeatField"_s, u"CBFeatCustomTlk"_s);
}

void FeatPane::CBDescCustomTlk_Action()
{
    toggleReference(u"DescriptionField"_s, u"CBDescCustomTlk"_s);
}

} // namespace wg
