#pragma once

#include "platform/Clock.h"

#include <QList>
#include <QMutex>

namespace wg {

// A clock that only moves when told: sleep() returns at once and advances the
// time by the duration asked, so deadlines and waits run without waiting. Every
// sleep is recorded. Safe to use from several threads.
class FakeClock final : public Clock {
public:
    // Starts at a fixed local time with zero milliseconds and ticks elapsed.
    FakeClock();
    explicit FakeClock(const QDateTime& start);

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 ticks() const override;  ///< 60 per second of elapsed time
    [[nodiscard]] qint64 milliseconds() const override;
    void sleep(std::chrono::milliseconds duration) override;

    // Sets the wall time; the elapsed milliseconds and ticks stay as they are.
    void setNow(const QDateTime& now);
    // Moves wall time, milliseconds and ticks forward without recording a sleep.
    void advance(std::chrono::milliseconds duration);
    [[nodiscard]] QList<std::chrono::milliseconds> sleeps() const;

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
    qint64 m_elapsedMs = 0;
    QList<std::chrono::milliseconds> m_sleeps;
};

} // namespace wg
