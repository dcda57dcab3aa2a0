#pragma once

namespace wg {

class Wyrmgate;

// Installs the direct-connect window's link to the main window: the hand-over
// of a pinged server into the main window's selected listing, the main
// window's stored game choice, and its two starts with a selection. The link
// holds the window weakly: once it is gone the calls do nothing.
void linkDirectConnectToMainWindow(Wyrmgate* window);

} // namespace wg
