#include "app/shell/DirectConnectLink.h"

#include "app/shell/Wyrmgate.h"
#include "browser/gui/WindowDirectConnect.h"

#include <QPointer>

namespace wg {

void linkDirectConnectToMainWindow(Wyrmgate* window)
{
    const QPointer<Wyrmgate> main(window);
    WindowDirectConnect::MainWindowLink link;
    link.takeSelection = [main](const WindowDirectConnect::SelectedListing& listing) {
        if (!main)
            return;
        main->Selected_Address = listing.Selected_Address;
        main->Selected_Description = listing.Selected_Description;
        main->Selected_GameType = listing.Selected_GameType;
        main->Selected_MapName = listing.Selected_MapName;
        main->Selected_ServerName = listing.Selected_ServerName;
        main->Selected_Shown = listing.Selected_Shown;
        main->Selected_URL = listing.Selected_URL;
    };
    // The main window's activation is what takes "NWNLaunchAppName" into its game choice.
    link.takeStoredGameChoice = [main] {
        if (main)
            main->Event_Activate();
    };
    link.StartGame = [main](bool withSelection) {
        if (main)
            main->StartGame(withSelection);
    };
    link.StartGameDM = [main](bool withSelection) {
        if (main)
            main->StartGameDM(withSelection);
    };
    WindowDirectConnect::setMainWindowLink(std::move(link));
}

} // namespace wg
