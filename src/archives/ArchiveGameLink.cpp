#include "archives/ArchiveGameLink.h"

#include "games/NeverwinterFunctions.h"

#include <QMutex>
#include <QMutexLocker>

namespace wg::ArchiveGameLink {

namespace {

QMutex& folderLock()
{
    static QMutex m;
    return m;
}
QString& appOverride()
{
    static QString s;
    return s;
}
QString& overrideOverride()
{
    static QString s;
    return s;
}

} // namespace

qint32 resourceTypeForExtension(const QString& extension)
{
    return NeverwinterFunctions::GetNWNResourceTypeForFileExtension(extension);
}

QString extensionForResourceType(qint32 type)
{
    return NeverwinterFunctions::GetNWNResourceFileExtensionForType(type);
}

FolderItem nwn1AppFolder()
{
    QMutexLocker lock(&folderLock());
    if (!appOverride().isEmpty())
        return FolderItem(appOverride());
    lock.unlock();
    return NeverwinterFunctions::GetNWN1AppFolder();
}

FolderItem nwn1OverrideFolder()
{
    QMutexLocker lock(&folderLock());
    if (!overrideOverride().isEmpty())
        return FolderItem(overrideOverride());
    if (!appOverride().isEmpty())
        return FolderItem(appOverride()).Child(QStringLiteral("override"));
    lock.unlock();
    return NeverwinterFunctions::GetNWN1OverrideFolder();
}

void setNWN1Folders(const QString& appFolder, const QString& overrideFolder)
{
    QMutexLocker lock(&folderLock());
    appOverride() = appFolder;
    overrideOverride() = overrideFolder;
}

} // namespace wg::ArchiveGameLink
