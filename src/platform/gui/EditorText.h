#pragma once

#include <functional>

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
// these keep it. Paragraph separators (U+2029, and the frame marks
// U+FDD0/U+FDD1) become "\n", as toPlainText() makes them, so the text has the
// same length and line ends. A line separator (U+2028) is text of its own (a
// UTF-8 file may hold one) and is kept; the program's editors type a
// paragraph break for Shift+Enter, so none comes from the keyboard. Main
// thread, like the editors.
namespace EditorText {
[[nodiscard]] QString of(const QTextDocument& document);
[[nodiscard]] QString of(const QPlainTextEdit& editor);
[[nodiscard]] QString of(const QTextEdit& editor);
// The selection of the cursor the same way: its raw text, separators as "\n".
[[nodiscard]] QString selectionOf(const QTextCursor& cursor);
// What cut, copy and drags hand over for that selection: its text as above,
// as plain text only (Qt's own adds HTML and a plain text made with
// toPlainText(), and either would change the text again). The caller owns it.
[[nodiscard]] QMimeData* mimeDataOf(const QTextCursor& cursor);
// Whether the key would type a line separator (Shift+Enter): the program's
// editors type a paragraph break instead, by handing `base` the same key
// without Shift (typeParagraphBreak).
[[nodiscard]] bool isLineBreakKey(const QKeyEvent& event);
void typeParagraphBreak(QKeyEvent& event, const std::function<void(QKeyEvent&)>& base);
} // namespace EditorText

} // namespace wg
