#include "platform/gui/RawTextEdit.h"

#include "platform/gui/EditorText.h"

#include <QKeyEvent>

namespace wg {

RawTextEdit::RawTextEdit(QWidget* parent) : QTextEdit(parent) {}

QMimeData* RawTextEdit::createMimeDataFromSelection() const { return EditorText::mimeDataOf(textCursor()); }

void RawTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (EditorText::isLineBreakKey(*event))
        EditorText::typeParagraphBreak(*event, [this](QKeyEvent& key) { QTextEdit::keyPressEvent(&key); });
    else
        QTextEdit::keyPressEvent(event);
}

} // namespace wg
