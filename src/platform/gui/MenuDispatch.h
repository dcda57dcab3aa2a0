#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace wg {

class MenuBar;
class MenuItem;

// Binding of menu commands by item name, and their dispatch. A handler is
// bound to a name on a target object: a control, a window or the application
// object. Choosing an item in a window asks, in this order, the control that
// has the focus in that window and its parents up to the window, the window,
// then the application target; the first target that binds the name answers.
// A control that is a MenuCommandTarget (MenuItems.h) answers by name itself
// and takes part in the enable pass through its own enabling event.
// The standard editing names (EditUndo, EditCut, EditCopy, EditPaste,
// EditClear, EditSelectAll) fall through to a focused text field when no
// target binds them; EditSelectAll also to a focused list or grid that allows
// several selected rows, which then selects every row.
//
// Enable pass: before a window's menu opens, and before a chosen item runs,
// every entry with AutoEnable on is enabled exactly when something would
// answer it; then the window's enable event runs, then those of the focused
// control's parents and of the control itself, and last the own enable event
// of every entry that answers for itself. The enable events may override the
// automatic state.
//
// Bindings live in a child object of their target and go with it. Main thread only.
namespace MenuDispatch {

using Handler = std::function<void()>;

// Binds `handler` to the item name on `target`, replacing an earlier binding
// of the same name there. Names compare without letter case.
void bind(QObject* target, const QString& name, Handler handler);
void unbind(QObject* target, const QString& name);
[[nodiscard]] bool isBound(const QObject* target, const QString& name);

// The target's own enable event (a window's or a control's), run on each
// enable pass while it is the window in question or holds its focus.
void setEnabler(QObject* target, Handler enabler);

// The application object: the last target asked. Not owned; cleared when it
// is destroyed.
void setApplicationTarget(QObject* target);
[[nodiscard]] QObject* applicationTarget();

// Runs the enable pass over `bar` for `window` (may be nullptr: only the
// application answers then).
void enablePass(MenuBar& bar, QWidget* window);

// Chooses `item` as from `window`'s menu bar: runs the enable pass and, when
// the item is enabled, its own action or the first bound handler. Returns
// whether anything answered. Exceptions from the handler pass to the caller.
bool choose(MenuBar& bar, MenuItem* item, QWidget* window);
// The same by name, in the application's bar; false when there is no such item.
bool choose(const QString& name, QWidget* window);

} // namespace MenuDispatch

} // namespace wg
