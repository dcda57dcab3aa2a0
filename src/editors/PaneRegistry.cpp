/*
 * Keeps one table for the whole process, from a pane type's lower-case name to its listed spelling
 * and its factory. Registration admits only names from knownTypes(), and lookups lower the case in
 * the same way, so "spellspane" and "SpellsPane" reach the same entry. createPane runs the stored
 * factory and passes the new pane to the caller without keeping it.
 */
#include "editors/PaneRegistry.h"

#include "editors/ContainerPane.h"

#include <QHash>

namespace wg::PaneRegistry {

namespace {

// Built on first use, so even a registration made while static objects are being set up finds a
// live table.
QHash<QString, std::pair<QString, Factory>>& registry()
{
    static QHash<QString, std::pair<QString, Factory>> classes;
    return classes;
}

} // namespace

const QStringList& knownTypes()
{
    static const QStringList types = {
        QStringLiteral("SpellsPane"),        QStringLiteral("HenchSpellsPane"),    QStringLiteral("SkillsPane"),
        QStringLiteral("VisualEffectsPane"), QStringLiteral("VfxPersistentPane"),  QStringLiteral("RacialSubtypesPane"),
        QStringLiteral("AppearancePane"),    QStringLiteral("Nwn2DeitiesPane"),    QStringLiteral("KVRLanguagesPane"),
        QStringLiteral("PlaceablesPane"),    QStringLiteral("AnimModesPane"),      QStringLiteral("BaseitemsPane"),
        QStringLiteral("ModulesPane"),       QStringLiteral("SummonPane"),         QStringLiteral("ClassesPane"),
        QStringLiteral("ClassClsFeatPane"),  QStringLiteral("FeatPane"),           QStringLiteral("PolymorphPane"),
        QStringLiteral("HenchRacialPane"),   QStringLiteral("HenchClassesPane"),
    };
    return types;
}

bool registerPaneClass(const QString& typeName, Factory factory)
{
    for (const QString& known : knownTypes()) {
        // An empty factory is refused like an unknown name, so createPane can call whatever it
        // finds. The spelling stored is that of the list, not the caller's.
        if (known.compare(typeName, Qt::CaseInsensitive) == 0 && factory) {
            registry().insert(known.toLower(), {known, std::move(factory)});
            return true;
        }
    }
    return false;
}

void unregisterPaneClass(const QString& typeName) { registry().remove(typeName.toLower()); }

QString registeredType(const QString& typeName)
{
    const auto found = registry().constFind(typeName.toLower());
    return found == registry().constEnd() ? QString() : found->first;
}

ContainerPane* createPane(const QString& typeName)
{
    const auto found = registry().constFind(typeName.toLower());
    return found == registry().constEnd() ? nullptr : found->second();
}

} // namespace wg::PaneRegistry
