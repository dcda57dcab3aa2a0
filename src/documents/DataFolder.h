#pragma once

#include "platform/gui/MenuItem.h"

#include <QPointer>
#include <QString>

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
// Appends one version item per reference version to the Compare menu.
void setUpDataFolderMenuItems();
// The LAST index, one less than the number of versions; -1 when there is none.
[[nodiscard]] qint32 getFolderItemCount();
[[nodiscard]] QString getFolderItemName(qint32 index);       ///< "" past either end
[[nodiscard]] QString getFolderItemReference(qint32 index);  ///< the folder's path; "" past either end
// Forgets every version (tests; the program finds them once).
void reset();
} // namespace DataFolder

// The Compare menu item of one reference version: enabled while the front
// document window takes part in comparison and the version holds a file of
// the window's name; checked while the window compares with that version.
class VersionMenuItem : public MenuItem {
    Q_OBJECT
public:
    explicit VersionMenuItem(const QString& folder);

    QString versionFolder;
    QPointer<DocumentWindow> MenuWindow;  ///< the front document window found by the last enabling

    [[nodiscard]] bool answersForItself() const override { return true; }
    void EnableMenu(QWidget* window) override;
    bool Action(QWidget* window) override;
    void Event_EnableMenu();
    void Event_Action();
    [[nodiscard]] bool DoesVersionExist();
};

// The Compare menu's "None" item, which ends the comparison: enabled while the
// front document window takes part, checked while it compares with nothing.
class VersionNoneMenuItem : public MenuItem {
    Q_OBJECT
public:
    VersionNoneMenuItem();

    QPointer<DocumentWindow> MenuWindow;

    [[nodiscard]] bool answersForItself() const override { return true; }
    void EnableMenu(QWidget* window) override;
    bool Action(QWidget* window) override;
    void Event_EnableMenu();
    void Event_Action();
    [[nodiscard]] bool DoesDocumentWindowExist();
};

} // namespace wg
