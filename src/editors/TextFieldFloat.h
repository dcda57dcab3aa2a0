#pragma once

#include <QLineEdit>

#include <functional>

namespace wg {

// A single-line field holding one decimal number, as the numeric fields of
// the camera and server settings windows use it.
//
//  - Keys: only digits, one "." (not into an empty field) and control keys
//    (editing, movement, shortcuts) reach the text; anything else (minus,
//    blanks, letters, a second ".", forward delete) is swallowed.
//  - ValidateField reads the number the text begins with (NumberText::Val),
//    holds it between the limits (maximum first, then minimum) and writes it
//    back in plain form (NumberText::Str) when the text differs.
//  - It validates on every change of the text while the field has no focus
//    (text set by code, a drop), before TextChange is raised, and when the
//    focus leaves; typing is not validated until then.
//
// A limit is a fixed number (0: none) or the number another field shows; the
// linked fields are siblings in the same window, which owns them all, so the
// links are not owning and never outlive their targets.
class TextFieldFloat : public QLineEdit {
    Q_OBJECT
public:
    explicit TextFieldFloat(QWidget* parent = nullptr);

    // The upper limit while no maximum field is linked (0: none); a
    // validation with a linked field overwrites it with that field's number.
    double maxValue = 0;
    // The lower limit, as maxValue.
    double minValue = 0;
    QLineEdit* maxValueField = nullptr; ///< not owned: a sibling control
    QLineEdit* minValueField = nullptr; ///< not owned: a sibling control
    // True while the field has the keyboard focus. (Hides QWidget::hasFocus
    // on purpose: it is the field's own record, set before GotFocus is
    // raised and cleared before the focus-out validation.)
    bool hasFocus = false;

    // The owner's answer to a key that passed the filter: true swallows it.
    std::function<bool(const QString& key)> KeyDown;

    void ValidateField();

Q_SIGNALS:
    // Every change of the text, after the validation that it triggered.
    void TextChange();
    void GotFocus();
    // After the focus-out validation.
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace wg
