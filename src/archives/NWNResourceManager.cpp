#include "archives/NWNResourceManager.h"

#include "archives/LoadNWN1ResourcesThread.h"
#include "archives/ResourceManager.h"

#include <QMutex>
#include <QMutexLocker>

namespace wg::NWNResourceManager {

namespace {

QMutex& managerLock()
{
    static QMutex m;
    return m;
}
std::shared_ptr<ResourceManager>& manager()
{
    static std::shared_ptr<ResourceManager> m;
    return m;
}

} // namespace

std::shared_ptr<ResourceManager> NWN1ResourceManager()
{
    QMutexLocker lock(&managerLock());
    return manager();
}

void setNWN1ResourceManager(std::shared_ptr<ResourceManager> m)
{
    QMutexLocker lock(&managerLock());
    manager() = std::move(m);
}

void LoadNWN1Resources()
{
    auto m = std::make_shared<ResourceManager>(QStringLiteral("NWN1"));
    setNWN1ResourceManager(m);
    m->StartThreadLoadNWN1();
}

void LoadNWN2Resources() { LoadNWN1Resources(); }

void GameAutoLoadResources(bool nwn1, bool nwn2)
{
    if (nwn1)
        LoadNWN1Resources();
    if (nwn2)
        LoadNWN2Resources();
}

void waitForLoaders() { LoadNWN1ResourcesThread::waitForAll(); }

} // namespace wg::NWNResourceManager
