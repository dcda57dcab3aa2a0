/*
 * Passes text that is set, copied, pasted, typed or composed through the EditorText helpers, and
 * leaves the rest to QPlainTextEdit. The handlers that edit look at the read-only state first,
 * because an edit made through a QTextCursor goes into the document whatever that state is.
 */
#include "platform/gui/RawPlainTextEdit.h"

#include "platform/gui/EditorText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace wg {

RawPlainTextEdit::RawPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void RawPlainTextEdit::setPlainText(const QString& text) { EditorText::setPlainText(*this, text); }

QMimeData* RawPlainTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

void RawPlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // textCursor() returns a copy, so the changed cursor is set back to leave the caret after the
    // pasted text.
    QTextCursor cursor = textCursor();
    EditorText::insertText(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RawPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    // A read-only field skips this branch, whose edit goes straight to a cursor.
    if (!isReadOnly() && EditorText::typesHeld(*event)) {
        EditorText::typeHeld(textCursor(), *event, overwriteMode());
        ensureCursorVisible();
    } else if (EditorText::isLineBreakKey(*event)) {
        EditorText::typeParagraphBreak(*event, [this](QKeyEvent& key) { QPlainTextEdit::keyPressEvent(&key); });
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void RawPlainTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    EditorText::commitInput(textCursor(), *event, [this](QInputMethodEvent& rest) { QPlainTextEdit::inputMethodEvent(&rest); });
}

} // namespace wg
