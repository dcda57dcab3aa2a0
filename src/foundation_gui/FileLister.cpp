/*
 * Fills the list box from a folder on disk, one level at a time. listfiles() adds a row per
 * visible item and stores its path in column 2; opening a folder row reads that path back and
 * calls listfiles() again, while the base class puts the new rows under the row being opened.
 */
#include "foundation_gui/FileLister.h"

#include "platform/gui/SystemBeep.h"

#include <QFileInfo>

namespace wg {

namespace {
bool marked(const QString& name) { return name.startsWith(u'-') || name.endsWith(u'-'); }
} // namespace

FileLister::FileLister(QWidget* parent) : ListBox(parent)
{
    setHierarchical(true);
    // Connected before any holder's handler, so those see oldlistindex set.
    connect(this, &ListBox::Change, this, &FileLister::Event_Change);
    connect(this, &ListBox::ExpandRow, this, &FileLister::Event_ExpandRow);
    connect(this, &ListBox::CollapseRow, this, &FileLister::Event_CollapseRow);
}

void FileLister::listfiles(const FolderItem& folder, qint32 parentRow)
{
    if (folder.isNull() || !folder.Directory())
        return;
    if (parentRow == -1) {
        if (ListCount() > 0)
            DeleteAllRows();
        // Set after the old rows are gone, so a Change handler run by the clearing still sees the
        // previous folder.
        base = folder;
    }
    setColumnCount(2);
    setHasHeading(false);
    setColumnWidths(QStringLiteral("520,40,0,0"));
    setColumnType(1, ColumnType::CheckBox);

    const QString parentName = folder.Name();
    const QString grandparentName = folder.Parent().Name();
    // Looks at two names: when a/b-/c is listed, both "c" and "b-" are tested, so the items of c
    // start unticked.
    const bool parentExcluded = marked(parentName) || marked(grandparentName);
    for (const FolderItem& item : folder.Items()) {
        const QFileInfo info(item.path());
        // exists() follows a link, so a link whose target is missing is kept by the second test.
        if (!info.exists() && !info.isSymLink())
            continue;  // gone meanwhile
        const QString name = info.fileName();
        if (name.startsWith(u'.') || info.isHidden())
            continue;
        QString shown = name;
        bool ticked = false;
        // One marker goes, the trailing one first: "-a-" is shown as "-a".
        if (name.endsWith(u'-'))
            shown.chop(1);
        else if (name.startsWith(u'-'))
            shown.remove(0, 1);
        else
            ticked = !parentExcluded;
        // A link is listed as itself, never followed.
        if (info.isDir() && !info.isSymLink())
            AddFolder(shown);
        else
            AddRow(shown);
        setCellCheck(LastIndex(), 1, ticked);
        setCell(LastIndex(), 2, info.absoluteFilePath());
    }
}

void FileLister::ClearFiles()
{
    base = FolderItem();
    DeleteAllRows();
}

void FileLister::updateChecks(const FolderItem&, qint32) {}

void FileLister::Event_Change() { oldlistindex = ListIndex(); }

void FileLister::Event_ExpandRow(int row)
{
    const FolderItem folder(Cell(row, 2));
    if (!folder.isNull() && folder.Directory() && !QFileInfo(folder.path()).isSymLink())
        listfiles(folder, row);
    else
        SystemBeep::beep();
}

void FileLister::Event_CollapseRow(int) {}

} // namespace wg
