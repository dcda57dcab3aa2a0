#include "platform/gui/RawPlainTextEdit.h"

#include "platform/gui/EditorText.h"

namespace wg {

RawPlainTextEdit::RawPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QMimeData* RawPlainTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

} // namespace wg
