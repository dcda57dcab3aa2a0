/*
 * Builds one keyless QShortcut per command name, then update() gives each the key of the menu
 * entry found by that name, pairing the two lists by index.
 */
#include "platform/gui/WindowShortcuts.h"

#include "platform/HandlerGuard.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/MenuItem.h"

#include <QShortcut>
#include <QWidget>

namespace wg {

WindowShortcuts::WindowShortcuts(QWidget* window, const QStringList& names)
    : QObject(window), m_window(window), m_names(names)
{
    for (const QString& name : std::as_const(m_names)) {
        auto* shortcut = new QShortcut(m_window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, name] { runGuarded([&] { (void)MenuDispatch::choose(name, m_window); }); });
        m_shortcuts << shortcut;
    }
    if (MenuBar* bar = MenuBar::application()) {
        connect(bar, &MenuBar::itemChanged, this, &WindowShortcuts::update);
        connect(bar, &MenuBar::structureChanged, this, &WindowShortcuts::update);
    }
    // The signals report later changes only; this reads the keys the bar has now.
    update();
}

void WindowShortcuts::install(QWidget* window, const QStringList& names)
{
    // No pointer is kept: the constructor makes the window its QObject parent, which deletes it.
    if (window && !names.isEmpty())
        new WindowShortcuts(window, names);
}

void WindowShortcuts::update()
{
    MenuBar* bar = MenuBar::application();
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        MenuItem* item = bar ? bar->find(m_names.at(i)) : nullptr;
        // No bar, no entry or the bar itself as the match gives an empty sequence, which clears
        // the shortcut's key.
        const QKeySequence key = item && item != bar ? item->keySequence() : QKeySequence();
        if (m_shortcuts.at(i)->key() != key)
            m_shortcuts.at(i)->setKey(key);
    }
}

} // namespace wg
