/*
 * Finds the version folders under "Data" and runs the Compare menu items that offer them.
 * SetupDataFolder fills two lists, which the index getters read and setUpDataFolderMenuItems turns
 * into menu items, so the scan has to come first. Enabling an item looks up the front document
 * window and keeps it in MenuWindow; the item's action then works on that stored window and does
 * not look again.
 */
#include "documents/DataFolder.h"

#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "foundation/BugReporterModule.h"
#include "platform/EventYield.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>

namespace wg {

namespace {
QString DataFolderItem;
// Runs parallel to VersionNames: the same index means the same version in both, so entries are
// added and cleared in pairs.
QStringList VersionFolders;
QStringList VersionNames;
} // namespace

namespace DataFolder {

bool SetupDataFolder() try {
    const FolderItem data = FolderItem(SpecialFolders::ApplicationFolder()).Child(QStringLiteral("Data"));
    if (data.isNull() || !data.Exists() || !data.Directory())
        return false;
    DataFolderItem = data.path();
    const int count = data.Count();
    // Item counts from 1: with a count of 3 the loop reads items 1, 2 and 3.
    for (int i = 1; i <= count; ++i) {
        const FolderItem item = data.Item(i);
        // Only folders are versions: a file "NWN2 notes.txt" is not one.
        if (!item.isNull() && item.Name().left(4).compare(u"NWN2", Qt::CaseInsensitive) == 0
            && QFileInfo(item.path()).isDir())
            addFolder(item.path());
        EventYield::yieldNow();
    }
    return true;
} catch (NilObjectException&) {
    // Versions added before the exception stay in the lists.
    return false;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.SetupDataFolder"));
}

void addFolder(const QString& folder) try {
    QString path = folder;
    // A path ending in a slash has an empty fileName, so "/Data/NWN2 A//" is cut to "/Data/NWN2 A"
    // first. The size test leaves the root "/" whole.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    VersionNames.append(QFileInfo(path).fileName());
    VersionFolders.append(path);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.addFolder"));
}

void setUpDataFolderMenuItems() try {
    MenuBar* bar = MenuBar::application();
    MenuItem* compareMenu = bar ? bar->Child(QStringLiteral("CompareMenu")) : nullptr;
    for (const QString& folder : std::as_const(VersionFolders)) {
        if (compareMenu)
            compareMenu->Append(new VersionMenuItem(folder));
        EventYield::yieldNow();
    }
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.setUpDataFolderMenuItems"));
}

qint32 getFolderItemCount() try {
    // Three versions give 2, so a caller's loop runs from 0 up to and including this value.
    return static_cast<qint32>(VersionNames.size()) - 1;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.getFolderItemCount"));
}

QString getFolderItemName(qint32 index) try {
    return index >= 0 && index < VersionNames.size() ? VersionNames.at(index) : QString();
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.getFolderItemName"));
}

QString getFolderItemReference(qint32 index) try {
    return index >= 0 && index < VersionFolders.size() ? VersionFolders.at(index) : QString();
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.getFolderItemReference"));
}

void reset()
{
    DataFolderItem.clear();
    VersionFolders.clear();
    VersionNames.clear();
}

} // namespace DataFolder

namespace {
DocumentWindow* frontDocumentWindow()
{
    // Null when no window is in front or the front one is not a document.
    return qobject_cast<DocumentWindow*>(MenuManager::getFrontMostWindow());
}
} // namespace

VersionMenuItem::VersionMenuItem(const QString& folder) : versionFolder(folder)
{
    setAutoEnable(false);
    setLiteralText(QFileInfo(folder).fileName());
}

bool VersionMenuItem::DoesVersionExist()
{
    DocumentWindow* w = frontDocumentWindow();
    if (w && !w->compareFileIn(versionFolder).isEmpty()) {
        MenuWindow = w;
        return w->EnableCompareMenus();
    }
    // Clearing the pointer keeps a later action from reaching the window of an earlier enabling.
    MenuWindow = nullptr;
    return false;
}

void VersionMenuItem::Event_EnableMenu()
{
    const bool enabled = DoesVersionExist();
    setEnabled(enabled);
    // The parent folder of the compared file names the version: comparing with "/Data/NWN2
    // A/x.2da" checks the item for "NWN2 A".
    setChecked(enabled && MenuWindow
               && MenuWindow->getParentFolderName().compare(QFileInfo(versionFolder).fileName(), Qt::CaseInsensitive) == 0);
}

void VersionMenuItem::Event_Action()
{
    // A checked item is the comparison already shown, so choosing it again does nothing.
    if (!Checked() && MenuWindow)
        MenuWindow->CompareMenuSelect(versionFolder);
}

void VersionMenuItem::EnableMenu(QWidget*) { Event_EnableMenu(); }

bool VersionMenuItem::Action(QWidget*)
{
    Event_Action();
    return false;
}

VersionNoneMenuItem::VersionNoneMenuItem() : MenuItem(QStringLiteral("CompareNone"), QStringLiteral("None"))
{
    setAutoEnable(false);
}

// Unlike DoesVersionExist, this needs no matching file, since ending a comparison reads none.
bool VersionNoneMenuItem::DoesDocumentWindowExist()
{
    if (DocumentWindow* w = frontDocumentWindow()) {
        MenuWindow = w;
        return w->EnableCompareMenus();
    }
    MenuWindow = nullptr;
    return false;
}

void VersionNoneMenuItem::Event_EnableMenu()
{
    const bool enabled = DoesDocumentWindowExist();
    setEnabled(enabled);
    // The parent folder name is empty while the window has no compared file.
    setChecked(enabled && MenuWindow && MenuWindow->getParentFolderName().isEmpty());
}

void VersionNoneMenuItem::Event_Action()
{
    if (!Checked() && MenuWindow)
        MenuWindow->CompareMenuUnSelect();
}

void VersionNoneMenuItem::EnableMenu(QWidget*) { Event_EnableMenu(); }

bool VersionNoneMenuItem::Action(QWidget*)
{
    Event_Action();
    return false;
}

} // namespace wg
