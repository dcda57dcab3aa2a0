/*
 * Opens language and accent tables through DocumentController and checks the window they land in,
 * from its layout and letter fields to the word list, clipboard and saved bytes. A test writes a
 * table to disk, opens it by path so that the controller's choice of window runs too, then works
 * the controls or sends menu commands and compares widgets, model and file. The helpers act on the
 * window last opened, so openLanguage has to succeed before a letter field or a word cell is used.
 * The Shift query and the separator preference live outside the fixture, so SetUp sets them before
 * a file is opened.
 */
#include "PaneHostTest.h"

#include "foundation_gui/ListBoxWPaste.h"
#include "panes/KVRLanguagesPane.h"
#include "panes/LanguageWindowClasses.h"
#include "panes/WindDocLNG.h"
#include "platform/gui/SpellCheckHighlighter.h"

#include <QClipboard>
#include <QGroupBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// The worked example of the file format, as a program saves it.
const QByteArray kExample = QByteArrayLiteral("2DA\tV2.0\r\n"
                                              "\r\n"
                                              "\tKey\tValue\r\n"
                                              "0\t<VERSION>\t1\r\n"
                                              "1\t^A\tE\r\n"
                                              "2\t^a\te\r\n"
                                              "3\t^h\t****\r\n"
                                              "4\tdog\thund\r\n"
                                              "5\t\"good day\"\t\"vael dar\"");

class WindDocLNGTest : public PaneHostTest {
protected:
    void SetUp() override
    {
        PaneHostTest::SetUp();
        registerLanguageWindowClasses();
        // The save tests compare whole rows with tabs between the cells, so the separator is fixed
        // here instead of depending on the value the preference happens to hold.
        App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));
        // The lambda reads the member each time it is asked, so a test can change `shift` between
        // two opens without registering the query again.
        DocumentController::setShiftKeyQuery([this] { return shift; });
    }
    void TearDown() override
    {
        // The query holds a pointer to this fixture. It is dropped before the fixture is
        // destroyed, or a later open would read a dead member.
        DocumentController::setShiftKeyQuery({});
        PaneHostTest::TearDown();
    }

    // Returns null when the current document is of another class, which is why the tests assert on
    // the result first. A second call replaces both `path` and `lng`, so the helpers then act on
    // the newer window.
    WindDocLNG* openLanguage(const QString& name = QStringLiteral("kvr_lang_elven.2da"),
                             const QByteArray& bytes = kExample)
    {
        path = makeFile(name, bytes);
        DocumentController::OpenDocument(path);
        lng = qobject_cast<WindDocLNG*>(DocumentController::CurrentDocument());
        return lng;
    }
    // Case counts: "A" and "a" are two separate fields.
    QLineEdit* letter(const char* l) const { return lng->letterField(QString::fromLatin1(l)); }
    // Opens the editor of a word cell, types the text and leaves the cell with Return.
    void editCell(int row, int column, const QString& text)
    {
        lng->DocData()->EditCell(row, column);
        auto* editor = qobject_cast<QLineEdit*>(
            lng->DocData()->indexWidget(lng->DocData()->model()->index(row, column)));
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Typing alone would replace the selection, but an empty `text` sends no keys. The Delete
        // makes that case empty the cell instead of keeping the old word.
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // the list commits and closes the editor from the event loop
        QApplication::processEvents();
    }
    // The Tab key's order of visits, from `from`, `count` fields long.
    QStringList tabOrderFrom(QWidget* from, int count) const
    {
        QStringList names;
        QWidget* at = from;
        while (names.size() < count) {
            at = at->nextInFocusChain();
            // Back at the start, the chain has no more to give. The list is then shorter than
            // `count` and the comparison fails, where otherwise the loop might never end.
            if (at == from)
                break;
            // The focus chain also holds widgets that Tab passes over, such as labels and the
            // inner parts of scroll areas. The policy is tested as a bit because StrongFocus (11)
            // includes TabFocus (1), while ClickFocus (2) does not.
            if (at->focusPolicy() & Qt::TabFocus && at->isEnabled() && !at->objectName().isEmpty()
                && at->objectName() != u"qt_scrollarea_viewport")
                names << at->objectName();
        }
        return names;
    }

    bool shift = false;
    QString path;
    WindDocLNG* lng = nullptr;
};

} // namespace

TEST_F(WindDocLNGTest, OpensLanguageAndAccentTablesHere)
{
    // The second name is in capitals, so the match on the file name has to ignore case.
    for (const char* name : {"kvr_lang_x.2da", "KVR_ACCENT_Y.2DA"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(openLanguage(QString::fromLatin1(name)), nullptr);
        EXPECT_FALSE(lng->IsDocumentEdited());
        EXPECT_EQ(lng->title(), QString::fromLatin1(name));
        EXPECT_EQ(DocumentController::registeredWindow(path), lng);
        // The fallback is the opposite of what is expected, here and below, so an item the window
        // gives no answer for fails the check too.
        EXPECT_FALSE(lng->fileItemEnabled(QStringLiteral("FileSave")).value_or(true));
        EXPECT_FALSE(lng->fileItemEnabled(QStringLiteral("FileRevertToSaved")).value_or(true));
        EXPECT_TRUE(lng->fileItemEnabled(QStringLiteral("FilePrint")).value_or(false));
        EXPECT_TRUE(lng->fileItemEnabled(QStringLiteral("FilePageSetup")).value_or(false));
    }
    // opening it again brings the same window forward
    DocumentController::OpenDocument(path);
    // `path` and `lng` still belong to the last name of the loop.
    EXPECT_EQ(DocumentController::CurrentDocument(), lng);
    EXPECT_NE(DocumentController::chooseForFile(QStringLiteral("kvr_lang_x.txt"), false).kind,
              DocumentController::WindowKind::LanguageTable);
}

TEST_F(WindDocLNGTest, ShiftAndTheLanguagesTableGoToTheTableWindow)
{
    // The next file name would open in the language window without Shift; with it, the same name
    // goes to the table window.
    shift = true;
    DocumentController::OpenDocument(makeFile(QStringLiteral("kvr_lang_x.2da"), kExample));
    EXPECT_NE(qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument()), nullptr);
    shift = false;
    // This name also starts with kvr_lang, but no underscore follows, and it must reach the pane
    // for the list of languages even with Shift up.
    const QByteArray languages = "2DA V2.0\n\n Label Type\n0 Elven Language\n";
    ContainerPane* pane = openText(QStringLiteral("kvr_languages.2da"), languages, QStringLiteral("KVRLanguagesPane"));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<KVRLanguagesPane*>(pane), nullptr);
}

TEST_F(WindDocLNGTest, MissingOrDamagedFileOpensNoWindow)
{
    const QString missing = root() + QStringLiteral("kvr_lang_gone.2da");
    DocumentController::OpenDocument(missing);
    EXPECT_FALSE(DocumentController::isRegistered(missing));
    const QString damaged = makeFile(QStringLiteral("kvr_lang_bad.2da"), "not a table\n");
    DocumentController::OpenDocument(damaged);
    EXPECT_FALSE(DocumentController::isRegistered(damaged));
    // A widget handed to deleteLater lives until its DeferredDelete event is delivered, and no
    // event loop runs here to do that. Sending the events by hand keeps such a window out of the
    // count below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MenuManager::documentWindows().size(), 0);
}

TEST_F(WindDocLNGTest, LayoutAndFocusOrder)
{
    ASSERT_NE(openLanguage(), nullptr);
    EXPECT_EQ(lng->minimumSize(), QSize(870, 260));
    // Equal minimum and maximum widths fix the width at 870; only the height is free.
    EXPECT_EQ(lng->maximumSize(), QSize(870, 32000));
    EXPECT_EQ(lng->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), QStringLiteral("Cipher Entry"));
    QWidget* central = lng->centralWidget();
    // Positions are taken relative to the central widget, whatever parent a field has, so one set
    // of coordinates serves them all.
    const auto at = [central](QWidget* w) { return w->mapTo(central, QPoint(0, 0)); };
    EXPECT_EQ(at(letter("A")), QPoint(16, 145));
    EXPECT_EQ(at(letter("M")), QPoint(401, 145));
    EXPECT_EQ(at(letter("Z")), QPoint(818, 145));
    EXPECT_EQ(at(letter("a")), QPoint(17, 197));
    EXPECT_EQ(at(letter("q")), QPoint(531, 197));
    EXPECT_EQ(at(letter("z")), QPoint(819, 197));
    EXPECT_EQ(letter("z")->size(), QSize(31, 28));
    EXPECT_EQ(lng->findChild<QLabel*>(QStringLiteral("Label45"))->text(), QStringLiteral("d"));
    EXPECT_EQ(lng->findChild<QLabel*>(QStringLiteral("Label46"))->text(), QStringLiteral("Z"));
    EXPECT_EQ(lng->DocData()->Heading(0), QStringLiteral("Original"));
    EXPECT_EQ(lng->DocData()->Heading(1), QStringLiteral("Translation"));
    // the sample is spell checked; the header and letter fields are not
    EXPECT_TRUE(isSpellCheckingEnabled(lng->SampleField()));
    EXPECT_FALSE(isSpellCheckingEnabled(lng->VersionField()));

    EXPECT_EQ(tabOrderFrom(lng->VersionField(), 3),
              QStringList({"BasedOnField", "SampleField", "TextFieldUpperA"}));
    // Tab does not follow the alphabet here: after H it jumps to L, runs back to I, then goes on
    // at M. The lower case row repeats this pattern.
    EXPECT_EQ(tabOrderFrom(letter("H"), 5),
              QStringList({"TextFieldUpperL", "TextFieldUpperK", "TextFieldUpperJ", "TextFieldUpperI",
                           "TextFieldUpperM"}));
    // The last upper case fields come as X, W, V, U, then Z, Y, and Y leads on to the lower case
    // row.
    EXPECT_EQ(tabOrderFrom(letter("T"), 7),
              QStringList({"TextFieldUpperX", "TextFieldUpperW", "TextFieldUpperV", "TextFieldUpperU",
                           "TextFieldUpperZ", "TextFieldUpperY", "TextFieldLowera"}));
    EXPECT_EQ(tabOrderFrom(letter("h"), 5),
              QStringList({"TextFieldLowerl", "TextFieldLowerk", "TextFieldLowerj", "TextFieldLoweri",
                           "TextFieldLowerm"}));
    EXPECT_EQ(tabOrderFrom(letter("y"), 1), QStringList({"DocData"}));

    // Only the height changes; the word list follows the bottom edge.
    lng->resize(870, 700);
    QApplication::processEvents();
    // QRect::bottom() is y + height - 1, so one is added to get the edge itself.
    EXPECT_EQ(lng->DocData()->geometry().bottom() + 1, central->height());
    EXPECT_EQ(lng->DocData()->y(), 245);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*lng, QStringLiteral("WindDocLNG")));
}

TEST_F(WindDocLNGTest, LoadShowsTheTable)
{
    ASSERT_NE(openLanguage(), nullptr);
    // The <VERSION> row feeds this field. The example has no row for the field below, which
    // therefore stays empty.
    EXPECT_EQ(lng->VersionField()->text(), QStringLiteral("1"));
    EXPECT_EQ(lng->BasedOnField()->text(), QString());
    EXPECT_EQ(letter("A")->text(), QStringLiteral("E"));
    EXPECT_EQ(letter("a")->text(), QStringLiteral("e"));
    // A "****" value shows as an empty field, whereas a letter with no row at all, such as Q
    // below, shows itself.
    EXPECT_EQ(letter("h")->text(), QString());
    EXPECT_EQ(letter("Q")->text(), QStringLiteral("Q"));
    // Of the six rows only "dog" and "good day" are words; the version row and the three ^ rows go
    // to their own fields.
    ASSERT_EQ(lng->DocData()->ListCount(), 2);
    EXPECT_EQ(lng->DocData()->Cell(1, 0), QStringLiteral("good day"));
    EXPECT_EQ(lng->DocData()->Cell(1, 1), QStringLiteral("vael dar"));
    EXPECT_EQ(lng->DocData()->RowTag(0).toString(), QStringLiteral("dog"));
    EXPECT_EQ(lng->ExampleStatic()->text(), QString());
    // Filling the fields during the load must not count as an edit, though a later change to the
    // same fields does.
    EXPECT_FALSE(lng->IsDocumentEdited());
}

TEST_F(WindDocLNGTest, LetterFieldEditsItsOwnLetterOnly)
{
    ASSERT_NE(openLanguage(), nullptr);
    QTest::keyClicks(lng->SampleField(), QStringLiteral("Ah ab"));
    // A becomes E and a becomes e. The h has an empty value and b has no row, so both come through
    // unchanged, as does the space.
    EXPECT_EQ(lng->ExampleStatic()->text(), QStringLiteral("Eh eb"));
    letter("A")->selectAll();
    QTest::keyClicks(letter("A"), QStringLiteral("b"));
    EXPECT_EQ(lng->getCipher(QStringLiteral("A"), true), QStringLiteral("b"));
    EXPECT_EQ(lng->getCipher(QStringLiteral("a"), true), QStringLiteral("e"));
    EXPECT_EQ(lng->getCipher(QStringLiteral("B"), true), QStringLiteral("B"));
    EXPECT_TRUE(lng->IsDocumentEdited());
    // the preview waits for the next sample change
    EXPECT_EQ(lng->ExampleStatic()->text(), QStringLiteral("Eh eb"));
    QTest::keyClicks(lng->SampleField(), QStringLiteral("!"));
    // The sample is now "Ah ab!": A gives the new b, while a still gives e.
    EXPECT_EQ(lng->ExampleStatic()->text(), QStringLiteral("bh eb!"));
    // a letter field takes more than one character
    letter("z")->setText(QStringLiteral("th"));
    EXPECT_EQ(lng->getCipher(QStringLiteral("z"), true), QStringLiteral("th"));
}

TEST_F(WindDocLNGTest, SampleTextMarksNothing)
{
    ASSERT_NE(openLanguage(), nullptr);
    QTest::keyClicks(lng->SampleField(), QStringLiteral("good day, dog"));
    // "dog" is found as a whole word and gives "hund". The entry "good day" does not apply inside
    // the sentence, so "day" goes letter by letter to "dey", and "good" has no changed letter.
    EXPECT_EQ(lng->ExampleStatic()->text(), QStringLiteral("good dey, hund"));
    EXPECT_FALSE(lng->IsDocumentEdited());
    QTest::keyClicks(lng->BasedOnField(), QStringLiteral("x"));
    EXPECT_TRUE(lng->IsDocumentEdited());
}

TEST_F(WindDocLNGTest, SaveWritesTheTableAndClearsTheMark)
{
    ASSERT_NE(openLanguage(), nullptr);
    lng->VersionField()->setText(QStringLiteral("2"));
    letter("Q")->setText(QStringLiteral("k"));
    ASSERT_TRUE(lng->IsDocumentEdited());
    lng->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_FALSE(lng->IsDocumentEdited());
    // The rows are numbered afresh: the new ^Q takes 2 and moves ^a to 3. Letters that still stand
    // for themselves, such as B, get no row, the emptied ^h keeps its "****", and no line end
    // follows the last row.
    EXPECT_EQ(readFile(path), QByteArrayLiteral("2DA\tV2.0\r\n"
                                                "\r\n"
                                                "\tKey\tValue\r\n"
                                                "0\t<VERSION>\t2\r\n"
                                                "1\t^A\tE\r\n"
                                                "2\t^Q\tk\r\n"
                                                "3\t^a\te\r\n"
                                                "4\t^h\t****\r\n"
                                                "5\tdog\thund\r\n"
                                                "6\t\"good day\"\t\"vael dar\""));
}

TEST_F(WindDocLNGTest, SaveToKeepsTheEditedStateAndFile)
{
    ASSERT_NE(openLanguage(), nullptr);
    letter("b")->setText(QStringLiteral("p"));
    const QString copy = root() + QStringLiteral("kvr_lang_copy.2da");
    // The answer is queued before the command, because the dialog is asked for while the command
    // runs.
    dialogs().answer(copy);
    lng->handleMenuCommand(QStringLiteral("FileSaveTo"));
    EXPECT_TRUE(readFile(copy).contains("^b\tp"));
    EXPECT_EQ(readFile(path), kExample);
    EXPECT_TRUE(lng->IsDocumentEdited());
    EXPECT_EQ(lng->file(), path);
}

TEST_F(WindDocLNGTest, RevertShowsTheFileAgain)
{
    ASSERT_NE(openLanguage(), nullptr);
    letter("A")->setText(QStringLiteral("U"));
    lng->VersionField()->setText(QStringLiteral("9"));
    // The cut acts on the selected row, so a row is selected first. The revert has to bring it
    // back as well as the field texts.
    lng->DocData()->setListIndex(0);
    lng->DocData_CutRows();
    dialogs().answer(DialogButton::Action);
    lng->handleMenuCommand(QStringLiteral("FileRevertToSaved"));
    EXPECT_EQ(letter("A")->text(), QStringLiteral("E"));
    EXPECT_EQ(lng->VersionField()->text(), QStringLiteral("1"));
    EXPECT_EQ(lng->DocData()->ListCount(), 2);
    EXPECT_EQ(lng->title(), QStringLiteral("kvr_lang_elven.2da"));
}

// A file that holds no table any more: the revert says so and the window
// keeps the edits, edited; saved, they go with the rest of the table.
TEST_F(WindDocLNGTest, ARevertWhoseReadFailsKeepsTheEdits)
{
    ASSERT_NE(openLanguage(), nullptr);
    letter("A")->setText(QStringLiteral("U"));
    // The same file is overwritten behind the open window, so the damage is first met when the
    // revert reads it.
    writeFile(QFileInfo(path).fileName(), "not a table\n");
    dialogs().answer(DialogButton::Action);
    lng->handleMenuCommand(QStringLiteral("FileRevertToSaved"));
    // The first dialog is the question answered with Action, the second reports the failed read.
    // The size is asserted because the next line takes the entry at index 1.
    ASSERT_EQ(dialogs().asked.size(), 2);
    EXPECT_EQ(dialogs().asked.at(1).text, QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table").arg(path));
    EXPECT_EQ(letter("A")->text(), QStringLiteral("U"));
    EXPECT_TRUE(lng->IsDocumentEdited());
    lng->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_FALSE(lng->IsDocumentEdited());
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.contains("^A\tU")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("dog\thund")) << saved.toStdString();
}

TEST_F(WindDocLNGTest, EditingAWordMovesItsEntry)
{
    ASSERT_NE(openLanguage(), nullptr);
    editCell(0, 0, QStringLiteral("cat"));
    EXPECT_EQ(lng->getWordLookup(QStringLiteral("dog"), false), QString());
    EXPECT_EQ(lng->getWordLookup(QStringLiteral("cat"), false), QStringLiteral("hund"));
    // The row's tag follows the word, so the next edit starts from "cat" and no longer from "dog".
    EXPECT_EQ(lng->DocData()->RowTag(0).toString(), QStringLiteral("cat"));
    EXPECT_TRUE(lng->IsDocumentEdited());

    // a case-only change keeps the entry; the file holds the row as shown
    editCell(0, 0, QStringLiteral("Cat"));
    // Still two entries, this one and "good day": the lookup ignores case, so "Cat" does not
    // become a third.
    EXPECT_EQ(lng->model().wordLookupSize(), 2);
    lng->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_TRUE(readFile(path).contains("\r\n4\tCat\thund\r\n")) << readFile(path).toStdString();

    // a stored row refreshes the preview
    lng->SampleField()->setPlainText(QStringLiteral("cat"));
    // Unlike a change in a letter field, which leaves the preview until the sample changes, this
    // one shows at once.
    editCell(0, 1, QStringLiteral("mieze"));
    EXPECT_EQ(lng->ExampleStatic()->text(), QStringLiteral("mieze"));

    // an emptied word removes the entry; the row stays and is saved as "****"
    editCell(0, 0, QString());
    EXPECT_EQ(lng->getWordLookup(QStringLiteral("cat"), false), QString());
    EXPECT_EQ(lng->DocData()->ListCount(), 2);
    lng->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_TRUE(readFile(path).contains("\r\n4\t****\tmieze\r\n")) << readFile(path).toStdString();
}

TEST_F(WindDocLNGTest, TwoRowsShareOneEntry)
{
    ASSERT_NE(openLanguage(), nullptr);
    // "DOG" matches the first row's "dog" when case is ignored, so this row's translation replaces
    // "hund" in the one entry both rows now use.
    editCell(1, 0, QStringLiteral("DOG"));
    EXPECT_EQ(lng->getWordLookup(QStringLiteral("dog"), false), QStringLiteral("vael dar"));
    editCell(1, 0, QStringLiteral("cat"));
    // the shared entry went with the second row, though the first still shows dog
    EXPECT_EQ(lng->getWordLookup(QStringLiteral("dog"), false), QString());
    EXPECT_EQ(lng->DocData()->Cell(0, 0), QStringLiteral("dog"));
}

TEST_F(WindDocLNGTest, ClickOpensTheCellEditor)
{
    ASSERT_NE(openLanguage(), nullptr);
    lng->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lng));
    ListBoxWPaste* list = lng->DocData();
    // visualRect answers in viewport coordinates, so the click is sent to the viewport and not to
    // the list itself.
    const QRect cell = list->visualRect(list->model()->index(1, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(list->ListIndex(), 1);
    EXPECT_NE(list->indexWidget(list->model()->index(1, 1)), nullptr);
}

TEST_F(WindDocLNGTest, CopyCutAndPaste)
{
    ASSERT_NE(openLanguage(), nullptr);
    ListBoxWPaste* list = lng->DocData();
    list->setListIndex(1);
    EXPECT_TRUE(lng->DocData_CopyRows());
    // Only the word goes to the clipboard; its translation is left out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("good day"));
    EXPECT_FALSE(lng->IsDocumentEdited());

    // paste goes after the selected row and selects the new row, empty translation
    QApplication::clipboard()->setText(QStringLiteral("elf"));
    list->setListIndex(0);
    lng->DocData_PasteRows();
    ASSERT_EQ(list->ListCount(), 3);
    EXPECT_EQ(list->Cell(1, 0), QStringLiteral("elf"));
    EXPECT_EQ(list->Cell(1, 1), QString());
    EXPECT_EQ(list->ListIndex(), 1);
    EXPECT_TRUE(lng->IsDocumentEdited());
    // The pasted row is in the list only; pasting makes no dictionary entry for it.
    EXPECT_FALSE(lng->model().hasWordLookup(QStringLiteral("elf")));

    // a pasted text keeps no tab or line end; with no selection it goes to the top
    list->setListIndex(-1);
    QApplication::clipboard()->setText(QStringLiteral("wood\telf\r\nking"));
    lng->DocData_PasteRows();
    // Tab, carriage return and line feed each become one space, hence the two spaces before
    // "king".
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("wood elf  king"));
    EXPECT_EQ(list->ListIndex(), 0);

    // cutting the first row leaves no selection; the word stays in the dictionary
    lng->SetDocumentEdited(false);
    // The rows are now "wood elf  king", "dog", "elf" and "good day". Cutting row 1 moves the
    // selection up to row 0, and cutting that one leaves two rows and no selection.
    list->setListIndex(1);  // "dog"
    lng->DocData_CutRows();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("dog"));
    EXPECT_EQ(list->ListIndex(), 0);
    EXPECT_TRUE(lng->IsDocumentEdited());
    EXPECT_EQ(lng->getWordLookup(QStringLiteral("dog"), false), QStringLiteral("hund"));
    lng->DocData_CutRows();
    EXPECT_EQ(list->ListIndex(), -1);
    EXPECT_EQ(list->ListCount(), 2);
}

TEST_F(WindDocLNGTest, CutAndPasteAreSavedWithThePrompt)
{
    ASSERT_NE(openLanguage(), nullptr);
    lng->DocData()->setListIndex(0);
    lng->DocData_CutRows();
    EXPECT_TRUE(lng->fileItemEnabled(QStringLiteral("FileSave")).value_or(false));
    lng->handleMenuCommand(QStringLiteral("FileSave"));
    // The dictionary still knows "dog" after a cut, so this holds only because the save writes the
    // rows of the list.
    EXPECT_FALSE(readFile(path).contains("dog"));
}
