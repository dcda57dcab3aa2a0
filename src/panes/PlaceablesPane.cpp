/*
 * Builds a two-tab form and describes it to the base class as a binding table, after which loads
 * and plain edits run through the binder. Only the string reference needs code of its own here:
 * leaving its field, or finishing a load, brings the box and the preview in line with the text,
 * and clicking the box converts the text.
 */
#include "panes/PlaceablesPane.h"

#include "panes/PaneBinder.h"

#include "ui_PlaceablesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

PlaceablesPane::PlaceablesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::PlaceablesPane>())
{
    // Comes first because bind() looks the controls up by the object names that the form gives
    // them.
    ui->setupUi(this);
    // Both tab captions come from one text, a carriage return between them.
    const QStringList captions = u"Main\rOther Fields"_s.split(u'\r');
    // The split gives "Main" for page 0 and "Other Fields" for page 1, so the form must have at
    // least two pages, in this order.
    for (int page = 0; page < captions.size(); ++page)
        ui->TabPanel1->widget(page)->setProperty("tabCaption", captions.at(page));
    ui->TabPanel1->syncTabs();

    // Written out by hand because the names do not follow talkTableTriple(): that would look for a
    // preview called "StrRefFieldPreview". The options are empty too, so focus-out and box clicks
    // run only the members listed here, without the extra column writes that talkTableTriple()
    // asks for.
    PaneBinding strRef{BindKind::TalkTableTriple, u"StrRef"_s, u"StrRefField"_s, u"StrRefField_TextChange"_s,
                       nullptr, {}, u"CBStringRefCustomTlk"_s, u"StringRefFieldPreview"_s,
                       {{u"StrRefField"_s, u"LostFocus"_s, u"StrRefField_LostFocus"_s,
                         [this] { StrRefField_LostFocus(); }},
                        {u"CBStringRefCustomTlk"_s, u"Action"_s, u"CBStringRefCustomTlk_Action"_s,
                         [this] { CBStringRefCustomTlk_Action(); }}}};
    // Ticked exactly for "2": an animated model.
    PaneBinding modelType = tickBoxBinding(u"PlaceableModelType"_s);
    // Only the kind and the value differ from a usual tick box; the control stays
    // "CBPlaceableModelType". As a plain TickBox it would show a "2" as clear and write "1" when
    // ticked.
    modelType.kind = BindKind::ValueBox;
    modelType.value = u"2"_s;
    // In load order.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        textFieldBinding(u"Label"_s, BindOption::RefreshGridRow),
        strRef,
        textFieldBinding(u"NWN2_ModelName"_s),
        textFieldBinding(u"NWN2_Skeleton"_s),
        textFieldBinding(u"AttachedModelName"_s),
        textFieldBinding(u"DefaultDoor"_s),
        textFieldBinding(u"NWN2_LowGore"_s),
        textFieldBinding(u"NWN2_PartsCount"_s),
        textFieldBinding(u"DefaultAccessory"_s),
        textFieldBinding(u"ModelName"_s),
        textFieldBinding(u"LightColor"_s),
        textFieldBinding(u"LightOffsetX"_s),
        textFieldBinding(u"LightOffsetY"_s),
        textFieldBinding(u"LightOffsetZ"_s),
        modelType,
        tickBoxBinding(u"Fade"_s),
        tickBoxBinding(u"IsAccessory"_s),
        textFieldBinding(u"BodyBag"_s),
        tickBoxBinding(u"InterfacePT"_s),
        tickBoxBinding(u"BlockLOS"_s),
        textFieldBinding(u"SoundAppType"_s),
        textFieldBinding(u"SELECTION_SIZE"_s),
        textFieldBinding(u"ShadowSize"_s),
        textFieldBinding(u"LowGore"_s),
        textFieldBinding(u"Reflection"_s),
    });
    // Must follow bind(), which creates the binder that binder() dereferences.
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

// Defined here because std::unique_ptr needs the complete Ui::PlaceablesPane to delete it, and the
// header only declares that type.
PlaceablesPane::~PlaceablesPane() = default;

void PlaceablesPane::StrRefField_LostFocus()
{
    UpdateCustomTLKCheckBoxes();
}

void PlaceablesPane::CBStringRefCustomTlk_Action()
{
    // A box that changes while a row is being filled must not convert the reference just loaded.
    if (bLoading)
        return;
    ToggleTLKCheckBox(ui->StrRefField, ui->CBStringRefCustomTlk->isChecked());
}

void PlaceablesPane::UpdateCustomTLKCheckBoxes()
{
    // The binder passes the field, box and preview of the `strRef` row back to updateTalkTable()
    // of the base class.
    binder().updateTalkTables();
}

} // namespace wg
