/*
 * Compares the shared menu bar with tables of its expected entries and then drives it through real
 * windows. MenuBarNWN::shared() is one object for the whole process, so an entry added by one test
 * is seen by the next unless it is removed. WindowMenuBar::attach() builds a window's own Qt menus
 * from that bar, and triggering one of those actions leads back to the shared item and on to
 * whatever has the focus in the window. The tests therefore look at both sides: the shared items
 * and the actions built from them.
 */
#include "app/shell/MenuBarNWN.h"

#include "foundation_gui/ListBoxWPaste.h"

#include "platform/gui/MenuDispatch.h"
#include "platform/gui/WindowMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// One expected entry. The caption is compared exactly, with its "&" mnemonic mark, and a separator
// is an ordinary entry whose caption is "-".
struct Row {
    const char* name;
    const char* caption;
    const char* shortcut;  ///< as the platform shows it; "" for none
};

// Every menu in bar order, every item in menu order; "FileNew" sits in "NewSubmenu".
const Row kFile[] = {
    {"NewSubmenu", "New", ""},
    {"FileOpen", "Open...", "Ctrl+O"},
    {"FileOpenRecent", "Open Recent", ""},
    {"UntitledSeparator", "-", ""},
    {"FileConfigure", "Configure Game", ""},
    {"FileCommunityLinks", "Community Links", ""},
    {"FileBuild", "Build", ""},
    {"FileMergeContentTool", "Merge Content Tool", ""},
    {"FileVaultScraper", "VaultScraper", ""},
    {"FileCompareFolders", "Compare Folders", ""},
    {"FileClose", "Close", "Ctrl+W"},
    {"FileSave", "Save", "Ctrl+S"},
    {"FileForceSave", "Force Save", "Meta+Ctrl+Alt+S"},
    {"FileSaveAs", "Save As...", "Ctrl+Shift+S"},
    {"FileSaveTo", "Save To...", "Ctrl+Alt+S"},
    {"FileRevertToSaved", "Revert to Saved", ""},
    {"UntitledSeparator0", "-", ""},
    {"FilePrint", "Print", "Ctrl+P"},
    {"FilePageSetup", "Page Setup...", "Ctrl+Shift+P"},
    {"UntitledSeparator2", "-", ""},
    {"FileQuit", "&Quit", "Ctrl+Q"},
};
// The separators' names follow no numeric order (UntitledMenu1 comes before UntitledMenu0), and
// they are compared like any other name, so they must match the bar exactly.
const Row kEdit[] = {
    {"EditUndo", "&Undo", "Ctrl+Z"},
    {"UntitledMenu1", "-", ""},
    {"EditCut", "Cu&t", "Ctrl+X"},
    {"EditCopy", "&Copy", "Ctrl+C"},
    {"EditPaste", "&Paste", "Ctrl+V"},
    {"EditClear", "&Delete", ""},
    {"UntitledMenu0", "-", ""},
    {"EditSelectAll", "Select &All", "Ctrl+A"},
    {"UntitledSeparator7", "-", ""},
    {"EditInsertRow", "Insert Row", ""},
    {"EditVoidRow", "Void Row", ""},
    {"EditDuplicateRow", "Duplicate Row", ""},
    {"EditPadToRow", "Pad To Row...", ""},
    {"EditFixLineNumber", "Fix Line Numbers", ""},
    {"EditSaveTLKValues", "Save TLK Values", ""},
    {"EditToggleCustomTLK", "Toggle Custom TLK", "Ctrl+T"},
    {"UntitledSeparator1", "-", ""},
    {"EditFind", "Find", "Ctrl+F"},
    {"EditFindAgain", "FindAgain", "Ctrl+G"},
    {"UntitledSeparator8", "-", ""},
    {"EditPreferences", "Preferences", ""},
    {"EditScriptUpdateSyntax", "ScriptUpdateSyntax", ""},
};
// "None" is also the caption of an entry in the Columns menu, so only the names CompareNone and
// ColumnsNone tell the two apart.
const Row kCompare[] = {
    {"CompareExtractSQL", "Extract SQL", ""},
    {"UntitledSeparator10", "-", ""},
    {"CompareExtractDiff", "Extract Diff", ""},
    {"CompareRevertLine", "Revert Line", ""},
    {"UntitledSeparator9", "-", ""},
    {"CompareNone", "None", ""},
    {"UntitledSeparator3", "-", ""},
};
const Row kColumns[] = {
    {"ColumnsNone", "None", ""},
    {"UntitledSeparator6", "-", ""},
};
// These are the fixed entries of the menu named DocumentsMenu, whose caption is "Windows". Entries
// appended at run time come after the closing separator.
const Row kWindows[] = {
    {"WindowMinimize", "Minimize", "Ctrl+M"},
    {"WindowZoom", "Zoom", ""},
    {"UntitledSeparator4", "-", ""},
    {"WindowBringAllToFront", "Bring All To Front", ""},
    {"UntitledSeparator5", "-", ""},
};

// Takes the table by reference so that its length N is deduced; a row added to a table is checked
// without any count to update. The fatal assertions leave only this function, so after a mismatch
// in one menu the caller still goes on to the others.
template <std::size_t N>
void expectMenu(const MenuItem* menu, const Row (&rows)[N])
{
    ASSERT_NE(menu, nullptr);
    // The count has to match before the loop starts, because Item(i) is dereferenced for each row
    // of the table.
    ASSERT_EQ(menu->Count(), static_cast<qsizetype>(N));
    for (std::size_t i = 0; i < N; ++i) {
        const MenuItem* item = menu->Item(static_cast<qsizetype>(i));
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(item->Name(), QString::fromLatin1(rows[i].name));
        EXPECT_EQ(item->Text(), QString::fromLatin1(rows[i].caption));
        // The portable form spells a shortcut the same way on every platform and in every
        // language, and an empty key sequence gives "", which matches the rows without a shortcut.
        EXPECT_EQ(item->keySequence().toString(QKeySequence::PortableText), QString::fromLatin1(rows[i].shortcut));
        // Enabled() is not compared here, because it changes with the focus and the selection, as
        // the paste list test shows.
        EXPECT_TRUE(item->AutoEnable());
        EXPECT_TRUE(item->Visible());
        EXPECT_FALSE(item->Checked());
    }
}

// Counts everything below the item but not the item itself. For the bar that is 5 menus, then 21
// File entries, 1 inside the New submenu, 22 in Edit, 7 in Compare, 2 in Columns and 5 in Windows:
// 5 + 58 = 63.
int countEntries(const MenuItem* item)
{
    int count = 0;
    for (const MenuItem* child : item->children())
        count += 1 + countEntries(child);
    return count;
}

} // namespace

TEST(MenuBarNWN, FiveMenusWithEveryItemInTableOrder)
{
    const MenuBarNWN& bar = MenuBarNWN::shared();
    ASSERT_EQ(bar.Count(), 5);
    const char* const menus[][2] = {{"FileMenu", "&File"},
                                    {"EditMenu", "&Edit"},
                                    {"CompareMenu", "Compare"},
                                    {"ColumnsMenu", "Columns"},
                                    {"DocumentsMenu", "Windows"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bar.Item(i)->Name(), QString::fromLatin1(menus[i][0]));
        EXPECT_EQ(bar.Item(i)->Text(), QString::fromLatin1(menus[i][1]));
        // A top-level menu carries no shortcut; its "&" mnemonic is part of the caption.
        EXPECT_EQ(bar.Item(i)->KeyboardShortcut(), QString());
    }
    expectMenu(bar.Child(QStringLiteral("FileMenu")), kFile);
    expectMenu(bar.Child(QStringLiteral("EditMenu")), kEdit);
    expectMenu(bar.Child(QStringLiteral("CompareMenu")), kCompare);
    expectMenu(bar.Child(QStringLiteral("ColumnsMenu")), kColumns);
    expectMenu(bar.Child(QStringLiteral("DocumentsMenu")), kWindows);

    // The File table covers the submenu's own row only, so its single child is checked separately.
    const MenuItem* newMenu = bar.Child(QStringLiteral("FileMenu"))->Child(QStringLiteral("NewSubmenu"));
    ASSERT_EQ(newMenu->Count(), 1);
    EXPECT_EQ(newMenu->Item(0)->Name(), QStringLiteral("FileNew"));
    EXPECT_EQ(newMenu->Item(0)->Text(), QStringLiteral("Text File"));
    EXPECT_EQ(newMenu->Item(0)->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // An empty submenu still has to count as a submenu; with no children, its kind cannot be told
    // from Count().
    EXPECT_TRUE(bar.find(QStringLiteral("FileOpenRecent"))->isSubmenu());
    EXPECT_EQ(bar.find(QStringLiteral("FileOpenRecent"))->Count(), 0);

    // 5 menus and 58 entries beneath them, separators and submenus included.
    EXPECT_EQ(countEntries(&bar), 63);
}

TEST(MenuBarNWN, ItemClassesAndTheSixAccessors)
{
    MenuBarNWN& bar = MenuBarNWN::shared();
    // Both calls must give the same object, since windows and tests share state through it.
    EXPECT_EQ(&MenuBarNWN::shared(), &bar);
    EXPECT_NE(qobject_cast<QuitMenuItem*>(bar.find(QStringLiteral("FileQuit"))), nullptr);
    EXPECT_NE(qobject_cast<PrefsMenuItem*>(bar.find(QStringLiteral("EditPreferences"))), nullptr);
    // Compared by address, which proves that the accessor returns the item in the bar itself; the
    // accessors below are checked by caption.
    EXPECT_EQ(bar.CompareMenu(), bar.Child(QStringLiteral("CompareMenu")));
    EXPECT_EQ(bar.EditPaste()->Text(), QStringLiteral("&Paste"));
    EXPECT_EQ(bar.EditCopy()->Text(), QStringLiteral("&Copy"));
    EXPECT_EQ(bar.EditCut()->Text(), QStringLiteral("Cu&t"));
    EXPECT_EQ(bar.FileCompareFolders()->Text(), QStringLiteral("Compare Folders"));
    EXPECT_EQ(bar.FileMergeContentTool()->Text(), QStringLiteral("Merge Content Tool"));
}

TEST(MenuBarNWN, EveryWindowShowsTheSameEntriesIncludingAddedOnes)
{
    MenuBarNWN& bar = MenuBarNWN::shared();
    QMainWindow first;
    QMainWindow second;
    WindowMenuBar* a = WindowMenuBar::attach(&first, &bar);
    WindowMenuBar* b = WindowMenuBar::attach(&second, &bar);
    auto* entry = new MenuItem(QStringLiteral("TestWindowEntry"), QStringLiteral("untitled.2da"));
    // Appended after both windows were attached, so the entry can show up in them only if menus
    // that are already built follow changes to the shared bar.
    bar.Child(QStringLiteral("DocumentsMenu"))->Append(entry);
    for (WindowMenuBar* built : {a, b}) {
        const QList<QAction*> actions = built->menu(QStringLiteral("DocumentsMenu"))->actions();
        // The five fixed entries of the Windows menu plus the added one. The size is asserted
        // first so that last() is not called on an empty list.
        ASSERT_EQ(actions.size(), 6);
        EXPECT_EQ(actions.last()->text(), QStringLiteral("untitled.2da"));
        EXPECT_EQ(built->action(QStringLiteral("FileForceSave"))->shortcut().toString(QKeySequence::PortableText),
                  QStringLiteral("Meta+Ctrl+Alt+S"));
    }
    // The bar outlives this test, so a leftover entry would break the tests that expect five
    // entries here and 63 in all. The check after it shows that a built menu follows removal as
    // well.
    bar.Child(QStringLiteral("DocumentsMenu"))->Remove(entry);
    EXPECT_EQ(a->menu(QStringLiteral("DocumentsMenu"))->actions().size(), 5);
}

TEST(MenuBarNWN, ItemsWithoutAHandlerDoNothingAnywhere)
{
    MenuBarNWN& bar = MenuBarNWN::shared();
    QMainWindow window;
    WindowMenuBar::attach(&window, &bar);
    // A sample of items from all five menus except File's submenu, taken with a bare window that
    // has nothing in it to answer them.
    for (const char* name : {"EditDuplicateRow", "CompareRevertLine", "ColumnsNone", "FileSave", "WindowZoom"}) {
        SCOPED_TRACE(name);
        // choose() must report that nobody handled the item, and the item itself must be disabled
        // as well, so the user sees that it has no effect.
        EXPECT_FALSE(MenuDispatch::choose(bar, bar.find(QString::fromLatin1(name)), &window));
        EXPECT_FALSE(bar.find(QString::fromLatin1(name))->Enabled());
    }
}

TEST(MenuBarNWN, CopyCutAndPasteReachAFocusedPasteList)
{
    MenuBarNWN& bar = MenuBarNWN::shared();
    QMainWindow window;
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* list = new ListBoxWPaste(central);
    list->AddRow(QStringLiteral("first"));
    list->AddRow(QStringLiteral("second"));
    WindowMenuBar* built = WindowMenuBar::attach(&window, &bar);
    QStringList calls;
    // Each callback only records its name, so the list of calls shows which commands arrived and
    // in what order.
    list->CopyRows = [&] {
        calls << QStringLiteral("copy");
        return true;
    };
    list->CutRows = [&] {
        calls << QStringLiteral("cut");
        return true;
    };
    list->PasteRows = [&] {
        calls << QStringLiteral("paste");
        return true;
    };
    window.show();
    list->setFocus();
    // QWidget::focusWidget() gives the child that last received setFocus(), even if the window is
    // not the active one, so the test does not depend on the window system activating it.
    ASSERT_EQ(window.focusWidget(), list);

    // No row selected: Copy and Cut are off and choosing them does nothing.
    QApplication::clipboard()->clear();
    // Triggers the built actions rather than the shared items, so the whole path from a window's
    // menu to the focused list is exercised.
    built->action(QStringLiteral("EditCopy"))->trigger();
    built->action(QStringLiteral("EditCut"))->trigger();
    built->action(QStringLiteral("EditPaste"))->trigger();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(bar.EditCopy()->Enabled());
    // Paste is off while the clipboard is empty.
    EXPECT_FALSE(bar.EditPaste()->Enabled());

    // Supplies what was lacking in the first round, a selected row for Copy and Cut and text on
    // the clipboard for Paste, so the same three actions now reach the callbacks.
    list->setListIndex(1);
    QApplication::clipboard()->setText(QStringLiteral("row text"));
    built->action(QStringLiteral("EditCopy"))->trigger();
    built->action(QStringLiteral("EditCut"))->trigger();
    built->action(QStringLiteral("EditPaste"))->trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("copy"), QStringLiteral("cut"), QStringLiteral("paste")}));
    // The shared item was disabled after the first round, so its state follows the selection in
    // the focused list.
    EXPECT_TRUE(bar.EditCopy()->Enabled());

    // Without the focus the list answers nothing.
    calls.clear();
    auto* other = new QLineEdit(central);
    // A child created after its window is already on screen stays hidden until it is shown, and a
    // hidden widget cannot take the keyboard focus.
    other->show();
    other->setFocus();
    ASSERT_EQ(window.focusWidget(), other);
    // The list still has its selected row, so the empty record of calls can only come from the
    // focus having moved away.
    built->action(QStringLiteral("EditCopy"))->trigger();
    EXPECT_TRUE(calls.isEmpty());
}
