/*
 * Tests the script window from opening a file to saving it, with attention to line ends,
 * encodings, pattern replacement and colouring. The fixture moves the application folder under the
 * test's root, so the replacement patterns and syntax definitions come from files that each test
 * puts there. Text inside the window uses bare LF, while saved files use CR LF. Checks therefore
 * compare getContents() against LF text and the file's bytes against CR LF.
 */
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/SyntaxHighlightEditField.h"
#include "editors/WindDocNSS.h"
#include "TestPaths.h"

#include <QSignalSpy>
#include <QTest>

namespace wg {
namespace {

class WindDocNSSTest : public DocumentTest {
protected:
    // The base set-up runs first because root() is needed for the application folder. The window
    // classes are registered before any test opens a file, since opening depends on a class being
    // known for the document.
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
        SpecialFolders::setApplicationFolder(root() + QStringLiteral("app"));
    }
    // Gives null when the current document isn't a script window, so callers assert before using
    // it.
    WindDocNSS* open(const QString& file)
    {
        DocumentController::OpenDocument(file);
        return qobject_cast<WindDocNSS*>(DocumentController::CurrentDocument());
    }
    // Writes the patterns inside the root element that the action expects, replacing what an
    // earlier call in the same test wrote.
    void patterns(const QByteArray& body)
    {
        writeFile(QStringLiteral("app/Data/ReplaceAll.xml"), "<SearchDefinition>" + body + "</SearchDefinition>");
    }
};

TEST_F(WindDocNSSTest, RealSourcesOpenAndSaveWithCrLf)
{
    const QString real = QStringLiteral(WG_REALDATA_DIR) + QStringLiteral("/nss/");
    for (const char* name : {"nwn1_nw_s0_fireball.nss", "nwn2_10n_fen_dead_crlf.NSS"}) {
        SCOPED_TRACE(name);
        const QString source = real + QString::fromLatin1(name);
        if (!QFile::exists(source))
            GTEST_SKIP() << "no real scripts under " << WG_REALDATA_DIR;
        // A copy the test may write; the real file is only read.
        const QString copy = writeFile(QStringLiteral("src/") + QString::fromLatin1(name), readFile(source));
        WindDocNSS* window = open(copy);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->getContents().contains(u'\r'));
        window->SaveDocument();
        // Reducing CR LF to LF first keeps existing pairs from becoming CR CR LF. For example,
        // "a\r\nb\n" turns into "a\nb\n" and then "a\r\nb\r\n".
        QByteArray expected = readFile(source);
        expected.replace("\r\n", "\n");
        expected.replace("\n", "\r\n");
        EXPECT_EQ(readFile(copy), expected);
    }
}

// A no-break space is a character of its own, in either encoding the window
// reads: a script saved unchanged keeps every byte, and typing beside one
// adds only what was typed.
TEST_F(WindDocNSSTest, NoBreakSpacesSurviveSavingAndTyping)
{
    struct Case { const char* encoding; QByteArray file; };
    // The literals are split before "fin" because a hex escape takes every hex digit that follows,
    // so the f would otherwise be read as part of the character code.
    const Case cases[] = {
        {"Windows-1252", "void main()\r\n{\r\n    SpeakString(\"Bonjour\xA0!\");\r\n}\r\n// \xA0" "fin\xA0"},
        {"UTF-8", "void main()\r\n{\r\n    SpeakString(\"Bonjour\xC2\xA0!\");\r\n}\r\n// \xC2\xA0" "fin\xC2\xA0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The counter gives each encoding its own file, so the second case can't meet the first
        // one's document.
        const QString path = makeFile(QStringLiteral("speak%1.nss").arg(++n), c.file);
        WindDocNSS* window = open(path);
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
        EXPECT_EQ(readFile(path), c.file);

        // Ctrl+End puts the cursor behind the last no-break space, so the typed character lands
        // right beside it.
        QTest::keyClick(window->FldText(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window->FldText(), QStringLiteral("!"));
        ASSERT_TRUE(window->IsDocumentEdited());
        window->handleMenuCommand(QStringLiteral("FileSave"));
        EXPECT_FALSE(window->IsDocumentEdited());
        EXPECT_EQ(readFile(path), c.file + "!");
        window->close();
    }
}

TEST_F(WindDocNSSTest, ScriptUpdateSyntaxAppliesPatternsInOrder)
{
    WindDocNSS* window = open(makeFile(QStringLiteral("a.nss"), "int one;\r\nint One;\r\n"));
    ASSERT_NE(window, nullptr);
    // The first pattern feeds the second: one becomes two, then three. The third has an unclosed
    // parenthesis, which ends the run with false; the fourth isn't reached, so the text keeps
    // three and not four. "One" stays because the first pattern is case sensitive.
    patterns("<pattern casesensitive=\"TRUE\"><find>one</find><replace>two</replace></pattern>"
             "<pattern><find>two</find><replace>three</replace></pattern>"
             "<pattern><find>(bad</find><replace>x</replace></pattern>"
             "<pattern><find>three</find><replace>four</replace></pattern>");
    EXPECT_FALSE(window->_EditScriptUpdateSyntax_Action());
    EXPECT_EQ(window->getContents(), u"int three;\nint One;\n");
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_TRUE(dialogs().asked.isEmpty());

    // Revert brings the file's text back.
    dialogs().answer(DialogButton::Action);
    window->RevertDocument();
    EXPECT_EQ(window->getContents(), u"int one;\nint One;\n");
}

TEST_F(WindDocNSSTest, ScriptUpdateSyntaxFileCases)
{
    WindDocNSS* window = open(makeFile(QStringLiteral("b.nss"), "a a"));
    ASSERT_NE(window, nullptr);
    // No file: nothing changes.
    EXPECT_FALSE(window->_EditScriptUpdateSyntax_Action());
    // The pattern itself is usable, but the root element is not SearchDefinition, so the file is
    // refused and the text stays unedited.
    writeFile(QStringLiteral("app/Data/ReplaceAll.xml"),
              "<Other><pattern><find>a</find><replace>b</replace></pattern></Other>");
    EXPECT_FALSE(window->_EditScriptUpdateSyntax_Action());
    EXPECT_EQ(window->getContents(), u"a a");
    EXPECT_FALSE(window->IsDocumentEdited());
    // Case is ignored unless a pattern asks for it, so A matches a. With replaceallmatches set to
    // false, just the first match changes and "a a" becomes "b a".
    patterns("<pattern replaceallmatches=\"false\"><find>A</find><replace>b</replace></pattern>");
    EXPECT_TRUE(window->_EditScriptUpdateSyntax_Action());
    EXPECT_EQ(window->getContents(), u"b a");
}

TEST_F(WindDocNSSTest, TheShippedFilesLoadAndColour)
{
    const QString data = QStringLiteral(WG_SOURCE_DIR) + QStringLiteral("/data/");
    writeFile(QStringLiteral("app/Data/Definitions/NWScript.xml"), readFile(data + QStringLiteral("Definitions/NWScript.xml")));
    writeFile(QStringLiteral("app/Data/ReplaceAll.xml"), readFile(data + QStringLiteral("ReplaceAll.xml")));
    WindDocNSS* window = open(makeFile(QStringLiteral("c.nss"), "void main( void )  \n{\n\n\n\n  // hi\n  int n = GetHitDice(OBJECT_SELF);\n}\n"));
    ASSERT_NE(window, nullptr);
    // The spy is connected before the window is shown, so a highlighting pass that ends early is
    // still recorded.
    QSignalSpy done(window->FldText(), &SyntaxHighlightEditField::HighlightingDone);
    window->show();
    ASSERT_NE(window->FldText()->Syntax(), nullptr);
    ASSERT_TRUE(done.wait(5000));
    const QString text = window->getContents();
    EXPECT_EQ(window->FldText()->colourAt(text.indexOf(u"void")), 0x267F99);
    EXPECT_EQ(window->FldText()->colourAt(text.indexOf(u"// hi")), 0x008000);
    EXPECT_EQ(window->FldText()->colourAt(text.indexOf(u"GetHitDice")), 0x795E26);
    EXPECT_EQ(window->FldText()->colourAt(text.indexOf(u"OBJECT_SELF")), 0x0070C1);
    // Searching for " n =" avoids the n in "main"; adding 1 steps over the leading space onto the
    // variable's name.
    EXPECT_EQ(window->FldText()->colourAt(text.indexOf(u" n =") + 1), 0x000000);

    // The shipped patterns reduce "( void )" to "()", drop the trailing spaces and fold three
    // blank lines into one.
    EXPECT_TRUE(window->_EditScriptUpdateSyntax_Action());
    EXPECT_EQ(window->getContents(), u"void main()\n{\n\n  // hi\n  int n = GetHitDice(OBJECT_SELF);\n}\n");
}

} // namespace
} // namespace wg
