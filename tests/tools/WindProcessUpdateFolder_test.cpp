// The merge window driven headless: folders created at open, the include
// boxes renaming entries on disk, the phase setting, the refused outputs and a
// whole run.
#include "tools/WindProcessUpdateFolder.h"

#include "formats/Dialogger.h"
#include "foundation_gui/FileLister.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeUrlOpener.h"
#include "support/FileSizeLimit.h"
#include "support/ReadFault.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace wg {
namespace {

// Drives the window that assembles a source folder into an output folder, from its opening to
// whole runs, inside a temporary root. SetUp stores both paths in the shared preferences, and it
// must do so before open(), because the window reads them and creates missing folders while
// opening. The tests then set a box and call its handler, or start a run and check the output
// tree, the status label and the recorded messages. Opened folders go to a fake, which shows
// whether a run got as far as presenting its result.
class WindProcessUpdateFolderTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
        // Only the paths are stored here; the folders themselves do not exist until a test or the
        // window makes them.
        App::kestinPreferences().KestinSetFolderInput(root() + QStringLiteral("Input/"));
        App::kestinPreferences().KestinSetFolderOutput(root() + QStringLiteral("My Output/"));
    }
    void TearDown() override
    {
        // The window is deleted while the base fixture is still set up. If none was opened the
        // pointer is null and nothing happens.
        delete m_window.data();
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    WindProcessUpdateFolder* open()
    {
        m_window = new WindProcessUpdateFolder();
        m_window->show();
        return m_window.data();
    }
    // Gives null when name or type does not match a child of the window, and the callers do not
    // check for it.
    template <class T>
    T* control(const char* name)
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // Compares column 0, the shown name. An entry that is switched off is shown there without its
    // leading minus, so a folder "-Textures" is looked for as "Textures". Returns -1 when nothing
    // matches.
    int rowOf(FileLister* list, const QString& shown)
    {
        for (int row = 0; row < list->ListCount(); ++row) {
            if (list->Cell(row, 0) == shown)
                return row;
        }
        return -1;
    }
    // Must stay above the guard that points to it, so that it is destroyed after the guard.
    FakeUrlOpener m_opener;
    ScopedService<UrlOpener> m_openerGuard{&m_opener, Services::setUrlOpener, Services::installedUrlOpener};
    QPointer<WindProcessUpdateFolder> m_window;
};

TEST_F(WindProcessUpdateFolderTest, MissingFoldersAreCreatedAtOpen)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Process Source Folder"));
    // Nothing was written under the root by this test, so both folders come from opening the
    // window.
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Input")).isDir());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("My Output")).isDir());
    EXPECT_EQ(control<QLineEdit>("EditFolderSource")->text(), root() + QStringLiteral("Input/"));
    EXPECT_EQ(control<FileLister>("FileLister1")->ListCount(), 0);
    // The name field already holds its default while hidden; ticking the box only brings it into
    // view.
    EXPECT_FALSE(control<QLineEdit>("EditCustomTLKName")->isVisible());
    EXPECT_EQ(control<QLineEdit>("EditCustomTLKName")->text(), QStringLiteral("Custom"));
    control<QCheckBox>("CBCustomTLK")->click();
    EXPECT_TRUE(control<QLineEdit>("EditCustomTLKName")->isVisible());
}

// A user whose session names another desktop folder ("Schreibtisch") and who
// has no stored folders yet: both default folders are made there, not in
// ~/Desktop.
TEST_F(WindProcessUpdateFolderTest, DefaultFoldersLieOnTheSessionsDesktop)
{
    KestinPreferences& prefs = App::kestinPreferences();
    // Removes what SetUp stored, so that the window has to work out its default folders by itself.
    prefs.DeleteValue(QStringLiteral("FolderInput"));
    prefs.DeleteValue(QStringLiteral("FolderOutput"));
    // The desktop entry is the one that counts. $HOME stands for the Home folder under the root,
    // so the defaults are expected in Home/Schreibtisch.
    writeFile(QStringLiteral("Preferences/user-dirs.dirs"),
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    open();
    const QString desktop = root() + QStringLiteral("Home/Schreibtisch/");
    EXPECT_EQ(control<QLineEdit>("EditFolderSource")->text(), desktop + QStringLiteral("NWN Input/"));
    EXPECT_EQ(control<QLineEdit>("EditFolderOutput")->text(), desktop + QStringLiteral("NWN Output/"));
    EXPECT_TRUE(QFileInfo(desktop + QStringLiteral("NWN Input")).isDir());
    EXPECT_TRUE(QFileInfo(desktop + QStringLiteral("NWN Output")).isDir());
    // Neither of the other two places may be used: the Desktop folder right under the root, or one
    // named Desktop in the home folder.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Desktop/NWN Input")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Home/Desktop")));
}

TEST_F(WindProcessUpdateFolderTest, UntickingRenamesTheEntryAndTickingRenamesItBack)
{
    // Writing the file also makes the Textures folder around it, which is the entry the window
    // lists.
    writeFile(QStringLiteral("Input/Textures/a.tga"), "TGA");
    open();
    FileLister* list = control<FileLister>("FileLister1");
    const int row = rowOf(list, QStringLiteral("Textures"));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(list->CellCheck(row, 1));
    // The handler works from the state of the box, so the box has to be set first, as a user's
    // click would leave it.
    list->setCellCheck(row, 1, false);
    m_window->FileLister1_CellAction(row, 1);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Input/-Textures")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Input/Textures")));
    // Column 2 carries the entry's path and has to follow the rename; otherwise renaming back
    // would start from a folder that no longer exists. The shown name in column 0 keeps its form
    // without the minus.
    EXPECT_EQ(list->Cell(row, 2), root() + QStringLiteral("Input/-Textures/"));
    EXPECT_EQ(list->Cell(row, 0), QStringLiteral("Textures"));
    list->setCellCheck(row, 1, true);
    m_window->FileLister1_CellAction(row, 1);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Input/Textures")).isDir());
    EXPECT_EQ(list->Cell(row, 2), root() + QStringLiteral("Input/Textures/"));
    // Another column changes nothing on disk.
    list->setCellCheck(row, 1, false);
    // The box is unticked but the action is reported for column 0, so the folder must keep its
    // name: only column 1 renames.
    m_window->FileLister1_CellAction(row, 0);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Input/Textures")).isDir());
}

// An entry whose switched name is taken already is not renamed: the user is
// told, the box shows the entry as it still is, and neither folder changes.
TEST_F(WindProcessUpdateFolderTest, ARenameThatCannotBeMadeIsToldAndTheBoxGoesBack)
{
    writeFile(QStringLiteral("Input/Textures/a.tga"), "TGA");
    // Takes the very name that switching Textures off would need.
    writeFile(QStringLiteral("Input/-Textures/old.tga"), "old");
    open();
    FileLister* list = control<FileLister>("FileLister1");
    // Searched by the path in column 2, because both folders can be shown under the same name and
    // rowOf could return the wrong one.
    int row = -1;
    for (int r = 0; r < list->ListCount(); ++r) {
        if (list->Cell(r, 2) == root() + QStringLiteral("Input/Textures"))
            row = r;
    }
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->CellCheck(row, 1));
    ScriptedDialogService::installed().reset();
    list->setCellCheck(row, 1, false);
    m_window->FileLister1_CellAction(row, 1);
    // The box was unticked just before, so the handler itself must have ticked it again to match
    // the folder on disk.
    EXPECT_TRUE(list->CellCheck(row, 1));
    // Still the path as first listed, without the trailing slash that a successful rename puts
    // there.
    EXPECT_EQ(list->Cell(row, 2), root() + QStringLiteral("Input/Textures"));
    EXPECT_EQ(readFile(root() + QStringLiteral("Input/Textures/a.tga")), QByteArray("TGA"));
    EXPECT_EQ(readFile(root() + QStringLiteral("Input/-Textures/old.tga")), QByteArray("old"));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().text,
              QStringLiteral("\"Textures\" could not be switched off: \"-Textures\" is there already."));
}

TEST_F(WindProcessUpdateFolderTest, PhaseIsStoredExceptWhileLoading)
{
    // The lower case is the point: selecting "Beta" while loading must not store the item's own
    // spelling. Had the window saved its selection at open, the preference would read "Beta" and
    // no longer "beta".
    App::kestinPreferences().KestinSetDevelopmentPhase(QStringLiteral("beta"));
    open();
    QComboBox* phase = control<QComboBox>("PhasePopupMenu");
    EXPECT_EQ(phase->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(App::kestinPreferences().KestinGetDevelopmentPhase(), QStringLiteral("beta"));
    // After loading, a change of the selection is stored at once, with the spelling of the item.
    phase->setCurrentIndex(2);
    EXPECT_EQ(App::kestinPreferences().KestinGetDevelopmentPhase(), QStringLiteral("Alpha"));
}

TEST_F(WindProcessUpdateFolderTest, OutputWithoutTheWordOrOverlappingTheSourceIsRefusedUntouched)
{
    writeFile(QStringLiteral("Input/a.tga"), "TGA");
    writeFile(QStringLiteral("Mine/keep.txt"), "keep");
    writeFile(QStringLiteral("Input/Output/keep.txt"), "keep");
    open();
    struct Case { QString output; QString message; };
    const QString word = QStringLiteral(
        "Output Folder Must Have the Word 'Output' In It's Name To Make Sure Nothing is Accidentally Deleted");
    const QString overlap = QStringLiteral(
        "The Output Folder Must Not Be, Hold Or Lie In The Source Folder, Because Its Contents Will Be Deleted");
    // The first folder lacks the word. The second has it but lies inside the source, so emptying
    // it would delete source files, and the word alone must not let it pass.
    const Case cases[] = {{root() + QStringLiteral("Mine/"), word},
                          {root() + QStringLiteral("Input/Output/"), overlap}};
    for (const Case& c : cases) {
        ScriptedDialogService::installed().reset();
        // Called directly with both folders, so the paths come from the case and not from the
        // window's fields.
        m_window->AssembleContent(root() + QStringLiteral("Input/"), c.output);
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text, c.message);
    }
    // The refusal has to come before the output is emptied, or these files would be gone although
    // the message was right.
    EXPECT_EQ(readFile(root() + QStringLiteral("Mine/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(readFile(root() + QStringLiteral("Input/Output/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(m_opener.folders().isEmpty());
}

TEST_F(WindProcessUpdateFolderTest, RunEmptiesTheOutputAssemblesAndOpensIt)
{
    writeFile(QStringLiteral("Input/a.tga"), "TGA");
    writeFile(QStringLiteral("Input/5.en.upt"), "Five");
    // Left over from an earlier run; the output must be emptied before new files go in.
    writeFile(QStringLiteral("My Output/old.txt"), "earlier run");
    open();
    // With the box ticked the talk table is named after the name field, whose default "Custom"
    // gives Custom.TLK.
    control<QCheckBox>("CBCustomTLK")->click();
    QTest::mouseClick(control<QPushButton>("BtnAssembleContent"), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("My Output/old.txt")));
    EXPECT_EQ(readFile(root() + QStringLiteral("My Output/Files/a.tga")), QByteArray("TGA"));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("My Output/Custom.TLK")));
    EXPECT_EQ(control<QLabel>("StaticStatusMessages")->text(), QStringLiteral("Complete"));
    // The button has to be usable again once the run is over, so that another can be started.
    EXPECT_TRUE(control<QPushButton>("BtnAssembleContent")->isEnabled());
    EXPECT_EQ(m_opener.folders(), QStringList({root() + QStringLiteral("My Output")}));
    EXPECT_NE(m_window->dialogObject(), nullptr);
}

// The game's talk table the preferences name, gone or no talk table, is told
// once in the run's closing list with its reason; the entries the run gathered
// are still saved, and no false reason of the save is added.
TEST_F(WindProcessUpdateFolderTest, AGameTalkTableThatCannotBeReadIsToldAndTheGatheredEntriesSaved)
{
    const QString game = root() + QStringLiteral("game/dialog.tlk");
    struct Case {
        const char* name;
        QByteArray bytes;  ///< empty: no file
        QString why;       ///< %1: the table's path
    };
    // Two ways for the table to fail: there is no file at the path, or the file there is no talk
    // table. Each has its own reason in the message.
    const Case cases[] = {
        {"gone", {}, QStringLiteral("TLK file %1 cannot be opened: there is no such file")},
        {"no talk table", "just words",
         QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "gone" case needs the path to be free; removing a file that is not there fails
        // without harm, so the result is not looked at.
        QFile::remove(game);
        if (!c.bytes.isEmpty())
            writeFile(QStringLiteral("game/dialog.tlk"), c.bytes);
        // Set after the window was opened, so the run has to read the path when it starts and not
        // keep one from opening.
        App::kestinPreferences().KestinSetPathDialogTLK(game);
        // The number in the name is the entry's index and the content is its text: "2.en.upt"
        // holding "Two" becomes string 2 of the talk table.
        writeFile(QStringLiteral("Input/2.en.upt"), "Two");
        ScriptedDialogService::installed().reset();
        QTest::mouseClick(control<QPushButton>("BtnAssembleContent"), Qt::LeftButton);
        const auto& asked = ScriptedDialogService::installed().asked;
        // One question for the whole run: an extra box about the save would make this 2.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.at(0).text.toStdString(),
                  (QStringLiteral("The assembly skipped what it could not take:\rThe game's talk table %1 could not be "
                                  "read: ")
                       .arg(game) +
                   QString(c.why).replace(QStringLiteral("%1"), game))
                      .toStdString());
        EXPECT_EQ(control<QLabel>("StaticStatusMessages")->text(), QStringLiteral("Finished, with 1 item left out"));
        Dialogger written;
        // The custom box is not ticked here, so the table is written as dialog.TLK. It is read
        // back from disk to show that the gathered entry was really saved.
        ASSERT_TRUE(written.openTLKFile(FolderItem(root() + QStringLiteral("My Output/dialog.TLK"))));
        EXPECT_EQ(written.GetStringForIndex(2), QStringLiteral("Two"));
        ASSERT_NE(m_window->dialogObject(), nullptr);
    }
}

// A file whose read fails part-way is left out, listed with its reason, and
// the run says it left something out instead of "Complete".
TEST_F(WindProcessUpdateFolderTest, AFileThatCannotBeCopiedIsListedAndTheRunIsNotCalledComplete)
{
    writeFile(QStringLiteral("Input/a.tga"), "TGA");
    // 20000 bytes against a fault at 4096: the copy starts well and fails in the middle.
    const QString bad = writeFile(QStringLiteral("Input/b.tga"), QByteArray(20000, 'b'));
    open();
    {
        // Lives only for the run, so the checks below read the files without the fault.
        const test::ReadFault fault(bad, 4096, test::ReadFault::Error);
        QTest::mouseClick(control<QPushButton>("BtnAssembleContent"), Qt::LeftButton);
    }
    EXPECT_EQ(readFile(root() + QStringLiteral("My Output/Files/a.tga")), QByteArray("TGA"));
    // No partial copy may stay behind, as it would look like a finished file.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("My Output/Files/b.tga")));
    EXPECT_EQ(control<QLabel>("StaticStatusMessages")->text(), QStringLiteral("Finished, with 1 item left out"));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).text, QStringLiteral("The assembly skipped what it could not take:\r\"b.tga\" could not be "
                                               "copied into %1My Output/Files: Input/output error")
                                    .arg(root()));
    EXPECT_EQ(asked.at(0).icon, DialogIcon::Caution);
    // Unlike a full disk, one file left out does not end the run, and the output folder is still
    // opened.
    EXPECT_EQ(m_opener.folders(), QStringList({root() + QStringLiteral("My Output")}));
}

// A full output disk stops the run: the refused file and the stop are told,
// and the folder is not opened as if it were done.
TEST_F(WindProcessUpdateFolderTest, AFullOutputDiskStopsTheRunAndSaysSo)
{
    writeFile(QStringLiteral("Input/a.tga"), "TGA");
    // Larger than the limit of 4096 bytes set below, while a.tga with 3 bytes and c.tga with 4
    // would fit.
    writeFile(QStringLiteral("Input/b.tga"), QByteArray(20000, 'b'));
    writeFile(QStringLiteral("Input/c.tga"), "late");
    open();
    {
        // Plays the full disk: writing a file past 4096 bytes fails, and the system's reason for
        // it is "File too large". The limit ends with the block.
        const FileSizeLimit full(4096);
        QTest::mouseClick(control<QPushButton>("BtnAssembleContent"), Qt::LeftButton);
    }
    // c.tga is small enough to be written, so its absence shows that the run stopped at b.tga and
    // did not just skip it.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("My Output/Files/c.tga")));
    EXPECT_EQ(control<QLabel>("StaticStatusMessages")->text(), QStringLiteral("Stopped: the output folder's disk is full"));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    // Only part of the text is checked, since the same box also has to tell that the run was
    // stopped.
    EXPECT_TRUE(asked.at(0).text.contains(QStringLiteral("\"b.tga\" could not be copied into %1My Output/Files: File "
                                                         "too large")
                                              .arg(root())))
        << asked.at(0).text.toStdString();
    EXPECT_TRUE(m_opener.folders().isEmpty());
    // A stopped run must release the button as well, so that the user can try again after making
    // room.
    EXPECT_TRUE(control<QPushButton>("BtnAssembleContent")->isEnabled());
}

} // namespace
} // namespace wg
