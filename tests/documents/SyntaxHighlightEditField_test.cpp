/*
 * Exercises the syntax-colouring edit field through its public calls, counting started passes with
 * passesStarted() and reading results with colourAt(). Passes begun by setSyntax(),
 * startThreadedHighlight() or the pause after typing report back later through HighlightingDone,
 * so those tests wait on a signal spy before reading colours. highlight() is checked directly
 * after it returns. Keystrokes postpone a pass, and closing the field drops a postponed one.
 */
#include "documents/SyntaxHighlightEditField.h"

#include "formats/HighlightDefinition.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Colours "if" with 0x0000FF and other text with 0x111111. EXPECT_TRUE is used because ASSERT_TRUE
// cannot appear in a function that returns a value.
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
    QSignalSpy done(&field, &SyntaxHighlightEditField::HighlightingDone);
    QSignalSpy changes(&field, &SyntaxHighlightEditField::TextChange);
    field.setSyntax(keywords());
    EXPECT_EQ(field.passesStarted(), 1);
    ASSERT_TRUE(done.wait(5000));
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
    // The pass begun by setSyntax() must finish first, so that the count stands at 1 before any
    // key is pressed.
    ASSERT_TRUE(done.wait(5000));
    field.show();
    QElapsedTimer gap;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            gap.start();
            QTest::qWait(100);
            // A gap this long could let the typing pause run out between two keys and start an
            // extra pass, so a slow machine skips the test instead of failing it.
            if (gap.elapsed() > 180)
                GTEST_SKIP() << "the machine is too busy to type 100 ms apart";
        }
        QTest::keyClick(&field, Qt::Key_A);
        EXPECT_TRUE(field.keyListener()->isActive());
        EXPECT_EQ(field.passesStarted(), 1);
    }
    ASSERT_TRUE(done.wait(5000));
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
    EXPECT_FALSE(field->keyListener()->isActive());
    // Gives a pass that survived close() time to show up in the count.
    QTest::qWait(300);
    EXPECT_EQ(field->passesStarted(), 1);
    field.reset();
}

TEST(SyntaxHighlightEditField, ANewPassCancelsTheOlder)
{
    SyntaxHighlightEditField field;
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("if x if y\n");
    field.setPlainText(text);
    QSignalSpy done(&field, &SyntaxHighlightEditField::HighlightingDone);
    // Together with the two calls below this starts three passes over 200000 characters, long
    // enough for them to overlap.
    field.setSyntax(keywords());
    field.startThreadedHighlight();
    field.startThreadedHighlight();
    ASSERT_TRUE(done.wait(10000));
    // Leaves time for a late signal from a superseded pass to arrive and be counted.
    QTest::qWait(50);
    EXPECT_EQ(done.size(), 1);  // only the newest pass shows its colours
    // The last line is "if x if y" plus a line break, so five from the end is the "i" of its
    // second "if".
    EXPECT_EQ(field.colourAt(text.size() - 5), 0x0000FF);
}

TEST(SyntaxHighlightEditField, PausedPassesDoNothing)
{
    SyntaxHighlightEditField field;
    field.setPlainText(QStringLiteral("if"));
    field.PauseHighlighting();
    field.setSyntax(keywords());
    field.highlight();
    // -1 means that no colour has been set at this position.
    EXPECT_EQ(field.colourAt(0), -1);
    field.ResumeHighlighting();
    field.highlight();
    EXPECT_EQ(field.colourAt(0), 0x0000FF);
}

} // namespace
} // namespace wg
