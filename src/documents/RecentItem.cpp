/*
 * A menu entry that puts itself into the Open Recent submenu when built and passes opening and
 * removal on to MenuManager.
 */
#include "documents/RecentItem.h"

#include "documents/MenuManager.h"

#include <QFileInfo>

namespace wg {

RecentItem::RecentItem(const QString& file, bool atTop) : File(file)
{
    setAutoEnable(false);
    setLiteralText(QFileInfo(file).fileName());
    MenuBar* bar = MenuBar::application();
    MenuItem* fileMenu = bar ? bar->Child(QStringLiteral("FileMenu")) : nullptr;
    MenuItem* openRecent = fileMenu ? fileMenu->Child(QStringLiteral("FileOpenRecent")) : nullptr;
    // The entry then stays without a parent, the sign by which makeRecentItem deletes it.
    if (!openRecent)
        return;  // shown nowhere
    if (atTop)
        openRecent->Insert(0, this);
    else
        openRecent->Append(this);
}

bool RecentItem::Action(QWidget*)
{
    MenuManager::openRecentFile(File);
    return false;
}

void RecentItem::EnableMenu(QWidget*)
{
    if (QFileInfo::exists(File))
        setEnabled(true);
    else
        RemoveMe();
}

void RecentItem::RemoveMe()
{
    // Going through the list drops the record, its key and the menu entry together.
    MenuManager::RecentRemove(this);
}

} // namespace wg
