/*
 * Describes the polymorph form as one binding table and leaves the rest to the base class: there
 * are no members of its own and no extra refreshes. Loads and edits both follow the rows given to
 * bind().
 */
#include "panes/PolymorphPane.h"

#include "panes/PaneBinder.h"

#include "ui_PolymorphPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the control's name apart from the column's because their spelling can differ, as with
// "DEX" on "DexField". The handler is named after the control: "DexField_TextChange".
PaneBinding text(const QString& column, const QString& control, const QString& mask = {})
{
    PaneBinding row{BindKind::Text, column, control, control + u"_TextChange"_s};
    // Empty means no digit mask. Otherwise it may hold nines only, or the binder throws; "999"
    // allows up to three digits and no minus sign.
    row.mask = mask;
    return row;
}


} // namespace

PolymorphPane::PolymorphPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::PolymorphPane>())
{
    ui->setupUi(this);
    // Read as "SoundSet", written as "SOUNDSET".
    PaneBinding soundSet = text(u"SoundSet"_s, u"SoundSetField"_s);
    // Rows that leave this empty write to the same column spelling they load from.
    soundSet.writeColumn = u"SOUNDSET"_s;
    // In load order.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        text(u"Name"_s, u"NameField"_s),
        text(u"AppearanceResRef"_s, u"AppearanceResRefField"_s),
        text(u"RacialType"_s, u"RacialTypeField"_s),
        text(u"PortraitId"_s, u"PortraitIdField"_s),
        text(u"Portrait"_s, u"PortraitField"_s),
        text(u"CreatureWeapon1"_s, u"CreatureWeapon1Field"_s),
        text(u"CreatureWeapon2"_s, u"CreatureWeapon2Field"_s),
        text(u"CreatureWeapon3"_s, u"CreatureWeapon3Field"_s),
        text(u"HideItem"_s, u"HideItemField"_s),
        text(u"EQUIPPED"_s, u"EquippedField"_s),
        text(u"STR"_s, u"STRField"_s, u"99"_s),
        text(u"CON"_s, u"CONField"_s, u"99"_s),
        text(u"DEX"_s, u"DexField"_s, u"99"_s),
        text(u"NATURALACBONUS"_s, u"NATURALACBONUSField"_s, u"999"_s),
        text(u"HPBONUS"_s, u"HPBONUSField"_s, u"99999"_s),
        soundSet,
        text(u"SPELL1"_s, u"Spell1Field"_s),
        text(u"SPELL2"_s, u"Spell2Field"_s),
        text(u"SPELL3"_s, u"Spell3Field"_s),
        tickBoxBinding(u"MergeW"_s),
        tickBoxBinding(u"MergeI"_s),
        tickBoxBinding(u"MergeA"_s),
    });
}

PolymorphPane::~PolymorphPane() = default;

} // namespace wg
