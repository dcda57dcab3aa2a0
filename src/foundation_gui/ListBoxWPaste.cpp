#include "foundation_gui/ListBoxWPaste.h"

#include "platform/gui/SystemBeep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace wg {

namespace {
// A holder's error passes on to the menu's router, which reports it.
bool raiseEvent(const std::function<bool()>& handler) { return handler ? handler() : false; }
} // namespace

ListBoxWPaste::ListBoxWPaste(QWidget* parent) : ListBox(parent) {}

bool ListBoxWPaste::_EditCopy_Action() { return raiseEvent(CopyRows); }

bool ListBoxWPaste::_EditCut_Action() { return raiseEvent(CutRows); }

bool ListBoxWPaste::_EditPaste_Action() { return raiseEvent(PasteRows); }

bool ListBoxWPaste::menuItemAction(const QString& itemName)
{
    if (itemName.compare(u"EditCopy", Qt::CaseInsensitive) == 0)
        return _EditCopy_Action();
    if (itemName.compare(u"EditCut", Qt::CaseInsensitive) == 0)
        return _EditCut_Action();
    if (itemName.compare(u"EditPaste", Qt::CaseInsensitive) == 0)
        return _EditPaste_Action();
    return false;
}

void ListBoxWPaste::Event_EnableMenuItems(MenuItems& items)
{
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (clipboard && clipboard->hasText())
        items.enable(QStringLiteral("EditPaste"));
    if (ListIndex() > -1) {
        items.enable(QStringLiteral("EditCopy"));
        items.enable(QStringLiteral("EditCut"));
    }
}

int ListBoxWPaste::IndexOfRowTag(const QVariant& value) const
{
    for (int row = ListCount() - 1; row >= 0; --row)
        if (RowTag(row) == value)
            return row;
    return -1;
}

bool ListBoxWPaste::keyDownEvent(const QString& key)
{
    const bool up = key == QString(QChar(30));
    const bool down = key == QString(QChar(31));
    if (!up && !down)
        return false;
    const int count = ListCount();
    const int selected = ListIndex();
    const int last = count - 1;
    int target = -1;
    bool wrapped = false;
    if (count > 0) {
        if (up) {
            if (selected >= 1)
                target = selected - 1;
            else if (selected < 0)
                target = 0;
            else {
                target = last;
                wrapped = true;
            }
        } else {
            if (selected < last)
                target = selected + 1;  // also row 0 when nothing was selected
            else {
                target = 0;
                wrapped = true;
            }
        }
        // The list moves the selection here, not in the base handling of the
        // key, so the row reported is the row that stays selected.
        setListIndex(target);
        ScrollToRow(target);
    }
    if (wrapped)
        SystemBeep::beep();
    emit RowSelected(target);
    return true;
}

} // namespace wg
