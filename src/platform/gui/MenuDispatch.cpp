/*
 * Carries menu commands, by name, to the code that answers them, and keeps the items' enabled
 * state in step. Handlers are stored in a child object of each target, and a command is looked up
 * along a chain from the focused control outward to the application target. Choosing an item first
 * runs the whole enable pass, so a command is judged by the state of that moment and not by what
 * the menu last showed. If no target in the chain takes it, the focused control's built-in editing
 * commands are tried last.
 */
#include "platform/gui/MenuDispatch.h"

#include "platform/CiMap.h"
#include "platform/DialogService.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/MenuItems.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <optional>

namespace wg {

namespace {

// The bindings of one target, kept as its child so they end with it.
class MenuBindings final : public QObject {
public:
    explicit MenuBindings(QObject* target) : QObject(target) { setObjectName(QStringLiteral("wgMenuBindings")); }
    CiMap<MenuDispatch::Handler> handlers;
    MenuDispatch::Handler enabler;
};

// Held weakly: once the object is destroyed this reads as null and the chain simply ends at the
// window.
QPointer<QObject> g_application;

MenuBindings* bindingsOf(const QObject* target)
{
    if (!target)
        return nullptr;
    for (QObject* child : target->children()) {
        // dynamic_cast, since MenuBindings has no Q_OBJECT and qobject_cast needs one.
        if (auto* bindings = dynamic_cast<MenuBindings*>(child))
            return bindings;
    }
    return nullptr;
}

// The target must not be null; callers check. The new object is owned by the target as its child.
MenuBindings& ensureBindings(QObject* target)
{
    if (MenuBindings* bindings = bindingsOf(target))
        return *bindings;
    return *new MenuBindings(target);
}

// The targets asked for a command in `window`, most specific first: the
// focused control and its parents up to the window, the window, the application.
QList<QObject*> targetChain(QWidget* window)
{
    QList<QObject*> chain;
    if (window) {
        // With a field inside a group box the chain is field, group box, window, application. When
        // the window itself has the focus, or nothing does, it starts at the window.
        for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget())
            chain << w;
        chain << window;
    }
    if (g_application)
        chain << g_application.data();
    return chain;
}

// The innermost target that has the name wins. The pointer leads into that target's map, so it
// must not be kept across a bind or unbind.
const MenuDispatch::Handler* boundHandler(const QList<QObject*>& chain, const QString& name)
{
    for (QObject* target : chain) {
        if (const MenuBindings* bindings = bindingsOf(target)) {
            if (const MenuDispatch::Handler* handler = bindings->handlers.find(name))
                return handler;
        }
    }
    return nullptr;
}

// The standard editing commands on a focused text field. With `run` false it
// only says whether the command applies.
bool editCommand(QWidget* focus, const QString& name, bool run)
{
    // A combo box that can't be edited has no line edit, so focus becomes null and no editing
    // command applies.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        focus = combo->lineEdit();
    if (!focus)
        return false;
    const auto is = [&](const char16_t* command) { return name.compare(QStringView(command), Qt::CaseInsensitive) == 0; };
    if (auto* field = qobject_cast<QLineEdit*>(focus)) {
        const bool writable = !field->isReadOnly();
        // The pattern of all these branches: with `run` false the condition alone is the answer;
        // with `run` true the comma expression acts and then yields true.
        if (is(u"EditUndo"))
            return writable && field->isUndoAvailable() && (!run || (field->undo(), true));
        if (is(u"EditCut"))
            return writable && field->hasSelectedText() && (!run || (field->cut(), true));
        if (is(u"EditCopy"))
            return field->hasSelectedText() && (!run || (field->copy(), true));
        if (is(u"EditPaste"))
            return writable && (!run || (field->paste(), true));
        // del() without a selection would delete the character after the cursor, hence the test
        // for one.
        if (is(u"EditClear"))
            return writable && field->hasSelectedText() && (!run || (field->del(), true));
        if (is(u"EditSelectAll"))
            return !run || (field->selectAll(), true);
        return false;
    }
    // A list or grid that allows several selected rows selects them all.
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        const QAbstractItemView::SelectionMode mode = view->selectionMode();
        const bool several = mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection;
        // Rows are counted under the view's root index, so a view showing one branch of a tree is
        // judged by that branch.
        if (!is(u"EditSelectAll") || !several || !view->model() || view->model()->rowCount(view->rootIndex()) == 0)
            return false;
        return !run || (view->selectAll(), true);
    }
    QTextEdit* rich = qobject_cast<QTextEdit*>(focus);
    QPlainTextEdit* plain = qobject_cast<QPlainTextEdit*>(focus);
    if (!rich && !plain)
        return false;
    const bool writable = rich ? !rich->isReadOnly() : !plain->isReadOnly();
    const bool selected = rich ? rich->textCursor().hasSelection() : plain->textCursor().hasSelection();
    // Called by slot name because QTextEdit and QPlainTextEdit share no base class that has these
    // slots.
    const auto invoke = [&](const char* slot) {
        if (run)
            QMetaObject::invokeMethod(focus, slot);
        return true;
    };
    if (is(u"EditUndo"))
        return writable && invoke("undo");
    if (is(u"EditCut"))
        return writable && selected && invoke("cut");
    if (is(u"EditCopy"))
        return selected && invoke("copy");
    if (is(u"EditPaste"))
        return writable && invoke("paste");
    if (is(u"EditSelectAll"))
        return invoke("selectAll");
    if (is(u"EditClear")) {
        if (!writable || !selected)
            return false;
        if (run) {
            // The editor's clear() would empty the whole text; a copy of its cursor edits the same
            // document and removes just the selection.
            QTextCursor cursor = rich ? rich->textCursor() : plain->textCursor();
            cursor.removeSelectedText();
        }
        return true;
    }
    return false;
}

// The bar's items as the controls that take part in menu updates see them.
class BarItems final : public MenuItems {
public:
    explicit BarItems(MenuBar& bar) : m_bar(bar) {}
    [[nodiscard]] bool hasItem(const QString& name) const override { return item(name) != nullptr; }
    // Can only turn an item on; a name the bar lacks is ignored.
    void enable(const QString& name) override
    {
        if (MenuItem* found = item(name))
            found->setEnabled(true);
    }
    [[nodiscard]] bool isEnabled(const QString& name) const override
    {
        const MenuItem* found = item(name);
        return found && found->Enabled();
    }

private:
    // The search can return the bar itself, which is no command and so counts as not found.
    [[nodiscard]] MenuItem* item(const QString& name) const
    {
        MenuItem* found = m_bar.find(name);
        return found == &m_bar ? nullptr : found;
    }
    MenuBar& m_bar;
};

// Parents come before their children, and the item passed in is left out: File with Open, then
// Edit, gives File, Open, Edit. Weak pointers, because code run during the pass may delete items.
void collect(MenuItem* item, QList<QPointer<MenuItem>>& out)
{
    for (MenuItem* child : item->children()) {
        out << child;
        collect(child, out);
    }
}

} // namespace

namespace MenuDispatch {

void bind(QObject* target, const QString& name, Handler handler)
{
    if (target)
        ensureBindings(target).handlers.insert(name, std::move(handler));
}

void unbind(QObject* target, const QString& name)
{
    if (MenuBindings* bindings = bindingsOf(target))
        bindings->handlers.remove(name);
}

// Asks this one target; its parents and the application target are not consulted.
bool isBound(const QObject* target, const QString& name)
{
    const MenuBindings* bindings = bindingsOf(target);
    return bindings && bindings->handlers.contains(name);
}

// A target has one enabler, so a second call replaces the first.
void setEnabler(QObject* target, Handler enabler)
{
    if (target)
        ensureBindings(target).enabler = std::move(enabler);
}

void setApplicationTarget(QObject* target)
{
    g_application = target;
}

QObject* applicationTarget()
{
    return g_application.data();
}

// Works in three steps whose order matters: a default from who could answer each command, then the
// enablers and focused controls, which may change it, and last the items that answer for
// themselves.
void enablePass(MenuBar& bar, QWidget* window)
{
    const QList<QObject*> chain = targetChain(window);
    QWidget* focus = window ? window->focusWidget() : nullptr;

    QList<QPointer<MenuItem>> items;
    collect(&bar, items);
    for (const QPointer<MenuItem>& item : std::as_const(items)) {
        // Such an item keeps the state it has, though the later steps may still change it.
        if (!item->AutoEnable())
            continue;
        if (item->isSubmenu() || item->isSeparator())
            item->setEnabled(true);
        else
            item->setEnabled(item->answersForItself() || boundHandler(chain, item->Name())
                             || editCommand(focus, item->Name(), false));
    }

    // Outermost first, so the focused control has the last word.
    BarItems barItems(bar);
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        // The application target need not be a widget, and skipping it keeps the cast below valid:
        // the rest of the chain is widgets.
        if (*it == g_application.data())
            continue;
        if (const MenuBindings* bindings = bindingsOf(*it); bindings && bindings->enabler) {
            const Handler enabler = bindings->enabler;  // the event may rebind
            enabler();
        }
        if (*it != window)
            MenuRouting::enableForFocus(static_cast<QWidget*>(*it), barItems);
    }

    for (const QPointer<MenuItem>& item : std::as_const(items)) {
        // Tested for null again, since an enabler may have deleted the item.
        if (item && item->answersForItself())
            item->EnableMenu(window);
    }
}

// True means the command was taken, whatever came of it; for an item that answers for itself the
// result is its own.
bool choose(MenuBar& bar, MenuItem* item, QWidget* window)
{
    if (!item || item->isSubmenu() || item->isSeparator())
        return false;
    const QPointer<MenuItem> guard(item);
    enablePass(bar, window);
    if (!guard || !guard->Enabled() || !guard->Visible())
        return false;
    if (guard->answersForItself())
        return guard->Action(window);
    const QString name = guard->Name();
    // The chain is built anew, as the enable pass may have moved the focus. At each control a
    // bound handler comes before the control's own answer, and both come before anything further
    // out.
    for (QObject* target : targetChain(window)) {
        if (const MenuBindings* bindings = bindingsOf(target)) {
            if (const Handler* handler = bindings->handlers.find(name)) {
                const Handler run = *handler;  // the handler may unbind itself
                // A document's own command asks about that document; the application's asks about none.
                std::optional<DialogSubject> subject;
                if (target != g_application.data())
                    subject.emplace(DialogSubject::forHandlerOf(target));
                // The subject stays in force until the handler returns, covering dialogs it opens
                // meanwhile.
                run();
                return true;
            }
        }
        // Controls that answer by name themselves (paste-aware lists).
        if (target != window && target != g_application.data()
            && MenuRouting::offerToFocus(static_cast<QWidget*>(target), name))
            return true;
    }
    // Reached only when the chain declined, so an EditCopy bound to the window replaces the
    // field's own copy.
    return editCommand(window ? window->focusWidget() : nullptr, name, true);
}

// Goes through the item in the application's bar, so a name that is bound but has no item there is
// not run.
bool choose(const QString& name, QWidget* window)
{
    MenuBar* bar = MenuBar::application();
    if (!bar)
        return false;
    MenuItem* item = bar->find(name);
    return item && item != bar && choose(*bar, item, window);
}

} // namespace MenuDispatch

} // namespace wg
