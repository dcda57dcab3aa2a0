#include "platform/gui/EditorText.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// What the editors' own text gives and what is read as data: the same length
// and line ends, with every no-break space kept.
TEST(EditorText, KeepsNoBreakSpacesAndTurnsSeparatorsIntoLineEnds)
{
    struct Case { QString set; QString read; };
    const Case cases[] = {
        {QStringLiteral("Bonjour\u00A0!"), QStringLiteral("Bonjour\u00A0!")},
        {QStringLiteral("\u00A0lead and trail\u00A0\u00A0"), QStringLiteral("\u00A0lead and trail\u00A0\u00A0")},
        {QStringLiteral("one\ntwo\n"), QStringLiteral("one\ntwo\n")},
        {QStringLiteral("cr lf\r\nend"), QStringLiteral("cr lf\nend")},
        {QStringLiteral("para\u2029graph"), QStringLiteral("para\ngraph")},
        {QStringLiteral("line\u2028sep"), QStringLiteral("line\nsep")},
        {QString(), QString()},
    };
    QPlainTextEdit plain;
    QTextEdit rich;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        plain.setPlainText(c.set);
        rich.setPlainText(c.set);
        EXPECT_EQ(EditorText::of(plain), c.read);
        EXPECT_EQ(EditorText::of(rich), c.read);
        EXPECT_EQ(EditorText::of(*plain.document()), c.read);
        // Only the no-break spaces tell it from the display text.
        EXPECT_EQ(EditorText::of(plain).replace(u'\u00A0', u' '), plain.toPlainText());
    }
}

// A line break typed with Shift+Return is a line end in the text read.
TEST(EditorText, TypedLineBreaksReadAsLineEnds)
{
    QPlainTextEdit field;
    field.setPlainText(QStringLiteral("a\u00A0b"));
    field.show();
    field.moveCursor(QTextCursor::End);
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&field, QStringLiteral("c"));
    EXPECT_EQ(EditorText::of(field), QStringLiteral("a\u00A0b\nc"));
}

} // namespace
