#pragma once

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QPlainTextEdit;
class QString;
class QTextCursor;
class QTextDocument;
class QTextEdit;

namespace wg {

// The text of an editor as data: what is read for saving or as a value.
// toPlainText() is for display only, since it turns every no-break space
// (U+00A0) into a plain space and so changes bytes the user never touched;
// these keep it. The document's paragraph breaks become "\n", as
// toPlainText() makes them, so the text has the same length and line ends.
// A line separator (U+2028) is text of its own (a UTF-8 file may hold one)
// and is kept; the program's editors type a paragraph break for Shift+Enter,
// so none comes from the keyboard.
//
// A document turns a paragraph separator (U+2029) and its frame marks
// (U+FDD0, U+FDD1) into paragraph breaks wherever they are inserted. Text put
// in through setPlainText or insertText keeps them as characters: each is
// held as a stand-in of one character (a line separator for U+2029, shown as
// the line break it is; U+FFFD for a frame mark) marked with the character
// it stands for, and read back as that character. A paragraph break the user
// types stays a line end. The mark is the stand-in's alone: a text put in
// reads back as itself whatever the field held before, and what is typed,
// committed by an input method or pasted beside a stand-in reads as entered.
// Main thread, like the editors.
namespace EditorText {
[[nodiscard]] QString of(const QTextDocument& document);
[[nodiscard]] QString of(const QPlainTextEdit& editor);
[[nodiscard]] QString of(const QTextEdit& editor);
// The selection of the cursor the same way: its raw text, breaks as "\n".
[[nodiscard]] QString selectionOf(const QTextCursor& cursor);
// The editor's whole text, as its setPlainText() puts it (no undo step, the
// cursor at the start), with every character kept as above; "\n", "\r\n"
// and "\r" are line ends.
void setPlainText(QPlainTextEdit& editor, const QString& text);
void setPlainText(QTextEdit& editor, const QString& text);
// Inserts the text at the cursor as its insertText() does (replacing the
// selection, one undo step), with every character kept as above.
void insertText(QTextCursor& cursor, const QString& text);
// What cut, copy and drags hand over for that selection: its text as above,
// as plain text only (Qt's own adds HTML and a plain text made with
// toPlainText(), and either would change the text again). The caller owns it.
[[nodiscard]] QMimeData* mimeDataOf(const QTextCursor& cursor);
// Whether the key would type a line separator (Shift+Enter): the program's
// editors type a paragraph break instead, by handing `base` the same key
// without Shift (typeParagraphBreak).
[[nodiscard]] bool isLineBreakKey(const QKeyEvent& event);
void typeParagraphBreak(QKeyEvent& event, const std::function<void(QKeyEvent&)>& base);
// Whether the key types a U+2029, U+FDD0 or U+FDD1 (a keyboard layout may
// have one): Qt's editors would type a line end, or nothing, for it.
// typeHeld types the key's text at the editor's cursor `cursor` as insertText
// puts it in, over the character after it in overwrite mode, as Qt types.
[[nodiscard]] bool typesHeld(const QKeyEvent& event);
void typeHeld(QTextCursor cursor, QKeyEvent& event, bool overwrite);
// An input method's event to an editor whose cursor is `cursor`: its commit
// (over the text it replaces) goes in through insertText, as a paste does,
// and `base` is handed the rest (the preedit and its attributes) as it came.
// Qt's own puts a commit in as a document does, making a line end of a
// committed U+2029, U+FDD0 or U+FDD1.
void commitInput(QTextCursor cursor, QInputMethodEvent& event,
                 const std::function<void(QInputMethodEvent&)>& base);
} // namespace EditorText

} // namespace wg
