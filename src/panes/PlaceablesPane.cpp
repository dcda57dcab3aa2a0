#include "panes/PlaceablesPane.h"

#include "panes/PaneBinder.h"

#include "ui_PlaceablesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

PaneBinding text(const QString& column, BindOptions options = {})
{
    return {BindKind::Text, column, column + u"Field"_s, column + u"Field_TextChange"_s, nullptr, options};
}

PaneBinding box(const QString& column)
{
    return {BindKind::TickBox, column, u"CB"_s + column, u"CB"_s + column + u"_Action"_s};
}

} // namespace

PlaceablesPane::PlaceablesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::PlaceablesPane>())
{
    ui->setupUi(this);
    // Both tab captions come from one text, a carriage return between them.
    const QStringList captions = u"Main\rOther Fields"_s.split(u'\r');
    for (int page = 0; page < captions.size(); ++page)
        ui->TabPanel1->widget(page)->setProperty("tabCaption", captions.at(page));
    ui->TabPanel1->syncTabs();

    PaneBinding strRef{BindKind::TalkTableTriple, u"StrRef"_s, u"StrRefField"_s, u"StrRefField_TextChange"_s,
                       nullptr, {}, u"CBStringRefCustomTlk"_s, u"StringRefFieldPreview"_s,
                       {{u"StrRefField"_s, u"LostFocus"_s, u"StrRefField_LostFocus"_s,
                         [this] { StrRefField_LostFocus(); }},
                        {u"CBStringRefCustomTlk"_s, u"Action"_s, u"CBStringRefCustomTlk_Action"_s,
                         [this] { CBStringRefCustomTlk_Action(); }}}};
    // Ticked exactly for "2": an animated model.
    PaneBinding modelType = box(u"PlaceableModelType"_s);
    modelType.kind = BindKind::ValueBox;
    modelType.value = u"2"_s;
    // In load order.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        text(u"Label"_s, BindOption::RefreshGridRow),
        strRef,
        text(u"NWN2_ModelName"_s),
        text(u"NWN2_Skeleton"_s),
        text(u"AttachedModelName"_s),
        text(u"DefaultDoor"_s),
        text(u"NWN2_LowGore"_s),
        text(u"NWN2_PartsCount"_s),
        text(u"DefaultAccessory"_s),
        text(u"ModelName"_s),
        text(u"LightColor"_s),
        text(u"LightOffsetX"_s),
        text(u"LightOffsetY"_s),
        text(u"LightOffsetZ"_s),
        modelType,
        box(u"Fade"_s),
        box(u"IsAccessory"_s),
        text(u"BodyBag"_s),
        box(u"InterfacePT"_s),
        box(u"BlockLOS"_s),
        text(u"SoundAppType"_s),
        text(u"SELECTION_SIZE"_s),
        text(u"ShadowSize"_s),
        text(u"LowGore"_s),
        text(u"Reflection"_s),
    });
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

PlaceablesPane::~PlaceablesPane() = default;

void PlaceablesPane::StrRefField_LostFocus()
{
    UpdateCustomTLKCheckBoxes();
}

void PlaceablesPane::CBStringRefCustomTlk_Action()
{
    if (bLoading)
        return;
    ToggleTLKCheckBox(ui->StrRefField, ui->CBStringRefCustomTlk->isChecked());
}

void PlaceablesPane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

} // namespace wg
