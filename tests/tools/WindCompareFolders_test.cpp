// The compare window driven headless: the result folder made at open, a real
// comparison listed, the button table for clicked rows, the row actions
// against fakes, and the save run.
#include "tools/WindCompareFolders.h"

#include "platform/Services.h"
#include "support/FakeClock.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeUrlOpener.h"
#include "support/RawName.h"
#include "support/ReadFault.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "tools/CompareRowModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <cstring>
#include <optional>

namespace wg {
namespace {

// Drives the folder compare window against small old/ and new/ trees in a temporary root and
// checks what it lists, shows, says and writes. A test fills the trees, opens the window and lets
// compareTrees press the compare button; it then picks a row with DocData_CellClick and calls a
// row action, or presses the save button. Messages are read from ScriptedDialogService, and opened
// files and folders from a fake. Tests that compare need the diff program and are skipped where it
// is not installed. The names here set the order of the digits that shown() returns.
const char* const kButtons[] = {"BtnRevealOlder", "BtnEditOlder", "BtnRevealNewer", "BtnEditNewer",
                                "BtnFileMergeCompare", "BtnFileDifferences"};

// googletest builds a new fixture for each test, so window and fakes start fresh. The opener fake
// is in place before SetUp and stays until after TearDown, which covers the whole life of the
// window.
class WindCompareFoldersTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
    }
    void TearDown() override
    {
        // The window goes first, while the base fixture is still set up; deleting a null pointer
        // does nothing, for a test that opened none.
        delete m_window.data();
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    WindCompareFolders* open()
    {
        m_window = new WindCompareFolders();
        m_window->show();
        return m_window.data();
    }
    // Finds a child widget by object name and type. A mismatch in either gives null, which the
    // callers do not check, so the names here must follow the form.
    template <class T>
    T* control(const char* name)
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // "1" or "0" per button of kButtons, as shown.
    QString shown()
    {
        QString out;
        // isVisible is true only when the parents are visible too, so the digits mean something
        // only after open() has shown the window.
        for (const char* name : kButtons)
            out += control<QPushButton>(name)->isVisible() ? u'1' : u'0';
        return out;
    }
    // The tests read the rows straight after this returns, so the comparison has to be finished
    // within the click. root() ends in a slash, and names are simply appended to it.
    void compareTrees()
    {
        control<QLineEdit>("EditFolderOlder")->setText(root() + QStringLiteral("old/"));
        control<QLineEdit>("EditFolderNewer")->setText(root() + QStringLiteral("new/"));
        QTest::mouseClick(control<QPushButton>("BtnCompareFolders"), Qt::LeftButton);
    }
    // Looks the row up by file name, so that tests need not know the order of the list. Returns
    // the first match, or -1 when the name is not listed.
    int rowOf(const QString& name)
    {
        const auto& rows = m_window->rowModel()->rows();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).fileName == name)
                return row;
        }
        return -1;
    }
    // Declared before the guard that points to it: members are destroyed in reverse order, so the
    // fake is still alive when the guard is destroyed.
    FakeUrlOpener m_opener;
    ScopedService<UrlOpener> m_openerGuard{&m_opener, Services::setUrlOpener, Services::installedUrlOpener};
    QPointer<WindCompareFolders> m_window;
};

TEST_F(WindCompareFoldersTest, OpenMakesTheResultFolder)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Compare Folders"));
    const QString expected = root() + QStringLiteral("Desktop/NWN Output/");
    EXPECT_EQ(control<QLineEdit>("EditFolderResult")->text(), expected);
    // No button was pressed: opening the window is enough to make the folder.
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // With no row picked there is no file to reveal, edit or compare, so the six row buttons start
    // hidden.
    EXPECT_EQ(shown(), QStringLiteral("000000"));
    EXPECT_FALSE(control<QPushButton>("BtnFileSaveDiffs")->isVisible());
}

// A result folder that cannot be made (a file in its place) says why.
TEST_F(WindCompareFoldersTest, AResultFolderThatCannotBeMadeSaysWhy)
{
    // A plain file takes the folder's name, so the folder cannot be created when the window opens.
    writeFile(QStringLiteral("Desktop/NWN Output"), "in the way");
    open();
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).text, QStringLiteral("The result folder ") + root() +
                                    QStringLiteral("Desktop/NWN Output could not be made: something that is no folder "
                                                   "has that name"));
    // The file in the way must survive with its content; the window may not clear the name for its
    // own use.
    EXPECT_EQ(readFile(root() + QStringLiteral("Desktop/NWN Output")), QByteArray("in the way"));
}

TEST_F(WindCompareFoldersTest, ComparisonListsRowsAndClicksShowTheFittingButtons)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    // Five differences, one for each kind of row: a table and a picture changed on both sides, a
    // script only in new, and two files only in old. gone.txt and gone.bin hold the same bytes, so
    // what sets their buttons apart is the name and not the content.
    writeFile(QStringLiteral("old/x.2da"), "2DA V2.0\n\n   Label\n0  a\n");
    writeFile(QStringLiteral("new/x.2da"), "2DA V2.0\n\n   Label\n0  b\n");
    writeFile(QStringLiteral("old/pic.tga"), "1");
    writeFile(QStringLiteral("new/pic.tga"), "2");
    writeFile(QStringLiteral("new/added.nss"), "void main() {}\n");
    writeFile(QStringLiteral("old/gone.txt"), "z\n");
    writeFile(QStringLiteral("old/gone.bin"), "z\n");
    open();
    compareTrees();
    EXPECT_EQ(m_window->rowModel()->rows().size(), 5);
    EXPECT_TRUE(control<QTableView>("DocData")->horizontalHeader()->isVisible());
    EXPECT_TRUE(control<QPushButton>("BtnFileSaveDiffs")->isVisible());
    EXPECT_FALSE(control<QLabel>("StaticStatusMessages")->isVisible());
    // Reveal shows for a side that has the file, edit also needs a kind that can be edited, and
    // merging needs the file on both sides. So pic.tga gives 101010: revealed on both sides and
    // merged, but neither edited nor shown as table differences. added.nss gives 001100, the newer
    // side alone.
    struct Case { const char* name; const char* buttons; };
    //                                      RO EO RN EN FM UPD
    const Case cases[] = {{"x.2da", "111111"}, {"pic.tga", "101010"}, {"added.nss", "001100"},
                          {"gone.txt", "110000"}, {"gone.bin", "100000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(QString::fromLatin1(c.name));
        ASSERT_GE(row, 0);
        // The same window takes the clicks one after another, so a click must also hide what the
        // row before had shown: after x.2da with 111111, pic.tga has to switch three buttons off.
        m_window->DocData_CellClick(row, 3);
        // The row actions take no row argument; they work on the row kept here by the last click.
        EXPECT_EQ(m_window->CurRow, row);
        EXPECT_EQ(shown(), QString::fromLatin1(c.buttons));
    }
}

// The differences of a changed table ("UPD") whose file cannot be read (no
// table, a read that fails) are told with the reason a window opening it
// gives, never shown as nothing.
TEST_F(WindCompareFoldersTest, DifferencesOfATableThatCannotBeReadSayWhy)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    // The 6000 spaces push the table past 4096 bytes, so the fault set at that offset falls inside
    // the file, after a valid head has been read.
    const QByteArray table = "2DA V2.0\n\n   Label\n0  a\n" + QByteArray(6000, ' ') + "\n";
    writeFile(QStringLiteral("old/words.2da"), "2DA V2.0\n\n   Label\n0  b\n");
    // writeFile returns the full path, which the expected message below has to name.
    const QString words = writeFile(QStringLiteral("new/words.2da"), "just words");
    writeFile(QStringLiteral("old/faulty.2da"), "2DA V2.0\n\n   Label\n0  b\n");
    const QString faulty = writeFile(QStringLiteral("new/faulty.2da"), table);
    writeFile(QStringLiteral("old/dialog.tlk"), "not a talk table");
    writeFile(QStringLiteral("new/dialog.tlk"), "not one either");
    open();
    compareTrees();
    // Taken from the C library at run time, so that the expected text follows the wording of the
    // system the test runs on.
    const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
    struct Case {
        const char* name;
        qint64 faultAt;  ///< in the newer file; -1: none
        QString told;
    };
    const Case cases[] = {
        {"words.2da", -1, QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table").arg(words)},
        {"faulty.2da", 4096, QStringLiteral("The file \"faulty.2da\" could not be read: ") + eio + u'.'},
        {"dialog.tlk", -1,
         QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short")
             .arg(root() + QStringLiteral("new/dialog.tlk"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(QString::fromLatin1(c.name));
        ASSERT_GE(row, 0);
        m_window->DocData_CellClick(row, 1);
        ASSERT_TRUE(control<QPushButton>("BtnFileDifferences")->isVisible());
        // Drops what the opening, the comparison or the case before may have asked, so that the
        // one question counted below belongs to this click.
        ScriptedDialogService::installed().reset();
        // Optional, because two of the three cases need no fault. It is set after the comparison,
        // so the row was listed from a readable file, and it ends with each pass of the loop.
        std::optional<test::ReadFault> fault;
        if (c.faultAt >= 0)
            fault.emplace(faulty, c.faultAt, test::ReadFault::Error);
        QTest::mouseClick(control<QPushButton>("BtnFileDifferences"), Qt::LeftButton);
        const auto& asked = ScriptedDialogService::installed().asked;
        // Must hold before at(0) is used, which may not be called on an empty list.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.at(0).text, c.told);
        EXPECT_EQ(asked.at(0).icon, DialogIcon::Caution);
    }
}

TEST_F(WindCompareFoldersTest, RowActionsUseTheFakes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    FakeProcessRunner runner;
    FakeClock clock;
    writeFile(QStringLiteral("old/pic.tga"), "1");
    writeFile(QStringLiteral("new/pic.tga"), "2");
    writeFile(QStringLiteral("new/added.nss"), "void main() {}\n");
    open();
    compareTrees();
    // Put in only after compareTrees: the comparison has to start diff for real, while from here
    // on a started program is merely recorded. Both fakes are declared above their guards and so
    // outlive them.
    const ScopedService<ProcessRunner> runnerGuard(&runner, Services::setProcesses, Services::installedProcesses);
    const ScopedService<Clock> clockGuard(&clock, Services::setClock, Services::installedClock);

    // No row: nothing happens.
    m_window->RevealNewerFile();
    m_window->OpenInFileMerge();
    EXPECT_TRUE(m_opener.folders().isEmpty());

    m_window->DocData_CellClick(rowOf(QStringLiteral("added.nss")), 1);
    // added.nss is missing from the old tree, so this must open nothing; the single folder
    // recorded below comes from the call for the newer file.
    m_window->RevealOlderFile();
    m_window->RevealNewerFile();
    EXPECT_EQ(m_opener.folders(), QStringList({root() + QStringLiteral("new")}));
    m_window->EditNewerFile();
    // Editing a file also puts its path on the clipboard, besides handing it to the opener.
    EXPECT_EQ(QApplication::clipboard()->text(), root() + QStringLiteral("new/added.nss"));
    ASSERT_EQ(m_opener.urls().size(), 1);
    EXPECT_EQ(m_opener.urls().at(0).toLocalFile(), root() + QStringLiteral("new/added.nss"));
    m_window->OpenInFileMerge();  // not a changed row
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());

    m_window->DocData_CellClick(rowOf(QStringLiteral("pic.tga")), 1);
    // The row stays in the list although its file is gone, so the action has to look at the disk
    // again and cannot rely on the earlier comparison.
    QFile::remove(root() + QStringLiteral("new/pic.tga"));
    m_window->OpenInFileMerge();
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text,
              QStringLiteral("pic.tga cannot be compared: the newer file ") + root() +
                  QStringLiteral("new/pic.tga does not exist."));
    // Now both files are missing and the message names the older one, which means that side is
    // checked first.
    QFile::remove(root() + QStringLiteral("old/pic.tga"));
    m_window->OpenInFileMerge();
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 2);
    EXPECT_EQ(ScriptedDialogService::installed().asked.at(1).text,
              QStringLiteral("pic.tga cannot be compared: the older file ") + root() +
                  QStringLiteral("old/pic.tga does not exist."));

    // Both files are put back, so that the next call gets past the checks for missing files and
    // reaches the search for a compare tool.
    writeFile(QStringLiteral("old/pic.tga"), "1");
    writeFile(QStringLiteral("new/pic.tga"), "2");
    QString tool;
    // Which tools are installed depends on the machine. The first one found decides which branch
    // below applies: a recorded start, or a third message saying that there is none.
    for (const QString& name : WindCompareFolders::compareTools()) {
        if (tool.isEmpty())
            tool = QStandardPaths::findExecutable(name);
    }
    m_window->OpenInFileMerge();
    if (tool.isEmpty()) {
        EXPECT_TRUE(runner.requests().isEmpty());
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 3);
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(2).text,
                  QStringLiteral("pic.tga cannot be compared: no compare tool is installed (meld, kdiff3, kompare)."));
    } else {
        ASSERT_EQ(runner.requests().size(), 1);
        EXPECT_TRUE(runner.requests().at(0).detach);
        // The older file comes first and the newer second; swapped, the tool would show the
        // changes the wrong way round.
        EXPECT_EQ(runner.requests().at(0).arguments,
                  QStringList({root() + QStringLiteral("old/pic.tga"), root() + QStringLiteral("new/pic.tga")}));
        EXPECT_GE(clock.milliseconds(), 2000);
        // Still the two questions about missing files: starting a tool that was found asks
        // nothing.
        EXPECT_EQ(ScriptedDialogService::installed().asked.size(), 2);
    }
    for (const ScriptedDialogService::Question& asked : ScriptedDialogService::installed().asked)
        EXPECT_EQ(asked.icon, DialogIcon::Caution) << asked.text.toStdString();
}

// A row whose name was no text in the tool's report reaches no file by it,
// beside a real U+FFFD twin: each action tells why and opens, reveals or
// compares nothing.
TEST_F(WindCompareFoldersTest, ARowWhoseNameIsNoTextOpensNoFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    FakeProcessRunner runner;
    const QString twin = QStringLiteral("x\uFFFD.2da");
    // The twin is the same on both sides, so there is no difference to list for it, and the row
    // found by its text further down comes from the raw-named file.
    writeFile(QStringLiteral("old/") + twin, "2DA V2.0\n\n   Label\n0  a\n");
    writeFile(QStringLiteral("new/") + twin, "2DA V2.0\n\n   Label\n0  a\n");
    // The single byte E9 followed by a dot is not valid UTF-8. Decoding puts U+FFFD in its place,
    // so this name reads exactly like the twin, and a path built from the text would reach the
    // wrong file.
    const test::RawNamedFile raw(root() + QStringLiteral("new"), "x\xe9.2da", "2DA V2.0\n\n   Label\n0  b\n");
    const test::RawNamedFile rawOld(root() + QStringLiteral("old"), "x\xe9.2da", "2DA V2.0\n\n   Label\n0  c\n");
    // A file system may refuse such a name, and without both files the test would prove nothing.
    ASSERT_TRUE(raw.made());
    ASSERT_TRUE(rawOld.made());
    open();
    compareTrees();
    const ScopedService<ProcessRunner> runnerGuard(&runner, Services::setProcesses, Services::installedProcesses);
    // A known text, because editing puts a path on the clipboard; finding it unchanged at the end
    // shows that no action got that far.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    const int row = rowOf(twin);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(m_window->rowModel()->rows().at(row).nameUnreadable);
    m_window->DocData_CellClick(row, 1);
    const QString told = QStringLiteral("\"%1\" cannot be opened: its name cannot be read as text.").arg(twin);
    using Action = void (WindCompareFolders::*)();
    // The actions share one signature, so a single loop can hold them to the same message, whether
    // they edit, reveal, merge or show differences.
    const Action actions[] = {&WindCompareFolders::EditNewerFile,   &WindCompareFolders::EditOlderFile,
                              &WindCompareFolders::RevealNewerFile, &WindCompareFolders::RevealOlderFile,
                              &WindCompareFolders::OpenInFileMerge, &WindCompareFolders::RunDiffableFile};
    for (const Action action : actions) {
        // Emptied before each action, so that a count of 1 means this action spoke exactly once.
        ScriptedDialogService::installed().asked.clear();
        (m_window->*action)();
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text, told);
    }
    EXPECT_TRUE(m_opener.urls().isEmpty());
    EXPECT_TRUE(m_opener.folders().isEmpty());
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(WindCompareFoldersTest, SaveWritesIntoTheResultFolderAndHidesEverything)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    writeFile(QStringLiteral("new/added.txt"), "added");
    writeFile(QStringLiteral("old/gone.txt"), "gone");
    open();
    compareTrees();
    QTest::mouseClick(control<QPushButton>("BtnFileSaveDiffs"), Qt::LeftButton);
    const QString result = root() + QStringLiteral("Desktop/NWN Output/");
    // Only the added file is written: gone.txt has no newer version that could be saved.
    EXPECT_EQ(QDir(result).entryList(QDir::Files), QStringList({QStringLiteral("added.txt")}));
    EXPECT_FALSE(control<QPushButton>("BtnFileSaveDiffs")->isVisible());
    EXPECT_FALSE(control<QLabel>("StaticStatusMessages")->isVisible());
    // Two rows were listed, so 1 is the last of them: the save leaves CurRow at the end of the
    // list, not at a row the user clicked.
    EXPECT_EQ(m_window->CurRow, 1);

    // No result folder: nothing written, every button hidden.
    control<QLineEdit>("EditFolderResult")->setText(root() + QStringLiteral("nowhere/"));
    // The first save hid its own button, and a new comparison is needed to bring it back.
    compareTrees();
    QTest::mouseClick(control<QPushButton>("BtnFileSaveDiffs"), Qt::LeftButton);
    // The default folder is made when the window opens, but a folder typed in later is not created
    // by the save.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("nowhere")));
    EXPECT_EQ(shown(), QStringLiteral("000000"));
}

// A changed table that cannot be compared is told as left out, beside the
// rows that were saved.
TEST_F(WindCompareFoldersTest, AChangedTableThatCannotBeComparedIsToldAsLeftOut)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    // The contents differ, so the row counts as changed, but neither file is a table and their
    // differences cannot be worked out.
    writeFile(QStringLiteral("old/broken.2da"), "not a table");
    writeFile(QStringLiteral("new/broken.2da"), "not a table either");
    writeFile(QStringLiteral("new/added.txt"), "added");
    open();
    compareTrees();
    // From here on only what the save itself says is counted.
    ScriptedDialogService::installed().reset();
    QTest::mouseClick(control<QPushButton>("BtnFileSaveDiffs"), Qt::LeftButton);
    // A row left out does not end the save: the added file is still written.
    EXPECT_EQ(QDir(root() + QStringLiteral("Desktop/NWN Output")).entryList(QDir::Files),
              QStringList({QStringLiteral("added.txt")}));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    // Both files are unreadable as tables, yet one reason is enough, and it names the newer file.
    EXPECT_EQ(asked.at(0).text, QStringLiteral("Saving the differences left out:\r\"broken.2da\" was left out: 2DA "
                                               "file %1 cannot be read: it is not a 2DA table")
                                    .arg(root() + QStringLiteral("new/broken.2da")));
}

// An added file whose read fails part-way is not copied, and the save says
// which file, why, and that it stopped there.
TEST_F(WindCompareFoldersTest, AnAddedFileThatCannotBeCopiedIsToldWithItsReason)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    // Longer than the 4096 bytes after which the read fails, so the copy breaks off with part of
    // the data already read.
    const QString added = writeFile(QStringLiteral("new/added.mdb"), QByteArray(20000, 'a'));
    writeFile(QStringLiteral("old/gone.txt"), "gone");
    open();
    compareTrees();
    ScriptedDialogService::installed().reset();
    {
        // The block limits the fault to the click: it is set after the comparison has read the
        // trees and lifted before the results are checked.
        const test::ReadFault fault(added, 4096, test::ReadFault::Error);
        QTest::mouseClick(control<QPushButton>("BtnFileSaveDiffs"), Qt::LeftButton);
    }
    const QString result = root() + QStringLiteral("Desktop/NWN Output");
    // Hidden files are asked for as well, so a partial copy under a name with a leading dot would
    // be noticed too.
    EXPECT_TRUE(QDir(result).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).text, QStringLiteral("\"added.mdb\" could not be copied into %1: Input/output error.\rThe "
                                               "differences were saved only up to this row.")
                                    .arg(result));
    EXPECT_EQ(asked.at(0).icon, DialogIcon::Caution);
}

// A row that fails after others were left out: the one box tells both, the
// failure that ended the save first.
TEST_F(WindCompareFoldersTest, AFailureAfterRowsLeftOutTellsBoth)
{
    if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
        GTEST_SKIP() << "diff is not installed";
    // The names matter: the broken table is listed ahead of z.mdb, so a row has already been left
    // out when the copy fails.
    writeFile(QStringLiteral("old/broken.2da"), "not a table");
    writeFile(QStringLiteral("new/broken.2da"), "not a table either");
    const QString added = writeFile(QStringLiteral("new/z.mdb"), QByteArray(20000, 'a'));
    open();
    compareTrees();
    ScriptedDialogService::installed().reset();
    {
        const test::ReadFault fault(added, 4096, test::ReadFault::Error);
        QTest::mouseClick(control<QPushButton>("BtnFileSaveDiffs"), Qt::LeftButton);
    }
    const QString result = root() + QStringLiteral("Desktop/NWN Output");
    const auto& asked = ScriptedDialogService::installed().asked;
    // One box for both matters; a second one would make this count 2.
    ASSERT_EQ(asked.size(), 1);
    // The failure comes first, then an empty line made by \r\r, then the list of rows left out.
    // Compared as std::string, which googletest prints as plain text when the two differ.
    EXPECT_EQ(asked.at(0).text.toStdString(),
              QStringLiteral("\"z.mdb\" could not be copied into %1: Input/output error.\rThe differences were saved "
                             "only up to this row.\r\rSaving the differences left out:\r\"broken.2da\" was left out: "
                             "2DA file %2 cannot be read: it is not a 2DA table")
                  .arg(result, root() + QStringLiteral("new/broken.2da"))
                  .toStdString());
}

} // namespace
} // namespace wg
