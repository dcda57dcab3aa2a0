#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace wg {

class MenuBar;

// One entry of the shared, name-keyed menu model: a menu, a submenu, an item or
// a separator (caption "-"). The model holds no widgets: every top-level window
// builds its own QMenuBar from it (WindowMenuBar), so an entry added or changed
// here shows in every window at once.
//
// Handlers are bound to entry names, not to entries (MenuHandlers), and found
// through the focused control, then the window, then the application. A few
// kinds of entry answer for themselves instead (the quit item, recent files,
// window and version entries): they override Action, and may override
// EnableMenu to set their own state on each enable pass.
//
// Ownership: an entry owns its children (QObject parent); Remove detaches a
// child and deletes it later, so an entry may remove itself from inside its
// own enable event or action. Main thread only.
class MenuItem : public QObject {
    Q_OBJECT
public:
    explicit MenuItem(const QString& name = {}, const QString& text = {}, const QString& shortcut = {});
    ~MenuItem() override;

    [[nodiscard]] QString Name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The caption; "&" marks the access key, "-" makes a separator.
    [[nodiscard]] QString Text() const { return m_text; }
    void setText(const QString& text);
    // A caption of outside text (a file's or window's name, a folder's): shown
    // as written, its "&" no access key and a "-" no separator; Text() keeps it exact.
    void setLiteralText(const QString& text);
    // The caption as a menu shows it: a literal one through PlainText::menuText
    // ("&" doubled, a tab or line break a visible symbol).
    [[nodiscard]] QString shownCaption() const;
    // The full text of a literal caption the menu shows shortened, for the
    // item's status and tool tips; empty when the caption shows whole.
    [[nodiscard]] QString fullCaptionTip() const;
    // Modifier words and the key joined by "+" ("Cmd+Shift+S"); empty for none.
    [[nodiscard]] QString KeyboardShortcut() const { return m_shortcut; }
    void setKeyboardShortcut(const QString& shortcut);
    [[nodiscard]] QKeySequence keySequence() const { return shortcutFromText(m_shortcut); }

    [[nodiscard]] bool AutoEnable() const { return m_autoEnable; }
    void setAutoEnable(bool on) { m_autoEnable = on; }
    [[nodiscard]] bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    [[nodiscard]] bool Visible() const { return m_visible; }
    void setVisible(bool on);
    [[nodiscard]] bool Checked() const { return m_checked; }
    void setChecked(bool on);

    // Only the program's own captions make separators: a file or folder named "-" is an item.
    [[nodiscard]] bool isSeparator() const { return !m_literal && m_text == QStringLiteral("-"); }
    // A menu or submenu: an entry that has children or was made to hold them
    // (an empty "Open Recent" is still a submenu).
    [[nodiscard]] bool isSubmenu() const { return m_submenu || !m_children.isEmpty(); }
    void setSubmenu(bool on) { m_submenu = on; }

    // ---- Children, in display order -----------------------------------------
    [[nodiscard]] qsizetype Count() const { return m_children.size(); }
    [[nodiscard]] MenuItem* Item(qsizetype index) const;
    [[nodiscard]] const QList<MenuItem*>& children() const { return m_children; }
    // Takes ownership.
    void Append(MenuItem* child);
    void Insert(qsizetype index, MenuItem* child);
    // Detaches the child and deletes it later; unknown children are ignored.
    void Remove(MenuItem* child);
    void Remove(qsizetype index);
    [[nodiscard]] qsizetype indexOf(const MenuItem* child) const { return m_children.indexOf(child); }

    // The direct child of that name (letter case ignored), or nullptr.
    [[nodiscard]] MenuItem* Child(const QString& name) const;
    // The first entry of that name in this entry's whole subtree (this entry
    // included), depth first in display order, or nullptr.
    [[nodiscard]] MenuItem* find(const QString& name) const;

    [[nodiscard]] MenuItem* parentItem() const { return m_parent; }
    // The bar this entry hangs in, or nullptr while detached.
    [[nodiscard]] MenuBar* bar() const;

    // ---- Entries that answer for themselves ---------------------------------
    // True for kinds whose Action does the work (no handler is looked up).
    [[nodiscard]] virtual bool answersForItself() const { return false; }
    // The entry's own action, chosen in `window` (the window whose menu bar or
    // shortcut chose it). Returns whether it did something.
    virtual bool Action(QWidget* window);
    // The entry's own enable event, run on every enable pass after the
    // automatic state and the window's and control's enable events.
    virtual void EnableMenu(QWidget* window);

    // "Cmd" is Ctrl, "Option" is Alt and "Control" is Meta; "Shift" stays.
    // Unknown words give an empty sequence.
    [[nodiscard]] static QKeySequence shortcutFromText(const QString& text);

protected:
    // Tells the bar that a shown property changed.
    void notifyChanged();

private:
    void setCaption(const QString& text, bool literal);
    void adopt(MenuItem* child);
    void notifyStructure();

    QString m_name;
    QString m_text;
    QString m_shortcut;
    bool m_autoEnable = true;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    bool m_submenu = false;
    bool m_literal = false;
    MenuItem* m_parent = nullptr;
    QList<MenuItem*> m_children;
};

// The framework's quit item: choosing it quits the application through the
// action the application installs (MenuBar::setQuitAction).
class QuitMenuItem : public MenuItem {
    Q_OBJECT
public:
    using MenuItem::MenuItem;
    [[nodiscard]] bool answersForItself() const override { return true; }
    bool Action(QWidget* window) override;
};

// The framework's preferences item: an ordinary item whose handler the
// application binds by name. Kept as its own class so that code can tell it.
class PrefsMenuItem : public MenuItem {
    Q_OBJECT
public:
    using MenuItem::MenuItem;
};

// The root of the model: its children are the menus. One bar serves the whole
// program (MenuBar::application()); tests may build bars of their own.
class MenuBar : public MenuItem {
    Q_OBJECT
public:
    MenuBar();
    ~MenuBar() override;

    // The application's bar, which windows build their menu bars from and
    // lower layers look items up in. Not owned; nullptr when none is set.
    static MenuBar* application();
    static void setApplication(MenuBar* bar);

    // What the quit item does; the default quits the Qt application.
    static void setQuitAction(std::function<void()> action);
    static void runQuitAction();

signals:
    // An entry was added or removed anywhere in the bar.
    void structureChanged();
    // A shown property of `item` (caption, shortcut, state) changed.
    void itemChanged(wg::MenuItem* item);

private:
    friend class MenuItem;
};

} // namespace wg
