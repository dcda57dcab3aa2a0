#pragma once

#include <QString>

#include <optional>

class QPlainTextEdit;

namespace wg::test {

// Drags the field's selection as a user does: presses the left button on the
// selection's second character, moves past the drag distance and lets go.
// Gives the text of the mime data the drag carried; none when no drag began.
// The platform drops nothing, so the field keeps its text.
[[nodiscard]] std::optional<QString> dragSelectionText(QPlainTextEdit& field);

} // namespace wg::test
