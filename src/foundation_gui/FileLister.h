#pragma once

#include "foundation_gui/ListBox.h"
#include "platform/FolderItem.h"

namespace wg {

// A hierarchical list of one folder's files and folders with a check box per
// row; a folder row lists its items when expanded. A name that begins or ends
// with "-" marks an excluded item: its row shows the name without that marker,
// unticked, and so do the items of such a folder and of its sub-folders (two
// levels; further down they count as taken again). Columns: 0 the shown name,
// 1 the check box, 2 (hidden) the item's absolute path.
//
// Selection changes keep the selected row in `oldlistindex` before the
// holder's Change handlers run.
class FileLister : public ListBox {
    Q_OBJECT
public:
    explicit FileLister(QWidget* parent = nullptr);

    FolderItem base;           ///< the folder listed at the top level; null when cleared
    qint32 oldlistindex = 0;   ///< the row selected at the last selection change

    // Lists the folder's items: at the top level after emptying the list
    // (parentRow -1), or as the children of the row being expanded. Anything
    // but a folder changes nothing.
    void listfiles(const FolderItem& folder, qint32 parentRow);
    void ClearFiles();
    void updateChecks(const FolderItem& folder, qint32 row);

private:
    void Event_Change();
    void Event_ExpandRow(int row);
    void Event_CollapseRow(int row);
};

} // namespace wg
