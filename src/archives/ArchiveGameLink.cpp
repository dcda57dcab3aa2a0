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
const GameDataFolders*& installed()
{
    static const GameDataFolders* folders = nullptr;
    return folders;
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

void setGameDataFolders(const GameDataFolders* folders)
{
    QMutexLocker lock(&folderLock());
    installed() = folders;
}

const GameDataFolders* installedGameDataFolders()
{
    QMutexLocker lock(&folderLock());
    return installed();
}

FolderItem nwn1AppFolder()
{
    QMutexLocker lock(&folderLock());
    if (!appOverride().isEmpty())
        return FolderItem(appOverride());
    const GameDataFolders* folders = installed();
    lock.unlock();
    return folders ? folders->nwn1AppFolder() : FolderItem();
}

FolderItem nwn1OverrideFolder()
{
    QMutexLocker lock(&folderLock());
    if (!overrideOverride().isEmpty())
        return FolderItem(overrideOverride());
    if (!appOverride().isEmpty())
        return FolderItem(appOverride()).Child(QStringLiteral("override"));
    const GameDataFolders* folders = installed();
    lock.unlock();
    return folders ? folders->nwn1OverrideFolder() : FolderItem();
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
    const GameDataFolders* folders = installed();
    lock.unlock();
    return folders ? folders->nwn1KeyFiles() : QList<FolderItem>();
}

void setNWN1Folders(const QString& appFolder, const QString& overrideFolder)
{
    QMutexLocker lock(&folderLock());
    appOverride() = appFolder;
    overrideOverride() = overrideFolder;
}

} // namespace wg::ArchiveGameLink
