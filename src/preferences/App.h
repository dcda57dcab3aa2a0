#pragma once

namespace wg {

class KestinPreferences;

// The application-wide objects that every subsystem reaches (the program's
// `App.kestinPreferences`). The application object installs its store at
// start-up; tests install one of their own on a temporary root.
namespace App {
// The one store of the running program. When none is installed, one is
// created on first use over SpecialFolders::Preferences() +
// "WyrmgatePrefs.dat"; if the special folders are re-rooted later (tests), the
// next call creates a fresh one under the new root. Stores created here live
// until the program ends, so a reference taken earlier never dangles.
KestinPreferences& kestinPreferences();
// Not owned: the installer keeps the store alive while it is installed.
// nullptr goes back to the lazily created store.
void setKestinPreferences(KestinPreferences* store);
// The installed store, or nullptr (for ScopedService).
KestinPreferences* installedKestinPreferences();
} // namespace App

} // namespace wg
