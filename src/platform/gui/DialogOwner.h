#pragma once

class QWidget;

namespace wg {

// The window a form of the program's own sits on when its caller names none:
// the window of the dialog subject in force (`DialogSubject`), which the
// window manager then keeps it on; null when no subject is a widget.
namespace DialogOwner {
[[nodiscard]] QWidget* subjectWindow();
// The window a modal form sits on: the subject's window, else `preferred`'s
// window, while it is on the screen (shown, not minimized), else the active
// window; null when there is none (then no window of the program is there to
// hide it). A form on a hidden or minimized window would have no window on
// the screen to stay on.
[[nodiscard]] QWidget* shownWindow(QWidget* preferred = nullptr);
} // namespace DialogOwner

} // namespace wg
