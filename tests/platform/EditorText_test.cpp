#include "platform/gui/EditorText.h"

#include "platform/gui/RawPlainTextEdit.h"
#include "platform/gui/RawTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

using namespace wg;

namespace {

// What the editors' own text gives and what is read as data: the same length
// and line ends, with every no-break space and every line separator the text
// came with kept.
TEST(EditorText, KeepsNoBreakSpacesAndLineSeparatorsAndTurnsParagraphsIntoLineEnds)
{
    struct Case { QString set; QString read; };
    const Case cases[] = {
        {QStringLiteral("Bonjour\u00A0!"), QStringLiteral("Bonjour\u00A0!")},
        {QStringLiteral("\u00A0lead and trail\u00A0\u00A0"), QStringLiteral("\u00A0lead and trail\u00A0\u00A0")},
        {QStringLiteral("one\ntwo\n"), QStringLiteral("one\ntwo\n")},
        {QStringLiteral("cr lf\r\nend"), QStringLiteral("cr lf\nend")},
        {QStringLiteral("para\u2029graph"), QStringLiteral("para\ngraph")},
        {QStringLiteral("line\u2028sep"), QStringLiteral("line\u2028sep")},
        {QStringLiteral("\u2028a\u2028\u2028b\nc\u2028"), QStringLiteral("\u2028a\u2028\u2028b\nc\u2028")},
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
        // Only the no-break spaces and line separators tell it from the display text.
        EXPECT_EQ(EditorText::of(plain).replace(u'\u00A0', u' ').replace(u'\u2028', u'\n'), plain.toPlainText());
    }
}

// Text put in through EditorText keeps the characters a document takes for
// paragraph breaks (U+2029, U+FDD0, U+FDD1): read whole or in part, they are
// themselves, beside the line ends, which stay breaks. A character typed or
// pasted beside one is itself: a pasted line separator stays one, and a
// replacement character the text holds is not a frame mark. The text is set
// as setPlainText() sets it: one change, no undo step, the cursor at the start.
TEST(EditorText, CharactersPutInAsTextReadBackAsThemselves)
{
    struct Case {
        QString set;
        QString read;
        int blocks;
    };
    const Case cases[] = {
        {QStringLiteral("para\u2029graph"), QStringLiteral("para\u2029graph"), 1},
        {QStringLiteral("\u2029"), QStringLiteral("\u2029"), 1},
        {QStringLiteral("a\r\nb\u2029" "c\rd\uFDD0" "e\uFDD1"), QStringLiteral("a\nb\u2029" "c\nd\uFDD0" "e\uFDD1"), 3},
        {QStringLiteral("\u2029\u2029\n\u2029"), QStringLiteral("\u2029\u2029\n\u2029"), 2},
        {QStringLiteral("x\u2028y\u2029z\u00A0"), QStringLiteral("x\u2028y\u2029z\u00A0"), 1},
        {QStringLiteral("\uFFFD\uFDD0\uFFFD"), QStringLiteral("\uFFFD\uFDD0\uFFFD"), 1},
        {QStringLiteral("no breaks\nat all"), QStringLiteral("no breaks\nat all"), 2},
    };
    const auto check = [](auto& editor, const Case& c) {
        // A handler that reads the text on its change reads it whole, once.
        QStringList told;
        const QMetaObject::Connection connection =
            QObject::connect(&editor, &std::remove_reference_t<decltype(editor)>::textChanged,
                             [&] { told << EditorText::of(editor); });
        EditorText::setPlainText(editor, c.set);
        QObject::disconnect(connection);
        EXPECT_EQ(told, QStringList{c.read});
        EXPECT_EQ(EditorText::of(editor), c.read);
        EXPECT_EQ(editor.document()->blockCount(), c.blocks);
        EXPECT_FALSE(editor.document()->isUndoAvailable());
        EXPECT_EQ(editor.textCursor().position(), 0);
        // Every part of it the same way, from every start to every end.
        for (int start = 0; start <= c.read.size(); ++start) {
            for (int end = start; end <= c.read.size(); ++end) {
                QTextCursor cursor(editor.document());
                cursor.setPosition(start);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                ASSERT_EQ(EditorText::selectionOf(cursor), c.read.mid(start, end - start)) << start << "-" << end;
            }
        }
        // Typed and pasted at the end, after the last character.
        editor.moveCursor(QTextCursor::End);
        editor.show();
        QTest::keyClicks(&editor, QStringLiteral("t"));
        QGuiApplication::clipboard()->setText(QStringLiteral("\u2028\uFFFDp\u2029"));
        editor.paste();
        EXPECT_EQ(EditorText::of(editor), c.read + QStringLiteral("t\u2028\uFFFDp\u2029"));
        editor.undo();  // the paste is one step
        EXPECT_EQ(EditorText::of(editor), c.read + u't');
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        {
            SCOPED_TRACE("plain");
            RawPlainTextEdit plain;
            check(plain, c);
        }
        {
            SCOPED_TRACE("rich");
            RawTextEdit rich;
            check(rich, c);
        }
    }
}

// One field given texts in turn, as a window's field is given entry after
// entry: each reads back as itself, whatever the field held before and
// wherever its cursor was (after a stand-in, on one, over a selection).
TEST(EditorText, EachTextPutInReadsBackAsItselfWhateverTheFieldHeldBefore)
{
    const QString texts[] = {
        QStringLiteral("\u2029first"),     QStringLiteral("line\u2028sep"), QStringLiteral("end\u2029"),
        QStringLiteral("\uFDD0"),          QStringLiteral("\uFFFD and \uFFFD"), QStringLiteral("a\uFDD1b\u2029c\uFFFD"),
        QStringLiteral("\u2028\uFFFD\u2028"), QStringLiteral("plain"),  QString(),
    };
    const auto check = [&texts](auto& editor) {
        for (const QString& before : texts) {
            for (const QString& after : texts) {
                // The cursor at every place of the text before, and over all of it.
                for (int at = -1; at <= before.size(); ++at) {
                    SCOPED_TRACE((before + QStringLiteral(" | ") + after).toStdString() + " at " + std::to_string(at));
                    EditorText::setPlainText(editor, before);
                    ASSERT_EQ(EditorText::of(editor), before);
                    QTextCursor cursor = editor.textCursor();
                    if (at < 0)
                        cursor.select(QTextCursor::Document);
                    else
                        cursor.setPosition(at);
                    editor.setTextCursor(cursor);
                    EditorText::setPlainText(editor, after);
                    ASSERT_EQ(EditorText::of(editor), after);
                }
            }
        }
    };
    {
        SCOPED_TRACE("plain");
        RawPlainTextEdit plain;
        check(plain);
    }
    {
        SCOPED_TRACE("rich");
        RawTextEdit rich;
        check(rich);
    }
}

// What the user enters beside a stand-in, before it, after it or over it
// (typed, committed by an input method as Ctrl+Shift+U does, or pasted), is
// read as entered: a line separator after a held paragraph separator, or a
// replacement character after a held frame mark, stays itself.
TEST(EditorText, WhatIsEnteredBesideAStandInReadsAsEntered)
{
    struct Place {
        QString text;
        int from;  ///< where the entry goes
        int to;    ///< the end of what it replaces
    };
    const Place places[] = {
        {QStringLiteral("a\u2029b"), 2, 2},  {QStringLiteral("a\u2029b"), 1, 1}, {QStringLiteral("a\u2029b"), 1, 2},
        {QStringLiteral("x\uFDD0"), 2, 2},   {QStringLiteral("\uFDD1y"), 0, 0},  {QStringLiteral("\u2029"), 0, 1},
        {QStringLiteral("\uFDD0\u2029"), 1, 1},
    };
    enum class Way { Typed, Committed, Pasted };
    const std::pair<Way, const char*> ways[] = {{Way::Typed, "typed"}, {Way::Committed, "committed"}, {Way::Pasted, "pasted"}};
    const QString entries[] = {QStringLiteral("\u2028"), QStringLiteral("\uFFFD"), QStringLiteral("t"),
                               QStringLiteral("\uFFFD\u2028")};
    const auto enter = [](QWidget& editor, Way way, const QString& entry) {
        switch (way) {
        case Way::Typed:
            for (const QChar c : entry) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(&editor, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(&editor, &release);
            }
            break;
        case Way::Committed: {
            QInputMethodEvent preedit(entry, {});
            QApplication::sendEvent(&editor, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(entry);
            QApplication::sendEvent(&editor, &commit);
            break;
        }
        case Way::Pasted:
            QGuiApplication::clipboard()->setText(entry);
            QMetaObject::invokeMethod(&editor, "paste");
            break;
        }
    };
    const auto check = [&](auto& editor) {
        editor.show();
        for (const Place& place : places) {
            for (const auto& [way, wayName] : ways) {
                for (const QString& entry : entries) {
                    // A key types only what is printable: a line separator comes from no key.
                    if (way == Way::Typed && entry.contains(u'\u2028'))
                        continue;
                    SCOPED_TRACE((place.text + QStringLiteral(" | ") + entry).toStdString() + " " + wayName + " at " +
                                 std::to_string(place.from) + "-" + std::to_string(place.to));
                    EditorText::setPlainText(editor, place.text);
                    QTextCursor cursor = editor.textCursor();
                    cursor.setPosition(place.from);
                    cursor.setPosition(place.to, QTextCursor::KeepAnchor);
                    editor.setTextCursor(cursor);
                    enter(editor, way, entry);
                    QString expected = place.text;
                    expected.replace(place.from, place.to - place.from, entry);
                    EXPECT_EQ(EditorText::of(editor), expected);
                }
            }
        }
    };
    {
        SCOPED_TRACE("plain");
        RawPlainTextEdit plain;
        check(plain);
    }
    {
        SCOPED_TRACE("rich");
        RawTextEdit rich;
        check(rich);
    }
}

// An input method commits the characters a document takes for paragraph
// breaks (Ctrl+Shift+U 2029, fdd0, fdd1) as themselves, as a paste puts
// them in: at the cursor, over a selection, over the text the commit
// replaces, or in place of the preedit shown before it. A preedit alone
// shows and changes no text, and a commit is one undo step.
TEST(EditorText, WhatAnInputMethodCommitsReadsAsCommitted)
{
    struct Case {
        const char* name;
        int from;              ///< the cursor's anchor in "ab"
        int to;                ///< its position
        int replacementStart;  ///< around the cursor, as the input method gives it
        int replacementLength;
        bool preedit;          ///< a preedit shown before the commit
        int kept;              ///< of "ab": the text before the commit, the rest after it
    };
    const Case cases[] = {
        {"at the cursor", 1, 1, 0, 0, false, 1},
        {"after a preedit", 1, 1, 0, 0, true, 1},
        {"over a selection", 0, 1, 0, 0, false, 0},
        {"in place of the letter before", 1, 1, -1, 1, false, 0},
    };
    const QString entries[] = {QStringLiteral("\u2029"), QStringLiteral("\uFDD0"), QStringLiteral("\uFDD1"),
                               QStringLiteral("x\u2029y"), QStringLiteral("\u2029\uFDD0"), QStringLiteral("\u2028t")};
    const auto check = [&](auto& editor) {
        editor.show();
        editor.setFocus();
        for (const Case& c : cases) {
            for (const QString& entry : entries) {
                SCOPED_TRACE(std::string(c.name) + " | " + entry.toStdString());
                EditorText::setPlainText(editor, QStringLiteral("ab"));
                QTextCursor cursor = editor.textCursor();
                cursor.setPosition(c.from);
                cursor.setPosition(c.to, QTextCursor::KeepAnchor);
                editor.setTextCursor(cursor);
                if (c.preedit) {
                    QInputMethodEvent preedit(QStringLiteral("u2029"), {});
                    QApplication::sendEvent(&editor, &preedit);
                    EXPECT_EQ(EditorText::of(editor), QStringLiteral("ab"));
                    EXPECT_EQ(editor.textCursor().block().layout()->preeditAreaText(), QStringLiteral("u2029"));
                }
                QInputMethodEvent commit;
                commit.setCommitString(entry, c.replacementStart, c.replacementLength);
                QApplication::sendEvent(&editor, &commit);
                const QString expected = QStringLiteral("ab").left(c.kept) + entry + QStringLiteral("ab").mid(std::max(c.to, 1));
                EXPECT_EQ(EditorText::of(editor), expected);
                EXPECT_EQ(editor.textCursor().position(), c.kept + entry.size()) << "the cursor after the commit";
                EXPECT_TRUE(editor.textCursor().block().layout()->preeditAreaText().isEmpty());
                editor.undo();
                EXPECT_EQ(EditorText::of(editor), QStringLiteral("ab")) << "one undo step";
            }
        }
    };
    {
        SCOPED_TRACE("plain");
        RawPlainTextEdit plain;
        check(plain);
    }
    {
        SCOPED_TRACE("rich");
        RawTextEdit rich;
        check(rich);
    }
}

// A key that types a U+2029, U+FDD0 or U+FDD1 (a keyboard layout may have
// one) types that character, at the cursor, over a selection, or over the
// character after the cursor in overwrite mode; a read-only field takes none.
TEST(EditorText, AHeldCharacterTypedReadsAsTyped)
{
    struct Case {
        const char* name;
        int from;
        int to;
        bool overwrite;
        QString expected;  ///< "%1" for the character typed
    };
    const Case cases[] = {
        {"at the cursor", 1, 1, false, QStringLiteral("a%1b")},
        {"over a selection", 0, 1, false, QStringLiteral("%1b")},
        {"overwriting", 0, 0, true, QStringLiteral("%1b")},
        {"overwriting at the end", 2, 2, true, QStringLiteral("ab%1")},
    };
    const auto check = [&cases](auto& editor) {
        editor.show();
        for (const Case& c : cases) {
            for (const QChar typed : {QChar(0x2029), QChar(0xFDD0), QChar(0xFDD1)}) {
                SCOPED_TRACE(std::string(c.name) + " U+" + QString::number(typed.unicode(), 16).toStdString());
                EditorText::setPlainText(editor, QStringLiteral("ab"));
                QTextCursor cursor = editor.textCursor();
                cursor.setPosition(c.from);
                cursor.setPosition(c.to, QTextCursor::KeepAnchor);
                editor.setTextCursor(cursor);
                editor.setOverwriteMode(c.overwrite);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(typed));
                QApplication::sendEvent(&editor, &press);
                EXPECT_EQ(EditorText::of(editor), c.expected.arg(typed));
                EXPECT_EQ(editor.textCursor().position(), c.expected.indexOf(u'%') + 1);
                editor.setOverwriteMode(false);
            }
        }
        editor.setReadOnly(true);
        EditorText::setPlainText(editor, QStringLiteral("ab"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u2029"));
        QApplication::sendEvent(&editor, &press);
        EXPECT_EQ(EditorText::of(editor), QStringLiteral("ab"));
    };
    {
        SCOPED_TRACE("plain");
        RawPlainTextEdit plain;
        check(plain);
    }
    {
        SCOPED_TRACE("rich");
        RawTextEdit rich;
        check(rich);
    }
}

// The program's fields keep every character whichever setPlainText is
// called, Qt's own (by the field's class, or as a slot by name) or
// EditorText's, whatever the field showed before.
TEST(EditorText, ARawFieldsOwnSetPlainTextKeepsEveryCharacter)
{
    const QString texts[] = {QStringLiteral("find\u2029me"), QStringLiteral("a\u2028b\uFFFD"),
                             QStringLiteral("\uFDD0\uFDD1"), QStringLiteral("plain\nlines")};
    const auto check = [&texts](auto& editor) {
        for (const QString& before : {QString(), QStringLiteral("x\u2029"), QStringLiteral("y\uFDD0")}) {
            for (const QString& text : texts) {
                for (const bool byName : {false, true}) {
                    SCOPED_TRACE((before + QStringLiteral(" | ") + text).toStdString() + (byName ? " by name" : ""));
                    EditorText::setPlainText(editor, before);
                    editor.moveCursor(QTextCursor::End);
                    if (byName)
                        ASSERT_TRUE(QMetaObject::invokeMethod(&editor, "setPlainText", Q_ARG(QString, text)));
                    else
                        editor.setPlainText(text);
                    EXPECT_EQ(EditorText::of(editor), text);
                }
            }
        }
    };
    {
        SCOPED_TRACE("plain");
        RawPlainTextEdit plain;
        check(plain);
    }
    {
        SCOPED_TRACE("rich");
        RawTextEdit rich;
        check(rich);
    }
}

// A line typed with Enter or Shift+Enter (either Enter key) in the program's
// editors is a line end in the text read; the line separator the text came
// with stays one.
TEST(EditorText, TypedLineBreaksReadAsLineEnds)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
        {"Shift+Enter on the keypad", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
    };
    RawPlainTextEdit plain;
    RawTextEdit rich;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QWidget* editor : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&rich)}) {
            SCOPED_TRACE(editor->metaObject()->className());
            auto* asPlain = qobject_cast<QPlainTextEdit*>(editor);
            auto* asRich = qobject_cast<QTextEdit*>(editor);
            if (asPlain) {
                asPlain->setPlainText(QStringLiteral("a\u00A0b\u2028c"));
                asPlain->moveCursor(QTextCursor::End);
            } else {
                asRich->setPlainText(QStringLiteral("a\u00A0b\u2028c"));
                asRich->moveCursor(QTextCursor::End);
            }
            editor->show();
            QTest::keyClick(editor, c.key, c.modifiers);
            QTest::keyClicks(editor, QStringLiteral("d"));
            EXPECT_EQ(asPlain ? EditorText::of(*asPlain) : EditorText::of(*asRich), QStringLiteral("a\u00A0b\u2028c\nd"));
            const QTextDocument* document = asPlain ? asPlain->document() : asRich->document();
            EXPECT_EQ(document->blockCount(), 2);
        }
    }
}

// A selection goes to the clipboard as its raw text, paragraph breaks as line
// ends and line separators kept, plain text only, from both kinds of editor; pasted back, it is the
// text it was.
TEST(EditorText, CopiedSelectionsKeepNoBreakSpaces)
{
    struct Case { QString set; int start; int end; QString copied; };
    const Case cases[] = {
        {QStringLiteral("Bonjour\u00A0!"), 0, 9, QStringLiteral("Bonjour\u00A0!")},
        {QStringLiteral("a\u00A0b\nc\u00A0d\n"), 2, 8, QStringLiteral("b\nc\u00A0d\n")},
        {QStringLiteral("\u00A0\u00A0"), 1, 2, QStringLiteral("\u00A0")},
        {QStringLiteral("line\u2028sep"), 0, 8, QStringLiteral("line\u2028sep")},
        {QStringLiteral("a\u2028b\nc"), 0, 5, QStringLiteral("a\u2028b\nc")},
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
