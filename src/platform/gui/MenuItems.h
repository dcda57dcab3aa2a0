#pragma once

#include <QString>

class QWidget;

namespace wg {

// The shared menu bar's items as a control sees them, reached by the program's
// item names ("EditCopy", "EditCut", "EditPaste"). The menu bar implements it;
// tests use a stand-in.
class MenuItems {
public:
    virtual ~MenuItems() = default;
    [[nodiscard]] virtual bool hasItem(const QString& name) const = 0;
    // Enables the item for this menu update. The menu bar puts every item back
    // in its own state before each update, so controls only ever enable.
    virtual void enable(const QString& name) = 0;
    [[nodiscard]] virtual bool isEnabled(const QString& name) const = 0;
};

// A control that takes part in menu updates and commands while it has the focus.
class MenuCommandTarget {
public:
    virtual ~MenuCommandTarget() = default;
    // The control's menu-enabling event, run on every menu update while it has the focus.
    virtual void enableMenuItems(MenuItems& items) = 0;
    // The control's handler of one item, by the item's name: true when it
    // handled the command; false lets the window and the application try.
    [[nodiscard]] virtual bool menuItemAction(const QString& itemName) = 0;
};

// How the menu bar reaches the control that has the focus.
namespace MenuRouting {
// Runs the enabling event of `focus` when it is a MenuCommandTarget.
void enableForFocus(QWidget* focus, MenuItems& items);
// Offers a chosen item to `focus`; true when it handled it. An exception of the
// control's handler goes to the error sink and counts as handled.
[[nodiscard]] bool offerToFocus(QWidget* focus, const QString& itemName);
} // namespace MenuRouting

} // namespace wg
