#pragma once

#include <QString>

class QWidget;

namespace wg {

// Window titles that show a name as written. Qt reads "[*]" in a title as the
// place of the window's modified mark (shown as "*" while modified, left out
// otherwise) and shows "[*][*]" as one "[*]"; a document named
// "skills[*]v2.2da" would lose its brackets in its title, its menu entry and
// every lookup made by the shown name. A tab or line end in a name (a file may
// be named so) would reach the window manager raw and break the title bar, and
// a direction or invisible character would reorder it or hide, so the title
// shows each such character by the stand-in the menus use
// (PlainText::withStandIns); the name as written stays the window's, for
// lookups and its menu entry (named()).
namespace WindowTitle {
// `text` as a title part that Qt shows exactly as written, its control,
// direction and invisible characters as their stand-ins.
[[nodiscard]] QString literal(const QString& text);
// A document window's title: its name as written, then its modified mark.
void setNamed(QWidget& window, const QString& name);
// The title Qt shows for `title`, its modified mark left out.
[[nodiscard]] QString shownOf(const QString& title);
// The title `window` shows, its modified mark left out.
[[nodiscard]] QString shown(const QWidget& window);
// The name the window was titled with by setNamed, as written (control
// characters included), while its title is still that one; otherwise the
// title it shows.
[[nodiscard]] QString named(const QWidget& window);
} // namespace WindowTitle

} // namespace wg
