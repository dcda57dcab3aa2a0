#pragma once

namespace wg {

// Registers the language table window with the document controller, so that
// "kvr_lang_*" and "kvr_accent_*" tables open in it. Called once at start-up.
void registerLanguageWindowClasses();

} // namespace wg
