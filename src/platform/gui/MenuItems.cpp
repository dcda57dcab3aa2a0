#include "platform/gui/MenuItems.h"

#include "platform/HandlerGuard.h"

#include <QWidget>

namespace wg::MenuRouting {

void enableForFocus(QWidget* focus, MenuItems& items)
{
    if (auto* target = dynamic_cast<MenuCommandTarget*>(focus))
        runGuarded([&] { target->enableMenuItems(items); });
}

bool offerToFocus(QWidget* focus, const QString& itemName)
{
    auto* target = dynamic_cast<MenuCommandTarget*>(focus);
    if (!target)
        return false;
    // A handler that failed has run: the command must not run a second time elsewhere.
    bool handled = true;
    runGuarded([&] { handled = target->menuItemAction(itemName); });
    return handled;
}

} // namespace wg::MenuRouting
