#pragma once

#include <QString>

namespace wg {

// A path or word written into advice the user pastes into a shell: always
// in single quotes, a quote inside as '\'', so no `$`, backquote, `"`,
// backslash, space or line break changes what the command does.
namespace ShellQuote {
[[nodiscard]] QString quoted(const QString& word);
} // namespace ShellQuote

} // namespace wg
