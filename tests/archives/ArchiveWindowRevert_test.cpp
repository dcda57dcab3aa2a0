// Revert to Saved in the archive and talk-table windows: a file that no longer
// holds an archive or a talk table is told, and the window keeps the user's
// imports and edits, edited, so Close still asks.
#include "ArchiveWindowTestSupport.h"

#include "archives/ERF.h"
#include "archives/gui/WindDocERF.h"
#include "archives/gui/WindDocKEY.h"
#include "archives/gui/WindDocTLK.h"
#include "formats/Dialogger.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace wg;
using namespace wg::test;

namespace {

// Opens a document from a file, overwrites that file with junk, runs the FileRevertToSaved command
// and compares what the window shows before and after. The archive and the talk table share one
// loop, driven by a table of functions that make the file, edit the window and describe its state
// as a string. The KEY window has a test of its own without an edit step, which judges the index
// by its rows and by what they export. Questions and scripted answers go through dialogs(), which
// is reset before each stretch whose questions are counted.
class DocumentWindowRevert : public ArchiveWindowTest {
protected:
    // Hides the base class's names, which takes a model, so the KEY test has to call that one as
    // ArchiveWindowTest::names.
    static QStringList names(WindDocERF& window)
    {
        QStringList out;
        for (int i = 0; i < window.resourceModel()->count(); ++i)
            out << window.resourceModel()->row(i).key;
        return out;
    }
};

TEST_F(DocumentWindowRevert, AFileThatHoldsNoDocumentKeepsTheArchiveAndTheTalkTable)
{
    struct Case {
        const char* name;
        // Called inside the loop, so a case's file is written only when its turn comes.
        std::function<QString()> file;
        std::function<void(DocumentWindow&)> edit;
        std::function<QString(DocumentWindow&)> shown;
        QString told;  ///< %1: the file's path
    };
    const Case cases[] = {
        {"archive", [this] { return writeFile(QStringLiteral("demo.mod"), buildErf("MOD ", "V1.0", {}, {{"area1", typeOf("txt"), "A"}})); },
         [this](DocumentWindow& w) {
             qobject_cast<WindDocERF*>(&w)->ImportFile({FolderItem(writeFile(QStringLiteral("in/new.txt"), "new"))});
         },
         // The list, and the archive a Save writes.
         [](DocumentWindow& w) {
             // The window's list and the ERF object are separate state, so both go into the
             // string: one entry plus the import ends in "|2", and a revert that emptied only one
             // of them would show.
             auto* archive = qobject_cast<WindDocERF*>(&w);
             return names(*archive).join(u',') + u'|' + QString::number(archive->ERFObject()->getTotalRows());
         },
         QStringLiteral("%1: Not an ERF file: it is shorter than an archive's 160-byte header.")},
        {"talk table", [this] { return talkTable(QStringLiteral("dialog.tlk"), {QStringLiteral("one")}); },
         [](DocumentWindow& w) {
             auto* field = w.findChild<QPlainTextEdit*>(QStringLiteral("FldText"));
             ASSERT_NE(field, nullptr);
             field->setFocus();
             // Moves the caret behind the existing text, so the typed keys are appended to it.
             QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(field, QStringLiteral(" more"));
         },
         [](DocumentWindow& w) {
             // talkTable puts the first text in entry 1, as entry 0 is "Bad Strref".
             return qobject_cast<WindDocTLK*>(&w)->DialogObject()->GetStringForIndex(1) + u'|' + w.getContents();
         },
         QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().reset();
        const QString path = c.file();
        DocumentController::OpenDocument(path);
        DocumentWindow* window = DocumentController::CurrentDocument();
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        c.edit(*window);
        // Also stops the test when the edit did nothing: an assertion that fails inside the edit
        // function returns from that function only.
        ASSERT_TRUE(window->IsDocumentEdited());
        const QString edited = c.shown(*window);
        // Both cases keep their file directly under the test's root, so the bare file name
        // overwrites the very file the window has open.
        writeFile(QFileInfo(path).fileName(), "junk that holds no document");

        dialogs().answer(DialogButton::Action);  // "&Revert"
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
        // Two dialogs: the revert question, answered by the scripted button, and then the message
        // with the reason, at index 1.
        ASSERT_EQ(dialogs().asked.size(), 2);
        EXPECT_EQ(dialogs().asked.at(1).text.toStdString(), c.told.arg(path).toStdString());
        EXPECT_EQ(c.shown(*window), edited);
        EXPECT_TRUE(window->IsDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());

        // A QPointer turns null once the window is deleted, so it can tell a cancelled close from
        // one that went through, where a raw pointer would dangle.
        const QPointer<DocumentWindow> kept(window);
        dialogs().reset();
        window->close();  // asked; no answer: Cancel
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("Do you want to save changes to this document before closing?"));
        ASSERT_FALSE(kept.isNull());
        // With the edited flag cleared the window can close without asking, so it does not linger
        // into the next case.
        window->SetDocumentEdited(false);
        window->close();
    }
}

// A KEY file replaced by one that holds no index: the revert says why, and the
// index shown stays, its rows still exported from their BIFs.
TEST_F(DocumentWindowRevert, AKeyFileThatHoldsNoIndexKeepsTheIndexShown)
{
    // The key lists its BIF as data\one.bif, so the BIF lies in a data folder beside the key.
    writeFile(QStringLiteral("game/data/one.bif"), buildBif({QByteArray("first"), QByteArray("second")}));
    const QString key = writeFile(QStringLiteral("game/chitin.key"),
                                  buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0}, {"second", typeOf("txt"), 1}}));
    auto* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QStringList shown = ArchiveWindowTest::names(*window->resourceModel());
    ASSERT_EQ(shown.size(), 2);
    // Only the key file is replaced. The BIF stays as it was, so the export below can still fetch
    // the bytes through the index held in the window.
    writeFile(QStringLiteral("game/chitin.key"), "junk that holds no index");

    dialogs().reset();
    dialogs().answer(DialogButton::Action);  // "&Revert"
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
    ASSERT_EQ(dialogs().asked.size(), 2);
    EXPECT_EQ(dialogs().asked.at(1).text,
              QStringLiteral("KEY file %1 cannot be read: it is not a KEY V1 index").arg(key));
    EXPECT_EQ(ArchiveWindowTest::names(*window->resourceModel()), shown);

    const QString out = folder(QStringLiteral("out"));
    // Resets dialogs() itself, so the checks on the questions asked must come before it.
    exportEveryRow(window, out);
    EXPECT_EQ(readFile(out + QStringLiteral("/first.txt")), QByteArray("first"));
    EXPECT_EQ(readFile(out + QStringLiteral("/second.txt")), QByteArray("second"));
    window->close();
}

} // namespace
