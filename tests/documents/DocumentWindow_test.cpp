/*
 * Checks what the DocumentWindow base does with titles, the edited flag, saving, closing,
 * reverting, printing and the File menu, using FakeDocument, whose load and save results a test
 * sets. A test builds a window with makeDocument, queues answers in the scripted dialogs, and
 * calls a method or sends a menu command. It then compares title, file, registry, edited flag and
 * the bytes on disk. Answers must be queued before the call that asks for them, since a dialog
 * without one counts as cancelled. The fake's load and save hooks return true for failure.
 */
#include "DocumentTestSupport.h"

#include "documents/FileTypes.h"

#include "platform/gui/MenuDispatch.h"

#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace wg;

namespace {
using DocumentWindowTest = DocumentTest;

// A window of that type, constructed with a file (or untitled with none).
FakeDocument* makeDocument(const FileType* type, const QString& file = QString())
{
    // Nobody owns the window through a parent: it goes when it is closed, or when the fixture
    // deletes the windows still open after the test.
    auto* window = new FakeDocument;
    window->Constructor(file, type);
    // Constructor is called directly here, without OpenDocument, so the registration that the
    // tests look up is made by hand. An untitled document has no path to register.
    if (!file.isEmpty())
        DocumentController::RegisterOpenedDocument(file, window);
    return window;
}

// Reads the number out of an untitled title and gives -1 for other titles. "Untitled Document
// 7.2da" leaves "7.2da" after the prefix, the part before the first dot is "7", and the result is
// 7. Text that is no number gives 0, so a caller checking for more than 0 catches both cases.
int untitledNumber(const QString& title)
{
    const QString prefix = QStringLiteral("Untitled Document ");
    if (!title.startsWith(prefix))
        return -1;
    return title.mid(prefix.size()).section(u'.', 0, 0).toInt();
}
} // namespace

// Untitled documents of different types draw from one counter: if the table gets 7, the text gets
// 8 and the document without a type gets 9.
TEST_F(DocumentWindowTest, UntitledDocumentsNumberAcrossKinds)
{
    FakeDocument* table = makeDocument(&FileTypes::Application2da());
    FakeDocument* text = makeDocument(&FileTypes::DocumentTxt());
    const int first = untitledNumber(table->title());
    ASSERT_GT(first, 0);
    EXPECT_EQ(table->title(), QStringLiteral("Untitled Document %1.2da").arg(first));
    EXPECT_EQ(text->title(), QStringLiteral("Untitled Document %1.txt").arg(first + 1));
    // Naming a document neither gives its number back nor draws another, so the next untitled one
    // is first + 2.
    text->setDocumentName(QStringLiteral("named.txt"));
    FakeDocument* any = makeDocument(nullptr);
    // A type without extensions leaves a lone "." after the number.
    EXPECT_EQ(any->title(), QStringLiteral("Untitled Document %1.").arg(first + 2));
    EXPECT_EQ(any->GetDocumentIdentifier(), any->title());
    EXPECT_EQ(any->getParentFolderName(), QString());
}

// fixFilename drops characters that are not allowed and then makes sure of an extension that
// belongs to the type. For "a/b:c.txt", the slash and colon go, leaving "abc.txt"; txt is not an
// extension of the table type, so the result is "abc.2da".
TEST_F(DocumentWindowTest, FixFilenameCleansAndCompletesNames)
{
    FakeDocument* table = makeDocument(&FileTypes::Application2da());
    struct Case {
        const char* proposed;
        const char* fixed;
    };
    // An extension of the type is kept in whatever case it was typed, and 3da counts as one. Just
    // the last extension is replaced, so "old.table.txt" keeps its inner dot. A backslash is
    // allowed to stay.
    const Case cases[] = {
        {"a/b:c.txt", "abc.2da"},
        {"Table.2DA", "Table.2DA"},
        {"x.3da", "x.3da"},
        {"old.table.txt", "old.table.2da"},
        {"back\\slash.txt", "back\\slash.2da"},
        {"q<u>o*t\"e|s^.2da", "quotes.2da"},
        {"notes.d", "notes.2da"},  // "d" is no extension of the type, only a part of one
        {"Table", "Table.2da"},    // no extension: the first one is added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        EXPECT_EQ(table->fixFilename(QString::fromUtf8(c.proposed)), QString::fromUtf8(c.fixed));
    }
}

TEST_F(DocumentWindowTest, ChangeCountDrivesTheEditedFlag)
{
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt());
    auto* save = new QPushButton(window);
    window->SaveButton = save;
    // Adds nothing to the count but still brings the button in line with it; a new button starts
    // out enabled.
    window->UpdateChangeCount(0);
    EXPECT_FALSE(save->isEnabled());

    window->UpdateChangeCount(1);
    window->UpdateChangeCount(1);
    // 1 + 1 - 1 leaves 1, so the document is still edited. The next -1 brings the count to 0, and
    // flag, window mark and button go back together.
    window->UpdateChangeCount(-1);
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(save->isEnabled());
    window->UpdateChangeCount(-1);
    EXPECT_FALSE(window->GetDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_FALSE(save->isEnabled());
    // The count is now -1, as when changes are undone past the last save: the content differs from
    // the file again.
    window->UpdateChangeCount(-1);  // a negative count is edited too
    EXPECT_TRUE(window->IsDocumentEdited());
}

// Filling a window during the load may raise the change count. The fake adds 3 inside its load
// hook, and the base must end at 0, or a freshly opened file would ask to be saved when closed.
TEST_F(DocumentWindowTest, EditsDuringTheLoadAreNotCounted)
{
    const QString file = makeFile(QStringLiteral("a.txt"));
    auto* window = new FakeDocument;
    window->editsDuringLoad = 3;
    window->Constructor(file, &FileTypes::DocumentTxt());
    EXPECT_EQ(window->loads, 1);
    EXPECT_EQ(window->changeCount(), 0);
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(window->title(), QStringLiteral("a.txt"));
    EXPECT_TRUE(window->DocumentDidLoad());
}

TEST_F(DocumentWindowTest, ClosingAnUneditedDocumentAsksNothingAndReleasesIt)
{
    const QString file = makeFile(QStringLiteral("a.txt"));
    // A QPointer turns null when its object is deleted, which lets the end of the test see the
    // deletion without touching a dead window.
    QPointer<FakeDocument> window = makeDocument(&FileTypes::DocumentTxt(), file);
    ASSERT_TRUE(DocumentController::isRegistered(file));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs().asked.isEmpty());
    // The file is free as soon as close() returns, before the window itself is deleted by the
    // event queue.
    EXPECT_FALSE(DocumentController::isRegistered(file));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(DocumentWindowTest, CancelAtTheClosePromptKeepsTheWindowEditedAndRegistered)
{
    const QString file = makeFile(QStringLiteral("a.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->UpdateChangeCount(1);
    dialogs().answer(DialogButton::Cancel);
    // Cancel refuses the close: the window, its changes and its registration stay as they were.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("Do you want to save changes to this document before closing?"));
    EXPECT_EQ(dialogs().asked.at(0).explanation, QStringLiteral("If you don't save, your changes will be lost."));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(DocumentController::registeredWindow(file), window);
}

TEST_F(DocumentWindowTest, SaveAtTheClosePromptKeepsTheWindowWhenTheSaveDoesNotHappen)
{
    // An untitled document whose save dialog is cancelled.
    QPointer<FakeDocument> untitled = makeDocument(&FileTypes::DocumentTxt());
    untitled->UpdateChangeCount(1);
    dialogs().answer(DialogButton::Action);  // "&Save"; the save dialog then gets no answer
    EXPECT_FALSE(untitled->close());
    // Carries out a pending delete if there is one, so the check below proves that the refused
    // close did not schedule it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(untitled.isNull());
    EXPECT_TRUE(untitled->IsDocumentEdited());
    EXPECT_EQ(dialogs().asked.size(), 2);  // the prompt, then the save dialog

    // A document whose save fails stays open and registered.
    const QString file = makeFile(QStringLiteral("b.txt"));
    FakeDocument* failing = makeDocument(&FileTypes::DocumentTxt(), file);
    failing->UpdateChangeCount(1);
    failing->saveFails = true;
    dialogs().answer(DialogButton::Action);
    EXPECT_FALSE(failing->close());
    // The save was tried once on the right file, so the close was refused because of the save's
    // result and not because the save was skipped.
    EXPECT_EQ(failing->savedTo, QStringList{file});
    EXPECT_TRUE(failing->IsDocumentEdited());
    EXPECT_EQ(DocumentController::registeredWindow(file), failing);
}

// Both answers let the window close and release its file. They differ on disk: Save writes the new
// content, Don't Save leaves the old bytes.
TEST_F(DocumentWindowTest, SaveAndDontSaveAtTheClosePromptClose)
{
    const QString saved = makeFile(QStringLiteral("s.txt"), "old");
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), saved);
    window->content = QStringLiteral("new");
    window->UpdateChangeCount(1);
    dialogs().answer(DialogButton::Action);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(readFile(saved), QByteArrayLiteral("new"));
    EXPECT_FALSE(DocumentController::isRegistered(saved));

    const QString dropped = makeFile(QStringLiteral("d.txt"), "old");
    FakeDocument* other = makeDocument(&FileTypes::DocumentTxt(), dropped);
    other->UpdateChangeCount(1);
    dialogs().answer(DialogButton::Alternate);  // "&Don't Save"
    EXPECT_TRUE(other->close());
    EXPECT_EQ(readFile(dropped), QByteArrayLiteral("old"));
    EXPECT_FALSE(DocumentController::isRegistered(dropped));
}

// The chosen path is taken over before the write, the title after it. When the write fails, the
// document already has its file and registration but keeps its untitled name and its changes, so a
// later save can retry without asking.
TEST_F(DocumentWindowTest, AFailedSaveKeepsTheChosenFileForTheNextSave)
{
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt());
    const QString untitled = window->title();
    window->UpdateChangeCount(1);
    window->saveFails = true;
    const QString chosen = root() + QStringLiteral("chosen.txt");
    dialogs().answer(chosen);
    window->SaveDocument();
    EXPECT_EQ(window->title(), untitled);
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->file(), chosen);
    EXPECT_TRUE(DocumentController::isRegistered(chosen));

    window->saveFails = false;
    // Forgets the first save dialog, so the empty list below shows that the retry asked nothing.
    dialogs().reset();
    window->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_TRUE(dialogs().asked.isEmpty());
    // The fake notes the path before it fails, so both attempts appear.
    EXPECT_EQ(window->savedTo, (QStringList{chosen, chosen}));
    EXPECT_EQ(window->title(), QStringLiteral("chosen.txt"));
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(DocumentWindowTest, TheSaveDialogSuggestsTheFixedName)
{
    FakeDocument* window = makeDocument(&FileTypes::Application2da());
    window->setDocumentName(QStringLiteral("a:b.txt"));
    // Even an untitled document's name goes through fixFilename: "a:b.txt" loses its colon and
    // then trades txt for 2da.
    EXPECT_EQ(window->title(), QStringLiteral("ab.2da"));
    window->SaveDocument();  // cancelled
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.at(0).kind, QStringLiteral("save"));
    // The scripted service keeps the suggested file name of a save dialog in "explanation".
    EXPECT_EQ(dialogs().asked.at(0).explanation, QStringLiteral("ab.2da"));
    EXPECT_TRUE(window->file().isEmpty());
    EXPECT_TRUE(window->savedTo.isEmpty());
}

// A cancelled Save As changes neither file nor registration. A completed one moves the
// registration to the new path, so the old file can be opened again in another window.
TEST_F(DocumentWindowTest, SaveAsMovesTheDocumentOrKeepsItWhenCancelled)
{
    const QString file = makeFile(QStringLiteral("one.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->SaveDocumentAs();  // cancelled
    EXPECT_EQ(window->file(), file);
    EXPECT_EQ(DocumentController::registeredWindow(file), window);

    const QString other = root() + QStringLiteral("two.txt");
    dialogs().answer(other);
    window->handleMenuCommand(QStringLiteral("FileSaveAs"));
    EXPECT_EQ(window->file(), other);
    EXPECT_EQ(window->title(), QStringLiteral("two.txt"));
    EXPECT_FALSE(DocumentController::isRegistered(file));
    EXPECT_EQ(DocumentController::registeredWindow(other), window);
}

// As with a first save, the document moves to the chosen path even though the write fails. The old
// file is released and the old title stays until a save succeeds.
TEST_F(DocumentWindowTest, AFailedSaveAsKeepsTheChosenFileForTheNextSave)
{
    const QString file = makeFile(QStringLiteral("one.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->UpdateChangeCount(1);
    window->saveFails = true;
    const QString other = root() + QStringLiteral("two.txt");
    dialogs().answer(other);
    window->SaveDocumentAs();
    EXPECT_EQ(window->file(), other);
    EXPECT_EQ(window->title(), QStringLiteral("one.txt"));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_FALSE(DocumentController::isRegistered(file));
    EXPECT_EQ(DocumentController::registeredWindow(other), window);

    window->saveFails = false;
    // No answer is queued: the save goes straight to the path chosen before.
    window->SaveDocument();
    EXPECT_EQ(window->savedTo, (QStringList{other, other}));
    EXPECT_EQ(window->title(), QStringLiteral("two.txt"));
}

// Save To writes the content elsewhere without moving the document. It stays edited, because its
// own file still lacks the changes, and the copy is not registered.
TEST_F(DocumentWindowTest, SaveToWritesACopyAndKeepsTheDocument)
{
    const QString file = makeFile(QStringLiteral("one.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->UpdateChangeCount(1);
    const QString copy = root() + QStringLiteral("copy.txt");
    dialogs().answer(copy);
    window->handleMenuCommand(QStringLiteral("FileSaveTo"));
    EXPECT_EQ(readFile(copy), QByteArrayLiteral("content"));
    EXPECT_EQ(window->file(), file);
    EXPECT_EQ(window->title(), QStringLiteral("one.txt"));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(DocumentController::registeredWindow(file), window);
    EXPECT_FALSE(DocumentController::isRegistered(copy));
}

// A revert loads the file again and clears the changes, but only after a yes. The load count tells
// the cases apart: it stays at 1 after Cancel and reaches 2 after the confirmed revert.
TEST_F(DocumentWindowTest, RevertReloadsOnlyWhenConfirmed)
{
    const QString file = makeFile(QStringLiteral("r.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->UpdateChangeCount(1);
    window->RevertDocument();  // no answer: Cancel
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("Revert to saved version of r.txt?"));
    EXPECT_EQ(dialogs().asked.at(0).explanation, QStringLiteral("Reverting will lose your current changes."));
    EXPECT_EQ(window->loads, 1);
    EXPECT_TRUE(window->IsDocumentEdited());

    dialogs().answer(DialogButton::Action);  // "&Revert"
    window->handleMenuCommand(QStringLiteral("FileRevertToSaved"));
    EXPECT_EQ(window->loads, 2);
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(DocumentController::registeredWindow(file), window);

    FakeDocument* untitled = makeDocument(&FileTypes::DocumentTxt());
    dialogs().reset();
    // Without a file there is nothing to go back to, so the question is not even asked.
    untitled->RevertDocument();
    EXPECT_TRUE(dialogs().asked.isEmpty());
}

// The base calls the print hook once per copy and draws all copies in one print job.
TEST_F(DocumentWindowTest, PrintingThreeCopiesDrawsThreeTimesOnOnePainter)
{
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt());
    const QString pdf = root() + QStringLiteral("printed.pdf");
    // Stands in for what a user would set in the print dialog: PDF output to a file, and three
    // copies.
    dialogs().printerSetup = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setCopyCount(3);
    };
    dialogs().answer(true);
    window->handleMenuCommand(QStringLiteral("FilePrint"));
    ASSERT_EQ(window->printedWith.size(), 3);
    // The painter is gone by now, so its addresses are compared but never followed.
    EXPECT_EQ(window->printedWith.at(0), window->printedWith.at(2));
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));

    // A cancelled print dialog prints nothing.
    window->printedWith.clear();
    // The queued answer was used up by the first print, so this dialog counts as cancelled.
    window->PrintDocument();
    EXPECT_TRUE(window->printedWith.isEmpty());
}

// The window keeps one printer for both dialogs, so settings made in Page Setup are still there
// for a later print. The callback notes the printer of each dialog, and the two addresses must
// match.
TEST_F(DocumentWindowTest, PageSetupIsKeptForLaterPrints)
{
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt());
    QList<QPrinter*> printers;
    dialogs().printerSetup = [&printers, this](QPrinter& printer) {
        printers.append(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(root() + QStringLiteral("p.pdf"));
    };
    dialogs().answer(true);
    window->handleMenuCommand(QStringLiteral("FilePageSetup"));
    dialogs().answer(true);
    window->PrintDocument();
    ASSERT_EQ(printers.size(), 2);
    EXPECT_EQ(printers.at(0), printers.at(1));
    // The single drawing comes from PrintDocument; accepting Page Setup prints nothing.
    EXPECT_EQ(window->printedWith.size(), 1);
}

// For a document with a file, a new name also renames the file on disk. The name is cleaned first,
// so the colon appears in neither the title nor the file name.
TEST_F(DocumentWindowTest, SetDocumentNameRenamesTheFile)
{
    const QString file = makeFile(QStringLiteral("old.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->setDocumentName(QStringLiteral("new:name.txt"));
    EXPECT_EQ(window->title(), QStringLiteral("newname.txt"));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("newname.txt")));
    EXPECT_FALSE(QFile::exists(file));
}

// An orphaned document keeps its title but loses its path and registration, so its identifier is
// the bare title and the next save has to ask where to write.
TEST_F(DocumentWindowTest, OrphanedDocumentsAskForAFileAgain)
{
    const QString file = makeFile(QStringLiteral("o.txt"));
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt(), file);
    window->OrphanDocument();
    EXPECT_FALSE(DocumentController::isRegistered(file));
    EXPECT_EQ(window->title(), QStringLiteral("o.txt"));
    EXPECT_EQ(window->GetDocumentIdentifier(), QStringLiteral("o.txt"));
    window->SaveDocument();
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.at(0).kind, QStringLiteral("save"));
}

// The enable pass asks the given window about each File item. Save needs unsaved changes, Revert
// needs changes and a file, while Close, Print and Force Save are on even for an unedited
// document.
TEST_F(DocumentWindowTest, FileMenuItemsFollowTheDocument)
{
    ScopedMenuBar menus;
    // No "FileSaveTo": it is passed over.
    MenuItem* fileMenu = menus.addMenu(QStringLiteral("FileMenu"),
                                       {QStringLiteral("FileClose"), QStringLiteral("FilePageSetup"),
                                        QStringLiteral("FilePrint"), QStringLiteral("FileRevertToSaved"),
                                        QStringLiteral("FileSave"), QStringLiteral("FileForceSave"),
                                        QStringLiteral("FileSaveAs")});
    FakeDocument* window = makeDocument(&FileTypes::DocumentTxt());
    const auto enabled = [fileMenu](const char* name) { return fileMenu->Child(QString::fromLatin1(name))->Enabled(); };
    MenuDispatch::enablePass(menus.bar, window);
    EXPECT_TRUE(enabled("FileClose"));
    EXPECT_TRUE(enabled("FileForceSave"));
    EXPECT_TRUE(enabled("FilePrint"));
    EXPECT_FALSE(enabled("FileSave"));
    EXPECT_FALSE(enabled("FileRevertToSaved"));
    window->UpdateChangeCount(1);
    MenuDispatch::enablePass(menus.bar, window);
    EXPECT_TRUE(enabled("FileSave"));
    EXPECT_FALSE(enabled("FileRevertToSaved"));  // no file to go back to

    const QString file = makeFile(QStringLiteral("m.txt"));
    FakeDocument* withFile = makeDocument(&FileTypes::DocumentTxt(), file);
    withFile->UpdateChangeCount(1);
    MenuDispatch::enablePass(menus.bar, withFile);
    EXPECT_TRUE(enabled("FileRevertToSaved"));
    // An empty optional means that the item is not one of the File items, which differs from
    // false, a File item that is switched off.
    EXPECT_EQ(withFile->fileItemEnabled(QStringLiteral("EditCut")), std::nullopt);

    // Choosing Save from the window's menu bar saves that window.
    dialogs().answer(root() + QStringLiteral("chosen.txt"));
    // The last enable pass was for withFile, yet the choice must act on the window passed in. That
    // window is untitled, so it uses the queued answer as its path.
    EXPECT_TRUE(MenuDispatch::choose(menus.bar, fileMenu->Child(QStringLiteral("FileSave")), window));
    EXPECT_EQ(window->savedTo, QStringList{root() + QStringLiteral("chosen.txt")});
}
