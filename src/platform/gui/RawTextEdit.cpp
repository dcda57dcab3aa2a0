#include "platform/gui/RawTextEdit.h"

#include "platform/gui/EditorText.h"

namespace wg {

RawTextEdit::RawTextEdit(QWidget* parent) : QTextEdit(parent) {}

QMimeData* RawTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

} // namespace wg
