#pragma once

namespace wg {

// Registers the row-form pane classes of the known 2DA tables with the 2DA
// window's pane registry. Called once at start-up.
void registerPanes();

} // namespace wg
