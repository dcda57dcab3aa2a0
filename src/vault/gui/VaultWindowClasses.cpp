/*
 * Registers a factory with DocumentController, so that a vault project document opens in a new
 * WindDocPRJ window.
 */
#include "vault/gui/VaultWindowClasses.h"

#include "documents/DocumentController.h"
#include "vault/gui/WindDocPRJ.h"

namespace wg {

void registerVaultWindowClasses()
{
    using DocumentController::WindowKind;
    DocumentController::setWindowFactory(WindowKind::VaultProject, [](WindowKind) -> DocumentWindow* { return new WindDocPRJ; });
}

} // namespace wg
