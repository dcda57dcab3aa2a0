#pragma once

namespace wg {

class CodeTable;

// The AI categories of feats and spells ("7  Beneficial Conditional Single"
// for "7"), grouped by kind with fixed "-" separators; the code is the
// caption's leading number, and unlisted cells are appended as stored.
[[nodiscard]] const CodeTable& categoryCodes();

} // namespace wg
