#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

namespace wg {

class CredentialStore;

// The typed settings store of both programs. Every setting lives in one file,
// "WyrmgatePrefs.dat" in the Preferences folder, as a plain sequence of
// big-endian records (type code, encode flag, name, value; no header, no
// count). The whole file is kept in memory as four independent kinds of entry
// (booleans, texts, colours, numbers), each in three parallel lists of name,
// value and encode flag, in file order followed by the entries added since. A
// name may repeat within a kind; lookups take the first. Names compare exactly,
// letter case included.
//
// A Get of a missing key stores its default; every Set, every Delete that finds
// its name and every such Get rewrites the whole file atomically (a temporary
// file in the same folder, renamed over the old one), so a crash or a full disk
// leaves the previous file whole. A damaged file is read as far as its records
// are whole (a record of an unknown type is skipped, the records after it are
// read) and kept beside as "WyrmgatePrefs.dat.damaged" before the next write;
// later damage goes to "WyrmgatePrefs.dat.damaged.2" and on, five copies at
// most, the oldest making room. Write failures raise IOException to the caller.
//
// Threads: every operation holds the store's lock, so a worker thread may read
// settings while the main thread writes.
//
// Accessors: `KestinGet...`/`KestinSet...` pairs, and pairs named after their
// key where the setter is the getter's name taking the new value last
// (`PrefDebugging()` reads, `PrefDebugging(true)` writes). Per-game accessors
// take the game identifier ("NWN1" or "NWN2") first; their key is "Game" +
// identifier + suffix. Account passwords never touch the file: they live in
// the credential store (Credentials::installedStore(), else the system keyring).
class KestinPreferences {
public:
    // Binds the store to "WyrmgatePrefs.dat" in SpecialFolders::Preferences()
    // (where an earlier version's file stays when it could not move there:
    // PreferencesFolder::pathOf) and reads it. Raises IOException when an
    // existing file cannot be read. Behind a link whose file cannot be reached
    // now nothing is saved.
    KestinPreferences();
    // An unbound store: every Get answers its default, Set does nothing and
    // no file is touched until SetName binds it.
    struct Unbound {};
    explicit KestinPreferences(Unbound);
    ~KestinPreferences();
    KestinPreferences(const KestinPreferences&) = delete;
    KestinPreferences& operator=(const KestinPreferences&) = delete;

    // ---- The store ----------------------------------------------------------

    // Binds the store to `fileName` inside the Preferences folder (first call
    // only; the folder is resolved then) and (re)loads it.
    void SetName(const QString& fileName, const QString& creatorCode);
    void ReadIn();   ///< reloads every entry from the file
    void WriteOut(); ///< rewrites the file from every entry

    // The bound file's absolute path; empty while unbound.
    [[nodiscard]] QString filePath() const;

    bool GetBooleanValue(const QString& name, bool defaultValue, bool encode = false);
    QString GetStringValue(const QString& name, const QString& defaultValue, bool encode = false);
    double GetNumberValue(const QString& name, double defaultValue, bool encode = false);
    // Colours are 0xRRGGBB: red in bits 16-23, green 8-15, blue 0-7.
    quint32 GetColorValue(const QString& name, quint32 defaultValue, bool encode = false);

    void SetBooleanValue(const QString& name, bool value, bool encode = false);
    void SetStringValue(const QString& name, const QString& value, bool encode = false);
    void SetNumberValue(const QString& name, double value, bool encode = false);
    void SetColorValue(const QString& name, quint32 value, bool encode = false);

    // Whether a text or boolean entry of that name is stored; unlike a Get,
    // these store nothing.
    [[nodiscard]] bool HasStringValue(const QString& name);
    [[nodiscard]] bool HasBooleanValue(const QString& name);

    void DeleteBooleanValue(const QString& name);
    void DeleteStringValue(const QString& name);
    void DeleteNumberValue(const QString& name);
    void DeleteColorValue(const QString& name);
    // Booleans, numbers and texts of that name; colours stay.
    void DeleteValue(const QString& name);

    // The store's reversible scrambling of encoded names and texts: each
    // character code shifted by the text's length, wrapping within 1..256.
    [[nodiscard]] static QString Encode(const QString& text);
    [[nodiscard]] static QString Decode(const QString& text);

    // Decimal text through the string entries (used by the time-out).
    qint32 GetIntegerValue(const QString& name, qint32 defaultValue, bool encode = false);
    void SetIntegerValue(const QString& name, qint32 value, bool encode = false);

    // ---- KestinGet / KestinSet accessors -------------------------------------
    // Stored-path getters build their default from the special folders on each
    // call; their setters take a path already in stored form.

    QString KestinGetFolderNeverwinterUser();
    void KestinSetFolderNeverwinterUser(const QString& value);
    QString KestinGetPlayerConfigSet();
    void KestinSetPlayerConfigSet(const QString& value);
    QString KestinGetPathDialogTLK();
    void KestinSetPathDialogTLK(const QString& value);
    QString KestinGetFolder2DAData();
    void KestinSetFolder2DAData(const QString& value);
    QString KestinGetSearchFindString();
    void KestinSetSearchFindString(const QString& value);
    QString KestinGetSearchReplaceString();
    void KestinSetSearchReplaceString(const QString& value);
    QString KestinGetPathCustomTLK();
    void KestinSetPathCustomTLK(const QString& value);
    QString KestinGetCustomTLKName();
    void KestinSetCustomTLKName(const QString& value);
    QString KestinGetFolderInput();
    void KestinSetFolderInput(const QString& value);
    QString KestinGetFolderOutput();
    void KestinSetFolderOutput(const QString& value);
    QString KestinGetServerConfigSet();
    void KestinSetServerConfigSet(const QString& value);
    QString KestinGetCameraConfigSet();
    void KestinSetCameraConfigSet(const QString& value);
    QString KestinGetNWNLaunchAppName();
    // Whether a game choice is stored; the play side then chooses by what is installed.
    [[nodiscard]] bool KestinHasNWNLaunchAppName();
    void KestinSetNWNLaunchAppName(const QString& value);
    QString KestinGetNWNLaunchCore();
    void KestinSetNWNLaunchCore(const QString& value);
    // Booleans kept as the texts "TRUE"/"FALSE"; "TRUE" in any case reads true.
    bool KestinGetNWNLaunchClientExtender();
    void KestinSetNWNLaunchClientExtender(bool value);
    bool KestinGetNWNLaunchFullScreen();
    void KestinSetNWNLaunchFullScreen(bool value);
    bool KestinGetNWNLaunchCamera();
    void KestinSetNWNLaunchCamera(bool value);
    QString KestinGetNWNLaunchPlayerFolder();
    void KestinSetNWNLaunchPlayerFolder(const QString& value);
    QString KestinGetGameSpyIP();
    void KestinSetGameSpyIP(const QString& value);
    QString KestinGetFolderKVRLibrary();
    void KestinSetFolderKVRLibrary(const QString& value);
    QString KestinGetDevelopmentPhase();
    void KestinSetDevelopmentPhase(const QString& value);
    QString KestinGetDistributionLanguage();
    void KestinSetDistributionLanguage(const QString& value);
    QString KestinGetNWNTSCore();
    void KestinSetNWNTSCore(const QString& value);
    bool KestinGetNWNLaunchPlayerOptions();
    void KestinSetNWNLaunchPlayerOptions(bool value);
    bool KestinGetNWNLaunchGraphics();
    void KestinSetNWNLaunchGraphics(bool value);
    QString KestinGetGraphicsConfigSet();
    void KestinSetGraphicsConfigSet(const QString& value);
    QString KestinGetNWNLaunchModule();
    void KestinSetNWNLaunchModule(const QString& value);

    // Keys nothing else in the program reads; part of the file's vocabulary.
    QString KestinGetMySQLDBName();
    QString KestinGetMySQLHost();
    QString KestinGetMySQLUserName();
    QString KestinGetMySQLPassword(); ///< credential store
    QString KestinGetMySQLPort();
    QString KestinGetMySQLSocket();
    void KestinSetMySQLPrefs(const QString& dbName, const QString& host, const QString& userName,
                             const QString& password, const QString& port, const QString& socket);
    QString KestinGetUserName();
    QString KestinGetUserPassword(); ///< credential store
    bool KestinGetUserAutoLogin();
    void KestinSetUserPrefs(const QString& userName, const QString& password, bool autoLogin);
    QString KestinGetRealDBPath();
    void KestinSetRealDBPrefs(const QString& path);
    QString KestinGetDatabaseEngine();
    void KestinSetDatabaseEngine(const QString& value);
    QString KestinGetFolderSave();
    void KestinSetFolderSave(const QString& value);
    bool KestinGetEnableChat();
    void KestinSetEnableChat(bool value);
    QString __KestinGetFolderTemplate();
    void __KestinSetFolderTemplate(const QString& value);
    QString __KestinGetFolderNeverwinter();
    void __KestinSetFolderNeverwinter(const QString& value);
    QString KestinGetFolderWyrmgateCache();
    void KestinSetFolderWyrmgateCache(const QString& value);
    QString __KestinGetFolderRaw();
    void __KestinSetFolderRaw(const QString& value);
    QString __KestinGetFolderCatalog();
    void __KestinSetFolderCatalog(const QString& value);
    QString __KestinGetBottomMargin();
    void __KestinSetBottomMargin(const QString& value);
    QString __KestinGetTopMargin();
    void __KestinSetTopMargin(const QString& value);
    QString __KestinGetInsideMargin();
    void __KestinSetInsideMargin(const QString& value);
    QString __KestinGetOutsideMargin();
    void __KestinSetOutsideMargin(const QString& value);
    QString __KestinGetHorzGap();
    void __KestinSetHorzGap(const QString& value);
    QString __KestinGetVertCardGap();
    void __KestinSetVertCardGap(const QString& value);
    QString __KestinGetVertGap();
    void __KestinSetVertGap(const QString& value);
    QString __KestinGetThumbnailScaling();
    void __KestinSetThumbnailScaling(const QString& value);
    QString __KestinGetCatalogFile();
    void __KestinSetCatalogFile(const QString& value);
    QString __KestinGetMasterPageEven();
    void __KestinSetMasterPageEven(const QString& value);
    QString __KestinGetMasterPageOdd();
    void __KestinSetMasterPageOdd(const QString& value);
    QString __KestinGetPageHeight();
    void __KestinSetPageHeight(const QString& value);
    QString __KestinGetPageWidth();
    void __KestinSetPageWidth(const QString& value);
    QString __KestinGet2daSpacer();
    void __KestinSet2daSpacer(const QString& value);
    bool KestinGetWarnOnOverwrite();
    void KestinSetWarnOnOverwrite(bool value);
    QString KestinGetPathSpells2DA();
    void KestinSetPathSpells2DA(const QString& value);
    QString KestinGetPathFeats2DA();
    void KestinSetPathFeats2DA(const QString& value);
    QString KestinGetPathClasses2DA();
    void KestinSetPathClasses2DA(const QString& value);
    bool KestinGetNWNLaunchSwitchToConsole();
    void KestinSetNWNLaunchSwitchToConsole(bool value);
    bool __KestinGetNWNLaunchDebugging();
    void __KestinSetNWNLaunchDebugging(bool value);
    bool KestinGetNWNUseCustomTLK();
    void KestinSetNWNUseCustomTLK(bool value);
    QString KestinGetGameSpyFilter();
    void KestinSetGameSpyFilter(const QString& value);
    QString __KestinGetNexusUserName();
    QString __KestinGetNexusPassword(); ///< credential store
    void __KestinSetNexusUserName(const QString& value);
    void __KestinSetNexusPassword(const QString& value);
    bool __KestinGetAlwaysCalculateHashes();
    void __KestinSetAlwaysCalculateHashes(bool value);
    bool __KestinGetEmailBugs(); ///< "TRUE"/"FALSE", default "TRUE"
    void __KestinSetEmailBugs(bool value);

    // ---- Pairs named after their key (setter: same name, value last) ---------

    QString GameApplicationFolder(const QString& game);
    void GameApplicationFolder(const QString& game, const QString& value);
    bool GameUseAltGameFolder(const QString& game);
    // The same box as stored, false when never stored; stores no default, so
    // looking a game up never writes the settings file.
    [[nodiscard]] bool GameUseAltGameFolderStored(const QString& game);
    void GameUseAltGameFolder(const QString& game, bool value);
    bool GameUseWine(const QString& game);
    void GameUseWine(const QString& game, bool value);
    bool PrefDebugging();
    void PrefDebugging(bool value);
    bool PrefEmailBugs();
    void PrefEmailBugs(bool value);
    bool GameAllowConfigModification(const QString& game);
    void GameAllowConfigModification(const QString& game, bool value);
    bool PackageAlwaysCalcHashes(); ///< key "PacakgeAlwaysCalcHashes"
    void PackageAlwaysCalcHashes(bool value);
    QString _AString();
    void _AString(const QString& value);
    QString PackageFolderPath();
    void PackageFolderPath(const QString& value);
    QString AuthenticationFieldLoginAPI();
    void AuthenticationFieldLoginAPI(const QString& value);
    QString AuthenticationFieldPasswordAPI(); ///< credential store
    void AuthenticationFieldPasswordAPI(const QString& value);
    QString AuthenticationFieldLoginNexus();
    void AuthenticationFieldLoginNexus(const QString& value);
    QString AuthenticationFieldPasswordNexus(); ///< credential store
    void AuthenticationFieldPasswordNexus(const QString& value);
    QString AuthenticationFieldLoginVault();
    void AuthenticationFieldLoginVault(const QString& value);
    QString AuthenticationFieldPasswordVault(); ///< credential store
    void AuthenticationFieldPasswordVault(const QString& value);
    QString Assembler2daSeparator(); ///< default "Tab"
    void Assembler2daSeparator(const QString& value);
    QString PackageContentLimit();
    void PackageContentLimit(const QString& value);
    QString NWNxFolder(const QString& game); ///< key "Game" + game + "NWNxPath"
    void NWNxFolder(const QString& game, const QString& value);
    QString ToolsFolder(); ///< key "ToolsPath"
    void ToolsFolder(const QString& value);
    bool GameAllowApplicationfolderModification(const QString& game);
    void GameAllowApplicationfolderModification(const QString& game, bool value);
    bool AllowVersionCheck();
    void AllowVersionCheck(bool value);
    QString ActualAppFolder();
    void ActualAppFolder(const QString& value);
    bool AddGamesToCentralTracker();
    void AddGamesToCentralTracker(bool value);
    QString DirectConnectIP();
    void DirectConnectIP(const QString& value);
    QString DirectConnectPort();
    void DirectConnectPort(const QString& value);
    // Seconds, clamped to 1..30 on reading and on writing; default 3.
    qint32 NetworkGlobalTimeout();
    void NetworkGlobalTimeout(qint32 value);
    QString GameMPFilterSelect(const QString& game);
    void GameMPFilterSelect(const QString& game, const QString& value);
    QString GameMPFilterCategory(const QString& game);
    void GameMPFilterCategory(const QString& game, const QString& value);
    bool GameAutoLoadResources(const QString& game); ///< key "Game" + game + "GameAutoLoadResources"
    void GameAutoLoadResources(const QString& game, bool value);
    QString PackagePreferredMirror();
    void PackagePreferredMirror(const QString& value);
    QString GameDownloadSelect(const QString& game); ///< key "Game" + game + "GameDownloadSelect"
    void GameDownloadSelect(const QString& game, const QString& value);

private:
    // Password keys, read and written through the credential store. A value
    // found as a text record of an older file is moved there on first read.
    QString getSecret(const QString& key);
    void setSecret(const QString& key, const QString& value);

    void bind(const QString& fileName, const QString& creatorCode);
    void readInLocked();
    void writeOutLocked();
    void keepDamagedCopy();
    void dropTextRecords(const QByteArray& name); ///< every text record of the name; lock held
    CredentialStore& credentials();
    void tellNoKeyringOnce();

    mutable QRecursiveMutex m_mutex;

    // Names and texts are kept as the file's bytes, so bytes that are not
    // UTF-8 survive a rewrite; names compare as the UTF-8 bytes of the key.
    QList<QByteArray> BNames;
    QList<bool> Booleans;
    QList<bool> Benc;
    QList<QByteArray> Names;
    QList<QByteArray> Strings;
    QList<bool> Encrypted;
    QList<QByteArray> CNames;
    QList<QByteArray> Colors; ///< three bytes: red, green, blue
    QList<bool> Cenc;
    QList<QByteArray> NNames;
    QList<double> Numbers;
    QList<bool> Nenc;
    QString PrefsName;
    QString CreatorType; ///< kept for the record; Linux files carry no creator code
    bool set = false;

    QString m_path;                           ///< absolute path of the bound file
    bool m_damaged = false;                   ///< the last read met a damaged or unknown record
    QHash<QString, QString> m_sessionSecrets; ///< when no keyring answers
    bool m_toldNoKeyring = false;
};

} // namespace wg
