#include "panes/AppearancePane.h"

#include "panes/CodeTable.h"
#include "panes/PaneBinder.h"
#include "ui_AppearancePane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {
// FootStepTypePopupMenu, column "FOOTSTEPTYPE"
const CodeTable kFootStepType({{u"None"_s, u"-1"_s}, {u"Normal"_s, u"0"_s}, {u"Large"_s, u"1"_s}, {u"Dragon"_s, u"2"_s}, {u"Soft"_s, u"3"_s}, {u"Hoof"_s, u"4"_s}, {u"Hoof Large"_s, u"5"_s}, {u"Beetle"_s, u"6"_s}, {u"Spider"_s, u"7"_s}, {u"Skeleton"_s, u"8"_s}, {u"Leather Wing"_s, u"9"_s}, {u"Feather Wing"_s, u"10"_s}, {u"Lizard"_s, u"11"_s}});
// BodyBagPopupMenu, column "BODY_BAG"
const CodeTable kBodyBag({{u"0 - Default ( **** )"_s, u"0"_s}, {u"1 - Potion ( 194 )"_s, u"1"_s}, {u"2 - Scroll ( 195 )"_s, u"2"_s}, {u"3 - Treasure ( 196 )"_s, u"3"_s}, {u"4 - Body ( 198 )"_s, u"4"_s}, {u"5 - Bones ( 199 )"_s, u"5"_s}, {u"6 - Pouch ( 200 )"_s, u"6"_s}});
// ModelTypePopupMenu, column "MODELTYPE"
const CodeTable kModelType({{u"P  - Player"_s, u"P"_s}, {u"S  - Simple Animation set ( simpler creatures )"_s, u"S"_s}, {u"F  - Full animation set ( humans with animations )"_s, u"F"_s}, {u"FW - Full, enable Wing node (Succubus, Kobolds)"_s, u"FW"_s}, {u"FT - Full, enable Tail node (lizardfolk aka Old Ones)"_s, u"FT"_s}, {u"FWT - Full ( With Wing and Tail nodes )"_s, u"FWT"_s}, {u"L  - Large size (giants, ogres)"_s, u"L"_s}});
// BloodTypePopupMenu, column "NWN2_BLOODTYPE"
const CodeTable kBloodType({{u"None"_s, u"0"_s}, {u"Red"_s, u"1"_s}, {u"Black"_s, u"2"_s}, {u"Green"_s, u"3"_s}, {u"Yellow"_s, u"4"_s}, {u"Dust"_s, u"5"_s}, {u"Metal"_s, u"6"_s}, {u"Wood"_s, u"7"_s}, {u"Stone"_s, u"8"_s}});
// MoveRatePopupMenu, column "MOVERATE"
const CodeTable kMoveRate({{u"Very Slow"_s, u"VSLOW"_s}, {u"Slow"_s, u"SLOW"_s}, {u"Normal"_s, u"NORM"_s}, {u"Fast"_s, u"FAST"_s}, {u"Very Fast"_s, u"VFAST"_s}});
// SizeCategoryPopupMenu, column "SIZECATEGORY"
const CodeTable kSizeCategory({{u"Invalid"_s, u"0"_s}, {u"Tiny (-2 attack, +2 AC)"_s, u"1"_s}, {u"Small (-1, +1)"_s, u"2"_s}, {u"Medium (0 modifiers)"_s, u"3"_s}, {u"Large (+1, -1)"_s, u"4"_s}, {u"Huge (+2, -2)"_s, u"5"_s}});
// PercDistPopupMenu, column "PERCEPTIONDIST"
const CodeTable kPercDist({{u"Spell Range Personal"_s, u"0"_s}, {u"Spell Range Touch"_s, u"1"_s}, {u"Spell Range Short"_s, u"2"_s}, {u"Spell Range Medium"_s, u"3"_s}, {u"Spell Range Long"_s, u"4"_s}, {u"Weapon Range Short"_s, u"5"_s}, {u"Weapon Range Medium"_s, u"6"_s}, {u"Weapon Range Long"_s, u"7"_s}, {u"Perception Range Short"_s, u"8"_s}, {u"Perception Range Medium"_s, u"9"_s}, {u"Perception Range Long"_s, u"10"_s}, {u"Perception Range Default"_s, u"11"_s}, {u"Perception Range Player"_s, u"12"_s}, {u"Perception Range Combat"_s, u"13"_s}, {u"Spell Range Infinite"_s, u"14"_s}, {u"Percep Range Minimum"_s, u"15"_s}, {u"Percep Range Maximum"_s, u"16"_s}});
} // namespace

const CodeTable* AppearancePane::codesOf(const QString& control)
{
    static const QHash<QString, const CodeTable*> tables{
        {u"BloodTypePopupMenu"_s, &kBloodType}, {u"ModelTypePopupMenu"_s, &kModelType},
        {u"MoveRatePopupMenu"_s, &kMoveRate},   {u"SizeCategoryPopupMenu"_s, &kSizeCategory},
        {u"FootStepTypePopupMenu"_s, &kFootStepType}, {u"BodyBagPopupMenu"_s, &kBodyBag},
        {u"PercDistPopupMenu"_s, &kPercDist}};
    return tables.value(control);
}

AppearancePane::AppearancePane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::AppearancePane>())
{
    ui->setupUi(this);
    // In the order rows are loaded; the label edit shows the new label in the
    // grid at once, every other edit reaches the grid when the row is saved.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        {BindKind::Text, u"LABEL"_s, u"LABELField"_s, u"LABELField_TextChange"_s, nullptr, BindOption::RefreshGridRow},
        {BindKind::TalkTableTriple, u"STRING_REF"_s, u"STRING_REFField"_s, u"STRING_REFField_TextChange"_s, nullptr, {}, u"CBStringRefCustomTlk"_s,
         u"StringRefFieldPreview"_s,
         {{u"STRING_REFField"_s, u"LostFocus"_s, u"STRING_REFField_LostFocus"_s, [this] { STRING_REFField_LostFocus(); }},
          {u"CBStringRefCustomTlk"_s, u"Action"_s, u"CBStringRefCustomTlk_Action"_s,
           [this] { CBStringRefCustomTlk_Action(); }}}},
        {BindKind::Text, u"NWN2_Scale_X"_s, u"NWN2_Scale_XField"_s, u"NWN2_Scale_XField_TextChange"_s},
        {BindKind::Text, u"NWN2_Scale_Y"_s, u"NWN2_Scale_YField"_s, u"NWN2_Scale_YField_TextChange"_s},
        {BindKind::Text, u"NWN2_Scale_Z"_s, u"NWN2_Scale_ZField"_s, u"NWN2_Scale_ZField_TextChange"_s},
        {BindKind::Text, u"AnimationSpeed"_s, u"AnimationSpeedField"_s, u"AnimationSpeedField_TextChange"_s},
        {BindKind::Text, u"NWN2_Model_Body"_s, u"NWN2_Model_BodyField"_s, u"NWN2_Model_BodyField_TextChange"_s},
        {BindKind::Text, u"NWN2_Model_Helm"_s, u"NWN2_Model_HelmField"_s, u"NWN2_Model_HelmField_TextChange"_s},
        {BindKind::Text, u"NWN2_Model_Head"_s, u"NWN2_Model_HeadField"_s, u"NWN2_Model_HeadField_TextChange"_s},
        {BindKind::Text, u"NWN2_Model_Hair"_s, u"NWN2_Model_HairField"_s, u"NWN2_Model_HairField_TextChange"_s},
        {BindKind::Text, u"NWN2_Head_Skeleton"_s, u"NWN2_Head_SkeletonField"_s, u"NWN2_Head_SkeletonField_TextChange"_s},
        {BindKind::Text, u"NWN2_Skeleton_File"_s, u"NWN2_Skeleton_FileField"_s, u"NWN2_Skeleton_FileField_TextChange"_s},
        {BindKind::Text, u"NWN2_AccessorySize"_s, u"NWN2_AccessorySizeField"_s, u"NWN2_AccessorySizeField_TextChange"_s},
        {BindKind::Text, u"NWN2_AccessoryType"_s, u"NWN2_AccessoryTypeField"_s, u"NWN2_AccessoryTypeField_TextChange"_s},
        {BindKind::Text, u"NAME"_s, u"NAMEField"_s, u"NAMEField_TextChange"_s},
        {BindKind::Text, u"RACE"_s, u"RACEField"_s, u"RACEField_TextChange"_s},
        {BindKind::Text, u"ENVMAP"_s, u"ENVMAPField"_s, u"ENVMAPField_TextChange"_s},
        {BindKind::Text, u"WEAPONVISUALSCALE"_s, u"WEAPONVISUALSCALEField"_s, u"WEAPONVISUALSCALEField_TextChange"_s},
        {BindKind::Text, u"WEAPONATTACKDISTANCESCALE"_s, u"WEAPONATTACKDISTANCESCALEField"_s, u"WEAPONATTACKDISTANCESCALEField_TextChange"_s},
        {BindKind::Text, u"WING_TAIL_SCALE"_s, u"WING_TAIL_SCALEField"_s, u"WING_TAIL_SCALEField_TextChange"_s},
        {BindKind::Text, u"HELMET_SCALE_M"_s, u"HELMET_SCALE_MField"_s, u"HELMET_SCALE_MField_TextChange"_s},
        {BindKind::Text, u"HELMET_SCALE_F"_s, u"HELMET_SCALE_FField"_s, u"HELMET_SCALE_FField_TextChange"_s},
        {BindKind::Text, u"WALKDIST"_s, u"WALKDISTField"_s, u"WALKDISTField_TextChange"_s},
        {BindKind::Text, u"RUNDIST"_s, u"RUNDISTField"_s, u"RUNDISTField_TextChange"_s},
        {BindKind::Text, u"PERSPACE"_s, u"PERSPACEField"_s, u"PERSPACEField_TextChange"_s},
        {BindKind::Text, u"CREPERSPACE"_s, u"CREPERSPACEField"_s, u"CREPERSPACEField_TextChange"_s},
        {BindKind::Text, u"HEIGHT"_s, u"HEIGHTField"_s, u"HEIGHTField_TextChange"_s},
        {BindKind::Text, u"HITDIST"_s, u"HITDISTField"_s, u"HITDISTField_TextChange"_s},
        {BindKind::Text, u"PREFATCKDIST"_s, u"PREFATCKDISTField"_s, u"PREFATCKDISTField_TextChange"_s},
        {BindKind::Text, u"TARGETHEIGHT"_s, u"TARGETHEIGHTField"_s, u"TARGETHEIGHTField_TextChange"_s},
        {BindKind::Text, u"RACIALTYPE"_s, u"RACIALTYPEField"_s, u"RACIALTYPEField_TextChange"_s},
        {BindKind::Text, u"PORTRAIT"_s, u"PORTRAITField"_s, u"PORTRAITField_TextChange"_s},
        {BindKind::Text, u"SOUNDAPPTYPE"_s, u"SOUNDAPPTYPEField"_s, u"SOUNDAPPTYPEField_TextChange"_s},
        {BindKind::Text, u"HEAD_ARC_H"_s, u"HEAD_ARC_HField"_s, u"HEAD_ARC_HField_TextChange"_s},
        {BindKind::Text, u"HEAD_ARC_V"_s, u"HEAD_ARC_VField"_s, u"HEAD_ARC_VField_TextChange"_s},
        {BindKind::Text, u"HEAD_NAME"_s, u"HEAD_NAMEField"_s, u"HEAD_NAMEField_TextChange"_s},
        {BindKind::Text, u"SELECTION_SIZE"_s, u"SELECTION_SIZEField"_s, u"SELECTION_SIZEField_TextChange"_s},
        {BindKind::Text, u"SEF"_s, u"SEFField"_s, u"SEFField_TextChange"_s},
        {BindKind::Text, u"Segments"_s, u"SegmentsField"_s, u"SegmentsField_TextChange"_s},
        {BindKind::TickBox, u"BodyType"_s, u"CBBodyType"_s, u"CBBodyType_Action"_s},
        {BindKind::TickBox, u"ToolsetUseStubModel"_s, u"CBToolsetUseStubModel"_s, u"CBToolsetUseStubModel_Action"_s},
        {BindKind::TickBox, u"SELECTION_CAPSULE"_s, u"CBSelectionCapsule"_s, u"CBSelectionCapsule_Action"_s},
        {BindKind::TickBox, u"ABORTONPARRY"_s, u"CBAbortOnParry"_s, u"CBAbortOnParry_Action"_s},
        {BindKind::CodePopup, u"NWN2_BLOODTYPE"_s, u"BloodTypePopupMenu"_s, u"BloodTypePopupMenu_Change"_s, &kBloodType},
        {BindKind::CodePopup, u"MODELTYPE"_s, u"ModelTypePopupMenu"_s, u"ModelTypePopupMenu_Change"_s, &kModelType},
        {BindKind::CodePopup, u"MOVERATE"_s, u"MoveRatePopupMenu"_s, u"MoveRatePopupMenu_Change"_s, &kMoveRate},
        {BindKind::CodePopup, u"SIZECATEGORY"_s, u"SizeCategoryPopupMenu"_s, u"SizeCategoryPopupMenu_Change"_s, &kSizeCategory},
        {BindKind::CodePopup, u"FOOTSTEPTYPE"_s, u"FootStepTypePopupMenu"_s, u"FootStepTypePopupMenu_Change"_s, &kFootStepType},
        {BindKind::CodePopup, u"BODY_BAG"_s, u"BodyBagPopupMenu"_s, u"BodyBagPopupMenu_Change"_s, &kBodyBag},
        {BindKind::CodePopup, u"PERCEPTIONDIST"_s, u"PercDistPopupMenu"_s, u"PercDistPopupMenu_Change"_s, &kPercDist},
        {BindKind::TickBox, u"HASLEGS"_s, u"CBHasLegs"_s, u"CBHasLegs_Action"_s},
        {BindKind::TickBox, u"HASARMS"_s, u"CBHasArms"_s, u"CBHasArms_Action"_s},
        {BindKind::TickBox, u"HEADTRACK"_s, u"CBHeadTrack"_s, u"CBHeadTrack_Action"_s},
        {BindKind::TickBox, u"TARGETABLE"_s, u"CBTargetable"_s, u"CBTargetable_Action"_s},
    });
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

AppearancePane::~AppearancePane() = default;

void AppearancePane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

void AppearancePane::STRING_REFField_LostFocus()
{
    UpdateCustomTLKCheckBoxes();
}

void AppearancePane::CBStringRefCustomTlk_Action()
{
    if (bLoading)
        return;
    ToggleTLKCheckBox(ui->STRING_REFField, ui->CBStringRefCustomTlk->isChecked());
}

} // namespace wg
