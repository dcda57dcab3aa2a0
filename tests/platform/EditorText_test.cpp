#include "platform/gui/EditorText.h"

#include "platform/gui/RawPlainTextEdit.h"
#include "platform/gui/RawTextEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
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

// A selection goes to the clipboard as its raw text, separators as line
// ends, plain text only, from both kinds of editor; pasted back, it is the
// text it was.
TEST(EditorText, CopiedSelectionsKeepNoBreakSpaces)
{
    struct Case { QString set; int start; int end; QString copied; };
    const Case cases[] = {
        {QStringLiteral("Bonjour\u00A0!"), 0, 9, QStringLiteral("Bonjour\u00A0!")},
        {QStringLiteral("a\u00A0b\nc\u00A0d\n"), 2, 8, QStringLiteral("b\nc\u00A0d\n")},
        {QStringLiteral("\u00A0\u00A0"), 1, 2, QStringLiteral("\u00A0")},
        {QStringLiteral("line\u2028sep"), 0, 8, QStringLiteral("line\nsep")},
    };
    RawPlainTextEdit plain;
    RawTextEdit rich;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        for (QWidget* editor : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&rich)}) {
            SCOPED_TRACE(editor->metaObject()->className());
            auto* asPlain = qobject_cast<QPlainTextEdit*>(editor);
            auto* asRich = qobject_cast<QTextEdit*>(editor);
            if (asPlain)
                asPlain->setPlainText(c.set);
            else
                asRich->setPlainText(c.set);
            QTextCursor cursor = asPlain ? asPlain->textCursor() : asRich->textCursor();
            cursor.setPosition(c.start);
            cursor.setPosition(c.end, QTextCursor::KeepAnchor);
            EXPECT_EQ(EditorText::selectionOf(cursor), c.copied);
            if (asPlain) {
                asPlain->setTextCursor(cursor);
                asPlain->copy();
            } else {
                asRich->setTextCursor(cursor);
                asRich->copy();
            }
            const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
            ASSERT_NE(copied, nullptr);
            EXPECT_EQ(copied->text(), c.copied);
            EXPECT_EQ(copied->formats(), QStringList({QStringLiteral("text/plain")}));
            if (asPlain) {
                asPlain->clear();
                asPlain->paste();
                EXPECT_EQ(EditorText::of(*asPlain), c.copied);
            } else {
                asRich->clear();
                asRich->paste();
                EXPECT_EQ(EditorText::of(*asRich), c.copied);
            }
        }
    }
}

} // namespace
