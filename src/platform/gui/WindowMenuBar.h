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
// On this platform the menu bar lies inside the window. The sizes a window's
// form and code give (its size, minimum and maximum) are those of the content
// area, as where the menu bar sits at the top of the screen: when the window
// is first shown it grows by the menu bar's height, and a window without a
// layout moves its controls down by as much. A window whose layout fixes its
// size already counts the menu bar and is left alone.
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
    // The height the menu bar of `window` takes inside it; 0 without one.
    // For sizes a window sets after it was first shown.
    [[nodiscard]] static int heightIn(const QWidget* window);

    // The window's action for the entry of that name (not for menus), or nullptr.
    [[nodiscard]] QAction* action(const QString& name) const;
    // The window's menu for the menu or submenu entry of that name, or nullptr.
    [[nodiscard]] QMenu* menu(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowMenuBar(QWidget* window, MenuBar* bar);
    void placeContentBelow();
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
    bool m_placed = false;
};

} // namespace wg
