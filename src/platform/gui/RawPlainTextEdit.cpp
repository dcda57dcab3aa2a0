#include "platform/gui/RawPlainTextEdit.h"

#include "platform/gui/EditorText.h"

#include <QKeyEvent>

namespace wg {

RawPlainTextEdit::RawPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QMimeData* RawPlainTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

void RawPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (EditorText::isLineBreakKey(*event))
        EditorText::typeParagraphBreak(*event, [this](QKeyEvent& key) { QPlainTextEdit::keyPressEvent(&key); });
    else
        QPlainTextEdit::keyPressEvent(event);
}

} // namespace wg
