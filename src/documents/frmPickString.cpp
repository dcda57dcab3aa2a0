/*
 * Runs one modal prompt in two modes over a form that holds both a text field and a digit field.
 * Each showMessage overload shows one field, hides the other, sets sVariableType and blocks in
 * exec(). BtnOK_Action branches on that string to choose which field to check and which result to
 * fill. Once the window has closed, the overload returns the result member of its own mode.
 */
#include "documents/frmPickString.h"

#include "ui_frmPickString.h"

#include "documents/PromptKeys.h"
#include "platform/DialogService.h"
#include "platform/gui/DialogOwner.h"
#include "platform/gui/SystemBeep.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/WindowTitle.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace wg {

frmPickString::frmPickString(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmPickString>())
{
    ui->setupUi(this);
    // At most five ASCII digits can be typed, so 99999 is the highest entry. The field is the
    // validator's parent and frees it.
    ui->EditNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), ui->EditNumber));
    connectHandlers();
}

// The Ui type is complete only in this source file, and unique_ptr needs that to delete it.
frmPickString::~frmPickString() = default;

void frmPickString::connectHandlers()
{
    connectHandler(ui->BtnCancel, &QPushButton::clicked, this, &frmPickString::BtnCancel_Action);
    connectHandler(ui->BtnOK, &QPushButton::clicked, this, &frmPickString::BtnOK_Action);
}

// Fills what both modes share. The visible field and sVariableType are left to the caller, which
// must set them before exec().
void frmPickString::prepare(const QString& title, const QString& message, const QString& okCaption,
                            const QString& cancelCaption, const QString& defaultButton)
{
    setWindowTitle(WindowTitle::literal(DialogSubject::titleFor(parentWidget(), title)));
    ui->StaticMessage->setText(message);
    ui->BtnCancel->setText(cancelCaption);
    ui->BtnOK->setText(okCaption);
    DefaultButton = defaultButton;
}

// The type of the second argument selects the overload: a qint32 leads here, a QString to the text
// form.
qint32 frmPickString::showMessage(const QString&, qint32, const QString& title, const QString& message,
                                  const QString& okCaption, const QString& cancelCaption,
                                  const QString& defaultButton)
{
    frmPickString window(DialogOwner::subjectWindow());
    window.ui->EditString->setVisible(false);
    window.ui->EditNumber->setVisible(true);
    window.prepare(title, message, okCaption, cancelCaption, defaultButton);
    window.sVariableType = QStringLiteral("integer");
    window.exec();
    return window.returnValueInt;
}

QString frmPickString::showMessage(const QString&, const QString&, const QString& title, const QString& message,
                                   const QString& okCaption, const QString& cancelCaption,
                                   const QString& defaultButton)
{
    frmPickString window(DialogOwner::subjectWindow());
    window.ui->EditString->setVisible(true);
    window.ui->EditNumber->setVisible(false);
    window.prepare(title, message, okCaption, cancelCaption, defaultButton);
    window.sVariableType = QStringLiteral("string");
    window.exec();
    return window.returnValueStr;
}

void frmPickString::BtnCancel_Action()
{
    // Sets both results, so Cancel need not look at the mode. An empty text cannot be mistaken for
    // an accepted one, since OK refuses it.
    returnValueStr.clear();
    returnValueInt = -1;
    close();
}

void frmPickString::BtnOK_Action()
{
    if (sVariableType.compare(u"integer", Qt::CaseInsensitive) == 0) {
        const qint64 value = ui->EditNumber->text().toLongLong();  // empty counts as 0
        // showMessage keeps the default minimum of 0, so an empty field is accepted there and
        // returns 0.
        if (value < intMin) {
            ui->EditNumber->setText(QString::number(intMin));
            SystemBeep::beep();
            return;
        }
        returnValueInt = static_cast<qint32>(value);
        close();
    } else if (sVariableType.compare(u"string", Qt::CaseInsensitive) == 0) {
        // Only a text of length zero is refused; a single blank counts as content and is returned
        // as typed.
        if (ui->EditString->text().isEmpty()) {
            SystemBeep::beep();
            return;
        }
        returnValueStr = ui->EditString->text();
        close();
    }
}

bool frmPickString::Event_KeyDown(QKeyEvent* event)
{
    return PromptKeys::pushDefaultButton(event, ui->BtnCancel, ui->BtnOK, DefaultButton);
}

void frmPickString::keyPressEvent(QKeyEvent* event)
{
    // The default button gets the key first; QDialog sees it only when both helpers return false.
    if (Event_KeyDown(event) || PromptKeys::ignoreUnboundKey(event))
        return;
    QDialog::keyPressEvent(event);
}

} // namespace wg
