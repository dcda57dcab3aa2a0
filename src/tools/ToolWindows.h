#pragma once

#include "platform/FolderItem.h"

#include <QString>

#include <functional>

namespace wg {

// What the system, build and community windows ask of the rest of the
// program: showing a tool window's single instance by its class name
// ("WindCompareFolders", "FileInformationShow"), and the main window's player
// folder. The application installs its own calls at start-up; tests install
// recorders. Without an installed call, the tool windows of this library are
// shown directly and the player folder comes from the stored play settings.
// Main thread only.
namespace ToolWindows {

using ShowWindow = std::function<void(const QString& windowClass)>;
using FolderPlayer = std::function<FolderItem()>;

void showWindow(const QString& windowClass);
// The tool windows of this library by name; false for a name it does not know.
bool showOwnWindow(const QString& windowClass);
// Wyrmgate.GetFolderPlayer: the player folder of the main window's game choice.
[[nodiscard]] FolderItem mainWindowFolderPlayer();

// An empty call puts the built-in one back.
void setShowWindow(ShowWindow call);
void setMainWindowFolderPlayer(FolderPlayer call);

} // namespace ToolWindows

// Installs both calls for the lifetime of the guard and then restores the built-in ones.
class [[nodiscard]] ScopedToolWindows {
public:
    ScopedToolWindows(ToolWindows::ShowWindow show, ToolWindows::FolderPlayer folder)
    {
        ToolWindows::setShowWindow(std::move(show));
        ToolWindows::setMainWindowFolderPlayer(std::move(folder));
    }
    ~ScopedToolWindows()
    {
        ToolWindows::setShowWindow({});
        ToolWindows::setMainWindowFolderPlayer({});
    }
    ScopedToolWindows(const ScopedToolWindows&) = delete;
    ScopedToolWindows& operator=(const ScopedToolWindows&) = delete;
};

} // namespace wg
