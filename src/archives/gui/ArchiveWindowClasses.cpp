#include "archives/gui/ArchiveWindowClasses.h"

#include "archives/gui/WindDocERF.h"
#include "archives/gui/WindDocKEY.h"
#include "archives/gui/WindDocTLK.h"
#include "documents/DocumentController.h"

namespace wg {

void registerArchiveWindowClasses()
{
    using DocumentController::WindowKind;
    DocumentController::setWindowFactory(WindowKind::TalkTable, [](WindowKind) -> DocumentWindow* { return new WindDocTLK; });
    DocumentController::setWindowFactory(WindowKind::Archive, [](WindowKind) -> DocumentWindow* { return new WindDocERF; });
    DocumentController::setWindowFactory(WindowKind::KeyIndex, [](WindowKind) -> DocumentWindow* { return new WindDocKEY; });
}

} // namespace wg
