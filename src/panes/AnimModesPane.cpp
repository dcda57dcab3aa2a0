#include "panes/AnimModesPane.h"

#include "ui_AnimModesPane.h"

#include "formats/TwoDayer.h"
#include "platform/HandlerGuard.h"

namespace wg {

AnimModesPane::AnimModesPane(QWidget* parent) : ContainerPane(parent), ui(std::make_unique<Ui::AnimModesPane>())
{
    ui->setupUi(this);
    connectHandlers();
}

AnimModesPane::~AnimModesPane() = default;

void AnimModesPane::connectHandlers()
{
    connectHandler(ui->LABELField, &QLineEdit::textChanged, this, &AnimModesPane::LABELField_TextChange);
    connectHandler(ui->RangeStartField, &QLineEdit::textChanged, this, &AnimModesPane::RangeStartField_TextChange);
    connectHandler(ui->ActionModeField, &QLineEdit::textChanged, this, &AnimModesPane::ActionModeField_TextChange);
    connectHandler(ui->StartScriptField, &QLineEdit::textChanged, this, &AnimModesPane::StartScriptField_TextChange);
    connectHandler(ui->StopScriptField, &QLineEdit::textChanged, this, &AnimModesPane::StopScriptField_TextChange);
    connectHandler(ui->CBRemoved, &QCheckBox::toggled, this, &AnimModesPane::CBRemoved_Action);
}

QLineEdit* AnimModesPane::field(const QString& objectName) const { return findChild<QLineEdit*>(objectName); }
QCheckBox* AnimModesPane::removedBox() const { return ui->CBRemoved; }

void AnimModesPane::LoadDataRows(qint32 row)
{
    if (!Base2DA)
        return;
    bLoading = true;
    iCurentRow = row;
    ui->RowField->setText(Base2DA->getValue(row, 0, true));
    ui->LABELField->setText(Base2DA->getValue(row, QStringLiteral("LABEL"), true));
    ui->RangeStartField->setText(Base2DA->getValue(row, QStringLiteral("RangeStart"), true));
    ui->ActionModeField->setText(Base2DA->getValue(row, QStringLiteral("ActionMode"), true));
    ui->StartScriptField->setText(Base2DA->getValue(row, QStringLiteral("StartScript"), true));
    ui->StopScriptField->setText(Base2DA->getValue(row, QStringLiteral("StopScript"), true));
    ui->CBRemoved->setChecked(Base2DA->getValue(row, QStringLiteral("REMOVED"), true) == QStringLiteral("1"));
    bLoading = false;
}

void AnimModesPane::LABELField_TextChange()
{
    if (!bLoading)
        Save2daValue(QStringLiteral("LABEL"), ui->LABELField->text());
}

void AnimModesPane::RangeStartField_TextChange()
{
    if (!bLoading)
        Save2daValue(QStringLiteral("RangeStart"), ui->RangeStartField->text());
}

void AnimModesPane::ActionModeField_TextChange()
{
    if (!bLoading)
        Save2daValue(QStringLiteral("ActionMode"), ui->ActionModeField->text());
}

void AnimModesPane::StartScriptField_TextChange()
{
    if (!bLoading)
        Save2daValue(QStringLiteral("StartScript"), ui->StartScriptField->text());
}

void AnimModesPane::StopScriptField_TextChange()
{
    if (!bLoading)
        Save2daValue(QStringLiteral("StopScript"), ui->StopScriptField->text());
}

void AnimModesPane::CBRemoved_Action()
{
    if (!bLoading)
        Save2daValue(QStringLiteral("REMOVED"), ui->CBRemoved->isChecked());
}

} // namespace wg
