#pragma once

#include <QDateTime>

#include <chrono>

namespace wg {

// Wall time, a 1/60 s tick count and sleeping, behind one seam so
// tests can run deadlines without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Ticks of 1/60 s since the program started.
    [[nodiscard]] virtual qint64 ticks() const = 0;
    [[nodiscard]] virtual qint64 milliseconds() const = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class RealClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 ticks() const override;
    [[nodiscard]] qint64 milliseconds() const override;
    void sleep(std::chrono::milliseconds duration) override;
};

} // namespace wg
