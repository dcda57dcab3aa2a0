#include "editors/ServerCFGBindings.h"

#include <array>

namespace wg::ServerCFGBindings {

namespace {

using Kind = ServerCFGBinding::Kind;

constexpr QStringView kInstalledPlugins = u"InstalledPlugins";
constexpr QStringView kBugFix = u"xp_bugfixl.ini";  // the plug-in's own spelling, "l" included
constexpr QStringView kScriptEngine = u"AuroraServerNWScript.ini";
constexpr QStringView kFix = u"xp_fix.ini";

constexpr ServerCFGBinding text(QStringView control, QStringView section, QStringView key, QStringView fallback = {})
{
    return {control, Kind::Text, section, key, fallback, false};
}

constexpr ServerCFGBinding box(QStringView control, QStringView section, QStringView key, QStringView fallback,
                               bool inverted = false)
{
    return {control, Kind::Box, section, key, fallback, inverted};
}

constexpr std::array kBindings{
    // Window surface
    text(u"fieldServerName", kServerOptions, u"Server Name", u"YourServerName"),
    text(u"fieldMaxPlayers", kServerOptions, u"Max Players", u"15"),
    text(u"fieldMinCharLevel", kServerOptions, u"MinCharLevel", u"1"),
    text(u"fieldMaxCharLevel", kServerOptions, u"MaxCharLevel", u"30"),
    // Its handler also keeps "nwnx.ini" / "gamespyPort" equal to it.
    text(u"fieldGamePort", kServerOptions, u"Game Port", u"5121"),
    text(u"fieldServerAdminPassword", kServerOptions, u"ServerAdminPassword"),
    text(u"fieldDMPassword", kServerOptions, u"DMPassword"),
    text(u"fieldPlayerPassword", kServerOptions, u"PlayerPassword"),
    // AutoDownloader
    text(u"fieldInfoURL", kServerOptions, u"InfoURL"),
    text(u"fieldNewsURL", kServerOptions, u"NewsURL"),
    text(u"fieldRulesURL", kServerOptions, u"RulesURL"),
    text(u"fieldAdminEmail", kServerOptions, u"AdminEmail"),
    text(u"fieldClientCachePassphrase", kServerOptions, u"ClientCachePassphrase"),
    text(u"fieldPWCURL", kServerOptions, u"PWCURL", u"http://www.yourserver.example/downloadpath"),
    // Server Management
    text(u"fieldAutoSaveInterval", kServerOptions, u"Auto Save Interval", u"0"),
    text(u"fieldServerDownTimer", kServerOptions, u"ServerDownTimer", u"180"),
    text(u"field2DACacheSize", kServerOptions, u"2DA Cache Size", u"10"),
    text(u"nwn2temp", kNWNX, u"nwn2temp"),
    text(u"restartCmd", kNWNX, u"restartCmd"),
    text(u"gracefulShutdownTimeout", kNWNX, u"gracefulShutdownTimeout", u"10"),
    text(u"gracefulShutdownMessage", kNWNX, u"gracefulShutdownMessage", u"Server is shutting down NOW!"),
    text(u"gracefulShutdownMessageWait", kNWNX, u"gracefulShutdownMessageWait", u"5"),
    text(u"initTimeout", kNWNX, u"initTimeout", u"30000"),
    text(u"restartDelay", kNWNX, u"restartDelay", u"5"),
    text(u"gamespyInterval", kNWNX, u"gamespyInterval", u"30"),
    text(u"gamespyTolerance", kNWNX, u"gamespyTolerance", u"4"),
    text(u"gamespyDelay", kNWNX, u"gamespyDelay", u"30"),
    // Logging
    text(u"crashDumpDir", kNWNX, u"crashDumpDir"),
    text(u"logPacketDir", kNWNX, u"logPacketDir"),
    // Plugins
    text(u"fieldGameObjUpdateTime", kBugFix, u"GameObjUpdateTime", u"300000"),
    text(u"fieldMinScriptSizeToJIT", kScriptEngine, u"MinScriptSizeToJIT", u"1024"),
    text(u"fieldMinFreeMemoryToJIT", kScriptEngine, u"MinFreeMemoryToJIT", u"268435456"),
    text(u"fieldserver", kMySQL, u"server", u"127.0.0.1"),
    text(u"fielduser", kMySQL, u"user", u"root"),
    text(u"fieldpassword", kMySQL, u"password"),
    text(u"fieldschema", kMySQL, u"schema"),
    text(u"fieldport", kMySQL, u"port", u"3306"),
    text(u"fieldsqlitefile", kSQLite, u"file"),

    // Window surface
    box(u"CBMPEnabled", kServerOptions, u"MPEnabled", u"1"),
    box(u"CBGameSpyEnabled", kServerOptions, u"GameSpy Enabled", u"1"),
    // AutoDownloader
    box(u"CBClientSyncRequired", kServerOptions, u"ClientSyncRequired", u"1"),
    // Play Options
    box(u"CBDisableClientOverride", kServerOptions, u"DisableClientOverride", u"1"),
    box(u"CBDisableClientCustomUI", kServerOptions, u"DisableClientCustomUI", u"1"),
    box(u"CBDisableloginheal", kServerOptions, u"Disable log in heal", u"1"),
    box(u"CBHideChallengeRatingInExamine", kServerOptions, u"HideChallengeRatingInExamine", u"0"),
    box(u"CBHideEffectListInExamine", kServerOptions, u"HideEffectListInExamine", u"1"),
    box(u"CBOnePartyOnly", kServerOptions, u"One Party Only", u"0"),
    box(u"CBDisallowShouting", kServerOptions, u"Disallow Shouting", u"0"),
    box(u"CBShowDMJoinedMessage", kServerOptions, u"ShowDMJoinedMessage", u"0"),
    box(u"CBAllowLocalChars", kServerOptions, u"AllowLocalChars", u"0"),
    box(u"CBEnforceLegalCharacters", kServerOptions, u"Enforce Legal Characters", u"1"),
    box(u"CBItemLevelRestrictions", kServerOptions, u"ItemLevelRestrictions", u"1"),
    box(u"CBValidateCharacterOwnership", kServerOptions, u"Validate Character Ownership", u"1"),
    box(u"CBSuppressBaseServervault", kServerOptions, u"Suppress Base Servervault", u"0"),
    box(u"CBBackupSavedChars", kServerOptions, u"BackupSavedChars", u"0"),
    box(u"CBShowSearchSpam", kServerOptions, u"ShowSearchSpam", u"0"),
    box(u"CBPauseAndPlay", kServerOptions, u"PauseAndPlay", u"0"),
    box(u"CBPauseLoadingDuringCutscenes", kServerOptions, u"Pause Loading During Cutscenes", u"1"),
    box(u"CBEnableClientModuleCleanup", kServerOptions, u"EnableClientModuleCleanup", u"1"),
    box(u"CBEnableClientCampaignCleanup", kServerOptions, u"EnableClientCampaignCleanup", u"1"),
    box(u"CBCDBannedBehavior", kServerOptions, u"CD Banned Behavior", u"0"),
    // Server Management. The caption reads "Enable Autosave"; its handler
    // also shows or hides the interval.
    box(u"CBDisableAutoSave", kServerOptions, u"Disable AutoSave", u"0", true),
    box(u"CBReloadModuleWhenEmpty", kServerOptions, u"Reload Module When Empty", u"0"),
    box(u"CBprocessWatchdog", kNWNX, u"processWatchdog", u"1"),
    box(u"CBgamespyWatchdog", kNWNX, u"gamespyWatchdog", u"0"),
    box(u"CBnoGPFaultErrorBox", kNWNX, u"noGPFaultErrorBox", u"1"),
    // Logging
    box(u"CBScriptsPrintToScreen", kServerOptions, u"Scripts Print To Screen", u"0"),
    box(u"CBScriptsPrintToLog", kServerOptions, u"Scripts Print To Log", u"0"),
    // Plugins
    box(u"CBInstall_xpbugfix", kInstalledPlugins, u"xp_bugfix", u"0"),
    box(u"CBInstall_scriptengine", kInstalledPlugins, u"scriptengine", u"0"),
    box(u"CBInstall_xpfix", kInstalledPlugins, u"xp_fix", u"0"),
    box(u"CBInstall_xpsystem", kInstalledPlugins, u"xp_system", u"0"),
    box(u"CBInstall_xptime", kInstalledPlugins, u"xp_time", u"0"),
    box(u"CBInstall_xpprofiler", kInstalledPlugins, u"xp_profiler", u"0"),
    box(u"CBInstall_xpcraft", kInstalledPlugins, u"xp_craft", u"0"),
    box(u"CBInstall_xppickpocket", kInstalledPlugins, u"xp_pickpocket", u"0"),
    box(u"CBReplaceNetLayer", kBugFix, u"ReplaceNetLayer", u"1"),
    box(u"CBDisableServerCompression", kBugFix, u"DisableServerCompression", u"1"),
    box(u"CBUseReferenceVM", kScriptEngine, u"UseReferenceVM", u"0"),
    box(u"CBOptimizeIR", kScriptEngine, u"OptimizeIR", u"0"),
    box(u"CBLoadDebugSymbols", kScriptEngine, u"LoadDebugSymbols", u"1"),
    box(u"CBDodgeCapFix", kFix, u"DodgeCapFix", u"1"),
    box(u"CBAbilityCapFix", kFix, u"AbilityCapFix", u"1"),
};

bool same(const QString& value, QStringView word)
{
    return value.trimmed().compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const ServerCFGBinding> all() { return kBindings; }

const ServerCFGBinding* find(QStringView control)
{
    for (const ServerCFGBinding& row : kBindings) {
        if (row.control == control)
            return &row;
    }
    return nullptr;
}

QString databaseChoice(const QString& mySQLClass, const QString& sqliteClass)
{
    if (same(mySQLClass, u"SQL"))
        return QStringLiteral("MySQL");
    if (same(sqliteClass, u"SQL"))
        return QStringLiteral("SQLite");
    return QStringLiteral("None");
}

QString mySQLClassFor(const QString& choice)
{
    return same(choice, u"MySQL") ? QStringLiteral("SQL") : QStringLiteral("SQLoff");
}

QString sqliteClassFor(const QString& choice)
{
    return same(choice, u"SQLite") ? QStringLiteral("SQL") : QStringLiteral("SQLoff");
}

QString logLevelRow(const QString& level)
{
    const QString value = level.trimmed();
    if (value == u"0")
        return QStringLiteral("Nothing");
    if (value == u"2")
        return QStringLiteral("Everything");
    return QStringLiteral("Only Errors");
}

QString logLevelValue(const QString& row)
{
    if (same(row, u"Nothing"))
        return QStringLiteral("0");
    if (same(row, u"Everything"))
        return QStringLiteral("2");
    return QStringLiteral("1");
}

} // namespace wg::ServerCFGBindings
