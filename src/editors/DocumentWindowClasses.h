#pragma once

namespace wg {

// Fills the document controller's table of window classes: the one place
// where each kind of document meets the window that opens it. Kinds whose
// window does not exist yet open as text, or in a window that says so.
void registerDocumentWindowClasses();

} // namespace wg
