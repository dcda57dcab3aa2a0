#pragma once

#include <QObject>
#include <QStringList>

class QShortcut;
class QWidget;

namespace wg {

class MenuItem;

// The keyboard shortcuts of a window without a menu bar of its own (a
// dialog, a tool window). On this platform each window's menu bar carries
// the keys of its commands, so a window without one would never see them:
// here each command it names takes the key the application's menu bar gives
// that entry, and the key chooses the command for that window as its menu
// would (MenuDispatch::choose), through the window's own binding. Keys follow
// the bar when its entries change. Owned by the window.
class WindowShortcuts final : public QObject {
public:
    static void install(QWidget* window, const QStringList& names);

private:
    WindowShortcuts(QWidget* window, const QStringList& names);
    void update();

    QWidget* m_window;  ///< the parent; it outlives this object
    QStringList m_names;
    QList<QShortcut*> m_shortcuts;  ///< one per name, children of the window
};

} // namespace wg
