#pragma once

#include <QString>

class QFont;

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
// line ends, the other C0 ones, DEL, U+0085, the Unicode line and paragraph
// separators) shows as its stand-in (controlStandIn). A caption wider than
// kMenuCaptionChars average characters is shortened in the middle, its end
// (the extension) kept; *shortened then says so, and the full text belongs in
// the item's tips. The font is the menus' font unless one is given.
[[nodiscard]] QString menuText(const QString& text, bool* shortened = nullptr);
[[nodiscard]] QString menuText(const QString& text, const QFont& font, bool* shortened = nullptr);
// The visible stand-in for a control character in a caption drawn in font:
// its Control Pictures symbol when the font itself draws it, else the
// character written out ("\t", "\n", "\r", "\x0B", "\u2028"), which every
// font draws, so a tab, a line feed and a return stay told apart.
[[nodiscard]] QString controlStandIn(char16_t code, const QFont& font);
// True for a character menuText replaces by its stand-in.
[[nodiscard]] bool isCaptionControl(char16_t code);
inline constexpr int kMenuCaptionChars = 60;
} // namespace PlainText

} // namespace wg
