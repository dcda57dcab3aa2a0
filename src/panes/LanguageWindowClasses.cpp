/*
 * Installs a factory whose calls each return a new WindDocLNG; the window kind passed in is
 * ignored.
 */
#include "panes/LanguageWindowClasses.h"

#include "documents/DocumentController.h"
#include "panes/WindDocLNG.h"

namespace wg {

void registerLanguageWindowClasses()
{
    using DocumentController::WindowKind;
    DocumentController::setWindowFactory(WindowKind::LanguageTable, [](WindowKind) -> DocumentWindow* { return new WindDocLNG; });
}

} // namespace wg
