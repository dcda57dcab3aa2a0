#pragma once

namespace wg {

// The one way a long operation on the GUI thread lets the event loop run.
// It processes pending events at most every 50 ms and never re-enters: a
// yield requested while another is processing events returns at once. After
// a yield, callers re-check QPointers to windows that may have closed.
namespace EventYield {
void yieldNow();
// True while a yield is processing events.
[[nodiscard]] bool isYielding();
} // namespace EventYield

} // namespace wg
