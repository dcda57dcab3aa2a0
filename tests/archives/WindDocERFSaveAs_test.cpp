// Save As through the program's real save chooser: a module's copy stays a
// module (its extension, its type word, its Strip Module), and the type word
// changes only when the user types another family extension; a copy named
// with another kind's extension stays the document's kind.
#include "ArchiveWindowTestSupport.h"

#include "archives/ERF.h"
#include "archives/gui/WindDocERF.h"
#include "archives/gui/WindDocTLK.h"
#include "editors/TextDocumentWindow.h"
#include "editors/WindDoc2DA.h"
#include "platform/FolderItem.h"
#include "platform/Services.h"
#include "platform/gui/QtDialogService.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;

namespace {

// Types `typed` into the save chooser once it shows, and saves.
void typeIntoSaveChooser(const QString& typed)
{
    QTimer::singleShot(0, [typed] {
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
                }
                return dialog != nullptr;
            },
            5000);
        if (!dialog) {
            ADD_FAILURE() << "no save chooser appeared";
            return;
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // Typing in the focused field deselects the proposed file in the list, as a user's typing does.
            dialog->activateWindow();
            name->setFocus(Qt::OtherFocusReason);
            (void)QTest::qWaitFor([name] { return name->hasFocus(); }, 2000);
            if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")); list && !name->hasFocus())
                list->selectionModel()->clearSelection();
            name->setText(typed);
        }
        static_cast<QDialog*>(dialog)->accept();
    });
}

using WindDocERFSaveAs = ArchiveWindowTest;
using DocumentWindowSaveAs = ArchiveWindowTest;

TEST_F(WindDocERFSaveAs, ModuleCopyStaysAModuleUnlessAnotherExtensionIsTyped)
{
    ScriptedDialogService& scriptedDialogs = ScriptedDialogService::installed();
    QtDialogService real;
    Services::setDialogs(&real);
    const auto scripted = qScopeGuard([&scriptedDialogs] { Services::setDialogs(&scriptedDialogs); });
    struct Case {
        const char* typed;
        const char* written;
        QByteArray header;
        bool strip;  ///< Strip Module enabled afterwards
    };
    const Case cases[] = {
        {"demo-copy", "demo-copy.mod", "MOD V1.0", true},
        {"demo.backup", "demo.backup.mod", "MOD V1.0", true},
        {"demo-art.hak", "demo-art.hak", "HAK V1.0", false},
        {"demo-plain.erf", "demo-plain.erf", "ERF V1.0", false},
        // Another kind's extension is a part of the name.
        {"wrong.2da", "wrong.2da.mod", "MOD V1.0", true},
        {"notes.TXT", "notes.TXT.mod", "MOD V1.0", true},
        // A name that is only the ending is not given it twice.
        {".mod", ".mod", "MOD V1.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString module =
            writeFile(QStringLiteral("modules/demo.mod"), buildErf("MOD ", "V1.0", {}, {{"area1", typeOf("txt"), "A"}}));
        WindDocERF* window = open<WindDocERF>(module);
        ASSERT_NE(window, nullptr);
        typeIntoSaveChooser(QString::fromLatin1(c.typed));
        window->SaveDocumentAs();
        const QString written = root() + QStringLiteral("modules/") + QString::fromLatin1(c.written);
        EXPECT_EQ(window->file(), written);
        EXPECT_EQ(readFile(written).left(8), c.header);
        window->EnableInterfaceButtons();  // as the window's timer does
        EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("Button_StripModule"))->isEnabled(), c.strip);
        window->SetDocumentEdited(false);
        delete window;
    }
}

// A copy typed with another kind's extension is written with the document's
// own added, and File > Open opens it again as the kind it is: an archive, a
// 2DA table, a talk table.
TEST_F(DocumentWindowSaveAs, ACopyNamedAsAnotherKindReopensAsItsOwn)
{
    ScriptedDialogService& scriptedDialogs = ScriptedDialogService::installed();
    QtDialogService real;
    const auto scripted = qScopeGuard([&scriptedDialogs] { Services::setDialogs(&scriptedDialogs); });
    struct Case {
        const char* opened;
        QByteArray bytes;
        const char* typed;
        const char* written;
        std::function<bool(DocumentWindow*)> ownKind;
    };
    const Case cases[] = {
        {"demo.mod", buildErf("MOD ", "V1.0", {}, {{"area1", typeOf("txt"), "A"}}), "wrong.2da", "wrong.2da.mod",
         [](DocumentWindow* w) { return qobject_cast<WindDocERF*>(w) != nullptr; }},
        {"spells.2da", QByteArrayLiteral("2DA V2.0\n\n   Label\n0  fire\n"), "spells.mod", "spells.mod.2da",
         [](DocumentWindow* w) { return qobject_cast<WindDoc2DA*>(w) != nullptr; }},
        {"dialog.tlk", QByteArray() /* a talk table of one entry */, "dialog.ini", "dialog.ini.tlk",
         [](DocumentWindow* w) { return qobject_cast<WindDocTLK*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        const QString opened = c.bytes.isEmpty() ? talkTable(QString::fromLatin1(c.opened), {QStringLiteral("one")})
                                                 : writeFile(QString::fromLatin1(c.opened), c.bytes);
        DocumentController::OpenDocument(opened);
        DocumentWindow* window = DocumentController::CurrentDocument();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(c.ownKind(window));
        Services::setDialogs(&real);
        typeIntoSaveChooser(QString::fromLatin1(c.typed));
        window->SaveDocumentAs();
        Services::setDialogs(&scriptedDialogs);
        const QString written = root() + QString::fromLatin1(c.written);
        EXPECT_EQ(window->file(), written);
        EXPECT_TRUE(QFileInfo::exists(written));
        EXPECT_FALSE(QFileInfo::exists(root() + QString::fromLatin1(c.typed)));
        window->SetDocumentEdited(false);
        delete window;

        dialogs().reset();
        DocumentController::OpenDocument(written);
        DocumentWindow* again = DocumentController::CurrentDocument();
        EXPECT_TRUE(dialogs().asked.isEmpty()) << dialogs().asked.value(0).text.toStdString();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(c.ownKind(again));
        EXPECT_EQ(again->file(), written);
        delete again;
    }
}

// The text windows (plain text, NWScript) save a copy under the name typed,
// whatever its ending: the plain-text window edits every file that has no
// kind of its own. A name typed without an ending gets the file's own.
TEST_F(DocumentWindowSaveAs, ATextCopyKeepsTheEndingTyped)
{
    ScriptedDialogService& scriptedDialogs = ScriptedDialogService::installed();
    QtDialogService real;
    const auto scripted = qScopeGuard([&scriptedDialogs] { Services::setDialogs(&scriptedDialogs); });
    struct Case {
        const char* opened;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"notes.txt", "conf.ini", "conf.ini"},      {"nwn.ini", "copy.cfg", "copy.cfg"},
        {"notes.txt", "script.nss", "script.nss"},  {"readme.md", "copy.md", "copy.md"},
        {"server.cfg", "server.ini", "server.ini"}, {"hello.nss", "hello.txt", "hello.txt"},
        {"notes.txt", "bare", "bare.txt"},          {"nwn.ini", "nwn-copy", "nwn-copy.ini"},
        {"notes.txt", ".txt", ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " as " + c.typed);
        const QString opened = writeFile(QString::fromLatin1(c.opened), "text\r\n");
        DocumentController::OpenDocument(opened);
        DocumentWindow* window = DocumentController::CurrentDocument();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(qobject_cast<TextDocumentWindow*>(window), nullptr);
        Services::setDialogs(&real);
        typeIntoSaveChooser(QString::fromLatin1(c.typed));
        window->SaveDocumentAs();
        Services::setDialogs(&scriptedDialogs);
        const QString written = root() + QString::fromLatin1(c.written);
        EXPECT_EQ(window->file(), written);
        EXPECT_EQ(readFile(written), QByteArray("text\r\n"));
        EXPECT_TRUE(dialogs().asked.isEmpty()) << dialogs().asked.value(0).text.toStdString();
        window->SetDocumentEdited(false);
        delete window;
        ASSERT_TRUE(QFile::remove(written));
        dialogs().reset();
    }
}

// The write itself: a target whose extension names no archive kind keeps the
// archive's type word; one that names a kind takes its word, a persistent
// world's "pwc" the word ERF.
TEST_F(WindDocERFSaveAs, TypeWordChangesOnlyWithAFamilyExtension)
{
    const QString module = writeFile(QStringLiteral("demo.mod"), buildErf("MOD ", "V1.0", {}, {{"a", typeOf("txt"), "A"}}));
    const std::pair<const char*, const char*> cases[] = {
        {"copy.backup", "MOD "}, {"copy", "MOD "}, {"copy.sav", "SAV "}, {"copy.nwm", "NWM "}, {"copy.erf", "ERF "},
        {"copy.pwc", "ERF "}, {"copy.PWC", "ERF "}};
    for (const auto& [name, word] : cases) {
        SCOPED_TRACE(name);
        ERF erf;
        ASSERT_TRUE(erf.Read(FolderItem(module)));
        const QString target = root() + QString::fromLatin1(name);
        ASSERT_TRUE(erf.Write(FolderItem(target)));
        EXPECT_EQ(readFile(target).left(4), QByteArray(word));
    }
}

} // namespace
