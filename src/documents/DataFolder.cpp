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
#include <QMenu>

namespace wg {

namespace {
QString DataFolderItem;
QStringList VersionFolders;
QStringList VersionNames;
bool s_menuItemsWanted = false;
} // namespace

namespace DataFolder {

bool SetupDataFolder() try {
    const FolderItem data = FolderItem(SpecialFolders::ApplicationFolder()).Child(QStringLiteral("Data"));
    if (data.isNull() || !data.Exists() || !data.Directory())
        return false;
    DataFolderItem = data.path();
    const int count = data.Count();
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
    return false;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.SetupDataFolder"));
}

void addFolder(const QString& folder) try {
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    VersionNames.append(QFileInfo(path).fileName());
    VersionFolders.append(path);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.addFolder"));
}

void setUpDataFolderMenuItems() try {
    s_menuItemsWanted = true;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("DataFolder.setUpDataFolderMenuItems"));
}

qint32 getFolderItemCount() try {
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
    s_menuItemsWanted = false;
}

void fillCompareMenu(QMenu* compareMenu)
{
    if (!compareMenu)
        return;
    QList<VersionMenuItem*> items;
    for (QAction* action : compareMenu->actions()) {
        if (auto* item = qobject_cast<VersionMenuItem*>(action))
            items.append(item);
    }
    if (s_menuItemsWanted && items.size() != VersionFolders.size()) {
        for (VersionMenuItem* item : std::as_const(items)) {
            compareMenu->removeAction(item);
            item->deleteLater();
        }
        items.clear();
        for (const QString& folder : std::as_const(VersionFolders)) {
            auto* item = new VersionMenuItem(folder, compareMenu);
            compareMenu->addAction(item);
            items.append(item);
        }
    }
    for (VersionMenuItem* item : std::as_const(items))
        item->Event_EnableMenu();
    if (QAction* none = compareMenu->findChild<QAction*>(QStringLiteral("CompareNone"))) {
        auto* driver = none->findChild<VersionNoneMenuItem*>();
        if (!driver)
            driver = new VersionNoneMenuItem(none);
        driver->Event_EnableMenu();
    }
}
} // namespace DataFolder

namespace {
DocumentWindow* frontDocumentWindow()
{
    return qobject_cast<DocumentWindow*>(MenuManager::getFrontMostWindow());
}
} // namespace

VersionMenuItem::VersionMenuItem(const QString& folder, QObject* parent)
    : QAction(QFileInfo(folder).fileName(), parent), versionFolder(folder)
{
    setCheckable(true);
    connectHandler(this, &QAction::triggered, this, &VersionMenuItem::Event_Action);
}

bool VersionMenuItem::DoesVersionExist()
{
    DocumentWindow* w = frontDocumentWindow();
    if (w && !findChildName(versionFolder, w->title().toLower()).isEmpty()) {
        MenuWindow = w;
        return w->EnableCompareMenus();
    }
    MenuWindow = nullptr;
    return false;
}

void VersionMenuItem::Event_EnableMenu()
{
    const bool enabled = DoesVersionExist();
    setEnabled(enabled);
    setChecked(enabled && MenuWindow
               && MenuWindow->getParentFolderName().compare(QFileInfo(versionFolder).fileName(), Qt::CaseInsensitive) == 0);
}

void VersionMenuItem::Event_Action()
{
    // Triggering has already flipped the mark: it was set when it reads unset now.
    const bool wasChecked = !isChecked();
    setChecked(wasChecked);
    if (!wasChecked && MenuWindow)
        MenuWindow->CompareMenuSelect(versionFolder);
}

VersionNoneMenuItem::VersionNoneMenuItem(QAction* item) : QObject(item), m_item(item)
{
    m_item->setCheckable(true);
    connectHandler(m_item, &QAction::triggered, this, &VersionNoneMenuItem::Event_Action);
}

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
    m_item->setEnabled(enabled);
    m_item->setChecked(enabled && MenuWindow && MenuWindow->getParentFolderName().isEmpty());
}

void VersionNoneMenuItem::Event_Action()
{
    const bool wasChecked = !m_item->isChecked();
    m_item->setChecked(wasChecked);
    if (!wasChecked && MenuWindow)
        MenuWindow->CompareMenuUnSelect();
}

} // namespace wg
