/*
 * Builds a QMenuBar in a window from a MenuBar model and keeps the QMenu or QAction made for an
 * entry in a hash keyed by that entry. A structural change runs rebuild, which walks the tree,
 * reuses what it made before and drops what the model no longer has; a change to one entry runs
 * only update. Opening a top-level menu runs the enable pass and raises m_openMenus, which decides
 * whether actions show their entries' enabled state or are all enabled. A triggered action goes
 * back through chosen, and the window's first show makes room for the bar.
 */
#include "platform/gui/WindowMenuBar.h"

#include "platform/HandlerGuard.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/MenuTips.h"
#include "platform/gui/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace wg {

namespace {
// A caption shortened in the menu shows its full text in the item's tip (no
// window has a status line to show a status tip); an item shown whole has none.
void showFullCaption(QAction* action, const MenuItem* entry)
{
    const QString full = entry->fullCaptionTip();
    action->setStatusTip(PlainText::withStandIns(full, QApplication::font()));
    MenuTips::setWholeCaption(*action, full);
}
} // namespace

WindowMenuBar* WindowMenuBar::attach(QWidget* window, MenuBar* bar)
{
    if (!window)
        return nullptr;
    if (!bar)
        bar = MenuBar::application();
    if (!bar)
        return nullptr;
    if (WindowMenuBar* existing = of(window))
        return existing;
    return new WindowMenuBar(window, bar);
}

WindowMenuBar* WindowMenuBar::of(const QWidget* window)
{
    // The constructor makes the builder a direct child of its window; searching no deeper keeps a
    // window nested inside from answering for this one.
    return window ? window->findChild<WindowMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

WindowMenuBar::WindowMenuBar(QWidget* window, MenuBar* bar) : QObject(window), m_window(window), m_bar(bar)
{
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        m_menuBar = new QMenuBar(main);
        main->setMenuBar(m_menuBar);
    } else {
        m_menuBar = new QMenuBar(window);
        if (QLayout* layout = window->layout())
            layout->setMenuBar(m_menuBar);
    }
    m_menuBar->setObjectName(QStringLiteral("MenuBarNWN"));
    window->installEventFilter(this);
    connect(bar, &MenuBar::structureChanged, this, &WindowMenuBar::rebuild);
    connect(bar, &MenuBar::itemChanged, this, &WindowMenuBar::update);
    rebuild();
}

int WindowMenuBar::heightIn(const QWidget* window)
{
    const WindowMenuBar* built = of(window);
    // isHidden() is false for a bar whose window has merely not been shown yet, so the height can
    // be asked for before the first show.
    if (!built || !built->m_menuBar || built->m_menuBar->isHidden())
        return 0;
    const QMenuBar* bar = built->m_menuBar;
    // A narrow window wraps its menus into more than one row.
    const int wrapped = bar->heightForWidth(window->width());
    return wrapped > 0 ? wrapped : bar->sizeHint().height();
}

bool WindowMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped, so it maps at its grown size.
    if (watched == m_window && event->type() == QEvent::Show && !m_placed) {
        m_placed = true;
        placeContentBelow();
    }
    return QObject::eventFilter(watched, event);
}

void WindowMenuBar::placeContentBelow()
{
    if (!m_window->isWindow())
        return;
    QLayout* layout = m_window->layout();
    if (layout && layout->sizeConstraint() == QLayout::SetFixedSize)
        return;
    const int extra = heightIn(m_window);
    if (extra <= 0)
        return;
    // Without a layout nothing else keeps the controls clear of the bar. Child windows are skipped
    // because their position is not relative to this window's content.
    if (!layout && !qobject_cast<QMainWindow*>(m_window)) {
        for (QWidget* child : m_window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != m_menuBar && !child->isWindow())
                child->move(child->x(), child->y() + extra);
        }
    }
    // Read before the limits change: a raised minimum already resizes the window.
    const QSize size = m_window->size();
    const int minimum = m_window->minimumHeight();
    const int maximum = m_window->maximumHeight();
    // The maximum rises first, so a window with both limits at 300 never has a minimum above its
    // maximum. With a 24 pixel bar the minimum then becomes 324 and stretches the window to that;
    // adding 24 to a height read only afterwards would give 348 instead of 324.
    if (maximum < QWIDGETSIZE_MAX)
        m_window->setMaximumHeight(qMin(maximum + extra, QWIDGETSIZE_MAX));
    if (minimum > 0)
        m_window->setMinimumHeight(minimum + extra);
    m_window->resize(size.width(), size.height() + extra);
}

QAction* WindowMenuBar::action(const QString& name) const
{
    if (!m_bar)
        return nullptr;
    MenuItem* entry = m_bar->find(name);
    return entry ? m_actions.value(entry).data() : nullptr;
}

QMenu* WindowMenuBar::menu(const QString& name) const
{
    if (!m_bar)
        return nullptr;
    MenuItem* entry = m_bar->find(name);
    return entry ? m_menus.value(entry).data() : nullptr;
}

QMenu* WindowMenuBar::menuFor(MenuItem* entry, QWidget* parent)
{
    // The lookup inserts a null pointer for a new entry, and a menu deleted elsewhere reads as
    // null too. The parent matters only at creation; a reused menu keeps its own.
    QPointer<QMenu>& menu = m_menus[entry];
    if (!menu) {
        menu = new QMenu(parent);
        menu->setObjectName(entry->Name());
        menu->menuAction()->setMenuRole(QAction::NoRole);
        MenuTips::follow(*menu);
    }
    menu->setTitle(entry->shownCaption());
    showFullCaption(menu->menuAction(), entry);
    menu->menuAction()->setVisible(entry->Visible());
    return menu;
}

QAction* WindowMenuBar::actionFor(MenuItem* entry)
{
    QPointer<QAction>& action = m_actions[entry];
    // An entry whose caption made it a separator or an item since is made anew.
    if (action && action->isSeparator() != entry->isSeparator()) {
        action->deleteLater();
        action = nullptr;
    }
    if (!action) {
        action = new QAction(this);
        action->setObjectName(entry->Name());
        // Quit and Preferences stay in the menus where the model puts them.
        action->setMenuRole(QAction::NoRole);
        if (entry->isSeparator()) {
            action->setSeparator(true);
        } else {
            // The action can outlive its entry until a rebuild or a deferred delete removes it, so
            // the entry is held weakly.
            const QPointer<MenuItem> watched(entry);
            connect(action, &QAction::triggered, this, [this, watched] {
                if (watched)
                    chosen(watched);
            });
        }
    }
    update(entry);
    return action;
}

void WindowMenuBar::rebuild()
{
    if (!m_bar)
        return;
    QSet<MenuItem*> seen;
    QList<QAction*> wanted;
    QList<std::pair<QMenu*, MenuItem*>> tops;
    for (MenuItem* top : m_bar->children()) {
        seen.insert(top);
        QMenu* menu = menuFor(top, m_menuBar);
        // Rebuilds meet the same menu again; the mark keeps its signals connected once, as a
        // double connection would count one opening twice. Submenus are not connected here, so
        // m_openMenus counts top-level menus.
        if (!menu->property("wgTop").toBool()) {
            menu->setProperty("wgTop", true);
            connect(menu, &QMenu::aboutToShow, this, &WindowMenuBar::menuOpened);
            connect(menu, &QMenu::aboutToHide, this, &WindowMenuBar::menuClosed);
        }
        wanted << menu->menuAction();
        tops << std::pair(menu, top);
    }
    // The bar's own row changes only when the menus do, so an open menu stays open.
    if (m_menuBar->actions() != wanted) {
        m_menuBar->clear();
        m_menuBar->addActions(wanted);
    }
    for (const auto& [menu, top] : std::as_const(tops))
        fill(menu, top, seen);
    // Entries gone from the model take their widgets with them.
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        // Keys are only compared here, since an entry gone from the model may already be
        // destroyed. Deleting later matters because a rebuild can start inside the handler of the
        // very action being dropped.
        if (!seen.contains(it.key())) {
            if (it.value())
                it.value()->deleteLater();
            it = m_actions.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_menus.begin(); it != m_menus.end();) {
        if (!seen.contains(it.key())) {
            if (it.value())
                it.value()->deleteLater();
            it = m_menus.erase(it);
        } else {
            ++it;
        }
    }
    applyEnabled();
}

void WindowMenuBar::fill(QMenu* menu, MenuItem* entry, QSet<MenuItem*>& seen)
{
    // Clearing deletes only actions the menu owns. Item actions belong to this object and a
    // submenu's action to the submenu, so they survive and are added again in model order.
    menu->clear();
    for (MenuItem* child : entry->children()) {
        seen.insert(child);
        if (child->isSubmenu() && !child->isSeparator()) {
            QMenu* sub = menuFor(child, menu);
            menu->addMenu(sub);
            fill(sub, child, seen);
        } else {
            menu->addAction(actionFor(child));
        }
    }
}

void WindowMenuBar::update(MenuItem* entry)
{
    if (const QPointer<QMenu> menu = m_menus.value(entry)) {
        menu->setTitle(entry->shownCaption());
        showFullCaption(menu->menuAction(), entry);
        menu->menuAction()->setVisible(entry->Visible());
        menu->menuAction()->setEnabled(m_openMenus == 0 || entry->Enabled());
        return;
    }
    const QPointer<QAction> action = m_actions.value(entry);
    if (!action)
        return;
    action->setVisible(entry->Visible());
    if (action->isSeparator())
        return;
    action->setText(entry->shownCaption());
    showFullCaption(action, entry);
    action->setShortcut(entry->keySequence());
    // An unchecked entry is not checkable, so choosing it does not make Qt tick it on its own.
    action->setCheckable(entry->Checked());
    action->setChecked(entry->Checked());
    action->setEnabled(m_openMenus == 0 || entry->Enabled());
}

void WindowMenuBar::applyEnabled()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        // Qt ignores the shortcut of a disabled action, so with no menu open the entry's own state
        // is left out.
        if (it.value() && !it.value()->isSeparator())
            it.value()->setEnabled(m_openMenus == 0 || it.key()->Enabled());
    }
}

void WindowMenuBar::menuOpened()
{
    // The pass runs before the count rises and the states are applied, so the menu appears with
    // its results. The count rises even without a model, to balance menuClosed().
    if (m_bar)
        runGuarded([&] { MenuDispatch::enablePass(*m_bar, m_window); });
    ++m_openMenus;
    applyEnabled();
}

void WindowMenuBar::menuClosed()
{
    m_openMenus = qMax(0, m_openMenus - 1);
    applyEnabled();
}

void WindowMenuBar::chosen(MenuItem* entry)
{
    if (!m_bar)
        return;
    runGuarded([&] { MenuDispatch::choose(*m_bar, entry, m_window); });
}

} // namespace wg
