/*
 * Tests spell checking at three levels: dictionary lookup, splitting text into words, and the
 * marks and context menus of Qt text fields. The multi-line fields are read back through the
 * formats in their block layouts, the single-line ones through spellCheckMarks and the red pixels
 * of a grabbed picture. Tests that need real words share one US English checker and skip when no
 * dictionary is installed; a checker with paths that do not exist stands for the case without one.
 * The usual order is to turn checking on for a field, type or set text, then compare the marked
 * ranges and the menu's actions.
 */
#include "platform/gui/SpellCheckHighlighter.h"
#include "platform/gui/SpellChecker.h"
#include "support/ShownToolTip.h"

#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QToolTip>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace wg;

namespace {

std::shared_ptr<SpellChecker> englishChecker()
{
    // The static local makes the dictionary lookup run once per process; later calls hand out the
    // same shared checker, so a test must not change it for the others.
    static const std::shared_ptr<SpellChecker> checker = SpellChecker::forLocale(QStringLiteral("en_US"));
    return checker;
}

std::shared_ptr<SpellChecker> missingChecker()
{
    return std::make_shared<SpellChecker>(QStringLiteral("/nonexistent/xx.aff"), QStringLiteral("/nonexistent/xx.dic"));
}

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// ahead of the first check that needs real words. In a helper it would leave only the helper.
#define WG_NEED_DICTIONARY()                                                                                         \
    if (!englishChecker()->isAvailable())                                                                            \
    GTEST_SKIP() << "no US English Hunspell dictionary installed"

// The underlined ranges of the first block as "start+length" texts.
QStringList underlines(QTextDocument* document)
{
    QStringList result;
    // Visits all blocks. A range's start counts from its own block, so the block's position is
    // added to get a place in the document: with "the teh cat" on the first line, the second block
    // begins at 11 + 1 = 12, and a word of seven letters at its start reads "12+7".
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            // A highlighter puts its formats in the layout, not in the document's character
            // formats, which is why they are looked for here. Ranges with another underline style
            // are passed over.
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                result << QStringLiteral("%1+%2").arg(block.position() + range.start).arg(range.length);
        }
    }
    return result;
}

QStringList wordTexts(const QString& text)
{
    QStringList result;
    // Turns the start and length of each word back into text, so that a wrong boundary shows up as
    // a wrong string in the failure message.
    for (const SpellWord& word : SpellCheckHighlighter::words(text))
        result << text.mid(word.start, word.length);
    return result;
}

} // namespace

TEST(SpellChecker, LooksWordsUpInTheDictionary)
{
    WG_NEED_DICTIONARY();
    const auto checker = englishChecker();
    EXPECT_EQ(checker->language(), QStringLiteral("en_US"));
    struct Case { const char* word; bool correct; };
    for (const Case& c : {Case{"the", true}, Case{"teh", false}, Case{"don't", true}, Case{"Hello", true},
                          Case{"recieve", false}}) {
        EXPECT_EQ(checker->isCorrect(QString::fromUtf8(c.word)), c.correct) << c.word;
    }
    // Tests for membership only, since the order and number of suggestions depend on the installed
    // dictionary.
    EXPECT_TRUE(checker->suggestions(QStringLiteral("teh")).contains(QStringLiteral("the")));
    EXPECT_TRUE(checker->suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));
}

TEST(SpellChecker, UnknownLocaleFallsBackToUsEnglish)
{
    WG_NEED_DICTIONARY();
    EXPECT_EQ(SpellChecker::forLocale(QStringLiteral("xx_YY"))->language(), QStringLiteral("en_US"));
    EXPECT_EQ(SpellChecker::forLocale(QStringLiteral("en_US.UTF-8"))->language(), QStringLiteral("en_US"));
}

TEST(SpellChecker, WithoutDictionaryEveryWordPassesAndNothingIsSuggested)
{
    const auto checker = missingChecker();
    // Unavailable is a state the checker can be used in: the calls below must still answer, and
    // with "correct", or a field without a dictionary would have all its words marked.
    EXPECT_FALSE(checker->isAvailable());
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("teh")));
    EXPECT_TRUE(checker->suggestions(QStringLiteral("teh")).isEmpty());
}

TEST(SpellCheckHighlighter, SplitsTextIntoWords)
{
    struct Case { QString text; QStringList words; };
    // The rules by example: an apostrophe, straight or curly, stays inside a word but is dropped
    // as a quote around it; a run of characters holding a digit or an underscore is left out
    // whole, so "x2" does not yield "x"; a hyphen separates two words; punctuation alone gives
    // nothing.
    const QList<Case> cases = {
        {QStringLiteral("Hello, wrld!"), {QStringLiteral("Hello"), QStringLiteral("wrld")}},
        {QStringLiteral("it's 'quoted' don\u2019t"), {QStringLiteral("it's"), QStringLiteral("quoted"), QStringLiteral("don\u2019t")}},
        {QStringLiteral("var_name x2 2da plain"), {QStringLiteral("plain")}},
        {QStringLiteral("well-known"), {QStringLiteral("well"), QStringLiteral("known")}},
        {QStringLiteral("  ... ''  "), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordTexts(c.text), c.words) << c.text.toStdString();
}

TEST(SpellCheckHighlighter, UnderlinesMisspeltWordsAsTheUserTypes)
{
    WG_NEED_DICTIONARY();
    QPlainTextEdit plain;
    QTextEdit rich;
    enableSpellChecking(&plain, englishChecker());
    enableSpellChecking(&rich, englishChecker());
    // Both editor classes go through the same steps as plain widgets, so a difference between
    // their overloads shows up here.
    for (QWidget* field : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&rich)}) {
        EXPECT_TRUE(isSpellCheckingEnabled(field));
        QTest::keyClicks(field, QStringLiteral("the teh cat"));
        // QWidget has no document(), so the pointer is compared to find which editor is meant.
        QTextDocument* document = field == &plain ? plain.document() : rich.document();
        EXPECT_EQ(document->toPlainText(), QStringLiteral("the teh cat"));
        EXPECT_EQ(underlines(document), QStringList{QStringLiteral("4+3")});
        // Return starts a second block. The first block's underline must survive typing in the
        // next one, hence both ranges in the last comparison.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("recieve it"));
        EXPECT_EQ(underlines(document), (QStringList{QStringLiteral("4+3"), QStringLiteral("12+7")}));
    }
}

TEST(SpellCheckHighlighter, ChecksOnlyTheRangesTheFilterAccepts)
{
    WG_NEED_DICTIONARY();
    QPlainTextEdit field;
    enableSpellChecking(&field, englishChecker());
    // As a script field would: only the comment after "//" is checked.
    spellCheckHighlighter(&field)->setRangeFilter([&field](int position, int) {
        // indexOf gives -1 when there is no "//"; without the test for >= 0 every position would
        // then pass. In the text below "//" is at 13, so the "teh" at 4 is rejected and the one at
        // 16 is accepted.
        const int comment = int(field.toPlainText().indexOf(QStringLiteral("//")));
        return comment >= 0 && position > comment;
    });
    field.setPlainText(QStringLiteral("int teh = 1; // teh count"));
    EXPECT_EQ(underlines(field.document()), QStringList{QStringLiteral("16+3")});
}

TEST(SpellCheckHighlighter, ContextMenuOffersSuggestionsThatReplaceTheWord)
{
    WG_NEED_DICTIONARY();
    QPlainTextEdit field;
    // The field gets a size and is shown so that the cursor rectangle used below comes from a real
    // layout.
    field.resize(400, 200);
    field.show();
    enableSpellChecking(&field, englishChecker());
    field.setPlainText(QStringLiteral("the teh cat"));
    QTextCursor at(field.document());
    // "teh" covers positions 4 to 6, so 5 lies between its first two letters and the point is
    // inside the word.
    at.setPosition(5);
    const QPoint position = field.cursorRect(at).center();

    // The caller owns the menu. It is declared after the field and so is destroyed before it.
    std::unique_ptr<QMenu> menu(spellCheckContextMenu(&field, position));
    ASSERT_TRUE(menu);
    QAction* the = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("SpellSuggestion") && action->text() == QStringLiteral("the"))
            the = action;
    }
    ASSERT_TRUE(the);
    // Suggestions come ahead of the field's own items.
    EXPECT_EQ(menu->actions().first()->objectName(), QStringLiteral("SpellSuggestion"));
    // Triggering the action does the replacement without opening the menu.
    the->trigger();
    EXPECT_EQ(field.toPlainText(), QStringLiteral("the the cat"));
    EXPECT_TRUE(underlines(field.document()).isEmpty());
    // A single undo must bring the old word back, so the replacement has to be one step in the
    // undo history.
    field.undo();
    EXPECT_EQ(field.toPlainText(), QStringLiteral("the teh cat"));

    // A correct word gets the field's own menu only.
    at.setPosition(1);
    menu.reset(spellCheckContextMenu(&field, field.cursorRect(at).center()));
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        EXPECT_NE(action->objectName(), QStringLiteral("SpellSuggestion"));
}

TEST(SpellCheckHighlighter, WithoutDictionaryTheFieldWorksWithoutUnderlines)
{
    QPlainTextEdit field;
    field.resize(400, 200);
    field.show();
    enableSpellChecking(&field, missingChecker());
    QTest::keyClicks(&field, QStringLiteral("the teh cat"));
    EXPECT_EQ(field.toPlainText(), QStringLiteral("the teh cat"));
    EXPECT_TRUE(underlines(field.document()).isEmpty());
    QTextCursor at(field.document());
    at.setPosition(5);
    std::unique_ptr<QMenu> menu(spellCheckContextMenu(&field, field.cursorRect(at).center()));
    ASSERT_TRUE(menu);
    // The menu still holds the field's own items, so the loop below does not pass merely because
    // there is nothing in it.
    EXPECT_FALSE(menu->actions().isEmpty());
    for (QAction* action : menu->actions())
        EXPECT_NE(action->objectName(), QStringLiteral("SpellSuggestion"));
}

TEST(SpellCheckHighlighter, FieldMarkedNoSpellCheckingGetsNone)
{
    WG_NEED_DICTIONARY();
    QPlainTextEdit field;
    enableSpellChecking(&field, englishChecker());
    field.setPlainText(QStringLiteral("teh"));
    // Proves that checking was on, so that the empty lists further down are the result of turning
    // it off.
    EXPECT_EQ(underlines(field.document()).size(), 1);
    disableSpellChecking(&field);
    EXPECT_FALSE(isSpellCheckingEnabled(&field));
    field.setPlainText(QStringLiteral("teh again"));
    EXPECT_TRUE(underlines(field.document()).isEmpty());
    // Marked: turning it on later does nothing.
    enableSpellChecking(&field, englishChecker());
    EXPECT_FALSE(isSpellCheckingEnabled(&field));
    EXPECT_TRUE(underlines(field.document()).isEmpty());
}

TEST(SpellCheckHighlighter, TurningOnOverExistingTextIsNoTextChange)
{
    WG_NEED_DICTIONARY();
    QPlainTextEdit field;
    field.setPlainText(QStringLiteral("teh end"));
    field.document()->setModified(false);
    // Created after the text is set, so that it counts only signals from turning checking on and
    // from changing the filter.
    QSignalSpy changes(&field, &QPlainTextEdit::textChanged);
    enableSpellChecking(&field, englishChecker());
    // Highlighting of text that is already there may be queued; the event loop has to run before
    // the formats are read, and any late change signal gets its chance to arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(underlines(field.document()), QStringList{QStringLiteral("0+3")});
    // Refuses position 0, where "teh" stands. Setting a filter must check the present text again,
    // as nothing is typed afterwards.
    spellCheckHighlighter(&field)->setRangeFilter([](int position, int) { return position > 0; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(underlines(field.document()).isEmpty());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(field.document()->isModified());
}

TEST(SpellCheckHighlighter, FieldWithItsOwnUnderlineGetsOnlyTheMenu)
{
    WG_NEED_DICTIONARY();
    QPlainTextEdit field;
    field.resize(400, 200);
    field.show();
    SpellCheckHighlighter* spell = enableSpellCheckingWithOwnUnderline(&field, englishChecker());
    ASSERT_NE(spell, nullptr);
    // Without a document the highlighter cannot put formats into the field's layouts; it only
    // serves the menu.
    EXPECT_EQ(spell->document(), nullptr);
    field.setPlainText(QStringLiteral("the teh cat"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(underlines(field.document()).isEmpty());
    QTextCursor at(field.document());
    at.setPosition(5);
    std::unique_ptr<QMenu> menu(spellCheckContextMenu(&field, field.cursorRect(at).center()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().first()->objectName(), QStringLiteral("SpellSuggestion"));
}

namespace {

// Pixels of the field's picture that are clearly reddish: the underline's colour.
int redPixels(QLineEdit& field)
{
    const QImage picture = field.grab().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Counts a pixel when red exceeds the stronger of green and blue by more than 60.
            // White, grey and black give about 0, and so does yellow (255, 255, 0), while pure red
            // gives 255.
            count += colour.red() - qMax(colour.green(), colour.blue()) > 60 ? 1 : 0;
        }
    return count;
}

QStringList markTexts(const QLineEdit& field)
{
    QStringList result;
    for (const SpellWord& word : spellCheckMarks(&field))
        result << field.text().mid(word.start, word.length);
    return result;
}

} // namespace

TEST(SpellCheckHighlighter, SingleLineFieldMarksMisspeltWordsAsTheUserTypes)
{
    WG_NEED_DICTIONARY();
    QLineEdit field;
    field.resize(300, 24);
    field.show();
    // The control: the same text in an unchecked field must show no red at all, which proves that
    // the red counted in the other field is the mark.
    QLineEdit plain;  // no spell checking asked for
    plain.resize(300, 24);
    plain.show();
    enableSpellChecking(&field, englishChecker());
    EXPECT_TRUE(isSpellCheckingEnabled(&field));
    EXPECT_FALSE(isSpellCheckingEnabled(&plain));

    // textEdited is sent for the user's edits, one for each of the 11 characters typed below. A
    // higher count would mean that marking changed the text.
    QSignalSpy edits(&field, &QLineEdit::textEdited);
    QTest::keyClicks(&field, QStringLiteral("the teh cat"));
    QTest::keyClicks(&plain, QStringLiteral("the teh cat"));
    EXPECT_EQ(field.text(), QStringLiteral("the teh cat"));
    EXPECT_EQ(edits.size(), 11);  // marking is no edit
    EXPECT_EQ(markTexts(field), QStringList{QStringLiteral("teh")});
    EXPECT_EQ(spellCheckMarks(&field).first().start, 4);
    EXPECT_GT(redPixels(field), 3);
    EXPECT_TRUE(spellCheckMarks(&plain).isEmpty());
    EXPECT_EQ(redPixels(plain), 0);

    // Correcting the word takes its mark away; the cursor stays where the user left it.
    field.setCursorPosition(7);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, QStringLiteral("he"));
    EXPECT_EQ(field.text(), QStringLiteral("the the cat"));
    EXPECT_EQ(field.cursorPosition(), 7);
    EXPECT_TRUE(spellCheckMarks(&field).isEmpty());
    EXPECT_EQ(redPixels(field), 0);

    // Text set by the program is marked as well, not only text typed by the user.
    field.setText(QStringLiteral("recieve"));
    EXPECT_EQ(markTexts(field), QStringList{QStringLiteral("recieve")});
    // The text stays the same here, so turning checking off must itself remove the mark and
    // repaint the field.
    disableSpellChecking(&field);
    EXPECT_FALSE(isSpellCheckingEnabled(&field));
    EXPECT_TRUE(spellCheckMarks(&field).isEmpty());
    EXPECT_EQ(redPixels(field), 0);
}

TEST(SpellCheckHighlighter, SingleLineFieldMenuOffersSuggestionsAndWorksWithoutDictionary)
{
    WG_NEED_DICTIONARY();
    QLineEdit unmarked;  // the fields' menus are their children: the fields outlive them
    QLineEdit field;
    field.resize(300, 24);
    field.show();
    enableSpellChecking(&field, englishChecker());
    field.setText(QStringLiteral("the teh cat"));
    // a click on the middle of "teh"
    const QPoint at(field.fontMetrics().horizontalAdvance(QStringLiteral("the te")) + 2, field.height() / 2);
    // Makes sure that the point hits the word with the current font and style: 6 is between the
    // "e" and the "h" of "teh". Otherwise a missing suggestion below would say nothing about the
    // menu.
    ASSERT_EQ(field.cursorPositionAt(at), 6);
    // Were a field destroyed first, it would delete its child menu and this pointer would delete
    // it a second time.
    std::unique_ptr<QMenu> menu(spellCheckContextMenu(&field, at));
    ASSERT_TRUE(menu);
    QAction* the = nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == QStringLiteral("SpellSuggestion") && action->text() == QStringLiteral("the"))
            the = action;
    ASSERT_TRUE(the);
    the->trigger();
    EXPECT_EQ(field.text(), QStringLiteral("the the cat"));
    EXPECT_TRUE(spellCheckMarks(&field).isEmpty());

    unmarked.show();
    enableSpellChecking(&unmarked, missingChecker());
    QTest::keyClicks(&unmarked, QStringLiteral("the teh cat"));
    EXPECT_EQ(unmarked.text(), QStringLiteral("the teh cat"));
    EXPECT_TRUE(spellCheckMarks(&unmarked).isEmpty());
    EXPECT_EQ(redPixels(unmarked), 0);
    // The new menu is built before reset deletes the old one, which belongs to the other field.
    menu.reset(spellCheckContextMenu(&unmarked, QPoint(30, 10)));
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        EXPECT_NE(action->objectName(), QStringLiteral("SpellSuggestion"));
}

// A suggestion too long for the menu is shortened there: resting the pointer
// on it shows the whole word, and choosing it puts in the whole word. The
// field's own items and a suggestion shown whole show no tip.
TEST(SpellCheckHighlighter, AShortenedSuggestionShowsTheWholeWordAsThePointerRestsOnIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 40 times "wm" and "ending" make 86 characters, too long to be shown whole in the menu.
    const QString longWord = QStringLiteral("wm").repeated(40) + QStringLiteral("ending");
    QString misspelt = longWord;
    // Index 40 is even and so holds a "w"; the misspelling is one wrong letter, near enough for
    // Hunspell to find the long word.
    misspelt[40] = u'q';
    const QString affix = folder.filePath(QStringLiteral("xx_LONG.aff"));
    const QString words = folder.filePath(QStringLiteral("xx_LONG.dic"));
    // Returns true only if all bytes were accepted. The file closes as the lambda returns, so the
    // content is flushed before the checker reads it.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // TRY lists the letters Hunspell puts in when it looks for suggestions; "w" must be among them
    // to mend the misspelling.
    ASSERT_TRUE(write(affix, "SET UTF-8\nTRY wmqendig\n"));
    // A .dic file begins with its word count. "cat" is included so that the field's first word is
    // correct.
    ASSERT_TRUE(write(words, "2\n" + longWord.toUtf8() + "\ncat\n"));
    const auto checker = std::make_shared<SpellChecker>(affix, words);
    ASSERT_TRUE(checker->isAvailable());
    // Settles that the dictionary offers the word, so that a failure further down concerns the
    // menu.
    ASSERT_TRUE(checker->suggestions(misspelt).contains(longWord));

    QLineEdit field;
    field.resize(900, 24);
    field.show();
    enableSpellChecking(&field, checker);
    field.setText(QStringLiteral("cat ") + misspelt);
    const QPoint at(field.fontMetrics().horizontalAdvance(QStringLiteral("cat wm")) + 2, field.height() / 2);
    std::unique_ptr<QMenu> menu(spellCheckContextMenu(&field, at));
    ASSERT_TRUE(menu);
    QAction* suggestion = nullptr;
    // Found by object name alone, because the text shown is shortened and cannot be compared with
    // the whole word.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("SpellSuggestion"))
            suggestion = action;
    }
    ASSERT_TRUE(suggestion);
    EXPECT_NE(suggestion->iconText(), longWord);
    EXPECT_TRUE(suggestion->iconText().contains(QChar(0x2026)));
    // popup returns at once, where exec would block the test until the menu closed.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    // The tip may break the long word over several lines; the line breaks are taken out before
    // comparing.
    EXPECT_EQ(test::toolTipShownAt(*menu, suggestion).remove(u'\n'), longWord);
    for (QAction* action : menu->actions()) {
        if (action != suggestion && !action->isSeparator()) {
            EXPECT_EQ(test::toolTipShownAt(*menu, action), QString()) << action->text().toStdString();
        }
    }
    QToolTip::hideText();
    menu->hide();
    // The action carries the whole word, not its shortened label, and works with the menu hidden.
    suggestion->trigger();
    EXPECT_EQ(field.text(), QStringLiteral("cat ") + longWord);
}
