#pragma once

#include <QString>

class QWidget;

namespace wg {

// Window titles that show a name as written. Qt reads "[*]" in a title as the
// place of the window's modified mark (shown as "*" while modified, left out
// otherwise) and shows "[*][*]" as one "[*]"; a document named
// "skills[*]v2.2da" would lose its brackets in its title, its menu entry and
// every lookup made by the shown name.
namespace WindowTitle {
// `text` as a title part that Qt shows exactly as written.
[[nodiscard]] QString literal(const QString& text);
// A document window's title: its name as written, then its modified mark.
void setNamed(QWidget& window, const QString& name);
// The title Qt shows for `title`, its modified mark left out.
[[nodiscard]] QString shownOf(const QString& title);
// The title `window` shows, its modified mark left out.
[[nodiscard]] QString shown(const QWidget& window);
} // namespace WindowTitle

} // namespace wg
