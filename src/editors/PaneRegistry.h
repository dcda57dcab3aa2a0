#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wg {

class ContainerPane;

// Maps pane type names ("SpellsPane", "AnimModesPane", ...) to the classes
// that make their row forms. Areas above the documents register their panes
// at start-up; until a type's class is registered the type behaves as one
// that matches no class (the 2DA window then shows no row form).
namespace PaneRegistry {

using Factory = std::function<ContainerPane*()>;

// The twenty pane type names a 2DA file name can give.
[[nodiscard]] const QStringList& knownTypes();

// Registers the class of a pane type (a later call replaces an earlier one).
// Names outside knownTypes() are refused (false).
bool registerPaneClass(const QString& typeName, Factory factory);
// Forgets a registration (for tests).
void unregisterPaneClass(const QString& typeName);

// The registered spelling of `typeName` (letter case not counted); empty when
// no class is registered for it.
[[nodiscard]] QString registeredType(const QString& typeName);
// A new pane of that type, or nullptr when none is registered.
[[nodiscard]] ContainerPane* createPane(const QString& typeName);

} // namespace PaneRegistry

} // namespace wg
