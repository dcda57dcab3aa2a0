#pragma once

#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace wg {

class SpellChecker;

// One word of a text: its start and length.
struct SpellWord {
    int start = 0;
    int length = 0;
};

// Underlines the misspelt words of a text document as it changes (wavy
// spell-check underline). Words are runs of letters with apostrophes inside
// them; words holding digits or underscores (names in code) are left alone.
class SpellCheckHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Which parts of a text are checked: given the document position and
    // length of a word, true when it is to be checked. A field that colours
    // its text by syntax passes one that accepts only comments and strings.
    using RangeFilter = std::function<bool(int position, int length)>;

    // Underlines on the document. With `underline` false it only keeps the
    // checker and filter for the context menu (and never formats the text
    // itself): for a field whose own highlighter adds the underline through
    // misspeltWords(), since two highlighters on one document undo each other.
    SpellCheckHighlighter(QTextDocument* document, std::shared_ptr<const SpellChecker> checker,
                          bool underline = true);

    [[nodiscard]] const SpellChecker* checker() const { return m_checker.get(); }
    void setRangeFilter(RangeFilter filter);
    [[nodiscard]] const RangeFilter& rangeFilter() const { return m_filter; }
    // Underlines the whole text again, silently (no text-change signals).
    void refresh();

    // The words of one text, in order.
    [[nodiscard]] static QList<SpellWord> words(const QString& text);
    // The misspelt words of one text; `offset` is the text's document position
    // handed to the filter. A highlighter of its own can use this to add the
    // underline to its formats.
    [[nodiscard]] static QList<SpellWord> misspeltWords(const SpellChecker& checker, const QString& text,
                                                        int offset = 0, const RangeFilter& filter = {});
    // The given format with the misspelling underline added.
    [[nodiscard]] static QTextCharFormat underlined(QTextCharFormat format);

protected:
    void highlightBlock(const QString& text) override;

private:
    std::shared_ptr<const SpellChecker> m_checker;
    RangeFilter m_filter;
    bool m_underline = true;
};

// Turns spell checking on for a text field: misspelt words are underlined as
// the user types and its context menu offers suggestions for the word under
// the mouse. Without a checker the shared one of the user's locale is used.
// Nothing happens for a field marked "no spell checking".
void enableSpellChecking(QTextEdit* field, std::shared_ptr<const SpellChecker> checker = {});
void enableSpellChecking(QPlainTextEdit* field, std::shared_ptr<const SpellChecker> checker = {});
// The same for a single-line field: its words are checked again at every
// change of its text, and the misspelt ones drawn underlined.
void enableSpellChecking(QLineEdit* field, std::shared_ptr<const SpellChecker> checker = {});
// The words a single-line field shows underlined, in order; none for a field
// without spell checking.
[[nodiscard]] QList<SpellWord> spellCheckMarks(const QWidget* field);
// The same for a field that draws the underline with its own highlighter;
// returns the checker's holder (to set a range filter), or none when the field
// is marked "no spell checking".
SpellCheckHighlighter* enableSpellCheckingWithOwnUnderline(QPlainTextEdit* field,
                                                           std::shared_ptr<const SpellChecker> checker = {});
// Turns it off again and marks the field "no spell checking".
void disableSpellChecking(QWidget* field);
[[nodiscard]] bool isSpellCheckingEnabled(const QWidget* field);
// The highlighter of a field with spell checking on, or none.
[[nodiscard]] SpellCheckHighlighter* spellCheckHighlighter(const QWidget* field);
// The context menu of a field for a click at `viewportPosition`: the field's
// own menu, with the suggestions for a misspelt word there put first. The
// caller owns the menu.
[[nodiscard]] QMenu* spellCheckContextMenu(QWidget* field, const QPoint& viewportPosition);

} // namespace wg
