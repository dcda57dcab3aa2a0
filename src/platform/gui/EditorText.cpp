#include "platform/gui/EditorText.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace wg {

QString EditorText::of(const QTextDocument& document)
{
    QString text = document.toRawText();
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

QString EditorText::of(const QPlainTextEdit& editor) { return of(*editor.document()); }

QString EditorText::of(const QTextEdit& editor) { return of(*editor.document()); }

} // namespace wg
