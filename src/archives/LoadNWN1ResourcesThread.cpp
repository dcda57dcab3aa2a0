#include "archives/LoadNWN1ResourcesThread.h"

#include "archives/NWNResourceManager.h"
#include "archives/ResourceManager.h"
#include "platform/ErrorSink.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <exception>

namespace wg {

namespace {

QMutex& loadersLock()
{
    static QMutex m;
    return m;
}
QList<QPointer<QThread>>& loaders()
{
    static QList<QPointer<QThread>> list;
    return list;
}

} // namespace

void LoadNWN1ResourcesThread::startDetached()
{
    auto* thread = new LoadNWN1ResourcesThread;
    // The object is deleted on the main thread, whoever started it.
    if (QCoreApplication::instance())
        thread->moveToThread(QCoreApplication::instance()->thread());
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    {
        QMutexLocker lock(&loadersLock());
        loaders().removeAll(nullptr);
        loaders().append(thread);
    }
    thread->start(QThread::LowPriority);
}

void LoadNWN1ResourcesThread::waitForAll()
{
    QList<QPointer<QThread>> running;
    {
        QMutexLocker lock(&loadersLock());
        running = loaders();
    }
    for (const QPointer<QThread>& thread : running) {
        if (thread && thread != QThread::currentThread())
            thread->wait();
    }
}

void LoadNWN1ResourcesThread::run()
{
    try {
        const std::shared_ptr<ResourceManager> manager = NWNResourceManager::NWN1ResourceManager();
        if (manager && !manager->IsLoading())
            manager->LoadNWN1GameResources();
    } catch (const RuntimeException&) {
        // No exception leaves a thread: the error goes to the main thread's sink.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [error = std::current_exception()] {
                try {
                    std::rethrow_exception(error);
                } catch (const RuntimeException& e) {
                    Services::errorSink().report(e);
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace wg
