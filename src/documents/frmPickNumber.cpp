/*
 * Runs a modal prompt in a window that lives only for one showMessage call. That call fills the
 * controls and the public fields, then blocks in exec(); a button handler writes returnValue and
 * calls close(), which ends exec(), and the result is read after that. The minimum and the default
 * caption travel in those fields too, so they must be set before exec().
 */
#include "documents/frmPickNumber.h"

#include "ui_frmPickNumber.h"

#include "documents/PromptKeys.h"
#include "platform/DialogService.h"
#include "platform/gui/DialogOwner.h"
#include "platform/gui/SystemBeep.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/WindowTitle.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace wg {

frmPickNumber::frmPickNumber(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmPickNumber>())
{
    ui->setupUi(this);
    // Five digits at most, as the field's mask allows.
    ui->EditNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), ui->EditNumber));
    connectHandlers();
}

// Defaulted here and not in the header, because unique_ptr needs the complete Ui type to delete
// it.
frmPickNumber::~frmPickNumber() = default;

void frmPickNumber::connectHandlers()
{
    connectHandler(ui->BtnCancel, &QPushButton::clicked, this, &frmPickNumber::BtnCancel_Action);
    connectHandler(ui->BtnOK, &QPushButton::clicked, this, &frmPickNumber::BtnOK_Action);
}

qint32 frmPickNumber::showMessage(qint32, qint32 minimum, const QString& title, const QString& message,
                                  const QString& okCaption, const QString& cancelCaption,
                                  const QString& defaultButton)
{
    // On the window it is about, titled with its name, as every question.
    frmPickNumber window(DialogOwner::subjectWindow());
    window.intMin = minimum;
    // With a minimum of 0 or less the field is left as the form made it; an empty field then
    // passes as 0.
    if (minimum > 0)
        window.ui->EditNumber->setText(QString::number(minimum));
    window.setWindowTitle(WindowTitle::literal(DialogSubject::titleFor(window.parentWidget(), title)));
    window.ui->StaticMessage->setText(message);
    window.ui->BtnCancel->setText(cancelCaption);
    window.ui->BtnOK->setText(okCaption);
    window.DefaultButton = defaultButton;
    window.exec();
    return window.returnValue;
}

void frmPickNumber::BtnCancel_Action()
{
    // The validator admits only digits, so -1 cannot be a typed number.
    returnValue = -1;
    close();
}

void frmPickNumber::BtnOK_Action()
{
    const qint64 value = ui->EditNumber->text().toLongLong();  // empty counts as 0
    // Too small a number keeps the window open: with a minimum of 10, an entry of 7 becomes 10 and
    // OK must be pushed again.
    if (value < intMin) {
        ui->EditNumber->setText(QString::number(intMin));
        SystemBeep::beep();
        return;
    }
    returnValue = static_cast<qint32>(value);
    close();
}

bool frmPickNumber::Event_KeyDown(QKeyEvent* event)
{
    return PromptKeys::pushDefaultButton(event, ui->BtnCancel, ui->BtnOK, DefaultButton);
}

void frmPickNumber::keyPressEvent(QKeyEvent* event)
{
    // A true from either helper ends the handling, so QDialog's own key handling sees only the
    // keys that both let through.
    if (Event_KeyDown(event) || PromptKeys::ignoreUnboundKey(event))
        return;
    QDialog::keyPressEvent(event);
}

} // namespace wg
