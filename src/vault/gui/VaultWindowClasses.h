#pragma once

namespace wg {

// Registers the vault area's document windows with the document controller:
// project files (".prj") open in WindDocPRJ.
void registerVaultWindowClasses();

} // namespace wg
