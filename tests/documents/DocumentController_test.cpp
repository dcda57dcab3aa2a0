/*
 * Checks which window class DocumentController picks for a file name or a type string, and how
 * opening, re-opening, failing and creating documents change its registry. The two mapping tests
 * call the choosing functions alone and build no window. The DocumentControllerTest fixture
 * replaces the window factories with ones that build a FakeDocument and note the kind asked for,
 * so its tests can count constructions. The tests on plain DocumentTest run the editors' own
 * windows against files on disk. Registry, recent items, factories and scripted dialogs outlive a
 * single test, so the fixtures reset them around each one.
 */
#include "DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "documents/FileTypes.h"
#include "editors/WindDocPlaceholder.h"
#include "editors/WindDocTXT.h"
#include "platform/RuntimeException.h"
#include "platform/SaveJournal.h"

#include <QIODevice>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace wg;
using DocumentController::WindowKind;

// Matching ignores case, as "a.PWC" and "kvr_ACCENT_x.2da" show. Shift matters for a language
// table: KVR_Lang_Elven.2da gives WindDocLNG without it and WindDoc2DA with it. A name without an
// extension, such as README, or with an unknown one falls back to WindDocTXT and the type
// document/txt.
TEST(DocumentControllerMapping, FilesPickTheirWindowClass)
{
    struct Case {
        const char* file;
        bool shift;
        const char* windowClass;
        const char* type;
        // Expected shownByFlag. It is true in the rows for plain tables and cfg files but false
        // for language tables, although those share the type application/2da, so the type cannot
        // stand in for the flag.
        bool byFlag;
    };
    // Window class and type are chosen apart: x.cfg has no middle part that names a config window,
    // so it opens in WindDocTXT, yet it keeps the type application/cfg.
    const Case cases[] = {
        {"KVR_Lang_Elven.2da", false, "WindDocLNG", "application/2da", false},
        {"KVR_Lang_Elven.2da", true, "WindDoc2DA", "application/2da", true},
        {"kvr_ACCENT_x.2da", false, "WindDocLNG", "application/2da", false},
        {"kvr_lang_x.3da", false, "WindDocLNG", "application/2da", false},
        {"classes.2da", false, "WindDoc2DA", "application/2da", true},
        {"old.3da", false, "WindDoc2DA", "application/2da", true},
        {"patch.upd", false, "WindDocUPD", "document/update", false},
        {"Mine.CLIENT.CFG", false, "WindDocPlayerCFG", "application/cfg", true},
        {"a.server.cfg", false, "WindDocServerCFG", "application/cfg", true},
        {"a.camera.cfg", false, "WindDocCameraCFG", "application/cfg", true},
        {"x.graphics.cfg", false, "WindDocGraphicsCFG", "application/cfg", true},
        {"x.cfg", false, "WindDocTXT", "application/cfg", true},
        {"dialog.tlk", false, "WindDocTLK", "document/tlk", false},
        {"a.mod", false, "WindDocERF", "document/erf", false},
        {"a.PWC", false, "WindDocERF", "document/erf", false},
        {"a.hak", false, "WindDocERF", "document/erf", false},
        {"a.erf", false, "WindDocERF", "document/erf", false},
        {"chitin.key", false, "WindDocKEY", "document/key", false},
        {"script.nss", false, "WindDocNSS", "NWScript", false},
        {"manifest.pkx", false, "WindDocPKX", "document/pkx", false},
        {"vault.prj", false, "WindDocPRJ", "document/prj", false},
        {"page.xml", false, "WindDocPRJ", "document/prj", false},
        {"page.htm", false, "WindDocPRJ", "document/prj", false},
        {"README", false, "WindDocTXT", "document/txt", false},
        {"nwn.ini", false, "WindDocTXT", "document/txt", false},
        {"dump.sql", false, "WindDocTXT", "document/txt", false},
        {"data.bif", false, "WindDocTXT", "document/txt", false},
        {"a.zip", false, "WindDocTXT", "document/txt", false},
        {"notes.txt", false, "WindDocTXT", "document/txt", false},
        {"odd.whatever", false, "WindDocTXT", "document/txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.shift ? " with Shift" : ""));
        const auto choice = DocumentController::chooseForFile(QString::fromLatin1(c.file), c.shift);
        EXPECT_EQ(DocumentController::windowClassName(choice.kind), QString::fromLatin1(c.windowClass));
        // Class and type are both compared because one type serves several windows:
        // application/2da goes with two classes in the table and application/cfg with five.
        EXPECT_EQ(choice.type->Name, QString::fromLatin1(c.type));
        EXPECT_EQ(choice.shownByFlag, c.byFlag);
    }
}

// For a new document the type string decides, and the name settles which config window
// document/cfg gets: "my.Camera.cfg" gives WindDocCameraCFG. "plain.cfg" falls back to
// WindDocPlayerCFG here, whereas opening an existing x.cfg gives the text window.
TEST(DocumentControllerMapping, TypeStringsPickTheNewWindowClass)
{
    struct Case {
        const char* typeString;
        const char* name;
        const char* windowClass;
        const char* type;
        // False for application/2da: contents handed to NewDocument for such a document are
        // dropped, and the window starts unedited.
        bool passesContents;
    };
    // The string asked for need not be the name of the type chosen: document/hak and document/PWC
    // both end at document/erf, document/cfg at application/cfg and document/cardscript at
    // document/txt.
    const Case cases[] = {
        {"application/2da", "", "WindDoc2DA", "application/2da", false},
        {"document/update", "", "WindDocUPD", "document/update", true},
        {"document/tlk", "", "WindDocTLK", "document/tlk", true},
        {"document/hak", "", "WindDocERF", "document/erf", true},
        {"document/PWC", "", "WindDocERF", "document/erf", true},
        {"document/key", "", "WindDocKEY", "document/key", true},
        {"document/cfg", "my.server.cfg", "WindDocServerCFG", "application/cfg", true},
        {"document/cfg", "my.Camera.cfg", "WindDocCameraCFG", "application/cfg", true},
        {"document/cfg", "my.graphics.cfg", "WindDocGraphicsCFG", "application/cfg", true},
        {"document/cfg", "my.client.cfg", "WindDocPlayerCFG", "application/cfg", true},
        {"document/cfg", "plain.cfg", "WindDocPlayerCFG", "application/cfg", true},
        {"nwscript", "", "WindDocNSS", "NWScript", true},
        {"document/pkx", "", "WindDocPKX", "document/pkx", true},
        {"document/prj", "", "WindDocPRJ", "document/prj", true},
        {"document/cardscript", "", "WindDocTXT", "document/txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeString);
        const auto choice = DocumentController::chooseForNew(QString::fromLatin1(c.typeString), QString::fromLatin1(c.name));
        EXPECT_EQ(DocumentController::windowClassName(choice.kind), QString::fromLatin1(c.windowClass));
        EXPECT_EQ(choice.type->Name, QString::fromLatin1(c.type));
        EXPECT_EQ(choice.passesContents, c.passesContents);
    }
}

namespace {
// Records the window classes the controller creates, each a FakeDocument.
class DocumentControllerTest : public DocumentTest {
protected:
    // The base has to run first, because it registers the editors' real windows. The loop then
    // puts the fakes over them; in the other order the real windows would replace the fakes and
    // "created" would stay empty.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Walks the enumerators by number, so it relies on LanguageTable and VaultProject being
        // the first and last kinds with no gap between them. A kind added outside this range would
        // keep its real factory.
        for (int k = int(WindowKind::LanguageTable); k <= int(WindowKind::VaultProject); ++k)
            DocumentController::setWindowFactory(WindowKind(k), [this](WindowKind kind) -> DocumentWindow* {
                // Noted before the throw, so a construction that fails still counts in "created".
                created.append(kind);
                if (throwOnCreate)
                    throw IOException(QStringLiteral("cannot build"));
                auto* window = new FakeDocument;
                // Copied when the window is built: changing nextLoadFails later affects the next
                // window, not one that already exists.
                window->loadFails = nextLoadFails;
                return window;
            });
    }
    // The factories hold "this" and a shift query may hold a reference to a local of the test
    // body, so neither may outlive the test. The query is cleared and the real window classes are
    // registered again in place of the fakes.
    void TearDown() override
    {
        DocumentController::setShiftKeyQuery(nullptr);
        DocumentTest::TearDown();
        registerDocumentWindowClasses();
    }
    QList<WindowKind> created;
    bool nextLoadFails = false;
    bool throwOnCreate = false;
};
} // namespace

TEST_F(DocumentControllerTest, LanguageTablesOpenAsTablesWithShift)
{
    const QString file = makeFile(QStringLiteral("KVR_Lang_Elven.2da"));
    DocumentController::OpenDocument(file);
    ASSERT_EQ(created, QList<WindowKind>{WindowKind::LanguageTable});
    // The first window must be gone before the second open. While the file is registered, opening
    // it would bring that window forward and build nothing.
    DocumentController::CurrentDocument()->close();

    bool shift = true;
    DocumentController::setShiftKeyQuery([&shift] { return shift; });
    DocumentController::OpenDocument(file);
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created.at(1), WindowKind::Table2DA);
    EXPECT_EQ(DocumentController::CurrentDocument()->documentType().Name, QStringLiteral("application/2da"));
}

// Opening a registered file again builds no window, even when a modal open is asked for. "created"
// reaches 2 through the first open and the new text document, and the third call leaves it there.
TEST_F(DocumentControllerTest, ASecondOpenBringsTheWindowForward)
{
    const QString file = makeFile(QStringLiteral("one.txt"));
    DocumentController::OpenDocument(file);
    DocumentWindow* first = DocumentController::CurrentDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The lookup by name takes the bare file name and ignores case, unlike the registry of paths,
    // where case counts.
    EXPECT_EQ(DocumentController::getDocumentByName(QStringLiteral("ONE.TXT")), first);

    DocumentController::NewDocument(QStringLiteral("document/txt"), QString(), QString());
    EXPECT_NE(DocumentController::CurrentDocument(), first);
    // The new document is current at this point, so the checks below show that the first window
    // really came back to the front. It also stays non-modal, although this call passes true.
    DocumentController::OpenDocument(file, true);
    EXPECT_EQ(created.size(), 2);
    EXPECT_EQ(DocumentController::CurrentDocument(), first);
    EXPECT_FALSE(first->isModal());
}

// A document opened modally sits on the window it was opened from: a dialog
// (the only kind the X11 backend marks as another window's transient) that is
// transient for that window, so it cannot sink under the window it blocks.
TEST_F(DocumentControllerTest, AModalOpenSitsOnTheWindowItCameFrom)
{
    DocumentController::OpenDocument(makeFile(QStringLiteral("one.txt")));
    DocumentWindow* from = DocumentController::CurrentDocument();
    ASSERT_NE(from, nullptr);
    from->activateWindow();
    // Activation arrives from the window system some time after the request. The modal window is
    // expected to sit on the active one, so the test waits until this one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(from));
    DocumentController::OpenDocument(makeFile(QStringLiteral("x.cfg")), true);
    DocumentWindow* modal = DocumentController::CurrentDocument();
    ASSERT_NE(modal, from);
    // The native window behind windowHandle() is there once the widget has been shown, and the
    // transient parent below is read from it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(modal));
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(modal->windowType(), Qt::Dialog);
    ASSERT_NE(modal->windowHandle(), nullptr);
    EXPECT_EQ(modal->windowHandle()->transientParent(), from->windowHandle());
}

// Windows are registered by full path, so equal file names in two folders do not clash. The lookup
// by bare name holds one window per name: the later open takes it over.
TEST_F(DocumentControllerTest, SameNamedFilesInTwoFoldersOpenTwice)
{
    const QString a = makeFile(QStringLiteral("a/same.txt"));
    const QString b = makeFile(QStringLiteral("b/same.txt"));
    DocumentController::OpenDocument(a);
    DocumentWindow* first = DocumentController::CurrentDocument();
    DocumentController::OpenDocument(b);
    DocumentWindow* second = DocumentController::CurrentDocument();
    ASSERT_NE(first, second);
    EXPECT_EQ(DocumentController::registeredWindow(a), first);
    EXPECT_EQ(DocumentController::registeredWindow(b), second);
    EXPECT_EQ(DocumentController::getDocumentByName(QStringLiteral("same.txt")), second);
    DocumentController::ReleaseOpenedDocument(a);
    // Releasing "a" drops the shared name entry even though it led to the second window, whose own
    // path stays registered. A null from the lookup by name therefore does not prove that no such
    // document is open.
    EXPECT_EQ(DocumentController::getDocumentByName(QStringLiteral("same.txt")), nullptr);
    EXPECT_EQ(DocumentController::registeredWindow(b), second);
}

// Two paths that differ in case get two windows. The test needs a file system that tells such
// names apart; elsewhere the second makeFile would write over the first file.
TEST_F(DocumentControllerTest, APathDifferingOnlyInCaseIsAnotherFile)
{
    const QString lower = makeFile(QStringLiteral("case/notes.txt"), "lower");
    const QString upper = makeFile(QStringLiteral("case/NOTES.txt"), "upper");
    DocumentController::OpenDocument(lower);
    DocumentWindow* first = DocumentController::CurrentDocument();
    DocumentController::OpenDocument(upper);
    DocumentWindow* second = DocumentController::CurrentDocument();
    EXPECT_EQ(created.size(), 2);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->file(), upper);
}

// A load that reports failure must undo the whole open: no registration, no Open Recent entry, no
// current document and no window in the menu's list.
TEST_F(DocumentControllerTest, AFailedLoadLeavesNoWindowAndNoRegistration)
{
    const QString file = makeFile(QStringLiteral("broken.txt"));
    nextLoadFails = true;
    DocumentController::OpenDocument(file);
    // The failed window is deleted through the event queue. No event loop runs here, so the
    // pending delete is carried out by hand before the window list is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window was built before its load failed, so it still counts as one construction.
    EXPECT_EQ(created.size(), 1);
    EXPECT_FALSE(DocumentController::isRegistered(file));
    EXPECT_TRUE(MenuManager::recentItems().isEmpty()) << "a failed open entered Open Recent";
    EXPECT_EQ(DocumentController::CurrentDocument(), nullptr);
    EXPECT_TRUE(MenuManager::documentWindows().isEmpty());

    nextLoadFails = false;
    DocumentController::OpenDocument(file);  // can be opened again once readable
    EXPECT_EQ(created.size(), 2);
    EXPECT_NE(DocumentController::registeredWindow(file), nullptr);
}

// The path is reserved before the window is built, so an exception from the factory has to give it
// back. Otherwise the file would count as open with no window and could not be opened again.
TEST_F(DocumentControllerTest, AConstructionThatRaisesIsShownAndWithdrawsTheReservation)
{
    const QString file = makeFile(QStringLiteral("throws.txt"));
    throwOnCreate = true;
    // The exception stops inside OpenDocument and turns into a message, so callers need no handler
    // of their own.
    EXPECT_NO_THROW(DocumentController::OpenDocument(file));
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs().asked.first().text, file + QStringLiteral(": cannot build"));  // names the file
    EXPECT_EQ(dialogs().asked.first().icon, DialogIcon::Caution);
    EXPECT_FALSE(DocumentController::isRegistered(file));
    EXPECT_TRUE(MenuManager::recentItems().isEmpty()) << "a failed open entered Open Recent";
    throwOnCreate = false;
    DocumentController::OpenDocument(file);
    EXPECT_EQ(created.size(), 2);
    EXPECT_EQ(MenuManager::recentItems().size(), 1);
    EXPECT_NE(DocumentController::registeredWindow(file), nullptr);
}

// A new document uses up a number even when it is given a name and never shows that number.
TEST_F(DocumentControllerTest, NewDocumentsDrawANumberEachAndTakeTheirName)
{
    DocumentController::NewDocument(QStringLiteral("application/2da"), QStringLiteral("ignored"),
                                    QStringLiteral("table.2da"));
    // The cast holds because this fixture's factories build nothing but FakeDocument.
    auto* table = static_cast<FakeDocument*>(DocumentController::CurrentDocument());
    EXPECT_EQ(created.last(), WindowKind::Table2DA);
    EXPECT_EQ(table->title(), QStringLiteral("table.2da"));
    EXPECT_FALSE(table->IsDocumentEdited());  // the contents went nowhere

    // Asking for the number also uses one up. If this call returns 5, the untitled text takes 6,
    // Mine.client.cfg takes 7 unseen, and the last call returns 8, which is before + 3.
    const qint32 before = DocumentController::NextDocumentNumber();
    DocumentController::NewDocument(QStringLiteral("document/txt"), QString(), QString());
    EXPECT_EQ(DocumentController::CurrentDocument()->title(), QStringLiteral("Untitled Document %1.txt").arg(before + 1));
    DocumentController::NewDocument(QStringLiteral("document/cfg"), QString(), QStringLiteral("Mine.client.cfg"));
    EXPECT_EQ(created.last(), WindowKind::PlayerCFG);
    EXPECT_EQ(DocumentController::NextDocumentNumber(), before + 3);
    // A name is not a file: the document has no path until it is saved, so nothing is registered.
    EXPECT_FALSE(DocumentController::isRegistered(QStringLiteral("Mine.client.cfg")));
}

// Deleting a window skips close() and its release of the file, so the registration has to end with
// the window itself. Otherwise the next open would reach for a window that no longer exists.
TEST_F(DocumentControllerTest, AWindowDeletedWithoutClosingLetsItsFileOpenAgain)
{
    const QString file = makeFile(QStringLiteral("deleted.txt"));
    DocumentController::OpenDocument(file);
    delete DocumentController::CurrentDocument();
    EXPECT_FALSE(DocumentController::isRegistered(file));
    DocumentController::OpenDocument(file);
    EXPECT_EQ(created.size(), 2);
    EXPECT_NE(DocumentController::registeredWindow(file), nullptr);
}

// An empty path is accepted and ignored: registering it reports success even with a null window,
// releasing it changes nothing, and opening it builds no window.
TEST_F(DocumentControllerTest, NoFileDoesNothing)
{
    EXPECT_TRUE(DocumentController::RegisterOpenedDocument(QString(), nullptr));
    DocumentController::ReleaseOpenedDocument(QString());
    DocumentController::OpenDocument(QString());
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(DocumentController::getDocumentByName(QStringLiteral("nothing.txt")), nullptr);
}

// Runs on the plain fixture, so the real text window and placeholder are built instead of fakes.
TEST_F(DocumentTest, UnknownFilesOpenAsTextAndBinaryKindsInAPlaceholder)
{
    const QString text = makeFile(QStringLiteral("notes"), "line one\r\nline two");
    DocumentController::OpenDocument(text);
    auto* window = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->documentType().Name, QStringLiteral("document/txt"));
    // The editor shows bare line feeds, while the file's CR LF endings are kept for saving. The
    // line appended below is written with the same ending.
    EXPECT_EQ(window->FldText()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_FALSE(window->IsDocumentEdited());
    window->FldText()->appendPlainText(QStringLiteral("three"));
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SaveDocument();
    EXPECT_EQ(readFile(text), QByteArrayLiteral("line one\r\nline two\r\nthree"));

    const QString table = makeFile(QStringLiteral("dialog.tlk"), QByteArray("TLK V3.0", 8));
    DocumentController::OpenDocument(table);
    auto* placeholder = qobject_cast<WindDocPlaceholder*>(DocumentController::CurrentDocument());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->message(),
              QStringLiteral("\"dialog.tlk\" is a document of the kind WindDocTLK, which is not yet supported."));
    // Marks the placeholder as edited, so that the unchanged bytes below cannot be put down to a
    // save skipped for want of changes.
    placeholder->UpdateChangeCount(1);
    placeholder->SaveDocument();
    EXPECT_EQ(readFile(table), QByteArray("TLK V3.0", 8));  // never written over
}

// Unlike a 2DA table, a text document takes the contents it is given. They exist nowhere on disk,
// so it counts as edited from the start and has no file.
TEST_F(DocumentTest, NewTextDocumentsTakeTheirContents)
{
    DocumentController::NewDocument(QStringLiteral("document/txt"), QStringLiteral("report"), QStringLiteral("SystemInfo.txt"));
    auto* window = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getContents(), QStringLiteral("report"));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->title(), QStringLiteral("SystemInfo.txt"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->file().isEmpty());
}

TEST_F(DocumentTest, AFileThatCannotBeReadOpensNoWindow)
{
    const QString missing = root() + QStringLiteral("missing.txt");
    DocumentController::OpenDocument(missing);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dialogs().asked.size(), 1);
    // The message gives the bare file name, not the full path that was asked for.
    EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("The file \"missing.txt\" could not be read: No such file or directory."));
    EXPECT_FALSE(DocumentController::isRegistered(missing));
    EXPECT_TRUE(MenuManager::documentWindows().isEmpty());
}

// A save of the file that never finished (a crash left its record and copy)
// is offered before the file is read: yes opens the old content, no opens
// the file as it is; the offer is made once.
TEST_F(DocumentTest, AnUnfinishedSaveIsOfferedBeforeTheFileIsRead)
{
    struct Case {
        const char* name;
        bool restore;
        QString shown;
    };
    const Case cases[] = {{"restored.txt", true, QStringLiteral("line one\nline two")},
                          {"kept.txt", false, QStringLiteral("new line one\nline")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeFile(QString::fromLatin1(c.name), "line one\r\nline two");
        {
            // The new content made whole, then the save cut off once 18 bytes
            // of it reached the file, as a crash leaves it.
            SaveJournal::Started started = SaveJournal::begin(file);
            ASSERT_TRUE(started.entry.has_value()) << started.problem.toStdString();
            ASSERT_TRUE(started.entry
                            ->stage([](QIODevice& out) {
                                // The text is 12 + 2 + 10 = 24 bytes. The callback reports success
                                // with an empty string and failure with the error text.
                                return out.write("new line one\r\nline three") == 24 ? QString() : out.errorString();
                            })
                            .ok);
        }
        // ReadWrite does not truncate on opening. The old content is 8 + 2 + 8 = 18 bytes, as long
        // as the piece written over it, so the file ends up holding "new line one", a line break
        // and "line", with none of the old text left.
        QFile torn(file);
        ASSERT_TRUE(torn.open(QIODevice::ReadWrite));
        ASSERT_EQ(torn.write("new line one\r\nline"), 18);
        torn.close();

        // Clears the dialogs recorded in the previous round, so the count of one below belongs to
        // this file alone.
        dialogs().reset();
        dialogs().answer(c.restore);
        DocumentController::OpenDocument(file);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.at(0).kind, QStringLiteral("yesno"));
        EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("The last save of ") + file +
                                                  QStringLiteral(" did not finish. Restore the copy kept before "
                                                                 "that save?"));
        auto* window = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->FldText()->toPlainText(), c.shown);
        // Closed so that the next open reads the file again instead of bringing this window
        // forward. That second open would repeat the offer if the first answer, yes or no, had not
        // settled it.
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        DocumentController::OpenDocument(file);
        EXPECT_EQ(dialogs().asked.size(), 1) << "the offer is made once";
    }
}
