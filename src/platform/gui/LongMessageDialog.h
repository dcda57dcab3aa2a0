#pragma once

#include "platform/DialogService.h"

#include <QDialog>

#include <memory>

class QAbstractButton;
class QPlainTextEdit;
namespace Ui {
class LongMessageDialog;
}

namespace wg {

// A message a message box cannot show whole: one too tall for the screen (an
// export's report of many lines), or one with a word wider than the box (a
// long file name or path). The text sits in a read-only field that breaks a
// line inside a word too long for it and scrolls; its text can be selected
// and copied; a request's explanation follows the message in it. The dialog
// is as wide as the screen allows and as tall as its text needs, at most two thirds of
// the screen's available height. Buttons and icon as a message box's.
class LongMessageDialog final : public QDialog {
    Q_OBJECT
public:
    LongMessageDialog(const MessageDialogRequest& request, QWidget* parent);
    ~LongMessageDialog() override;
    LongMessageDialog(const LongMessageDialog&) = delete;
    LongMessageDialog& operator=(const LongMessageDialog&) = delete;

    // The button the user closed the dialog with.
    [[nodiscard]] DialogButton answer() const;
    [[nodiscard]] QPlainTextEdit* messageField() const;

private:
    std::unique_ptr<Ui::LongMessageDialog> ui;
    QAbstractButton* m_action = nullptr;
    QAbstractButton* m_alternate = nullptr;
    QAbstractButton* m_clicked = nullptr;
};

} // namespace wg
