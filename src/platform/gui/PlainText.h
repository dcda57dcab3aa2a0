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
// Outside text as a menu item's or menu's caption, shown as written: Qt reads
// "&" there as the access key, a tab as the start of the shortcut column and
// a line break as a break, so "&" is doubled and each control character (tab,
// line ends, the other C0 ones, DEL, the Unicode line and paragraph
// separators) shows as its visible symbol.
[[nodiscard]] QString menuText(const QString& text);
} // namespace PlainText

} // namespace wg
