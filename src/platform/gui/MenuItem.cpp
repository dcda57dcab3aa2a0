/*
 * Keeps a tree of menu entries and reports edits to the bar at its root. A setter here that finds
 * its value unchanged returns silently; otherwise it stores the value and climbs the parent links,
 * and the bar found there emits itemChanged, or structureChanged when entries come, go or change
 * to or from separators. In a detached tree the climb ends at a plain entry and nothing is
 * emitted. Parentage is held twice, in m_parent with m_children and as QObject parent, and both
 * must change together.
 */
#include "platform/gui/MenuItem.h"

#include "platform/gui/PlainText.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>

namespace wg {

namespace {
// Clears itself when the bar is destroyed, so application() then returns nullptr.
QPointer<MenuBar> g_applicationBar;
std::function<void()> g_quitAction;
} // namespace

MenuItem::MenuItem(const QString& name, const QString& text, const QString& shortcut)
    : m_name(name), m_text(text), m_shortcut(shortcut)
{
}

MenuItem::~MenuItem() = default;

void MenuItem::setText(const QString& text) { setCaption(text, m_literal); }

void MenuItem::setLiteralText(const QString& text) { setCaption(text, true); }

void MenuItem::setCaption(const QString& text, bool literal)
{
    // The flag counts too: a literal "-" replacing a plain one keeps the text but makes an item of
    // a separator.
    if (m_text == text && m_literal == literal)
        return;
    // Read before the fields change, since isSeparator() depends on both. Going from "-" to "Open"
    // emits structureChanged instead of itemChanged.
    const bool wasSeparator = isSeparator();
    m_text = text;
    m_literal = literal;
    if (wasSeparator != isSeparator())
        notifyStructure();
    else
        notifyChanged();
}

QString MenuItem::shownCaption() const
{
    return m_literal ? PlainText::menuText(m_text) : m_text;
}

QString MenuItem::fullCaptionTip() const
{
    bool shortened = false;
    // Called only for the flag; a caption that is not literal is shown as it is, so its tip stays
    // empty.
    if (m_literal)
        (void)PlainText::menuText(m_text, &shortened);
    return shortened ? m_text : QString();
}

void MenuItem::setKeyboardShortcut(const QString& shortcut)
{
    if (m_shortcut == shortcut)
        return;
    m_shortcut = shortcut;
    notifyChanged();
}

void MenuItem::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    notifyChanged();
}

void MenuItem::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    notifyChanged();
}

void MenuItem::setChecked(bool on)
{
    if (m_checked == on)
        return;
    m_checked = on;
    notifyChanged();
}

MenuItem* MenuItem::Item(qsizetype index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

void MenuItem::adopt(MenuItem* child)
{
    if (child->m_parent)
        child->m_parent->m_children.removeOne(child);
    child->m_parent = this;
    child->setParent(this);
}

void MenuItem::Append(MenuItem* child)
{
    Insert(m_children.size(), child);
}

void MenuItem::Insert(qsizetype index, MenuItem* child)
{
    if (!child || child == this)
        return;
    adopt(child);
    // The bound is read after adopt(), which may have shortened this very list: appending the
    // first of three children passes 3, finds 2 left and puts it last.
    m_children.insert(qBound(qsizetype(0), index, m_children.size()), child);
    notifyStructure();
}

void MenuItem::Remove(MenuItem* child)
{
    if (!child || !m_children.removeOne(child))
        return;
    // Once detached, the child no longer reaches the bar, so later setter calls on it emit nothing
    // there.
    child->m_parent = nullptr;
    child->setParent(nullptr);
    child->deleteLater();
    notifyStructure();
}

void MenuItem::Remove(qsizetype index)
{
    Remove(Item(index));
}

MenuItem* MenuItem::Child(const QString& name) const
{
    for (MenuItem* child : m_children) {
        if (child->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

MenuItem* MenuItem::find(const QString& name) const
{
    if (m_name.compare(name, Qt::CaseInsensitive) == 0)
        return const_cast<MenuItem*>(this);
    for (MenuItem* child : m_children) {
        if (MenuItem* found = child->find(name))
            return found;
    }
    return nullptr;
}

MenuBar* MenuItem::bar() const
{
    const MenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return qobject_cast<MenuBar*>(const_cast<MenuItem*>(item));
}

bool MenuItem::Action(QWidget*)
{
    return false;
}

void MenuItem::EnableMenu(QWidget*) {}

void MenuItem::notifyChanged()
{
    if (MenuBar* root = bar())
        emit root->itemChanged(this);
}

void MenuItem::notifyStructure()
{
    if (MenuBar* root = bar())
        emit root->structureChanged();
}

QKeySequence MenuItem::shortcutFromText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QStringList words = text.split(u'+');
    Qt::KeyboardModifiers modifiers;
    // Every word but the last must be a modifier: "Cmd+Shift+S" gathers Control and Shift here and
    // leaves "S" for the key.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString word = words.at(i).trimmed();
        if (word.compare(u"Cmd", Qt::CaseInsensitive) == 0)
            modifiers |= Qt::ControlModifier;
        else if (word.compare(u"Option", Qt::CaseInsensitive) == 0)
            modifiers |= Qt::AltModifier;
        else if (word.compare(u"Control", Qt::CaseInsensitive) == 0)
            modifiers |= Qt::MetaModifier;
        else if (word.compare(u"Shift", Qt::CaseInsensitive) == 0)
            modifiers |= Qt::ShiftModifier;
        else
            return {};
    }
    const QKeySequence key = QKeySequence::fromString(words.last().trimmed(), QKeySequence::PortableText);
    // An empty last word, as in "Cmd+", yields no key and is refused before key[0] is read.
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier)
        return {};
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

bool QuitMenuItem::Action(QWidget*)
{
    MenuBar::runQuitAction();
    return true;
}

MenuBar::MenuBar() : MenuItem(QStringLiteral("MenuBar"))
{
    // Without this, isSubmenu() would be false for a bar that has no menus yet.
    setSubmenu(true);
}

MenuBar::~MenuBar() = default;

MenuBar* MenuBar::application()
{
    return g_applicationBar.data();
}

void MenuBar::setApplication(MenuBar* bar)
{
    g_applicationBar = bar;
}

void MenuBar::setQuitAction(std::function<void()> action)
{
    g_quitAction = std::move(action);
}

void MenuBar::runQuitAction()
{
    if (g_quitAction)
        g_quitAction();
    else
        QCoreApplication::quit();
}

} // namespace wg
