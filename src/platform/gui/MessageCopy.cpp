/*
 * Puts one event filter on a dialog and on its labels and plain text fields, so that the
 * platform's copy shortcut places the whole message on the clipboard unless the text receiving the
 * key has its own selection.
 */
#include "platform/gui/MessageCopy.h"

#include "platform/DialogService.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace wg {

namespace {
// A text of the dialog that copies its own selection.
bool holdsSelection(const QObject* watched)
{
    if (const auto* label = qobject_cast<const QLabel*>(watched))
        return label->hasSelectedText();
    if (const auto* field = qobject_cast<const QPlainTextEdit*>(watched))
        return field->textCursor().hasSelection();
    return false;
}

class CopyWatch final : public QObject {
public:
    CopyWatch(QDialog& dialog, QString text) : QObject(&dialog), m_text(std::move(text)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        // Passing the key on lets the text copy just its selected part.
        if (holdsSelection(watched))
            return false;
        QApplication::clipboard()->setText(m_text);
        return true;
    }

private:
    QString m_text;
};
} // namespace

QString MessageCopy::textOf(const MessageDialogRequest& request)
{
    return request.explanation.isEmpty() ? request.message : request.message + QStringLiteral("\n\n") + request.explanation;
}

void MessageCopy::install(QDialog& dialog, const QString& text)
{
    auto* watch = new CopyWatch(dialog, text);
    // A key press that a focused button ignores travels up to the dialog and is caught here. The
    // texts are watched directly because a field may consume the key itself; those added after
    // this call are not watched.
    dialog.installEventFilter(watch);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->installEventFilter(watch);
    for (QPlainTextEdit* field : dialog.findChildren<QPlainTextEdit*>())
        field->installEventFilter(watch);
}

} // namespace wg
