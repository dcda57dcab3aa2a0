#include "support/FakeClock.h"

namespace wg {

FakeClock::FakeClock() : FakeClock(QDateTime(QDate(2024, 5, 17), QTime(10, 30, 0))) {}

FakeClock::FakeClock(const QDateTime& start) : m_now(start) {}

QDateTime FakeClock::now() const
{
    const QMutexLocker lock(&m_mutex);
    return m_now;
}

qint64 FakeClock::ticks() const
{
    const QMutexLocker lock(&m_mutex);
    return m_elapsedMs * 60 / 1000;
}

qint64 FakeClock::milliseconds() const
{
    const QMutexLocker lock(&m_mutex);
    return m_elapsedMs;
}

void FakeClock::sleep(std::chrono::milliseconds duration)
{
    const QMutexLocker lock(&m_mutex);
    m_sleeps.append(duration);
    if (duration.count() > 0) {
        m_elapsedMs += duration.count();
        m_now = m_now.addMSecs(duration.count());
    }
}

void FakeClock::setNow(const QDateTime& now)
{
    const QMutexLocker lock(&m_mutex);
    m_now = now;
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const QMutexLocker lock(&m_mutex);
    m_elapsedMs += duration.count();
    m_now = m_now.addMSecs(duration.count());
}

QList<std::chrono::milliseconds> FakeClock::sleeps() const
{
    const QMutexLocker lock(&m_mutex);
    return m_sleeps;
}

} // namespace wg
