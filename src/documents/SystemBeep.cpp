/*
 * Sounds the application beep and counts the calls in one shared counter.
 */
#include "documents/SystemBeep.h"

#include <QApplication>

namespace wg::SystemBeep {
namespace {
int s_count = 0;
}

void beep()
{
    ++s_count;
    QApplication::beep();
}

int count() { return s_count; }
} // namespace wg::SystemBeep
