#include "archives/ResourceManager.h"

#include "archives/ArchiveGameLink.h"
#include "archives/KEY.h"
#include "archives/LoadNWN1ResourcesThread.h"
#include "foundation/FileUtilities.h"
#include "platform/FileRead.h"
#include "platform/RuntimeException.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>

#include <limits>

namespace wg {

ResourceManager::ResourceManager(const QString& gameType) : sGameType(gameType) {}

ResourceManager::~ResourceManager() = default;

void ResourceManager::StartThreadLoadNWN1()
{
    if (sGameType.compare(u"NWN1", Qt::CaseInsensitive) != 0)
        return;
    LoadNWN1ResourcesThread::startDetached();
}

void ResourceManager::LoadNWN1GameResources()
{
    // Testing and setting the flag is one step, so two loaders never load
    // one manager at once.
    bool idle = false;
    if (!bCurrentlyLoading.compare_exchange_strong(idle, true))
        return;
    const auto done = qScopeGuard([this] { bCurrentlyLoading.store(false); });
    bInited.store(false);
    {
        QMutexLocker lock(&m_lock);
        dKeyItems.emplace();
        dFiles.emplace();
        aKeys.clear();
    }
    const FolderItem app = ArchiveGameLink::nwn1AppFolder();
    if (app.isNull() || !app.Exists())
        return;
    // In load order: a later file's entry wins.
    for (const FolderItem& key : ArchiveGameLink::nwn1KeyFiles())
        (void)_LoadKeyResourceFile(key.Parent(), key.Name());
    _LoadNWN1OverrideResources();
    bInited.store(true);
}

bool ResourceManager::_LoadKeyResourceFile(const FolderItem& folder, const QString& fileName)
{
    try {
        if (folder.isNull() || !folder.Exists())
            return false;
        const FolderItem file = folder.Child(fileName);
        if (file.isNull() || !file.Exists())
            return false;
        auto key = std::make_shared<KEY>();
        key->setResourceManager(this);
        if (!key->Read(file))
            return false;
        key->setResourceManager(nullptr);
        QMutexLocker lock(&m_lock);
        aKeys.append(key);
        return true;
    } catch (const RuntimeException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void ResourceManager::_LoadNWN1OverrideResources()
{
    const FolderItem folder = ArchiveGameLink::nwn1OverrideFolder();
    if (folder.isNull() || !QFileInfo(folder.path()).isDir())
        return;
    const QList<FolderItem> files = FileUtilities::Fi_FolderItems_getAll(folder, QStringLiteral("files"), true, false);
    QMutexLocker lock(&m_lock);
    if (!dFiles)
        dFiles.emplace();
    for (const FolderItem& file : files)
        dFiles->insert(file.Name(), file);
}

void ResourceManager::KeyItem(const QString& key, std::shared_ptr<wg::KEYItem> entry)
{
    QMutexLocker lock(&m_lock);
    if (!dKeyItems)
        dKeyItems.emplace();
    dKeyItems->insert(key, std::move(entry));
}

std::optional<QByteArray> ResourceManager::getResData(const QString& key) const
{
    FolderItem file;
    std::shared_ptr<wg::KEYItem> entry;
    {
        QMutexLocker lock(&m_lock);
        if (dFiles)
            file = dFiles->value(key);
        if (dKeyItems)
            entry = dKeyItems->value(key);
    }
    if (!file.isNull() && QFileInfo(file.path()).isFile()) {
        // Read whole or not at all: part of an override is never its content.
        FileRead::Whole in = FileRead::readWhole(file.path());
        if (!in)
            throw IOException(QStringLiteral("The override file \"%1\" cannot be read: %2").arg(file.path(), in.error));
        return std::move(in.bytes);
    }
    if (entry)
        return entry->Data();
    return std::nullopt;
}

qint32 ResourceManager::getResDataSize(const QString& key) const
{
    FolderItem file;
    std::shared_ptr<wg::KEYItem> entry;
    {
        QMutexLocker lock(&m_lock);
        if (dFiles)
            file = dFiles->value(key);
        if (dKeyItems)
            entry = dKeyItems->value(key);
    }
    if (!file.isNull() && QFileInfo(file.path()).isFile())
        return qint32(std::min<qint64>(QFileInfo(file.path()).size(), std::numeric_limits<qint32>::max()));
    if (entry)
        return entry->DataSize();
    return 0;
}

qint32 ResourceManager::keyItemCount() const
{
    QMutexLocker lock(&m_lock);
    return dKeyItems ? qint32(dKeyItems->size()) : 0;
}

qint32 ResourceManager::overrideFileCount() const
{
    QMutexLocker lock(&m_lock);
    return dFiles ? qint32(dFiles->size()) : 0;
}

} // namespace wg
