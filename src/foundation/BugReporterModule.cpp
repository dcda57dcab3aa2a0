#include "foundation/BugReporterModule.h"

#include <QHash>
#include <QMutex>

#include <exception>

namespace wg {

namespace {
// Keyed by the error's identity, which copies share and which is never
// reused, so an entry outlives the exception object without confusion.
QMutex g_mutex;
QHash<quint64, QString>& store()
{
    static QHash<quint64, QString> chains;
    return chains;
}
const QChar kLineEnd = QChar(13);
} // namespace

namespace BugReporterModule {

void Cascade(RuntimeException& error, const QString& methodName)
{
    {
        const QMutexLocker lock(&g_mutex);
        QString& chain = store()[error.identity()];
        if (chain.isEmpty())
            chain = methodName;
        else
            chain += kLineEnd + methodName;
    }
    if (std::current_exception())
        throw;  // the same object, not a copy
    error.raise();
    Q_UNREACHABLE();
}

QString stackTrace(const RuntimeException& error)
{
    const QMutexLocker lock(&g_mutex);
    return store().value(error.identity());
}

void setStackTrace(const RuntimeException& error, const QString& chain)
{
    const QMutexLocker lock(&g_mutex);
    store().insert(error.identity(), chain);
}

QString Type(const RuntimeException& error) { return error.className(); }

} // namespace BugReporterModule
} // namespace wg
