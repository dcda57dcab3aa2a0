#include "editors/TextFieldKeyMapper.h"

#include <QKeyEvent>

namespace wg {

TextFieldKeyMapper::TextFieldKeyMapper(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus)
            ValidateField();
        Q_EMIT TextChange();
    });
}

int TextFieldKeyMapper::keyCode(int key, const QString& text)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return -1;
    case Qt::Key_Delete:
        return 127;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
        return 13;
    case Qt::Key_Enter:
        return 3;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Left:
        return 28;
    case Qt::Key_Right:
        return 29;
    case Qt::Key_Up:
        return 30;
    case Qt::Key_Down:
        return 31;
    case Qt::Key_Home:
        return 1;
    case Qt::Key_End:
        return 4;
    case Qt::Key_PageUp:
        return 11;
    case Qt::Key_PageDown:
        return 12;
    default:
        break;
    }
    if (!text.isEmpty())
        return text.at(0).unicode();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 16;
    return -1;
}

void TextFieldKeyMapper::keyPressEvent(QKeyEvent* event)
{
    const int code = keyCode(event->key(), event->text());
    event->accept();
    if (code < 0)
        return;
    setText(QString::number(code));
}

void TextFieldKeyMapper::focusInEvent(QFocusEvent* event)
{
    hasFocus = true;
    QLineEdit::focusInEvent(event);
    Q_EMIT GotFocus();
}

void TextFieldKeyMapper::focusOutEvent(QFocusEvent* event)
{
    hasFocus = false;
    QLineEdit::focusOutEvent(event);
    ValidateField();
    Q_EMIT LostFocus();
}

} // namespace wg
