#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmPickString;
}

namespace wg {

// The text prompt: asks for a non-empty text (string mode) or a whole number
// of at most five digits (integer mode). Each showMessage call shows a new
// modal window and returns once it has closed. Return and Enter push the
// button whose caption is the default-button caption, Cancel first.
class frmPickString : public QDialog {
    Q_OBJECT
public:
    explicit frmPickString(QWidget* parent = nullptr);
    ~frmPickString() override;

    // Integer mode: the accepted number, -1 after Cancel, 0 when closed otherwise.
    // The first two arguments have no effect.
    static qint32 showMessage(const QString& unused, qint32 unusedNumber, const QString& title,
                              const QString& message, const QString& okCaption, const QString& cancelCaption,
                              const QString& defaultButton);
    // String mode: the entered text; empty after Cancel or when closed otherwise.
    static QString showMessage(const QString& unused, const QString& unusedText, const QString& title,
                               const QString& message, const QString& okCaption, const QString& cancelCaption,
                               const QString& defaultButton);

    qint32 returnValueInt = 0;
    QString DefaultButton;
    qint32 intMin = 0;
    QString returnValueStr;
    QString sVariableType;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectHandlers();
    void BtnCancel_Action();
    void BtnOK_Action();
    bool Event_KeyDown(QKeyEvent* event);
    void prepare(const QString& title, const QString& message, const QString& okCaption,
                 const QString& cancelCaption, const QString& defaultButton);

    std::unique_ptr<Ui::frmPickString> ui;
};

} // namespace wg
