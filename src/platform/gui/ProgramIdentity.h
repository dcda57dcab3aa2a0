#pragma once

#include <QIcon>

namespace wg {

// How the desktop knows the program's windows: the icon every window carries
// (title bars, the task switcher) and the name of the installed desktop entry
// ("wyrmgate.desktop"), which a desktop uses to tie windows to the entry and
// its icon. The icon is compiled into the program from the same images that
// are installed into the hicolor theme (dist/linux). Main thread.
namespace ProgramIdentity {
// The desktop entry's name as installed, without ".desktop".
inline constexpr auto kDesktopFileName = "wyrmgate";

// The program's icon, at each size it ships.
[[nodiscard]] QIcon icon();
// Gives the application's windows the icon and names the desktop entry; the
// application object calls it once it exists.
void apply();
} // namespace ProgramIdentity

} // namespace wg
