#include "panes/PaneClasses.h"

#include "documents/PaneRegistry.h"
#include "panes/AnimModesPane.h"

namespace wg {

void registerPanes()
{
    PaneRegistry::registerPaneClass(QStringLiteral("AnimModesPane"), [] { return new AnimModesPane; });
}

} // namespace wg
