#pragma once

namespace wg {

// The system beep that refusals sound, counted so a test can tell that one sounded.
namespace SystemBeep {
void beep();
[[nodiscard]] int count();
} // namespace SystemBeep

} // namespace wg
