/*
 * Pairs twenty class names with factories, one for each pane header included here, and hands the
 * pairs to the registry. A pane is built inside its lambda's body, so setting up its form waits
 * until that factory is called. The lambdas capture nothing, so they hold no reference that could
 * go stale once this function has returned.
 */
#include "panes/PaneClasses.h"

#include "editors/PaneRegistry.h"
#include "panes/AnimModesPane.h"
#include "panes/AppearancePane.h"
#include "panes/BaseitemsPane.h"
#include "panes/ClassClsFeatPane.h"
#include "panes/ClassesPane.h"
#include "panes/FeatPane.h"
#include "panes/HenchClassesPane.h"
#include "panes/HenchRacialPane.h"
#include "panes/HenchSpellsPane.h"
#include "panes/KVRLanguagesPane.h"
#include "panes/ModulesPane.h"
#include "panes/SkillsPane.h"
#include "panes/SpellsPane.h"
#include "panes/VfxPersistentPane.h"
#include "panes/VisualEffectsPane.h"
#include "panes/Nwn2DeitiesPane.h"
#include "panes/PlaceablesPane.h"
#include "panes/PolymorphPane.h"
#include "panes/RacialSubtypesPane.h"
#include "panes/SummonPane.h"

namespace wg {

// A new pane needs both its include above and a line here. The name is plain text that the
// compiler does not compare with the class: renaming a class breaks the build at its lambda, but
// leaves the string as it was.
void registerPanes()
{
    // The pane is made with `new` and no parent, so whoever calls the factory has to give it a
    // parent or delete it. Each call makes another pane with its own form.
    PaneRegistry::registerPaneClass(QStringLiteral("AnimModesPane"), [] { return new AnimModesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("AppearancePane"), [] { return new AppearancePane; });
    PaneRegistry::registerPaneClass(QStringLiteral("BaseitemsPane"), [] { return new BaseitemsPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("ClassesPane"), [] { return new ClassesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("KVRLanguagesPane"), [] { return new KVRLanguagesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("FeatPane"), [] { return new FeatPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("HenchClassesPane"), [] { return new HenchClassesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("HenchRacialPane"), [] { return new HenchRacialPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("HenchSpellsPane"), [] { return new HenchSpellsPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("SkillsPane"), [] { return new SkillsPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("SpellsPane"), [] { return new SpellsPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("VisualEffectsPane"), [] { return new VisualEffectsPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("VfxPersistentPane"), [] { return new VfxPersistentPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("ClassClsFeatPane"), [] { return new ClassClsFeatPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("ModulesPane"), [] { return new ModulesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("SummonPane"), [] { return new SummonPane; });
    // This pane's constructor checks its binding table against its form, so a control missing from
    // the form throws when the factory runs, which may be long after this line.
    PaneRegistry::registerPaneClass(QStringLiteral("RacialSubtypesPane"), [] { return new RacialSubtypesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("Nwn2DeitiesPane"), [] { return new Nwn2DeitiesPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("PolymorphPane"), [] { return new PolymorphPane; });
    PaneRegistry::registerPaneClass(QStringLiteral("PlaceablesPane"), [] { return new PlaceablesPane; });
}

} // namespace wg
