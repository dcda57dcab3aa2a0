// Save As through the program's real save chooser: a copy keeps the kind of
// the file it is saved from, for every document type with several extensions,
// and a name the user types without one of the document's own extensions
// (another kind's included) gets the file's own.
#include "DocumentTestSupport.h"

#include "documents/FileTypes.h"
#include "platform/Services.h"
#include "platform/gui/QtDialogService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace wg {
namespace {

struct SaveAsCase {
    const char* name;
    const FileType* type;
    const char* opened;   ///< the document's file
    const char* typed;    ///< what the user types in the chooser
    const char* written;  ///< the file the save writes
    const char* proposed; ///< the name the chooser proposes
};

std::ostream& operator<<(std::ostream& out, const SaveAsCase& c) { return out << c.name; }

// The chooser's proposal, then the user's typing and Save, once the chooser shows.
void typeIntoSaveChooser(const QString& typed, QString& proposed)
{
    QTimer::singleShot(0, [typed, &proposed] {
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
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the chooser has no name field";
            dialog->reject();
            return;
        }
        proposed = name->text();
        // Typing in the focused field deselects the proposed file in the list, as a user's typing does.
        dialog->activateWindow();
        name->setFocus(Qt::OtherFocusReason);
        (void)QTest::qWaitFor([name] { return name->hasFocus(); }, 2000);
        if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")); list && !name->hasFocus())
            list->selectionModel()->clearSelection();
        name->setText(typed);
        static_cast<QDialog*>(dialog)->accept();  // the chooser's own accept, as its Save button runs it
    });
}

class SaveAsKind : public DocumentTest, public testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAsKind, CopyKeepsTheFilesOwnKind)
{
    const SaveAsCase& c = GetParam();
    ScriptedDialogService& scriptedDialogs = ScriptedDialogService::installed();
    QtDialogService real;
    Services::setDialogs(&real);
    const auto scripted = qScopeGuard([&scriptedDialogs] { Services::setDialogs(&scriptedDialogs); });
    const QString opened = writeFile(QStringLiteral("Documents/") + QString::fromLatin1(c.opened), "old");
    auto* window = new FakeDocument;
    window->Constructor(opened, c.type);
    DocumentController::RegisterOpenedDocument(opened, window);

    QString proposed;
    typeIntoSaveChooser(QString::fromLatin1(c.typed), proposed);
    window->SaveDocumentAs();

    const QString written = root() + QStringLiteral("Documents/") + QString::fromLatin1(c.written);
    EXPECT_EQ(proposed, QString::fromLatin1(c.proposed));
    EXPECT_EQ(window->savedTo, QStringList{written});
    EXPECT_EQ(window->file(), written);
    EXPECT_EQ(window->title(), QFileInfo(written).fileName());
}

const SaveAsCase kCases[] = {
    {"module", &FileTypes::DocumentErf(), "demo.mod", "demo-copy", "demo-copy.mod", "demo.mod"},
    {"hak", &FileTypes::DocumentErf(), "art.hak", "art-copy", "art-copy.hak", "art.hak"},
    {"erf", &FileTypes::DocumentErf(), "parts.erf", "parts-copy", "parts-copy.erf", "parts.erf"},
    {"pwc", &FileTypes::DocumentErf(), "world.pwc", "world-copy", "world-copy.pwc", "world.pwc"},
    {"saved game", &FileTypes::DocumentErf(), "quick.sav", "quick-copy", "quick-copy.sav", "quick.sav"},
    {"premium module", &FileTypes::DocumentErf(), "prem.nwm", "prem-copy", "prem-copy.nwm", "prem.nwm"},
    {"hak type", &FileTypes::DocumentHak(), "demo.mod", "demo-copy", "demo-copy.mod", "demo.mod"},
    {"upper-case module", &FileTypes::DocumentErf(), "DEMO.MOD", "copy", "copy.MOD", "DEMO.MOD"},
    {"module typed as hak", &FileTypes::DocumentErf(), "demo.mod", "demo-copy.hak", "demo-copy.hak", "demo.mod"},
    {"3da table", &FileTypes::Application2da(), "spells.3da", "spells-copy", "spells-copy.3da", "spells.3da"},
    {"2da table", &FileTypes::Application2da(), "spells.2da", "spells-copy", "spells-copy.2da", "spells.2da"},
    {"table named with a dot", &FileTypes::Application2da(), "spells.2da", "my.table", "my.table.2da", "spells.2da"},
    // Another kind's extension is a part of the name, as an unknown ending is.
    {"table named as text", &FileTypes::Application2da(), "spells.2da", "notes.txt", "notes.txt.2da", "spells.2da"},
    {"table named as module", &FileTypes::Application2da(), "spells.2da", "spells.mod", "spells.mod.2da", "spells.2da"},
    {"module named as table", &FileTypes::DocumentErf(), "demo.mod", "wrong.2da", "wrong.2da.mod", "demo.mod"},
    {"upper-case module named as table", &FileTypes::DocumentErf(), "DEMO.MOD", "WRONG.2DA", "WRONG.2DA.MOD", "DEMO.MOD"},
    {"talk table named as ini", &FileTypes::DocumentTlk(), "dialog.tlk", "dialog.ini", "dialog.ini.tlk", "dialog.tlk"},
    {"ini named as talk table", &FileTypes::DocumentIni(), "nwn.ini", "nwn.tlk", "nwn.tlk.ini", "nwn.ini"},
    {"talk table", &FileTypes::DocumentTlk(), "dialog.TLK", "custom", "custom.TLK", "dialog.TLK"},
    {"settings", &FileTypes::ApplicationCfg(), "nwnplayer.cfg", "player-copy", "player-copy.cfg", "nwnplayer.cfg"},
    {"ini", &FileTypes::DocumentIni(), "nwn.ini", "nwn-copy", "nwn-copy.ini", "nwn.ini"},
    {"vault project page", &FileTypes::DocumentPrj(), "entry.xml", "entry-copy", "entry-copy.xml", "entry.xml"},
};
INSTANTIATE_TEST_SUITE_P(EveryTypeWithSeveralExtensions, SaveAsKind, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SaveAsCase>& info) { return std::to_string(info.index); });

// An untitled document proposes the type's first extension and gives it to a bare name.
TEST_F(DocumentTest, UntitledSaveAsProposesTheTypesFirstExtension)
{
    auto* window = new FakeDocument;
    window->Constructor(QString(), &FileTypes::DocumentErf());
    window->SaveDocumentAs();
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_TRUE(dialogs().asked.at(0).explanation.endsWith(QStringLiteral(".erf")))
        << dialogs().asked.at(0).explanation.toStdString();
    EXPECT_EQ(dialogs().asked.at(0).defaultExtension, QStringLiteral("erf"));
    EXPECT_EQ(dialogs().asked.at(0).parent.data(), window);
    // The endings a typed name keeps are the archives' own, no other kind's.
    const QStringList known = dialogs().asked.at(0).knownExtensions;
    for (const char* own : {"erf", "mod", "hak", "pwc"})
        EXPECT_TRUE(known.contains(QString::fromLatin1(own))) << own;
    for (const char* other : {"txt", "2da", "tlk", "ini"})
        EXPECT_FALSE(known.contains(QString::fromLatin1(other), Qt::CaseInsensitive)) << other;
}

} // namespace
} // namespace wg
