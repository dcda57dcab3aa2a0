#include "preferences/KestinPreferences.h"

#include <QLocale>

#include <algorithm>

#include "foundation/KestinUtilities.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"
#include "preferences/PreferenceChanges.h"
#include "preferences/PreferenceSecrets.h"

// Every accessor is one line into the table below: key, kind and default of
// each setting side by side. Per-game keys come from gameKey().

namespace wg {

namespace {

struct TextKey {
    const char16_t* key;
    const char16_t* fallback;
};
struct BoolKey {
    const char16_t* key;
    bool fallback;
};
// A boolean kept as the text "TRUE" or "FALSE" (launch options and the like).
struct BoolTextKey {
    const char16_t* key;
    bool fallback;
};
// A stored path whose default is a special folder plus a relative part,
// built on each call so that it follows the (re-rootable) special folders.
struct PathKey {
    const char16_t* key;
    QString (*folder)();
    const char16_t* relative;
};
// Per-game keys: "Game" + game identifier + suffix. `locatesGame`: the game
// lookup reads it, so a write tells the windows that show the game.
struct GameTextKey {
    const char16_t* suffix;
    const char16_t* fallback;
    bool locatesGame = false;
};
struct GameBoolKey {
    const char16_t* suffix;
    bool fallback;
    bool locatesGame = false;
};

QString str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QString gameKey(const QString& game, const char16_t* suffix)
{
    return QStringLiteral("Game") + game + str(suffix);
}

QString pathDefault(const PathKey& k)
{
    const QString folder = k.folder();
    if (folder.isEmpty())
        throw NilObjectException(QStringLiteral("No special folder for the default of \"%1\"").arg(str(k.key)));
    return KestinUtilities::ConvertRealPathToStoredPath(
        folder + KestinUtilities::ConvertSlashesToPlatformSlashes(str(k.relative)));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// ---- The vocabulary: every key with its default -------------------------------
// clang-format off

constexpr TextKey kPlayerConfigSet{u"PlayerConfigSet", u"Default"};
constexpr TextKey kFolder2DAData{u"Folder2DAData", u"NWN21.11.12.95XP1"};
constexpr TextKey kSearchFindString{u"SearchFindString", u""};
constexpr TextKey kSearchReplaceString{u"SearchReplaceString", u""};
constexpr TextKey kFolderPathCustomTLK{u"FolderPathCustomTLK", u""};
constexpr TextKey kCustomTLKName{u"CustomTLKName", u"Custom"};
constexpr TextKey kServerConfigSet{u"ServerConfigSet", u"Default"};
constexpr TextKey kCameraConfigSet{u"CameraConfigSet", u"Default"};
constexpr TextKey kNWNLaunchAppName{u"NWNLaunchAppName", u"NWN2"};
constexpr TextKey kNWNLaunchCore{u"NWNLaunchCore", u"0"};
constexpr TextKey kNWNLaunchPlayerFolder{u"NWNLaunchPlayerFolder", u""};
constexpr TextKey kGameSpyIP{u"GameSpyIP", u"0.0.0.0"};
constexpr TextKey kFolderKVRLibrary{u"FolderKVRLibrary", u""};
constexpr TextKey kDevelopmentPhase{u"DevelopmentPhase", u"Final"};
constexpr TextKey kDistributionLanguage{u"DistributionLanguage", u"English"};
constexpr TextKey kNWNTSCore{u"NWNTSCore", u"0"};
constexpr TextKey kGraphicsConfigSet{u"GraphicsConfigSet", u"Default"};
constexpr TextKey kNWNLaunchModule{u"NWNLaunchModule", u""};
// Keys nothing else reads; kept as the file's vocabulary.
constexpr TextKey kMysql_dbName{u"mysql_dbName", u""};
constexpr TextKey kMysql_dbhost{u"mysql_dbhost", u"127.0.0.1"};
constexpr TextKey kMysql_dbusername{u"mysql_dbusername", u"root"};
constexpr TextKey kMysql_dbport{u"mysql_dbport", u""};
constexpr TextKey kMysql_dbsocket{u"mysql_dbsocket", u""};
constexpr TextKey kUser_userName{u"user_userName", u""};
constexpr TextKey kRealDB_realDBpath{u"realDB_realDBpath", u""};
constexpr TextKey kDatabaseEngine{u"DatabaseEngine", u""};
constexpr TextKey kFolderTemplate{u"FolderTemplate", u"/images/Templates/"};
constexpr TextKey kFolderRaw{u"FolderRaw", u"/images/content/rawuploads/"};
constexpr TextKey kBottomMargin{u"BottomMargin", u"50"};
constexpr TextKey kTopMargin{u"TopMargin", u"100"};
constexpr TextKey kInsideMargin{u"InsideMargin", u"55"};
constexpr TextKey kOutsideMargin{u"OutsideMargin", u"45"};
constexpr TextKey kHorzGap{u"HorzGap", u"17"};
constexpr TextKey kVertCardGap{u"VertCardGap", u"6"};
constexpr TextKey kVertGap{u"VertGap", u"20"};
constexpr TextKey kThumbnailScaling{u"ThumbnailScaling", u"50"};
constexpr TextKey kCatalogFile{u"CatalogFile", u"/images/Templates/PageTemplate.indd"};
constexpr TextKey kMasterPageEven{u"MasterPageEven", u"B-MasterLeft"};
constexpr TextKey kMasterPageOdd{u"MasterPageOdd", u"A-MasterRight"};
constexpr TextKey kPageHeight{u"PageHeight", u"1100"};
constexpr TextKey kPageWidth{u"PageWidth", u"850"};
constexpr TextKey kTwo2daSpacer{u"Two2daSpacer", u"Tab"};
constexpr TextKey kFolderPathSpells2DA{u"FolderPathSpells2DA", u""};
constexpr TextKey kFolderPathFeats2DA{u"FolderPathFeats2DA", u""};
constexpr TextKey kFolderPathClasses2DA{u"FolderPathClasses2DA", u""};
constexpr TextKey kGameSpyFilter{u"GameSpyFilter", u"( numplayers > 0 )"};
constexpr TextKey kNexus_username{u"nexus_username", u""};
// Stored paths: a special folder and a relative part.
const PathKey kFolderNeverwinterUser{u"FolderNeverwinterUser", &SpecialFolders::Documents, u"Neverwinter Nights 2/"};
// The second game's usual Wine install (see GameInstallLayout).
const PathKey kFolderPathDialogTLK{u"FolderPathDialogTLK", &SpecialFolders::Home,
                                   u".wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/dialog.tlk"};
const PathKey kFolderInput{u"FolderInput", &SpecialFolders::Desktop, u"NWN Input/"};
const PathKey kFolderOutput{u"FolderOutput", &SpecialFolders::Desktop, u"NWN Output/"};
const PathKey kFolderSave{u"FolderSave", &SpecialFolders::Desktop, u""};
const PathKey kFolderNeverwinter{u"FolderNeverwinter", &SpecialFolders::Home,
                                 u".wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"};
const PathKey kFolderWyrmgateCache{u"FolderWyrmgateCache", &SpecialFolders::Documents, u"WyrmgateCache/"};
const PathKey kFolderCatalog{u"FolderCatalog", &SpecialFolders::Desktop, u"Catalog Images/"};
// Booleans kept as "TRUE"/"FALSE" texts, and plain booleans.
constexpr BoolTextKey kNWNLaunchClientExtender{u"NWNLaunchClientExtender", false};
constexpr BoolTextKey kNWNLaunchFullScreen{u"NWNLaunchFullScreen", false};
constexpr BoolTextKey kNWNLaunchCamera{u"NWNLaunchCamera", false};
constexpr BoolTextKey kNWNLaunchPlayerOptions{u"NWNLaunchPlayerOptions", false};
constexpr BoolTextKey kNWNLaunchGraphics{u"NWNLaunchGraphics", false};
constexpr BoolTextKey kNWNLaunchSwitchToConsole{u"NWNLaunchSwitchToConsole", false};
constexpr BoolTextKey kNWNLaunchDebugging{u"NWNLaunchDebugging", false};
constexpr BoolTextKey kNWNUseCustomTLK{u"NWNUseCustomTLK", false};
constexpr BoolTextKey kEmailBugs{u"EmailBugs", true};
constexpr BoolKey kUser_Autologin{u"user_Autologin", false};
constexpr BoolKey kUser_EnableChat{u"user_EnableChat", false};
constexpr BoolKey kWarnOnOverwrite{u"WarnOnOverwrite", true};
constexpr BoolKey kAlwaysCalculateHashes{u"AlwaysCalculateHashes", false};
// Pairs named after their key.
constexpr TextKey kAString{u"AString", u""};
constexpr TextKey kPackageFolderPath{u"PackageFolderPath", u""};
constexpr TextKey kAuthenticationFieldLoginAPI{u"AuthenticationFieldLoginAPI", u""};
constexpr TextKey kAuthenticationFieldLoginNexus{u"AuthenticationFieldLoginNexus", u""};
constexpr TextKey kAuthenticationFieldLoginVault{u"AuthenticationFieldLoginVault", u""};
constexpr TextKey kAssembler2daSeparator{u"Assembler2daSeparator", u"Tab"};
constexpr TextKey kPackageContentLimit{u"PackageContentLimit", u""};
constexpr TextKey kToolsPath{u"ToolsPath", u""};
constexpr TextKey kActualAppFolder{u"ActualAppFolder", u""};
constexpr TextKey kDirectConnectIP{u"DirectConnectIP", u""};
constexpr TextKey kDirectConnectPort{u"DirectConnectPort", u""};
constexpr TextKey kPackagePreferredMirror{u"PackagePreferredMirror", u""};
constexpr BoolKey kPrefDebugging{u"PrefDebugging", false};
constexpr BoolKey kPrefEmailBugs{u"PrefEmailBugs", false};
constexpr BoolKey kPacakgeAlwaysCalcHashes{u"PacakgeAlwaysCalcHashes", false};
constexpr BoolKey kAllowVersionCheck{u"AllowVersionCheck", true};
constexpr BoolKey kAddGamesToCentralTracker{u"AddGamesToCentralTracker", true};
constexpr GameTextKey kGameApplicationPath{u"ApplicationPath", u"", true};
constexpr GameTextKey kGameNWNxPath{u"NWNxPath", u""};
constexpr GameTextKey kGameMPFilterSelect{u"MPFilterSelect", u"Category"};
constexpr GameTextKey kGameMPFilterCategory{u"MPFilterCategory", u"Action"};
constexpr GameTextKey kGameGameDownloadSelect{u"GameDownloadSelect", u"Module"};
constexpr GameBoolKey kGameUseAltGameFolder{u"UseAltGameFolder", false, true};
constexpr GameBoolKey kGameUseWine{u"UseWine", false};
constexpr GameBoolKey kGameAllowConfigModification{u"AllowConfigModification", false};
constexpr GameBoolKey kGameAllowApplicationfolderModification{u"AllowApplicationfolderModification", false};
constexpr GameBoolKey kGameGameAutoLoadResources{u"GameAutoLoadResources", false};
// clang-format on

// Password keys: the credential store holds them, never the file.
const QString kMySQLPassword = QStringLiteral("mysql_dbpassword");
const QString kUserPassword = QStringLiteral("user_password");
const QString kNexusPassword = QStringLiteral("nexus_password");
const QString kPasswordAPI = QStringLiteral("AuthenticationFieldPasswordAPI");
const QString kPasswordNexus = QStringLiteral("AuthenticationFieldPasswordNexus");
const QString kPasswordVault = QStringLiteral("AuthenticationFieldPasswordVault");
// Seconds, kept as decimal text.
const QString kNetworkGlobalTimeout = QStringLiteral("NetworkGlobalTimeout");
constexpr qint32 kTimeoutDefault = 3;
constexpr qint32 kTimeoutMin = 1;
constexpr qint32 kTimeoutMax = 30;

qint32 clampTimeout(qint32 seconds)
{
    // Lowered to the maximum first, then raised to the minimum.
    return std::max(std::min(seconds, kTimeoutMax), kTimeoutMin);
}

// ---- One helper per kind: the key, its default, the core operation -----------

QString get(KestinPreferences& p, const TextKey& k)
{
    return p.GetStringValue(str(k.key), str(k.fallback), false);
}
void put(KestinPreferences& p, const TextKey& k, const QString& v)
{
    p.SetStringValue(str(k.key), v, false);
}
bool get(KestinPreferences& p, const BoolKey& k)
{
    return p.GetBooleanValue(str(k.key), k.fallback, false);
}
void put(KestinPreferences& p, const BoolKey& k, bool v)
{
    p.SetBooleanValue(str(k.key), v, false);
}
bool get(KestinPreferences& p, const BoolTextKey& k)
{
    return p.GetStringValue(str(k.key), boolText(k.fallback), false).compare(u"TRUE", Qt::CaseInsensitive) == 0;
}
void put(KestinPreferences& p, const BoolTextKey& k, bool v)
{
    p.SetStringValue(str(k.key), boolText(v), false);
}
QString get(KestinPreferences& p, const PathKey& k)
{
    const QString fallback = pathDefault(k); // asked before the lookup, as a missing folder must raise
    return p.GetStringValue(str(k.key), fallback, false);
}
void put(KestinPreferences& p, const PathKey& k, const QString& v)
{
    p.SetStringValue(str(k.key), v, false);
}
QString get(KestinPreferences& p, const QString& game, const GameTextKey& k)
{
    return p.GetStringValue(gameKey(game, k.suffix), str(k.fallback), false);
}
void put(KestinPreferences& p, const QString& game, const GameTextKey& k, const QString& v)
{
    p.SetStringValue(gameKey(game, k.suffix), v, false);
    if (k.locatesGame)
        emit PreferenceChanges::instance().gameFolderChanged(game);
}
bool get(KestinPreferences& p, const QString& game, const GameBoolKey& k)
{
    return p.GetBooleanValue(gameKey(game, k.suffix), k.fallback, false);
}
void put(KestinPreferences& p, const QString& game, const GameBoolKey& k, bool v)
{
    p.SetBooleanValue(gameKey(game, k.suffix), v, false);
    if (k.locatesGame)
        emit PreferenceChanges::instance().gameFolderChanged(game);
}
} // namespace

// ---- KestinGet / KestinSet ---------------------------------------------------
// One line each, like the table above.
// clang-format off

QString KestinPreferences::KestinGetPlayerConfigSet() { return get(*this, kPlayerConfigSet); }
void KestinPreferences::KestinSetPlayerConfigSet(const QString& value) { put(*this, kPlayerConfigSet, value); }
QString KestinPreferences::KestinGetFolder2DAData() { return get(*this, kFolder2DAData); }
void KestinPreferences::KestinSetFolder2DAData(const QString& value) { put(*this, kFolder2DAData, value); }
QString KestinPreferences::KestinGetSearchFindString() { return get(*this, kSearchFindString); }
void KestinPreferences::KestinSetSearchFindString(const QString& value) { put(*this, kSearchFindString, value); }
QString KestinPreferences::KestinGetSearchReplaceString() { return get(*this, kSearchReplaceString); }
void KestinPreferences::KestinSetSearchReplaceString(const QString& value) { put(*this, kSearchReplaceString, value); }
QString KestinPreferences::KestinGetPathCustomTLK() { return get(*this, kFolderPathCustomTLK); }
void KestinPreferences::KestinSetPathCustomTLK(const QString& value) { put(*this, kFolderPathCustomTLK, value); }
QString KestinPreferences::KestinGetCustomTLKName() { return get(*this, kCustomTLKName); }
void KestinPreferences::KestinSetCustomTLKName(const QString& value) { put(*this, kCustomTLKName, value); }
QString KestinPreferences::KestinGetServerConfigSet() { return get(*this, kServerConfigSet); }
void KestinPreferences::KestinSetServerConfigSet(const QString& value) { put(*this, kServerConfigSet, value); }
QString KestinPreferences::KestinGetCameraConfigSet() { return get(*this, kCameraConfigSet); }
void KestinPreferences::KestinSetCameraConfigSet(const QString& value) { put(*this, kCameraConfigSet, value); }
QString KestinPreferences::KestinGetNWNLaunchAppName() { return get(*this, kNWNLaunchAppName); }
bool KestinPreferences::KestinHasNWNLaunchAppName() { return HasStringValue(str(kNWNLaunchAppName.key)); }
void KestinPreferences::KestinSetNWNLaunchAppName(const QString& value) { put(*this, kNWNLaunchAppName, value); }
QString KestinPreferences::KestinGetNWNLaunchCore() { return get(*this, kNWNLaunchCore); }
void KestinPreferences::KestinSetNWNLaunchCore(const QString& value) { put(*this, kNWNLaunchCore, value); }
QString KestinPreferences::KestinGetNWNLaunchPlayerFolder() { return get(*this, kNWNLaunchPlayerFolder); }
void KestinPreferences::KestinSetNWNLaunchPlayerFolder(const QString& value) { put(*this, kNWNLaunchPlayerFolder, value); }
QString KestinPreferences::KestinGetGameSpyIP() { return get(*this, kGameSpyIP); }
void KestinPreferences::KestinSetGameSpyIP(const QString& value) { put(*this, kGameSpyIP, value); }
QString KestinPreferences::KestinGetFolderKVRLibrary() { return get(*this, kFolderKVRLibrary); }
void KestinPreferences::KestinSetFolderKVRLibrary(const QString& value) { put(*this, kFolderKVRLibrary, value); }
QString KestinPreferences::KestinGetDevelopmentPhase() { return get(*this, kDevelopmentPhase); }
void KestinPreferences::KestinSetDevelopmentPhase(const QString& value) { put(*this, kDevelopmentPhase, value); }
QString KestinPreferences::KestinGetDistributionLanguage() { return get(*this, kDistributionLanguage); }
void KestinPreferences::KestinSetDistributionLanguage(const QString& value) { put(*this, kDistributionLanguage, value); }
QString KestinPreferences::KestinGetNWNTSCore() { return get(*this, kNWNTSCore); }
void KestinPreferences::KestinSetNWNTSCore(const QString& value) { put(*this, kNWNTSCore, value); }
QString KestinPreferences::KestinGetGraphicsConfigSet() { return get(*this, kGraphicsConfigSet); }
void KestinPreferences::KestinSetGraphicsConfigSet(const QString& value) { put(*this, kGraphicsConfigSet, value); }
QString KestinPreferences::KestinGetNWNLaunchModule() { return get(*this, kNWNLaunchModule); }
void KestinPreferences::KestinSetNWNLaunchModule(const QString& value) { put(*this, kNWNLaunchModule, value); }
QString KestinPreferences::KestinGetMySQLDBName() { return get(*this, kMysql_dbName); }
QString KestinPreferences::KestinGetMySQLHost() { return get(*this, kMysql_dbhost); }
QString KestinPreferences::KestinGetMySQLUserName() { return get(*this, kMysql_dbusername); }
QString KestinPreferences::KestinGetMySQLPort() { return get(*this, kMysql_dbport); }
QString KestinPreferences::KestinGetMySQLSocket() { return get(*this, kMysql_dbsocket); }
QString KestinPreferences::KestinGetUserName() { return get(*this, kUser_userName); }
QString KestinPreferences::KestinGetRealDBPath() { return get(*this, kRealDB_realDBpath); }
QString KestinPreferences::KestinGetDatabaseEngine() { return get(*this, kDatabaseEngine); }
void KestinPreferences::KestinSetDatabaseEngine(const QString& value) { put(*this, kDatabaseEngine, value); }
QString KestinPreferences::__KestinGetFolderTemplate() { return get(*this, kFolderTemplate); }
void KestinPreferences::__KestinSetFolderTemplate(const QString& value) { put(*this, kFolderTemplate, value); }
QString KestinPreferences::__KestinGetFolderRaw() { return get(*this, kFolderRaw); }
void KestinPreferences::__KestinSetFolderRaw(const QString& value) { put(*this, kFolderRaw, value); }
QString KestinPreferences::__KestinGetBottomMargin() { return get(*this, kBottomMargin); }
void KestinPreferences::__KestinSetBottomMargin(const QString& value) { put(*this, kBottomMargin, value); }
QString KestinPreferences::__KestinGetTopMargin() { return get(*this, kTopMargin); }
void KestinPreferences::__KestinSetTopMargin(const QString& value) { put(*this, kTopMargin, value); }
QString KestinPreferences::__KestinGetInsideMargin() { return get(*this, kInsideMargin); }
void KestinPreferences::__KestinSetInsideMargin(const QString& value) { put(*this, kInsideMargin, value); }
QString KestinPreferences::__KestinGetOutsideMargin() { return get(*this, kOutsideMargin); }
void KestinPreferences::__KestinSetOutsideMargin(const QString& value) { put(*this, kOutsideMargin, value); }
QString KestinPreferences::__KestinGetHorzGap() { return get(*this, kHorzGap); }
void KestinPreferences::__KestinSetHorzGap(const QString& value) { put(*this, kHorzGap, value); }
QString KestinPreferences::__KestinGetVertCardGap() { return get(*this, kVertCardGap); }
void KestinPreferences::__KestinSetVertCardGap(const QString& value) { put(*this, kVertCardGap, value); }
QString KestinPreferences::__KestinGetVertGap() { return get(*this, kVertGap); }
void KestinPreferences::__KestinSetVertGap(const QString& value) { put(*this, kVertGap, value); }
QString KestinPreferences::__KestinGetThumbnailScaling() { return get(*this, kThumbnailScaling); }
void KestinPreferences::__KestinSetThumbnailScaling(const QString& value) { put(*this, kThumbnailScaling, value); }
QString KestinPreferences::__KestinGetCatalogFile() { return get(*this, kCatalogFile); }
void KestinPreferences::__KestinSetCatalogFile(const QString& value) { put(*this, kCatalogFile, value); }
QString KestinPreferences::__KestinGetMasterPageEven() { return get(*this, kMasterPageEven); }
void KestinPreferences::__KestinSetMasterPageEven(const QString& value) { put(*this, kMasterPageEven, value); }
QString KestinPreferences::__KestinGetMasterPageOdd() { return get(*this, kMasterPageOdd); }
void KestinPreferences::__KestinSetMasterPageOdd(const QString& value) { put(*this, kMasterPageOdd, value); }
QString KestinPreferences::__KestinGetPageHeight() { return get(*this, kPageHeight); }
void KestinPreferences::__KestinSetPageHeight(const QString& value) { put(*this, kPageHeight, value); }
QString KestinPreferences::__KestinGetPageWidth() { return get(*this, kPageWidth); }
void KestinPreferences::__KestinSetPageWidth(const QString& value) { put(*this, kPageWidth, value); }
QString KestinPreferences::__KestinGet2daSpacer() { return get(*this, kTwo2daSpacer); }
void KestinPreferences::__KestinSet2daSpacer(const QString& value) { put(*this, kTwo2daSpacer, value); }
QString KestinPreferences::KestinGetPathSpells2DA() { return get(*this, kFolderPathSpells2DA); }
void KestinPreferences::KestinSetPathSpells2DA(const QString& value) { put(*this, kFolderPathSpells2DA, value); }
QString KestinPreferences::KestinGetPathFeats2DA() { return get(*this, kFolderPathFeats2DA); }
void KestinPreferences::KestinSetPathFeats2DA(const QString& value) { put(*this, kFolderPathFeats2DA, value); }
QString KestinPreferences::KestinGetPathClasses2DA() { return get(*this, kFolderPathClasses2DA); }
void KestinPreferences::KestinSetPathClasses2DA(const QString& value) { put(*this, kFolderPathClasses2DA, value); }
QString KestinPreferences::KestinGetGameSpyFilter() { return get(*this, kGameSpyFilter); }
void KestinPreferences::KestinSetGameSpyFilter(const QString& value) { put(*this, kGameSpyFilter, value); }
QString KestinPreferences::__KestinGetNexusUserName() { return get(*this, kNexus_username); }
void KestinPreferences::__KestinSetNexusUserName(const QString& value) { put(*this, kNexus_username, value); }
void KestinPreferences::KestinSetRealDBPrefs(const QString& path) { put(*this, kRealDB_realDBpath, path); }
QString KestinPreferences::KestinGetFolderNeverwinterUser() { return get(*this, kFolderNeverwinterUser); }
void KestinPreferences::KestinSetFolderNeverwinterUser(const QString& value) { put(*this, kFolderNeverwinterUser, value); }
QString KestinPreferences::KestinGetPathDialogTLK() { return get(*this, kFolderPathDialogTLK); }
void KestinPreferences::KestinSetPathDialogTLK(const QString& value) { put(*this, kFolderPathDialogTLK, value); }
QString KestinPreferences::KestinGetFolderInput() { return get(*this, kFolderInput); }
void KestinPreferences::KestinSetFolderInput(const QString& value) { put(*this, kFolderInput, value); }
QString KestinPreferences::KestinGetFolderOutput() { return get(*this, kFolderOutput); }
void KestinPreferences::KestinSetFolderOutput(const QString& value) { put(*this, kFolderOutput, value); }
QString KestinPreferences::KestinGetFolderSave() { return get(*this, kFolderSave); }
void KestinPreferences::KestinSetFolderSave(const QString& value) { put(*this, kFolderSave, value); }
QString KestinPreferences::__KestinGetFolderNeverwinter() { return get(*this, kFolderNeverwinter); }
void KestinPreferences::__KestinSetFolderNeverwinter(const QString& value) { put(*this, kFolderNeverwinter, value); }
QString KestinPreferences::KestinGetFolderWyrmgateCache() { return get(*this, kFolderWyrmgateCache); }
void KestinPreferences::KestinSetFolderWyrmgateCache(const QString& value) { put(*this, kFolderWyrmgateCache, value); }
QString KestinPreferences::__KestinGetFolderCatalog() { return get(*this, kFolderCatalog); }
void KestinPreferences::__KestinSetFolderCatalog(const QString& value) { put(*this, kFolderCatalog, value); }
bool KestinPreferences::KestinGetNWNLaunchClientExtender() { return get(*this, kNWNLaunchClientExtender); }
void KestinPreferences::KestinSetNWNLaunchClientExtender(bool value) { put(*this, kNWNLaunchClientExtender, value); }
bool KestinPreferences::KestinGetNWNLaunchFullScreen() { return get(*this, kNWNLaunchFullScreen); }
void KestinPreferences::KestinSetNWNLaunchFullScreen(bool value) { put(*this, kNWNLaunchFullScreen, value); }
bool KestinPreferences::KestinGetNWNLaunchCamera() { return get(*this, kNWNLaunchCamera); }
void KestinPreferences::KestinSetNWNLaunchCamera(bool value) { put(*this, kNWNLaunchCamera, value); }
bool KestinPreferences::KestinGetNWNLaunchPlayerOptions() { return get(*this, kNWNLaunchPlayerOptions); }
void KestinPreferences::KestinSetNWNLaunchPlayerOptions(bool value) { put(*this, kNWNLaunchPlayerOptions, value); }
bool KestinPreferences::KestinGetNWNLaunchGraphics() { return get(*this, kNWNLaunchGraphics); }
void KestinPreferences::KestinSetNWNLaunchGraphics(bool value) { put(*this, kNWNLaunchGraphics, value); }
bool KestinPreferences::KestinGetNWNLaunchSwitchToConsole() { return get(*this, kNWNLaunchSwitchToConsole); }
void KestinPreferences::KestinSetNWNLaunchSwitchToConsole(bool value) { put(*this, kNWNLaunchSwitchToConsole, value); }
bool KestinPreferences::__KestinGetNWNLaunchDebugging() { return get(*this, kNWNLaunchDebugging); }
void KestinPreferences::__KestinSetNWNLaunchDebugging(bool value) { put(*this, kNWNLaunchDebugging, value); }
bool KestinPreferences::KestinGetNWNUseCustomTLK() { return get(*this, kNWNUseCustomTLK); }
void KestinPreferences::KestinSetNWNUseCustomTLK(bool value) { put(*this, kNWNUseCustomTLK, value); }
bool KestinPreferences::__KestinGetEmailBugs() { return get(*this, kEmailBugs); }
void KestinPreferences::__KestinSetEmailBugs(bool value) { put(*this, kEmailBugs, value); }
bool KestinPreferences::KestinGetUserAutoLogin() { return get(*this, kUser_Autologin); }
bool KestinPreferences::KestinGetEnableChat() { return get(*this, kUser_EnableChat); }
void KestinPreferences::KestinSetEnableChat(bool value) { put(*this, kUser_EnableChat, value); }
bool KestinPreferences::KestinGetWarnOnOverwrite() { return get(*this, kWarnOnOverwrite); }
void KestinPreferences::KestinSetWarnOnOverwrite(bool value) { put(*this, kWarnOnOverwrite, value); }
bool KestinPreferences::__KestinGetAlwaysCalculateHashes() { return get(*this, kAlwaysCalculateHashes); }
void KestinPreferences::__KestinSetAlwaysCalculateHashes(bool value) { put(*this, kAlwaysCalculateHashes, value); }
QList<QByteArray> PreferenceSecrets::keys()
{
    return {kMySQLPassword.toUtf8(), kUserPassword.toUtf8(), kNexusPassword.toUtf8(),
            kPasswordAPI.toUtf8(),   kPasswordNexus.toUtf8(), kPasswordVault.toUtf8()};
}

QString KestinPreferences::KestinGetMySQLPassword() { return getSecret(kMySQLPassword); }
QString KestinPreferences::KestinGetUserPassword() { return getSecret(kUserPassword); }
QString KestinPreferences::__KestinGetNexusPassword() { return getSecret(kNexusPassword); }
void KestinPreferences::__KestinSetNexusPassword(const QString& value) { setSecret(kNexusPassword, value); }

void KestinPreferences::KestinSetMySQLPrefs(const QString& dbName, const QString& host, const QString& userName,
                                            const QString& password, const QString& port, const QString& socket)
{
    put(*this, kMysql_dbName, dbName);
    put(*this, kMysql_dbhost, host);
    put(*this, kMysql_dbusername, userName);
    setSecret(kMySQLPassword, password);
    put(*this, kMysql_dbport, port);
    put(*this, kMysql_dbsocket, socket);
}

void KestinPreferences::KestinSetUserPrefs(const QString& userName, const QString& password, bool autoLogin)
{
    put(*this, kUser_userName, userName);
    setSecret(kUserPassword, password);
    put(*this, kUser_Autologin, autoLogin);
}

// ---- Pairs named after their key --------------------------------------------

QString KestinPreferences::_AString() { return get(*this, kAString); }
void KestinPreferences::_AString(const QString& value) { put(*this, kAString, value); }
QString KestinPreferences::PackageFolderPath() { return get(*this, kPackageFolderPath); }
void KestinPreferences::PackageFolderPath(const QString& value) { put(*this, kPackageFolderPath, value); }
QString KestinPreferences::AuthenticationFieldLoginAPI() { return get(*this, kAuthenticationFieldLoginAPI); }
void KestinPreferences::AuthenticationFieldLoginAPI(const QString& value) { put(*this, kAuthenticationFieldLoginAPI, value); }
QString KestinPreferences::AuthenticationFieldLoginNexus() { return get(*this, kAuthenticationFieldLoginNexus); }
void KestinPreferences::AuthenticationFieldLoginNexus(const QString& value) { put(*this, kAuthenticationFieldLoginNexus, value); }
QString KestinPreferences::AuthenticationFieldLoginVault() { return get(*this, kAuthenticationFieldLoginVault); }
void KestinPreferences::AuthenticationFieldLoginVault(const QString& value) { put(*this, kAuthenticationFieldLoginVault, value); }
QString KestinPreferences::Assembler2daSeparator() { return get(*this, kAssembler2daSeparator); }
void KestinPreferences::Assembler2daSeparator(const QString& value) { put(*this, kAssembler2daSeparator, value); }
QString KestinPreferences::PackageContentLimit() { return get(*this, kPackageContentLimit); }
void KestinPreferences::PackageContentLimit(const QString& value) { put(*this, kPackageContentLimit, value); }
QString KestinPreferences::ToolsFolder() { return get(*this, kToolsPath); }
void KestinPreferences::ToolsFolder(const QString& value) { put(*this, kToolsPath, value); }
QString KestinPreferences::ActualAppFolder() { return get(*this, kActualAppFolder); }
void KestinPreferences::ActualAppFolder(const QString& value) { put(*this, kActualAppFolder, value); }
QString KestinPreferences::DirectConnectIP() { return get(*this, kDirectConnectIP); }
void KestinPreferences::DirectConnectIP(const QString& value) { put(*this, kDirectConnectIP, value); }
QString KestinPreferences::DirectConnectPort() { return get(*this, kDirectConnectPort); }
void KestinPreferences::DirectConnectPort(const QString& value) { put(*this, kDirectConnectPort, value); }
QString KestinPreferences::PackagePreferredMirror() { return get(*this, kPackagePreferredMirror); }
void KestinPreferences::PackagePreferredMirror(const QString& value) { put(*this, kPackagePreferredMirror, value); }
bool KestinPreferences::PrefDebugging() { return get(*this, kPrefDebugging); }
void KestinPreferences::PrefDebugging(bool value) { put(*this, kPrefDebugging, value); }
bool KestinPreferences::PrefEmailBugs() { return get(*this, kPrefEmailBugs); }
void KestinPreferences::PrefEmailBugs(bool value) { put(*this, kPrefEmailBugs, value); }
bool KestinPreferences::PackageAlwaysCalcHashes() { return get(*this, kPacakgeAlwaysCalcHashes); }
void KestinPreferences::PackageAlwaysCalcHashes(bool value) { put(*this, kPacakgeAlwaysCalcHashes, value); }
bool KestinPreferences::AllowVersionCheck() { return get(*this, kAllowVersionCheck); }
void KestinPreferences::AllowVersionCheck(bool value) { put(*this, kAllowVersionCheck, value); }
bool KestinPreferences::AddGamesToCentralTracker() { return get(*this, kAddGamesToCentralTracker); }
void KestinPreferences::AddGamesToCentralTracker(bool value) { put(*this, kAddGamesToCentralTracker, value); }
QString KestinPreferences::AuthenticationFieldPasswordAPI() { return getSecret(kPasswordAPI); }
void KestinPreferences::AuthenticationFieldPasswordAPI(const QString& value) { setSecret(kPasswordAPI, value); }
QString KestinPreferences::AuthenticationFieldPasswordNexus() { return getSecret(kPasswordNexus); }
void KestinPreferences::AuthenticationFieldPasswordNexus(const QString& value) { setSecret(kPasswordNexus, value); }
QString KestinPreferences::AuthenticationFieldPasswordVault() { return getSecret(kPasswordVault); }
void KestinPreferences::AuthenticationFieldPasswordVault(const QString& value) { setSecret(kPasswordVault, value); }
QString KestinPreferences::GameApplicationFolder(const QString& game) { return get(*this, game, kGameApplicationPath); }
void KestinPreferences::GameApplicationFolder(const QString& game, const QString& value) { put(*this, game, kGameApplicationPath, value); }
QString KestinPreferences::NWNxFolder(const QString& game) { return get(*this, game, kGameNWNxPath); }
void KestinPreferences::NWNxFolder(const QString& game, const QString& value) { put(*this, game, kGameNWNxPath, value); }
QString KestinPreferences::GameMPFilterSelect(const QString& game) { return get(*this, game, kGameMPFilterSelect); }
void KestinPreferences::GameMPFilterSelect(const QString& game, const QString& value) { put(*this, game, kGameMPFilterSelect, value); }
QString KestinPreferences::GameMPFilterCategory(const QString& game) { return get(*this, game, kGameMPFilterCategory); }
void KestinPreferences::GameMPFilterCategory(const QString& game, const QString& value) { put(*this, game, kGameMPFilterCategory, value); }
QString KestinPreferences::GameDownloadSelect(const QString& game) { return get(*this, game, kGameGameDownloadSelect); }
void KestinPreferences::GameDownloadSelect(const QString& game, const QString& value) { put(*this, game, kGameGameDownloadSelect, value); }
bool KestinPreferences::GameUseAltGameFolder(const QString& game) { return get(*this, game, kGameUseAltGameFolder); }
bool KestinPreferences::GameUseAltGameFolderStored(const QString& game)
{
    return HasBooleanValue(gameKey(game, kGameUseAltGameFolder.suffix)) && get(*this, game, kGameUseAltGameFolder);
}
void KestinPreferences::GameUseAltGameFolder(const QString& game, bool value) { put(*this, game, kGameUseAltGameFolder, value); }
bool KestinPreferences::GameUseWine(const QString& game) { return get(*this, game, kGameUseWine); }
void KestinPreferences::GameUseWine(const QString& game, bool value) { put(*this, game, kGameUseWine, value); }
bool KestinPreferences::GameAllowConfigModification(const QString& game) { return get(*this, game, kGameAllowConfigModification); }
void KestinPreferences::GameAllowConfigModification(const QString& game, bool value) { put(*this, game, kGameAllowConfigModification, value); }
bool KestinPreferences::GameAllowApplicationfolderModification(const QString& game) { return get(*this, game, kGameAllowApplicationfolderModification); }
void KestinPreferences::GameAllowApplicationfolderModification(const QString& game, bool value) { put(*this, game, kGameAllowApplicationfolderModification, value); }
bool KestinPreferences::GameAutoLoadResources(const QString& game) { return get(*this, game, kGameGameAutoLoadResources); }
void KestinPreferences::GameAutoLoadResources(const QString& game, bool value) { put(*this, game, kGameGameAutoLoadResources, value); }
// clang-format on

qint32 KestinPreferences::NetworkGlobalTimeout()
{
    // A stored text that is not a number counts as 0, so it reads as the minimum.
    const QString stored = GetStringValue(kNetworkGlobalTimeout, QString::number(kTimeoutDefault), false).trimmed();
    bool number = false;
    (void)QLocale::c().toDouble(stored, &number);
    return clampTimeout(number ? GetIntegerValue(kNetworkGlobalTimeout, kTimeoutDefault, false) : 0);
}

void KestinPreferences::NetworkGlobalTimeout(qint32 value)
{
    SetIntegerValue(kNetworkGlobalTimeout, clampTimeout(value), false);
}

} // namespace wg
