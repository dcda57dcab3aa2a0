#include "platform/gui/EscapeCloses.h"

#include <QKeyEvent>
#include <QWidget>

namespace wg {

EscapeCloses::EscapeCloses(QWidget* window) : QObject(window), m_window(window) {}

void EscapeCloses::install(QWidget* window)
{
    if (window)
        window->installEventFilter(new EscapeCloses(window));
}

bool EscapeCloses::eventFilter(QObject* watched, QEvent* event)
{
    // The window's filter sees a key only once the focused control and its
    // parents have let it go by (or when the window itself has the focus).
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_Escape || modifiers != Qt::NoModifier || key->isAutoRepeat())
        return false;
    m_window->close();
    return true;
}

} // namespace wg
