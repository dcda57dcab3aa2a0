#include "platform/gui/SelectFilledText.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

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

void SelectFilledText::fill(QLineEdit* field, const QString& text)
{
    // setText would drop the selection and put the cursor at the end even
    // when the text stays the same.
    if (field && field->text() != text)
        field->setText(text);
}

bool SelectFilledText::filledByProgram() const
{
    return !m_field->text().isEmpty() && m_field->text() != m_typed;
}

bool SelectFilledText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || m_forwarding)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The focus coming back with the window (or from a menu) finds the
        // field as the user left it.
        const bool returning = m_entered && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
        m_entered = true;
        if (!filledByProgram() || returning)
            break;
        // A click places the cursor where it lands, after this event: the
        // selection is made once the button is released.
        if (reason == Qt::MouseFocusReason)
            m_selectOnRelease = true;
        else
            m_field->selectAll();
        break;
    }
    case QEvent::FocusOut:
        m_selectOnRelease = false;
        break;
    case QEvent::MouseButtonPress:
        // A middle-click pastes where it points, a right click opens the menu.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            m_selectOnRelease = false;
        break;
    case QEvent::MouseButtonRelease: {
        if (!m_selectOnRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        m_selectOnRelease = false;
        // A drag selected what it went over: that stays.
        if (m_field->hasSelectedText())
            break;
        // The field handles its release first (it hands a selection the
        // mouse made to PRIMARY; a plain click made none), then the filled
        // text is selected, which the user did not select and so stays out
        // of PRIMARY.
        const std::unique_ptr<QEvent> release(event->clone());
        m_forwarding = true;
        QCoreApplication::sendEvent(m_field, release.get());
        m_forwarding = false;
        m_field->selectAll();
        event->setAccepted(release->isAccepted());
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace wg
