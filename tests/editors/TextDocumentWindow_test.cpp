// The text editors of the script and text windows hand their raw text to the
// clipboard and to drags: a no-break space cut and pasted back, or dragged,
// stays one, and the file saved keeps every byte.
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/TextDocumentWindow.h"
#include "support/EditorDrag.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace wg {
namespace {

class TextDocumentWindowTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
    }
    // Opens the file in its window on the screen, its text field focused;
    // null when the file opened no text window.
    static TextDocumentWindow* openFocused(const QString& path, QPlainTextEdit*& field)
    {
        field = nullptr;
        DocumentController::OpenDocument(path);
        auto* window = qobject_cast<TextDocumentWindow*>(DocumentController::CurrentDocument());
        if (!window)
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        field = window->findChild<QPlainTextEdit*>(QStringLiteral("FldText"));
        if (!field)
            return nullptr;
        field->setFocus();
        return window;
    }
};

TEST_F(TextDocumentWindowTest, CutPasteAndDragKeepNoBreakSpaces)
{
    struct Case {
        const char* file;
        QByteArray bytes;
        QString text;  // as the field holds it
    };
    const QByteArray utf8 = "void main()\r\n{\r\n    SpeakString(\"Bonjour\xC2\xA0!\");\r\n}\r\n// \xC2\xA0" "fin\xC2\xA0";
    const QString text = QStringLiteral("void main()\n{\n    SpeakString(\"Bonjour\u00A0!\");\n}\n// \u00A0fin\u00A0");
    const Case cases[] = {
        {"speak.nss", utf8, text},
        {"speak1252.nss", "SpeakString(\"Bonjour\xA0!\");\r\n\xA0", QStringLiteral("SpeakString(\"Bonjour\u00A0!\");\n\u00A0")},
        {"notes.txt", utf8, text},
        {"patch.upd", "USE: spells.2da\r\nSET: 1,Label to \"a\xC2\xA0" "b\"\r\n",
         QStringLiteral("USE: spells.2da\nSET: 1,Label to \"a\u00A0b\"\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = makeFile(QString::fromLatin1(c.file), c.bytes);
        QPlainTextEdit* field = nullptr;
        TextDocumentWindow* window = openFocused(path, field);
        ASSERT_NE(window, nullptr);

        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        const std::optional<QString> dragged = test::dragSelectionText(*field);
        ASSERT_TRUE(dragged.has_value());
        EXPECT_EQ(*dragged, c.text);

        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(window->getContents(), QString());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(window->getContents(), c.text);

        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
        EXPECT_EQ(readFile(path), c.bytes);
        window->close();
    }
}

// A line separator (U+2028) the UTF-8 file holds is saved as it was read and
// copied as itself; lines the user types, with Enter or Shift+Enter, are the
// file's line ends.
TEST_F(TextDocumentWindowTest, LineSeparatorsOfTheFileStayThemselvesAndTypedLinesAreLineEnds)
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "one\xE2\x80\xA8two\r\nthree\r\n");
    QPlainTextEdit* field = nullptr;
    TextDocumentWindow* window = openFocused(path, field);
    ASSERT_NE(window, nullptr);

    // Edited elsewhere: a line typed at the end with each Enter.
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("four"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("five"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
    const QByteArray saved = "one\xE2\x80\xA8two\r\nthree\r\nfour\r\nfive\r\n";
    EXPECT_EQ(readFile(path), saved);

    // Copied and pasted: the separator goes and comes back as itself.
    QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
    // The separator's two lines show as two: two lines down is the block's end.
    QTest::keyClick(field, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\u2028two\n"));
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
    EXPECT_EQ(readFile(path), saved + "one\xE2\x80\xA8two\r\n");
    window->close();
}

// Every character the file holds is saved as itself after an edit elsewhere,
// the ones the text field would take for paragraph breaks (U+2029 and the
// frame marks U+FDD0, U+FDD1) beside the ones it keeps as they are; each shows
// as the field shows it, and comes back as itself when copied and pasted. A
// line typed with Enter is a line end. A Windows-1252 file is the control:
// its 0x85 is an ellipsis, not a line end.
TEST_F(TextDocumentWindowTest, EveryCharacterOfTheFileIsSavedAsItself)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;  ///< as copied
        int lines;     ///< as shown
    };
    const Case cases[] = {
        {"paragraph separator", "one\xE2\x80\xA9two\r\nthree\r\n", QStringLiteral("one\u2029two\nthree\n"), 4},
        {"paragraph separators at both ends", "\xE2\x80\xA9one\xE2\x80\xA9\xE2\x80\xA9",
         QStringLiteral("\u2029one\u2029\u2029"), 4},
        {"frame marks", "a\xEF\xB7\x90" "b\xEF\xB7\x91" "c\r\n", QStringLiteral("a\uFDD0" "b\uFDD1" "c\n"), 2},
        {"line separator", "one\xE2\x80\xA8two\r\n", QStringLiteral("one\u2028two\n"), 3},
        {"next line", "one\xC2\x85two\r\n", QStringLiteral("one\u0085two\n"), 2},
        {"form feed and vertical tab", "one\x0Ctwo\x0Bthree\r\n", QStringLiteral("one\ftwo\vthree\n"), 2},
        {"Windows-1252", "one\x85two\x0C\xE9\r\n", QStringLiteral("one\u2026two\f\u00E9\n"), 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(QStringLiteral("kept%1.txt").arg(++n), c.bytes);
        QPlainTextEdit* field = nullptr;
        TextDocumentWindow* window = openFocused(path, field);
        ASSERT_NE(window, nullptr);
        int shown = 0;
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
            shown += block.layout()->lineCount();
        EXPECT_EQ(shown, c.lines);

        // Edited elsewhere: a letter typed at the end, a line typed at the start.
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
        const QByteArray saved = "\r\n" + c.bytes + "x";
        EXPECT_EQ(readFile(path), saved);

        // Copied whole and pasted at the end: every character goes and comes back as itself.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u'\n' + c.text + u'x');
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
        EXPECT_EQ(readFile(path), saved + saved);
        window->close();
    }
}

// A Windows-1252 file is saved in Windows-1252 while every character fits;
// a pasted character the code page lacks saves the whole file as UTF-8, and a
// line separator (U+2028) is such a character like any other. Undone, the
// paste leaves the file's own bytes again.
TEST_F(TextDocumentWindowTest, AWindows1252FileTakesUtf8OnlyForACharacterTheCodePageLacks)
{
    struct Case {
        const char* name;
        QString pasted;
        QByteArray saved;
    };
    const Case cases[] = {
        {"a euro sign", QStringLiteral("\u20AC"), "caf\xE9\r\n\x80"},
        {"an omega", QStringLiteral("\u03A9"), "caf\xC3\xA9\r\n\xCE\xA9"},
        {"a line separator", QStringLiteral("a\u2028b"), "caf\xC3\xA9\r\na\xE2\x80\xA8" "b"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(QStringLiteral("notes%1.txt").arg(++n), "caf\xE9\r\n");
        QPlainTextEdit* field = nullptr;
        TextDocumentWindow* window = openFocused(path, field);
        ASSERT_NE(window, nullptr);

        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
        EXPECT_EQ(readFile(path), c.saved);

        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(window->getContents(), QStringLiteral("caf\u00E9\n"));
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
        EXPECT_EQ(readFile(path), QByteArray("caf\xE9\r\n"));
        window->close();
    }
}

} // namespace
} // namespace wg
