// The games' installations: selected game, application, data, player,
// override, module and talk-table folders, versions, expansions, languages.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "games/GameInstallLayout.h"
#include "games/NeverwinterFunctionsDetail.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QFile>
#include <QMutex>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

using detail::present;
using detail::presentChild;
using detail::resolveStoredPath;

namespace {

QMutex g_selectedMutex;
QString g_NWN_Selected_Version; ///< empty at start, which reads as "NWN2"

GameInstallLayout first()
{
    return GameInstallLayout::detect(u"NWN1"_s);
}

GameInstallLayout second()
{
    return GameInstallLayout::detect(u"NWN2"_s);
}

FolderItem presentOrNull(const FolderItem& item)
{
    return present(item) ? item : FolderItem();
}

// The folder's path, or the first usual place of the game: where a Linux
// install would lie, as a hint of where to put or point at it.
QString appFolderStr(const QString& game, const FolderItem& application)
{
    return present(application) ? FileUtilities::PosixPath(application)
                                : GameInstallLayout::usualPlaces(game).value(0);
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

QString GetLaunchGame()
{
    KestinPreferences& prefs = App::kestinPreferences();
    if (prefs.KestinHasNWNLaunchAppName())
        return prefs.KestinGetNWNLaunchAppName().compare(u"NWN1"_s, Qt::CaseInsensitive) == 0 ? u"NWN1"_s : u"NWN2"_s;
    return GetNWN2Installed() && !GetNWN1Installed() ? u"NWN2"_s : u"NWN1"_s;
}

// ---- Installations -----------------------------------------------------------------

FolderItem GetNWN1AppFolder()
{
    return absentOnError([] { return presentOrNull(first().folder()); });
}

FolderItem GetNWN2AppFolder()
{
    return absentOnError([] { return presentOrNull(second().folder()); });
}

QString GetNWN1AppFolderStr()
{
    return cascading(u"NeverwinterFunctions.GetNWN1AppFolderStr"_s,
                     [] { return appFolderStr(u"NWN1"_s, GetNWN1AppFolder()); });
}

QString GetNWN2AppFolderStr()
{
    return cascading(u"NeverwinterFunctions.GetNWN2AppFolderStr"_s,
                     [] { return appFolderStr(u"NWN2"_s, GetNWN2AppFolder()); });
}

FolderItem GetNWN1Executable()
{
    return cascading(u"NeverwinterFunctions.GetNWN1Executable"_s, [] { return first().program(); });
}

FolderItem GetNWN2Executable()
{
    return cascading(u"NeverwinterFunctions.GetNWN2Executable"_s, [] { return second().program(); });
}

FolderItem GetNWN2DataFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN2DataFolder"_s, [] { return second().dataFolder(); });
}

bool GetNWN1Installed()
{
    return absentOnError([] { return first().installed(); });
}

bool GetNWN2Installed()
{
    return absentOnError([] { return second().installed(); });
}

bool GetNWN1InstalledSOU()
{
    return absentOnError([] { return first().firstExpansion(); });
}

bool GetNWN1InstalledHOTU()
{
    return absentOnError([] { return first().secondExpansion(); });
}

bool GetNWN2InstalledMOTB()
{
    return absentOnError([] { return second().firstExpansion(); });
}

bool GetNWN2InstalledSOZ()
{
    return absentOnError([] { return second().secondExpansion(); });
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
    return absentOnError([] { return first().version(); });
}

QString GetNWN2Version()
{
    return absentOnError([] { return second().version(); });
}

// ---- Player, override, module and talk-table folders ------------------------------

FolderItem GetNWN2DefaultPlayerFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN2DefaultPlayerFolder"_s, []() -> FolderItem {
        // The player folder of the detected Wine/Proton install comes first.
        const FolderItem inPrefix = second().playerFolder();
        if (present(inPrefix) && inPrefix.Directory())
            return inPrefix;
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

FolderItem GetNWN1PlayerFolder()
{
    return cascading(u"NeverwinterFunctions.GetNWN1PlayerFolder"_s, [] { return first().playerFolder(); });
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
    return cascading(u"NeverwinterFunctions.GetNWN1OverrideFolder"_s, [] { return first().overrideFolder(); });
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
                     [] { return presentOrNull(first().moduleFolder()); });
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
    return cascading(u"NeverwinterFunctions.GetNWN1TlkFile"_s, [] { return first().talkTable(); });
}

FolderItem GetNWN2TlkFile()
{
    return cascading(u"NeverwinterFunctions.GetNWN2TlkFile"_s, []() -> FolderItem {
        const FolderItem installed = second().talkTable();
        if (!installed.isNull())
            return installed;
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
