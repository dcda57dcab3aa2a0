#pragma once

#include <QLineEdit>

namespace wg {

// A single-line field that shows which key was pressed in it: every key
// press replaces the whole text with the key's decimal character code ("a"
// 97, backspace 8, forward delete 127) and never reaches the text itself.
// Text that arrives otherwise (a paste through the menu, a drop, code) stays
// as it arrives: ValidateField does nothing. It keeps the numeric field's
// frame (limits, focus record, TextChange/GotFocus/LostFocus) so windows can
// hold it like one; the limits are not used.
class TextFieldKeyMapper : public QLineEdit {
    Q_OBJECT
public:
    explicit TextFieldKeyMapper(QWidget* parent = nullptr);

    double maxValue = 0;                ///< not used
    double minValue = 0;                ///< not used
    QLineEdit* maxValueField = nullptr; ///< not used; not owned
    QLineEdit* minValueField = nullptr; ///< not used; not owned
    // True while the field has the keyboard focus (hides QWidget::hasFocus
    // on purpose, as in TextFieldFloat).
    bool hasFocus = false;

    void ValidateField() {}

    // The character code the field shows for a key press: the first
    // character of its text, or the control character of a key that carries
    // none (arrows 28-31, home 1, end 4, page up 11, page down 12, delete
    // 127, function keys 16); -1 for keys that are no key press of their own
    // (Shift, Control and the other modifiers).
    [[nodiscard]] static int keyCode(int key, const QString& text);

Q_SIGNALS:
    void TextChange();
    void GotFocus();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace wg
