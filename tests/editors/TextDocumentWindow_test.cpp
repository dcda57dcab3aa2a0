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

namespace wg {
namespace {

class TextDocumentWindowTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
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
        DocumentController::OpenDocument(path);
        auto* window = qobject_cast<TextDocumentWindow*>(DocumentController::CurrentDocument());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* field = window->findChild<QPlainTextEdit*>(QStringLiteral("FldText"));
        ASSERT_NE(field, nullptr);
        field->setFocus();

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

} // namespace
} // namespace wg
