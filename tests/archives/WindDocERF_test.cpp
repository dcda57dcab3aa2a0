// The archive window: loading, the list, import with the duplicate question,
// removal, stripping, export, drag and drop, preview, version box and saving.
#include "ArchiveWindowTestSupport.h"

#include "archives/ERF.h"
#include "archives/gui/ResourceDragData.h"
#include "archives/gui/WindDocERF.h"
#include "archives/gui/WindDocTLK.h"
#include "foundation/FileContent.h"
#include "support/ActingUser.h"
#include "support/FileRewrite.h"
#include "support/ScratchDisk.h"
#include "support/ShownToolTip.h"
#include "support/UnwatchedFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

class WindDocERFTest : public ArchiveWindowTest {
protected:
    // An archive of the given entries written under the root.
    QString archive(const QString& name, const QList<ErfEntry>& entries, const QByteArray& version = "V1.0")
    {
        return writeFile(name, buildErf("MOD ", version, {}, entries));
    }
    WindDocERF* openErf(const QString& file) { return open<WindDocERF>(file); }
    static ResourceListModel& model(WindDocERF* w) { return *w->resourceModel(); }
    static QPushButton* button(WindDocERF* w, const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
};

QList<ErfEntry> tenEntries()
{
    QList<ErfEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), QByteArray(i + 1, 'x')});
    return entries;
}

TEST_F(WindDocERFTest, MissingAndShortFilesFailToLoad)
{
    const QString shortFile = writeFile("short.mod", QByteArray(159, 'x'));
    const QString absent = root() + "absent.mod";
    // Each failure names its file, with the warning icon.
    const std::pair<QString, QString> cases[] = {
        {absent, u"ERF file "_s + absent + u" cannot be opened: there is no such file"_s},
        {shortFile, shortFile + u": Not an ERF file: it is shorter than an archive's 160-byte header."_s},
    };
    for (const auto& [file, said] : cases) {
        dialogs().reset();
        WindDocERF window;
        window.Constructor(file, nullptr);
        EXPECT_FALSE(window.DocumentDidLoad()) << file.toStdString();
        EXPECT_EQ(window.resourceModel()->count(), 0);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].text, said);
        EXPECT_EQ(dialogs().asked[0].icon, DialogIcon::Caution);
        window.SetDocumentEdited(false);
    }
}

TEST_F(WindDocERFTest, FileThatIsNoArchiveIsRefusedWithItsReason)
{
    const QString file = writeFile("binary.hak", QByteArray("\x7F" "ELF\x02\x01\x01") + QByteArray(400, 'x'));
    dialogs().reset();
    WindDocERF window;
    window.Constructor(file, nullptr);
    EXPECT_FALSE(window.DocumentDidLoad());
    EXPECT_EQ(window.resourceModel()->count(), 0);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].kind, u"message");
    EXPECT_EQ(dialogs().asked[0].text,
              file + u": Not an ERF file: it begins with neither an archive type word nor version V1.0 or V1.1."_s);
    EXPECT_EQ(dialogs().asked[0].icon, DialogIcon::Caution);
    window.SetDocumentEdited(false);
}

TEST_F(WindDocERFTest, RealArchivesListEveryEntryUnedited)
{
    const QDir dir(realData("erf"));
    if (!dir.exists())
        GTEST_SKIP() << "no real archives";
    const QStringList files = dir.entryList({"*.mod", "*.erf"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        ERF reference;
        ASSERT_TRUE(reference.Read(FolderItem(dir.filePath(name))));
        WindDocERF* window = openErf(dir.filePath(name));
        ASSERT_NE(window, nullptr) << name.toStdString();
        EXPECT_TRUE(window->DocumentDidLoad());
        EXPECT_EQ(model(window).count(), reference.getTotalRows()) << name.toStdString();
        EXPECT_EQ(model(window).row(0).key, reference.getResFullNameForIndex(0));
        auto* box = window->findChild<QCheckBox*>("CBVersion");
        EXPECT_EQ(box->isChecked(), reference.Version() == u"V1.1");
        EXPECT_EQ(box->text(), reference.Version() == u"V1.1" ? u"as v1.1 NWN2" : u"as v1.0 NWN1");
        EXPECT_EQ(window->ERFObject()->Version(), reference.Version());
        EXPECT_FALSE(window->IsDocumentEdited());
        window->close();
    }
}

TEST_F(WindDocERFTest, VersionBoxSetsTheVersionWithoutEditedMark)
{
    WindDocERF* window = openErf(archive("a.mod", tenEntries()));
    ASSERT_NE(window, nullptr);
    auto* box = window->findChild<QCheckBox*>("CBVersion");
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(window->ERFObject()->Version(), u"V1.1");
    EXPECT_EQ(box->text(), u"as v1.1 NWN2");
    EXPECT_FALSE(window->IsDocumentEdited());
    dialogs().reset();
    window->close();
    EXPECT_TRUE(dialogs().asked.isEmpty());  // closing asks nothing
}

TEST_F(WindDocERFTest, SizesShowReadableAndSortByByteCount)
{
    WindDocERF* window = openErf(archive("s.erf", {{"big", typeOf("txt"), QByteArray(2048, 'b')},
                                                  {"mid", typeOf("txt"), QByteArray(1536, 'm')},
                                                  {"small", typeOf("txt"), QByteArray(900, 's')},
                                                  {"same", typeOf("txt"), QByteArray(900, 't')}}));
    ASSERT_NE(window, nullptr);
    const QModelIndex size = window->resourceModel()->index(1, 2);
    EXPECT_EQ(size.data().toString(), u"1.5 KB");
    EXPECT_EQ(window->resourceModel()->index(1, 3).data().toString(), u"1536");
    window->resourceList()->setSortedColumn(2);
    window->resourceList()->Sort();
    // Equal sizes keep their order; 900 bytes come before 2048.
    EXPECT_EQ(names(model(window)), QStringList({"small.txt", "same.txt", "mid.txt", "big.txt"}));
    window->resourceList()->setColumnSortDirection(2, -1);
    window->resourceList()->Sort();
    EXPECT_EQ(names(model(window)), QStringList({"big.txt", "mid.txt", "small.txt", "same.txt"}));
    EXPECT_EQ(window->resourceModel()->rowOfKey("BIG.TXT"), 0);
}

// The tip shown over an entry, where the user rests the pointer on its row,
// is its name as written: a name that looks like markup is not rendered.
TEST_F(WindDocERFTest, AnEntrysTipShowsItsNameAsWritten)
{
    const QByteArray resrefs[] = {"<b>bold</b>", "a&lt;b&gt;", "<i>x", "plain_name"};
    QList<ErfEntry> entries;
    for (const QByteArray& resref : resrefs)
        entries.append({resref, typeOf("txt"), QByteArray("x")});
    WindDocERF* window = openErf(archive("tips.erf", entries));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(names(model(window)).contains(u"<b>bold</b>.txt"_s)) << names(model(window)).join(u' ').toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ListBoxWPaste* list = window->resourceList();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex cell = list->model()->index(row, 0);
        const QString name = cell.data().toString();
        SCOPED_TRACE(name.toStdString());
        list->scrollTo(cell);
        const QPoint at = list->visualRect(cell).center();
        QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &hover);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(shownAsToolTip(QToolTip::text()), name);
        QToolTip::hideText();
    }
}

TEST_F(WindDocERFTest, ImportListAsksOnlyAboutDuplicatesAndCancelStillImportsTheRest)
{
    WindDocERF* window = openErf(archive("d.mod", {{"one", typeOf("txt"), "old one"}, {"two", typeOf("txt"), "old two"}}));
    ASSERT_NE(window, nullptr);
    const QString in = folder("in");
    QList<FolderItem> files;
    for (const QString& name : QStringList{"one.txt", "new1.txt", "two.txt", "new2.txt", "new3.txt"}) {
        QFile f(in + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fresh " + name.toUtf8());
        f.close();
        files.append(FolderItem(in + '/' + name));
    }
    QStringList listed;
    QString message;
    dialogs().answer(ScriptedDialogService::FormScript([&](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        for (int row = 0; row < dialog->list()->ListCount(); ++row)
            listed.append(dialog->list()->Cell(row, 2));
        message = dialog->findChild<QLabel*>("StaticMessage")->text();
        // The archive's question: its window's child, named after it.
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Resolve Duplicates \u2014 d.mod"));
        EXPECT_EQ(dialog->parentWidget(), window);
        EXPECT_EQ(dialog->findChild<QPushButton*>("BtnOK")->text(), u"Replace");
        dialog->BtnSelectAll_Action();
        dialog->findChild<QPushButton*>("BtnCancel")->click();
        return 0;
    }));
    window->resourceList()->selectionModel()->clearSelection();
    window->bCreateNewSelection = true;
    window->ImportFile(files);
    window->bCreateNewSelection = false;
    EXPECT_EQ(listed, QStringList({"one.txt", "two.txt"}));
    EXPECT_EQ(message, QString("There are 2 items with the same name which already exist in this container.\r"
                               "Please checkmark all you wish to replace.\r( Only those checked will be replaced )"));
    EXPECT_EQ(names(model(window)),
              QStringList({"one.txt", "two.txt", "new1.txt", "new2.txt", "new3.txt"}));
    EXPECT_EQ(window->ERFObject()->getResDataForIndex(QString("one.txt")).value(), "old one");
    EXPECT_EQ(selected(window->resourceList()), QList<int>({2, 3, 4}));
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(WindDocERFTest, OneDuplicateReplacedInPlaceThroughTheImportButton)
{
    WindDocERF* window = openErf(archive("d.mod", {{"one", typeOf("txt"), "old"}, {"two", typeOf("txt"), "old"}}));
    ASSERT_NE(window, nullptr);
    const QString file = writeFile("in/two.txt", "replaced!");
    dialogs().answer(file);
    QString message;
    dialogs().answer(ScriptedDialogService::FormScript([&](QObject& form) {
        message = form.findChild<QLabel*>("StaticMessage")->text();
        return tickAndPress({"two.txt"}, "BtnOK")(form);
    }));
    button(window, "Button_Import")->setEnabled(true);
    button(window, "Button_Import")->click();
    EXPECT_TRUE(message.startsWith("There are 1 items with the same name which already exist in this container."));
    EXPECT_EQ(model(window).count(), 2);
    EXPECT_EQ(model(window).row(1).size, 9);
    EXPECT_EQ(window->ERFObject()->getResDataForIndex(QString("two.txt")).value(), "replaced!");
    EXPECT_EQ(selected(window->resourceList()), QList<int>({1}));
}

TEST_F(WindDocERFTest, NamesWithoutDotOrWithOnlyADotAreNotImported)
{
    WindDocERF* window = openErf(archive("n.mod", tenEntries()));
    ASSERT_NE(window, nullptr);
    const QList<FolderItem> files = {FolderItem(writeFile("in/noext", "a")), FolderItem(writeFile("in/.x", "b")),
                                     FolderItem(writeFile("in/fine.txt", "c"))};
    window->ImportFile(files);
    EXPECT_EQ(model(window).count(), 11);
    EXPECT_EQ(model(window).row(10).key, u"fine.txt");
    EXPECT_TRUE(dialogs().asked.isEmpty());
}

TEST_F(WindDocERFTest, NameTooLongForTheVersionIsReportedAndTheOthersImported)
{
    WindDocERF* window = openErf(archive("v.mod", tenEntries(), "V1.0"));
    ASSERT_NE(window, nullptr);
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/averyveryverylongname.txt", "a")),
                                         FolderItem(writeFile("in/short.txt", "b"))});
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].kind, u"message");
    EXPECT_TRUE(dialogs().asked[0].text.contains("averyveryverylongname")) << dialogs().asked[0].text.toStdString();
    EXPECT_EQ(model(window).count(), 11);
    EXPECT_EQ(model(window).row(10).key, u"short.txt");
}

TEST_F(WindDocERFTest, RemovingSelectsTheRowThatTookTheFirstPlace)
{
    WindDocERF* window = openErf(archive("r.mod", tenEntries()));
    ASSERT_NE(window, nullptr);
    select(window->resourceList(), {2, 5});
    window->EnableInterfaceButtons();
    EXPECT_TRUE(button(window, "Button_Remove")->isEnabled());
    button(window, "Button_Remove")->click();
    EXPECT_EQ(model(window).count(), 8);
    EXPECT_EQ(selected(window->resourceList()), QList<int>({2}));
    EXPECT_EQ(model(window).row(2).key, u"res3.txt");
    EXPECT_FALSE(window->ERFObject()->hasResRef("res5.txt"));
    EXPECT_TRUE(window->IsDocumentEdited());

    window->resourceList()->selectAll();
    window->RemoveSelected();
    EXPECT_EQ(model(window).count(), 0);
    EXPECT_TRUE(selected(window->resourceList()).isEmpty());
    window->EnableInterfaceButtons();
    EXPECT_FALSE(button(window, "Button_Export")->isEnabled());
    EXPECT_FALSE(button(window, "Button_Remove")->isEnabled());
    EXPECT_TRUE(button(window, "Button_Save")->isEnabled());
}

TEST_F(WindDocERFTest, StripRemovesToolsetResourcesOnlyAfterStrip)
{
    WindDocERF* window = openErf(archive("s.MOD", {{"area", typeOf("trn"), "t"},
                                                  {"script", typeOf("txt"), "s"},
                                                  {"area2", typeOf("trn"), "n"}}));
    ASSERT_NE(window, nullptr);
    window->EnableInterfaceButtons();
    EXPECT_TRUE(button(window, "Button_StripModule")->isEnabled());
    EXPECT_TRUE(button(window, "Button_ImportWater")->isHidden());
    dialogs().answer(DialogButton::Cancel);
    button(window, "Button_StripModule")->click();
    EXPECT_EQ(model(window).count(), 3);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, u"Are you sure you want to strip this module");
    dialogs().answer(DialogButton::Action);
    button(window, "Button_StripModule")->click();
    EXPECT_EQ(names(model(window)), QStringList({"script.txt"}));
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(WindDocERFTest, StripOnRealModules)
{
    const QString demo = realData("erf/nwn2_NWNX4Demo.mod");
    const QString docker = realData("erf/nwn1ee_DockerDemo.mod");
    if (!QFileInfo::exists(demo) || !QFileInfo::exists(docker))
        GTEST_SKIP() << "no real modules";
    WindDocERF* window = openErf(demo);
    ASSERT_NE(window, nullptr);
    int trn = 0;
    for (int i = 0; i < model(window).count(); ++i)
        trn += model(window).row(i).type.compare("trn", Qt::CaseInsensitive) == 0 ? 1 : 0;
    ASSERT_GT(trn, 0);
    const int before = model(window).count();
    window->RemoveStrip();
    EXPECT_EQ(model(window).count(), before - trn);
    for (int i = 0; i < model(window).count(); ++i)
        EXPECT_NE(model(window).row(i).type.toLower(), u"trn");

    WindDocERF* other = openErf(docker);
    ASSERT_NE(other, nullptr);
    const QStringList all = names(model(other));
    bool hasToolset = false;
    for (int i = 0; i < model(other).count(); ++i)
        hasToolset |= model(other).row(i).type == u"trn" || model(other).row(i).type == u"nwm";
    if (hasToolset)
        GTEST_SKIP() << "the module holds toolset resources";
    other->RemoveStrip();
    EXPECT_EQ(names(model(other)), all);
    EXPECT_FALSE(other->IsDocumentEdited());
    EXPECT_EQ(selected(other->resourceList()), QList<int>({0}));
}

TEST_F(WindDocERFTest, StripButtonFollowsTheDocumentName)
{
    const std::pair<const char*, bool> cases[] = {{"x.MOD", true}, {"y.Mod", true}, {"z.hak", false}, {"w.erf", false}};
    for (const auto& [name, enabled] : cases) {
        WindDocERF* window = openErf(archive(QString::fromLatin1(name), tenEntries()));
        ASSERT_NE(window, nullptr);
        window->EnableInterfaceButtons();
        EXPECT_EQ(button(window, "Button_StripModule")->isEnabled(), enabled) << name;
    }
    DocumentController::NewDocument("document/hak", QString(), QString());
    auto* fresh = qobject_cast<WindDocERF*>(DocumentController::CurrentDocument());
    ASSERT_NE(fresh, nullptr);
    fresh->EnableInterfaceButtons();
    EXPECT_FALSE(button(fresh, "Button_StripModule")->isEnabled());
}

TEST_F(WindDocERFTest, EmptyNewWindowFailsToSaveAndImportCreatesAnArchive)
{
    DocumentController::NewDocument("document/hak", QString(), QString());
    auto* window = qobject_cast<WindDocERF*>(DocumentController::CurrentDocument());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ERFObject(), nullptr);
    const QString target = root() + "new.hak";
    dialogs().answer(target);
    window->SaveDocument();
    EXPECT_FALSE(QFileInfo::exists(target));

    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/a.txt", "alpha"))});
    ASSERT_NE(window->ERFObject(), nullptr);
    window->SaveDocument();
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(window->IsDocumentEdited());
    ERF reread;
    ASSERT_TRUE(reread.Read(FolderItem(target)));
    EXPECT_EQ(reread.getResDataForIndex(QString("a.txt")).value(), "alpha");
}

TEST_F(WindDocERFTest, SaveRoundTripKeepsEveryEntry)
{
    WindDocERF* window = openErf(archive("round.mod", tenEntries(), "V1.1"));
    ASSERT_NE(window, nullptr);
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/added.txt", "added bytes"))});
    select(window->resourceList(), {0});
    window->RemoveSelected();
    const QString target = root() + "copy.mod";
    dialogs().answer(target);
    window->SaveDocumentAs();
    window->close();

    WindDocERF* again = openErf(target);
    ASSERT_NE(again, nullptr);
    QStringList expected;
    for (int i = 1; i < 10; ++i)
        expected.append(QString("res%1.txt").arg(i));
    expected.append("added.txt");
    EXPECT_EQ(names(model(again)), expected);
    EXPECT_EQ(again->ERFObject()->Version(), u"V1.1");
    EXPECT_EQ(again->ERFObject()->getResDataForIndex(QString("res4.txt")).value(), QByteArray(5, 'x'));
    EXPECT_EQ(again->ERFObject()->getResDataForIndex(QString("added.txt")).value(), "added bytes");
}

// Saves that must not lose a resource: another program changing the file under
// the window, Save As, imports that are gone or cannot be stored, names that
// would read back as one, a disk that fills up. Each either writes every
// resource or says why in the window and leaves the file as it was.
TEST_F(WindDocERFTest, SavesNeverLoseAResource)
{
    const QList<ErfEntry> two = {{"alpha", typeOf("txt"), "A"}, {"bravo", typeOf("txt"), "BB"}};
    const QByteArray elsewhere =
        buildErf("MOD ", "V1.0", {}, {{"alpha", typeOf("txt"), "A"}, {"bravo", typeOf("txt"), "BB"},
                                      {"other", typeOf("txt"), "added elsewhere"}});
    auto importFile = [this](WindDocERF* w, const QString& name, const QByteArray& bytes) {
        w->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/" + name, bytes))});
    };
    auto saveAs = [this](WindDocERF* w, const QString& name) {
        dialogs().answer(root() + name);
        w->SaveDocumentAs();
    };
    const QString changed = "the archive changed on disk; reopen it";
    struct SaveCase {
        const char* name;
        QList<ErfEntry> entries;                 ///< the archive opened, "t.mod"
        std::function<void(WindDocERF*)> steps;  ///< imports, other programs' writes, saves
        QStringList messages;                    ///< what the window said
        QString checked;                         ///< the file read afterwards
        QMap<QString, QByteArray> holds;         ///< all it holds; empty: it does not exist
        bool edited;                             ///< the document still edited afterwards
        bool saveSaid = true;                    ///< the messages are the save's, naming "checked"
    };
    const SaveCase cases[] = {
        {"another program adds a resource to the open file", two,
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             writeFile("t.mod", elsewhere);
             w->SaveDocument();
         },
         {changed}, "t.mod", {{"alpha.txt", "A"}, {"bravo.txt", "BB"}, {"other.txt", "added elsewhere"}}, true},
        {"another program replaces the file with one of the same size", two,
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             writeFile("swap.mod", buildErf("MOD ", "V1.0", {}, {{"alpha", typeOf("txt"), "Z"},
                                                                  {"bravo", typeOf("txt"), "ZZ"}}));
             ASSERT_EQ(std::rename(QFile::encodeName(root() + "swap.mod").constData(),
                                   QFile::encodeName(root() + "t.mod").constData()),
                       0);
             w->SaveDocument();
         },
         {changed}, "t.mod", {{"alpha.txt", "Z"}, {"bravo.txt", "ZZ"}}, true},
        {"the file is deleted before the save", two,
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             ASSERT_TRUE(QFile::remove(root() + "t.mod"));
             w->SaveDocument();
         },
         {changed}, "t.mod", {}, true},
        {"saved as, then the old file rewritten, then saved", two,
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             saveAs(w, "copy.mod");
             writeFile("t.mod", elsewhere);
             importFile(w, "more.txt", "more");
             w->SaveDocument();
         },
         {}, "copy.mod", {{"alpha.txt", "A"}, {"bravo.txt", "BB"}, {"new.txt", "imported"}, {"more.txt", "more"}},
         false},
        {"saved as, then another window rewrites the new file", two,
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             saveAs(w, "copy.mod");
             writeFile("copy.mod", elsewhere);
             importFile(w, "more.txt", "more");
             w->SaveDocument();
         },
         {changed}, "copy.mod", {{"alpha.txt", "A"}, {"bravo.txt", "BB"}, {"other.txt", "added elsewhere"}}, true},
        {"an imported file deleted before the save", two,
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             ASSERT_TRUE(QFile::remove(root() + "in/new.txt"));
             w->SaveDocument();
         },
         {"Archive entry \"new.txt\" yields no bytes: its file is gone."}, "t.mod",
         {{"alpha.txt", "A"}, {"bravo.txt", "BB"}}, true},
        {"two scripts named outside Windows-1252", two,
         [&](WindDocERF* w) {
             w->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/日本.nss", "first")),
                                             FolderItem(writeFile("in/中文.nss", "second"))});
             w->SaveDocument();
         },
         {"The name \"日本\" holds characters that an archive's Windows-1252 names cannot store.\n"
          "The name \"中文\" holds characters that an archive's Windows-1252 names cannot store."},
         "t.mod", {{"alpha.txt", "A"}, {"bravo.txt", "BB"}}, false, false},
        {"two entries of one name whose types the table lacks",
         {{"dup", 65000, "one"}, {"dup", 65001, "two"}, {"dup", typeOf("txt"), "three"}},
         [&](WindDocERF* w) {
             importFile(w, "new.txt", "imported");
             w->SaveDocument();
         },
         {}, "t.mod",
         {{"dup.???65000", "one"}, {"dup.???65001", "two"}, {"dup.txt", "three"}, {"new.txt", "imported"}}, false},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : {QStringLiteral("t.mod"), QStringLiteral("copy.mod")})
            QFile::remove(root() + name);
        WindDocERF* window = openErf(archive("t.mod", c.entries));
        ASSERT_NE(window, nullptr);
        dialogs().reset();
        c.steps(window);
        const QStringList messages = dialogs().messagesShown();
        // Each failure names the file the save was writing.
        QStringList expected;
        for (const QString& message : c.messages)
            expected.append(c.saveSaid ? root() + c.checked + QStringLiteral(": ") + message : message);
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(window->IsDocumentEdited(), c.edited);
        const QString checked = root() + c.checked;
        EXPECT_EQ(QFileInfo::exists(checked), !c.holds.isEmpty());
        if (!c.holds.isEmpty()) {
            ERF saved;
            ASSERT_TRUE(saved.Read(FolderItem(checked)));
            QMap<QString, QByteArray> holds;
            for (qint32 i = 0; i < saved.getTotalRows(); ++i)
                holds.insert(saved.getResKeyforIndex(i), saved.getResDataForIndex(i).value_or("(none)"));
            EXPECT_EQ(holds, c.holds);
        }
        window->SetDocumentEdited(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Metadata changed under an open archive with an import in it (its own
// mode set again, a backup's hard link, a tagger's attribute, the access time
// put back, a rename away and back): Export, Save and Save As into another
// folder all go on, and the saved files hold the import. A same-size rewrite
// whose times were put back is still refused by all three, nothing written.
// An archive larger than the digest taken at once meets the change the
// moment it is open, before a digest would have been taken.
TEST_F(WindDocERFTest, AChangeOfMetadataAloneNeverStopsExportOrSave)
{
    const QByteArray large(FileContent::kDigestNowLimit + 1, 'L');
    const bool watched = test::watchedWhereItLies(writeFile(u"probe.bin"_s, "probe"));
    for (const bool big : {false, true}) {
        if (big && !watched)
            continue;  // unwatched, a large archive's digest is taken on a worker, and a change before it refused
        SCOPED_TRACE(big ? "larger than the digest taken at once" : "small");
        const QByteArray bravo = big ? large : QByteArray("BB");
        const QList<ErfEntry> two = {{"alpha", typeOf("txt"), "A"}, {"bravo", typeOf("txt"), bravo}};
        QByteArray otherBravo = bravo;
        otherBravo.fill('Z');
        const QByteArray theirs =
            buildErf("MOD ", "V1.0", {}, {{"alpha", typeOf("txt"), "Z"}, {"bravo", typeOf("txt"), otherBravo}});
        const std::vector<DiskChangeCase> cases = metadataChangesThenRewrite(theirs);
        const QString changed = u"the archive changed on disk; reopen it"_s;
        auto holds = [](const QString& path) {
            ERF saved;
            QMap<QString, QByteArray> entries;
            if (!saved.Read(FolderItem(path)))
                return entries;
            for (qint32 i = 0; i < saved.getTotalRows(); ++i)
                entries.insert(saved.getResKeyforIndex(i), saved.getResDataForIndex(i).value_or("(none)"));
            return entries;
        };
        const QMap<QString, QByteArray> mine = {{"alpha.txt", "A"}, {"bravo.txt", bravo}, {"new.txt", "imported"}};
        const QMap<QString, QByteArray> untouched = {{"alpha.txt", "Z"}, {"bravo.txt", otherBravo}};
        int n = big ? 100 : 0;
        for (const DiskChangeCase& c : cases) {
            SCOPED_TRACE(c.name);
            ++n;
            for (const bool asCopy : {false, true}) {
                SCOPED_TRACE(asCopy ? "Save As into another folder" : "Export, then Save");
                const QString path = archive(u"m%1/t.mod"_s.arg(n * 2 + asCopy), two);
                WindDocERF* window = openErf(path);
                ASSERT_NE(window, nullptr);
                window->ImportFile(QList<FolderItem>{FolderItem(writeFile(u"in/new.txt"_s, "imported"))});
                c.change(path);
                QStringList said;
                auto tell = [&] {
                    for (const auto& question : std::as_const(dialogs().asked))
                        if (question.kind == u"message")
                            said.append(question.text);
                };
                if (!asCopy) {
                    const QString out = folder(u"out%1"_s.arg(n));
                    exportEveryRow(window, out);
                    tell();
                    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), c.refused ? 0 : 3);
                    if (!c.refused) {
                        EXPECT_EQ(readFile(out + u"/bravo.txt"_s), bravo);
                    }
                    dialogs().reset();
                    window->SaveDocument();
                    tell();
                    EXPECT_EQ(holds(path), c.refused ? untouched : mine);
                    EXPECT_EQ(said, c.refused ? QStringList({changed, path + u": "_s + changed}) : QStringList());
                } else {
                    const QString copy = folder(u"copies%1"_s.arg(n)) + u"/copy.mod"_s;
                    dialogs().reset();
                    dialogs().answer(copy);
                    window->SaveDocumentAs();
                    tell();
                    EXPECT_EQ(QFileInfo::exists(copy), !c.refused);
                    if (!c.refused) {
                        EXPECT_EQ(holds(copy), mine);
                    }
                    EXPECT_EQ(said, c.refused ? QStringList({copy + u": "_s + changed}) : QStringList());
                }
                EXPECT_EQ(window->IsDocumentEdited(), c.refused);
                window->SetDocumentEdited(false);
                window->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

// Where the archive cannot be watched (a network share), its digest is taken
// on a thread of its own as it opens, ahead of any other file's: a change of
// its metadata alone once it is in lets Save through. One that came before the
// digest could be taken still refuses Save, and the message says why.
TEST_F(WindDocERFTest, AnUnwatchedArchiveSaysWhyAChangeOfItsAttributesRefusesSave)
{
    const test::UnwatchedFiles unwatched;
    const QByteArray large(FileContent::kDigestNowLimit + 1, 'L');
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool release = false;
    };
    const auto gate = std::make_shared<Gate>();
    FileContent::setDigestStartHook([gate](const QString& path) {
        if (!path.contains(u"held"_s))
            return;
        std::unique_lock lock(gate->mutex);
        gate->started = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->release; });
    });
    auto letGo = [gate] {
        {
            const std::lock_guard lock(gate->mutex);
            gate->release = true;
        }
        gate->changed.notify_all();
    };
    const auto unhook = qScopeGuard([&] {
        letGo();
        FileContent::setDigestStartHook({});
    });
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "changed before its digest" : "changed once its digest is in");
        {
            // Each case closes its own gate: a release left from the case
            // before would let this digest finish before the change.
            const std::lock_guard lock(gate->mutex);
            gate->started = false;
            gate->release = false;
        }
        const QString path = archive(held ? u"held/t.mod"_s : u"free/t.mod"_s,
                                     {{"alpha", typeOf("txt"), "A"}, {"bravo", typeOf("txt"), large}});
        WindDocERF* window = openErf(path);
        ASSERT_NE(window, nullptr);
        window->ImportFile(QList<FolderItem>{FolderItem(writeFile(u"in/new.txt"_s, "imported"))});
        if (held) {
            std::unique_lock lock(gate->mutex);
            ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::minutes(1), [&] { return gate->started; }));
        } else {
            ASSERT_TRUE(window->ERFObject()->fileContent().isSettled());
        }
        ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
        letGo();
        dialogs().reset();
        window->SaveDocument();
        const QStringList said = dialogs().messagesShown();
        EXPECT_EQ(window->IsDocumentEdited(), held);
        EXPECT_EQ(said, held ? QStringList({path + u": the archive changed on disk (its attributes changed before "
                                                   u"they could be checked); reopen it"_s})
                             : QStringList());
        window->SetDocumentEdited(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An archive larger than the digest taken at once whose watch the system
// dropped (its event queue overflowed) or never gave (no inotify instance was
// free as it opened) is watched again from the next export that finds it
// unchanged: a change of its metadata alone after that refuses neither export
// nor save, before any digest of it came.
TEST_F(WindDocERFTest, AnArchivesWatchLostOrNeverGivenIsSetAgainByTheNextExport)
{
    if (!test::watchedWhereItLies(writeFile(u"probe.bin"_s, "probe")))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    const QByteArray large(FileContent::kDigestNowLimit + 1, 'L');
    for (const bool overflow : {true, false}) {
        SCOPED_TRACE(overflow ? "the queue overflowed" : "no instance as it opened");
        const QString name = overflow ? u"overflow"_s : u"no-instance"_s;
        const QString path = archive(name + u"/t.mod"_s, {{"alpha", typeOf("txt"), "A"}, {"bravo", typeOf("txt"), large}});
        // Unwatched, the archive's digest is held before it starts.
        test::DigestGate gate(name + u"/t.mod"_s);
        std::optional<test::NoWatchInstances> none;
        if (!overflow)
            none.emplace();
        WindDocERF* window = openErf(path);
        ASSERT_NE(window, nullptr);
        const FileContent& known = window->ERFObject()->fileContent();
        if (overflow) {
            ASSERT_TRUE(known.isWatched());
            ASSERT_TRUE(test::overflowWatchQueue(folder(name + u"-busy"_s)));
        } else {
            ASSERT_FALSE(known.isWatched());
            ASSERT_TRUE(gate.waitUntilHeld());
            none.reset();
        }
        const QString first = folder(name + u"-out1"_s);
        exportEveryRow(window, first);
        EXPECT_EQ(readFile(first + u"/alpha.txt"_s), "A");
        EXPECT_EQ(dialogs().messagesShown(), QStringList());
        ASSERT_TRUE(window->ERFObject()->fileContent().isWatched());
        ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
        const QString second = folder(name + u"-out2"_s);
        exportEveryRow(window, second);
        EXPECT_EQ(readFile(second + u"/alpha.txt"_s), "A");
        EXPECT_EQ(readFile(second + u"/bravo.txt"_s), large);
        window->ImportFile(QList<FolderItem>{FolderItem(writeFile(name + u"-in/new.txt"_s, "imported"))});
        window->SaveDocument();
        EXPECT_FALSE(window->IsDocumentEdited());
        EXPECT_EQ(dialogs().messagesShown(), QStringList());
        window->SetDocumentEdited(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A full disk stops the save with the window's message; the file is as it was.
TEST_F(WindDocERFTest, SaveOnAFullDiskSaysSoAndKeepsTheFile)
{
    const QString file = archive("t.mod", {{"alpha", typeOf("txt"), "A"}});
    const QByteArray before = readFile(file);
    WindDocERF* window = openErf(file);
    ASSERT_NE(window, nullptr);
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/big.txt", QByteArray(256 * 1024, 'b')))});
    dialogs().reset();
    {
        // Writes past 64 KiB fail as on a full disk, for this process only.
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
        });
        window->SaveDocument();
    }
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].kind, u"message");
    EXPECT_EQ(dialogs().asked[0].text, file + u": The archive cannot be written: File too large"_s);
    EXPECT_EQ(dialogs().asked[0].icon, DialogIcon::Caution);
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.mod"}));
}

// A member of a shared group opens a 1.4 MB hak another member made in the
// group's set-group folder, adds a resource and clicks Save: the archive is
// written in place (a new file could not keep its owner) and the save goes
// through with no message; every resource reads back, and owner, group and
// mode stay. Root only: the window saves as the user 4000 of group 4100.
TEST_F(WindDocERFTest, AGroupMemberSavesALargeSharedArchiveInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t kUser = 4000;
    constexpr gid_t kShared = 4100;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    QList<ErfEntry> entries;
    for (int i = 0; i < 14; ++i)
        entries.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), QByteArray(100000, char('a' + i))});
    const QString file = archive("shared/big.hak", entries);
    const QString shared = root() + "shared";
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4001, kShared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0664), 0);
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, kShared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    const QString special = folder("member");
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), kUser, kUser), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);

    WindDocERF* window = openErf(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/added.txt", "added bytes"))});
    dialogs().reset();
    {
        SpecialFolders::setRoot(special);
        const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
        const ActingUser member(kUser, kUser, {kShared});
        ASSERT_TRUE(member.ok());
        QPushButton* save = button(window, "Button_Save");
        ASSERT_TRUE(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
    }
    EXPECT_EQ(dialogs().asked.size(), 0) << (dialogs().asked.isEmpty() ? std::string()
                                                                        : dialogs().asked[0].text.toStdString());
    EXPECT_FALSE(window->IsDocumentEdited());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_uid, 4001u);
    EXPECT_EQ(after.st_gid, kShared);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    window->close();

    ERF back;
    ASSERT_TRUE(back.Read(FolderItem(file)));
    ASSERT_EQ(back.getTotalRows(), 15);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(back.getResDataForIndex(QString("res%1.txt").arg(i)), QByteArray(100000, char('a' + i))) << i;
    EXPECT_EQ(back.getResDataForIndex(QString("added.txt")), QByteArray("added bytes"));
}

// A group member's Save of a shared archive on a disk with too little room
// fails, says the old content was put back and leaves the window edited; once
// the member has made room the next Save goes through, with no word of a
// change on disk. Root only: a small memory disk, and the save as the user 4000.
TEST_F(WindDocERFTest, AGroupMemberSavesAgainOnceRoomIsMadeAfterAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a disk and acting as another user need root";
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const GroupDisk disk(root() + "disk", 4 << 20);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    QList<ErfEntry> entries;
    for (int i = 0; i < 14; ++i)
        entries.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), QByteArray(100000, char('a' + i))});
    const QString file = disk.place("big.hak", buildErf("HAK ", "V1.0", {}, entries), true);
    const QString filler = disk.fillLeaving(64 << 10);
    ASSERT_FALSE(file.isEmpty() || filler.isEmpty());
    const QString special = folder("member");
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), GroupDisk::kMember, GroupDisk::kMember), 0);

    WindDocERF* window = openErf(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/added.txt", QByteArray(256 << 10, 'n')))});
    dialogs().reset();
    QStringList told;  // what each Save said
    {
        SpecialFolders::setRoot(special);
        const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
        const ActingUser member(GroupDisk::kMember, GroupDisk::kMember, {GroupDisk::kGroup});
        ASSERT_TRUE(member.ok());
        QPushButton* save = button(window, "Button_Save");
        QTest::mouseClick(save, Qt::LeftButton);
        told << (dialogs().asked.isEmpty() ? QString() : dialogs().asked.last().text);
        EXPECT_TRUE(window->IsDocumentEdited());
        dialogs().reset();
        ASSERT_TRUE(QFile::remove(filler));
        QTest::mouseClick(save, Qt::LeftButton);
        told << (dialogs().asked.isEmpty() ? QString() : dialogs().asked.last().text);
    }
    EXPECT_TRUE(told[0].endsWith(u"Its old content was put back."_s)) << told[0].toStdString();
    EXPECT_EQ(told[1], QString()) << told[1].toStdString();
    EXPECT_FALSE(window->IsDocumentEdited());
    window->close();

    ERF back;
    ASSERT_TRUE(back.Read(FolderItem(file)));
    ASSERT_EQ(back.getTotalRows(), 15);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(back.getResDataForIndex(QString("res%1.txt").arg(i)), QByteArray(100000, char('a' + i))) << i;
    EXPECT_EQ(back.getResDataForIndex(QString("added.txt")), QByteArray(256 << 10, 'n'));
}

// A group member's Save of a shared archive (or talk table) whose own disk
// has room, while the member's data folder has room for its copy in "Save
// backups" but not for its new content there: the save fails before the file
// is touched, leaves the window edited and names that folder and the room an
// in-place save needs there, the archive as the talk table. Root only: small
// memory disks, and the save as the user 4000.
TEST_F(WindDocERFTest, AnInPlaceSaveWithoutRoomInTheDataFolderNamesThatFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a disk and acting as another user need root";
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    QList<ErfEntry> entries;
    for (int i = 0; i < 4; ++i)
        entries.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), QByteArray(100000, char('a' + i))});
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << QString(100000, QChar(u'a' + i));
    struct Case {
        const char* name;
        std::function<QString(const GroupDisk&)> place;        ///< the shared file, on the group's disk
        std::function<DocumentWindow*(const QString&)> edit;  ///< opens it and adds 256 KiB
        std::function<void(DocumentWindow*)> save;
    };
    const Case cases[] = {
        {"archive", [&](const GroupDisk& disk) { return disk.place("big.hak", buildErf("HAK ", "V1.0", {}, entries), true); },
         [&](const QString& file) -> DocumentWindow* {
             WindDocERF* window = openErf(file);
             if (window) {
                 window->show();
                 window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/added.txt", QByteArray(256 << 10, 'n')))});
             }
             return window;
         },
         [&](DocumentWindow* window) { QTest::mouseClick(button(qobject_cast<WindDocERF*>(window), "Button_Save"), Qt::LeftButton); }},
        {"talk table", [&](const GroupDisk& disk) { return disk.place("dialog.tlk", readFile(talkTable("made.tlk", texts)), true); },
         [&](const QString& file) -> DocumentWindow* {
             auto* window = open<WindDocTLK>(file);
             if (window)
                 window->findChild<QPlainTextEdit*>("FldText")->setPlainText((QString(1023, u'n') + u'\n').repeated(356));
             return window;
         },
         [](DocumentWindow* window) { window->SaveDocument(); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++index;
        const GroupDisk disk(root() + u"disk%1"_s.arg(index), 8 << 20);
        if (!disk.problem().isEmpty())
            GTEST_SKIP() << disk.problem().toStdString();
        const QString file = c.place(disk);
        ASSERT_FALSE(file.isEmpty());
        const QByteArray before = readFile(file);
        const QString special = folder(u"member%1"_s.arg(index));
        ASSERT_EQ(::chown(QFile::encodeName(special).constData(), GroupDisk::kMember, GroupDisk::kMember), 0);
        // The data folder: room for the copy of the file, not for its new content too.
        const QString data = special + u"/UserData"_s;
        const ScratchDisk dataDisk(ScratchDisk::Kind::Memory, data, 1 << 20);
        if (!dataDisk.problem().isEmpty())
            GTEST_SKIP() << dataDisk.problem().toStdString();
        ASSERT_TRUE(QDir().mkpath(data + u"/Save backups"_s));
        for (const QString& made : {data, data + u"/Save backups"_s})
            ASSERT_EQ(::chown(QFile::encodeName(made).constData(), GroupDisk::kMember, GroupDisk::kMember), 0);
        ASSERT_FALSE(fillLeaving(data, before.size() + (96 << 10), GroupDisk::kMember, GroupDisk::kMember).isEmpty());

        DocumentWindow* window = c.edit(file);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsDocumentEdited());
        dialogs().reset();
        {
            SpecialFolders::setRoot(special);
            const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
            const ActingUser member(GroupDisk::kMember, GroupDisk::kMember, {GroupDisk::kGroup});
            ASSERT_TRUE(member.ok());
            c.save(window);
        }
        ASSERT_EQ(dialogs().asked.size(), 1);
        const QString told = dialogs().asked[0].text;
        EXPECT_TRUE(told.contains(u"could not be written in place: its new content could not be made in \"Save backups\" in "_s +
                                  data + u": No space left on device. An in-place save needs room there for a whole copy "
                                         "of the file and for its new content. The file is unchanged."_s))
            << told.toStdString();
        EXPECT_TRUE(window->IsDocumentEdited());
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(QDir(data + u"/Save backups"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
        window->SetDocumentEdited(false);
        delete window;
    }
}

// Two resources whose names reduce to one file name are both exported, the
// later one under the first free name; a drag hands out two files as well.
TEST_F(WindDocERFTest, ExportKeepsResourcesWhoseNamesReduceAlike)
{
    WindDocERF* window = openErf(archive("e.mod", {{"a/b", typeOf("txt"), "slash"},
                                                  {"a_b", typeOf("txt"), "underscore"},
                                                  {"dup", 65000, "unknown one"},
                                                  {"dup", 65001, "unknown two"}}));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(model(window).count(), 4);
    EXPECT_EQ(model(window).row(2).type, u"???");
    EXPECT_EQ(model(window).row(3).type, u"???");
    const QString out = folder("out");
    window->resourceList()->selectAll();
    dialogs().answer(out);
    button(window, "Button_Export")->setEnabled(true);
    button(window, "Button_Export")->click();
    auto contents = [](const QStringList& paths) {
        QStringList texts;
        for (const QString& path : paths)
            texts.append(QString::fromUtf8(readFile(path)));
        texts.sort();
        return texts;
    };
    const QStringList expected = {"slash", "underscore", "unknown one", "unknown two"};
    const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, QStringList({"a_b-2.txt", "a_b.txt", "dup-2.???", "dup.???"}));
    QStringList paths;
    for (const QString& name : files)
        paths.append(out + '/' + name);
    EXPECT_EQ(contents(paths), expected);

    std::unique_ptr<QMimeData> data(window->DocData_DragRow());
    ASSERT_NE(data, nullptr);
    QStringList dragged;
    for (const QUrl& url : data->urls())
        dragged.append(url.toLocalFile());
    EXPECT_EQ(dragged.size(), 4);
    EXPECT_EQ(contents(dragged), expected);
}

// An export from an archive cut short writes the whole entries and says,
// for each other one, how many of its bytes it yields. (The archive was cut
// before it was opened: one cut afterwards is a change on disk, below.)
TEST_F(WindDocERFTest, ExportSaysWhatTheCutArchiveCannotGive)
{
    const QByteArray bytes = buildErf("MOD ", "V1.0", {}, {{"whole", typeOf("txt"), "whole"},
                                                          {"cut", typeOf("txt"), QByteArray(680, 'c')},
                                                          {"past", typeOf("txt"), "past the end"}});
    const QString file = writeFile("cut.mod", bytes.left(bytes.size() - 12 - 196));
    WindDocERF* window = openErf(file);
    ASSERT_NE(window, nullptr);
    const QString out = folder("out");
    exportEveryRow(window, out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"whole.txt"}));
    ASSERT_FALSE(dialogs().asked.isEmpty());
    const QString said = dialogs().asked.last().text;
    EXPECT_TRUE(said.startsWith(u"The export wrote 1 of 3 entries; these it could not write:\r")) << said.toStdString();
    EXPECT_TRUE(said.contains(u"Archive entry \"cut.txt\" yields 484 of its 680 bytes: the archive's file is damaged or gone."))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"Archive entry \"past.txt\" yields 0 of its 12 bytes")) << said.toStdString();
    window->SetDocumentEdited(false);
}

// Another program rewrites the open archive in place: its offsets now land
// in the other archive's lists and data. Export writes nothing and says why;
// a preview shows no picture and says why once; the reopened archive exports.
TEST_F(WindDocERFTest, ExportAndPreviewRefuseAnArchiveChangedOnDisk)
{
    const QList<ErfEntry> mine = {{"first", typeOf("txt"), "first text"},
                                  {"pic", typeOf("bmp"), imageBytes("BMP")},
                                  {"photo", typeOf("jpg"), imageBytes("JPG")}};
    const QString file = archive("first.mod", mine);
    WindDocERF* window = openErf(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QList<ErfEntry> theirs;
    for (int i = 0; i < 30; ++i)
        theirs.append({QByteArray("theirs") + QByteArray::number(i), typeOf("txt"), QByteArray(20, char('a' + i % 26))});
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        const QByteArray bytes = buildErf("MOD ", "V1.0", {}, theirs);
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const QString changed = "the archive changed on disk; reopen it";

    const QString out = folder("out");
    ListBoxWPaste* list = window->resourceList();
    list->selectAll();
    dialogs().reset();
    dialogs().answer(out);
    QPushButton* exportButton = button(window, "Button_Export");
    // The buttons follow the selection once their timer fires, however late a busy machine lets it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportButton->isEnabled(); }, std::numeric_limits<int>::max()));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, changed);

    auto* well = window->findChild<QLabel*>("imagePreview");
    auto clickRow = [&](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    };
    dialogs().reset();
    clickRow(1);
    EXPECT_FALSE(well->isVisible());
    clickRow(2);
    EXPECT_FALSE(well->isVisible());
    QStringList said;
    for (const auto& question : dialogs().asked)
        said.append(question.text);
    EXPECT_EQ(said, QStringList({changed}));

    // Reopened, the archive is the other one, and it exports.
    window->SetDocumentEdited(false);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindDocERF* reopened = openErf(file);
    ASSERT_NE(reopened, nullptr);
    exportEveryRow(reopened, out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), theirs.size());
    EXPECT_EQ(readFile(out + "/theirs0.txt"), QByteArray(20, 'a'));
    EXPECT_TRUE(dialogs().asked.size() <= 1);  // the folder only
}

TEST_F(WindDocERFTest, ExportOverwritesAndKeepsHostileNamesInside)
{
    WindDocERF* window = openErf(archive("e.mod", {{"good", typeOf("txt"), "good bytes"},
                                                  {"../evil", typeOf("txt"), "evil bytes"}}));
    ASSERT_NE(window, nullptr);
    const QString out = folder("out/inner");
    writeFile("out/inner/good.txt", "stale");
    window->resourceList()->selectAll();
    dialogs().answer(out);
    button(window, "Button_Export")->setEnabled(true);
    button(window, "Button_Export")->click();
    EXPECT_EQ(readFile(out + "/good.txt"), "good bytes");
    // The hostile name writes nothing outside the chosen folder.
    EXPECT_FALSE(QFileInfo::exists(root() + "out/evil.txt"));
    EXPECT_EQ(QDir(root() + "out").entryList(QDir::Files), QStringList());
    EXPECT_TRUE(QDir(root()).entryList({"evil*"}, QDir::Files).isEmpty());
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(WindDocERFTest, DroppedFoldersRecurseWithoutDotFiles)
{
    WindDocERF* window = openErf(archive("drop.mod", {}));
    ASSERT_NE(window, nullptr);
    writeFile("drop/a.txt", "a");
    writeFile("drop/.hidden.txt", "h");
    writeFile("drop/sub/b.txt", "b");
    writeFile("drop/sub/.c.txt", "c");
    const QString loose = writeFile("loose.txt", "l");
    std::unique_ptr<QMimeData> data(urlsOf({root() + "drop", loose}));
    // Through the list's model, as a real drop arrives.
    ASSERT_TRUE(window->resourceModel()->canDropMimeData(data.get(), Qt::CopyAction, -1, -1, {}));
    window->resourceModel()->dropMimeData(data.get(), Qt::CopyAction, -1, -1, {});
    QStringList keys = names(model(window));
    EXPECT_EQ(keys.size(), 3);
    for (const QString& key : QStringList{"a.txt", "b.txt", "loose.txt"})
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
    EXPECT_EQ(selected(window->resourceList()).size(), 3);

    // An empty folder imports nothing but clears the selection; a drop of no file is ignored.
    std::unique_ptr<QMimeData> empty(urlsOf({folder("empty")}));
    window->DocData_DropObject(*empty);
    EXPECT_TRUE(selected(window->resourceList()).isEmpty());
    select(window->resourceList(), {0});
    QMimeData text;
    text.setText("not a file");
    window->DocData_DropObject(text);
    EXPECT_EQ(selected(window->resourceList()), QList<int>({0}));
}

TEST_F(WindDocERFTest, DragOutWritesFilesOnlyWhenAskedIntoAPrivateFolder)
{
    WindDocERF* window = openErf(archive("drag.mod", {{"one", typeOf("txt"), "first"}, {"two", typeOf("txt"), "second"}}));
    ASSERT_NE(window, nullptr);
    select(window->resourceList(), {1});
    std::unique_ptr<QMimeData> data(window->DocData_DragRow());
    ASSERT_NE(data, nullptr);
    auto* drag = qobject_cast<ResourceDragData*>(data.get());
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(drag->produced());
    EXPECT_TRUE(data->hasUrls());
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), u"two.txt");
    EXPECT_EQ(readFile(urls[0].toLocalFile()), "second");
    const QString privateFolder = window->dragFolder();
    EXPECT_TRUE(urls[0].toLocalFile().startsWith(privateFolder));
    // The window does not take its own drag back.
    EXPECT_FALSE(window->resourceModel()->canDropMimeData(data.get(), Qt::CopyAction, -1, -1, {}));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
}

// Ten rows dragged while another program rewrites the archive in place to the
// same size and puts its times back (the read hook: during the third read):
// the drag hands over the two files read before, holding the old bytes, and
// says why it stopped.
TEST_F(WindDocERFTest, DragOfAnArchiveRewrittenMidwayHandsOverNoNewBytes)
{
    QList<ErfEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), QByteArray(100, char('a' + i))});
    const QString path = archive("drag.mod", entries);
    QList<ErfEntry> theirs = entries;
    for (ErfEntry& e : theirs)
        e.data = QByteArray(100, 'z');
    WindDocERF* window = openErf(path);
    ASSERT_NE(window, nullptr);
    window->resourceList()->selectAll();
    const auto unhook = qScopeGuard([] { ArchiveNames::setReadCheckHook({}); });
    int reads = 0;
    ArchiveNames::setReadCheckHook([&](const QString& read) {
        if (read == path && ++reads == 3)
            ASSERT_TRUE(rewriteKeepingTimes(path, buildErf("MOD ", "V1.0", {}, theirs)));
    });
    const QStringList files = draggedFiles(window);
    ASSERT_EQ(files.size(), 2);
    for (const QString& file : files) {
        const int i = QFileInfo(file).baseName().mid(3).toInt();
        EXPECT_EQ(readFile(file), entries[i].data) << file.toStdString();
    }
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text,
              u"The export wrote 2 of 10 entries and stopped: the archive changed on disk; reopen it");
}

// An archive replaced by a named pipe: Export, a drag and a preview refuse it
// with a message that names it, and none of them waits in the open.
TEST_F(WindDocERFTest, ArchiveReplacedByAPipeIsRefusedByExportDragAndPreview)
{
    const QString path = archive("p.mod", {{"text", typeOf("txt"), "words"}, {"pic", typeOf("bmp"), imageBytes("BMP")}});
    WindDocERF* window = openErf(path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QString refused = u"ERF file "_s + path + u" cannot be opened: it is not a regular file"_s;
    const QString out = folder("out");
    exportEveryRow(window, out);
    EXPECT_TRUE(QDir(out).isEmpty());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, refused);

    EXPECT_TRUE(draggedFiles(window).isEmpty());
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, refused);

    dialogs().reset();
    window->PreviewCellOnClick(1);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, refused);
}

TEST_F(WindDocERFTest, PreviewShowsImagesAndHidesOtherwise)
{
    QFile tga(QStringLiteral(WG_FIXTURES_DIR "/tga/raw_24_top.tga"));
    ASSERT_TRUE(tga.open(QIODevice::ReadOnly));
    WindDocERF* window = openErf(archive("p.hak", {{"pic", typeOf("bmp"), imageBytes("BMP")},
                                                  {"photo", typeOf("jpg"), imageBytes("JPG")},
                                                  {"targa", typeOf("tga"), tga.readAll()},
                                                  {"broken", typeOf("tga"), "not a tga"},
                                                  {"text", typeOf("txt"), "words"},
                                                  {"texture", typeOf("dds"), "DDS not readable here"}}));
    ASSERT_NE(window, nullptr);
    window->show();
    auto* well = window->findChild<QLabel*>("imagePreview");
    const std::pair<int, bool> cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {5, false}};
    for (const auto& [row, shown] : cases) {
        window->PreviewCellOnClick(row);
        EXPECT_EQ(well->isVisible(), shown) << row;
    }
}

TEST_F(WindDocERFTest, OpenButtonOpensTheChosenArchiveInItsOwnWindow)
{
    WindDocERF* window = openErf(archive("first.mod", tenEntries()));
    ASSERT_NE(window, nullptr);
    const QString second = archive("second.hak", {{"x", typeOf("txt"), "x"}});
    dialogs().answer(second);
    button(window, "Button_Open")->setEnabled(true);
    button(window, "Button_Open")->click();
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, u"Select a Hak, Module, Erf or Save file to Open");
    auto* other = qobject_cast<WindDocERF*>(DocumentController::CurrentDocument());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, window);
    EXPECT_EQ(other->resourceModel()->count(), 1);
    EXPECT_EQ(window->resourceModel()->count(), 10);
}

} // namespace
