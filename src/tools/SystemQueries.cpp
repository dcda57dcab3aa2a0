/*
 * Answers questions about the machine by passing them on to the foundation and web libraries, and
 * builds the volume list from Qt's mounted storage. Callers reach it through current(), which
 * gives the installed object or else a built-in one. The queries are virtual, so a replacement may
 * override some of them and inherit the rest.
 */
#include "tools/SystemQueries.h"

#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilitiesNetwork.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "foundation/SystemMemory.h"
#include "platform/FolderItem.h"
#include "web/KestinUtilitiesWeb.h"

#include <QStorageInfo>

namespace wg {

namespace {
// Null means the built-in object is used. The pointer is not owned, so an installed object must
// stay alive until another one or nullptr is installed.
SystemQueries* g_installed = nullptr;

bool isPseudoFileSystem(const QByteArray& type)
{
    // Names are compared whole and case-sensitively: "fuse.portal" is left out, while a type such
    // as "fuseblk" stays in the list.
    static const char* const kPseudo[] = {"proc",     "sysfs",    "devtmpfs",   "devpts",    "tmpfs",     "cgroup",
                                          "cgroup2",  "securityfs", "debugfs",  "tracefs",   "pstore",    "bpf",
                                          "mqueue",   "hugetlbfs", "configfs",  "fusectl",   "autofs",    "binfmt_misc",
                                          "efivarfs", "ramfs",    "rpc_pipefs", "nsfs",      "overlay",   "squashfs",
                                          "fuse.portal", "fuse.gvfsd-fuse"};
    for (const char* pseudo : kPseudo) {
        if (type == pseudo)
            return true;
    }
    return false;
}
} // namespace

qint32 SystemQueries::numberProcessors() { return KestinUtilities::GetNumberProcessors(); }
QString SystemQueries::cpuType() { return KestinUtilities::GetCPUType(); }
QString SystemQueries::osVersion() { return KestinUtilities::getOSVersionString(); }
bool SystemQueries::is64Bit() { return KestinUtilities::GetIs64BitOperatingSystem(); }
QString SystemQueries::publicIP() { return KestinUtilities::getPublicIP(); }
QString SystemQueries::localIP() { return KestinUtilities::getLocalIP(); }
quint64 SystemQueries::nonKernelMemory() { return SystemMemory::SystemHW_getNonKernelMemory(); }
quint64 SystemQueries::physicalRamSize() { return SystemMemory::SystemHW_getPhysicalRamSize(); }

QList<SystemQueries::Volume> SystemQueries::volumes()
{
    QList<Volume> list;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& info : mounted) {
        if (!info.isValid() || !info.isReady() || isPseudoFileSystem(info.fileSystemType()))
            continue;
        Volume volume;
        volume.path = info.rootPath();
        volume.name = info.displayName();
        const FolderItem root(volume.path);
        volume.isFolder = root.Directory();
        // Sizes are asked only for a root that is a folder. Any other volume is still listed, with
        // both sizes left at 0, and the reader decides by isFolder whether to show it.
        if (volume.isFolder) {
            volume.totalBytes = FileUtilities::TotalSpace(root);
            volume.freeBytes = FileUtilities::FreeSpace(root);
        }
        list.append(volume);
    }
    return list;
}

SystemQueries& SystemQueries::current()
{
    // Built on the first call and kept until the program ends, so a reference to it stays valid
    // even when another object is installed later.
    static SystemQueries real;
    return g_installed ? *g_installed : real;
}

void SystemQueries::install(SystemQueries* queries) { g_installed = queries; }

} // namespace wg
