/*
 * Checks an edit field that colours its text by a highlight definition and can underline misspelt
 * words. A colouring pass starts when a definition is set, when typing pauses or on request;
 * passesStarted counts the starts, and HighlightingDone tells that colours are in place. Tests of
 * background passes therefore wait on that signal before reading colours, while highlight() leaves
 * its colours ready on return. Pausing holds passes back, which some tests use to keep the timing
 * in their own hands.
 */
#include "editors/SyntaxHighlightEditField.h"

#include "formats/HighlightDefinition.h"
#include "platform/gui/SpellChecker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Colours the word if in 0x0000FF and everything else in the default 0x111111. The caller owns the
// result and hands it over to the field.
std::unique_ptr<HighlightDefinition> keywords()
{
    auto definition = std::make_unique<HighlightDefinition>();
    EXPECT_TRUE(definition->loadFromXml(QStringLiteral(
        "<highlightDefinition version=\"1\"><contexts defaultColor=\"#111111\">"
        "<highlightContext highlightColor=\"#0000FF\"><keywords><string>if</string></keywords></highlightContext>"
        "</contexts></highlightDefinition>")));
    return definition;
}

TEST(SyntaxHighlightEditField, SettingADefinitionColoursOffTheGuiThread)
{
    SyntaxHighlightEditField field;
    field.setPlainText(QStringLiteral("if x"));
    // The spies are attached after the text is set and before the definition is, so the text's own
    // change is not counted and the end of the pass cannot be missed.
    QSignalSpy done(&field, &SyntaxHighlightEditField::HighlightingDone);
    QSignalSpy changes(&field, &SyntaxHighlightEditField::TextChange);
    field.setSyntax(keywords());
    EXPECT_EQ(field.passesStarted(), 1);
    ASSERT_TRUE(done.wait(5000));
    // In "if x", position 0 lies in the keyword and position 3 is the x, which takes the default
    // colour.
    EXPECT_EQ(field.colourAt(0), 0x0000FF);
    EXPECT_EQ(field.colourAt(3), 0x111111);
    // Showing colours is no change of the text.
    EXPECT_TRUE(changes.isEmpty());

    // None keeps the old definition and starts nothing.
    HighlightDefinition* old = field.Syntax();
    field.setSyntax(nullptr);
    EXPECT_EQ(field.Syntax(), old);
    EXPECT_EQ(field.passesStarted(), 1);
}

TEST(SyntaxHighlightEditField, TypingGivesOnePassAfterThePause)
{
    SyntaxHighlightEditField field;
    field.setSyntax(keywords());
    QSignalSpy done(&field, &SyntaxHighlightEditField::HighlightingDone);
    // The pass begun by setSyntax must be over first, or the later wait could catch its signal
    // instead of that of the typing pass.
    ASSERT_TRUE(done.wait(5000));
    field.show();
    QElapsedTimer gap;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            gap.start();
            QTest::qWait(100);
            // On a slow machine the typing pause can run out between two keys and rightly start a
            // pass, which would break the count below, so such a run is skipped and not failed.
            if (gap.elapsed() > 180)
                GTEST_SKIP() << "the machine is too busy to type 100 ms apart";
        }
        QTest::keyClick(&field, Qt::Key_A);
        EXPECT_TRUE(field.keyListener()->isActive());
        EXPECT_EQ(field.passesStarted(), 1);
    }
    ASSERT_TRUE(done.wait(5000));
    // One pass from setSyntax and a single one for all ten keys.
    EXPECT_EQ(field.passesStarted(), 2);
}

TEST(SyntaxHighlightEditField, ClosingBeforeThePauseEndsStartsNoPass)
{
    auto field = std::make_unique<SyntaxHighlightEditField>();
    field->setSyntax(keywords());
    QSignalSpy done(field.get(), &SyntaxHighlightEditField::HighlightingDone);
    ASSERT_TRUE(done.wait(5000));
    field->show();
    QTest::keyClick(field.get(), Qt::Key_A);
    field->close();
    // Closing has to stop the pending timer itself; the wait that follows gives a pass left behind
    // the time to start and be counted.
    EXPECT_FALSE(field->keyListener()->isActive());
    QTest::qWait(300);
    EXPECT_EQ(field->passesStarted(), 1);
    field.reset();
}

TEST(SyntaxHighlightEditField, ANewPassCancelsTheOlder)
{
    SyntaxHighlightEditField field;
    QString text;
    // The text is long so that a pass is still at work when the next one starts; a short one might
    // finish before it could be cancelled.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("if x if y\n");
    field.setPlainText(text);
    // Only the two passes below: the typing pause that setting the text began
    // would start a third when the machine is slow.
    field.keyListener()->stop();
    QSignalSpy done(&field, &SyntaxHighlightEditField::HighlightingDone);
    field.setSyntax(keywords());
    field.keyListener()->stop();
    field.startThreadedHighlight();
    field.startThreadedHighlight();
    ASSERT_TRUE(done.wait(10000));
    // Gives a late signal from an older pass the chance to arrive before the signals are counted.
    QTest::qWait(50);
    EXPECT_EQ(done.size(), 1);  // only the newest pass shows its colours
    // Each line has 10 characters, so the fifth from the end is the i of the last line's second
    // if. Its colour shows that the pass reached the end of the text.
    EXPECT_EQ(field.colourAt(text.size() - 5), 0x0000FF);
}

TEST(SyntaxHighlightEditField, PausedPassesDoNothing)
{
    SyntaxHighlightEditField field;
    field.setPlainText(QStringLiteral("if"));
    field.PauseHighlighting();
    field.setSyntax(keywords());
    field.highlight();
    // A colour of -1 means that the position has not been coloured yet, as both setSyntax and
    // highlight() were held back by the pause.
    EXPECT_EQ(field.colourAt(0), -1);
    field.ResumeHighlighting();
    field.highlight();
    EXPECT_EQ(field.colourAt(0), 0x0000FF);
}

// Gives comments from # to the line's end, strings in double quotes, and a keyword that is
// misspelt on purpose, so that a checker looking at code would be caught underlining it.
std::unique_ptr<HighlightDefinition> commentsAndStrings()
{
    auto definition = std::make_unique<HighlightDefinition>();
    EXPECT_TRUE(definition->loadFromXml(QStringLiteral(
        "<highlightDefinition version=\"1\"><contexts defaultColor=\"#000000\">"
        "<highlightContext name=\"Line comment\" highlightColor=\"#008000\"><regExes><string>#[^\\r\\n]*</string>"
        "</regExes></highlightContext>"
        "<highlightContext name=\"String\" highlightColor=\"#A31515\"><regExes><string>\"[^\"]*\"</string>"
        "</regExes></highlightContext>"
        "<highlightContext name=\"Keyword\" highlightColor=\"#0000FF\"><keywords><string>wrod</string></keywords>"
        "</highlightContext>"
        "</contexts></highlightDefinition>")));
    return definition;
}

// Lists the spelling underlines as "start+length", with starts counted from the beginning of the
// document. They are read from the block layouts because the field shows its formats there, not in
// the document's own character formats.
QStringList underlines(QTextDocument* document)
{
    QStringList result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                result << QStringLiteral("%1+%2").arg(block.position() + range.start).arg(range.length);
        }
    }
    return result;
}

TEST(SyntaxHighlightEditField, SpellChecksOnlyCommentsAndStrings)
{
    const std::shared_ptr<SpellChecker> checker = SpellChecker::forLocale(QStringLiteral("en_US"));
    if (!checker->isAvailable())
        GTEST_SKIP() << "no US English Hunspell dictionary installed";
    SyntaxHighlightEditField field;
    QSignalSpy changes(&field, &SyntaxHighlightEditField::TextChange);
    // The quote opens at 9, so the string's words start at 10 and 14, and the # at 19 puts the
    // comment's teh at 21. The teh at 0 and the wrod at 4 are code.
    field.setPlainText(QStringLiteral("teh wrod \"teh wrd\" # teh end"));
    field.setSpellChecking(true, checker);
    EXPECT_TRUE(field.isSpellChecking());
    // No colours yet: nothing is known to be a comment or a string.
    EXPECT_TRUE(underlines(field.document()).isEmpty());
    // Pausing keeps setSyntax from starting a background pass, so the direct highlight() call
    // alone sets the colours and the results can be checked without waiting.
    field.PauseHighlighting();
    field.setSyntax(commentsAndStrings());
    field.ResumeHighlighting();
    field.highlight();
    EXPECT_EQ(field.colourAt(10), 0xA31515);
    // The code ("teh", the keyword "wrod") is not checked; the string and the comment are.
    EXPECT_EQ(underlines(field.document()),
              (QStringList{QStringLiteral("10+3"), QStringLiteral("14+3"), QStringLiteral("21+3")}));
    // The colours stay on the underlined words.
    for (const QTextLayout::FormatRange& range : field.document()->begin().layout()->formats()) {
        if (range.start == 10) {
            // Underline and colour have to share one format; an underline that replaced the
            // colouring would lose the string's colour here.
            EXPECT_EQ(range.format.foreground().color(), QColor(0xA31515));
        }
    }
    EXPECT_EQ(changes.size(), 1); // only the setPlainText
    field.setSpellChecking(false);
    EXPECT_FALSE(field.isSpellChecking());
    // Switching the check off must also remove the underlines already shown.
    EXPECT_TRUE(underlines(field.document()).isEmpty());
}

} // namespace
} // namespace wg
