#pragma once

#include <QAction>
#include <QPointer>
#include <QString>

class QMenu;

namespace wg {

class DocumentWindow;

// The reference versions of the second game: the folders in "Data" beside
// the application whose names begin with "NWN2" (letter case ignored), found
// once at start-up. They are offered in the Compare menu and, by index, to
// the update-script window. Main thread only.
namespace DataFolder {
// True when "Data" exists, whether or not it holds reference versions.
bool SetupDataFolder();
void addFolder(const QString& folder);
// Asks for one version item per reference version in every Compare menu.
void setUpDataFolderMenuItems();
// The LAST index, one less than the number of versions; -1 when there is none.
[[nodiscard]] qint32 getFolderItemCount();
[[nodiscard]] QString getFolderItemName(qint32 index);       ///< "" past either end
[[nodiscard]] QString getFolderItemReference(qint32 index);  ///< the folder's path; "" past either end
// Forgets every version (tests; the program finds them once).
void reset();

// Brings a Compare menu up to date before it shows: one version item per
// reference version after the fixed items (once setUpDataFolderMenuItems has
// run), and the enabled state and check mark of those and of "CompareNone".
void fillCompareMenu(QMenu* compareMenu);
} // namespace DataFolder

// The Compare menu item of one reference version.
class VersionMenuItem : public QAction {
    Q_OBJECT
public:
    VersionMenuItem(const QString& folder, QObject* parent);

    QString versionFolder;
    QPointer<DocumentWindow> MenuWindow;  ///< the front document window found by the last enabling

    void Event_EnableMenu();
    void Event_Action();
    [[nodiscard]] bool DoesVersionExist();
};

// The Compare menu's "None" item, which ends the comparison. The shared menu
// bar makes the item; this drives it.
class VersionNoneMenuItem : public QObject {
    Q_OBJECT
public:
    explicit VersionNoneMenuItem(QAction* item);

    QPointer<DocumentWindow> MenuWindow;

    void Event_EnableMenu();
    void Event_Action();
    [[nodiscard]] bool DoesDocumentWindowExist();

private:
    QAction* m_item;  ///< the menu's item; it owns this object
};

} // namespace wg
