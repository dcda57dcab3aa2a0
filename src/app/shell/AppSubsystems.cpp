#include "app/shell/AppSubsystems.h"

#include <QApplication>
#include <QWidget>

namespace wg {

AppSubsystems AppSubsystems::defaults()
{
    AppSubsystems s;
    // Not built yet: the version check answers "no newer version".
    s.VersionCheck = [] { return true; };
    s.VersionUpdate = [] {};
    s.RecentLoad = [] {};
    s.RecentSave = [] {};
    s.SetupDataFolder = [] { return false; };
    s.setUpDataFolderMenuItems = [] {};
    s.LoadNWN1Resources = [] {};
    s.LoadNWN2Resources = [] {};
    s.OpenDocument = [](const QString&) {};
    s.NewDocument = [](const QString&, const QString&, const QString&) {};
    s.showWindow = [](const QString&) {};
    s.BringAllToFront = [] {
        // Every open window to the front, keeping their order: raising them
        // from back to front leaves the front one in front.
        const QWidget* active = QApplication::activeWindow();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->isWindow() && window != active && !(window->windowFlags() & Qt::Popup))
                window->raise();
        }
        if (QWidget* front = QApplication::activeWindow())
            front->raise();
    };
    return s;
}

} // namespace wg
