// The build window driven headless on a temporary root: core boxes by
// processor count, the settings it reads and writes, the compile through a
// fake compiler, the folder openers on fake game trees, the tool launchers,
// and the community window's links.
#include "tools/WindowNWNBuild.h"

#include "editors/DocumentWindowClasses.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Services.h"
#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeUrlOpener.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPaths.h"
#include "tools/SystemQueries.h"
#include "tools/ToolWindows.h"
#include "tools/WindCompareFolders.h"
#include "tools/WindowNWNCommunity.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>


namespace wg {
namespace {

// Only the processor count is replaced; all other questions go to the base class. The count can be
// changed while a window is open, and SetSelectedTSCore then works with the new number.
class Processors : public SystemQueries {
public:
    qint32 numberProcessors() override { return count; }
    qint32 count = 4;
};

// Gives each test a window on an empty temporary root with NWN2 selected and four processors.
// Unlike the address overrides, which a test must clear itself, the selected game and the dialogs
// are put back in TearDown.
class WindowNWNBuildTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    }
    void TearDown() override
    {
        // Deleted before the base class takes the temporary root away. A window that was deleted
        // or closed in the test has already set the QPointer to null, which makes this a delete of
        // nothing.
        delete m_window.data();
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    WindowNWNBuild* open()
    {
        // An earlier window is not deleted here, only forgotten, so loops that open one window per
        // round delete it themselves.
        m_window = new WindowNWNBuild();
        m_window->show();
        return m_window.data();
    }
    template <class T>
    T* control(const char* name)
    {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    QList<int> ticked()
    {
        // All four boxes are looked at and a list is returned, so that two boxes ticked at once
        // would be noticed. The boxes are numbered from 1.
        QList<int> boxes;
        for (int index = 1; index <= 4; ++index) {
            if (m_window->Checkbox_TSCore(index)->isChecked())
                boxes << index;
        }
        return boxes;
    }
    QList<int> visible()
    {
        // A box counts as visible only in a window that is shown, so this gives an empty list
        // before open() has been called.
        QList<int> boxes;
        for (int index = 1; index <= 4; ++index) {
            if (m_window->Checkbox_TSCore(index)->isVisible())
                boxes << index;
        }
        return boxes;
    }
    QString message() { return control<QLabel>("sMessage")->text(); }
    // Every write of the store rewrites its whole file: with the file removed,
    // its reappearance tells that something was stored.
    static QString prefsFile() { return SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat"); }

    Processors machine;
    ScopedSystemQueries m_machineGuard{&machine};
    FakeUrlOpener m_opener;
    ScopedService<UrlOpener> m_openerGuard{&m_opener, Services::setUrlOpener, Services::installedUrlOpener};
    QPointer<WindowNWNBuild> m_window;
};

TEST_F(WindowNWNBuildTest, CoreBoxesByProcessorCountAndStoredCore)
{
    struct Case {
        int processors;
        const char* launchCore;
        QList<int> visible;
        QList<int> ticked;
    };
    // There are never more than four boxes, also with six processors. A stored core above the
    // number of boxes on show is lowered to the last one: 3 on a machine with two processors ticks
    // box 2, and 7 on one with four ticks box 4. Both "0" and a text that is no number tick
    // nothing.
    const Case cases[] = {
        {1, "0", {1}, {}},
        {2, "3", {1, 2}, {2}},
        {3, "2", {1, 2, 3}, {2}},
        {6, "4", {1, 2, 3, 4}, {4}},
        {6, "none", {1, 2, 3, 4}, {}},
        {4, "7", {1, 2, 3, 4}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors);
        SCOPED_TRACE(c.launchCore);
        // Count and stored core are set before open(), because the boxes are shown and ticked
        // while the window opens.
        machine.count = c.processors;
        App::kestinPreferences().KestinSetNWNLaunchCore(QString::fromLatin1(c.launchCore));
        open();
        EXPECT_EQ(visible(), c.visible);
        EXPECT_EQ(ticked(), c.ticked);
        delete m_window.data();
    }
}

TEST_F(WindowNWNBuildTest, OpeningStoresNothing)
{
    KestinPreferences& prefs = App::kestinPreferences();
    prefs.KestinSetNWNLaunchCore(QStringLiteral("3"));
    prefs.KestinSetNWNLaunchPlayerFolder(QStringLiteral("/somewhere/player/"));
    // Two settings are involved: the window takes the tick from the launch core, here 3, but a
    // click on a box stores the TS core, here 1. If the tick set on opening were treated like a
    // click, the TS core would become 3, which the last line of the test rules out.
    prefs.KestinSetNWNTSCore(QStringLiteral("1"));
    // Removed after the three setters, as each of them writes the file. The settings are still
    // held in memory, so the window finds them although the file is gone.
    ASSERT_TRUE(QFile::remove(prefsFile()));
    open();
    EXPECT_EQ(control<QLineEdit>("FieldPlayerFolder")->text(), QStringLiteral("/somewhere/player/"));
    EXPECT_EQ(ticked(), (QList<int>{3}));
    EXPECT_FALSE(QFileInfo::exists(prefsFile()));
    EXPECT_EQ(prefs.KestinGetNWNTSCore(), QStringLiteral("1"));
}

TEST_F(WindowNWNBuildTest, TickingStoresTheCoreAndUntickingStoresNothing)
{
    App::kestinPreferences().KestinSetNWNLaunchCore(QStringLiteral("1"));
    open();
    // Box 1 is ticked from the setting; the click on box 3 must also untick it, since the boxes
    // exclude each other.
    m_window->Checkbox_TSCore(3)->click();
    EXPECT_EQ(ticked(), (QList<int>{3}));
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNTSCore(), QStringLiteral("3"));
    // The 2 is stored behind the window's back as a marker. If unticking box 3 stored anything, be
    // it 0 or 3, the marker would be overwritten.
    App::kestinPreferences().KestinSetNWNTSCore(QStringLiteral("2"));
    m_window->Checkbox_TSCore(3)->click();
    EXPECT_EQ(ticked(), QList<int>{});
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNTSCore(), QStringLiteral("2"));
    EXPECT_EQ(m_window->GetSelectedTSCore(), 0);

    // The count drops while the window is open. Asking for core 4 now ticks box 2, so the limit is
    // worked out at the call and not remembered from the opening. With 0 all ticks are taken away.
    machine.count = 2;
    m_window->SetSelectedTSCore(4);
    EXPECT_EQ(ticked(), (QList<int>{2}));
    m_window->SetSelectedTSCore(0);
    EXPECT_EQ(ticked(), QList<int>{});
}

TEST_F(WindowNWNBuildTest, PlayerFolderFieldStoresEveryText)
{
    open();
    auto* field = control<QLineEdit>("FieldPlayerFolder");
    QTest::keyClicks(field, QStringLiteral("/p"));
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchPlayerFolder(), QStringLiteral("/p"));
    // An empty text is stored like any other, so clearing the field also clears the setting.
    field->clear();
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchPlayerFolder(), QString());

    QDir().mkpath(root() + QStringLiteral("chosen"));
    // The answer is queued before the click, because the chooser takes it at once. Only the
    // beginning of the stored path is compared, so a closing slash makes no difference, but field
    // and setting must agree exactly.
    ScriptedDialogService::installed().answer(QVariant(root() + QStringLiteral("chosen")));
    control<QPushButton>("Bevel_SelectPlayerFolder")->click();
    EXPECT_TRUE(App::kestinPreferences().KestinGetNWNLaunchPlayerFolder().startsWith(root() + QStringLiteral("chosen")));
    EXPECT_EQ(field->text(), App::kestinPreferences().KestinGetNWNLaunchPlayerFolder());
}

// ---- Compile ------------------------------------------------------------------

class WindowNWNBuildCompileTest : public WindowNWNBuildTest {
protected:
    void SetUp() override
    {
        WindowNWNBuildTest::SetUp();
        registerDocumentWindowClasses();
        // The compiler is a stub that is never run, since the process runner is a fake. The file
        // and its execute permission are there so that the window finds a compiler it can name in
        // its request.
        compiler = writeFile(QStringLiteral("Application/Tools/NWNScriptCompiler"), "#!/bin/sh\n");
        QFile::setPermissions(compiler, QFile::permissions(compiler) | QFile::ExeOwner);
        QDir().mkpath(root() + QStringLiteral("main player"));
    }
    QString compiler;
    FakeProcessRunner runner;
    ScopedService<ProcessRunner> m_runnerGuard{&runner, Services::setProcesses, Services::installedProcesses};
    // The first argument is empty, so no call for showing tools is installed. The second stands
    // for the main window's player folder. It reads root() when it is called and not when this
    // member is built, which matters because the root is set up only later, in SetUp.
    ScopedToolWindows m_tools{{}, [this] { return FolderItem(root() + QStringLiteral("main player")); }};
};

TEST_F(WindowNWNBuildCompileTest, CompilerArgumentsFollowTheGameAndSettings)
{
    const QString nss = QDir::cleanPath(QStringLiteral(WG_REALDATA_DIR) + QStringLiteral("/nss"));
    if (!QFileInfo(nss).isDir())
        GTEST_SKIP() << "no real script folder";
    struct Case {
        const char* game;
        const char* librarySetting;  ///< under the root; "" for none
        bool passed;
    };
    QDir().mkpath(root() + QStringLiteral("kvr lib"));
    // Taken before any compile and compared at the end. The comparison covers the names in the
    // folder, hidden ones included, and not the contents of the files.
    const QStringList realFiles = QDir(nss).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The library is passed on only if a folder is set and exists: the first row has none, the
    // second has one, and the third names a folder that was never made, so "-i" must be missing
    // although the setting is filled.
    for (const Case c : {Case{"NWN2", "", false}, Case{"NWN1", "kvr lib/", true}, Case{"NWN2", "no such lib/", false}}) {
        SCOPED_TRACE(c.game);
        SCOPED_TRACE(c.librarySetting);
        NeverwinterFunctions::SetSelectedNWNGameVersion(QString::fromLatin1(c.game));
        const QString setting = QString::fromLatin1(c.librarySetting);
        App::kestinPreferences().KestinSetFolderKVRLibrary(setting.isEmpty() ? QString() : root() + setting);
        // This window's own field names another folder: the main window's wins.
        App::kestinPreferences().KestinSetNWNLaunchPlayerFolder(root());
        open();
        // The runner lives through all rounds and keeps its requests, so the new one is recognised
        // by the count growing by exactly one.
        const qsizetype before = runner.requests().size();
        ScriptedDialogService::installed().answer(QVariant(nss));
        control<QPushButton>("Bevel_compilefolder")->click();
        ASSERT_EQ(runner.requests().size(), before + 1);
        const ProcessRequest request = runner.requests().last();
        EXPECT_EQ(request.program, compiler);
        EXPECT_TRUE(request.workingDirectory.startsWith(nss)) << request.workingDirectory.toStdString();
        const QStringList& args = request.arguments;
        EXPECT_EQ(args.first(), QStringLiteral("-cloey"));  // debugging always on
        // The switch "-1" must be there for NWN1 and must be missing for NWN2.
        EXPECT_EQ(args.contains(QStringLiteral("-1")), QString::fromLatin1(c.game) == u"NWN1");
        const qsizetype h = args.indexOf(QStringLiteral("-h"));
        ASSERT_GE(h, 0);
        // The folder is the argument right after its switch. Both "main player" and "kvr lib" have
        // a blank in their names, so finding the name whole in one argument also shows that paths
        // are not split or quoted.
        EXPECT_TRUE(args[h + 1].startsWith(root() + QStringLiteral("main player"))) << args[h + 1].toStdString();
        const qsizetype i = args.indexOf(QStringLiteral("-i"));
        EXPECT_EQ(i >= 0, c.passed);
        if (i >= 0) {
            EXPECT_TRUE(args[i + 1].startsWith(root() + QStringLiteral("kvr lib"))) << args[i + 1].toStdString();
        }
        // The pattern is handed over as it stands: no shell is involved that would turn *.nss into
        // file names.
        EXPECT_TRUE(args.last().endsWith(QStringLiteral("*.nss")));
        delete m_window.data();
    }
    // The real scripts are only read.
    EXPECT_EQ(QDir(nss).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), realFiles);
}

TEST_F(WindowNWNBuildCompileTest, CancelledChooserRunsNothing)
{
    open();
    // No answer is queued for this click, which counts as cancelling the chooser. The second click
    // gets a folder that does not exist. Both end quietly: no compiler is started and no message
    // is set.
    control<QPushButton>("Bevel_compilefolder")->click();
    ScriptedDialogService::installed().answer(QVariant(root() + QStringLiteral("gone")));
    control<QPushButton>("Bevel_compilefolder")->click();
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_EQ(message(), QString());
}

// ---- Folder openers -----------------------------------------------------------

TEST_F(WindowNWNBuildTest, SecondGameOpenersWithATypedFolderThatDoesNotExist)
{
    // The default player folder exists while the typed one does not. The openers in the table must
    // report the typed folder and not quietly turn to the default, which only the override opener
    // does further down.
    QDir().mkpath(root() + QStringLiteral("Documents/Neverwinter Nights 2"));
    App::kestinPreferences().KestinSetNWNLaunchPlayerFolder(root() + QStringLiteral("missing/"));
    open();
    struct Case {
        const char* button;
        const char* message;
    };
    const Case cases[] = {
        {"Bevel_OpenFolderHak", "Chosen Player Home Folder was not found"},
        {"Bevel_OpenFolderUI", "Chosen Player Home Folder was not found"},
        {"Bevel_OpenFolderTlkFolder", "Chosen TLK Folder was not found"},
        {"Bevel_OpenFolderToolsetPlugins", "Chosen Toolset Folder was not found"},
        {"Bevel_OpenFolderInput", "Input Folder was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(message(), QString::fromLatin1(c.message));
        EXPECT_TRUE(control<QLabel>("sMessage")->isVisible());
    }
    // The Input folder is reported as missing and is not made on the way.
    EXPECT_FALSE(QFileInfo::exists(SpecialFolders::ApplicationFolder() + QStringLiteral("Input")));
    EXPECT_TRUE(m_opener.folders().isEmpty());
    // The override opener falls back to the default player folder and makes "Override".
    control<QPushButton>("Bevel_OpenFolderOverride")->click();
    const QString overrideFolder = root() + QStringLiteral("Documents/Neverwinter Nights 2/Override");
    EXPECT_TRUE(QFileInfo(overrideFolder).isDir());
    ASSERT_EQ(m_opener.folders().size(), 1);
    EXPECT_TRUE(m_opener.folders().first().startsWith(overrideFolder));
    EXPECT_EQ(message(), QStringLiteral("Input Folder was not found"));  // a successful open leaves the message
}

TEST_F(WindowNWNBuildTest, SecondGameOpenersOnAnExistingPlayerFolder)
{
    QDir().mkpath(root() + QStringLiteral("player/hak"));
    App::kestinPreferences().KestinSetNWNLaunchPlayerFolder(root() + QStringLiteral("player/"));
    open();
    // Only hak exists in the player folder. The user interface and TLK folders are reported as
    // missing, while the toolset's plugin folder is created together with its parent and then
    // opened. That is why the count of opened folders goes from 1 to 2 over four clicks.
    control<QPushButton>("Bevel_OpenFolderHak")->click();
    ASSERT_EQ(m_opener.folders().size(), 1);
    EXPECT_TRUE(m_opener.folders().first().startsWith(root() + QStringLiteral("player/hak")));
    control<QPushButton>("Bevel_OpenFolderUI")->click();
    EXPECT_EQ(message(), QStringLiteral("NWN2 User Interface Folder was not found"));
    control<QPushButton>("Bevel_OpenFolderTlkFolder")->click();
    EXPECT_EQ(message(), QStringLiteral("NWN2 TLK Folder was not found"));
    control<QPushButton>("Bevel_OpenFolderToolsetPlugins")->click();
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("player/NWN2Toolset/Plugins")).isDir());
    ASSERT_EQ(m_opener.folders().size(), 2);
    EXPECT_TRUE(m_opener.folders().last().startsWith(root() + QStringLiteral("player/NWN2Toolset/Plugins")));
    // The folder is taken away while the window stays open. The next click must notice it, so the
    // result of the first click may not be kept. rmdir works here because hak is empty.
    QDir().rmdir(root() + QStringLiteral("player/hak"));
    control<QPushButton>("Bevel_OpenFolderHak")->click();
    EXPECT_EQ(message(), QStringLiteral("NWN2 Hak Folder was not found"));
}

// The toolset's folders are made when missing; one that cannot be made (a
// file in its place) says why, and no folder is opened.
TEST_F(WindowNWNBuildTest, AToolsetFolderThatCannotBeMadeSaysWhy)
{
    App::kestinPreferences().KestinSetNWNLaunchPlayerFolder(root() + QStringLiteral("player/"));
    // A plain file is put where a folder is needed, first at NWN2Toolset itself and then one level
    // down at Plugins. The message names the level that failed, followed by the full path and the
    // reason.
    const struct {
        const char* inTheWay;
        const char* shown;
        const char* folder;
    } cases[] = {
        {"player/NWN2Toolset", "NWN2 Toolset Folder was not found", "player/NWN2Toolset"},
        {"player/NWN2Toolset/Plugins", "NWN2 Toolset Plugins Folder was not found", "player/NWN2Toolset/Plugins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inTheWay);
        // The first round leaves a file called NWN2Toolset. The second needs a folder of that name
        // with a file Plugins in it, so everything below the player folder is cleared before the
        // file is written.
        QDir(root() + QStringLiteral("player")).removeRecursively();
        writeFile(QString::fromLatin1(c.inTheWay), "in the way");
        delete m_window.data();
        open();
        // The opener keeps its list over both rounds, so the count is compared with the one from
        // just before the click.
        const qsizetype opened = m_opener.folders().size();
        control<QPushButton>("Bevel_OpenFolderToolsetPlugins")->click();
        EXPECT_EQ(m_opener.folders().size(), opened);
        EXPECT_EQ(message(), QString::fromLatin1(c.shown) + QStringLiteral(" (the folder ") + root() +
                                 QString::fromLatin1(c.folder) +
                                 QStringLiteral(" could not be made: something that is no folder has that name)"));
    }
}

TEST_F(WindowNWNBuildTest, FirstGameOpeners)
{
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    open();
    struct Case {
        const char* button;
        const char* message;
    };
    // With no game found the messages differ by opener, because hak and user interface are looked
    // for in the application folder and the TLK in the player folder. The plugin opener has one
    // fixed answer for this game.
    const Case noGame[] = {
        {"Bevel_OpenFolderOverride", "Chosen Player Override Folder was not found"},
        {"Bevel_OpenFolderHak", "NWN1 Application Folder was not found"},
        {"Bevel_OpenFolderUI", "NWN1 Application Folder was not found"},
        {"Bevel_OpenFolderTlkFolder", "NWN1 Player Folder was not found"},
        {"Bevel_OpenFolderToolsetPlugins", "NWN1 Does not have a Toolet Plugin Folder ( yet )"},
    };
    for (const Case& c : noGame) {
        SCOPED_TRACE(c.button);
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(message(), QString::fromLatin1(c.message));
    }
    // From here on the game exists, but with a hak folder only. The user interface and TLK openers
    // now get one step further and name the folder itself as missing instead of the one above it.
    QDir().mkpath(root() + QStringLiteral("Applications/Neverwinter Nights/hak"));
    const Case withGame[] = {
        {"Bevel_OpenFolderOverride", "Chosen Player Override Folder was not found"},
        {"Bevel_OpenFolderUI", "NWN1 User Interface Folder was not found"},
        {"Bevel_OpenFolderTlkFolder", "NWN1 TLK Folder was not found"},
    };
    for (const Case& c : withGame) {
        SCOPED_TRACE(c.button);
        control<QPushButton>(c.button)->click();
        EXPECT_EQ(message(), QString::fromLatin1(c.message));
    }
    // For the first game the override folder is only looked for. The second game's opener, in
    // contrast, makes it when it is missing.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Applications/Neverwinter Nights/Override")));
    control<QPushButton>("Bevel_OpenFolderHak")->click();
    ASSERT_EQ(m_opener.folders().size(), 1);
    EXPECT_TRUE(m_opener.folders().first().startsWith(root() + QStringLiteral("Applications/Neverwinter Nights/hak")));
}

// ---- Tools, links, close --------------------------------------------------------

TEST_F(WindowNWNBuildTest, ToolLaunchersOpenByNameAndToolsetIsWindowsOnly)
{
    // Declared outside the block because the installed call writes into it by reference and the
    // list is read after that call has been taken away again. The end of the block matters for the
    // last part of this test, where no call may be installed.
    QStringList shown;
    {
        const ScopedToolWindows tools([&shown](const QString& name) { shown << name; }, {});
        open();
        control<QPushButton>("BevelButton1")->click();
        control<QPushButton>("Bevel_toolset11")->click();
        control<QPushButton>("Bevel_toolset111")->click();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("FileInformationShow"), QStringLiteral("WindCompareFolders"),
                                  QStringLiteral("WindProcessUpdateFolder")}));
    // No second game is found yet, so the toolset counts as a Windows program. The second click
    // must leave the same message, not a longer one.
    control<QPushButton>("Bevel_toolset")->click();
    control<QPushButton>("Bevel_toolset")->click();
    EXPECT_EQ(message(), QStringLiteral("Feature only works in Windows at this moment in time"));

    // The second game under Wine: its toolset starts through wine in the game's folder.
    const QString game = QStringLiteral("Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/");
    // The steps show the order of the checks. With nwn2main.exe the game is found and its launcher
    // is missing; with the launcher there, wine is missing; with an executable bin/wine the
    // program is started. Each message appears only when the step before it has been met.
    writeFile(game + QStringLiteral("nwn2main.exe"), "MZ");
    control<QPushButton>("Bevel_toolset")->click();
    EXPECT_EQ(message(), QStringLiteral("Program does not exist: ") + root() + game +
                             QStringLiteral("NWN2ToolsetLauncher.exe"));
    writeFile(game + QStringLiteral("NWN2ToolsetLauncher.exe"), "MZ");
    {
        FakeProcessRunner runner;
        const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
        control<QPushButton>("Bevel_toolset")->click();
        EXPECT_TRUE(message().startsWith(QStringLiteral("wine was not found")));
        const QString wine = writeFile(QStringLiteral("bin/wine"), "#!/bin/sh\n");
        ASSERT_TRUE(QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        control<QPushButton>("Bevel_toolset")->click();
        // One request in all: the click made while wine was missing must not have reached the
        // runner.
        ASSERT_EQ(runner.requests().size(), 1);
        EXPECT_EQ(runner.requests().first().program, wine);
        EXPECT_EQ(runner.requests().first().arguments, QStringList{QStringLiteral("NWN2ToolsetLauncher.exe")});
        EXPECT_EQ(runner.requests().first().workingDirectory, QDir::cleanPath(root() + game));
        // The prefix is the folder that holds drive_c, worked out from where the game was found,
        // so the toolset runs in the same Wine installation as its game.
        EXPECT_EQ(runner.requests().first().environment,
                  QStringList{QStringLiteral("WINEPREFIX=") + root() + QStringLiteral("Home/.wine")});
    }

    // Without an installed call the compare window is shown directly, and reused.
    control<QPushButton>("Bevel_toolset11")->click();
    QPointer<WindCompareFolders> first = WindCompareFolders::instance();
    // The fixture does not own the compare window. A second click must give the same object, and
    // the test deletes it at the end so that no later test finds an instance.
    ASSERT_FALSE(first.isNull());
    control<QPushButton>("Bevel_toolset11")->click();
    EXPECT_EQ(WindCompareFolders::instance(), first.data());
    delete first.data();
}

TEST_F(WindowNWNBuildTest, ToolsetStartsOnlyForTheSecondGame)
{
    // The second game under Wine with its toolset, and wine to start it.
    const QString game = QStringLiteral("Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/");
    writeFile(game + QStringLiteral("nwn2main.exe"), "MZ");
    writeFile(game + QStringLiteral("NWN2ToolsetLauncher.exe"), "MZ");
    const QString wine = writeFile(QStringLiteral("bin/wine"), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    open();
    auto* toolset = control<QPushButton>("Bevel_toolset");

    // The first game chosen: its toolset is a Windows program, and the
    // second game's is not its own.
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    QTest::mouseClick(toolset, Qt::LeftButton);
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_TRUE(control<QLabel>("sMessage")->isVisible());
    EXPECT_EQ(message(), QStringLiteral("Feature only works in Windows at this moment in time"));

    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    QTest::mouseClick(toolset, Qt::LeftButton);
    ASSERT_EQ(runner.requests().size(), 1);
    EXPECT_EQ(runner.requests().first().arguments, QStringList{QStringLiteral("NWN2ToolsetLauncher.exe")});
}

TEST_F(WindowNWNBuildTest, FolderChoosersOfGameFoldersListDotFolders)
{
    open();
    // No answers are queued, so both choosers are cancelled and leave nothing but the recorded
    // questions.
    QTest::mouseClick(control<QPushButton>("Bevel_SelectPlayerFolder"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>("Bevel_compilefolder"), Qt::LeftButton);
    const QList<ScriptedDialogService::Question> asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 2);
    for (const ScriptedDialogService::Question& question : asked) {
        EXPECT_EQ(question.kind, QStringLiteral("folder"));
        // A game can lie below a folder whose name begins with a dot, such as .wine, and a chooser
        // that hides those would give no way to reach it.
        EXPECT_TRUE(question.showHidden);
    }
}

TEST_F(WindowNWNBuildTest, LayoutAndScreenshots)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Building Tools"));
    EXPECT_FALSE(control<QLabel>("sMessage")->isVisible());
    const QString folder = QFileInfo(QStringLiteral(WG_FAKE_PROGRAM)).absolutePath();
    const QPixmap shot = m_window->grab();
    EXPECT_EQ(shot.size(), QSize(600, 400));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/WindowNWNBuild.png")));
    auto* community = WindowNWNCommunity::showSingle();
    EXPECT_EQ(community->size(), QSize(600, 400));
    // Equal minimum and maximum sizes are how Qt fixes the size of a window.
    EXPECT_EQ(community->minimumSize(), community->maximumSize());  // not resizable
    EXPECT_TRUE(community->grab().save(folder + QStringLiteral("/WindowNWNCommunity.png")));
    // TearDown deletes only the build window, so the community window has to go here. Otherwise
    // showSingle() would hand the same one to the next test.
    delete community;
}

TEST_F(WindowNWNBuildTest, OpenFileDialogs)
{
    open();
    control<QPushButton>("Bevel_toolset12")->click();
    control<QPushButton>("Bevel_toolset1")->click();
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].kind, QStringLiteral("open"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Select a Hak, Module, Erf or Save file to Open"));
    EXPECT_EQ(asked[1].kind, QStringLiteral("open"));
}

TEST_F(WindowNWNBuildTest, LinksAndClose)
{
    // The opener only records addresses, so nothing has to listen at these; they are chosen to be
    // recognised in the results.
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, QStringLiteral("http://127.0.0.1:9/api/"));
    ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, QStringLiteral("http://127.0.0.1:9/old/"));
    open();
    EXPECT_FALSE(control<QPushButton>("Bevel_Community112121")->isEnabled());
    // The button is disabled and click() would do nothing, so its action is called directly.
    // Together with the four clicks this makes five addresses, with this one at index 0 and the
    // others following in the order of the list.
    m_window->Bevel_Community112121_Action();
    for (const char* name : {"Bevel_Community11121", "Bevel_Community11", "Bevel_Community11213", "Bevel_Community1114"})
        control<QPushButton>(name)->click();
    // Cleared before the first ASSERT that follows: the overrides are static, this fixture's
    // TearDown leaves them alone, and an ASSERT that fails ends the test at once.
    ServiceAddresses::clearOverrides();
    ASSERT_EQ(m_opener.urls().size(), 5);
    EXPECT_EQ(m_opener.urls()[0].toString(), QStringLiteral("http://127.0.0.1:9/api/?service=kvr"));
    EXPECT_TRUE(m_opener.urls()[2].path().endsWith(QStringLiteral("/irc")));
    EXPECT_EQ(m_opener.urls()[3].toString(), QStringLiteral("http://127.0.0.1:9/old/View.php?view=NWN2PlugIns.List"));
    QPointer<WindowNWNBuild> window = m_window;
    // As the deletion comes from the event loop, the pointer is watched for up to two seconds
    // instead of being checked right after the call.
    EXPECT_FALSE(m_window->_FileClose_Action());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

TEST_F(WindowNWNBuildTest, CommunityWindowOpensNineteenAddresses)
{
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, QStringLiteral("http://127.0.0.1:9/api/"));
    auto* community = WindowNWNCommunity::showSingle();
    // A second call must return the window that is already there and not build another.
    EXPECT_EQ(WindowNWNCommunity::showSingle(), community);
    EXPECT_EQ(community->windowTitle(), QStringLiteral("Community Links"));
    const QList<QPushButton*> buttons = community->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 19);
    for (QPushButton* button : buttons)
        button->click();
    ServiceAddresses::clearOverrides();
    ASSERT_EQ(m_opener.urls().size(), 19);
    // The count of 19 alone would also be reached if two buttons opened the same address. The set
    // drops doubles, so its size shows that every button has an address of its own.
    QSet<QString> distinct;
    for (const QUrl& url : m_opener.urls()) {
        EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
        distinct.insert(url.toString());
    }
    EXPECT_EQ(distinct.size(), 19);
    EXPECT_TRUE(distinct.contains(QStringLiteral("http://127.0.0.1:9/api/?service=buynwn1")));
    EXPECT_TRUE(distinct.contains(QStringLiteral("http://127.0.0.1:9/api/?service=buynwn2")));
    // The text names no game although NWN2 is selected, unlike the button of the same name in the
    // configuration window. The addresses for both games are opened from this one window.
    EXPECT_TRUE(community->findChild<QPushButton*>(QStringLiteral("Bevel_BuyGame"))->text() == u"Buy Game");
    delete community;
}

} // namespace
} // namespace wg
