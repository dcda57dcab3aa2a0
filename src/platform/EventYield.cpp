/*
 * Runs pending Qt events during a long GUI-thread operation, with a flag that blocks nesting and a
 * timer that spaces the runs.
 */
#include "platform/EventYield.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace wg {

namespace {
bool g_inYield = false;
QElapsedTimer g_lastYield;
constexpr qint64 kYieldIntervalMs = 50;
} // namespace

namespace EventYield {

void yieldNow()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || g_inYield)
        return;
    // The timer is invalid until the first yield, which therefore never waits.
    if (g_lastYield.isValid() && g_lastYield.elapsed() < kYieldIntervalMs)
        return;
    g_inYield = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    g_inYield = false;
    g_lastYield.start();
}

bool isYielding() { return g_inYield; }

} // namespace EventYield
} // namespace wg
