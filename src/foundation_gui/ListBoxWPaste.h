#pragma once

#include "foundation_gui/ListBox.h"
#include "platform/gui/MenuItems.h"

#include <functional>

namespace wg {

// A list box that hands the Edit menu's Copy, Cut and Paste to its holder
// (CopyRows, CutRows, PasteRows), enables those items while it has the focus,
// reports arrow-key moves of the selection through RowSelected (wrapping round
// at either end with a beep) and finds rows by tag. It keeps no data of its own.
// The up and down arrows are its own: it moves the selection itself and the
// holder's KeyDown does not see them; every other key reaches KeyDown as usual.
class ListBoxWPaste : public ListBox, public MenuCommandTarget {
    Q_OBJECT
public:
    explicit ListBoxWPaste(QWidget* parent = nullptr);

    // The holder's handlers: true when it handled the command. Unset counts as not handled.
    std::function<bool()> CopyRows;
    std::function<bool()> CutRows;
    std::function<bool()> PasteRows;

    // The menu handlers of EditCopy, EditCut and EditPaste.
    bool _EditCopy_Action();
    bool _EditCut_Action();
    bool _EditPaste_Action();

    // Enables EditPaste when the clipboard holds text, and EditCopy and EditCut
    // when a row is selected. It never disables anything.
    void Event_EnableMenuItems(MenuItems& items);

    [[nodiscard]] QVariant _RowTag(int row) const { return RowTag(row); }
    void _RowTag(int row, const QVariant& value) { setRowTag(row, value); }
    // The bottom-most row whose tag equals the value, or -1.
    [[nodiscard]] int IndexOfRowTag(const QVariant& value) const;

    void enableMenuItems(MenuItems& items) override { Event_EnableMenuItems(items); }
    [[nodiscard]] bool menuItemAction(const QString& itemName) override;

signals:
    // The row that ends up selected after an arrow key, -1 for an empty list.
    void RowSelected(int row);

protected:
    bool keyDownEvent(const QString& key) override;
};

} // namespace wg
