#include "archives/ArchiveGameLink.h"

#include "games/GameInstallLayout.h"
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

QList<FolderItem> nwn1KeyFiles()
{
    QMutexLocker lock(&folderLock());
    if (!appOverride().isEmpty()) {
        const FolderItem app(appOverride());
        lock.unlock();
        QList<FolderItem> keys;
        for (const char* name : {"chitin.key", "xp1.key", "xp2.key", "xp3.key", "xp2patch.key"}) {
            const FolderItem key = app.Child(QString::fromLatin1(name));
            if (!key.isNull() && key.Exists())
                keys.append(key);
        }
        return keys;
    }
    lock.unlock();
    return GameInstallLayout::detect(QStringLiteral("NWN1")).keyFiles();
}

void setNWN1Folders(const QString& appFolder, const QString& overrideFolder)
{
    QMutexLocker lock(&folderLock());
    appOverride() = appFolder;
    overrideOverride() = overrideFolder;
}

} // namespace wg::ArchiveGameLink
