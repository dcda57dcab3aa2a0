#include "panes/PaneClasses.h"

#include "documents/PaneRegistry.h"
#include "panes/AnimModesPane.h"
#include "panes/AppearancePane.h"
#include "panes/BaseitemsPane.h"
#include "panes/ClassesPane.h"
#include "panes/FeatPane.h"
#include "panes/HenchClassesPane.h"
#include "panes/HenchRacialPane.h"
#include "panes/HenchSpellsPane.h"
#include "panes/KVRLanguagesPane.h"

namespace wg {

void registerPanes()
{
    PaneRegistry::registerPaneClass(QStringLiteral("AnimModesPane"), [] { return new AnimModesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("AppearancePane"), [] { return new AppearancePane; });
    PaneRegistry::registerPaneClass(QStringLiteral("BaseitemsPane"), [] { return new BaseitemsPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("ClassesPane"), [] { return new ClassesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("KVRLanguagesPane"), [] { return new KVRLanguagesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("FeatPane"), [] { return new FeatPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("HenchClassesPane"), [] { return new HenchClassesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("HenchRacialPane"), [] { return new HenchRacialPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("HenchSpellsPane"), [] { return new HenchSpellsPane; });
}

} // namespace wg
