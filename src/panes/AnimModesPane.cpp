#include "panes/AnimModesPane.h"

#include "ui_AnimModesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

AnimModesPane::AnimModesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::AnimModesPane>())
{
    ui->setupUi(this);
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        {BindKind::Text, u"LABEL"_s, u"LABELField"_s, u"LABELField_TextChange"_s},
        {BindKind::Text, u"RangeStart"_s, u"RangeStartField"_s, u"RangeStartField_TextChange"_s},
        {BindKind::Text, u"ActionMode"_s, u"ActionModeField"_s, u"ActionModeField_TextChange"_s},
        {BindKind::Text, u"StartScript"_s, u"StartScriptField"_s, u"StartScriptField_TextChange"_s},
        {BindKind::Text, u"StopScript"_s, u"StopScriptField"_s, u"StopScriptField_TextChange"_s},
        {BindKind::TickBox, u"REMOVED"_s, u"CBRemoved"_s, u"CBRemoved_Action"_s},
    });
}

AnimModesPane::~AnimModesPane() = default;

QLineEdit* AnimModesPane::field(const QString& objectName) const
{
    return findChild<QLineEdit*>(objectName);
}

QCheckBox* AnimModesPane::removedBox() const
{
    return ui->CBRemoved;
}

} // namespace wg
