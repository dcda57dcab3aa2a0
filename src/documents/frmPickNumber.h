#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmPickNumber;
}

namespace wg {

// The number prompt: asks for a whole number of at most five digits that is
// not below a minimum. Each showMessage call shows a new modal window and
// returns once it has closed. Return and Enter push the button whose caption
// is the default-button caption (letter case ignored), Cancel first.
class frmPickNumber : public QDialog {
    Q_OBJECT
public:
    explicit frmPickNumber(QWidget* parent = nullptr);
    ~frmPickNumber() override;

    // The accepted number, -1 after Cancel, 0 when the window was closed otherwise.
    // The first argument has no effect.
    static qint32 showMessage(qint32 unused, qint32 minimum, const QString& title, const QString& message,
                              const QString& okCaption, const QString& cancelCaption,
                              const QString& defaultButton);

    qint32 returnValue = 0;
    QString DefaultButton;
    qint32 intMin = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectHandlers();
    void BtnCancel_Action();
    void BtnOK_Action();
    bool Event_KeyDown(QKeyEvent* event);

    std::unique_ptr<Ui::frmPickNumber> ui;
};

} // namespace wg
