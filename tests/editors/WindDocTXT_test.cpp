/*
 * Drives the plain text window from outside: a file or text goes in through the document
 * controller, the field is read or typed into, and the outcome is read from the disk, the change
 * count or the recorded dialogs. After each open or new document, the controller's current
 * document is the window under test. Answers to dialogs are queued before the call that asks.
 */
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/WindDocTXT.h"
#include "documents/WindFindReplace.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "support/FileSizeLimit.h"

#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

namespace wg {
namespace {

class WindDocTXTTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
    }
    // Gives null when the current document is not a text window, so tests assert on the result
    // before using it.
    WindDocTXT* open(const QString& file)
    {
        DocumentController::OpenDocument(file);
        return qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    }
};

TEST_F(WindDocTXTTest, LineEndsReadAsOneAndWriteAsCrLf)
{
    // The file's bytes, the field's text as UTF-8 and the bytes after a save. In the first case CR
    // LF, CR and LF each become one \n in the field, and each goes out as CR LF.
    struct Case { QByteArray file; const char* field; QByteArray saved; };
    const Case cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"", "", ""},
        {"last\n", "last\n", "last\r\n"},
        {"last", "last", "last"},
        {"\n\n", "\n\n", "\r\n\r\n"},
        // Bytes that are not UTF-8 read as Windows-1252 and go back unchanged.
        {"caf\xe9\r\n\x80", "caf\u00e9\n\u20ac", "caf\xe9\r\n\x80"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString path = makeFile(QStringLiteral("t%1.txt").arg(++n), c.file);
        WindDocTXT* window = open(path);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->FldText()->toPlainText(), QString::fromUtf8(c.field));
        EXPECT_FALSE(window->IsDocumentEdited());
        // Saving an unedited document rewrites it.
        window->SaveDocument();
        EXPECT_EQ(readFile(path), c.saved);
    }
}

// A full disk stops the save with the window's message; the file is as it
// was and the document keeps its edits.
TEST_F(WindDocTXTTest, SaveOnAFullDiskSaysSoAndKeepsTheFile)
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "old notes");
    WindDocTXT* window = open(path);
    ASSERT_NE(window, nullptr);
    window->show();
    // 6000 one-byte characters cannot fit in the 2048 bytes allowed below, so the save must fail.
    // The assertion that follows also shows that setContents marks an unedited window as edited.
    window->setContents(QString(6000, u'n'));
    ASSERT_TRUE(window->IsDocumentEdited());
    dialogs().reset();
    {
        const FileSizeLimit full(2048);
        window->SaveDocument();
    }
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_TRUE(dialogs().asked[0].text.startsWith(QStringLiteral("The file \"notes.txt\" could not be saved: ")));
    EXPECT_TRUE(dialogs().asked[0].text.contains(QStringLiteral("File too large"))) << dialogs().asked[0].text.toStdString();
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(readFile(path), "old notes");
}

TEST_F(WindDocTXTTest, EditsCountAndContentsMarkEdited)
{
    WindDocTXT* window = open(makeFile(QStringLiteral("notes.txt"), "text"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->changeCount(), 0);
    window->show();
    QTest::keyClick(window->FldText(), Qt::Key_X);
    EXPECT_EQ(window->changeCount(), 1);
    EXPECT_TRUE(window->IsDocumentEdited());

    DocumentController::NewDocument(QStringLiteral("document/txt"), QString(), QString());
    auto* empty = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->IsDocumentEdited());

    DocumentController::NewDocument(QStringLiteral("document/txt"), QStringLiteral("one\rtwo"),
                                    QStringLiteral("result.txt"));
    auto* filled = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(filled, nullptr);
    // Starting text counts as an edit at once, unlike the empty document above.
    EXPECT_TRUE(filled->IsDocumentEdited());
    EXPECT_EQ(filled->getContents(), u"one\ntwo");
    filled->setContents(QStringLiteral("x"));
    EXPECT_TRUE(filled->IsDocumentEdited());
}

TEST_F(WindDocTXTTest, TextIsSpellCheckedWithoutCountingAsAnEdit)
{
    WindDocTXT* window = open(makeFile(QStringLiteral("spelt.txt"), "teh"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(isSpellCheckingEnabled(window->FldText()));
    // Underlining a misspelt word is no change of the text.
    EXPECT_EQ(window->changeCount(), 0);
    EXPECT_FALSE(window->IsDocumentEdited());
    window->show();
    QTest::keyClicks(window->FldText(), QStringLiteral(" wrng"));
    // A space and four letters are five key presses, so five changes; underlining the misspelt
    // words adds none.
    EXPECT_EQ(window->changeCount(), 5);
}

// Counts the page objects in the raw PDF. [^s] leaves out /Type /Pages, the page tree's own node,
// which would raise the count. Latin-1 maps each byte to one character, so binary data cannot
// upset the conversion.
int pdfPages(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

TEST_F(WindDocTXTTest, PrintsTheAskedPagesEachOnASheet)
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    WindDocTXT* window = open(makeFile(QStringLiteral("long.txt"), lines.join(u'\n').toUtf8()));
    ASSERT_NE(window, nullptr);
    const QString all = root() + QStringLiteral("all.pdf");
    const QString some = root() + QStringLiteral("some.pdf");
    int from = 0;
    int to = 0;
    QString output = all;
    // The lambda holds output, from and to by reference, so the second print sees the values set
    // after the first. In Qt a range of 0 to 0 prints the whole document.
    dialogs().printerSetup = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setFromTo(from, to);
    };
    dialogs().answer(true);
    window->PrintDocument();
    const int total = pdfPages(readFile(all));
    // With five pages or more, 2 to 3 is a true part of the text, so a print that ignored the
    // range would fail the last check.
    ASSERT_GE(total, 5) << "the text must fill five pages";

    output = some;
    from = 2;
    to = 3;
    dialogs().answer(true);
    window->PrintDocument();
    EXPECT_EQ(pdfPages(readFile(some)), 2);
}

TEST_F(WindDocTXTTest, FindAgainStartsAfterTheSelection)
{
    WindDocTXT* window = open(makeFile(QStringLiteral("find.txt"), "ab ab ab"));
    ASSERT_NE(window, nullptr);
    WindFindReplace* find = WindFindReplace::instance();
    find->findChild<QPlainTextEdit*>(QStringLiteral("EditStringToFind"))->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = window->FldText()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    window->FldText()->setTextCursor(cursor);
    window->_EditFindAgain_Action();
    // The selection ends at 2, so the search goes on from there to the match at 3; from the
    // selection's start it would find 0 again. The new match covers 3 to 5, which puts the next
    // one at 6.
    EXPECT_EQ(window->FldText()->textCursor().selectionStart(), 3);
    window->_EditFindAgain_Action();
    EXPECT_EQ(window->FldText()->textCursor().selectionStart(), 6);
    find->close();
}

} // namespace
} // namespace wg
