/*
 * Gives a QTextEdit the same text handling as RawPlainTextEdit: set, copied, pasted, typed and
 * composed text goes through EditorText, and other events reach QTextEdit. The two classes repeat
 * the same steps over different Qt bases, so a change to one handler usually belongs in both.
 */
#include "platform/gui/RawTextEdit.h"

#include "platform/gui/EditorText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace wg {

RawTextEdit::RawTextEdit(QWidget* parent) : QTextEdit(parent) {}

void RawTextEdit::setPlainText(const QString& text) { EditorText::setPlainText(*this, text); }

QMimeData* RawTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

void RawTextEdit::insertFromMimeData(const QMimeData* source)
{
    // A null source, one without text and a read-only field are left to Qt's own handling.
    if (!source || !source->hasText() || isReadOnly()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The edit is made on a copy of the field's cursor; setting it back moves the caret past the
    // insertion.
    QTextCursor cursor = textCursor();
    EditorText::insertText(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RawTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && EditorText::typesHeld(*event)) {
        EditorText::typeHeld(textCursor(), *event, overwriteMode());
        ensureCursorVisible();
    } else if (EditorText::isLineBreakKey(*event)) {
        EditorText::typeParagraphBreak(*event, [this](QKeyEvent& key) { QTextEdit::keyPressEvent(&key); });
    } else {
        QTextEdit::keyPressEvent(event);
    }
}

void RawTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    EditorText::commitInput(textCursor(), *event, [this](QInputMethodEvent& rest) { QTextEdit::inputMethodEvent(&rest); });
}

} // namespace wg
