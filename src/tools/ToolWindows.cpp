/*
 * Opens tool windows by class name and finds the player folder, each through a call that the
 * application can replace. Without an installed call, the built-in behaviour is used. An installed
 * call takes over completely: a name it does not handle is not passed on to showOwnWindow.
 */
#include "tools/ToolWindows.h"

#include "games/NeverwinterFunctions.h"
#include "launch/GameFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "tools/WindCompareFolders.h"
#include "tools/WindProcessUpdateFolder.h"
#include "tools/WindowConfigureSystem.h"
#include "tools/WindowNWNBuild.h"
#include "tools/WindowNWNCommunity.h"
#include "tools/WindowWyrmgatePrefs.h"

namespace wg::ToolWindows {

namespace {
ShowWindow g_show;
FolderPlayer g_folderPlayer;
} // namespace

// Names are matched exactly, including case. A window class without a branch here cannot be opened
// by name through the built-in way.
bool showOwnWindow(const QString& windowClass)
{
    if (windowClass == QLatin1String("WindCompareFolders"))
        WindCompareFolders::showSingle();
    else if (windowClass == QLatin1String("WindProcessUpdateFolder"))
        WindProcessUpdateFolder::showSingle();
    else if (windowClass == QLatin1String("WindowWyrmgatePrefs"))
        WindowWyrmgatePrefs::showSingle();
    else if (windowClass == QLatin1String("WindowConfigureSystem"))
        WindowConfigureSystem::showSingle();
    else if (windowClass == QLatin1String("WindowNWNBuild"))
        WindowNWNBuild::showSingle();
    else if (windowClass == QLatin1String("WindowNWNCommunity"))
        WindowNWNCommunity::showSingle();
    else
        return false;
    return true;
}

void showWindow(const QString& windowClass)
{
    // The built-in way drops the result, so an unknown name does nothing and gives no message.
    if (g_show)
        g_show(windowClass);
    else
        (void)showOwnWindow(windowClass);
}

FolderItem mainWindowFolderPlayer()
{
    // The folder is asked for anew on each call and not kept, so a changed game choice or player
    // field takes effect at once.
    if (g_folderPlayer)
        return g_folderPlayer();
    // No main window: its game choice and player field as last stored.
    return GameFolders::GetFolderPlayer(NeverwinterFunctions::GetSelectedNWNGameVersion() != QLatin1String("NWN1"),
                                        App::kestinPreferences().KestinGetNWNLaunchPlayerFolder());
}

void setShowWindow(ShowWindow call) { g_show = std::move(call); }

void setMainWindowFolderPlayer(FolderPlayer call) { g_folderPlayer = std::move(call); }

} // namespace wg::ToolWindows
