/*
 * Drives the single find window against a plain text editor: literal and pattern searches, start
 * position, remembered texts, buttons and keys. A test hands the window its editor and start
 * position, fills in the fields, then calls PerformFind() or presses a button and reads the
 * editor's selection. Closing the window deletes it later through the event queue, so tests send
 * the deferred deletions before they ask exists() or expect a new window. Preferences carry the
 * texts from one window to the next, and message boxes go to a scripted dialog service that
 * records them.
 */
#include "platform/gui/SystemBeep.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/RawPlainTextEdit.h"
#include "documents/WindFindReplace.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// Supplies the editor that is searched and finds the window's controls by object name.
class WindFindReplaceTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The dialog service is shared by all tests, so messages recorded by an earlier one must
        // be dropped.
        ScriptedDialogService::installed().reset();
        text.resize(300, 120);
    }
    void TearDown() override
    {
        // exists() is asked first because instance() would create a window just to close it. The
        // window has been given a pointer to `text`, so it must be gone before this fixture is
        // destroyed.
        if (WindFindReplace::exists())
            WindFindReplace::instance()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TempRootTest::TearDown();
    }
    // The find window over `text`, searching from `start`.
    WindFindReplace* open(const QString& document, qint32 start, const QString& find, bool grep = false)
    {
        // Replacing the text also clears the old selection, so a match from an earlier search
        // cannot pass for a new one.
        text.setPlainText(document);
        WindFindReplace* window = WindFindReplace::instance();
        window->setEditField(&text);
        // The search starts from this position, whatever the editor's cursor says.
        window->setSetSelectionStart(start);
        edit(window, "EditStringToFind")->setPlainText(find);
        box(window, "CBuseRegularExpressions")->setChecked(grep);
        return window;
    }
    static QPlainTextEdit* edit(QWidget* window, const char* name)
    {
        return window->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    }
    static QCheckBox* box(QWidget* window, const char* name)
    {
        return window->findChild<QCheckBox*>(QString::fromLatin1(name));
    }
    static QPushButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString selected() const { return text.textCursor().selectedText(); }
    int selectionStart() const { return text.textCursor().selectionStart(); }
    QPlainTextEdit text;
};
} // namespace

TEST_F(WindFindReplaceTest, LiteralAndPatternSearchesDiffer)
{
    // As a literal, "a.b" skips "axb" and matches at position 4. As a pattern, the dot stands for
    // any character, so "axb" at position 0 matches first.
    open(QStringLiteral("axb a.b"), 0, QStringLiteral("a.b"))->PerformFind();
    EXPECT_EQ(selected(), QStringLiteral("a.b"));
    EXPECT_EQ(selectionStart(), 4);
    open(QStringLiteral("axb a.b"), 0, QStringLiteral("a.b"), true)->PerformFind();
    EXPECT_EQ(selected(), QStringLiteral("axb"));
}

TEST_F(WindFindReplaceTest, LiteralSearchTakesBracketCharactersAsThemselves)
{
    // These characters have a special meaning in a pattern or inside its brackets. A literal
    // search has to find each as it is, right after the four characters of "one ", and without a
    // warning.
    for (const char* find : {"]", "\\", "^", "[x]", "a-b"}) {
        SCOPED_TRACE(find);
        const QString target = QString::fromLatin1(find);
        open(QStringLiteral("one ") + target + QStringLiteral(" two"), 0, target)->PerformFind();
        EXPECT_EQ(selected(), target);
        EXPECT_EQ(selectionStart(), 4);
    }
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

// A pattern the engine rejects is a failure: the warning names the pattern,
// the engine's reason and where in the pattern it stopped; nothing is selected.
TEST_F(WindFindReplaceTest, ARejectedPatternIsNamedWithTheEnginesReasonAndWhere)
{
    // A rejected pattern with the full warning expected for it. The three cases put the error at
    // the end, in the middle and at the start, since the place is worded differently for each.
    struct Case {
        const char* pattern;
        const char* shown;
    };
    const Case cases[] = {
        {"a(b", "The GREP pattern \"a(b\" cannot be searched for: missing closing parenthesis, at its end."},
        {"ab)c", "The GREP pattern \"ab)c\" cannot be searched for: unmatched closing parenthesis, after \"ab\"."},
        {"*a", "The GREP pattern \"*a\" cannot be searched for: quantifier does not follow a repeatable item, at "
               "its start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Clears the warning of the previous case, so that exactly one is counted below.
        ScriptedDialogService::installed().reset();
        WindFindReplace* window = open(QStringLiteral("abc"), 0, QString::fromLatin1(c.pattern), true);
        window->show();
        // The search is started with the button because the warning belongs to the full path a
        // user takes.
        QTest::mouseClick(button(window, "PushButton1"), Qt::LeftButton);
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).icon, DialogIcon::Caution);
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text, QString::fromLatin1(c.shown));
        EXPECT_EQ(selected(), QString());
        // The window may or may not have closed after the failure, so both are handled. The next
        // case then begins with a fresh window.
        if (WindFindReplace::exists())
            WindFindReplace::instance()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WindFindReplaceTest, TheLastSubExpressionStaysSelected)
{
    // The whole match is "abc" at position 2, but the selection ends up on the last group, (c), at
    // 2 + 2 = 4.
    open(QStringLiteral("xxabc"), 0, QStringLiteral("a(b)(c)"), true)->PerformFind();
    EXPECT_EQ(selected(), QStringLiteral("c"));
    EXPECT_EQ(selectionStart(), 4);
}

TEST_F(WindFindReplaceTest, SearchesRunForwardWithoutWrapping)
{
    // The beep counter keeps running across tests, so the check compares with its value at the
    // start.
    const auto beeps = SystemBeep::count();
    // The last "cat" begins at 8. A search from 9 finds nothing more and beeps instead of going
    // back to the first "cat".
    WindFindReplace* window = open(QStringLiteral("cat dog cat"), 9, QStringLiteral("cat"));
    window->PerformFind();
    EXPECT_EQ(SystemBeep::count(), beeps + 1);
    EXPECT_EQ(selected(), QString());

    window->setSetSelectionStart(8);  // exactly at a match: that match again
    window->PerformFind();
    EXPECT_EQ(selectionStart(), 8);

    // The tick overrides the start position 8 for one search and is removed once that search
    // succeeds.
    box(window, "CBstartAtTop")->setChecked(true);
    window->PerformFind();
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_FALSE(box(window, "CBstartAtTop")->isChecked());

    box(window, "CBstartAtTop")->setChecked(true);
    edit(window, "EditStringToFind")->setPlainText(QStringLiteral("bird"));
    window->PerformFind();
    EXPECT_TRUE(box(window, "CBstartAtTop")->isChecked());  // a failed search leaves it ticked
    // The failed search also leaves the selection of the previous match in place.
    EXPECT_EQ(selectionStart(), 0);
}

TEST_F(WindFindReplaceTest, PositionsCountCharacters)
{
    // Three accented letters and a space put the target at 4. Counted in UTF-8 bytes it would be
    // 7, because each of these letters takes two.
    open(QStringLiteral("\u00e9\u00e9\u00e9 target"), 1, QStringLiteral("target"))->PerformFind();
    EXPECT_EQ(selectionStart(), 4);
    EXPECT_EQ(selected(), QStringLiteral("target"));
}

TEST_F(WindFindReplaceTest, TheMatchLineBecomesTheTopLine)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    lines[120] = QStringLiteral("needle here");
    // Without wrapping, each line takes one row on the screen, so the scroll bar value equals the
    // number of the top line.
    text.setLineWrapMode(QPlainTextEdit::NoWrap);
    text.show();
    // The editor must be laid out at its real size before its scroll position means anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    open(lines.join(u'\n'), 0, QStringLiteral("needle"))->PerformFind();
    EXPECT_EQ(text.verticalScrollBar()->value(), 120);
}

TEST_F(WindFindReplaceTest, TextsAreRememberedAndAnEmptyFindDoesNothing)
{
    // A stored text that the empty search must not overwrite.
    App::kestinPreferences().KestinSetSearchFindString(QStringLiteral("kept"));
    WindFindReplace* window = open(QStringLiteral("abc"), 0, QString());
    const auto beeps = SystemBeep::count();
    button(window, "PushButton1")->click();  // Find with nothing to find: closes, silently
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WindFindReplace::exists());
    EXPECT_EQ(SystemBeep::count(), beeps);
    EXPECT_EQ(App::kestinPreferences().KestinGetSearchFindString(), QStringLiteral("kept"));

    // This search finds nothing either, yet its texts are kept: remembering depends on there being
    // something to find and not on a match.
    window = open(QStringLiteral("abc"), 0, QStringLiteral("zzz"), true);
    edit(window, "EditStringToReplaceWith")->setPlainText(QStringLiteral("yyy"));
    box(window, "CBstartAtTop")->setChecked(true);
    button(window, "PushButton1")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WindFindReplace::exists());

    // A new window takes both texts from the preferences, while the two check boxes start unticked
    // again.
    window = WindFindReplace::instance();
    EXPECT_EQ(edit(window, "EditStringToFind")->toPlainText(), QStringLiteral("zzz"));
    EXPECT_EQ(edit(window, "EditStringToReplaceWith")->toPlainText(), QStringLiteral("yyy"));
    EXPECT_FALSE(box(window, "CBuseRegularExpressions")->isChecked());
    EXPECT_FALSE(box(window, "CBstartAtTop")->isChecked());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search Replace"));
}

TEST_F(WindFindReplaceTest, ReplaceReplaceAllAndRunOnlyClose)
{
    // These four buttons close the window without changing the document. The replacement text is
    // not stored either, unlike after PushButton1.
    for (const char* name : {"PushButton4", "PushButton5", "PushButton3", "PushButton2"}) {
        SCOPED_TRACE(name);
        WindFindReplace* window = open(QStringLiteral("abc abc"), 0, QStringLiteral("abc"));
        edit(window, "EditStringToReplaceWith")->setPlainText(QStringLiteral("xyz"));
        button(window, name)->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WindFindReplace::exists());
        EXPECT_EQ(text.toPlainText(), QStringLiteral("abc abc"));
        EXPECT_EQ(App::kestinPreferences().KestinGetSearchReplaceString(), QString());
    }
    WindFindReplace* window = open(QStringLiteral("abc"), 0, QStringLiteral("b"));
    // The menu command does the same as the Find button: it searches, selects "b" and closes the
    // window.
    EXPECT_TRUE(window->handleMenuCommand(QStringLiteral("EditFind")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WindFindReplace::exists());
    EXPECT_EQ(selected(), QStringLiteral("b"));
}

TEST_F(WindFindReplaceTest, TheDownArrowOnRunClosesTheWindow)
{
    WindFindReplace* window = open(QStringLiteral("abc"), 0, QStringLiteral("b"));
    // The up arrow serves as the counter-check: it must leave the window open, so that closing is
    // tied to the down arrow.
    QTest::keyClick(button(window, "PushButton3"), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_TRUE(WindFindReplace::exists());
    QTest::keyClick(button(window, "PushButton3"), Qt::Key_Down);
    // The window need not be gone when keyClick() returns, so the test polls and sends the
    // deferred deletions on each try.
    ASSERT_TRUE(QTest::qWaitFor([] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !WindFindReplace::exists();
    }));
    EXPECT_EQ(selected(), QString());  // closing searches nothing
}

// A paragraph separator pasted into the text to find is found, and is the
// text to find again when the window is closed and opened again.
TEST_F(WindFindReplaceTest, AHeldCharacterToFindIsItselfWhenTheWindowOpensAgain)
{
    RawPlainTextEdit target;
    // EditorText is used in place of the plain Qt calls because QPlainTextEdit::toPlainText()
    // returns U+2029 as a line feed, which would hide the difference this test is about.
    EditorText::setPlainText(target, QStringLiteral("one\ntwo\u2029three"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "pasted" : "opened again");
        WindFindReplace* window = WindFindReplace::instance();
        window->setEditField(&target);
        window->setSetSelectionStart(0);
        auto* find = edit(window, "EditStringToFind");
        ASSERT_NE(find, nullptr);
        // Only the first round pastes. In the second the field must already hold the character,
        // restored from the window closed before.
        if (round == 0) {
            QGuiApplication::clipboard()->setText(QStringLiteral("\u2029"));
            find->setFocus();
            // Calling the slot by name starts the lookup at the object's real class. A direct call
            // through QPlainTextEdit would miss a paste slot of a derived class, since paste() is
            // not virtual.
            ASSERT_TRUE(QMetaObject::invokeMethod(find, "paste"));
        }
        EXPECT_EQ(EditorText::of(*find), QStringLiteral("\u2029"));
        window->PerformFind();
        // "one", the line feed and "two" take positions 0 to 6, so the separator is at 7. The line
        // feed at 3 must not be taken for it.
        EXPECT_EQ(target.textCursor().selectionStart(), 7);
        EXPECT_EQ(target.textCursor().selectionEnd(), 8);
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(WindFindReplace::exists());
    }
}

// Enter in the Find field runs the search, as the Find button does, and puts
// no line break into the pattern; Shift+Enter still does, as its tip says.
TEST_F(WindFindReplaceTest, EnterInTheFindFieldSearchesAndShiftEnterBreaksTheLine)
{
    // The main key sends Key_Return without a modifier and the keypad sends Key_Enter with
    // KeypadModifier. Both must start the search, so the keypad modifier may not be treated like
    // Shift.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        SCOPED_TRACE(modifiers == Qt::KeypadModifier ? "keypad Enter" : "Return");
        WindFindReplace* window = open(QStringLiteral("one word\nword two"), 0, QString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* find = edit(window, "EditStringToFind");
        find->setFocus();
        QTest::keyClicks(find, QStringLiteral("word"));
        QTest::keyClick(find, modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, modifiers);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WindFindReplace::exists());  // closed, as the Find button closes it
        // Had the key put a line break into the field, the pattern would have been "word" plus a
        // line feed and the selection longer than this.
        EXPECT_EQ(selected(), QStringLiteral("word"));
        EXPECT_EQ(selectionStart(), 4);
        EXPECT_EQ(App::kestinPreferences().KestinGetSearchFindString(), QStringLiteral("word"));
    }
    // Shift+Enter: a pattern over two lines, found across the line end.
    WindFindReplace* window = open(QStringLiteral("one word\nword two"), 0, QString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* find = edit(window, "EditStringToFind");
    EXPECT_TRUE(find->toolTip().contains(QStringLiteral("Shift+Enter")));
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("word"));
    QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(find, QStringLiteral("word"));
    EXPECT_TRUE(WindFindReplace::exists());
    // The line break is part of the text to find, and the window is still open because Shift+Enter
    // starts no search.
    EXPECT_EQ(EditorText::of(*find), QStringLiteral("word\nword"));
    QTest::keyClick(find, Qt::Key_Return);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WindFindReplace::exists());
    EXPECT_EQ(selectionStart(), 4);
    // The match runs from 4 over "word", the line feed and "word": 4 + 9 = 13.
    EXPECT_EQ(text.textCursor().selectionEnd(), 13);
}
