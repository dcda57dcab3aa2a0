// The play panel's game starts: the argument list for each game, button and
// selection, and the listings that never reach the game.
#include "launch/GameStart.h"

#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace wg {
namespace {

QStringList argumentsOf(const GameStartChoice& choice)
{
    return GameStart::plan(choice).arguments(choice.secondGame, choice.dungeonMaster);
}

TEST(GameStartPlan, CommandLinesOfBothGamesAndAllButtons)
{
    const QString server = QStringLiteral("PW:NWN1:play.example.org:5121");
    const QString server2 = QStringLiteral("PW:NWN2:10.0.0.7:5121");
    const QString folder = QStringLiteral("/tmp/My Player");
    struct Case {
        const char* name;
        bool second;
        bool dm;
        bool withSelection;
        QString address;
        QString playerFolder;
        QStringList expected;
    };
    const Case cases[] = {
        {"first, nothing selected", false, false, false, server, QString(), {}},
        {"first, server", false, false, true, server, folder,
         {QStringLiteral("+connect"), QStringLiteral("play.example.org:5121")}},
        {"first, module", false, false, true, QStringLiteral("MOD:NWN1:My Module"), folder,
         {QStringLiteral("+LoadNewModule"), QStringLiteral("My Module")}},
        {"second, folder, nothing selected", true, false, false, server2, folder, {QStringLiteral("-home"), folder}},
        {"second, folder, server", true, false, true, server2, folder,
         {QStringLiteral("-home"), folder, QStringLiteral("+connect"), QStringLiteral("10.0.0.7:5121")}},
        {"second, folder, module", true, false, true, QStringLiteral("MOD:NWN2:Storm"), folder,
         {QStringLiteral("-home"), folder, QStringLiteral("-moduleTest"), QStringLiteral("Storm")}},
        {"second, no folder, nothing selected", true, false, true, QString(), QString(), {}},
        {"second, no folder, server", true, false, true, server2, QString(),
         {QStringLiteral("+connect"), QStringLiteral("10.0.0.7:5121")}},
        {"dm, first, nothing selected", false, true, false, QString(), folder, {QStringLiteral("-dmc")}},
        {"dm, first, server", false, true, true, server, QString(),
         {QStringLiteral("-dmc"), QStringLiteral("+connect"), QStringLiteral("play.example.org:5121")}},
        {"dm, second, folder", true, true, false, QString(), folder,
         {QStringLiteral("-dmc"), QStringLiteral("-home"), folder}},
        {"dm, second, folder, server", true, true, true, server2, folder,
         {QStringLiteral("-dmc"), QStringLiteral("-home"), folder, QStringLiteral("+connect"),
          QStringLiteral("10.0.0.7:5121")}},
        // Selections that add nothing, or something other than the chosen game's.
        {"server of the other game dropped", true, false, true, server, QString(), {}},
        {"first game's module while the second is chosen", true, false, true, QStringLiteral("MOD:NWN1:Keep"),
         QString(), {QStringLiteral("+LoadNewModule"), QStringLiteral("Keep")}},
        {"single player adds nothing", false, false, true, QStringLiteral("SP:NWN1:x:1"), QString(), {}},
        {"empty port", false, false, true, QStringLiteral("PW:NWN1:host:"), QString(), {}},
        {"dm ignores modules", false, true, true, QStringLiteral("MOD:NWN1:Keep"), QString(),
         {QStringLiteral("-dmc")}},
        {"unknown game's server", true, false, true, QStringLiteral("PW:NWN3:host.org:80"), QString(),
         {QStringLiteral("+connect"), QStringLiteral("host.org:80")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameStartChoice choice;
        choice.secondGame = c.second;
        choice.dungeonMaster = c.dm;
        choice.withSelection = c.withSelection;
        choice.selectedAddress = c.address;
        choice.playerFolderText = c.playerFolder;
        EXPECT_EQ(argumentsOf(choice), c.expected);
    }
}

TEST(GameStartPlan, LabelsAndBundles)
{
    GameStartChoice choice;
    EXPECT_EQ(GameStart::plan(choice).label, QStringLiteral("NWN 1"));
    EXPECT_EQ(GameStart::plan(choice).bundleName, QStringLiteral("Neverwinter Nights.app"));
    choice.dungeonMaster = true;
    EXPECT_EQ(GameStart::plan(choice).label, QStringLiteral("DM Client NWN 1"));
    choice.secondGame = true;
    EXPECT_EQ(GameStart::plan(choice).label, QStringLiteral("DM Client NWN 2"));
    EXPECT_EQ(GameStart::plan(choice).bundleName, QStringLiteral("Neverwinter Nights 2.app"));
    choice.dungeonMaster = false;
    EXPECT_EQ(GameStart::plan(choice).label, QStringLiteral("NWN 2"));
}

TEST(GameStartPlan, HostileHostsAndPortsNeverReachTheGame)
{
    const char* addresses[] = {
        "PW:NWN1:host;rm -rf ~:5121", "PW:NWN1:$(reboot):5121", "PW:NWN1:a b:5121", "PW:NWN1:host:51 21",
        "PW:NWN1:host:0",             "PW:NWN1:host:65536",     "PW:NWN1:host:-1",  "PW:NWN1:host:5121;x",
        "PW:NWN1:-dmc:5121",          "PW:NWN1:host:+1",        "PW:NWN1:host`id`:1",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        GameStartChoice choice;
        choice.withSelection = true;
        choice.selectedAddress = QString::fromLatin1(address);
        EXPECT_EQ(argumentsOf(choice), QStringList());
    }
    EXPECT_TRUE(GameStart::isValidHost(QStringLiteral("192.168.1.20")));
    EXPECT_TRUE(GameStart::isValidHost(QStringLiteral("nwn.example-host.org")));
    EXPECT_TRUE(GameStart::isValidPort(QStringLiteral("1")));
    EXPECT_TRUE(GameStart::isValidPort(QStringLiteral("65535")));
    EXPECT_FALSE(GameStart::isValidPort(QString()));
}

class GameStartIni : public TempRootTest {};

TEST_F(GameStartIni, MergesOnlyWhenAllowedAndMakesTheMissingPlayerFolder)
{
    GameStart::IniOptions options;
    options.playerFolder = FolderItem(root() + QStringLiteral("Players/Mine"));
    options.fullScreen = true;
    options.playOptions = true;
    ASSERT_TRUE(FolderItem(root() + QStringLiteral("Players")).CreateAsFolder());

    App::kestinPreferences().GameAllowConfigModification(QStringLiteral("NWN2"), false);
    EXPECT_EQ(GameStart::SetNWN2IniOptions(options), QString());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Players/Mine")));

    App::kestinPreferences().GameAllowConfigModification(QStringLiteral("NWN2"), true);
    EXPECT_EQ(GameStart::SetNWN2IniOptions(options), QString());
    QFile ini(root() + QStringLiteral("Players/Mine/nwn2.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("FullScreen=1"));

    // No player folder given and no default one: the merge says so.
    options.playerFolder = FolderItem();
    EXPECT_EQ(GameStart::SetNWN2IniOptions(options),
              QStringLiteral("Cannot set ini File since cannot yet find player folder"));
}

} // namespace
} // namespace wg
