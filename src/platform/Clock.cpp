/*
 * Reads wall time from Qt, and ticks and milliseconds from one process-wide timer that starts the
 * first time either is asked for.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace wg {

namespace {
const QElapsedTimer& startTimer()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

QDateTime RealClock::now() const { return QDateTime::currentDateTime(); }

// Multiplying before dividing keeps the fraction: 50 ms gives 3000 / 1000 = 3 ticks.
qint64 RealClock::ticks() const { return startTimer().elapsed() * 60 / 1000; }

qint64 RealClock::milliseconds() const { return startTimer().elapsed(); }

void RealClock::sleep(std::chrono::milliseconds duration)
{
    if (duration.count() > 0)
        QThread::msleep(static_cast<unsigned long>(duration.count()));
}

} // namespace wg
