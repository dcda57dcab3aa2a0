/*
 * Counts each beep in an atomic counter before passing it on to Qt's application beep.
 */
#include "platform/gui/SystemBeep.h"

#include <QApplication>

#include <atomic>

namespace wg {

namespace {
std::atomic<quint64> g_beeps{0};
} // namespace

namespace SystemBeep {

void beep()
{
    ++g_beeps;
    QApplication::beep();
}

quint64 count() { return g_beeps.load(); }

} // namespace SystemBeep
} // namespace wg
