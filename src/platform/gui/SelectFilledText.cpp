#include "platform/gui/SelectFilledText.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace wg {

SelectFilledText::SelectFilledText(QLineEdit* field) : QObject(field), m_field(field)
{
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_typed = text; });
    // Text the program writes while the user is already in the field (a
    // check that ran after the click, a wait that ended) is selected at once:
    // the keys that follow replace it, as they would had it been there first.
    // Setting the text clears the field's modified flag, and typing sets it,
    // whichever of the two change signals comes first.
    connect(field, &QLineEdit::textChanged, this, [this] {
        if (m_field->hasFocus() && !m_field->isModified() && filledByProgram())
            m_field->selectAll();
    });
}

void SelectFilledText::install(QLineEdit* field)
{
    if (field)
        field->installEventFilter(new SelectFilledText(field));
}

bool SelectFilledText::filledByProgram() const
{
    return !m_field->text().isEmpty() && m_field->text() != m_typed;
}

bool SelectFilledText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    if (event->type() == QEvent::FocusIn && filledByProgram()) {
        // A click places the cursor where it lands, after this event: the
        // selection is made once the button is released.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            m_selectOnRelease = true;
        else
            m_field->selectAll();
    } else if (event->type() == QEvent::FocusOut) {
        m_selectOnRelease = false;
    } else if (event->type() == QEvent::MouseButtonRelease && m_selectOnRelease) {
        m_selectOnRelease = false;
        m_field->selectAll();
    }
    return false;
}

} // namespace wg
