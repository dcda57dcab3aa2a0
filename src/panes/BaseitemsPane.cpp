#include "panes/BaseitemsPane.h"

#include "ui_BaseitemsPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

BaseitemsPane::BaseitemsPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::BaseitemsPane>())
{
    ui->setupUi(this);
    // The row label, the label column, then the rest in declaration order. No
    // edit here refreshes the grid: the row shows again when the window saves it.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        {BindKind::Text, u"label"_s, u"labelField"_s, u"labelField_TextChange"_s},
        {BindKind::Text, u"Name"_s, u"NameField"_s, u"NameField_TextChange"_s},
        {BindKind::Text, u"InvSlotWidth"_s, u"InvSlotWidthField"_s, u"InvSlotWidthField_TextChange"_s},
        {BindKind::Text, u"InvSlotHeight"_s, u"InvSlotHeightField"_s, u"InvSlotHeightField_TextChange"_s},
        {BindKind::Text, u"EquipableSlots"_s, u"EquipableSlotsField"_s, u"EquipableSlotsField_TextChange"_s},
        {BindKind::Text, u"CanRotateIcon"_s, u"CanRotateIconField"_s, u"CanRotateIconField_TextChange"_s},
        {BindKind::Text, u"ModelType"_s, u"ModelTypeField"_s, u"ModelTypeField_TextChange"_s},
        {BindKind::Text, u"DefaultModel"_s, u"DefaultModelField"_s, u"DefaultModelField_TextChange"_s},
        {BindKind::Text, u"Part3EnvMap"_s, u"Part3EnvMapField"_s, u"Part3EnvMapField_TextChange"_s},
        {BindKind::Text, u"Part2EnvMap"_s, u"Part2EnvMapField"_s, u"Part2EnvMapField_TextChange"_s},
        {BindKind::Text, u"Part1EnvMap"_s, u"Part1EnvMapField"_s, u"Part1EnvMapField_TextChange"_s},
        {BindKind::Text, u"GenderSpecific"_s, u"GenderSpecificField"_s, u"GenderSpecificField_TextChange"_s},
        {BindKind::Text, u"ItemClass"_s, u"ItemClassField"_s, u"ItemClassField_TextChange"_s},
        {BindKind::Text, u"NWN2_Anim"_s, u"NWN2_AnimField"_s, u"NWN2_AnimField_TextChange"_s},
        {BindKind::Text, u"Container"_s, u"ContainerField"_s, u"ContainerField_TextChange"_s},
        {BindKind::Text, u"WeaponWield"_s, u"WeaponWieldField"_s, u"WeaponWieldField_TextChange"_s},
        {BindKind::Text, u"WeaponType"_s, u"WeaponTypeField"_s, u"WeaponTypeField_TextChange"_s},
        {BindKind::Text, u"WeaponSize"_s, u"WeaponSizeField"_s, u"WeaponSizeField_TextChange"_s},
        {BindKind::Text, u"RangedWeapon"_s, u"RangedWeaponField"_s, u"RangedWeaponField_TextChange"_s},
        {BindKind::Text, u"PrefAttackDist"_s, u"PrefAttackDistField"_s, u"PrefAttackDistField_TextChange"_s},
        {BindKind::Text, u"MinRange"_s, u"MinRangeField"_s, u"MinRangeField_TextChange"_s},
        {BindKind::Text, u"BaseCost"_s, u"BaseCostField"_s, u"BaseCostField_TextChange"_s},
        {BindKind::Text, u"Category"_s, u"CategoryField"_s, u"CategoryField_TextChange"_s},
        {BindKind::Text, u"CritHitMult"_s, u"CritHitMultField"_s, u"CritHitMultField_TextChange"_s},
        {BindKind::Text, u"CritThreat"_s, u"CritThreatField"_s, u"CritThreatField_TextChange"_s},
        {BindKind::Text, u"DieToRoll"_s, u"DieToRollField"_s, u"DieToRollField_TextChange"_s},
        {BindKind::Text, u"NumDice"_s, u"NumDiceField"_s, u"NumDiceField_TextChange"_s},
        {BindKind::Text, u"MaxRange"_s, u"MaxRangeField"_s, u"MaxRangeField_TextChange"_s},
        {BindKind::Text, u"DefaultIcon"_s, u"DefaultIconField"_s, u"DefaultIconField_TextChange"_s},
        {BindKind::Text, u"NWN2_DefaultIcon"_s, u"NWN2_DefaultIconField"_s, u"NWN2_DefaultIconField_TextChange"_s},
        {BindKind::Text, u"ItemMultiplier"_s, u"ItemMultiplierField"_s, u"ItemMultiplierField_TextChange"_s},
        {BindKind::Text, u"Stacking"_s, u"StackingField"_s, u"StackingField_TextChange"_s},
        {BindKind::Text, u"Description"_s, u"DescriptionField"_s, u"DescriptionField_TextChange"_s},
        {BindKind::Text, u"InvSoundType"_s, u"InvSoundTypeField"_s, u"InvSoundTypeField_TextChange"_s},
        {BindKind::Text, u"MaxProps"_s, u"MaxPropsField"_s, u"MaxPropsField_TextChange"_s},
        {BindKind::Text, u"MinProps"_s, u"MinPropsField"_s, u"MinPropsField_TextChange"_s},
        {BindKind::Text, u"PropColumn"_s, u"PropColumnField"_s, u"PropColumnField_TextChange"_s},
        {BindKind::Text, u"StorePanel"_s, u"StorePanelField"_s, u"StorePanelField_TextChange"_s},
        {BindKind::Text, u"ReqFeat0"_s, u"ReqFeat0Field"_s, u"ReqFeat0Field_TextChange"_s},
        {BindKind::Text, u"BaseAC"_s, u"BaseACField"_s, u"BaseACField_TextChange"_s},
        {BindKind::Text, u"AC_Enchant"_s, u"AC_EnchantField"_s, u"AC_EnchantField_TextChange"_s},
        {BindKind::Text, u"ReqFeat5"_s, u"ReqFeat5Field"_s, u"ReqFeat5Field_TextChange"_s},
        {BindKind::Text, u"ReqFeat4"_s, u"ReqFeat4Field"_s, u"ReqFeat4Field_TextChange"_s},
        {BindKind::Text, u"ReqFeat3"_s, u"ReqFeat3Field"_s, u"ReqFeat3Field_TextChange"_s},
        {BindKind::Text, u"ReqFeat2"_s, u"ReqFeat2Field"_s, u"ReqFeat2Field_TextChange"_s},
        {BindKind::Text, u"ReqFeat1"_s, u"ReqFeat1Field"_s, u"ReqFeat1Field_TextChange"_s},
        {BindKind::Text, u"ArmorCheckPen"_s, u"ArmorCheckPenField"_s, u"ArmorCheckPenField_TextChange"_s},
        {BindKind::Text, u"FEATWpnSpec"_s, u"FEATWpnSpecField"_s, u"FEATWpnSpecField_TextChange"_s},
        {BindKind::Text, u"FEATEpicDevCrit"_s, u"FEATEpicDevCritField"_s, u"FEATEpicDevCritField_TextChange"_s},
        {BindKind::Text, u"BaseItemStatRef"_s, u"BaseItemStatRefField"_s, u"BaseItemStatRefField_TextChange"_s},
        {BindKind::Text, u"%AnimSlashL"_s, u"PercAnimSlashLField"_s, u"PercAnimSlashLField_TextChange"_s},
        {BindKind::Text, u"%AnimSlashR"_s, u"PercAnimSlashRField"_s, u"PercAnimSlashRField_TextChange"_s},
        {BindKind::Text, u"%AnimSlashS"_s, u"PercAnimSlashSField"_s, u"PercAnimSlashSField_TextChange"_s},
        {BindKind::Text, u"StorePanelSort"_s, u"StorePanelSortField"_s, u"StorePanelSortField_TextChange"_s},
        {BindKind::Text, u"ILRStackSize"_s, u"ILRStackSizeField"_s, u"ILRStackSizeField_TextChange"_s},
        {BindKind::Text, u"FEATImprCrit"_s, u"FEATImprCritField"_s, u"FEATImprCritField_TextChange"_s},
        {BindKind::Text, u"FEATWpnFocus"_s, u"FEATWpnFocusField"_s, u"FEATWpnFocusField_TextChange"_s},
        {BindKind::Text, u"ArcaneSpellFailure"_s, u"ArcaneSpellFailureField"_s, u"ArcaneSpellFailureField_TextChange"_s},
        {BindKind::Text, u"QBBehaviour"_s, u"QBBehaviourField"_s, u"QBBehaviourField_TextChange"_s},
        {BindKind::Text, u"AmmunitionType"_s, u"AmmunitionTypeField"_s, u"AmmunitionTypeField_TextChange"_s},
        {BindKind::Text, u"WeaponMatType"_s, u"WeaponMatTypeField"_s, u"WeaponMatTypeField_TextChange"_s},
        {BindKind::Text, u"TenthLBS"_s, u"TenthLBSField"_s, u"TenthLBSField_TextChange"_s},
        {BindKind::Text, u"RotateOnGround"_s, u"RotateOnGroundField"_s, u"RotateOnGroundField_TextChange"_s},
        {BindKind::Text, u"ChargesStarting"_s, u"ChargesStartingField"_s, u"ChargesStartingField_TextChange"_s},
        {BindKind::Text, u"FEATGrtrWpnSpec"_s, u"FEATGrtrWpnSpecField"_s, u"FEATGrtrWpnSpecField_TextChange"_s},
        {BindKind::Text, u"FEATPowerCrit"_s, u"FEATPowerCritField"_s, u"FEATPowerCritField_TextChange"_s},
        {BindKind::Text, u"GMaterialType"_s, u"GMaterialTypeField"_s, u"GMaterialTypeField_TextChange"_s},
        {BindKind::Text, u"BaseItemSortOrder"_s, u"BaseItemSortOrderField"_s, u"BaseItemSortOrderField_TextChange"_s},
        {BindKind::Text, u"FEATGrtrWpnFocus"_s, u"FEATGrtrWpnFocusField"_s, u"FEATGrtrWpnFocusField_TextChange"_s},
        {BindKind::Text, u"FEATWpnOfChoice"_s, u"FEATWpnOfChoiceField"_s, u"FEATWpnOfChoiceField_TextChange"_s},
        {BindKind::Text, u"FEATOverWhCrit"_s, u"FEATOverWhCritField"_s, u"FEATOverWhCritField_TextChange"_s},
        {BindKind::Text, u"FEATEpicWpnSpec"_s, u"FEATEpicWpnSpecField"_s, u"FEATEpicWpnSpecField_TextChange"_s},
        {BindKind::Text, u"FEATEpicWpnFocus"_s, u"FEATEpicWpnFocusField"_s, u"FEATEpicWpnFocusField_TextChange"_s},
    });
}

BaseitemsPane::~BaseitemsPane() = default;

} // namespace wg
