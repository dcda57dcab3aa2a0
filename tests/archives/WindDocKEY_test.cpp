// The KEY window: loading, the BIF popup, import, removal, export, revert and saving.
#include "ArchiveWindowTestSupport.h"

#include "archives/KEY.h"
#include "archives/gui/WindDocKEY.h"
#include "foundation/FileContent.h"
#include "support/FileRewrite.h"
#include "support/UnwatchedFiles.h"
#include "support/VirtualDisplay.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint32 kBif = 1048576;  // id = BIF index x 2^20 + item index

class WindDocKEYTest : public ArchiveWindowTest {
protected:
    void TearDown() override
    {
        ArchiveGameLink::setNWN1Folders(QString(), QString());
        ArchiveWindowTest::TearDown();
    }
    // "game/data/one.bif" with eight resources and a KEY naming it and a missing BIF.
    QString game()
    {
        QList<QByteArray> resources;
        QList<KeyEntry> keys;
        for (int i = 0; i < 7; ++i) {
            resources.append(QByteArray(100 * (i + 1), char('a' + i)));
            keys.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), i});
        }
        keys.append({"nobif", typeOf("2da"), kBif + 3});
        writeFile("game/data/one.bif", buildBif(resources));
        return writeFile("game/chitin.key", buildKey({"data\\one.bif", "data\\two.bif"}, keys));
    }
    static ResourceListModel& model(WindDocKEY* w) { return *w->resourceModel(); }
};

TEST_F(WindDocKEYTest, LoadsKeysAndBifsAndFailsOnMissingFiles)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->DocumentDidLoad());
    auto* popup = window->findChild<QComboBox*>("PopupBIFSelect");
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->itemText(0), u"data\\one.bif");
    EXPECT_EQ(model(window).count(), 8);
    EXPECT_EQ(model(window).row(2).key, u"res2.txt");
    EXPECT_EQ(model(window).row(2).size, 300);
    EXPECT_EQ(window->resourceModel()->index(2, 2).data().toString(), u"300 bytes");
    EXPECT_EQ(model(window).row(7).size, 0);  // its BIF is missing
    EXPECT_TRUE(model(window).row(7).bifMissing);
    EXPECT_EQ(window->resourceModel()->index(7, 2).data().toString(), u"BIF missing");
    EXPECT_FALSE(model(window).row(2).bifMissing);
    EXPECT_FALSE(window->IsDocumentEdited());

    WindDocKEY missing;
    missing.Constructor(root() + "absent.key", nullptr);
    EXPECT_FALSE(missing.DocumentDidLoad());
    EXPECT_EQ(missing.resourceModel()->count(), 0);
}

// A file named ".key" that is no index (a TLS key, a BIF renamed) opens no
// window: the user is told which file it was and why, with the warning icon.
TEST_F(WindDocKEYTest, FileThatIsNoIndexOpensNoWindowAndSaysWhy)
{
    const QString pem = writeFile("ssl/server.key", "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\n-----END PRIVATE KEY-----\n");
    const QString bif = writeFile("game/data.key", buildBif({QByteArray("first")}));
    for (const QString& file : {pem, bif}) {
        SCOPED_TRACE(file.toStdString());
        dialogs().reset();
        DocumentController::OpenDocument(file);
        EXPECT_EQ(DocumentController::registeredWindow(file), nullptr);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].kind, u"message");
        EXPECT_EQ(dialogs().asked[0].text, u"KEY file "_s + file + u" cannot be read: it is not a KEY V1 index"_s);
        EXPECT_EQ(dialogs().asked[0].icon, DialogIcon::Caution);
    }
}

// Select All (Ctrl+A, as the Edit menu's shortcut) selects every key of the list.
TEST_F(WindDocKEYTest, SelectAllSelectsEveryKey)
{
    ScopedMenuBar bar;
    bar.addMenu(u"EditMenu"_s, {})->Append(new MenuItem(u"EditSelectAll"_s, u"Select &All"_s, u"Cmd+A"_s));
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ListBoxWPaste* list = window->resourceList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 8);
    EXPECT_TRUE(window->findChild<QPushButton*>("Button_Export")->isEnabled());
}

TEST_F(WindDocKEYTest, RealIndexListsEveryKeyWithItsBifs)
{
    const QString file = realData("keybif/nwn_base.key");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "no real KEY";
    KEY reference;
    ASSERT_TRUE(reference.Read(FolderItem(file)));
    WindDocKEY* window = open<WindDocKEY>(file);
    ASSERT_NE(window, nullptr);
    auto* popup = window->findChild<QComboBox*>("PopupBIFSelect");
    EXPECT_EQ(popup->count(), reference.BifCount());
    EXPECT_EQ(popup->count(), 20);
    EXPECT_EQ(model(window).count(), reference.getTotalRows());
    EXPECT_EQ(model(window).count(), 99856);
    // Every row shows what the index answers, a missing BIF's -1 as 0.
    for (int i = 0; i < model(window).count(); i += 97) {
        const QString key = model(window).row(i).key;
        EXPECT_EQ(model(window).row(i).size, std::max(reference.getResDataSizeForIndex(key), 0)) << i;
        EXPECT_EQ(model(window).row(i).key, reference.getResFullNameForIndex(key));
    }
}

TEST_F(WindDocKEYTest, ImportingANewKeyAppendsASelectedEmptyRow)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    dialogs().answer(writeFile("in/Portrait.TGA", "pixels"));
    window->findChild<QPushButton*>("Button_Import")->setEnabled(true);
    window->findChild<QPushButton*>("Button_Import")->click();
    ASSERT_EQ(model(window).count(), 9);
    EXPECT_EQ(model(window).row(8).key, u"Portrait.tga");
    EXPECT_EQ(model(window).row(8).size, 0);
    EXPECT_EQ(selected(window->resourceList()), QList<int>({8}));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(dialogs().asked.size(), 1);  // the file chooser only

    // No extension, an unknown one, or nothing before the dot: nothing added, nothing said.
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/noext", "x")), FolderItem(writeFile("in/a.zzz", "x")),
                                         FolderItem(writeFile("in/.txt", "x"))});
    EXPECT_EQ(model(window).count(), 9);
    EXPECT_EQ(dialogs().asked.size(), 1);
}

TEST_F(WindDocKEYTest, ImportingAnExistingKeyAsksAndReplaceRewritesTheRow)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    const QList<FolderItem> files = {FolderItem(writeFile("in/res1.txt", "x")), FolderItem(writeFile("in/other.txt", "y"))};
    QString message;
    dialogs().answer(ScriptedDialogService::FormScript([&](QObject& form) {
        message = form.findChild<QLabel*>("StaticMessage")->text();
        return tickAndPress({}, "BtnCancel")(form);
    }));
    window->ImportFile(files);
    EXPECT_TRUE(message.startsWith("There are 1 items with the same name"));
    EXPECT_EQ(model(window).row(1).size, 200);  // Cancel: left as it was
    EXPECT_EQ(model(window).count(), 9);        // the new file still came in

    dialogs().answer(tickAndPress({"res1.txt"}, "BtnOK"));
    window->resourceList()->selectionModel()->clearSelection();
    window->bCreateNewSelection = true;
    window->ImportFile(QList<FolderItem>{files[0]});
    window->bCreateNewSelection = false;
    EXPECT_EQ(model(window).count(), 9);
    EXPECT_EQ(model(window).row(1).key, u"res1.txt");
    EXPECT_EQ(model(window).row(1).size, 0);
    EXPECT_EQ(selected(window->resourceList()), QList<int>({1}));
}

TEST_F(WindDocKEYTest, RemovingRowsTwoAndFiveOfEight)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    select(window->resourceList(), {2, 5});
    window->RemoveSelected();
    EXPECT_EQ(names(model(window)),
              QStringList({"res0.txt", "res1.txt", "res3.txt", "res4.txt", "res6.txt", "nobif.2da"}));
    EXPECT_EQ(selected(window->resourceList()), QList<int>({2}));
    EXPECT_FALSE(window->KeyObject()->hasResRef("res5.txt"));
    EXPECT_EQ(window->findChild<QComboBox*>("PopupBIFSelect")->count(), 2);

    select(window->resourceList(), {4, 5});
    window->RemoveSelected();
    EXPECT_EQ(selected(window->resourceList()), QList<int>({3}));  // the new last row
}

TEST_F(WindDocKEYTest, ExportWritesBifBytesAndEmptyFilesForImportedKeys)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/added.nss", "source"))});
    const QString out = folder("out");
    writeFile("out/res0.txt", "stale");
    select(window->resourceList(), {0, 7, 8});
    dialogs().answer(out);
    window->findChild<QPushButton*>("Button_Export")->setEnabled(true);
    window->findChild<QPushButton*>("Button_Export")->click();
    EXPECT_EQ(readFile(out + "/res0.txt"), QByteArray(100, 'a'));
    ASSERT_TRUE(QFileInfo::exists(out + "/added.nss"));
    EXPECT_EQ(readFile(out + "/added.nss"), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(out + "/nobif.2da"));  // no BIF, no bytes
    // The export ends by saying what it left out, and why.
    ASSERT_FALSE(dialogs().asked.isEmpty());
    const QString said = dialogs().asked.last().text;
    // The rows of a missing BIF are said together, in one line naming it.
    EXPECT_EQ(said, u"The export wrote 2 of 3 entries; these it could not write:\rBIF file \"data\\two.bif\" is "
                    u"missing or damaged: 1 entry not written.");
}

// Rows listed against their BIFs' order, in two BIFs, with names that reduce
// alike and one entry its BIF cuts short: every file holds its resource's
// bytes, alike names are numbered in the order the rows are visited (last
// selected first), and the reasons are told in row order.
TEST_F(WindDocKEYTest, ExportNamesRowsInVisitingOrderWhateverOrderTheBytesLie)
{
    QByteArray cut = buildBif({QByteArray("zero"), QByteArray("one!")});
    putLe32(cut, 20 + 16 + 8, 500);  // the second resource runs past the end
    writeFile("game/data/one.bif", buildBif({QByteArray("A0"), QByteArray("A1"), QByteArray("A2")}));
    writeFile("game/data/two.bif", cut);
    const QString key = writeFile("game/chitin.key",
                                  buildKey({"data\\one.bif", "data\\two.bif"},
                                           {{"a/b", typeOf("txt"), 2},
                                            {"zero", typeOf("txt"), kBif},
                                            {"A_B", typeOf("txt"), 1},
                                            {"cut", typeOf("txt"), kBif + 1},
                                            {"a\\b", typeOf("txt"), 0},
                                            {"gone", typeOf("txt"), kBif + 7}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    const QString out = folder("out");
    exportEveryRow(window, out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"A_B-2.txt", "a_b-3.txt", "a_b.txt", "zero.txt"}));
    EXPECT_EQ(readFile(out + "/a_b.txt"), "A0");
    EXPECT_EQ(readFile(out + "/A_B-2.txt"), "A1");
    EXPECT_EQ(readFile(out + "/a_b-3.txt"), "A2");
    EXPECT_EQ(readFile(out + "/zero.txt"), "zero");
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text,
              u"The export wrote 4 of 6 entries; these it could not write:\r\"cut.txt\": its BIF file "
              u"\"data\\two.bif\" is missing or damaged.\r\"gone.txt\": its BIF file \"data\\two.bif\" is "
              u"missing or damaged.");
}

// A resource the BIF really holds empty shows as empty, one whose BIF is
// missing says so; the empty one exports as an empty file.
TEST_F(WindDocKEYTest, EmptyResourceAndMissingBifAreTold)
{
    writeFile("game/data/one.bif", buildBif({QByteArray(), QByteArray("abc")}));
    const QString key = writeFile("game/chitin.key", buildKey({"data\\one.bif", "data\\two.bif"},
                                                             {{"empty", typeOf("txt"), 0},
                                                              {"full", typeOf("txt"), 1},
                                                              {"gone", typeOf("txt"), kBif}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(model(window).count(), 3);
    EXPECT_EQ(window->resourceModel()->index(0, 2).data().toString(), ResourceListModel::sizeText(0));
    EXPECT_FALSE(model(window).row(0).bifMissing);
    EXPECT_EQ(window->resourceModel()->index(2, 2).data().toString(), u"BIF missing");
    const QString out = folder("out");
    exportEveryRow(window, out);
    ASSERT_TRUE(QFileInfo::exists(out + "/empty.txt"));
    EXPECT_EQ(readFile(out + "/empty.txt"), QByteArray());
    EXPECT_EQ(readFile(out + "/full.txt"), QByteArray("abc"));
    EXPECT_FALSE(QFileInfo::exists(out + "/gone.txt"));
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"The export wrote 2 of 3 entries; these it could not write:\rBIF file "
                                           u"\"data\\two.bif\" is missing or damaged: 1 entry not written.");
}

// A BIF rewritten by another program after the list was shown would hand out
// its new bytes under the old names: export and preview refuse and say why.
TEST_F(WindDocKEYTest, BifChangedOnDiskRefusesExportAndPreview)
{
    writeFile("game/data/one.bif", buildBif({QByteArray("first"), QByteArray("second")}));
    const QString key = writeFile("game/chitin.key", buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0},
                                                                                   {"picture", typeOf("tga"), 1}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    writeFile("game/data/one.bif", buildBif({QByteArray("another file's"), QByteArray("bytes")}));
    const QString out = folder("out");
    exportEveryRow(window, out);
    EXPECT_TRUE(QDir(out).isEmpty());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"the BIF file \"data\\one.bif\" changed on disk; reopen the KEY");

    dialogs().reset();
    window->PreviewCellOnClick(1);
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"the BIF file \"data\\one.bif\" changed on disk; reopen the KEY");

    // Reopened, the KEY reads the new file.
    ASSERT_TRUE(window->OpenKEY(key));
    exportEveryRow(window, out);
    EXPECT_EQ(readFile(out + "/first.txt"), QByteArray("another file's"));
}


// A drag hands over only the files it wrote and then tells, as Export does,
// which rows it could not write and why: here a resource that runs past the
// end of its BIF and one past the end of the BIF's table.
TEST_F(WindDocKEYTest, DragHandsOverOnlyWhatItWroteAndTellsTheRest)
{
    QByteArray bif = buildBif({QByteArray("good"), QByteArray("damaged")});
    putLe32(bif, 20 + 16 + 8, 1000000);  // the second runs past the end
    writeFile("game/data/one.bif", bif);
    const QString key = writeFile("game/chitin.key", buildKey({"data\\one.bif"}, {{"good", typeOf("txt"), 0},
                                                                                   {"damaged", typeOf("txt"), 1},
                                                                                   {"past", typeOf("txt"), 7}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(names(model(window)), QStringList({"good.txt", "damaged.txt", "past.txt"}));
    window->resourceList()->selectAll();
    const QStringList files = draggedFiles(window);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), u"good.txt");
    EXPECT_EQ(readFile(files[0]), "good");
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, u"The export wrote 1 of 3 entries; these it could not write:\r"
                                       u"\"damaged.txt\": its BIF file \"data\\one.bif\" is missing or damaged.\r"
                                       u"\"past.txt\": its BIF file \"data\\one.bif\" is missing or damaged.");
}

// Export and a drag tell the rows they could not write in the list's row
// order, and the drag hands its files over in row order too, although both
// visit the rows from the last to the first.
TEST_F(WindDocKEYTest, UnwrittenRowsAndDraggedFilesFollowRowOrder)
{
    writeFile("game/data/one.bif", buildBif({QByteArray("A"), QByteArray("B"), QByteArray("C")}));
    const QString key = writeFile("game/chitin.key", buildKey({"data\\one.bif"}, {{"a", typeOf("txt"), 0},
                                                                                   {"lost1", typeOf("txt"), 7},
                                                                                   {"b", typeOf("txt"), 1},
                                                                                   {"lost2", typeOf("txt"), 8},
                                                                                   {"lost3", typeOf("txt"), 9},
                                                                                   {"c", typeOf("txt"), 2}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    QStringList lines{u"The export wrote 3 of 6 entries; these it could not write:"_s};
    for (const char* lost : {"lost1", "lost2", "lost3"})
        lines << u"\"%1.txt\": its BIF file \"data\\one.bif\" is missing or damaged."_s.arg(QLatin1String(lost));
    const QString out = folder("out");
    exportEveryRow(window, out);
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, lines.join(u'\r'));
    const QStringList files = draggedFiles(window);
    QStringList names;
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    EXPECT_EQ(names, QStringList({"a.txt", "b.txt", "c.txt"}));
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, lines.join(u'\r'));
}

// Ten rows dragged while another program rewrites their BIF in place to the
// same size and puts its times back (the read hook: during the third read):
// the drag hands over the two files read before, holding the old bytes, and
// tells that the rest could not be written because the BIF changed.
TEST_F(WindDocKEYTest, DragOfRowsWhoseBifIsRewrittenMidwayHandsOverNoNewBytes)
{
    QList<QByteArray> resources;
    QList<KeyEntry> keys;
    for (int i = 0; i < 10; ++i) {
        resources.append(QByteArray(100, char('a' + i)));
        keys.append({QByteArray("res") + QByteArray::number(i), typeOf("txt"), i});
    }
    const QString bifPath = writeFile("game/data/one.bif", buildBif(resources));
    QList<QByteArray> theirs(10, QByteArray(100, 'z'));
    const QString key = writeFile("game/chitin.key", buildKey({"data\\one.bif"}, keys));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    window->resourceList()->selectAll();
    const auto unhook = qScopeGuard([] { ArchiveNames::setReadCheckHook({}); });
    int reads = 0;
    ArchiveNames::setReadCheckHook([&](const QString& path) {
        if (path == bifPath && ++reads == 3)
            ASSERT_TRUE(rewriteKeepingTimes(bifPath, buildBif(theirs)));
    });
    const QStringList files = draggedFiles(window);
    ASSERT_EQ(files.size(), 2);
    for (const QString& file : files) {
        const int i = QFileInfo(file).baseName().mid(3).toInt();
        EXPECT_EQ(readFile(file), resources[i]) << file.toStdString();
    }
    QStringList lines{u"The export wrote 2 of 10 entries; these it could not write:"_s};
    for (int i = 0; i < 8; ++i)
        lines << u"\"res%1.txt\": its BIF file \"data\\one.bif\" changed on disk; reopen the KEY."_s.arg(i);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, lines.join(u'\r'));
}

// A BIF replaced by a named pipe: Export, a drag and a preview refuse it with
// a message that names it, and none of them waits in the open.
TEST_F(WindDocKEYTest, BifReplacedByAPipeIsRefusedByExportDragAndPreview)
{
    const QString bifPath = writeFile("game/data/one.bif", buildBif({QByteArray("first"), imageBytes("BMP")}));
    const QString key = writeFile("game/chitin.key", buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0},
                                                                                   {"picture", typeOf("bmp"), 1}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QFile::remove(bifPath));
    ASSERT_EQ(::mkfifo(QFile::encodeName(bifPath).constData(), 0600), 0);
    const QString out = folder("out");
    exportEveryRow(window, out);
    EXPECT_TRUE(QDir(out).isEmpty());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"The export wrote 0 of 2 entries; these it could not write:\rBIF file "
                                           u"\"data\\one.bif\" cannot be opened: it is not a regular file: 2 entries "
                                           u"not written.");

    EXPECT_TRUE(draggedFiles(window).isEmpty());
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text,
              u"The export wrote 0 of 2 entries; these it could not write:\r"
              u"\"first.txt\": BIF file \"data\\one.bif\" cannot be opened: it is not a regular file.\r"
              u"\"picture.bmp\": BIF file \"data\\one.bif\" cannot be opened: it is not a regular file.");

    dialogs().reset();
    window->PreviewCellOnClick(1);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].text, u"BIF file \"data\\one.bif\" cannot be opened: it is not a regular file");
}

// Metadata changed under the BIF of an open index (its mode set again, a
// backup's hard link, a tagger's attribute, the access time put back, a
// rename away and back): Export and a drag still write every row from it. A
// same-size rewrite of the BIF whose times were put back is a change: both
// are refused as for any other change. A watched BIF (on a local disk) meets
// the change as the window shows, with no digest of it ever taken; an
// unwatched one (a network share) once its digest is in.
TEST_F(WindDocKEYTest, OnlyAChangeOfTheBifsBytesRefusesExportAndDrag)
{
    const QList<QByteArray> ours = {QByteArray("first"), QByteArray("second")};
    const std::vector<DiskChangeCase> cases =
        metadataChangesThenRewrite(buildBif({QByteArray("FIRST"), QByteArray("SECOND")}));
    int n = 0;
    for (const bool watched : {true, false}) {
        std::optional<UnwatchedFiles> unwatched;
        if (!watched)
            unwatched.emplace();
        for (const DiskChangeCase& c : cases) {
            SCOPED_TRACE(c.name + (watched ? ", watched" : ", unwatched"));
            const QString game = u"game%1/"_s.arg(++n);
            const QString bifPath = writeFile(game + u"data/one.bif"_s, buildBif(ours));
            const QString key =
                writeFile(game + u"chitin.key"_s,
                          buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0}, {"second", typeOf("txt"), 1}}));
            WindDocKEY* window = open<WindDocKEY>(key);
            ASSERT_NE(window, nullptr);
            const FileContent& known = window->KeyObject()->BifFile(0)->known();
            if (watched && !known.isWatched())
                GTEST_SKIP() << "the temporary folder is not on a local file system";
            // Unwatched, the BIF's digest is taken on the worker as the window lists it.
            if (!watched) {
                ASSERT_TRUE(known.isSettled());
            }
            c.change(bifPath);
            const QString out = folder(u"out%1"_s.arg(n));
            exportEveryRow(window, out);
            const QStringList dragged = draggedFiles(window);
            if (c.refused) {
                EXPECT_TRUE(QDir(out).isEmpty());
                EXPECT_TRUE(dragged.isEmpty());
                ASSERT_FALSE(dialogs().asked.isEmpty());
                EXPECT_EQ(dialogs().asked.last().text,
                          u"The export wrote 0 of 2 entries; these it could not write:\r"
                          u"\"first.txt\": its BIF file \"data\\one.bif\" changed on disk; reopen the KEY.\r"
                          u"\"second.txt\": its BIF file \"data\\one.bif\" changed on disk; reopen the KEY.");
            } else {
                EXPECT_EQ(readFile(out + u"/first.txt"_s), "first");
                EXPECT_EQ(readFile(out + u"/second.txt"_s), "second");
                ASSERT_EQ(dragged.size(), 2);
                EXPECT_EQ(readFile(dragged[0]), "first");
                EXPECT_EQ(readFile(dragged[1]), "second");
                EXPECT_TRUE(dialogs().asked.isEmpty());
            }
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A BIF whose watch the system dropped (its event queue overflowed) or never
// gave (no inotify instance was free as the index was listed) is watched
// again from the next export that finds it unchanged: a change of its
// metadata alone after that refuses nothing, before any digest of it came.
TEST_F(WindDocKEYTest, ABifsWatchLostOrNeverGivenIsSetAgainByTheNextExport)
{
    if (!watchedWhereItLies(writeFile(u"probe.bin"_s, "probe")))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    for (const bool overflow : {true, false}) {
        SCOPED_TRACE(overflow ? "the queue overflowed" : "no instance as the index was listed");
        const QString game = overflow ? u"overflow/"_s : u"no-instance/"_s;
        const QString bifPath =
            writeFile(game + u"data/one.bif"_s, buildBif({QByteArray("first"), QByteArray("second")}));
        const QString key =
            writeFile(game + u"chitin.key"_s,
                      buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0}, {"second", typeOf("txt"), 1}}));
        // Unwatched, the BIF's digest is held before it starts.
        DigestGate gate(game + u"data/one.bif"_s);
        std::optional<NoWatchInstances> none;
        if (!overflow)
            none.emplace();
        WindDocKEY* window = open<WindDocKEY>(key);
        ASSERT_NE(window, nullptr);
        const FileContent& known = window->KeyObject()->BifFile(0)->known();
        if (overflow) {
            ASSERT_TRUE(known.isWatched());
            ASSERT_TRUE(overflowWatchQueue(folder(game + u"busy"_s)));
        } else {
            ASSERT_FALSE(known.isWatched());
            ASSERT_TRUE(gate.waitUntilHeld());
            none.reset();
        }
        const QString first = folder(game + u"out1"_s);
        exportEveryRow(window, first);
        EXPECT_EQ(readFile(first + u"/first.txt"_s), "first");
        EXPECT_EQ(dialogs().messagesShown(), QStringList());
        ASSERT_TRUE(known.isWatched());
        ASSERT_TRUE(changeMetadataOnly(bifPath, MetadataChange::SameMode));
        const QString second = folder(game + u"out2"_s);
        exportEveryRow(window, second);
        EXPECT_EQ(readFile(second + u"/first.txt"_s), "first");
        EXPECT_EQ(readFile(second + u"/second.txt"_s), "second");
        EXPECT_EQ(dialogs().messagesShown(), QStringList());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// What this process has read so far through read calls, from the page cache
// or the disk: /proc/self/io's rchar.
quint64 bytesReadByThisProcess()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toULongLong();
    return 0;
}

// A game's index over three BIFs of 1 GiB each (sparse, so that they take no
// room), two resources in each; the BIFs' paths in `bifs`.
QString largeGame(const QString& root, QStringList* bifs = nullptr)
{
    QList<QByteArray> names;
    QList<KeyEntry> keys;
    for (int b = 0; b < 3; ++b) {
        const QString path = root + u"game/data/big%1.bif"_s.arg(b);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile bif(path);
        const QByteArray bytes = buildBif({QByteArray("one") + QByteArray::number(b), QByteArray("two")});
        if (!bif.open(QIODevice::WriteOnly) || bif.write(bytes) != bytes.size() || !bif.resize(qint64(1) << 30))
            return QString();
        bif.close();
        if (bifs)
            bifs->append(path);
        names.append("data\\big" + QByteArray::number(b) + ".bif");
        keys.append({"one" + QByteArray::number(b), typeOf("txt"), b * kBif});
        keys.append({"two" + QByteArray::number(b), typeOf("txt"), b * kBif + 1});
    }
    const QString key = root + u"game/chitin.key"_s;
    QFile file(key);
    const QByteArray bytes = buildKey(names, keys);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? key : QString();
}

} // namespace

// Listing an index whose BIFs total 3 GiB, and exporting from it, reads the
// index and a little of each BIF, never a BIF whole, now or behind the
// window's back: each BIF is watched, and settled without a digest.
TEST_F(WindDocKEYTest, ListingAnIndexReadsNoDataFileWhole)
{
    QStringList bifs;
    const QString key = largeGame(root(), &bifs);
    ASSERT_FALSE(key.isEmpty());
    if (!watchedWhereItLies(bifs.first()))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    const quint64 read = bytesReadByThisProcess();
    const quint64 digested = FileContent::digestedBytes();
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(model(window).count(), 6);
    for (qint32 b = 0; b < 3; ++b) {
        const FileContent& known = window->KeyObject()->BifFile(b)->known();
        ASSERT_TRUE(known.isKnown());
        EXPECT_TRUE(known.isWatched());
        EXPECT_TRUE(known.isSettled());
    }
    const QString out = folder(u"out"_s);
    exportEveryRow(window, out);
    EXPECT_EQ(readFile(out + u"/one2.txt"_s), "one2");
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(FileContent::digestedBytes(), digested);
    const quint64 total = bytesReadByThisProcess() - read;
    EXPECT_LT(total, quint64(16) << 20) << total << " bytes read";
    std::printf("listing and exporting from an index over 3 GiB of BIFs read %llu bytes\n",
                static_cast<unsigned long long>(total));
}

// The child of AProcessLeavingAnIndexOpenEndsCleanly: the index named in its
// environment opened in a window that is never deleted, its BIFs watched or,
// unwatched, being digested as the process ends.
TEST(WindDocKEY, LeftOpenAsTheProcessEnds)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of WindDocKEYTest.AProcessLeavingAnIndexOpenEndsCleanly";
    // Registered before the digest workers exist, this runs after they are
    // gone: what they read by then.
    std::atexit([] {
        std::printf("digested by the end: %llu bytes\n", static_cast<unsigned long long>(FileContent::digestedBytes()));
        std::fflush(stdout);
    });
    registerArchiveWindowClasses();
    std::optional<UnwatchedFiles> unwatched;
    if (qEnvironmentVariableIsSet("WG_LEFT_UNWATCHED"))
        unwatched.emplace();
    auto* window = new WindDocKEY;  // left for the process's end
    ASSERT_TRUE(window->OpenKEY(qEnvironmentVariable("WG_LEFT_KEY")));
    window->show();
    EXPECT_EQ(window->KeyObject()->BifFile(0)->known().isWatched(), !unwatched.has_value());
}

// A process that ends with an index open and its window never deleted (a
// test, a probe) ends cleanly, its data files watched or being digested on
// the worker as it ends: run many times, as a fault at the end of a process
// shows only now and then. It ends at once, reading none of its 1 GiB BIFs
// whole first.
TEST_F(WindDocKEYTest, AProcessLeavingAnIndexOpenEndsCleanly)
{
    const QString key = largeGame(root());
    ASSERT_FALSE(key.isEmpty());
    for (const bool watched : {true, false}) {
        for (int run = 0; run < 15; ++run) {
            SCOPED_TRACE(std::string(watched ? "watched" : "unwatched") + ", run " + std::to_string(run));
            QProcessEnvironment environment;
            environment.insert(u"WG_LEFT_KEY"_s, key);
            if (!watched)
                environment.insert(u"WG_LEFT_UNWATCHED"_s, u"1"_s);
            const ChildRun child = runChildTest(u"WindDocKEY.LeftOpenAsTheProcessEnds"_s, environment);
            ASSERT_TRUE(child.passed()) << child.exitCode << "\n" << child.output.toStdString();
            // It ended at once: no BIF was read whole first.
            const QString said = child.output.section(u"digested by the end: "_s, 1).section(u' ', 0, 0);
            ASSERT_FALSE(said.isEmpty()) << child.output.toStdString();
            EXPECT_LT(said.toULongLong(), watched ? 1u : quint64(1) << 30);
        }
    }
}

// Every row of a missing BIF is left out in one line that names the BIF and
// counts them; the rows of the BIF that is there are all written.
TEST_F(WindDocKEYTest, MissingBifRowsAreOneLineEach)
{
    writeFile("game/data/one.bif", buildBif({QByteArray("a"), QByteArray("bb")}));
    const QString key = writeFile("game/chitin.key",
                                  buildKey({"data\\one.bif", "data\\two.bif", "data\\three.bif"},
                                           {{"a", typeOf("txt"), 0},
                                            {"x1", typeOf("txt"), kBif},
                                            {"y1", typeOf("txt"), 2 * kBif},
                                            {"b", typeOf("txt"), 1},
                                            {"x2", typeOf("txt"), kBif + 1},
                                            {"x3", typeOf("txt"), kBif + 2}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    const QString out = folder("out");
    exportEveryRow(window, out);
    EXPECT_EQ(readFile(out + "/a.txt"), QByteArray("a"));
    EXPECT_EQ(readFile(out + "/b.txt"), QByteArray("bb"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().icon, DialogIcon::Caution);
    EXPECT_EQ(dialogs().asked.last().text,
              u"The export wrote 2 of 6 entries; these it could not write:\r"
              u"BIF file \"data\\two.bif\" is missing or damaged: 3 entries not written.\r"
              u"BIF file \"data\\three.bif\" is missing or damaged: 1 entry not written.");
}

// A name stored with its terminating NUL (and bytes after it) shows and
// resolves as the text before the NUL.
TEST_F(WindDocKEYTest, BifNamesEndAtTheirFirstNul)
{
    writeFile("game/data/one.bif", buildBif({QByteArray("abc")}));
    const QString key = writeFile("game/chitin.key", buildKey({QByteArray("data\\one.bif\0junk", 17)},
                                                             {{"abc", typeOf("txt"), 0}}));
    WindDocKEY* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    auto* popup = window->findChild<QComboBox*>("PopupBIFSelect");
    ASSERT_EQ(popup->count(), 1);
    EXPECT_EQ(popup->itemText(0), u"data\\one.bif");
    EXPECT_EQ(window->resourceModel()->index(0, 2).data().toString(), u"3 bytes");
}

// Rows shown in place from the key table keep answering lookups by name after
// a sort and a removal: an import of a listed key replaces its row.
TEST_F(WindDocKEYTest, SortedListStillFindsRowsByName)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    window->resourceModel()->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model(window).row(0).key, u"res6.txt");
    select(window->resourceList(), {1});
    window->RemoveSelected();  // res5.txt
    ASSERT_EQ(model(window).count(), 7);
    EXPECT_EQ(model(window).rowOfKey(QStringLiteral("RES4.TXT")), 1);
    EXPECT_EQ(model(window).rowOfKey(QStringLiteral("res5.txt")), -1);
    dialogs().reset();
    dialogs().answer(tickAndPress({"res4.txt"}, "BtnOK"));
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/res4.txt", "new"))});
    ASSERT_EQ(model(window).count(), 7);
    EXPECT_EQ(model(window).row(1).key, u"res4.txt");
    EXPECT_EQ(model(window).row(1).size, 0);  // an imported key has no BIF bytes
}

TEST_F(WindDocKEYTest, SavingSaysKeysCannotBeSavedAndStaysEdited)
{
    const QString file = game();
    const QByteArray before = readFile(file);
    WindDocKEY* window = open<WindDocKEY>(file);
    ASSERT_NE(window, nullptr);
    select(window->resourceList(), {0});
    window->RemoveSelected();
    window->SaveDocument();
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, file + u": KEY files cannot be saved."_s);
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(readFile(file), before);

    // A window without an index fails to save, silently.
    DocumentController::NewDocument("document/key", QString(), QString());
    auto* fresh = qobject_cast<WindDocKEY*>(DocumentController::CurrentDocument());
    if (fresh) {
        dialogs().reset();
        dialogs().answer(root() + "fresh.key");
        fresh->SaveDocument();
        EXPECT_FALSE(QFileInfo::exists(root() + "fresh.key"));
    }
}

TEST_F(WindDocKEYTest, RevertListsEachBifAndResourceOnce)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    window->ImportFile(QList<FolderItem>{FolderItem(writeFile("in/added.nss", "source"))});
    dialogs().answer(DialogButton::Action);
    window->RevertDocument();
    EXPECT_EQ(window->findChild<QComboBox*>("PopupBIFSelect")->count(), 2);
    EXPECT_EQ(model(window).count(), 8);
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(WindDocKEYTest, ButtonsFollowSelectionAndEdits)
{
    WindDocKEY* window = open<WindDocKEY>(game());
    ASSERT_NE(window, nullptr);
    auto* exportButton = window->findChild<QPushButton*>("Button_Export");
    auto* save = window->findChild<QPushButton*>("Button_Save");
    EXPECT_FALSE(exportButton->isEnabled());  // until the first refresh
    window->EnableInterfaceButtons();
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(window->findChild<QPushButton*>("Button_Open")->isEnabled());
    select(window->resourceList(), {3});
    // The buttons' timer refreshes them, however late a busy machine lets it fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exportButton->isEnabled(); }, std::numeric_limits<int>::max()));
    window->RemoveSelected();
    window->EnableInterfaceButtons();
    EXPECT_TRUE(save->isEnabled());
}

} // namespace
