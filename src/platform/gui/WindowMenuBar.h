#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace wg {

class MenuBar;
class MenuItem;

// One window's QMenuBar, built from the shared menu model and kept in step
// with it: entries added, removed or changed in the model show at once. The
// window's QActions carry the entries' captions and shortcuts; choosing one
// goes through MenuDispatch::choose with this window, guarded so that no
// exception leaves the event loop.
//
// Shortcuts work while no menu is open: the actions stay enabled then, and
// the enable pass run by `choose` decides. While a menu of the window is open
// its actions show the state of the enable pass run when it opened.
//
// Lifetime: a child of the window; the model must outlive it or be cleared
// first (it is watched through QPointer).
class WindowMenuBar : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar of `window` from `bar` (the application's when
    // null) and installs it: as the QMainWindow's menu bar, else in the
    // window's layout, else at the window's top edge.
    static WindowMenuBar* attach(QWidget* window, MenuBar* bar = nullptr);
    // The builder attached to `window`, or nullptr.
    static WindowMenuBar* of(const QWidget* window);

    [[nodiscard]] QMenuBar* menuBar() const { return m_menuBar; }
    // The window's action for the entry of that name (not for menus), or nullptr.
    [[nodiscard]] QAction* action(const QString& name) const;
    // The window's menu for the menu or submenu entry of that name, or nullptr.
    [[nodiscard]] QMenu* menu(const QString& name) const;

private:
    WindowMenuBar(QWidget* window, MenuBar* bar);
    void rebuild();
    void fill(QMenu* menu, MenuItem* entry, QSet<MenuItem*>& seen);
    QMenu* menuFor(MenuItem* entry, QWidget* parent);
    QAction* actionFor(MenuItem* entry);
    void update(MenuItem* entry);
    void applyEnabled();
    void menuOpened();
    void menuClosed();
    void chosen(MenuItem* entry);

    QWidget* m_window;
    QPointer<MenuBar> m_bar;
    QMenuBar* m_menuBar = nullptr;
    QHash<MenuItem*, QPointer<QMenu>> m_menus;
    QHash<MenuItem*, QPointer<QAction>> m_actions;
    int m_openMenus = 0;
};

} // namespace wg
