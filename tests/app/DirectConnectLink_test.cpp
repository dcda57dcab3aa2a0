// A start from the direct-connect window through the real main window: the
// pinged server is handed over, the main window first takes the game the
// direct-connect window chose, and the game starts connected to the server.
#include "app/shell/DirectConnectLink.h"

#include "app/shell/Wyrmgate.h"
#include "browser/gui/WindowDirectConnect.h"
#include "games/NeverwinterFunctions.h"
#include "platform/ProcessRunner.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeProcessRunner.h"
#include "support/MasterServerStandIn.h"
#include "support/TempRoot.h"
#include "support/UdpResponder.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// Holds both windows in QPointers, so TearDown() can delete whichever ones a test created: a
// pointer that was never set, or whose window is already gone, is null, and deleting null does
// nothing.
class DirectConnectLinkTest : public TempRootTest {
protected:
    void TearDown() override
    {
        delete direct.data();
        delete window.data();
        // The link is static and would otherwise outlast the main window deleted just above, so it
        // is replaced by an empty one.
        WindowDirectConnect::setMainWindowLink({});
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    QPointer<Wyrmgate> window;
    QPointer<WindowDirectConnect> direct;
};

TEST_F(DirectConnectLinkTest, PlayStartsThePingedServersGameConnectedToIt)
{
    FakeProcessRunner runner;
    // The guard is declared after the runner and so destroyed before it; the runner is alive for
    // as long as it is installed.
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    installFakeProgram(
        u"Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/Contents/MacOS/Neverwinter Nights 2"_s);
    MasterServerStandIn master;
    UdpResponder server;
    // The hostname, mapname and details given here come back below as the main window's server
    // name, map name and description.
    server.setResponder(UdpResponder::gameSpyStatus(
        {{"hostname", "Harbour Keep"}, {"BuildNumber", "1765"}, {"mapname", "Docks"}, {"details", "Quiet"}}));
    KestinPreferences& prefs = App::kestinPreferences();
    prefs.NetworkGlobalTimeout(1);
    prefs.AddGamesToCentralTracker(false);
    // The main window has the first game chosen.
    prefs.KestinSetNWNLaunchAppName(u"NWN1"_s);
    window = new Wyrmgate;
    // With the timer stopped, no timeout of it can run while the test drives the window by hand.
    window->Timer1()->stop();
    // Starts the main window on the first game, so that finding RadioAppName(1) checked at the end
    // proves the start switched it.
    window->RadioAppName(0)->setChecked(true);
    window->findChild<QCheckBox*>(u"Checkbox_ClientExtender"_s)->setChecked(false);
    linkDirectConnectToMainWindow(window.data());

    // The address reaches the direct-connect window only through the preferences, so they are set
    // before it is created and opened. The port is the one the responder is listening on.
    prefs.DirectConnectIP(u"127.0.0.1"_s);
    prefs.DirectConnectPort(QString::number(server.port()));
    direct = new WindowDirectConnect;
    direct->Event_Open();
    // Nothing waits between Event_Open() and this line, so the game type has to be settled by the
    // time that call returns. NWN1 was stored above, so reading NWN2 from the preferences shows
    // that opening the window changed the choice.
    ASSERT_EQ(direct->Selected_GameType, u"NWN2"_s);
    EXPECT_EQ(prefs.KestinGetNWNLaunchAppName(), u"NWN2"_s);
    direct->findChild<QPushButton*>(u"Bevel_StartSelectedGame"_s)->click();

    const QString address = u"127.0.0.1:"_s + QString::number(server.port());
    EXPECT_EQ(window->Selected_Address, u"PW:NWN2:"_s + address);
    EXPECT_EQ(window->Selected_GameType, u"NWN2"_s);
    EXPECT_EQ(window->Selected_ServerName, u"Harbour Keep"_s);
    EXPECT_EQ(window->Selected_MapName, u"Docks"_s);
    EXPECT_EQ(window->Selected_Description, u"Quiet"_s);
    EXPECT_TRUE(window->RadioAppName(1)->isChecked());
    // The request list must hold exactly one entry before at(0) is read; on failure the main
    // window's message text is printed to help explain why nothing started.
    ASSERT_EQ(runner.requests().size(), 1) << window->Message_Text.toStdString();
    const QStringList arguments = runner.requests().at(0).arguments;
    const qsizetype connect = arguments.indexOf(u"+connect"_s);
    // indexOf() gives -1 when "+connect" is absent, and the test stops here because connect + 1
    // would then point at the first argument. If "+connect" came last, value() would return an
    // empty string and the comparison would fail without reading out of range.
    ASSERT_GE(connect, 0) << arguments.join(u' ').toStdString();
    EXPECT_EQ(arguments.value(connect + 1), address);
}

TEST_F(DirectConnectLinkTest, BothDirectConnectButtonsShowTheOneWindow)
{
    window = new Wyrmgate;
    window->Timer1()->stop();
    for (const char* name : {"BevelButton_DirectConnect1", "BevelButton_DirectConnect"}) {
        SCOPED_TRACE(name);
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_NE(WindowDirectConnect::instance(), nullptr);
        EXPECT_TRUE(WindowDirectConnect::instance()->isVisible());
        // On the first pass no window has been recorded yet, so there is nothing to compare; the
        // second button must then bring up the window the first one opened.
        if (direct) {
            EXPECT_EQ(WindowDirectConnect::instance(), direct.data());
        }
        // Recording the window here also hands it to TearDown(), which deletes it.
        direct = WindowDirectConnect::instance();
    }
}

} // namespace
} // namespace wg
