#pragma once

#include <QString>

namespace wg {

// Outside text (a file's or server's name, a talk table's string, a port the
// user typed) shown as written wherever Qt would guess it is markup.
namespace PlainText {
// A tooltip of outside text: Qt shows a tooltip that looks like markup as
// rich text, so such a text is escaped, its spaces and line ends kept; any
// other text is the tooltip as it is. Empty stays empty (no tooltip).
[[nodiscard]] QString toolTip(const QString& text);
} // namespace PlainText

} // namespace wg
