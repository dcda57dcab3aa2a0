// Every settings accessor: its key, kind and default, and a round trip
// through the file; the booleans kept as texts, the per-game keys, the
// time-out clamp and the passwords that live in the credential store.
#include "preferences/KestinPreferences.h"

#include "platform/CredentialStore.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

// One record of the file, parsed here by hand so the tests do not trust the
// reader under test.
struct Record {
    quint8 type = 0;
    QByteArray name;
    QByteArray value; ///< boolean: one byte; text: the text bytes
};

QList<Record> parseRecords(const QByteArray& bytes)
{
    QList<Record> out;
    qsizetype at = 0;
    const auto u16 = [&](qsizetype i) { return (quint8(bytes.at(i)) << 8) | quint8(bytes.at(i + 1)); };
    while (at + 4 <= bytes.size()) {
        Record r;
        r.type = quint8(bytes.at(at));
        const int nameLength = u16(at + 2);
        r.name = bytes.mid(at + 4, nameLength);
        at += 4 + nameLength;
        if (r.type == 1) {
            r.value = bytes.mid(at, 1);
            at += 1;
        } else if (r.type == 5) {
            const int length = u16(at);
            r.value = bytes.mid(at + 2, length);
            at += 2 + length;
        } else {
            ADD_FAILURE() << "unexpected record type " << int(r.type);
            break;
        }
        out.append(r);
    }
    return out;
}

enum class Kind { Text, Bool, BoolText, Secret, Integer };

struct KeyCase {
    const char* accessor;
    QString key; ///< the key as the file holds it
    Kind kind;
    QString fallback;                               ///< as the getter answers it; "@" stands for the temporary root
    std::function<QString(KestinPreferences&)> get; ///< booleans as "true"/"false"
    std::function<void(KestinPreferences&, const QString&)> set; ///< empty: no one-key setter
};

QString boolWord(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// One row per accessor: getter, setter, key, default. Kept one line each.
// clang-format off
#define GET(EXPR) [](KestinPreferences& p) { return EXPR; }
#define SET(EXPR) [](KestinPreferences& p, const QString& v) { EXPR; }
#define ROW(G, KIND, KEY, DEF, GETTER, SETTER) KeyCase{#G, QString::fromUtf8(KEY), KIND, QString::fromUtf8(DEF), GETTER, SETTER}
#define TEXT(G, S, KEY, DEF)      ROW(G, Kind::Text, KEY, DEF, GET(p.G()), SET(p.S(v)))
#define TEXT_RO(G, KEY, DEF)      ROW(G, Kind::Text, KEY, DEF, GET(p.G()), {})
#define BOOL(G, S, KEY, DEF)      ROW(G, Kind::Bool, KEY, DEF, GET(boolWord(p.G())), SET(p.S(v == u"true")))
#define BOOL_RO(G, KEY, DEF)      ROW(G, Kind::Bool, KEY, DEF, GET(boolWord(p.G())), {})
#define BOOL_TEXT(G, S, KEY, DEF) ROW(G, Kind::BoolText, KEY, DEF, GET(p.G() ? u"TRUE"_s : u"FALSE"_s), SET(p.S(v == u"TRUE")))
#define SECRET(G, S, KEY, DEF)    ROW(G, Kind::Secret, KEY, DEF, GET(p.G()), SET(p.S(v)))
#define SECRET_RO(G, KEY, DEF)    ROW(G, Kind::Secret, KEY, DEF, GET(p.G()), {})
#define GAME_TEXT(G, S, KEY, DEF) ROW(G, Kind::Text, KEY, DEF, GET(p.G(u"NWN2"_s)), SET(p.S(u"NWN2"_s, v)))
#define GAME_BOOL(G, S, KEY, DEF) ROW(G, Kind::Bool, KEY, DEF, GET(boolWord(p.G(u"NWN2"_s))), SET(p.S(u"NWN2"_s, v == u"true")))

// Every accessor of the store, with its key, kind and default.
const QList<KeyCase>& keyCases()
{
    static const QList<KeyCase> cases = {
        TEXT(KestinGetPlayerConfigSet, KestinSetPlayerConfigSet, "PlayerConfigSet", "Default"),
        TEXT(KestinGetFolder2DAData, KestinSetFolder2DAData, "Folder2DAData", "NWN21.11.12.95XP1"),
        TEXT(KestinGetSearchFindString, KestinSetSearchFindString, "SearchFindString", ""),
        TEXT(KestinGetSearchReplaceString, KestinSetSearchReplaceString, "SearchReplaceString", ""),
        TEXT(KestinGetPathCustomTLK, KestinSetPathCustomTLK, "FolderPathCustomTLK", ""),
        TEXT(KestinGetCustomTLKName, KestinSetCustomTLKName, "CustomTLKName", "Custom"),
        TEXT(KestinGetServerConfigSet, KestinSetServerConfigSet, "ServerConfigSet", "Default"),
        TEXT(KestinGetCameraConfigSet, KestinSetCameraConfigSet, "CameraConfigSet", "Default"),
        TEXT(KestinGetNWNLaunchAppName, KestinSetNWNLaunchAppName, "NWNLaunchAppName", "NWN2"),
        TEXT(KestinGetNWNLaunchCore, KestinSetNWNLaunchCore, "NWNLaunchCore", "0"),
        TEXT(KestinGetNWNLaunchPlayerFolder, KestinSetNWNLaunchPlayerFolder, "NWNLaunchPlayerFolder", ""),
        TEXT(KestinGetGameSpyIP, KestinSetGameSpyIP, "GameSpyIP", "0.0.0.0"),
        TEXT(KestinGetFolderKVRLibrary, KestinSetFolderKVRLibrary, "FolderKVRLibrary", ""),
        TEXT(KestinGetDevelopmentPhase, KestinSetDevelopmentPhase, "DevelopmentPhase", "Final"),
        TEXT(KestinGetDistributionLanguage, KestinSetDistributionLanguage, "DistributionLanguage", "English"),
        TEXT(KestinGetNWNTSCore, KestinSetNWNTSCore, "NWNTSCore", "0"),
        TEXT(KestinGetGraphicsConfigSet, KestinSetGraphicsConfigSet, "GraphicsConfigSet", "Default"),
        TEXT(KestinGetNWNLaunchModule, KestinSetNWNLaunchModule, "NWNLaunchModule", ""),
        TEXT_RO(KestinGetMySQLDBName, "mysql_dbName", ""),
        TEXT_RO(KestinGetMySQLHost, "mysql_dbhost", "127.0.0.1"),
        TEXT_RO(KestinGetMySQLUserName, "mysql_dbusername", "root"),
        TEXT_RO(KestinGetMySQLPort, "mysql_dbport", ""),
        TEXT_RO(KestinGetMySQLSocket, "mysql_dbsocket", ""),
        TEXT_RO(KestinGetUserName, "user_userName", ""),
        TEXT(KestinGetRealDBPath, KestinSetRealDBPrefs, "realDB_realDBpath", ""),
        TEXT(KestinGetDatabaseEngine, KestinSetDatabaseEngine, "DatabaseEngine", ""),
        TEXT(__KestinGetFolderTemplate, __KestinSetFolderTemplate, "FolderTemplate", "/images/Templates/"),
        TEXT(__KestinGetFolderRaw, __KestinSetFolderRaw, "FolderRaw", "/images/content/rawuploads/"),
        TEXT(__KestinGetBottomMargin, __KestinSetBottomMargin, "BottomMargin", "50"),
        TEXT(__KestinGetTopMargin, __KestinSetTopMargin, "TopMargin", "100"),
        TEXT(__KestinGetInsideMargin, __KestinSetInsideMargin, "InsideMargin", "55"),
        TEXT(__KestinGetOutsideMargin, __KestinSetOutsideMargin, "OutsideMargin", "45"),
        TEXT(__KestinGetHorzGap, __KestinSetHorzGap, "HorzGap", "17"),
        TEXT(__KestinGetVertCardGap, __KestinSetVertCardGap, "VertCardGap", "6"),
        TEXT(__KestinGetVertGap, __KestinSetVertGap, "VertGap", "20"),
        TEXT(__KestinGetThumbnailScaling, __KestinSetThumbnailScaling, "ThumbnailScaling", "50"),
        TEXT(__KestinGetCatalogFile, __KestinSetCatalogFile, "CatalogFile", "/images/Templates/PageTemplate.indd"),
        TEXT(__KestinGetMasterPageEven, __KestinSetMasterPageEven, "MasterPageEven", "B-MasterLeft"),
        TEXT(__KestinGetMasterPageOdd, __KestinSetMasterPageOdd, "MasterPageOdd", "A-MasterRight"),
        TEXT(__KestinGetPageHeight, __KestinSetPageHeight, "PageHeight", "1100"),
        TEXT(__KestinGetPageWidth, __KestinSetPageWidth, "PageWidth", "850"),
        TEXT(__KestinGet2daSpacer, __KestinSet2daSpacer, "Two2daSpacer", "Tab"),
        TEXT(KestinGetPathSpells2DA, KestinSetPathSpells2DA, "FolderPathSpells2DA", ""),
        TEXT(KestinGetPathFeats2DA, KestinSetPathFeats2DA, "FolderPathFeats2DA", ""),
        TEXT(KestinGetPathClasses2DA, KestinSetPathClasses2DA, "FolderPathClasses2DA", ""),
        TEXT(KestinGetGameSpyFilter, KestinSetGameSpyFilter, "GameSpyFilter", "( numplayers > 0 )"),
        TEXT(__KestinGetNexusUserName, __KestinSetNexusUserName, "nexus_username", ""),
        TEXT(KestinGetFolderNeverwinterUser, KestinSetFolderNeverwinterUser, "FolderNeverwinterUser", "@Documents/Neverwinter Nights 2/"),
        TEXT(KestinGetPathDialogTLK, KestinSetPathDialogTLK, "FolderPathDialogTLK", "@Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/dialog.tlk"),
        TEXT(KestinGetFolderInput, KestinSetFolderInput, "FolderInput", "@Desktop/NWN Input/"),
        TEXT(KestinGetFolderOutput, KestinSetFolderOutput, "FolderOutput", "@Desktop/NWN Output/"),
        TEXT(KestinGetFolderSave, KestinSetFolderSave, "FolderSave", "@Desktop/"),
        TEXT(__KestinGetFolderNeverwinter, __KestinSetFolderNeverwinter, "FolderNeverwinter", "@Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"),
        TEXT(KestinGetFolderWyrmgateCache, KestinSetFolderWyrmgateCache, "FolderWyrmgateCache", "@Documents/WyrmgateCache/"),
        TEXT(__KestinGetFolderCatalog, __KestinSetFolderCatalog, "FolderCatalog", "@Desktop/Catalog Images/"),
        BOOL_TEXT(KestinGetNWNLaunchClientExtender, KestinSetNWNLaunchClientExtender, "NWNLaunchClientExtender", "FALSE"),
        BOOL_TEXT(KestinGetNWNLaunchFullScreen, KestinSetNWNLaunchFullScreen, "NWNLaunchFullScreen", "FALSE"),
        BOOL_TEXT(KestinGetNWNLaunchCamera, KestinSetNWNLaunchCamera, "NWNLaunchCamera", "FALSE"),
        BOOL_TEXT(KestinGetNWNLaunchPlayerOptions, KestinSetNWNLaunchPlayerOptions, "NWNLaunchPlayerOptions", "FALSE"),
        BOOL_TEXT(KestinGetNWNLaunchGraphics, KestinSetNWNLaunchGraphics, "NWNLaunchGraphics", "FALSE"),
        BOOL_TEXT(KestinGetNWNLaunchSwitchToConsole, KestinSetNWNLaunchSwitchToConsole, "NWNLaunchSwitchToConsole", "FALSE"),
        BOOL_TEXT(__KestinGetNWNLaunchDebugging, __KestinSetNWNLaunchDebugging, "NWNLaunchDebugging", "FALSE"),
        BOOL_TEXT(KestinGetNWNUseCustomTLK, KestinSetNWNUseCustomTLK, "NWNUseCustomTLK", "FALSE"),
        BOOL_TEXT(__KestinGetEmailBugs, __KestinSetEmailBugs, "EmailBugs", "TRUE"),
        BOOL_RO(KestinGetUserAutoLogin, "user_Autologin", "false"),
        BOOL(KestinGetEnableChat, KestinSetEnableChat, "user_EnableChat", "false"),
        BOOL(KestinGetWarnOnOverwrite, KestinSetWarnOnOverwrite, "WarnOnOverwrite", "true"),
        BOOL(__KestinGetAlwaysCalculateHashes, __KestinSetAlwaysCalculateHashes, "AlwaysCalculateHashes", "false"),
        SECRET_RO(KestinGetMySQLPassword, "mysql_dbpassword", ""),
        SECRET_RO(KestinGetUserPassword, "user_password", ""),
        SECRET(__KestinGetNexusPassword, __KestinSetNexusPassword, "nexus_password", ""),
        TEXT(_AString, _AString, "AString", ""),
        TEXT(PackageFolderPath, PackageFolderPath, "PackageFolderPath", ""),
        TEXT(AuthenticationFieldLoginAPI, AuthenticationFieldLoginAPI, "AuthenticationFieldLoginAPI", ""),
        TEXT(AuthenticationFieldLoginNexus, AuthenticationFieldLoginNexus, "AuthenticationFieldLoginNexus", ""),
        TEXT(AuthenticationFieldLoginVault, AuthenticationFieldLoginVault, "AuthenticationFieldLoginVault", ""),
        TEXT(Assembler2daSeparator, Assembler2daSeparator, "Assembler2daSeparator", "Tab"),
        TEXT(PackageContentLimit, PackageContentLimit, "PackageContentLimit", ""),
        TEXT(ToolsFolder, ToolsFolder, "ToolsPath", ""),
        TEXT(ActualAppFolder, ActualAppFolder, "ActualAppFolder", ""),
        TEXT(DirectConnectIP, DirectConnectIP, "DirectConnectIP", ""),
        TEXT(DirectConnectPort, DirectConnectPort, "DirectConnectPort", ""),
        TEXT(PackagePreferredMirror, PackagePreferredMirror, "PackagePreferredMirror", ""),
        BOOL(PrefDebugging, PrefDebugging, "PrefDebugging", "false"),
        BOOL(PrefEmailBugs, PrefEmailBugs, "PrefEmailBugs", "false"),
        BOOL(PackageAlwaysCalcHashes, PackageAlwaysCalcHashes, "PacakgeAlwaysCalcHashes", "false"),
        BOOL(AllowVersionCheck, AllowVersionCheck, "AllowVersionCheck", "true"),
        BOOL(AddGamesToCentralTracker, AddGamesToCentralTracker, "AddGamesToCentralTracker", "true"),
        SECRET(AuthenticationFieldPasswordAPI, AuthenticationFieldPasswordAPI, "AuthenticationFieldPasswordAPI", ""),
        SECRET(AuthenticationFieldPasswordNexus, AuthenticationFieldPasswordNexus, "AuthenticationFieldPasswordNexus", ""),
        SECRET(AuthenticationFieldPasswordVault, AuthenticationFieldPasswordVault, "AuthenticationFieldPasswordVault", ""),
        GAME_TEXT(GameApplicationFolder, GameApplicationFolder, "GameNWN2ApplicationPath", ""),
        GAME_TEXT(NWNxFolder, NWNxFolder, "GameNWN2NWNxPath", ""),
        GAME_TEXT(GameMPFilterSelect, GameMPFilterSelect, "GameNWN2MPFilterSelect", "Category"),
        GAME_TEXT(GameMPFilterCategory, GameMPFilterCategory, "GameNWN2MPFilterCategory", "Action"),
        GAME_TEXT(GameDownloadSelect, GameDownloadSelect, "GameNWN2GameDownloadSelect", "Module"),
        GAME_BOOL(GameUseAltGameFolder, GameUseAltGameFolder, "GameNWN2UseAltGameFolder", "false"),
        GAME_BOOL(GameUseWine, GameUseWine, "GameNWN2UseWine", "false"),
        GAME_BOOL(GameAllowConfigModification, GameAllowConfigModification, "GameNWN2AllowConfigModification", "false"),
        GAME_BOOL(GameAllowApplicationfolderModification, GameAllowApplicationfolderModification, "GameNWN2AllowApplicationfolderModification", "false"),
        GAME_BOOL(GameAutoLoadResources, GameAutoLoadResources, "GameNWN2GameAutoLoadResources", "false"),
        ROW(NetworkGlobalTimeout, Kind::Integer, "NetworkGlobalTimeout", "3", GET(QString::number(p.NetworkGlobalTimeout())), SET(p.NetworkGlobalTimeout(v.toInt()))),
    };
    return cases;
}
// clang-format on

class KestinPreferencesKeysTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
    }
    QString prefsPath() const { return root() + u"Preferences/WyrmgatePrefs.dat"_s; }
    QList<Record> records() const { return parseRecords(readFile(prefsPath())); }
    QList<Record> recordsNamed(const QString& key) const
    {
        QList<Record> out;
        for (const Record& r : records()) {
            if (r.name == key.toUtf8())
                out.append(r);
        }
        return out;
    }
    QString expandRoot(const QString& text) const { return text.startsWith(u'@') ? root() + text.mid(1) : text; }

    InMemoryCredentialStore secrets;
    const ScopedService<CredentialStore> secretsGuard{&secrets, Credentials::setStore, Credentials::installedStore};
};

QString sampleFor(Kind kind, const QString& fallback)
{
    switch (kind) {
    case Kind::Bool:
        return fallback == u"true" ? u"false"_s : u"true"_s;
    case Kind::BoolText:
        return fallback == u"TRUE" ? u"FALSE"_s : u"TRUE"_s;
    case Kind::Integer:
        return u"17"_s;
    case Kind::Secret:
        return u"s3cr\u00e9t \u2603"_s;
    case Kind::Text:
        break;
    }
    return u"Round trip \u00e9 \u2603 /x/"_s;
}

TEST_F(KestinPreferencesKeysTest, EveryKeyAnswersItsDefaultAndStoresIt)
{
    KestinPreferences prefs;
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.accessor);
        const QString expected = expandRoot(c.fallback);
        EXPECT_EQ(c.get(prefs), expected);
        const QList<Record> stored = recordsNamed(c.key);
        switch (c.kind) {
        case Kind::Secret:
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_FALSE(secrets.contains(c.key));
            break;
        case Kind::Bool:
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.at(0).type, 1);
            EXPECT_EQ(stored.at(0).value, QByteArray(1, expected == u"true" ? '\1' : '\0'));
            break;
        case Kind::Text:
        case Kind::BoolText:
        case Kind::Integer:
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.at(0).type, 5);
            EXPECT_EQ(QString::fromUtf8(stored.at(0).value), expected);
            break;
        }
    }
}

TEST_F(KestinPreferencesKeysTest, AskingWhetherAGameIsChosenStoresNothing)
{
    KestinPreferences prefs;
    EXPECT_FALSE(prefs.KestinHasNWNLaunchAppName());
    EXPECT_TRUE(recordsNamed(u"NWNLaunchAppName"_s).isEmpty());
    // A Get stores its default, which then counts as chosen.
    EXPECT_EQ(prefs.KestinGetNWNLaunchAppName(), u"NWN2"_s);
    EXPECT_TRUE(prefs.KestinHasNWNLaunchAppName());
    prefs.DeleteStringValue(u"NWNLaunchAppName"_s);
    prefs.KestinSetNWNLaunchAppName(u"NWN1"_s);
    EXPECT_TRUE(KestinPreferences().KestinHasNWNLaunchAppName());
    // Another kind of entry of that name is no text.
    prefs.DeleteStringValue(u"NWNLaunchAppName"_s);
    prefs.SetBooleanValue(u"NWNLaunchAppName"_s, true);
    EXPECT_FALSE(prefs.KestinHasNWNLaunchAppName());

    // Looking a game's folder up reads the alternate-folder box without storing it.
    EXPECT_FALSE(prefs.GameUseAltGameFolderStored(u"NWN1"_s));
    EXPECT_TRUE(recordsNamed(u"GameNWN1UseAltGameFolder"_s).isEmpty());
    prefs.GameUseAltGameFolder(u"NWN1"_s, true);
    EXPECT_TRUE(prefs.GameUseAltGameFolderStored(u"NWN1"_s));
    EXPECT_FALSE(prefs.GameUseAltGameFolderStored(u"NWN2"_s));
}

TEST_F(KestinPreferencesKeysTest, EveryKeyRoundTripsThroughTheFile)
{
    for (const KeyCase& c : keyCases()) {
        if (!c.set)
            continue;
        SCOPED_TRACE(c.accessor);
        const QString sample = sampleFor(c.kind, c.fallback);
        {
            KestinPreferences prefs;
            c.set(prefs, sample);
            EXPECT_EQ(c.get(prefs), sample);
        }
        KestinPreferences reread;
        EXPECT_EQ(c.get(reread), sample);
        const QList<Record> stored = recordsNamed(c.key);
        switch (c.kind) {
        case Kind::Secret:
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_FALSE(readFile(prefsPath()).contains(sample.toUtf8()));
            EXPECT_EQ(secrets.read(c.key).secret, sample);
            break;
        case Kind::Bool:
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.at(0).value, QByteArray(1, sample == u"true" ? '\1' : '\0'));
            break;
        default:
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.at(0).type, 5);
            EXPECT_EQ(QString::fromUtf8(stored.at(0).value), sample);
            break;
        }
    }
}

TEST_F(KestinPreferencesKeysTest, EveryKeyIsDistinct)
{
    QSet<QString> seen;
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.accessor);
        EXPECT_FALSE(seen.contains(c.key));
        seen.insert(c.key);
    }
    EXPECT_EQ(seen.size(), 102);
}

TEST_F(KestinPreferencesKeysTest, PerGameAccessorsKeepOneKeyPerGame)
{
    struct Case {
        const char* accessor;
        std::function<void(KestinPreferences&, const QString&)> set; ///< sets a distinct value
        std::function<QString(KestinPreferences&, const QString&)> get;
        const char* nwn1Key;
    };
    const Case cases[] = {
        {"GameApplicationFolder", [](auto& p, const QString& g) { p.GameApplicationFolder(g, u"/apps/"_s + g); },
         [](auto& p, const QString& g) { return p.GameApplicationFolder(g); }, "GameNWN1ApplicationPath"},
        {"NWNxFolder", [](auto& p, const QString& g) { p.NWNxFolder(g, u"/x/"_s + g); },
         [](auto& p, const QString& g) { return p.NWNxFolder(g); }, "GameNWN1NWNxPath"},
        {"GameMPFilterSelect", [](auto& p, const QString& g) { p.GameMPFilterSelect(g, g); },
         [](auto& p, const QString& g) { return p.GameMPFilterSelect(g); }, "GameNWN1MPFilterSelect"},
        {"GameMPFilterCategory", [](auto& p, const QString& g) { p.GameMPFilterCategory(g, g); },
         [](auto& p, const QString& g) { return p.GameMPFilterCategory(g); }, "GameNWN1MPFilterCategory"},
        {"GameDownloadSelect", [](auto& p, const QString& g) { p.GameDownloadSelect(g, g); },
         [](auto& p, const QString& g) { return p.GameDownloadSelect(g); }, "GameNWN1GameDownloadSelect"},
        {"GameUseAltGameFolder", [](auto& p, const QString& g) { p.GameUseAltGameFolder(g, g == u"NWN1"); },
         [](auto& p, const QString& g) { return boolWord(p.GameUseAltGameFolder(g)); }, "GameNWN1UseAltGameFolder"},
        {"GameUseWine", [](auto& p, const QString& g) { p.GameUseWine(g, g == u"NWN1"); },
         [](auto& p, const QString& g) { return boolWord(p.GameUseWine(g)); }, "GameNWN1UseWine"},
        {"GameAllowConfigModification",
         [](auto& p, const QString& g) { p.GameAllowConfigModification(g, g == u"NWN1"); },
         [](auto& p, const QString& g) { return boolWord(p.GameAllowConfigModification(g)); },
         "GameNWN1AllowConfigModification"},
        {"GameAllowApplicationfolderModification",
         [](auto& p, const QString& g) { p.GameAllowApplicationfolderModification(g, g == u"NWN1"); },
         [](auto& p, const QString& g) { return boolWord(p.GameAllowApplicationfolderModification(g)); },
         "GameNWN1AllowApplicationfolderModification"},
        {"GameAutoLoadResources", [](auto& p, const QString& g) { p.GameAutoLoadResources(g, g == u"NWN1"); },
         [](auto& p, const QString& g) { return boolWord(p.GameAutoLoadResources(g)); },
         "GameNWN1GameAutoLoadResources"},
    };
    KestinPreferences prefs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessor);
        c.set(prefs, u"NWN1"_s);
        const QString nwn1 = c.get(prefs, u"NWN1"_s);
        c.set(prefs, u"NWN2"_s);
        EXPECT_EQ(c.get(prefs, u"NWN1"_s), nwn1);
        EXPECT_NE(c.get(prefs, u"NWN2"_s), nwn1);
        EXPECT_EQ(recordsNamed(QString::fromUtf8(c.nwn1Key)).size(), 1);
    }
}

TEST_F(KestinPreferencesKeysTest, BooleansAsTextReadTrueOnlyForTrueInAnyCase)
{
    struct Case {
        QString stored;
        bool reads;
    };
    const Case cases[] = {{u"TRUE"_s, true}, {u"true"_s, true},   {u"True"_s, true}, {u"1"_s, false},
                          {u"yes"_s, false}, {u"FALSE"_s, false}, {QString(), false}};
    KestinPreferences prefs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        prefs.SetStringValue(u"NWNLaunchFullScreen"_s, c.stored, false);
        EXPECT_EQ(prefs.KestinGetNWNLaunchFullScreen(), c.reads);
    }
}

TEST_F(KestinPreferencesKeysTest, BooleanAsTextSetterStoresTheTextFalse)
{
    KestinPreferences prefs;
    prefs.KestinSetNWNLaunchCamera(false);
    EXPECT_EQ(readFile(prefsPath()),
              QByteArray::fromHex("05 00 00 0F") + "NWNLaunchCamera" + QByteArray::fromHex("00 05") + "FALSE");
}

TEST_F(KestinPreferencesKeysTest, MisspeltPackageKeyIsTheOnlyOneRead)
{
    KestinPreferences prefs;
    prefs.SetBooleanValue(u"PackageAlwaysCalcHashes"_s, true, false);
    EXPECT_FALSE(prefs.PackageAlwaysCalcHashes());
    prefs.SetBooleanValue(u"PacakgeAlwaysCalcHashes"_s, true, false);
    EXPECT_TRUE(prefs.PackageAlwaysCalcHashes());
}

TEST_F(KestinPreferencesKeysTest, TimeoutIsClampedOnReadingAndKeptAsStored)
{
    struct Case {
        QString stored;
        qint32 reads;
    };
    const Case cases[] = {{u"0"_s, 1},   {u"45"_s, 30}, {u"12"_s, 12}, {u"-7"_s, 1},
                          {u" 7 "_s, 7}, {u"2.9"_s, 2}, {u"abc"_s, 1}, {u"99999999999"_s, 30}};
    KestinPreferences prefs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        prefs.SetStringValue(u"NetworkGlobalTimeout"_s, c.stored, false);
        EXPECT_EQ(prefs.NetworkGlobalTimeout(), c.reads);
        EXPECT_EQ(prefs.GetStringValue(u"NetworkGlobalTimeout"_s, {}, false), c.stored);
    }
}

TEST_F(KestinPreferencesKeysTest, TimeoutIsClampedOnWriting)
{
    struct Case {
        qint32 value;
        QString stored;
    };
    const Case cases[] = {{0, u"1"_s}, {-4, u"1"_s}, {31, u"30"_s}, {500, u"30"_s}, {12, u"12"_s}};
    KestinPreferences prefs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        prefs.NetworkGlobalTimeout(c.value);
        EXPECT_EQ(prefs.GetStringValue(u"NetworkGlobalTimeout"_s, {}, false), c.stored);
    }
}

TEST_F(KestinPreferencesKeysTest, MySQLSetterStoresItsKeysInArgumentOrder)
{
    KestinPreferences prefs;
    prefs.KestinSetMySQLPrefs(u"db"_s, u"host"_s, u"user"_s, u"pw"_s, u"3306"_s, u"/sock"_s);
    QStringList names;
    for (const Record& r : records())
        names.append(QString::fromUtf8(r.name));
    EXPECT_EQ(names, QStringList({u"mysql_dbName"_s, u"mysql_dbhost"_s, u"mysql_dbusername"_s, u"mysql_dbport"_s,
                                  u"mysql_dbsocket"_s}));
    EXPECT_EQ(prefs.KestinGetMySQLDBName(), u"db"_s);
    EXPECT_EQ(prefs.KestinGetMySQLHost(), u"host"_s);
    EXPECT_EQ(prefs.KestinGetMySQLUserName(), u"user"_s);
    EXPECT_EQ(prefs.KestinGetMySQLPassword(), u"pw"_s);
    EXPECT_EQ(prefs.KestinGetMySQLPort(), u"3306"_s);
    EXPECT_EQ(prefs.KestinGetMySQLSocket(), u"/sock"_s);
    EXPECT_EQ(secrets.read(u"mysql_dbpassword"_s).secret, u"pw"_s);
}

TEST_F(KestinPreferencesKeysTest, UserSetterStoresNamePasswordAndBooleanAutoLogin)
{
    KestinPreferences prefs;
    prefs.KestinSetUserPrefs(u"jo"_s, u"pw"_s, true);
    const QList<Record> stored = records();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).type, 1); // booleans come first in the file
    EXPECT_EQ(stored.at(0).name, "user_Autologin");
    EXPECT_EQ(stored.at(1).name, "user_userName");
    EXPECT_EQ(prefs.KestinGetUserName(), u"jo"_s);
    EXPECT_EQ(prefs.KestinGetUserPassword(), u"pw"_s);
    EXPECT_TRUE(prefs.KestinGetUserAutoLogin());
}

TEST_F(KestinPreferencesKeysTest, StoredPathDefaultIsFixedAtFirstRead)
{
    KestinPreferences prefs;
    const QString first = prefs.KestinGetFolderNeverwinterUser();
    EXPECT_EQ(first, root() + u"Documents/Neverwinter Nights 2/"_s);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    {
        const ScopedSpecialFolderRoot moved(other.path());
        EXPECT_EQ(prefs.KestinGetFolderNeverwinterUser(), first);
        EXPECT_EQ(prefs.KestinGetFolderInput(), other.path() + u"/Desktop/NWN Input/"_s);
    }
    SpecialFolders::setRoot(root());
}

TEST_F(KestinPreferencesKeysTest, IntegerValuesReadDecimalText)
{
    struct Case {
        QString stored;
        qint32 reads;
    };
    const Case cases[] = {{u"42"_s, 42}, {u"-42"_s, -42}, {u"+5"_s, 5},
                          {u" 8"_s, 8},  {u"3.7"_s, 3},   {u"-3.7"_s, -3},
                          {u"x1"_s, 99}, {QString(), 99}, {u"4294967296"_s, 2147483647}};
    KestinPreferences prefs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        prefs.SetStringValue(u"I"_s, c.stored, false);
        EXPECT_EQ(prefs.GetIntegerValue(u"I"_s, 99, false), c.reads);
    }
    EXPECT_EQ(prefs.GetIntegerValue(u"Missing"_s, -5, false), -5);
    EXPECT_EQ(prefs.GetStringValue(u"Missing"_s, {}, false), u"-5"_s);
}

// ---- Passwords ----------------------------------------------------------------

TEST_F(KestinPreferencesKeysTest, PasswordOfAnOlderFileMovesToTheCredentialStore)
{
    writeFile(u"Preferences/WyrmgatePrefs.dat"_s,
              QByteArray::fromHex("05 00 00 1B") + "AuthenticationFieldLoginAPI" + QByteArray::fromHex("00 02") + "jo" +
                  QByteArray::fromHex("05 00 00 1E") + "AuthenticationFieldPasswordAPI" + QByteArray::fromHex("00 07") +
                  "hunter2");
    KestinPreferences prefs;
    EXPECT_EQ(prefs.AuthenticationFieldPasswordAPI(), u"hunter2"_s);
    EXPECT_EQ(secrets.read(u"AuthenticationFieldPasswordAPI"_s).secret, u"hunter2"_s);
    EXPECT_EQ(readFile(prefsPath()),
              QByteArray::fromHex("05 00 00 1B") + "AuthenticationFieldLoginAPI" + QByteArray::fromHex("00 02") + "jo");
    KestinPreferences reread;
    EXPECT_EQ(reread.AuthenticationFieldPasswordAPI(), u"hunter2"_s);
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

// A damaged older file: the copy kept of it is the user's alone and holds
// no password, in the clear or encoded; everything else stays byte for byte.
TEST_F(KestinPreferencesKeysTest, DamagedCopyIsPrivateAndHoldsNoPassword)
{
    const QByteArray login = QByteArray::fromHex("05 00 00 1B") + "AuthenticationFieldLoginAPI" +
                             QByteArray::fromHex("00 02") + "jo";
    const QByteArray password = QByteArray::fromHex("05 00 00 1E") + "AuthenticationFieldPasswordAPI" +
                                QByteArray::fromHex("00 07");
    // "nexus_password" encoded: each byte shifted by the field's length.
    QByteArray encodedName = "nexus_password";
    for (char& c : encodedName)
        c = char(quint8(c) + 14);
    const QByteArray nexus = QByteArray::fromHex("05 01 00 0E") + encodedName + QByteArray::fromHex("00 05");
    QByteArray encodedSecret = "s3cr3";
    for (char& c : encodedSecret)
        c = char(quint8(c) + 5);
    const QByteArray cut = QByteArray::fromHex("05 00 00 09") + "Truncate"; // one name byte short
    writeFile(u"Preferences/WyrmgatePrefs.dat"_s, login + password + "hunter2" + nexus + encodedSecret + cut);
    QFile::setPermissions(prefsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    KestinPreferences prefs;
    EXPECT_EQ(prefs.AuthenticationFieldPasswordAPI(), u"hunter2"_s);
    const QString damaged = prefsPath() + u".damaged"_s;
    ASSERT_TRUE(QFile::exists(damaged));
    EXPECT_EQ(readFile(damaged), login + password + "       " + nexus + "     " + cut);
    EXPECT_EQ(QFile::permissions(damaged) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(prefs.__KestinGetNexusPassword(), u"s3cr3"_s);
    EXPECT_FALSE(readFile(prefsPath()).contains("hunter2"));
}

TEST_F(KestinPreferencesKeysTest, MissingPasswordReadsEmptyAndWritesNothing)
{
    KestinPreferences prefs;
    EXPECT_EQ(prefs.AuthenticationFieldPasswordVault(), QString());
    EXPECT_FALSE(QFile::exists(prefsPath()));
}

TEST_F(KestinPreferencesKeysTest, PasswordSetterRemovesALeftoverRecord)
{
    writeFile(u"Preferences/WyrmgatePrefs.dat"_s,
              QByteArray::fromHex("05 00 00 0E") + "nexus_password" + QByteArray::fromHex("00 03") + "old");
    KestinPreferences prefs;
    prefs.__KestinSetNexusPassword(u"new"_s);
    EXPECT_TRUE(readFile(prefsPath()).isEmpty());
    EXPECT_EQ(prefs.__KestinGetNexusPassword(), u"new"_s);
}

TEST_F(KestinPreferencesKeysTest, WithoutKeyringPasswordsLastTheSessionAndTheUserIsToldOnce)
{
    secrets.setAvailable(false);
    writeFile(u"Preferences/WyrmgatePrefs.dat"_s,
              QByteArray::fromHex("05 00 00 0D") + "user_password" + QByteArray::fromHex("00 03") + "old");
    KestinPreferences prefs;
    EXPECT_EQ(prefs.KestinGetUserPassword(), u"old"_s);
    EXPECT_TRUE(readFile(prefsPath()).isEmpty()); // never again in the clear
    prefs.AuthenticationFieldPasswordAPI(u"typed"_s);
    EXPECT_EQ(prefs.AuthenticationFieldPasswordAPI(), u"typed"_s);
    EXPECT_EQ(prefs.KestinGetUserPassword(), u"old"_s);
    EXPECT_FALSE(readFile(prefsPath()).contains("typed"));

    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).kind, u"message"_s);
    EXPECT_FALSE(asked.at(0).text.contains(u"typed"_s));
    EXPECT_FALSE(asked.at(0).text.contains(u"old"_s));

    KestinPreferences nextSession;
    EXPECT_EQ(nextSession.AuthenticationFieldPasswordAPI(), QString());
}

TEST_F(KestinPreferencesKeysTest, KeyringThatAnswersLaterGetsTheNewPassword)
{
    secrets.setAvailable(false);
    KestinPreferences prefs;
    prefs.AuthenticationFieldPasswordVault(u"first"_s);
    secrets.setAvailable(true);
    prefs.AuthenticationFieldPasswordVault(u"second"_s);
    EXPECT_EQ(prefs.AuthenticationFieldPasswordVault(), u"second"_s);
    EXPECT_EQ(secrets.read(u"AuthenticationFieldPasswordVault"_s).secret, u"second"_s);
}

} // namespace
} // namespace wg
