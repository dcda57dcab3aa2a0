// Starting the detected game for real: a stub program stands in for each
// layout's game (and for "wine") under a temporary root, and records the
// arguments and the working folder it was started with.
#include "launch/GameStart.h"
#include "launch/Launcher.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

const QString kSteamNwn = u"Home/.local/share/Steam/steamapps/common/Neverwinter Nights/"_s;
const QString kWineNwn2 = u"Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"_s;

class GameStartCommand : public TempRootTest {
protected:
    // The stub's runs: the arguments of each, and its last working folder.
    struct Recorded {
        QStringList arguments;
        QString workingFolder;
    };
    Recorded waitForRun(const QString& stub) const
    {
        const QString cwd = stub + u".cwd.log"_s;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(cwd).size() > 0; }, 10000)) << stub.toStdString();
        Recorded recorded;
        QStringList lines = QString::fromUtf8(readFile(stub + u".argv.log"_s)).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty())
            lines.removeFirst(); // "--- name"
        recorded.arguments = lines;
        recorded.workingFolder = QString::fromUtf8(readFile(cwd)).trimmed();
        return recorded;
    }

    static GameInstallLayout::Start commandFor(const GameStartChoice& choice)
    {
        return GameStart::command(choice, GameStart::plan(choice).arguments(choice.secondGame, choice.dungeonMaster));
    }

    static void run(const GameInstallLayout::Start& start)
    {
        ASSERT_EQ(start.failure, QString());
        Launcher launcher;
        launcher.setApplication(FolderItem(start.program));
        launcher.setStartingDirectory(FolderItem(start.workingFolder));
        launcher.setParameters(start.arguments);
        launcher.setEnvironment(start.environment);
        launcher.Start();
        EXPECT_EQ(launcher.sResult, QString());
    }
};

TEST_F(GameStartCommand, EachLayoutStartsItsProgramInTheFolderItExpects)
{
    struct Case {
        const char* what;
        QString stub;          ///< the stub program, relative to the root
        QStringList files;     ///< the rest of the layout
        GameStartChoice choice;
        QStringList arguments;
        QString workingFolder; ///< relative to the root
    };
    GameStartChoice connect;
    connect.withSelection = true;
    connect.selectedAddress = u"PW:NWN1:play.example.org:5121"_s;
    GameStartChoice dungeonMaster;
    dungeonMaster.dungeonMaster = true;
    GameStartChoice module;
    module.withSelection = true;
    module.selectedAddress = u"MOD:NWN1:Chapter One"_s;
    const Case cases[] = {
        {"classic client", u"Home/nwn/nwmain"_s, {u"Home/nwn/chitin.key"_s}, connect,
         {u"+connect"_s, u"play.example.org:5121"_s}, u"Home/nwn"_s},
        {"classic client through its script", u"opt/nwn/nwn"_s, {u"opt/nwn/nwmain"_s, u"opt/nwn/chitin.key"_s}, module,
         {u"+LoadNewModule"_s, u"Chapter One"_s}, u"opt/nwn"_s},
        {"Enhanced Edition", kSteamNwn + u"bin/linux-x86/nwmain-linux"_s, {kSteamNwn + u"data/nwn_base.key"_s},
         dungeonMaster, {u"-dmc"_s}, kSteamNwn + u"bin/linux-x86"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& folder : {u"Home"_s, u"opt"_s})
            QDir(root() + folder).removeRecursively();
        const QString stub = installFakeProgram(c.stub);
        for (const QString& file : c.files)
            writeFile(file, "x");
        const GameInstallLayout::Start start = commandFor(c.choice);
        EXPECT_EQ(start.program, stub);
        EXPECT_TRUE(start.environment.isEmpty());
        run(start);
        const Recorded recorded = waitForRun(stub);
        EXPECT_EQ(recorded.arguments, c.arguments);
        EXPECT_EQ(recorded.workingFolder, QDir::cleanPath(root() + c.workingFolder));
    }
}

TEST_F(GameStartCommand, TheSecondGameRunsThroughWineInItsPrefix)
{
    const QString wine = installFakeProgram(u"bin/wine"_s);
    writeFile(kWineNwn2 + u"nwn2main.exe"_s, "MZ");
    const QString player = root() + u"Home/.wine/drive_c/users/me/Documents/Neverwinter Nights 2"_s;
    ASSERT_TRUE(QDir().mkpath(player));
    GameStartChoice choice;
    choice.secondGame = true;
    choice.playerFolderText = player;
    choice.withSelection = true;
    choice.selectedAddress = u"PW:NWN2:10.0.0.7:5121"_s;

    const GameInstallLayout::Start start = commandFor(choice);
    EXPECT_EQ(start.program, wine);
    EXPECT_EQ(start.environment, QStringList{u"WINEPREFIX="_s + root() + u"Home/.wine"_s});
    EXPECT_EQ(start.processName, u"nwn2main.exe"_s);
    run(start);
    const Recorded recorded = waitForRun(wine);
    // The Windows game reads its player folder as a path on its own C: drive.
    EXPECT_EQ(recorded.arguments, (QStringList{u"nwn2main.exe"_s, u"-home"_s,
                                               u"C:\\users\\me\\Documents\\Neverwinter Nights 2"_s, u"+connect"_s,
                                               u"10.0.0.7:5121"_s}));
    EXPECT_EQ(recorded.workingFolder, QDir::cleanPath(root() + kWineNwn2));
}

TEST_F(GameStartCommand, SteamsSecondGameStartsThroughSteamWithItsArguments)
{
    struct Case {
        const char* what;
        QString steamRoot;  ///< relative to the root
        QString stub;       ///< the program that starts Steam
        QStringList before; ///< its arguments before the game's
    };
    const Case cases[] = {
        {"Valve's or Debian's Steam", u"Home/.local/share/Steam"_s, u"bin/steam"_s,
         {u"-applaunch"_s, u"2738630"_s}},
        {"the Flatpak's Steam", u"Home/.var/app/com.valvesoftware.Steam/.local/share/Steam"_s, u"bin/flatpak"_s,
         {u"run"_s, u"com.valvesoftware.Steam"_s, u"-applaunch"_s, u"2738630"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root() + u"Home"_s).removeRecursively();
        QDir(root() + u"bin"_s).removeRecursively();
        const QString steamapps = c.steamRoot + u"/steamapps/"_s;
        writeFile(steamapps + u"appmanifest_2738630.acf"_s,
                  "\"AppState\"\n{\n\t\"appid\"\t\t\"2738630\"\n\t\"installdir\"\t\t\"NWN2 EE\"\n}\n");
        writeFile(steamapps + u"common/NWN2 EE/nwn2main.exe"_s, "MZ");
        const QString player = root() + steamapps + u"compatdata/2738630/pfx/drive_c/users/steamuser/Documents/"
                                                    u"Neverwinter Nights 2"_s;
        ASSERT_TRUE(QDir().mkpath(player));
        // A wine beside it must not touch Proton's prefix.
        const QString wine = installFakeProgram(u"bin/wine"_s);
        const QString stub = installFakeProgram(c.stub);
        GameStartChoice choice;
        choice.secondGame = true;
        choice.playerFolderText = player;
        choice.withSelection = true;
        choice.selectedAddress = u"PW:NWN2:10.0.0.7:5121"_s;

        const GameInstallLayout::Start start = commandFor(choice);
        EXPECT_EQ(start.program, stub);
        EXPECT_TRUE(start.environment.isEmpty()) << start.environment.join(u' ').toStdString();
        EXPECT_EQ(start.processName, u"nwn2main.exe"_s);
        run(start);
        const Recorded recorded = waitForRun(stub);
        // Proton's prefix is the game's C: drive.
        EXPECT_EQ(recorded.arguments, (c.before + QStringList{u"-home"_s,
                                                             u"C:\\users\\steamuser\\Documents\\Neverwinter Nights 2"_s,
                                                             u"+connect"_s, u"10.0.0.7:5121"_s}));
        EXPECT_FALSE(QFileInfo::exists(wine + u".argv.log"_s));
    }
}

TEST_F(GameStartCommand, FailuresNameThePathAndTheReason)
{
    GameStartChoice first;
    GameStartChoice second;
    second.secondGame = true;

    GameInstallLayout::Start start = commandFor(first);
    EXPECT_TRUE(start.failure.startsWith(u"Program does not exist: no Neverwinter Nights installation was found in "_s))
        << start.failure.toStdString();
    EXPECT_TRUE(start.failure.contains(root() + u"Home/nwn/"_s));
    EXPECT_TRUE(start.program.isEmpty());

    writeFile(u"Home/nwn/chitin.key"_s, "x");
    EXPECT_EQ(commandFor(first).failure, u"Program does not exist: "_s + root() + u"Home/nwn/nwmain"_s);

    const QString plain = writeFile(u"Home/nwn/nwmain"_s, "x");
    ASSERT_TRUE(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(commandFor(first).failure, plain + u" is not executable"_s);

    const QString exe = writeFile(kWineNwn2 + u"nwn2main.exe"_s, "MZ");
    EXPECT_EQ(commandFor(second).failure, u"wine was not found: it is needed to start "_s + exe +
                                              u". Install Wine (Debian's package \"wine\") so that \"wine\" is on "
                                              u"the PATH."_s);

    // Steam's game wants Steam, never wine; the Flatpak's wants flatpak.
    QDir(root() + u"Home/.wine"_s).removeRecursively();
    for (const QString& steamRoot :
         {u"Home/.local/share/Steam"_s, u"Home/.var/app/com.valvesoftware.Steam/.local/share/Steam"_s}) {
        writeFile(steamRoot + u"/steamapps/appmanifest_2760.acf"_s,
                  "\"AppState\" { \"appid\" \"2760\" \"installdir\" \"Neverwinter Nights 2\" }");
        const QString steamExe = writeFile(steamRoot + u"/steamapps/common/Neverwinter Nights 2/nwn2main.exe"_s, "MZ");
        const QString failure = commandFor(second).failure;
        if (steamRoot.startsWith(u"Home/.local"_s))
            EXPECT_EQ(failure, u"steam was not found: "_s + steamExe +
                                   u" was installed by Steam and starts through it. Install Steam so that \"steam\" "
                                   u"is on the PATH, or choose a copy of the game outside Steam in Preferences > "
                                   u"Folder Locations."_s);
        else
            EXPECT_EQ(failure, u"flatpak was not found: "_s + steamExe +
                                   u" was installed by the Flatpak of Steam and starts through it. Install Flatpak "
                                   u"so that \"flatpak\" is on the PATH."_s);
        QDir(root() + u"Home/.local"_s).removeRecursively();
    }

    // The client extender does not exist on this platform.
    second.clientExtender = true;
    EXPECT_EQ(commandFor(second).failure, u"Program does not exist"_s);
}

} // namespace
} // namespace wg
