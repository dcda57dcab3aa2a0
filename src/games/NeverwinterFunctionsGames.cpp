// The games' installations: selected game, application, data, player,
// override, module and talk-table folders, versions, expansions, languages.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "games/NeverwinterFunctionsDetail.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QFile>
#include <QMutex>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

using detail::childOf;
using detail::present;
using detail::presentChild;
using detail::resolveStoredPath;

namespace {

QMutex g_selectedMutex;
QString g_NWN_Selected_Version; ///< empty at start, which reads as "NWN2"

// Info.plist is a few kilobytes; a larger file is not a bundle's property list.
constexpr qint64 kMaxInfoPlistBytes = 16 * 1024 * 1024;

struct GameNames {
    QString id;          ///< "NWN1", "NWN2"
    QString folder;      ///< in the Applications folder; also the bundle's and executable's base name
    QString missingText; ///< path text when the application folder is missing
    QByteArray versionKey;
};

const GameNames& nwn1()
{
    static const GameNames names{u"NWN1"_s, u"Neverwinter Nights"_s, u"/Applications/Neverwinter Nights/"_s,
                                 "<key>CFBundleVersion</key>"};
    return names;
}

const GameNames& nwn2()
{
    static const GameNames names{u"NWN2"_s, u"Neverwinter Nights 2"_s, u"/Applications/Neverwinter Nights 2/"_s,
                                 "<key>CFBundleShortVersionString</key>"};
    return names;
}

// The setting when it names an existing item, else the game in the
// Applications folder; the second game then tries the setting once more
// without the emptiness test, so an empty setting gives the program's folder.
FolderItem appFolder(const GameNames& game, bool portableFallback)
{
    const QString setting = App::kestinPreferences().GameApplicationFolder(game.id);
    if (!setting.isEmpty()) {
        const FolderItem item = resolveStoredPath(setting);
        if (present(item))
            return item;
    }
    const FolderItem applications(SpecialFolders::Applications());
    if (present(applications)) {
        const FolderItem item = presentChild(applications, game.folder);
        if (!item.isNull())
            return item;
    }
    if (portableFallback)
        return resolveStoredPath(App::kestinPreferences().GameApplicationFolder(game.id));
    return {};
}

FolderItem bundle(const GameNames& game, const FolderItem& application)
{
    return presentChild(application, game.folder + u".app"_s);
}

FolderItem executable(const GameNames& game, const FolderItem& application)
{
    const FolderItem macOS = presentChild(presentChild(bundle(game, application), u"Contents"_s), u"MacOS"_s);
    return presentChild(macOS, game.folder);
}

QString appFolderStr(const GameNames& game, const FolderItem& application)
{
    return present(application) ? FileUtilities::PosixPath(application) : game.missingText;
}

// The text after "<string>" in the stretch between the key and the next
// "</string>", as the bundle's XML property list writes it. A binary property
// list holds no such text and gives the empty version.
QString version(const GameNames& game, const FolderItem& application)
{
    const FolderItem plist = presentChild(presentChild(bundle(game, application), u"Contents"_s), u"Info.plist"_s);
    if (plist.isNull())
        return {};
    QFile file(plist.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxInfoPlistBytes);
    file.close();
    const QByteArray stretch = KestinUtilities::GetBetweenB(bytes, game.versionKey, "</string>");
    if (stretch.isEmpty())
        return {};
    return KestinUtilities::GetAfter(GameTextEncoding::MacRoman().decode(stretch), u"<string>"_s);
}

template <class F> auto absentOnError(F&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const RuntimeException&) {
        return {};
    }
}

} // namespace

// ---- Selected game -------------------------------------------------------------

void SetSelectedNWNGameVersion(const QString& game)
{
    const QMutexLocker lock(&g_selectedMutex);
    if (game.compare(u"NWN1"_s, Qt::CaseInsensitive) == 0)
        g_NWN_Selected_Version = u"NWN1"_s;
    else if (game.compare(u"NWN2"_s, Qt::CaseInsensitive) == 0)
        g_NWN_Selected_Version = u"NWN2"_s;
}

QString GetSelectedNWNGameVersion()
{
    const QMutexLocker lock(&g_selectedMutex);
    return g_NWN_Selected_Version.compare(u"NWN1"_s, Qt::CaseInsensitive) == 0 ? u"NWN1"_s : u"NWN2"_s;
}

// ---- Installations -----------------------------------------------------------------

FolderItem GetNWN1AppFolder()
{
    return absentOnError([] { return appFolder(nwn1(), false); });
}

FolderItem GetNWN2AppFolder()
{
    return absentOnError([] { return appFolder(nwn2(), true); });
}

QString GetNWN1AppFolderStr()
{
    return cascading(u"NeverwinterFunctions.GetNWN1AppFolderStr"_s,
                     [] { return appFolderStr(nwn1(), GetNWN1AppFolder()); });
}

QString GetNWN2AppFolderStr()
{
    return cascading(u"NeverwinterFunctions.GetNWN2AppFolderStr"_s,
                     [] { return appFolderStr(nwn2(), GetNWN2AppFolder()); });
}

FolderItem GetNWN1Executable()
{
    return cascading(u"NeverwinterFunctions.GetNWN1Executable"_s,
                     [] { return executable(nwn1(), GetNWN1AppFolder()); });
}

FolderItem GetNWN2Executable()
{
    return cascading(u"NeverwinterFunctions.GetNWN2Executable"_s,
                     [] { return executable(nwn2(), GetNWN2AppFolder()); });
}

FolderItem GetNWN2DataFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN2DataFolder"_s,
                     [] { return presentChild(presentChild(GetNWN2AppFolder(), u"Data"_s), u"Data"_s); });
}

bool GetNWN1Installed()
{
    return absentOnError([] { return present(GetNWN1AppFolder()); });
}

bool GetNWN2Installed()
{
    return absentOnError([] { return present(GetNWN2DataFolder()); });
}

bool GetNWN1InstalledSOU()
{
    return absentOnError([] { return !presentChild(GetNWN1AppFolder(), u"xp1.key"_s).isNull(); });
}

bool GetNWN1InstalledHOTU()
{
    return absentOnError([] { return !presentChild(GetNWN1AppFolder(), u"xp2.key"_s).isNull(); });
}

bool GetNWN2InstalledMOTB()
{
    return absentOnError([] { return !presentChild(GetNWN2DataFolder(), u"2DA_X1.zip"_s).isNull(); });
}

bool GetNWN2InstalledSOZ()
{
    return absentOnError([] { return !presentChild(GetNWN2DataFolder(), u"2DA_X2.zip"_s).isNull(); });
}

bool GetNWN1AllExpansions()
{
    return absentOnError([] { return GetNWN1InstalledSOU() && GetNWN1InstalledHOTU(); });
}

bool GetNWN2AllExpansions()
{
    return absentOnError([] { return GetNWN2InstalledMOTB() && GetNWN2InstalledSOZ(); });
}

QString GetNWN1Version()
{
    return absentOnError([] { return version(nwn1(), GetNWN1AppFolder()); });
}

QString GetNWN2Version()
{
    return absentOnError([] { return version(nwn2(), GetNWN2AppFolder()); });
}

// ---- Player, override, module and talk-table folders ------------------------------

FolderItem GetNWN2DefaultPlayerFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN2DefaultPlayerFolder"_s, []() -> FolderItem {
        const FolderItem documents(SpecialFolders::Documents());
        if (!documents.Directory())
            return {};
        const FolderItem inDocuments = presentChild(documents, u"Neverwinter Nights 2"_s);
        if (!inDocuments.isNull())
            return inDocuments;
        const FolderItem fromSetting = resolveStoredPath(App::kestinPreferences().KestinGetFolderNeverwinterUser());
        return present(fromSetting) ? fromSetting : FolderItem();
    });
}

FolderItem GetNWN2PlayerFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN2PlayerFolder"_s, [] { return GetNWN2DefaultPlayerFolder(); });
}

QString GetNWN2PlayerFolderStr()
{
    return cascading(u"NeverwinterFunctions.GetNWN2PlayerFolderStr"_s, []() -> QString {
        const FolderItem folder = GetNWN2PlayerFolder();
        return folder.isNull() ? QString() : FileUtilities::PosixPath(folder);
    });
}

FolderItem GetNWN2OverrideFolder(const FolderItem& playerFolder, bool create)
{
    return cascading(u"NeverwinterFunctions.GetNWN2OverrideFolder"_s, [&]() -> FolderItem {
        const FolderItem base = playerFolder.isNull() ? GetNWN2PlayerFolder() : playerFolder;
        if (base.isNull())
            return {};
        const FolderItem item = base.Child(u"Override"_s);
        if (create && !item.Exists())
            detail::createFolder(item);
        return item;
    });
}

FolderItem GetNWN1OverrideFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN1OverrideFolder"_s,
                     [] { return childOf(GetNWN1AppFolder(), u"Override"_s); });
}

FolderItem GetNWN2ManagedFolder(const FolderItem& playerFolder, bool create)
{
    return cascading(u"NeverwinterFunctions.GetNWN2ManagedFolder"_s, [&]() -> FolderItem {
        const FolderItem overrideFolder = GetNWN2OverrideFolder(playerFolder, create);
        if (overrideFolder.isNull())
            return {};
        const FolderItem item = overrideFolder.Child(u"_Managed"_s);
        if (create && !item.Exists())
            detail::createFolder(item);
        return item;
    });
}

FolderItem GetNWN1ManagedFolder(bool create)
{
    return cascading(u"NeverwinterFunctions.GetNWN1ManagedFolder"_s, [&]() -> FolderItem {
        const FolderItem overrideFolder = GetNWN1OverrideFolder();
        if (overrideFolder.isNull())
            return {};
        const FolderItem item = overrideFolder.Child(u"_Managed"_s);
        // One level only: the first game's "Override" is never made here.
        if (create && !item.Exists())
            detail::createFolder(item);
        return item;
    });
}

FolderItem GetNWN1ModuleFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN1ModuleFolder"_s,
                     [] { return presentChild(GetNWN1AppFolder(), u"modules"_s); });
}

FolderItem GetNWN2ModuleFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN2ModuleFolder"_s, []() -> FolderItem {
        const FolderItem player = GetNWN2PlayerFolder();
        const FolderItem modules = presentChild(player, u"Modules"_s);
        if (!modules.isNull())
            return modules;
        return presentChild(presentChild(player, u"Data"_s), u"Modules"_s);
    });
}

FolderItem GetNWN1TlkFile()
{
    return cascading(u"NeverwinterFunctions.GetNWN1TlkFile"_s,
                     [] { return presentChild(GetNWN1AppFolder(), u"Dialog.TLK"_s); });
}

FolderItem GetNWN2TlkFile()
{
    return cascading(u"NeverwinterFunctions.GetNWN2TlkFile"_s, []() -> FolderItem {
        const FolderItem inData = presentChild(presentChild(GetNWN2AppFolder(), u"Data"_s), u"dialog.tlk"_s);
        if (!inData.isNull())
            return inData;
        const FolderItem fromSetting = resolveStoredPath(App::kestinPreferences().KestinGetPathDialogTLK());
        return present(fromSetting) ? fromSetting : FolderItem();
    });
}

qint32 ReadLanguageIntFromTlkFile(const FolderItem& file)
{
    // Header: "TLK " (4 bytes), "V3.0" (4 bytes), language id (int32, little-endian).
    if (!present(file))
        return -1;
    QFile stream(file.path());
    if (!stream.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = stream.read(12);
    stream.close();
    if (header.size() < 8 || header.left(4).compare("TLK ", Qt::CaseInsensitive) != 0 ||
        header.mid(4, 4).compare("V3.0", Qt::CaseInsensitive) != 0)
        return -1;
    // A file that ends inside the language field has no language.
    if (header.size() < 12)
        return -1;
    return qFromLittleEndian<qint32>(header.constData() + 8);
}

QString GetNWN1Language()
{
    return absentOnError([] { return GetNWN2LanguageString(ReadLanguageIntFromTlkFile(GetNWN1TlkFile())); });
}

QString GetNWN2Language()
{
    return absentOnError([] { return GetNWN2LanguageString(ReadLanguageIntFromTlkFile(GetNWN2TlkFile())); });
}

} // namespace wg::NeverwinterFunctions
