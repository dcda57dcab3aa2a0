#include "editors/TextFieldFloat.h"

#include "editors/NumberText.h"
#include "platform/HandlerGuard.h"

#include <QKeyEvent>

namespace wg {

TextFieldFloat::TextFieldFloat(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus)
            ValidateField();
        Q_EMIT TextChange();
    });
}

void TextFieldFloat::ValidateField()
{
    double value = NumberText::Val(text());
    if (maxValueField != nullptr) {
        maxValue = NumberText::Val(maxValueField->text());
        if (value > maxValue)
            value = maxValue;
    } else if (maxValue != 0 && value > maxValue) {
        value = maxValue;
    }
    if (minValueField != nullptr) {
        minValue = NumberText::Val(minValueField->text());
        if (value < minValue)
            value = minValue;
    } else if (minValue != 0 && value < minValue) {
        value = minValue;
    }
    const QString plain = NumberText::Str(value);
    // Text already in plain form is left alone, so a validation never loops.
    if (plain.compare(text(), Qt::CaseInsensitive) != 0)
        setText(plain);
}

void TextFieldFloat::keyPressEvent(QKeyEvent* event)
{
    const QString key = event->text();
    bool passes = false;
    if (event->key() == Qt::Key_Delete) {
        passes = false; // forward delete (character 127) is refused
    } else if (key.isEmpty()) {
        passes = true; // movement and function keys carry no character
    } else if (key.size() == 1) {
        const char16_t c = key.at(0).unicode();
        if (c >= u'0' && c <= u'9')
            passes = true;
        else if (c == u'.')
            passes = !text().isEmpty() && !text().contains(u'.');
        else
            passes = c < 32;
    }
    if (!passes) {
        event->accept();
        return;
    }
    bool swallowed = false;
    if (KeyDown)
        runGuarded([&] { swallowed = KeyDown(key); });
    if (swallowed) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextFieldFloat::focusInEvent(QFocusEvent* event)
{
    hasFocus = true;
    QLineEdit::focusInEvent(event);
    Q_EMIT GotFocus();
}

void TextFieldFloat::focusOutEvent(QFocusEvent* event)
{
    hasFocus = false;
    QLineEdit::focusOutEvent(event);
    ValidateField();
    Q_EMIT LostFocus();
}

} // namespace wg
