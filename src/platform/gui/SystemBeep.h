#pragma once

#include <QtGlobal>

namespace wg {

// The system beep. Controls that beep at a boundary (a list's selection
// wrapping round) go through here, so tests can see that a beep happened.
namespace SystemBeep {
void beep();
// Beeps so far in this run.
[[nodiscard]] quint64 count();
} // namespace SystemBeep

} // namespace wg
