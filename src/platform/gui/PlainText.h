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
// True for a character that a caption made from a name shows by its stand-in
// (controlStandIn), since drawn as it is it would be invisible, reorder the
// caption or break its line, and two names differing only by it would look
// alike: the C0 and C1 controls and DEL, the Unicode line and paragraph
// separators, every format character (category Cf: the bidi marks, embeddings,
// overrides and isolates, the zero-width space, joiners and no-break space,
// the soft hyphen, the tag characters), the other ignorable fillers (the
// grapheme joiner, the Hangul and Khmer fillers, the Mongolian variation
// selectors) and a lone half of a surrogate pair. Variation selectors are kept:
// they choose how the character before them looks (an emoji in colour).
[[nodiscard]] bool isCaptionControl(char32_t code);
// The visible stand-in for such a character in a caption drawn in font: its
// Control Pictures symbol when there is one and the font itself draws it,
// else the character written out ("\t", "\n", "\r", "\x0B", "\x9B",
// "\u202E", "\U000E0041"), which every font draws, so a tab, a line feed and a
// return stay told apart.
[[nodiscard]] QString controlStandIn(char32_t code, const QFont& font);
// `text` with each character isCaptionControl names as its stand-in in font,
// the rest as it is: the one routine behind every caption made from a name
// (menu captions, their tips, window titles).
[[nodiscard]] QString withStandIns(const QString& text, const QFont& font);
// Outside text as a menu item's or menu's caption, shown as written: Qt reads
// "&" there as the access key, a tab as the start of the shortcut column and
// a line break as a break, so "&" is doubled and each control character shows
// as its stand-in (withStandIns). A caption wider than kMenuCaptionChars
// average characters is shortened in the middle, its end (the extension)
// kept, never through a stand-in or a character's marks; *shortened then says
// so, and the full text belongs in the item's tool tip (wholeCaption). The
// font is the menus' font unless one is given.
[[nodiscard]] QString menuText(const QString& text, bool* shortened = nullptr);
[[nodiscard]] QString menuText(const QString& text, const QFont& font, bool* shortened = nullptr);
// The whole of a caption menuText shortens, for the item's tool tip: its
// control characters as their stand-ins in the tips' font, broken into lines
// no wider than a menu caption so that the tip fits the screen (a line end in
// it is never the name's own, which shows as its stand-in). Set it through
// toolTip(), which keeps Qt from reading it as markup.
[[nodiscard]] QString wholeCaption(const QString& text);
inline constexpr int kMenuCaptionChars = 60;
} // namespace PlainText

} // namespace wg
