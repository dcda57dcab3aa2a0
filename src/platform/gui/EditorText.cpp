#include "platform/gui/EditorText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace wg {

namespace {

// The document's own separators as the line ends toPlainText() gives. A line
// separator (U+2028) is kept: the program's editors make none (Shift+Enter
// breaks the paragraph, isLineBreakKey), so every one came with the text.
QString withLineEnds(QString text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case 0xFDD0:  // the document's frame marks
        case 0xFDD1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

QString EditorText::of(const QTextDocument& document) { return withLineEnds(document.toRawText()); }

QString EditorText::of(const QPlainTextEdit& editor) { return of(*editor.document()); }

QString EditorText::of(const QTextEdit& editor) { return of(*editor.document()); }

QString EditorText::selectionOf(const QTextCursor& cursor) { return withLineEnds(cursor.selectedText()); }

bool EditorText::isLineBreakKey(const QKeyEvent& event)
{
    return event.matches(QKeySequence::InsertLineSeparator);
}

void EditorText::typeParagraphBreak(QKeyEvent& event, const std::function<void(QKeyEvent&)>& base)
{
    QKeyEvent paragraph(event.type(), event.key(), event.modifiers() & ~Qt::ShiftModifier, event.text(),
                        event.isAutoRepeat(), ushort(event.count()));
    base(paragraph);
    event.setAccepted(paragraph.isAccepted());
}

QMimeData* EditorText::mimeDataOf(const QTextCursor& cursor)
{
    auto* data = new QMimeData;
    data->setText(selectionOf(cursor));
    return data;
}

} // namespace wg
