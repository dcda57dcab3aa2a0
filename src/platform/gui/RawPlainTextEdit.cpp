#include "platform/gui/RawPlainTextEdit.h"

#include "platform/gui/EditorText.h"

#include <QKeyEvent>
#include <QMimeData>

namespace wg {

RawPlainTextEdit::RawPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QMimeData* RawPlainTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

void RawPlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    EditorText::insertText(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RawPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (EditorText::isLineBreakKey(*event))
        EditorText::typeParagraphBreak(*event, [this](QKeyEvent& key) { QPlainTextEdit::keyPressEvent(&key); });
    else
        QPlainTextEdit::keyPressEvent(event);
}

} // namespace wg
