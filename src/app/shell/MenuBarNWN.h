#pragma once

#include "platform/gui/MenuItem.h"

namespace wg {

// The program's one menu bar: five menus, File, Edit, Compare, Columns and
// Windows, with 63 menus and items in all, each with the name that handlers
// bind to. The bar holds no behaviour: the application object, the windows and
// some controls bind handlers to the names (MenuDispatch), and every window
// builds its own QMenuBar from this one model (WindowMenuBar), so entries
// added at run time (recent files, window entries, reference versions) show
// everywhere.
//
// Shortcut words: "Cmd" is Ctrl, "Option" is Alt and "Control" is Meta here.
class MenuBarNWN final : public MenuBar {
    Q_OBJECT
public:
    // The shared instance, built on the first call and kept for the run.
    static MenuBarNWN& shared();

    // Each returns the entry of its own name from anywhere in the bar, or nullptr.
    [[nodiscard]] MenuItem* CompareMenu() const { return find(QStringLiteral("CompareMenu")); }
    [[nodiscard]] MenuItem* EditPaste() const { return find(QStringLiteral("EditPaste")); }
    [[nodiscard]] MenuItem* EditCopy() const { return find(QStringLiteral("EditCopy")); }
    [[nodiscard]] MenuItem* EditCut() const { return find(QStringLiteral("EditCut")); }
    [[nodiscard]] MenuItem* FileCompareFolders() const { return find(QStringLiteral("FileCompareFolders")); }
    [[nodiscard]] MenuItem* FileMergeContentTool() const { return find(QStringLiteral("FileMergeContentTool")); }

private:
    MenuBarNWN();
    // Each builds one menu with all its items and appends it to the bar.
    void Untitled0();  ///< File
    void Untitled1();  ///< Edit
    void Untitled2();  ///< Compare
    void Untitled3();  ///< Columns
    void Untitled4();  ///< Windows
};

} // namespace wg
