/*
 * Answers questions about the machine through SystemInfo and waits on the platform clock. The
 * queries keep nothing between calls, and the processor name, speed and vendor as well as the
 * script runner give a fixed empty text. Pause turns seconds into ticks and hands them to
 * PauseTicks, which holds the wait loop. Apart from getOSVersionString, each body is a
 * function-try block that passes a RuntimeException to BugReporterModule::Cascade together with
 * the function's own name.
 */
#include "foundation/KestinUtilitiesSystem.h"

#include "foundation/BugReporterModule.h"
#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <limits>

namespace wg::KestinUtilities {

qint32 GetNumberProcessors() try {
    int count = SystemInfo::usableProcessors();
    // A usable count below 1 counts as no answer, so the online count stands in; the final max
    // still gives 1 if that one fails too.
    if (count < 1)
        count = SystemInfo::onlineProcessors();
    return std::max(count, 1);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.GetNumberProcessors"));
}

bool GetIs64BitOperatingSystem() try {
    return SystemInfo::kernel64Bit();
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.GetIs64BitOperatingSystem"));
}

QString GetCPUName(qint32) try {
    return {};
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.GetCPUName"));
}

QString GetCPUSpeed(qint32) try {
    return {};
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.GetCPUSpeed"));
}

QString GetCPUVendor(qint32) try {
    return {};
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.GetCPUVendor"));
}

QString GetCPUType() try {
    return SystemInfo::machine();
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.GetCPUType"));
}

QString getOSVersionString() { return QStringLiteral("Linux ") + SystemInfo::kernelRelease(); }

void Pause(qint32 seconds) try {
    if (seconds <= 0)
        return;
    // 60 ticks a second; in 64 bits so a long wait cannot wrap.
    const qint64 ticks = qint64(seconds) * 60;
    // PauseTicks takes 32 bits, so a wait above 35,791,394 seconds is held to the largest tick
    // count.
    PauseTicks(static_cast<qint32>(std::min<qint64>(ticks, std::numeric_limits<qint32>::max())));
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.Pause"));
}

void PauseTicks(qint32 ticks) try {
    if (ticks <= 0)
        return;
    Clock& clock = Services::clock();
    // Fixed once, so time spent in event handlers counts towards the wait instead of lengthening
    // it.
    const qint64 deadline = clock.ticks() + ticks;
    for (qint64 now = clock.ticks(); now < deadline; now = clock.ticks()) {
        EventYield::yieldNow();
        // Sleep up to the deadline, but wake often enough for the event loop.
        const qint64 remainingMs = ((deadline - now) * 1000 + 59) / 60;
        // The division rounds up, so 1 tick left gives 17 ms; 3 ticks give 50, cut to 20. The
        // lower bound of 1 keeps the loop from spinning without sleep.
        clock.sleep(std::chrono::milliseconds(std::clamp<qint64>(remainingMs, 1, 20)));
    }
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.PauseTicks"));
}

QString ExecuteAppleScript(const QString&) try {
    return {};
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.ExecuteAppleScript"));
}

} // namespace wg::KestinUtilities
