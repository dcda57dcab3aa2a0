/*
 * Finds misspelt words in text fields, underlines them and puts suggestions into their context
 * menus. Multi-line fields get a highlighter that is a child of their document, plus an event
 * filter on the viewport for the menu; a single-line field gets one child object that does both
 * jobs. Both kinds split and check text through misspeltWords(), so the menu offers suggestions
 * for the same words that are underlined. Nothing keeps a table of the fields: the helper objects
 * are found again by object name among the direct children of the field or its document.
 */
#include "platform/gui/SpellCheckHighlighter.h"

#include "platform/gui/MenuTips.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/SpellChecker.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>

namespace wg {

namespace {

// Set by disableSpellChecking() and read by the functions that turn checking on, so a field once
// marked refuses later attempts.
const char* const noSpellCheckProperty = "wgNoSpellChecking";
// The marker class declares no Q_OBJECT, so findChild() tells it from other child objects by this
// name alone: no other direct child of the field may carry it.
const char* const lineMarkerName = "SpellCheckLineMarker";

bool isApostrophe(QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); }
// Digits and underscores count here so that a name such as "foo_bar1" is one run, which words()
// then drops whole; otherwise "foo" and "bar" would be checked by themselves. Marks keep a
// combining accent with its letter.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || isApostrophe(c); }

// Null for a null field and for one without a document, such as a QLineEdit.
QTextDocument* documentOf(const QWidget* field)
{
    if (const auto* edit = qobject_cast<const QTextEdit*>(field))
        return edit->document();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->document();
    return nullptr;
}

QWidget* viewportOf(QWidget* field)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        return area->viewport();
    return nullptr;
}

// Shows the field's context menu for the event, with the suggestions for the
// word under the mouse; false when the field has no menu.
bool execSpellMenu(QWidget* field, QContextMenuEvent* event)
{
    // exec() returns only when the menu has closed, so a chosen suggestion is already in the text
    // when the menu is deleted.
    std::unique_ptr<QMenu> menu(spellCheckContextMenu(field, event->pos()));
    if (!menu)
        return false;
    menu->exec(event->globalPos());
    return true;
}

// Shows the field's context menu with the suggestions for the word under the mouse.
class SpellCheckMenuFilter final : public QObject {
public:
    explicit SpellCheckMenuFilter(QWidget* field) : QObject(field), m_field(field)
    {
        setObjectName(QStringLiteral("SpellCheckMenuFilter"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A scroll area gets its mouse and menu events on the viewport, so the filter sits there,
        // and the event's position is already in the coordinates spellCheckContextMenu() expects.
        // Returning true keeps the field from opening a second menu.
        if (event->type() != QEvent::ContextMenu || !m_field || watched != viewportOf(m_field))
            return false;
        return execSpellMenu(m_field, static_cast<QContextMenuEvent*>(event));
    }

private:
    QPointer<QWidget> m_field;
};

// Marks the misspelt words of a single-line field, which keeps no document to
// highlight: the underlines go in as the formats of an input-method event that
// commits and replaces nothing, and the field draws them over its own text.
class SpellCheckLineMarker final : public QObject {
public:
    // The checker must not be null, as mark() dereferences it at once. The closing mark() covers
    // the text the field already holds, for which no change signal will come.
    SpellCheckLineMarker(QLineEdit* field, std::shared_ptr<const SpellChecker> checker)
        : QObject(field), m_field(field), m_checker(std::move(checker))
    {
        setObjectName(QString::fromLatin1(lineMarkerName));
        connect(field, &QLineEdit::textChanged, this, [this] { mark(); });
        field->installEventFilter(this);
        mark();
    }

    [[nodiscard]] const SpellChecker* checker() const { return m_checker.get(); }
    [[nodiscard]] const QList<SpellWord>& marks() const { return m_marks; }

    void mark()
    {
        m_marks = SpellCheckHighlighter::misspeltWords(*m_checker, m_field->text());
        apply();
    }
    // Clearing the list is not enough: the field keeps the formats it was last given, so an event
    // with none has to be sent to take the underlines off.
    void unmark()
    {
        m_marks.clear();
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field || event->type() != QEvent::ContextMenu)
            return false;
        return execSpellMenu(m_field, static_cast<QContextMenuEvent*>(event));
    }

private:
    void apply()
    {
        // The event's positions count from the cursor.
        const int cursor = m_field->cursorPosition();
        // With the cursor at 7 in "teh cat", the word at 0 goes in as -7, and the field adds its
        // cursor position back.
        QList<QInputMethodEvent::Attribute> formats;
        for (const SpellWord& word : std::as_const(m_marks))
            formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, word.start - cursor, word.length,
                                                    SpellCheckHighlighter::underlined({}));
        QInputMethodEvent event(QString(), formats);
        QCoreApplication::sendEvent(m_field, &event);
    }

    QLineEdit* m_field;
    std::shared_ptr<const SpellChecker> m_checker;
    QList<SpellWord> m_marks;
};

SpellCheckLineMarker* lineMarker(const QWidget* field)
{
    return field ? field->findChild<SpellCheckLineMarker*>(QString::fromLatin1(lineMarkerName),
                                                           Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// Puts the suggestions for `spelt` first in the menu; `replace` puts the chosen one in.
void addSuggestions(QMenu* menu, const SpellChecker& checker, const QString& spelt,
                    const std::function<void(const QString&)>& replace)
{
    // Taken before anything is inserted; null for an empty menu, in which case the new actions are
    // appended and no separator follows.
    QAction* first = menu->actions().value(0);
    QList<QAction*> added;
    for (const QString& suggestion : checker.suggestions(spelt)) {
        // A dictionary's word is outside text: "AT&T" shows its "&".
        bool shortened = false;
        auto* action = new QAction(PlainText::menuText(suggestion, &shortened), menu);
        action->setObjectName(QStringLiteral("SpellSuggestion"));
        // A shortened word shows whole in its tip.
        if (shortened)
            MenuTips::setWholeCaption(*action, suggestion);
        // The lambda holds its own copies of the callback and the word, since it runs after this
        // function has returned.
        QObject::connect(action, &QAction::triggered, menu, [replace, suggestion] { replace(suggestion); });
        added.append(action);
    }
    if (added.isEmpty()) {
        auto* none = new QAction(QObject::tr("No Suggestions"), menu);
        none->setEnabled(false);
        added.append(none);
    }
    MenuTips::follow(*menu);
    menu->insertActions(first, added);
    if (first)
        menu->insertSeparator(first);
}

// A template because each of the two field classes has its own document(). A field that already
// has a highlighter gets that one back unchanged: the checker and underline passed in are then
// ignored.
template <class Field>
SpellCheckHighlighter* enableOn(Field* field, std::shared_ptr<const SpellChecker> checker, bool underline = true)
{
    if (!field || field->property(noSpellCheckProperty).toBool())
        return nullptr;
    if (SpellCheckHighlighter* existing = spellCheckHighlighter(field))
        return existing;
    // Fetched only now, so a refused field does not cause the dictionary to be loaded.
    if (!checker)
        checker = SpellChecker::shared();
    // The document owns the highlighter and the field owns the filter, so each is deleted with the
    // object it serves.
    auto* highlighter = new SpellCheckHighlighter(field->document(), std::move(checker), underline);
    field->viewport()->installEventFilter(new SpellCheckMenuFilter(field));
    return highlighter;
}

} // namespace

// The cast picks the base constructor that only sets a parent; the one taking a document would
// attach at once. Without underline the object thus stays detached, with a null document(), yet
// spellCheckHighlighter() still finds it as the document's child.
SpellCheckHighlighter::SpellCheckHighlighter(QTextDocument* document, std::shared_ptr<const SpellChecker> checker,
                                             bool underline)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_checker(std::move(checker)), m_underline(underline)
{
    setObjectName(QStringLiteral("SpellCheckHighlighter"));
    if (underline) {
        setDocument(document);
        refresh();
    }
}

void SpellCheckHighlighter::refresh()
{
    QTextDocument* text = document();
    if (!m_underline || !text)
        return;
    // Underlines are display formats, not an edit: the field must not report
    // a text change (a document would count as edited) nor become modified.
    const QSignalBlocker quiet(text);
    // Read before the pass and put back while the signals are still blocked, so the restoring is
    // silent as well.
    const bool modified = text->isModified();
    rehighlight();
    text->setModified(modified);
}

// An empty filter accepts every word. With the underline off, refresh() does nothing, and the
// field's own highlighter has to run again for the new filter to show.
void SpellCheckHighlighter::setRangeFilter(RangeFilter filter)
{
    m_filter = std::move(filter);
    refresh();
}

// Takes each run of word characters whole, then trims and judges it. In "'cat' x1" the first run
// is 0 to 5, trimmed to start 1 and length 3; the second holds a digit and is dropped.
QList<SpellWord> SpellCheckHighlighter::words(const QString& text)
{
    QList<SpellWord> result;
    int i = 0;
    const int size = int(text.size());
    while (i < size) {
        if (!isWordChar(text.at(i))) {
            ++i;
            continue;
        }
        int end = i;
        bool plain = true;
        while (end < size && isWordChar(text.at(end))) {
            if (text.at(end).isDigit() || text.at(end) == QLatin1Char('_'))
                plain = false;
            ++end;
        }
        // Quotes around a word are not part of it.
        int start = i;
        int stop = end;
        while (start < stop && isApostrophe(text.at(start)))
            ++start;
        while (stop > start && isApostrophe(text.at(stop - 1)))
            --stop;
        // A run of nothing but apostrophes has been trimmed to zero length and is left out.
        if (plain && stop > start)
            result.append({start, stop - start});
        i = end;
    }
    return result;
}

// The offset serves the filter only; the words returned count from the start of the text. With
// offset 100, a word at 4 is put to the filter as 104 and returned as 4.
QList<SpellWord> SpellCheckHighlighter::misspeltWords(const SpellChecker& checker, const QString& text, int offset,
                                                      const RangeFilter& filter)
{
    QList<SpellWord> result;
    if (!checker.isAvailable())
        return result;
    for (const SpellWord& word : words(text)) {
        if (filter && !filter(offset + word.start, word.length))
            continue;
        QString spelt = text.mid(word.start, word.length);
        // The typographic apostrophe becomes the plain one before the lookup. It is one character
        // for one, so the word's length still fits the text.
        spelt.replace(QChar(0x2019), QLatin1Char('\''));
        if (!checker.isCorrect(spelt))
            result.append(word);
    }
    return result;
}

// Works on a copy and touches only the underline, so a colour or weight already in the format
// stays.
QTextCharFormat SpellCheckHighlighter::underlined(QTextCharFormat format)
{
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void SpellCheckHighlighter::highlightBlock(const QString& text)
{
    if (!m_checker)
        return;
    // Filters work in document positions and setFormat() in block positions, hence the block's
    // position as offset. The format at the word's first character is used for the whole word.
    for (const SpellWord& word : misspeltWords(*m_checker, text, currentBlock().position(), m_filter))
        setFormat(word.start, word.length, underlined(format(word.start)));
}

void enableSpellChecking(QTextEdit* field, std::shared_ptr<const SpellChecker> checker)
{
    enableOn(field, std::move(checker));
}

void enableSpellChecking(QPlainTextEdit* field, std::shared_ptr<const SpellChecker> checker)
{
    enableOn(field, std::move(checker));
}

void enableSpellChecking(QLineEdit* field, std::shared_ptr<const SpellChecker> checker)
{
    if (!field || field->property(noSpellCheckProperty).toBool() || lineMarker(field))
        return;
    if (!checker)
        checker = SpellChecker::shared();
    // The field owns the marker as its child, and lineMarker() finds it later.
    new SpellCheckLineMarker(field, std::move(checker));
}

QList<SpellWord> spellCheckMarks(const QWidget* field)
{
    const SpellCheckLineMarker* marker = lineMarker(field);
    return marker ? marker->marks() : QList<SpellWord>();
}

SpellCheckHighlighter* enableSpellCheckingWithOwnUnderline(QPlainTextEdit* field,
                                                           std::shared_ptr<const SpellChecker> checker)
{
    return enableOn(field, std::move(checker), false);
}

// Marks the field first, then removes whichever helpers it has. Deleting the highlighter detaches
// it from the document, which clears its underlines; the line marker does no such thing on
// deletion, so unmark() must come before it.
void disableSpellChecking(QWidget* field)
{
    if (!field)
        return;
    field->setProperty(noSpellCheckProperty, true);
    delete spellCheckHighlighter(field);
    if (SpellCheckLineMarker* marker = lineMarker(field)) {
        marker->unmark();
        delete marker;
    }
    if (auto* filter = field->findChild<SpellCheckMenuFilter*>(QStringLiteral("SpellCheckMenuFilter"),
                                                               Qt::FindDirectChildrenOnly)) {
        if (QWidget* viewport = viewportOf(field))
            viewport->removeEventFilter(filter);
        delete filter;
    }
}

bool isSpellCheckingEnabled(const QWidget* field)
{
    return spellCheckHighlighter(field) != nullptr || lineMarker(field) != nullptr;
}

SpellCheckHighlighter* spellCheckHighlighter(const QWidget* field)
{
    QTextDocument* document = documentOf(field);
    return document ? document->findChild<SpellCheckHighlighter*>(QStringLiteral("SpellCheckHighlighter"),
                                                                  Qt::FindDirectChildrenOnly)
                    : nullptr;
}

// Starts from the field's standard menu and returns it unchanged when the field is read-only, has
// no checking or has no misspelt word at the position. The result is null for a widget of another
// kind.
QMenu* spellCheckContextMenu(QWidget* field, const QPoint& viewportPosition)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        QMenu* menu = line->createStandardContextMenu();
        const SpellCheckLineMarker* marker = lineMarker(line);
        if (!menu || !marker || line->isReadOnly())
            return menu;
        const int at = line->cursorPositionAt(viewportPosition);
        for (const SpellWord& word : marker->marks()) {
            // The position is a gap between characters, so the word's end counts as on it: a word
            // at 4 with length 3 matches 4 to 7.
            if (at < word.start || at > word.start + word.length)
                continue;
            QString spelt = line->text().mid(word.start, word.length);
            spelt.replace(QChar(0x2019), QLatin1Char('\''));
            const QPointer<QLineEdit> target = line;
            addSuggestions(menu, *marker->checker(), spelt, [target, word](const QString& suggestion) {
                if (!target)
                    return;
                // Inserting over the selection replaces the word, and the text change makes the
                // marker check the field again.
                target->setSelection(word.start, word.length);
                target->insert(suggestion);
            });
            break;
        }
        return menu;
    }
    QMenu* menu = nullptr;
    QTextCursor cursor;
    bool readOnly = true;
    if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        menu = edit->createStandardContextMenu();
        cursor = edit->cursorForPosition(viewportPosition);
        readOnly = edit->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        menu = plain->createStandardContextMenu();
        cursor = plain->cursorForPosition(viewportPosition);
        readOnly = plain->isReadOnly();
    }
    SpellCheckHighlighter* highlighter = spellCheckHighlighter(field);
    if (!menu || !highlighter || readOnly || !highlighter->checker() || cursor.isNull())
        return menu;

    const QTextBlock block = cursor.block();
    const int inBlock = cursor.position() - block.position();
    // The words offered are the ones shown underlined.
    for (const SpellWord& word : SpellCheckHighlighter::misspeltWords(*highlighter->checker(), block.text(),
                                                                      block.position(), highlighter->rangeFilter())) {
        if (inBlock < word.start || inBlock > word.start + word.length)
            continue;
        QString spelt = block.text().mid(word.start, word.length);
        spelt.replace(QChar(0x2019), QLatin1Char('\''));
        // The callback runs later, so it keeps a guarded pointer and plain numbers rather than the
        // block. A block at 100 with a word at 4 of length 3 gives the range 104 to 107.
        const QPointer<QTextDocument> document = documentOf(field);
        const int start = block.position() + word.start;
        const int length = word.length;
        addSuggestions(menu, *highlighter->checker(), spelt, [document, start, length](const QString& suggestion) {
            if (!document)
                return;
            // A cursor of its own leaves the user's selection out of it, and replacing through it
            // can be undone.
            QTextCursor replace(document);
            replace.setPosition(start);
            replace.setPosition(start + length, QTextCursor::KeepAnchor);
            replace.insertText(suggestion);
        });
        break;
    }
    return menu;
}

} // namespace wg
