#include "platform/gui/EditorText.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace wg {

namespace {

// The document's separators as the line ends toPlainText() gives.
QString withLineEnds(QString text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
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

QMimeData* EditorText::mimeDataOf(const QTextCursor& cursor)
{
    auto* data = new QMimeData;
    data->setText(selectionOf(cursor));
    return data;
}

} // namespace wg
