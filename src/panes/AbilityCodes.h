#pragma once

namespace wg {

class CodeTable;

// The six abilities as ability popups show them ("Strength") and as tables
// store them ("STR"), in the popups' order.
[[nodiscard]] const CodeTable& abilityCodes();

} // namespace wg
