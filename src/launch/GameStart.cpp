#include "launch/GameStart.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "gamesettings/NWN2IniManager.h"
#include "games/NeverwinterFunctions.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace wg {

QStringList GameStartPlan::arguments(bool secondGame, bool dungeonMaster) const
{
    QStringList result;
    if (dungeonMaster)
        result << QStringLiteral("-dmc");
    if (secondGame)
        result << homeArguments;
    result << selectionArguments;
    return result;
}

namespace GameStart {

bool isValidHost(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    QHostAddress address;
    if (address.setAddress(host))
        return true;
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    return name.match(host).hasMatch();
}

bool isValidPort(const QString& port)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(port).hasMatch())
        return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

namespace {

// The address's fields 1 to 4 split at ":"; an IPv6 host cannot travel in it.
QString field(const QStringList& fields, int number)
{
    return number <= fields.size() ? fields.at(number - 1) : QString();
}

QStringList selectionArguments(const GameStartChoice& choice)
{
    if (!choice.withSelection || choice.selectedAddress.isEmpty())
        return {};
    const QStringList fields = choice.selectedAddress.split(u':');
    const QString kind = field(fields, 1);
    const QString game = field(fields, 2);
    const QString third = field(fields, 3);
    if (kind == QLatin1String("PW") && !third.isEmpty() && !field(fields, 4).isEmpty()) {
        if (game == QLatin1String("NWN1") && choice.secondGame)
            return {};
        if (game == QLatin1String("NWN2") && !choice.secondGame)
            return {};
        const QString port = field(fields, 4);
        // The listing arrives over plain HTTP: only a well-formed host and port go along.
        if (!isValidHost(third) || !isValidPort(port))
            return {};
        return {QStringLiteral("+connect"), third + u':' + port};
    }
    if (kind == QLatin1String("MOD") && !choice.dungeonMaster && !third.isEmpty()) {
        if (game == QLatin1String("NWN1"))
            return {QStringLiteral("+LoadNewModule"), third};
        if (game == QLatin1String("NWN2"))
            return {QStringLiteral("-moduleTest"), third};
    }
    return {};
}

} // namespace

GameStartPlan plan(const GameStartChoice& choice)
{
    GameStartPlan result;
    const QString game = choice.secondGame ? QStringLiteral("NWN 2") : QStringLiteral("NWN 1");
    result.label = choice.dungeonMaster ? QStringLiteral("DM Client ") + game : game;
    result.bundleName = choice.secondGame ? QStringLiteral("Neverwinter Nights 2.app")
                                          : QStringLiteral("Neverwinter Nights.app");
    if (!choice.playerFolderText.isEmpty()) {
        result.playerFolder = KestinUtilities::StringToFolderItem(choice.playerFolderText, false);
        if (!result.playerFolder.isNull())
            result.homeArguments = {QStringLiteral("-home"), result.playerFolder.path()};
    }
    result.selectionArguments = selectionArguments(choice);
    return result;
}

FolderItem executable(const GameStartChoice& choice)
{
    if (!choice.secondGame)
        return choice.clientExtender && !choice.dungeonMaster ? NeverwinterFunctions::GetNWNCXExecutable()
                                                              : NeverwinterFunctions::GetNWN1Executable();
    return choice.clientExtender ? NeverwinterFunctions::GetClientExtenderExecutable()
                                 : NeverwinterFunctions::GetNWN2Executable();
}

GameInstallLayout::Start command(const GameStartChoice& choice, const QStringList& arguments)
{
    const bool extender = choice.secondGame ? choice.clientExtender : choice.clientExtender && !choice.dungeonMaster;
    if (extender) {
        GameInstallLayout::Start none;
        none.failure = QStringLiteral("Program does not exist");
        return none;
    }
    const GameInstallLayout layout =
        GameInstallLayout::detect(choice.secondGame ? QStringLiteral("NWN2") : QStringLiteral("NWN1"));
    QStringList given = arguments;
    // The Windows game reads its "-home" folder as a Windows path.
    if (layout.kind() == GameInstallLayout::Kind::Wine)
        for (qsizetype i = 0; i + 1 < given.size(); ++i)
            if (given.at(i) == QLatin1String("-home"))
                given[i + 1] = layout.windowsPath(given.at(i + 1));
    return layout.startOf(layout.program(), given);
}

FolderItem startingFolder(const GameStartChoice& choice)
{
    return choice.secondGame ? NeverwinterFunctions::GetNWN2AppFolder() : NeverwinterFunctions::GetNWN1AppFolder();
}

QString SetNWN2IniOptions(const IniOptions& options)
{
    return cascading(QStringLiteral("Wyrmgate.SetNWN2IniOptions"), [&]() -> QString {
        if (!App::kestinPreferences().GameAllowConfigModification(QStringLiteral("NWN2")))
            return {};
        const FolderItem nwnx = NeverwinterFunctions::GetWyrmgateNWNX4Dir(false);
        const FolderItem app = NeverwinterFunctions::GetNWN2AppFolder();
        FolderItem player = options.playerFolder;
        if (player.isNull())
            player = NeverwinterFunctions::GetNWN2DefaultPlayerFolder();
        const QString noFolder = QStringLiteral("Cannot set ini File since cannot yet find player folder");
        if (player.isNull())
            return noFolder;
        NWN2IniManager ini;
        ini.SetPlayerFolder(player);
        ini.SetAppFolder(app);
        ini.SetNWNxFolder(nwnx);
        if (!player.Exists() && !ini.CreateDefaultPlayerFolder())
            return noFolder;
        if (options.playOptions)
            ini.SetPlayerConfigFile(options.playerConfigFile);
        if (options.camera)
            ini.SetCameraConfigFile(options.cameraConfigFile);
        if (options.graphics)
            ini.SetGraphicsConfigFile(options.graphicsConfigFile);
        ini.ReadConfigFiles();
        if (options.playOptions)
            ini.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("FullScreen"),
                    options.fullScreen ? QStringLiteral("1") : QStringLiteral("0"));
        ini.SaveAll();
        return {};
    });
}

} // namespace GameStart
} // namespace wg
