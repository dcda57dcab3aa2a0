/*
 * Registers with the document controller a factory for each window kind listed here. Text windows
 * are set first for a group of kinds, then the kinds with their own classes, then placeholders.
 * Four kinds, PlayerCFG, ServerCFG, CameraCFG and GraphicsCFG, are set twice, so the calls with
 * their own classes must stay after the loop that sets text.
 */
#include "editors/DocumentWindowClasses.h"

#include "documents/DocumentController.h"
#include "editors/WindDoc2DA.h"
#include "editors/WindDocPlaceholder.h"
#include "editors/WindDocNSS.h"
#include "editors/WindDocCameraCFG.h"
#include "editors/WindDocGraphicsCFG.h"
#include "editors/WindDocPKX.h"
#include "editors/WindDocPlayerCFG.h"
#include "editors/WindDocServerCFG.h"
#include "editors/WindDocTXT.h"
#include "editors/WindDocTextBasic.h"
#include "editors/WindDocUPD.h"

namespace wg {

void registerDocumentWindowClasses()
{
    using DocumentController::WindowKind;
    // Ignores the kind, so the same factory serves the whole text loop. Each call makes a separate
    // window and passes the raw pointer out to its caller.
    const auto text = [](WindowKind) -> DocumentWindow* { return new WindDocTextBasic; };
    // Uses the kind it is called with to look up the class name for the placeholder, so one
    // factory can serve several kinds.
    const auto placeholder = [](WindowKind kind) -> DocumentWindow* {
        return new WindDocPlaceholder(DocumentController::windowClassName(kind));
    };
    // Text-like kinds open as plain text until their own windows exist; the
    // binary kinds would only be damaged by a text editor.
    for (WindowKind kind : {WindowKind::LanguageTable, WindowKind::PlayerCFG, WindowKind::ServerCFG,
                            WindowKind::CameraCFG, WindowKind::GraphicsCFG, WindowKind::VaultProject})
        DocumentController::setWindowFactory(kind, text);
    // From here on a kind gets its own class. LanguageTable and VaultProject have no such line and
    // keep the text window.
    DocumentController::setWindowFactory(WindowKind::PlayerCFG, [](WindowKind) -> DocumentWindow* { return new WindDocPlayerCFG; });
    DocumentController::setWindowFactory(WindowKind::GraphicsCFG, [](WindowKind) -> DocumentWindow* { return new WindDocGraphicsCFG; });
    DocumentController::setWindowFactory(WindowKind::CameraCFG, [](WindowKind) -> DocumentWindow* { return new WindDocCameraCFG; });
    DocumentController::setWindowFactory(WindowKind::ServerCFG, [](WindowKind) -> DocumentWindow* { return new WindDocServerCFG; });
    DocumentController::setWindowFactory(WindowKind::PlainText, [](WindowKind) -> DocumentWindow* { return new WindDocTXT; });
    DocumentController::setWindowFactory(WindowKind::UpdateScript, [](WindowKind) -> DocumentWindow* { return new WindDocUPD; });
    DocumentController::setWindowFactory(WindowKind::NWScript, [](WindowKind) -> DocumentWindow* { return new WindDocNSS; });
    DocumentController::setWindowFactory(WindowKind::PackageManifest, [](WindowKind) -> DocumentWindow* { return new WindDocPKX; });
    DocumentController::setWindowFactory(WindowKind::Table2DA, [](WindowKind) -> DocumentWindow* { return new WindDoc2DA; });
    // These kinds are absent from the text loop above; a new binary kind belongs in this list
    // until it has its own window.
    for (WindowKind kind : {WindowKind::TalkTable, WindowKind::Archive, WindowKind::KeyIndex})
        DocumentController::setWindowFactory(kind, placeholder);
}

} // namespace wg
