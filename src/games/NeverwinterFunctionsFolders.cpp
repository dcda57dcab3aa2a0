// The program's own folders (beside the application, or the user's own), and the shared steps of
// every folder getter.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "games/NeverwinterFunctionsDetail.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

namespace detail {

FolderItem resolveStoredPath(const QString& storedPath)
{
    if (storedPath.isEmpty())
        return GetWyrmgateDir();
    const QString real = KestinUtilities::ConvertStoredPathToRealPath(storedPath);
    if (!real.startsWith(u'/'))
        return {};
    const FolderItem item(real);
    return present(item) ? item : FolderItem();
}

bool createFolder(const FolderItem& item)
{
    if (item.isNull())
        return false;
    // One level: a folder whose parent is missing (or is a file) stays missing.
    return QDir().mkdir(item.path());
}

} // namespace detail

using detail::childOf;
using detail::createFolder;
using detail::present;

namespace {

// A folder a setting may move: the setting's folder (made with `create`) when
// it exists, else `defaultName` beside the application (made with `create`).
FolderItem settingFolder(const QString& setting, const QString& defaultName, bool create)
{
    if (!setting.isEmpty()) {
        const QString real = KestinUtilities::ConvertStoredPathToRealPath(setting);
        if (real.startsWith(u'/')) {
            const FolderItem item(real);
            if (create && !item.Exists())
                createFolder(item);
            if (item.Exists())
                return item;
        }
    }
    const FolderItem child = childOf(GetWyrmgateDir(), defaultName);
    if (child.isNull())
        return {};
    if (create && !child.Exists())
        createFolder(child);
    return child.Exists() ? child : FolderItem();
}

// A plain folder beside the application, made when missing if `create`.
FolderItem plainFolder(const QString& name, bool create)
{
    const FolderItem child = childOf(GetWyrmgateDir(), name);
    if (child.isNull())
        return {};
    if (create && !child.Exists())
        createFolder(child);
    return child.Exists() ? child : FolderItem();
}

// A folder the user writes (packages, vault contents, input, backup), in the
// folder that keeps them (SpecialFolders::PerUserFolders: beside the
// application while that folder is the user's, else the user's data folder),
// made when missing if `create`.
FolderItem userFolder(const QString& name, bool create)
{
    const FolderItem child = childOf(FolderItem(SpecialFolders::PerUserFolders()), name);
    if (child.isNull())
        return {};
    if (create && !child.Exists())
        createFolder(child);
    return child.Exists() ? child : FolderItem();
}

QString pathOrEmpty(const FolderItem& folder)
{
    return present(folder) ? FileUtilities::PosixPath(folder) : QString();
}

// A candidate for the package storage: made when missing, taken when it is a
// writeable folder (a file of that name is no storage folder).
bool usableStorage(const FolderItem& item)
{
    if (item.isNull())
        return false;
    if (!item.Exists())
        createFolder(item);
    return item.Directory() && item.IsWriteable();
}

} // namespace

FolderItem GetWyrmgateDir()
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateDir"_s, []() -> FolderItem {
        const FolderItem folder(SpecialFolders::ApplicationFolder());
        return present(folder) ? folder : FolderItem();
    });
}

QString GetWyrmgateDirStr()
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateDirStr"_s, [] { return pathOrEmpty(GetWyrmgateDir()); });
}

FolderItem GetWyrmgateToolsDir(bool create)
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateToolsDir"_s,
                     [&] { return settingFolder(App::kestinPreferences().ToolsFolder(), u"Tools"_s, create); });
}

QString GetWyrmgateToolsDirStr()
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateToolsDirStr"_s,
                     [] { return pathOrEmpty(GetWyrmgateToolsDir(false)); });
}

FolderItem GetWyrmgateNWNX4Dir(bool create)
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateNWNX4Dir"_s,
                     [&] { return settingFolder(App::kestinPreferences().NWNxFolder(u"NWN2"_s), u"NWNx4"_s, create); });
}

QString GetWyrmgateNWNX4DirStr()
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateNWNX4DirStr"_s,
                     [] { return pathOrEmpty(GetWyrmgateNWNX4Dir(false)); });
}

FolderItem GetWyrmgateNWNX2Dir(bool create)
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateNWNX2Dir"_s,
                     [&] { return settingFolder(App::kestinPreferences().NWNxFolder(u"NWN1"_s), u"NWNx2"_s, create); });
}

QString GetWyrmgateNWNX2DirStr()
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateNWNX2DirStr"_s,
                     [] { return pathOrEmpty(GetWyrmgateNWNX2Dir(false)); });
}

FolderItem GetWyrmgateInputDir(bool create)
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateInputDir"_s, [&] { return userFolder(u"Input"_s, create); });
}

FolderItem GetWyrmgateBackupDir(bool)
{
    // The hosts editor relies on "backup" being made although it passes false.
    return cascading(u"NeverwinterFunctions.GetWyrmgateBackupDir"_s, [] { return userFolder(u"backup"_s, true); });
}

FolderItem GetWyrmgateDataDir(bool)
{
    return cascading(u"NeverwinterFunctions.GetWyrmgateDataDir"_s, [] { return plainFolder(u"Data"_s, true); });
}

FolderItem GetWyrmgateConfigsDir(bool)
{
    // The user's own player sets; the shipped ones beside an installed
    // program are only read (SpecialFolders::ConfigurationSetFolders).
    return cascading(u"NeverwinterFunctions.GetWyrmgateConfigsDir"_s, [] { return userFolder(u"Configs"_s, true); });
}

FolderItem GetPackageStorageFolder()
{
    const QString setting = App::kestinPreferences().PackageFolderPath();
    // Only absolute paths: a bare name would land in whatever the working folder is.
    if (setting.startsWith(u'/')) {
        const FolderItem asPosix = FileUtilities::ResolveNativePath(setting);
        if (usableStorage(asPosix))
            return asPosix;
        const QString real = KestinUtilities::ConvertStoredPathToRealPath(setting);
        if (real.startsWith(u'/')) {
            const FolderItem asStored(real);
            if (usableStorage(asStored))
                return asStored;
        }
    }
    return userFolder(u"PackageContents"_s, true);
}

FolderItem GetVaultStorageFolder()
{
    return userFolder(u"VaultContents"_s, true);
}

FolderItem GetWyrmgateUpdaterExe(bool inner)
{
    const FolderItem tools = GetWyrmgateToolsDir(false);
    if (tools.isNull())
        return {};
    FolderItem item = tools.Child(u"Updater.app"_s);
    if (inner) {
        for (const QString& name : {u"Contents"_s, u"MacOS"_s, u"Updater"_s})
            item = childOf(item, name);
    }
    return present(item) ? item : FolderItem();
}

// ---- Client extender: none on this platform ----------------------------------------

FolderItem GetClientExtenderExecutable()
{
    return {};
}
FolderItem GetNWNCXExecutable()
{
    return {};
}
bool GetNWNCXInstalled()
{
    return false;
}
bool GetClientExtenderExecutableExists()
{
    return false;
}

} // namespace wg::NeverwinterFunctions
