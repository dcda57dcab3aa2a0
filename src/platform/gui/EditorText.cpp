#include "platform/gui/EditorText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace wg {

namespace {

// The character a stand-in holds, in the stand-in's character format.
constexpr int kHeldCharacter = QTextFormat::UserProperty + 0x2029;
// A stand-in's format is also that of an object of its own: Qt gives no
// object's format to text typed, committed by an input method or put in
// beside it (QTextCursor::insertText drops it), so a character entered next
// to a stand-in is never taken for one. The stand-in is drawn as the
// character it is: only an object replacement character is drawn as an object.
constexpr int kHeldObject = QTextFormat::UserObject + 0x2029;

// The characters a document would turn into paragraph breaks, besides the
// line ends themselves.
bool isHeld(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

QChar standInFor(QChar held)
{
    return held == QChar::ParagraphSeparator ? QChar(QChar::LineSeparator) : QChar(QChar::ReplacementCharacter);
}

QTextCharFormat holding(QTextCharFormat format, QChar held)
{
    format.setProperty(kHeldCharacter, int(held.unicode()));
    format.setObjectType(kHeldObject);
    return format;
}

// Whether the format is a stand-in's own.
bool isStandIn(const QTextFormat& format)
{
    return format.objectType() == kHeldObject && format.hasProperty(kHeldCharacter);
}

// The format without a stand-in's mark, for text that holds nothing.
QTextCharFormat unheld(QTextCharFormat format)
{
    format.clearProperty(kHeldCharacter);
    if (format.objectType() == kHeldObject)
        format.clearProperty(QTextFormat::ObjectType);
    return format;
}

// Whether any text of the document was ever held: most never hold any, and
// their text is read in one piece.
bool holdsAny(const QTextDocument& document)
{
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.cbegin(), formats.cend(), isStandIn);
}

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

// The text between two positions, breaks as "\n" and each stand-in as the
// character it holds (a character typed beside one never takes its format).
QString heldText(const QTextDocument& document, int from, int to)
{
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from)
            text += u'\n';  // the break before this block
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            QString piece = fragment.text().mid(start - fragment.position(), end - start);
            if (const QTextCharFormat format = fragment.charFormat(); isStandIn(format)) {
                const QChar original(char16_t(format.property(kHeldCharacter).toInt()));
                const QChar standIn = standInFor(original);
                for (QChar& c : piece) {
                    if (c == standIn)
                        c = original;
                }
            }
            text += piece;
        }
    }
    return text;
}

} // namespace

QString EditorText::of(const QTextDocument& document)
{
    if (!holdsAny(document))
        return withLineEnds(document.toRawText());
    return heldText(document, 0, document.characterCount() - 1);
}

QString EditorText::of(const QPlainTextEdit& editor) { return of(*editor.document()); }

QString EditorText::of(const QTextEdit& editor) { return of(*editor.document()); }

QString EditorText::selectionOf(const QTextCursor& cursor)
{
    if (!cursor.document() || !holdsAny(*cursor.document()))
        return withLineEnds(cursor.selectedText());
    return heldText(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd());
}

namespace {

template <class Editor>
void setHeldPlainText(Editor& editor, const QString& text)
{
    // setPlainText gives the whole text the editor's insertion format, which
    // after a stand-in is the stand-in's: the text put in holds nothing of
    // what the field showed before.
    if (const QTextCharFormat inserting = editor.textCursor().charFormat();
        inserting.hasProperty(kHeldCharacter) || inserting.objectType() == kHeldObject) {
        QTextCursor cursor = editor.textCursor();
        cursor.clearSelection();
        cursor.setCharFormat(unheld(inserting));  // without a selection: the insertion format only
        const QSignalBlocker quiet(&editor);
        editor.setTextCursor(cursor);
    }
    if (std::none_of(text.cbegin(), text.cend(), isHeld)) {
        editor.setPlainText(text);
        return;
    }
    {
        // Emptied quietly: the one change told is the whole text's, with
        // its stand-ins marked by then, for a handler that reads it.
        const QSignalBlocker quiet(&editor);
        editor.setPlainText(QString());
    }
    QTextDocument& document = *editor.document();
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    EditorText::insertText(cursor, text);
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
    editor.moveCursor(QTextCursor::Start);
}

} // namespace

void EditorText::setPlainText(QPlainTextEdit& editor, const QString& text) { setHeldPlainText(editor, text); }

void EditorText::setPlainText(QTextEdit& editor, const QString& text) { setHeldPlainText(editor, text); }

void EditorText::insertText(QTextCursor& cursor, const QString& text)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Inserted text never takes a mark from the stand-in beside it.
    const QTextCharFormat plain = unheld(cursor.charFormat());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isHeld(text.at(i)))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start), plain);
        cursor.insertText(QString(standInFor(text.at(i))), holding(plain, text.at(i)));
        start = i + 1;
    }
    if (start < text.size())
        cursor.insertText(text.mid(start), plain);
    cursor.endEditBlock();
}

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

bool EditorText::typesHeld(const QKeyEvent& event)
{
    const QString text = event.text();
    return event.type() == QEvent::KeyPress && std::any_of(text.cbegin(), text.cend(), isHeld) &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return isHeld(c) || c.isPrint(); });
}

void EditorText::typeHeld(QTextCursor cursor, QKeyEvent& event, bool overwrite)
{
    cursor.beginEditBlock();
    if (overwrite && !cursor.hasSelection() && !cursor.atBlockEnd())
        cursor.deleteChar();
    insertText(cursor, event.text());
    cursor.endEditBlock();
    event.accept();
}

void EditorText::commitInput(QTextCursor cursor, QInputMethodEvent& event,
                             const std::function<void(QInputMethodEvent&)>& base)
{
    if (event.commitString().isEmpty() && event.replacementLength() == 0) {
        base(event);
        return;
    }
    // As the editor does: the selection goes, then the commit replaces its
    // range around the cursor. The editor's own cursor moves past it.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int last = cursor.document()->characterCount() - 1;
    QTextCursor commit = cursor;
    const int from = std::clamp(cursor.position() + event.replacementStart(), 0, last);
    commit.setPosition(from);
    commit.setPosition(std::clamp(from + event.replacementLength(), from, last), QTextCursor::KeepAnchor);
    insertText(commit, event.commitString());
    cursor.endEditBlock();
    QInputMethodEvent rest(event.preeditString(), event.attributes());
    base(rest);
    event.accept();
}

QMimeData* EditorText::mimeDataOf(const QTextCursor& cursor)
{
    auto* data = new QMimeData;
    data->setText(selectionOf(cursor));
    return data;
}

} // namespace wg
