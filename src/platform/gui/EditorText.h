#pragma once

class QPlainTextEdit;
class QString;
class QTextDocument;
class QTextEdit;

namespace wg {

// The text of an editor as data: what is read for saving or as a value.
// toPlainText() is for display only, since it turns every no-break space
// (U+00A0) into a plain space and so changes bytes the user never touched;
// these keep it. Paragraph and line separators (U+2029, U+2028, and the frame
// marks U+FDD0/U+FDD1) become "\n", as toPlainText() makes them, so the text
// has the same length and line ends. Main thread, like the editors.
namespace EditorText {
[[nodiscard]] QString of(const QTextDocument& document);
[[nodiscard]] QString of(const QPlainTextEdit& editor);
[[nodiscard]] QString of(const QTextEdit& editor);
} // namespace EditorText

} // namespace wg
