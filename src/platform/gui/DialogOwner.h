#pragma once

class QWidget;

namespace wg {

// The window a form of the program's own sits on when its caller names none:
// the window of the dialog subject in force (`DialogSubject`), which the
// window manager then keeps it on; null when no subject is a widget.
namespace DialogOwner {
[[nodiscard]] QWidget* subjectWindow();
} // namespace DialogOwner

} // namespace wg
