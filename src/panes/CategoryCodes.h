#pragma once

#include <QStringList>

namespace wg {

class CodeTable;

// A code table of numbered captions ("7  Beneficial Conditional Single"): each
// code is its caption's leading number, a caption "-" is a fixed separator,
// and unlisted cells are appended as stored.
[[nodiscard]] CodeTable numberedCodes(const QStringList& captions);

// The AI categories of feats and spells as numbered codes, grouped by kind
// with fixed "-" separators.
[[nodiscard]] const CodeTable& categoryCodes();

} // namespace wg
