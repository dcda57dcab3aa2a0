// The game-browser half of the main window: the three lists, the selected
// listing and its panel, the page change, Reload List and the test buttons.
#include "app/shell/AppStartup.h"
#include "app/shell/AppSubsystems.h"
#include "app/shell/Wyrmgate.h"

#include "browser/CorvaneShell.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/WindowMenuItem.h"
#include "editors/DocumentWindowClasses.h"
#include "editors/WindDocPlaceholder.h"
#include "vault/ProjectItem.h"
#include "vault/VaultAPI.h"
#include "vault/gui/VaultWindowClasses.h"
#include "vault/gui/WindDocPRJ.h"
#include "foundation/Zlib.h"
#include "foundation_gui/ListBox.h"
#include "games/NeverwinterFunctions.h"
#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/SystemBeep.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "support/FakeProcessRunner.h"
#include "support/LocalHttpServer.h"
#include "support/MasterServerStandIn.h"
#include "support/PartWay.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "support/UdpResponder.h"
#include "web/HTTPSocket.h"
#include "web/WebTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

const QString kFffd = QString(QChar(0xFFFD));

class WyrmgateBrowser : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        App::kestinPreferences().NetworkGlobalTimeout(2);
        NeverwinterFunctions::SetSelectedNWNGameVersion(u"NWN2"_s);
        window = new Wyrmgate;
        window->Timer1()->stop();  // the test ticks itself
        window->setShowWindow([this](const QString& name) { shown.append(name); });
        window->setRunOperation([this](const QString& name, const TransferStop&) { operations.append(name); });
    }
    void TearDown() override
    {
        delete window.data();
        Wyrmgate::setDevelopmentBuildForTesting(std::nullopt);
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    template <class T = QWidget>
    T* named(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    ListBox* list(const char* name) const { return named<ListBox>(name); }
    void chooseGame(int index) { window->RadioAppName(index)->click(); }
    [[nodiscard]] QStringList column(ListBox* box, int column) const
    {
        QStringList out;
        for (int row = 0; row < box->ListCount(); ++row)
            out.append(box->Cell(row, column));
        return out;
    }
    static MasterServerStandIn::GameServer server(const QString& address, const QString& name, const QString& players,
                                                  const QString& type = u"0"_s)
    {
        return MasterServerStandIn::server(address, u"NWN2"_s, name, u"Mod of "_s + name)
            .set(u"ActivePlayerCount"_s, players)
            .set(u"GameType"_s, type);
    }

    // Closes the window `afterMs` after `server` has seen a request, from inside the wait.
    void closeOnceAsked(const LocalHttpServer& server, int afterMs)
    {
        test::actPartWay(context, [&server] { return server.requestCount() >= 1; }, afterMs, [this] {
            if (window)
                window->close();
        });
    }

    MasterServerStandIn service;
    QObject context;
    QPointer<Wyrmgate> window;
    QStringList shown;
    QStringList operations;
};

} // namespace

TEST_F(WyrmgateBrowser, DefaultsAskForGameTypeZeroAndListFromPositionZero)
{
    service.addServer(server(u"10.0.0.1:5121"_s, u"Alpha"_s, u"9"_s));
    service.addServer(server(u"10.0.0.2:5121"_s, u"Beta"_s, u"3"_s, u"3"_s));
    service.addServer(server(u"10.0.0.3:5122"_s, u"Gamma"_s, u"10"_s));
    service.addServer(server(u"10.0.0.4:5122"_s, QString(), u"50"_s));  // no host name: no row, not counted

    named<QPushButton>("BevelButton17")->click();  // "Multi Player"
    EXPECT_EQ(named<QTabWidget>("TabPanelGameBrowser")->currentIndex(), 2);
    ASSERT_EQ(service.requests().size(), 1);
    const QString body = QString::fromUtf8(service.requests().constFirst().body);
    EXPECT_TRUE(body.contains(u"<nwn:LookupServerByGameType><nwn:Product>NWN2</nwn:Product><nwn:GameType>0"
                              "</nwn:GameType>"_s));

    ListBox* mp = list("ListboxMPList");
    EXPECT_EQ(mp->ColumnCount(), 9);
    EXPECT_EQ(mp->ColumnWidths(), u"0,*,170,0,0,53,0,85,0,0"_s);
    EXPECT_EQ(column(mp, 0), (QStringList{u"0"_s, u"1"_s}));
    EXPECT_EQ(column(mp, 1), (QStringList{u"Alpha"_s, u"Gamma"_s}));
    EXPECT_EQ(column(mp, 7), (QStringList{u"OC"_s, u"OC"_s}));
    EXPECT_EQ(column(mp, 9), (QStringList{u"NWN2"_s, u"NWN2"_s}));
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"Total Players:19 on 2 listed servers"_s);
    EXPECT_TRUE(window->bMP_NWN2_ListLoaded);
    EXPECT_FALSE(window->bMP_NWN1_ListLoaded);
    EXPECT_TRUE(window->oGameSpyShell->requeryQueue().isEmpty());
    EXPECT_TRUE(named("ProgressWorking")->isHidden());
    EXPECT_FALSE(named("Groupbox_PlayButtons_Rect")->isHidden());

    // Back to the start page and again: no second request.
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(0);
    EXPECT_TRUE(named("Groupbox_PlayButtons_Rect")->isHidden());
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    EXPECT_EQ(service.requests().size(), 1);

    // Reload List clears only the chosen game's flag and asks again.
    window->bMP_NWN1_ListLoaded = true;
    window->bMP_NWN2_ListLoaded = true;
    const std::weak_ptr<CorvaneShell> before = window->oGameSpyShell;
    named<QPushButton>("BevelButton_ReloadList")->click();
    EXPECT_EQ(service.requests().size(), 2);
    EXPECT_TRUE(before.expired());  // the earlier client was dropped
    EXPECT_TRUE(window->oGameSpyShell);
    EXPECT_FALSE(window->bMP_NWN1_ListLoaded);  // the load itself clears both
    EXPECT_TRUE(window->bMP_NWN2_ListLoaded);

    // Sorting by players puts "9" before "10"; descending puts the fullest first.
    mp->setSortedColumn(5);
    mp->setColumnSortDirection(5, 1);
    mp->Sort();
    EXPECT_EQ(column(mp, 5), (QStringList{u"9"_s, u"10"_s}));
    mp->setColumnSortDirection(5, -1);
    mp->Sort();
    EXPECT_EQ(column(mp, 5), (QStringList{u"10"_s, u"9"_s}));
}

TEST_F(WyrmgateBrowser, TotalsTexts)
{
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"No Servers Listed"_s);
    EXPECT_FALSE(window->bMP_NWN2_ListLoaded);

    for (int i = 1; i <= 5; ++i)
        service.addServer(server(u"10.0.0.%1:5121"_s.arg(i), u"S%1"_s.arg(i), u"0"_s));
    named<QPushButton>("BevelButton_ReloadList")->click();
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"No Players Found on 5 listed servers"_s);
}

// A name server that never answers freezes nothing: while the master server's
// name is looked up the window shows that the list is loading and handles
// clicks (a second Reload List is ignored), and a listing that reached no
// server says so instead of "No Servers Listed".
TEST_F(WyrmgateBrowser, ASilentNameServerLeavesTheWindowAnsweringAndTheFailureShown)
{
    service.addServer(server(u"10.0.0.1:5121"_s, u"Alpha"_s, u"9"_s));
    ServiceAddresses::setOverride(ServiceAddress::MasterServer,
                                  u"master.example.test:%1"_s.arg(service.http().port()));
    window->show();
    const auto firstVisit = [&] { named<QPushButton>("BevelButton17")->click(); };
    const auto reload = [&] { QTest::mouseClick(named<QPushButton>("BevelButton_ReloadList"), Qt::LeftButton); };
    for (const bool reloading : {false, true}) {
        SCOPED_TRACE(reloading ? "Reload List" : "first visit");
        SilentResolver names;
        bool handledMeanwhile = false;
        QTimer::singleShot(0, window, [&] {
            EXPECT_EQ(window->Message_Text, u"Loading MP List"_s);
            EXPECT_TRUE(window->Message_Shown);
            reload();  // the window takes the click; the load under way is not started twice
            handledMeanwhile = true;
            names.answer(QString());
        });
        if (reloading)
            reload();
        else
            firstVisit();
        EXPECT_TRUE(handledMeanwhile);
        EXPECT_EQ(names.questions.load(), 1);
        const QString told = named<QLabel>("LabelTotalPlayers")->text();
        EXPECT_TRUE(told.startsWith(u"Could not reach the master server"_s)) << told.toStdString();
        EXPECT_TRUE(told.contains(u"master.example.test"_s)) << told.toStdString();
        EXPECT_TRUE(window->Message_Shown);
        EXPECT_EQ(window->Message_Text, told);
        EXPECT_TRUE(service.requests().isEmpty());
    }

    // Once the name resolves the request goes out; a server that answers
    // without a listing (here a fault: the stand-in knows only its own
    // address) is told as that, not as an unreachable one nor as an empty list.
    FakeResolver names;
    names.add(u"master.example.test"_s, u"127.0.0.1"_s);
    reload();
    EXPECT_EQ(service.requests().size(), 1);
    const QString told = named<QLabel>("LabelTotalPlayers")->text();
    EXPECT_TRUE(told.startsWith(u"Could not load the server list from http://master.example.test:"_s))
        << told.toStdString();
    EXPECT_TRUE(told.contains(u": the master server answered with status 500 (The message with Action"_s))
        << told.toStdString();
}

// A master server that answers with an error or with something that is no
// server list is told on the Multiplayer page, where the totals stand and in
// the message panel; an honest empty list stays "No Servers Listed".
TEST_F(WyrmgateBrowser, AServerListThatFailedOrIsNoListSaysWhy)
{
    using Response = LocalHttpServer::Response;
    const QString from = u"Could not load the server list from "_s + CorvaneShell::serviceBase() + u": "_s;
    const QByteArray fault =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>"
        "s:Server</faultcode><faultstring>The server was unable to process the request due to an internal error."
        "</faultstring></s:Fault></s:Body></s:Envelope>";
    struct Case {
        const char* name;
        Response answer;
        QString told;
    };
    const Case cases[] = {
        {"a fault with 500", Response().withStatus(500, "Internal Server Error").withBody(fault),
         from + u"the master server answered with status 500 (The server was unable to process the request due to "
                "an internal error.)"_s},
        {"a maintenance page with 503",
         Response().withStatus(503, "Service Unavailable")
             .withBody("<html><head><title>Scheduled maintenance</title></head><body>Back at 6</body></html>"),
         from + u"the master server answered with status 503 (Scheduled maintenance)"_s},
        {"404", Response().withStatus(404, "Not Found").withBody("Not Found"),
         from + u"the master server answered with status 404"_s},
        {"a portal's page with 200",
         Response().withBody("<html><head><title>Welcome</title></head><body><form>Log in</form></body></html>"),
         from + u"the master server answered with something that is not a server list"_s},
        {"an empty 200", Response(), from + u"the master server's answer was empty"_s},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    auto* reload = named<QPushButton>("BevelButton_ReloadList");
    auto* totals = named<QLabel>("LabelTotalPlayers");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.enqueue(c.answer);
        QTest::mouseClick(reload, Qt::LeftButton);
        EXPECT_EQ(totals->text(), c.told);
        EXPECT_TRUE(window->Message_Shown);
        EXPECT_EQ(window->Message_Text, c.told);
        EXPECT_FALSE(window->bMP_NWN2_ListLoaded);
        EXPECT_EQ(list("ListboxMPList")->ListCount(), 0);
    }

    // The service's own empty answer is an honest empty list.
    QTest::mouseClick(reload, Qt::LeftButton);
    EXPECT_EQ(totals->text(), u"No Servers Listed"_s);
    EXPECT_FALSE(window->Message_Text.startsWith(u"Could not"_s));

    // And a list with servers lists them again.
    service.addServer(server(u"10.0.0.1:5121"_s, u"Alpha"_s, u"4"_s));
    QTest::mouseClick(reload, Qt::LeftButton);
    EXPECT_EQ(totals->text(), u"Total Players:4 on 1 listed servers"_s);
}

// A lookup of the master server's name that failed once (the network not up
// yet at login, a drop, a resume) is told as what it was, and Reload List
// asks the name server again and lists the servers; the name that then
// resolved is not asked again at the next Reload List. A name with IPv6
// addresses only is told as having no IPv4 address, not as one not found.
TEST_F(WyrmgateBrowser, ReloadListAsksAgainAfterALookupThatFailed)
{
    using Kind = HostAnswer::Kind;
    struct Case {
        const char* name;
        HostAnswer failure;
        QString reason;
    };
    const Case cases[] = {
        {"the network not up yet", {Kind::TryAgain, {}, u"Temporary failure in name resolution"_s},
         u"the host name master.example.test could not be looked up for now: the name server could not be reached "
         "or could not answer (the network may not be up yet)"_s},
        {"IPv6 addresses only", {Kind::OnlyIPv6, {}, {}},
         u"the host name master.example.test has no IPv4 address, only IPv6 addresses, which this client does not "
         "connect to"_s},
    };
    service.addServer(server(u"10.0.0.1:5121"_s, u"Alpha"_s, u"9"_s));
    service.serveAs(u"master.example.test"_s);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    const auto reload = [&] { QTest::mouseClick(named<QPushButton>("BevelButton_ReloadList"), Qt::LeftButton); };
    bool firstVisit = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.addOnce(u"master.example.test"_s, c.failure);
        names.add(u"master.example.test"_s, u"127.0.0.1"_s);
        const qsizetype asked = service.requests().size();
        if (std::exchange(firstVisit, false))
            QTest::mouseClick(named<QPushButton>("BevelButton17"), Qt::LeftButton);  // "Multi Player"
        else
            reload();
        const QString told = named<QLabel>("LabelTotalPlayers")->text();
        EXPECT_EQ(told, u"Could not reach the master server "_s + CorvaneShell::serviceBase() + u": "_s + c.reason);
        EXPECT_EQ(window->Message_Text, told);
        EXPECT_EQ(list("ListboxMPList")->ListCount(), 0);
        EXPECT_EQ(service.requests().size(), asked);

        reload();
        EXPECT_EQ(names.questions, 2);
        EXPECT_EQ(service.requests().size(), asked + 1);
        EXPECT_EQ(column(list("ListboxMPList"), 1), QStringList{u"Alpha"_s});
        EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"Total Players:9 on 1 listed servers"_s);

        reload();
        EXPECT_EQ(names.questions, 2);
        EXPECT_EQ(service.requests().size(), asked + 2);
    }
}

// A master server that cannot be reached is named with the reason, where the
// totals stand and whole in the message panel: one that refuses the
// connection and one that takes it and never answers (time scaled 1/10).
TEST_F(WyrmgateBrowser, AnUnreachedMasterServerIsNamedWithTheReason)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;  // bound, then let go: nobody listens there
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char* name;
        bool refuses;
        QString reason;
    };
    const Case cases[] = {
        {"refused", true, u"no connection could be made"_s},
        {"silent", false, u"no byte came for 2 s"_s},
    };
    const HTTPSocket::ScaledBounds scaled(1.0 / 10);
    window->show();
    named<QPushButton>("BevelButton17")->click();  // "Multi Player": reached, nothing listed
    ASSERT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"No Servers Listed"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString address = service.ns();
        if (c.refuses) {
            ServiceAddresses::setOverride(ServiceAddress::MasterServer, u"127.0.0.1:%1"_s.arg(closedPort));
            address = u"http://127.0.0.1:%1/NWNMasterServerAPI"_s.arg(closedPort);
        } else {
            ServiceAddresses::setOverride(ServiceAddress::MasterServer,
                                          u"127.0.0.1:%1"_s.arg(service.http().port()));
            service.enqueue(LocalHttpServer::Response().withDelay(3000));
        }
        QTest::mouseClick(named<QPushButton>("BevelButton_ReloadList"), Qt::LeftButton);
        const QString told = named<QLabel>("LabelTotalPlayers")->text();
        // Read once: the server, then the reason, neither said twice.
        EXPECT_TRUE(told.startsWith(u"Could not reach the master server "_s + address + u": "_s + c.reason))
            << told.toStdString();
        EXPECT_EQ(told.count(u"master server"_s), 1) << told.toStdString();
        EXPECT_EQ(told.count(address), 1) << told.toStdString();
        EXPECT_TRUE(named<QLabel>("Messages_LabelText")->isVisible());
        EXPECT_EQ(window->Message_Text, told);
        EXPECT_EQ(list("ListboxMPList")->ListCount(), 0);
        EXPECT_FALSE(window->bMP_NWN2_ListLoaded);
    }
}

// A server list refused by its cap says so where the totals stand, rather
// than "No Servers Listed".
TEST_F(WyrmgateBrowser, AServerListPastItsCapSaysWhy)
{
    // 20,000 servers whose names (and module names) alone carry the answer past 48 MiB.
    QList<MasterServerStandIn::GameServer> servers;
    for (int i = 0; i < 20000; ++i)
        servers.append(server(u"10.%1.%2.%3:5121"_s.arg(i / 65536).arg((i / 256) % 256).arg(i % 256),
                              u"S%1 "_s.arg(i) + QString(1300, u'n'), u"1"_s));
    service.enqueueBody(MasterServerStandIn::listingAnswer(service.ns(), u"LookupServerByGameType"_s, servers));
    // Tens of MB take the stand-in a while to start sending on a busy machine; silence is not the point here.
    App::kestinPreferences().NetworkGlobalTimeout(30);
    named<QPushButton>("BevelButton17")->click();  // "Multi Player"
    EXPECT_EQ(list("ListboxMPList")->ListCount(), 0);
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(),
              u"Could not load the server list from "_s + service.ns() +
                  u": the server list is larger than 48 MiB, even with its descriptions cut"_s);
    EXPECT_FALSE(window->bMP_NWN2_ListLoaded);
}

// A listing cut short by silence keeps the servers that came, and the message
// panel says why the list is incomplete. Time runs scaled 1/10.
TEST_F(WyrmgateBrowser, AServerListCutShortBySilenceKeepsItsRowsAndSaysWhy)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 10);
    QList<MasterServerStandIn::GameServer> servers;
    for (int i = 1; i <= 3; ++i)
        servers.append(server(u"10.0.0.%1:5121"_s.arg(i), u"S%1"_s.arg(i), u"2"_s));
    const QByteArray answer = MasterServerStandIn::listingAnswer(service.ns(), u"LookupServerByGameType"_s, servers);
    // The answer stops before the third server, and the connection stays open and silent.
    const qsizetype cut = answer.indexOf("<a:NWGameServer>", answer.indexOf("10.0.0.2"));
    ASSERT_GT(cut, 0);
    service.enqueue(LocalHttpServer::Response()
                        .withRaw("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n" + answer.left(cut))
                        .heldOpen(2000));
    window->show();
    QTest::mouseClick(named<QPushButton>("BevelButton17"), Qt::LeftButton);  // "Multi Player"
    EXPECT_EQ(column(list("ListboxMPList"), 1), (QStringList{u"S1"_s, u"S2"_s}));
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"Total Players:4 on 2 listed servers"_s);
    auto* message = named<QLabel>("Messages_LabelText");
    EXPECT_TRUE(message->isVisible());
    // The panel may break the address after its slashes (zero-width spaces).
    EXPECT_EQ(message->text().remove(QChar(0x200B)),
              u"The server list from "_s + service.ns() + u" is incomplete: the answer was cut short: no byte came for 2 s"_s);
    EXPECT_TRUE(window->bMP_NWN2_ListLoaded);
}

// Closing the window while the server list trickles in ends the request at
// once, and nothing of the half list is kept: the next opening loads anew.
TEST_F(WyrmgateBrowser, ClosingTheWindowEndsItsServerListing)
{
    QList<MasterServerStandIn::GameServer> servers;
    for (int i = 1; i <= 3; ++i)
        servers.append(server(u"10.0.0.%1:5121"_s.arg(i), u"S%1"_s.arg(i), u"2"_s));
    const QByteArray answer = MasterServerStandIn::listingAnswer(service.ns(), u"LookupServerByGameType"_s, servers);
    // A byte every 20 ms: the whole answer would take a minute and more.
    service.enqueue(LocalHttpServer::Response()
                        .withRaw("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n" + answer)
                        .trickled(20));
    window->show();
    closeOnceAsked(service.http(), 500);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(named<QPushButton>("BevelButton17"), Qt::LeftButton);  // "Multi Player"
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(list("ListboxMPList")->ListCount(), 0);
    EXPECT_FALSE(window->bMP_NWN2_ListLoaded);
    EXPECT_EQ(service.requests().size(), 1);
}

// The vault's listing on the Download page is waited on as the server list
// is: closing the window while it trickles in ends it at once, keeps no half
// list, and the page asks again at the next opening.
TEST_F(WyrmgateBrowser, ClosingTheWindowEndsItsVaultListing)
{
    LocalHttpServer vault;
    const QByteArray listing = R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})";
    // The head at once, then a byte every 20 ms of a listing of many MB: hours at that pace.
    vault.enqueue(LocalHttpServer::Response()
                      .withRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 50000000\r\n\r\n" +
                               listing)
                      .trickledAfterHeaders(20));
    vault.setDefaultResponse(LocalHttpServer::Response().withHeader("Content-Type", "application/json").withBody(listing));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    closeOnceAsked(vault, 500);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
    EXPECT_FALSE(window->bSP_NWN2_ListLoaded);
    EXPECT_FALSE(window->bLoadingSPList);

    // Opened again, the page lists anew.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    window->DisplaySPList();
    EXPECT_EQ(vault.requestCount(), 2);
    EXPECT_EQ(column(list("ListboxSPList"), 1), QStringList{u"Keep of Old"_s});
}

// Closing the window while an installer it started downloads ends the
// download: the archive is not kept, and the stop is told.
TEST_F(WyrmgateBrowser, ClosingTheWindowEndsTheDownloadOfAnInstallerItRuns)
{
    LocalHttpServer site;
    site.setHandler([](const LocalHttpServer::Request& request) {
        return request.method == "HEAD" ? LocalHttpServer::Response().withHeader("Content-Length", "1048576")
                                        : LocalHttpServer::Response().withBody(QByteArray(1048576, 'r')).paced(64, 50);
    });
    ServiceAddresses::setOverride(ServiceAddress::ClientExtenderSite, site.url(u"/"_s).toString());
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    window->setRunOperation(AppSubsystems::defaults().runOperation);
    window->show();
    closeOnceAsked(site, 500);
    QElapsedTimer clock;
    clock.start();
    named<QPushButton>("BevelButton_TestNWNCX")->click();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().text, u"The download of "_s + site.url(u"/nwn/nwncx/nwncx-0.2.7.rar"_s).toString() +
                                              u" stopped: the transfer was stopped."_s);
    const QDir installers(SpecialFolders::PerUserFolders() + u"/Installers"_s);
    EXPECT_TRUE(installers.entryList(QDir::Files | QDir::Hidden).isEmpty())
        << installers.entryList(QDir::Files | QDir::Hidden).join(u", "_s).toStdString();
}

// A service whose host name does not resolve is told as that where the user
// meets it, the Multiplayer page and the Download page, as downloads tell
// it: nothing was sent, so nothing was "received" or "answered".
TEST_F(WyrmgateBrowser, AServiceWhoseNameIsNotFoundIsToldAsThat)
{
    FakeResolver names;
    ServiceAddresses::setOverride(ServiceAddress::MasterServer,
                                  u"master.example.test:%1"_s.arg(service.http().port()));
    LocalHttpServer vault;
    const QString vaultAddress = u"http://vault.example.test:%1/api/"_s.arg(vault.port());
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vaultAddress);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();

    QTest::mouseClick(named<QPushButton>("BevelButton17"), Qt::LeftButton);  // "Multi Player"
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(),
              u"Could not reach the master server "_s + CorvaneShell::serviceBase() +
                  u": the host name master.example.test was not found"_s);
    EXPECT_TRUE(service.requests().isEmpty());

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    ASSERT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(window->Message_Text,
              u"Could not reach the vault server "_s + vaultAddress + u": the host name vault.example.test was not found"_s);
    EXPECT_TRUE(named<QLabel>("Messages_LabelText")->isVisible());
    EXPECT_EQ(vault.requestCount(), 0);
}

// Packed answers are read on both pages however the server names their
// codings ("x-gzip", stacked ones); one cut on the wire names what cut it,
// not the damage the cut left in its data. Time runs scaled 1/10.
TEST_F(WyrmgateBrowser, PackedListingsAreReadAndOneCutOnTheWireSaysWhatCutIt)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 10);
    Zlib zlib;
    const auto stacked = [&](const QByteArray& bytes) {
        return zlib.CompressZlib(MemoryBlock(LocalHttpServer::gzip(bytes))).bytes();
    };
    const QByteArray servers = MasterServerStandIn::listingAnswer(
        service.ns(), u"LookupServerByGameType"_s, {server(u"10.0.0.1:5121"_s, u"Packed Keep"_s, u"3"_s)});
    service.enqueue(LocalHttpServer::Response()
                        .withHeader("Content-Type", "text/xml; charset=utf-8")
                        .withHeader("Content-Encoding", "X-GZIP")
                        .withBody(LocalHttpServer::gzip(servers)));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTest::mouseClick(named<QPushButton>("BevelButton17"), Qt::LeftButton);  // "Multi Player"
    EXPECT_EQ(column(list("ListboxMPList"), 1), QStringList{u"Packed Keep"_s});

    LocalHttpServer vault;
    const QByteArray listing = R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})";
    const QByteArray packed = LocalHttpServer::gzip(listing.leftJustified(4096, ' '));
    // First whole under two codings, then, for another category, cut by silence half way through its packed bytes.
    vault.enqueue(LocalHttpServer::Response()
                      .withHeader("Content-Type", "application/json")
                      .withHeader("Content-Encoding", "gzip, Deflate")
                      .withBody(stacked(listing)));
    vault.setDefaultResponse(
        LocalHttpServer::Response()
            .withRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                     "Content-Length: " +
                     QByteArray::number(packed.size()) + "\r\n\r\n" + packed.left(packed.size() / 2))
            .heldOpen(3000));
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    ASSERT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(column(list("ListboxSPList"), 1), QStringList{u"Keep of Old"_s});
    EXPECT_FALSE(window->Message_Shown);

    named<QComboBox>("Popup_downloadselect")->setCurrentIndex(1);
    EXPECT_EQ(vault.requestCount(), 2);
    EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
    EXPECT_TRUE(named<QLabel>("Messages_LabelText")->isVisible());
    EXPECT_EQ(window->Message_Text,
              u"The vault server "_s + address + u" sent no whole answer: no byte came for 20 s"_s);
}

// A listing sent in a transfer coding the client does not undo shows no
// rows made of its chunk lines: the Download page names the coding.
TEST_F(WyrmgateBrowser, AListingInATransferCodingNotUndoneIsToldOnTheDownloadPage)
{
    LocalHttpServer vault;
    const QByteArray packed = LocalHttpServer::gzip(R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})");
    vault.setDefaultResponse(LocalHttpServer::Response().withRaw(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" +
        QByteArray::number(packed.size(), 16) + "\r\n" + packed + "\r\n0\r\n\r\n"));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    ASSERT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(vault.requestCount(), 1);
    EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
    EXPECT_FALSE(window->bSP_NWN2_ListLoaded);
    EXPECT_TRUE(named<QLabel>("Messages_LabelText")->isVisible());
    EXPECT_TRUE(window->Message_Text.endsWith(
        u": the answer was sent in the transfer coding \"gzip, chunked\", which this client does not undo"_s))
        << window->Message_Text.toStdString();
}

// Closing the window while the installer's site name is still looked up
// ends the lookup at once: the download is told as stopped, not later as a
// host not found, and nothing is asked of any server.
TEST_F(WyrmgateBrowser, ClosingTheWindowEndsTheNameLookupOfAnInstallerItRuns)
{
    SilentResolver names;
    LocalHttpServer site;
    ServiceAddresses::setOverride(ServiceAddress::ClientExtenderSite,
                                  u"http://site.example.test:%1/"_s.arg(site.port()));
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    window->setRunOperation(AppSubsystems::defaults().runOperation);
    window->show();
    test::actPartWay(context, [&] { return names.questions.load() >= 1; }, 0, [this] {
        if (window)
            window->close();
    });
    named<QPushButton>("BevelButton_TestNWNCX")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(names.questions.load(), 1);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().text, u"The download of http://site.example.test:%1/nwn/nwncx/nwncx-0.2.7.rar"_s.arg(site.port()) +
                                              u" stopped: the transfer was stopped."_s);
    EXPECT_EQ(site.requestCount(), 0);
    const QDir installers(SpecialFolders::PerUserFolders() + u"/Installers"_s);
    EXPECT_TRUE(installers.entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(WyrmgateBrowser, FullListingQueuesDamagedServersThatTheTimerRepairs)
{
    UdpResponder game;
    game.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Fixed Name"}, {"numplayers", "7"}}));
    const QString address = u"127.0.0.1:"_s + QString::number(game.port());
    service.addServer(server(address, u"Broken"_s + kFffd, u"1"_s));
    service.addServer(server(u"10.0.0.9:5121"_s, u"Clean"_s, u"2"_s));
    App::kestinPreferences().GameMPFilterSelect(u"NWN2"_s, u"Full"_s);

    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    EXPECT_TRUE(QString::fromUtf8(service.requests().constFirst().body).contains(u"GetOnlineServerList"_s));
    ASSERT_EQ(window->oGameSpyShell->requeryQueue(), QStringList{address});
    ListBox* mp = list("ListboxMPList");
    ASSERT_EQ(mp->ListCount(), 2);

    window->MyTimerEvents();
    EXPECT_EQ(game.datagramCount(), 1);
    EXPECT_TRUE(window->oGameSpyShell->requeryQueue().isEmpty());
    EXPECT_EQ(mp->Cell(0, 1), u"Broken"_s + kFffd);  // rows are not redrawn by the timer
    mp->CellClick(0, 1, 2, 2);
    EXPECT_EQ(mp->Cell(0, 1), u"Fixed Name"_s);
    EXPECT_EQ(mp->Cell(0, 5), u"7"_s);
    EXPECT_EQ(window->Selected_Address, u"PW:NWN2:"_s + address);
    EXPECT_EQ(window->Selected_ServerName, u"Broken"_s + kFffd);  // the cells as they were before
}

TEST_F(WyrmgateBrowser, AQueryOutlivesReloadListAndNoTickStartsASecond)
{
    UdpResponder game;
    game.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Fixed"}}));
    game.setReplyDelay(600);
    const QString address = u"127.0.0.1:"_s + QString::number(game.port());
    service.addServer(server(address, u"Broken"_s, u"1"_s).set(u"ModuleName"_s, u"M"_s + kFffd));
    App::kestinPreferences().GameMPFilterSelect(u"NWN2"_s, u"Full"_s);
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    ASSERT_EQ(window->oGameSpyShell->requeryQueue().size(), 1);
    const std::weak_ptr<CorvaneShell> first = window->oGameSpyShell;

    bool reloaded = false;
    QTimer::singleShot(100, window.data(), [&] {
        named<QPushButton>("BevelButton_ReloadList")->click();  // drops the querying client
        window->MyTimerEvents();                               // must not query the new one now
        reloaded = true;
    });
    window->MyTimerEvents();
    EXPECT_TRUE(reloaded);
    EXPECT_TRUE(first.expired());  // alive until its query returned, released afterwards
    ASSERT_TRUE(window->oGameSpyShell);
    EXPECT_EQ(window->oGameSpyShell->requeryQueue().size(), 1);
    EXPECT_EQ(game.datagramCount(), 1);
}

TEST_F(WyrmgateBrowser, ServerRowsSelectTheirListingAndWebAddress)
{
    service.addServer(server(u"10.0.0.5:5121"_s, u"Alpha"_s, u"1"_s)
                          .set(u"ModuleUrl"_s, u"www.alpha.example"_s)
                          .set(u"ServerDescription"_s, u"Line one\r\nline two"_s));
    service.addServer(server(u"10.0.0.6:5121"_s, u"Beta"_s, u"1"_s).set(u"PWCUrl"_s, u"HTTPS://beta.example/x"_s));
    service.addServer(server(u"10.0.0.7:5121"_s, u"Gamma"_s, u"1"_s)
                          .set(u"ServerDescription"_s, u"   "_s)
                          .set(u"ModuleDescription"_s, u"see https://gamma.example/(a) now"_s));
    service.addServer(server(u"10.0.0.8:5121"_s, u"Delta"_s, u"1"_s)
                          .set(u"ModuleDescription"_s, u"visit www.delta.example/p)q and more"_s));
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    ListBox* mp = list("ListboxMPList");
    ASSERT_EQ(mp->ListCount(), 4);

    struct Case {
        int row;
        const char* url;
        const char* description;
    };
    const Case cases[] = {
        {0, "http://www.alpha.example", "Line one\nline two"},  // XML reads CR LF as LF
        {1, "HTTPS://beta.example/x", ""},
        {2, "", "   "},  // blanks are a description: no fall-back, no address in it
        {3, "http://www.delta.example/p", "visit www.delta.example/p)q and more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        mp->setListIndex(c.row);
        mp->CellClick(c.row, 1, 1, 1);
        EXPECT_EQ(window->Selected_URL, QString::fromLatin1(c.url));
        EXPECT_EQ(window->Selected_Description, QString::fromLatin1(c.description));
        EXPECT_EQ(named("Button_SelectedShowWebsite")->isEnabled(), *c.url != 0);
    }
    EXPECT_EQ(Wyrmgate::webAddressInDescription(u"see https://gamma.example/(a) now"_s),
              u"https://gamma.example/(a)"_s);
    EXPECT_EQ(Wyrmgate::webAddressInDescription(u"nothing here"_s), QString());

    // The first row shows in the wide panel with its description on one line.
    mp->CellClick(0, 1, 1, 1);
    EXPECT_EQ(named<QLabel>("Label_SelectedModuleServer")->text(), u"Selected Server: Alpha"_s);
    EXPECT_EQ(named<QLabel>("Label_SelectedMapName")->text(), u"Mod of Alpha"_s);
    EXPECT_EQ(named<QLabel>("Label_SelectedAddress")->text(), u"10.0.0.5:5121"_s);
    EXPECT_EQ(named<QLabel>("Label_SelectedDescription")->text(), u"Line one line two"_s);
}

TEST_F(WyrmgateBrowser, ArrowKeysPickRowsAndBeepAtTheEnds)
{
    ListBox* mod = list("ListboxModList");
    struct Step {
        int selected;
        int key;
        int picked;  ///< -1: nothing picked
        bool beep;
    };
    // An empty list only beeps.
    const quint64 beeps = SystemBeep::count();
    mod->KeyDown(QString(QChar(30)));
    EXPECT_EQ(SystemBeep::count(), beeps + 1);
    EXPECT_EQ(window->Selected_Address, QString());

    for (const char* name : {"a", "b", "c"})
        mod->AddRow(QStringList{u"1"_s, QString::fromLatin1(name), u"NWN2"_s});
    const Step steps[] = {{-1, 31, 0, false}, {-1, 30, 0, true}, {0, 30, 0, true}, {0, 31, 1, false},
                          {2, 31, 2, true},   {2, 30, 1, false}, {1, 28, -1, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.selected << " key " << s.key);
        mod->setListIndex(s.selected);
        window->Selected_Address.clear();
        const quint64 before = SystemBeep::count();
        EXPECT_FALSE(mod->KeyDown(QString(QChar(s.key))));
        EXPECT_EQ(SystemBeep::count(), before + (s.beep ? 1 : 0));
        EXPECT_EQ(window->Selected_Address,
                  s.picked < 0 ? QString() : u"MOD:NWN2:"_s + mod->Cell(s.picked, 1));
    }
}

TEST_F(WyrmgateBrowser, ModuleListNamesAndSelection)
{
    const QString modules = SpecialFolders::Documents() + u"/Neverwinter Nights 2/Modules/"_s;
    for (const char* file : {"My_Module.mod", "Story.MOD", ".hidden.mod", "temp1.mod", "Say \"Hi\" .mod",
                             "notes.txt", "Campaign/module.ifo", "Empty/readme.txt", "temp0/module.ifo",
                             "TempModule/module.ifo", "Old.mod/readme.txt"})
        writeFile(QDir(root()).relativeFilePath(modules + QString::fromLatin1(file)), "x");
    named<QPushButton>("BevelButton16")->click();  // "Single Player"
    EXPECT_EQ(named<QTabWidget>("TabPanelGameBrowser")->currentIndex(), 1);
    ListBox* mod = list("ListboxModList");
    QStringList names = column(mod, 1);
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Campaign"_s, u"My Module"_s, u"Old"_s, u"Say Hi"_s, u"Story"_s, u"temp1"_s}));
    EXPECT_EQ(mod->ColumnWidths(), u"0,*,0"_s);
    EXPECT_TRUE(window->bMod_NWN2_ListLoaded);

    // A server picked first, then a module: the module's listing, and the panel says so.
    window->Selected_ServerName = u"Old server"_s;
    window->Selected_URL = u"http://old"_s;
    const int row = static_cast<int>(column(mod, 1).indexOf(u"My Module"_s));
    mod->CellClick(row, 1, 1, 1);
    EXPECT_EQ(window->Selected_Address, u"MOD:NWN2:My Module"_s);
    EXPECT_EQ(window->Selected_ServerName, QString());
    EXPECT_EQ(window->Selected_URL, QString());
    EXPECT_EQ(named<QLabel>("Label_SelectedModuleServer")->text(), u"Selected Module: My Module"_s);
    EXPECT_EQ(named<QLabel>("Label_SelectedAddress")->text(), u"My Module:"_s);

    // The first game has no modules folder here: an empty list, read again next time.
    chooseGame(0);
    EXPECT_EQ(mod->ListCount(), 0);
    EXPECT_FALSE(window->bMod_NWN1_ListLoaded);
    EXPECT_FALSE(window->bMod_NWN2_ListLoaded);
}

TEST_F(WyrmgateBrowser, PanelStatesAndGeometry)
{
    QWidget* panel = named("Groupbox_SelectedModule_Rect");
    window->Selected_Address = u"PW:nwn2:10.0.0.5:5121"_s;
    window->Selected_GameType = u"nwn2"_s;
    window->Selected_ServerName = u"<b>Castle</b>"_s;
    window->Selected_MapName = u"Keep"_s;
    window->Selected_Description = QString(700, u'x');
    window->UpdateShownGame();
    EXPECT_TRUE(window->Selected_Shown);
    EXPECT_FALSE(panel->isHidden());
    // Server texts are plain text, markup included.
    EXPECT_EQ(named<QLabel>("Label_SelectedModuleServer")->text(), u"Selected Server: <b>Castle</b>"_s);
    EXPECT_EQ(named<QLabel>("Label_SelectedModuleServer")->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel->geometry().left(), 13);
    EXPECT_EQ(panel->width(), 872);
    EXPECT_EQ(named<QLabel>("Label_SelectedDescription")->text().size(), 600);
    EXPECT_TRUE(named("Bevel_StartSelectedGame")->isEnabled());
    EXPECT_TRUE(named("Bevel_StartDMSelectedGame")->isEnabled());
    EXPECT_TRUE(named("Button_SelectedEdit")->isHidden());
    EXPECT_FALSE(named("Button_SelectedShowWebsite")->isEnabled());

    // The message panel makes the selected-game panel narrow, and back.
    window->ShowMessageBox(u"Hello"_s, true);
    EXPECT_EQ(panel->geometry().left(), 566);
    EXPECT_EQ(panel->width(), 333);
    EXPECT_TRUE(named("Label_SelectedDescription")->isHidden());
    window->ShowMessageBox(false);
    EXPECT_EQ(panel->width(), 872);

    // The other game hides the panel and keeps the listing.
    chooseGame(0);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(window->Selected_Shown);
    EXPECT_EQ(window->Selected_Address, u"PW:nwn2:10.0.0.5:5121"_s);
    chooseGame(1);
    EXPECT_FALSE(panel->isHidden());

    // A vault entry: Edit instead of Play and DM.
    window->Selected_Address = u"SP:NWN2:1234"_s;
    window->Selected_ServerName.clear();
    window->UpdateShownGame();
    EXPECT_FALSE(named("Bevel_StartSelectedGame")->isEnabled());
    EXPECT_FALSE(named("Bevel_StartDMSelectedGame")->isEnabled());
    EXPECT_FALSE(named("Button_SelectedEdit")->isHidden());
    EXPECT_TRUE(named("Button_SelectedEdit")->isEnabled());
    EXPECT_EQ(named<QLabel>("Label_SelectedAddress")->text(), u"1234:"_s);
    EXPECT_EQ(named<QLabel>("Label_SelectedModuleServer")->text(), u"Selected Module: Keep"_s);

    // An empty address clears everything.
    window->Selected_Address.clear();
    window->UpdateShownGame();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->isEnabled());
    for (const QString* text : {&window->Selected_GameType, &window->Selected_URL, &window->Selected_Description,
                                &window->Selected_ServerName, &window->Selected_MapName})
        EXPECT_TRUE(text->isEmpty());
}

TEST_F(WyrmgateBrowser, VaultListLayoutsAndSorting)
{
    LocalHttpServer vault;
    vault.setDefaultResponse(LocalHttpServer::Response().withBody(R"({"results":[]})"));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    struct Case {
        const char* setting;
        const char* widths;
    };
    const Case cases[] = {{"modules", "0,*,43,43,55,65,45,35,35,0,0"},
                          {"", "0,*,43,43,55,65,45,35,35,0,0"},
                          {"Gameworld", "0,*,0,0,55,65,45,0,0,0,0"},
                          {"Hakpak", "0,*,0,0,0,0,65,0,0,0,0"}};
    ListBox* sp = list("ListboxSPList");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        App::kestinPreferences().GameDownloadSelect(u"NWN2"_s, QString::fromLatin1(c.setting));
        window->bSP_NWN2_ListLoaded = false;
        window->DisplaySPList();
        EXPECT_EQ(sp->ColumnWidths(), QString::fromLatin1(c.widths));
        EXPECT_EQ(sp->ColumnCount(), 11);
        EXPECT_TRUE(window->bSP_NWN2_ListLoaded);
        EXPECT_FALSE(window->bLoadingSPList);
    }

    // Levels: "Any" and "+" after every level, "+" last; players by leading number.
    const QStringList mins = {u"Any"_s, u"5"_s, u"+"_s, u"12"_s};
    const QStringList players = {u"2-8"_s, u"Any"_s, u"7.5"_s, u"3"_s};
    for (qsizetype i = 0; i < mins.size(); ++i) {
        sp->AddRow(QStringList{QString::number(i), u"P%1"_s.arg(i), mins.at(i), QString(), players.at(i)});
        sp->setCellCheck(static_cast<int>(i), 7, i % 2 == 0);
    }
    sp->setSortedColumn(2);
    sp->setColumnSortDirection(2, 1);
    sp->Sort();
    EXPECT_EQ(column(sp, 2), (QStringList{u"5"_s, u"12"_s, u"Any"_s, u"+"_s}));
    sp->setSortedColumn(4);
    sp->setColumnSortDirection(4, 1);
    sp->Sort();
    EXPECT_EQ(column(sp, 4), (QStringList{u"Any"_s, u"2-8"_s, u"3"_s, u"7.5"_s}));
    int result = 9;
    ASSERT_TRUE(sp->CompareRows);
    // Ticked against unticked, and equal marks.
    sp->DeleteAllRows();
    sp->AddRow(QStringList{u"1"_s, u"a"_s});
    sp->AddRow(QStringList{u"2"_s, u"b"_s});
    sp->AddRow(QStringList{u"3"_s, u"c"_s});
    sp->setCellCheck(0, 7, true);
    EXPECT_TRUE(sp->CompareRows(0, 1, 7, result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(sp->CompareRows(1, 2, 7, result));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(sp->CompareRows(0, 1, 1, result));

    // Expansion ranks on the server list.
    ListBox* mp = list("ListboxMPList");
    const QStringList ranks = {u"SOU HOTU"_s, u"HOTU"_s, u"SOU"_s, u"OC"_s};
    for (const QString& text : ranks)
        mp->AddRow(QStringList{u"0"_s, text, u"m"_s, u"ip"_s, u"p"_s, u"0"_s, QString(), text});
    mp->setSortedColumn(7);
    mp->setColumnSortDirection(7, 1);
    mp->Sort();
    EXPECT_EQ(column(mp, 7), (QStringList{u"OC"_s, u"SOU"_s, u"HOTU"_s, u"SOU HOTU"_s}));
}

TEST_F(WyrmgateBrowser, TheDownloadPageSaysWhenTheVaultCannotBeReached)
{
    // The first visit finds the vault closing the connection unanswered; then it lists one entry.
    LocalHttpServer vault;
    vault.enqueue(LocalHttpServer::Response().dropped());
    vault.setDefaultResponse(LocalHttpServer::Response()
                                 .withHeader("Content-Type", "application/json")
                                 .withBody(R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})"));
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    const auto visit = [&](int page) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center()); };
    auto* message = named<QLabel>("Messages_LabelText");

    visit(3);
    ASSERT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(window->Message_Text, u"Could not reach the vault server "_s + address +
                                        u": the connection was lost before the answer was complete"_s);

    // Unreached, the page asks again when it is visited again; once listed, the notice goes.
    visit(0);
    visit(3);
    EXPECT_EQ(vault.requestCount(), 2);
    EXPECT_EQ(column(list("ListboxSPList"), 1), QStringList{u"Keep of Old"_s});
    EXPECT_FALSE(window->Message_Shown);
    EXPECT_FALSE(message->isVisible());
}

// A listing cut by a bound is no empty vault: the page says what stopped it.
TEST_F(WyrmgateBrowser, TheDownloadPageSaysWhenTheListingWasCut)
{
    LocalHttpServer vault;
    // Packed small, it unpacks past the listing's 64 MiB.
    vault.setDefaultResponse(LocalHttpServer::Response()
                                 .withHeader("Content-Type", "application/json")
                                 .withBody("{\"results\":[" + QByteArray(64 * 1024 * 1024, ' ') + "]}")
                                 .gzipped());
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    ASSERT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
    EXPECT_TRUE(named<QLabel>("Messages_LabelText")->isVisible());
    EXPECT_EQ(window->Message_Text, u"The vault server "_s + address +
                                        u" sent no whole answer: the answer was larger than 64 MiB once unpacked"_s);
}

// The download page against a vault stand-in: rows, selection, and Edit
// opening a vault project window that gets the client's own whole project.
TEST_F(WyrmgateBrowser, VaultEntrySelectedAndEdited)
{
    LocalHttpServer vault;
    vault.setHandler([](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/")
            return LocalHttpServer::Response()
                .withHeader("Content-Type", "application/json")
                .withBody(R"({"results":[{"id":"1234","projectname":"Keep of Old","levelmin":"Any"},)"
                          R"({"id":"77","projectname":"Second"}]})");
        if (request.target == "/api/project/1234/")
            return LocalHttpServer::Response()
                .withHeader("Content-Type", "application/json")
                .withBody(R"({"results":[{"id":"1234","projectname":"Keep of Old","levelmin":"Any"}]})");
        return LocalHttpServer::Response().withStatus(404, "Not Found");
    });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    DocumentController::setWindowFactory(DocumentController::WindowKind::VaultProject,
                                         [](DocumentController::WindowKind) -> DocumentWindow* {
        return new WindDocPlaceholder(u"Vault project"_s);
    });
    const auto restoreWindows = qScopeGuard([] {
        registerDocumentWindowClasses();
        Wyrmgate::setProjectHandOff({});
    });
    std::shared_ptr<ProjectItem> handed;
    QPointer<DocumentWindow> opened;
    Wyrmgate::setProjectHandOff([&](DocumentWindow* window, const std::shared_ptr<ProjectItem>& project) {
        handed = project;
        opened = window;
        return true;
    });

    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(sp->ListCount(), 2);
    EXPECT_EQ(column(sp, 1), (QStringList{u"Keep of Old"_s, u"Second"_s}));
    EXPECT_EQ(column(sp, 10), (QStringList{u"NWN2"_s, u"NWN2"_s}));
    EXPECT_TRUE(named("Groupbox_PlayButtons_Rect")->isHidden());  // the Download page hides the play groups

    window->Selected_ServerName = u"Old server"_s;
    sp->CellClick(0, 1, 1, 1);
    EXPECT_EQ(window->Selected_Address, u"SP:NWN2:1234"_s);
    EXPECT_EQ(window->Selected_MapName, u"Keep of Old"_s);
    EXPECT_EQ(window->Selected_ServerName, QString());
    EXPECT_FALSE(named("Button_SelectedEdit")->isHidden());

    named<QPushButton>("Button_SelectedEdit")->click();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->Id(), 1234);
    EXPECT_EQ(handed.get(), window->oVaultApi->getProjectItem(u"1234"_s, false).get());  // the client's own object
    EXPECT_TRUE(handed->GetfullyLoaded());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->DocumentName(), u"Keep of Old.prj"_s);
    delete opened.data();
}

// The same with the program's own project window and hand-off: the window
// shows the listing's project and counts as edited.
TEST_F(WyrmgateBrowser, VaultEntryEditedInTheProjectWindow)
{
    LocalHttpServer vault;
    vault.setHandler([](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/" || request.target == "/api/project/1234/")
            return LocalHttpServer::Response()
                .withHeader("Content-Type", "application/json")
                .withBody(R"({"results":[{"id":"1234","projectname":"Keep of Old","levelmin":"Any"}]})");
        return LocalHttpServer::Response().withStatus(404, "Not Found");
    });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    registerVaultWindowClasses();
    AppStartup::installProjectHandOff();
    const auto restoreWindows = qScopeGuard([] {
        registerDocumentWindowClasses();
        Wyrmgate::setProjectHandOff({});
    });

    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(sp->ListCount(), 1);
    sp->CellClick(0, 1, 1, 1);
    named<QPushButton>("Button_SelectedEdit")->click();

    QPointer<WindDocPRJ> opened = qobject_cast<WindDocPRJ*>(DocumentController::CurrentDocument());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->project().get(), window->oVaultApi->getProjectItem(u"1234"_s, false).get());
    EXPECT_EQ(opened->findChild<QLineEdit*>(u"TFProjectName"_s)->text(), u"Keep of Old"_s);
    EXPECT_EQ(opened->findChild<QLineEdit*>(u"TFId"_s)->text(), u"1234"_s);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(opened->IsDocumentEdited());
    opened->SetDocumentEdited(false);
    delete opened.data();
}

// Closed (a document stays open) and shown again from the Windows menu, the
// window waits anew: an entry selected then loads whole, Edit opens it with
// its files, and the project window's Save sends its description and files.
// The Multiplayer tab and the installers it starts transfer again as well.
TEST_F(WyrmgateBrowser, TheWindowShownAgainAfterAClose)
{
    LocalHttpServer vault;
    vault.setHandler([](const LocalHttpServer::Request& request) {
        const auto json = [](const QByteArray& body) {
            return LocalHttpServer::Response().withHeader("Content-Type", "application/json").withBody(body);
        };
        if (request.target == "/api/project/module/nwn2/")
            return json(R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})");
        if (request.target == "/api/project/1234/")
            return json(R"({"results":[{"id":"1234","projectname":"Keep of Old","description":"A keep in the )"
                        R"(hills.","downloads":[{"name":"keep.hak","size":"2 MB"}]}]})");
        if (request.method == "POST" && request.target == "/api/project/")
            return json(R"({"results":[]})");
        return LocalHttpServer::Response().withStatus(404, "Not Found");
    });
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    service.addServer(server(u"10.0.0.1:5121"_s, u"Alpha"_s, u"9"_s));
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"me"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    registerVaultWindowClasses();
    AppStartup::installProjectHandOff();
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    QList<QPointer<DocumentWindow>> documents;
    const auto restore = qScopeGuard([&] {
        for (const QPointer<DocumentWindow>& document : std::as_const(documents))
            delete document.data();
        registerDocumentWindowClasses();
        Wyrmgate::setProjectHandOff({});
        App::kestinPreferences().AuthenticationFieldLoginAPI(QString());
        App::kestinPreferences().AuthenticationFieldPasswordAPI(QString());
    });
    DocumentController::NewDocument(u"document/prj"_s, QString(), u"Open meanwhile.prj"_s);
    documents.append(DocumentController::CurrentDocument());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    const auto visit = [&](int page) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center()); };
    visit(2);  // Multiplayer
    visit(3);  // Download
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(column(sp, 1), QStringList{u"Keep of Old"_s});
    ASSERT_TRUE(window->bSP_NWN2_ListLoaded);
    ASSERT_EQ(vault.requestCount(), 1);

    // Closed, it starts nothing: the entry is not fetched, and that is told.
    window->close();
    ASSERT_FALSE(window->isVisible());
    window->SelectSPRow(0);
    EXPECT_EQ(vault.requestCount(), 1);
    EXPECT_EQ(window->Message_Text, u"The request to the vault server "_s + address + u" was stopped"_s);
    EXPECT_TRUE(window->Selected_Address.isEmpty());

    // Shown again from the Windows menu's entry of the main window.
    WindowMenuItem entry(window.data(), WindowMenuItem::Listed::WhileClosed);
    entry.Action(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(vault.requestCount(), 1);  // the list is still loaded

    const QRect cell = sp->visualRect(sp->model()->index(0, 1));
    QTest::mouseClick(sp->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(vault.requestCount(), 2);
    EXPECT_EQ(window->Selected_Address, u"SP:NWN2:1234"_s);
    EXPECT_EQ(window->Selected_Description, u"A keep in the hills."_s);
    EXPECT_FALSE(window->Message_Shown);

    auto* edit = named<QPushButton>("Button_SelectedEdit");
    ASSERT_TRUE(edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);
    QPointer<WindDocPRJ> opened = qobject_cast<WindDocPRJ*>(DocumentController::CurrentDocument());
    ASSERT_TRUE(opened);
    documents.append(opened.data());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.data()));
    EXPECT_EQ(opened->findChild<QTextEdit*>(u"TFDescription"_s)->toPlainText(), u"A keep in the hills."_s);
    auto* files = opened->findChild<ListBox*>(u"ListBoxFiles"_s);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->ListCount(), 1);
    EXPECT_EQ(files->Cell(0, 0), u"keep.hak"_s);

    auto* save = opened->findChild<QPushButton*>(u"BTNSaveToAPI"_s);
    ASSERT_TRUE(save && save->isVisible());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().text, u"Saved To Public API"_s);
    const LocalHttpServer::Request posted = vault.requests().last();
    EXPECT_EQ(posted.method, "POST");
    EXPECT_TRUE(posted.body.contains(R"("description":"A keep in the hills.")")) << posted.body.toStdString();
    EXPECT_TRUE(posted.body.contains(R"("name":"keep.hak")")) << posted.body.toStdString();
    opened->SetDocumentEdited(false);

    // The server list and an installer it runs transfer again too.
    std::optional<bool> operationStopped;
    window->setRunOperation([&](const QString&, const TransferStop& stop) { operationStopped = stop.stopped(); });
    named<QPushButton>("BevelButton_TestNWNCX")->click();
    EXPECT_EQ(operationStopped, false);
    visit(2);
    const qsizetype listings = service.requests().size();
    QTest::mouseClick(named<QPushButton>("BevelButton_ReloadList"), Qt::LeftButton);
    EXPECT_EQ(service.requests().size(), listings + 1);
    EXPECT_EQ(column(list("ListboxMPList"), 1), QStringList{u"Alpha"_s});

    // Closed again, what is at work ends and nothing more starts.
    window->close();
    window->Selected_Address = u"SP:NWN2:1234"_s;
    window->bSP_NWN2_ListLoaded = false;
    window->DisplaySPList();
    EXPECT_EQ(vault.requestCount(), 3);
    EXPECT_FALSE(window->bSP_NWN2_ListLoaded);
}

// An entry whose whole record does not come is never taken for it: the
// failure is told, nothing of the row stays selected, and Edit opens nothing.
TEST_F(WyrmgateBrowser, AVaultEntryThatDoesNotLoadWholeIsToldAndNotEdited)
{
    LocalHttpServer vault;
    QByteArray answer;
    int status = 200;
    vault.setHandler([&](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/")
            return LocalHttpServer::Response().withBody(R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})");
        return LocalHttpServer::Response().withStatus(status, "Answer").withBody(answer);
    });
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    std::shared_ptr<ProjectItem> handed;
    Wyrmgate::setProjectHandOff([&](DocumentWindow*, const std::shared_ptr<ProjectItem>& project) {
        handed = project;
        return false;
    });
    const auto restore = qScopeGuard([] { Wyrmgate::setProjectHandOff({}); });
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString failure;
    };
    const Case cases[] = {
        {"not found", 404, "{}", u"The vault server "_s + address + u" answered with status 404"_s},
        {"an error object", 200, R"({"error":"database unavailable"})",
         u"The vault server "_s + address + u" answered with something that is not a listing"_s},
        {"no such project", 200, R"({"results":[]})", u"The vault server "_s + address + u" sent no project 1234"_s},
        // A record whose field has the wrong shape is told, never raised out of the click.
        {"a language as a text", 200,
         R"({"results":[{"id":"1234","projectname":"Keep of Old","description":"D","language":"english"}]})",
         u"The vault server "_s + address +
             u" sent project 1234 in a form that could not be read (\"language\" is not an object)"_s},
        {"a download as a number", 200, R"({"results":[{"id":"1234","description":"D","downloads":[5]}]})",
         u"The vault server "_s + address + u" sent project 1234 in a form that could not be read (a download is not an object)"_s},
        {"downloads as a text", 200, R"({"results":[{"id":"1234","description":"D","downloads":"a.hak"}]})",
         u"The vault server "_s + address +
             u" sent project 1234 in a form that could not be read (\"downloads\" is not an object)"_s},
    };
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(sp->ListCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        answer = c.body;
        window->Selected_Address = u"SP:NWN2:77"_s;
        window->Selected_Description = u"earlier"_s;
        sp->CellClick(0, 1, 1, 1);
        EXPECT_EQ(window->Message_Text, c.failure);
        EXPECT_TRUE(window->Message_Shown);
        EXPECT_TRUE(window->Selected_Address.isEmpty());
        EXPECT_TRUE(window->Selected_Description.isEmpty());

        // Edit of the entry asks again and tells the failure again.
        window->ShowMessageBox(QString(), false);
        window->Selected_Address = u"SP:NWN2:1234"_s;
        const qsizetype asked = vault.requestCount();
        window->EditSelectedListing();
        EXPECT_EQ(vault.requestCount(), asked + 1);
        EXPECT_EQ(window->Message_Text, c.failure);
        EXPECT_FALSE(handed);
    }
}

// A listing answered 200 with something that is not one (an error object, an
// object without its results, a page) is told and asked again at the next
// visit, as a refused one is; results present and empty are an empty vault.
TEST_F(WyrmgateBrowser, ADownloadPageListingThatIsNoListingIsToldAndAskedAgain)
{
    LocalHttpServer vault;
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    const QString notAListing = u"The vault server "_s + address + u" answered with something that is not a listing"_s;
    struct Case {
        const char* name;
        LocalHttpServer::Response answer;
        QString failure;
    };
    const Case cases[] = {
        {"an error object", LocalHttpServer::Response().withBody(R"({"error":"database unavailable"})"), notAListing},
        {"a count alone", LocalHttpServer::Response().withBody(R"({"count":0})"), notAListing},
        {"a portal's page", LocalHttpServer::Response().withBody("<html><title>Sign in</title></html>"), notAListing},
        // "results" that holds anything but project objects.
        {"an error object as results",
         LocalHttpServer::Response().withBody(R"({"results":{"error":"database unavailable"}})"), notAListing},
        {"an object of none", LocalHttpServer::Response().withBody(R"({"results":{}})"), notAListing},
        {"values", LocalHttpServer::Response().withBody(R"({"results":[1,2,"a",null]})"), notAListing},
        {"an array in an array", LocalHttpServer::Response().withBody(R"({"results":[[]]})"), notAListing},
        {"refused", LocalHttpServer::Response().withStatus(500, "Error"),
         u"The vault server "_s + address + u" answered with status 500"_s},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    const auto visit = [&](int page) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center()); };
    auto* message = named<QLabel>("Messages_LabelText");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault.enqueue(c.answer);
        const qsizetype asked = vault.requestCount();
        visit(0);
        visit(3);
        EXPECT_EQ(vault.requestCount(), asked + 1);
        EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
        EXPECT_FALSE(window->bSP_NWN2_ListLoaded);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(window->Message_Text, c.failure);
    }

    // An honest empty listing: no rows, no notice, and not asked again.
    vault.setDefaultResponse(LocalHttpServer::Response().withBody(R"({"results":[]})"));
    visit(0);
    visit(3);
    const qsizetype asked = vault.requestCount();
    EXPECT_EQ(list("ListboxSPList")->ListCount(), 0);
    EXPECT_TRUE(window->bSP_NWN2_ListLoaded);
    EXPECT_FALSE(message->isVisible());
    visit(0);
    visit(3);
    EXPECT_EQ(vault.requestCount(), asked);
}

// A lookup of the vault's name that failed for now is told as that on the
// Download page, and coming back to the page asks the name server again.
TEST_F(WyrmgateBrowser, TheDownloadPageAsksAgainAfterALookupThatFailedForNow)
{
    FakeResolver names;
    names.addOnce(u"vault.example.test"_s, {HostAnswer::Kind::TryAgain, {}, u"Temporary failure in name resolution"_s});
    names.add(u"vault.example.test"_s, u"127.0.0.1"_s);
    LocalHttpServer vault;
    vault.setDefaultResponse(LocalHttpServer::Response().withBody(R"({"results":[]})"));
    const QString address = u"http://vault.example.test:%1/api/"_s.arg(vault.port());
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    const auto visit = [&](int page) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center()); };
    visit(3);
    EXPECT_EQ(window->Message_Text,
              u"Could not reach the vault server "_s + address +
                  u": the host name vault.example.test could not be looked up for now: the name server could not be "
                  "reached or could not answer (the network may not be up yet)"_s);
    EXPECT_TRUE(named<QLabel>("Messages_LabelText")->isVisible());
    EXPECT_EQ(vault.requestCount(), 0);
    EXPECT_FALSE(window->bSP_NWN2_ListLoaded);

    visit(0);
    visit(3);
    EXPECT_EQ(names.questions, 2);
    EXPECT_EQ(vault.requestCount(), 1);
    EXPECT_TRUE(window->bSP_NWN2_ListLoaded);
    EXPECT_FALSE(named<QLabel>("Messages_LabelText")->isVisible());
}

// An update the vault refuses with 200 (an answer that names an error, or
// one that is no JSON) is told in the project window opened by Edit as a
// save's refusal, never "Saved To Public API"; one that names no error (an
// empty body, a bare success) is saved, as its status says.
TEST_F(WyrmgateBrowser, AnUpdateTheVaultRefusesIsToldInTheProjectWindow)
{
    LocalHttpServer vault;
    QByteArray saveAnswer;
    vault.setHandler([&](const LocalHttpServer::Request& request) {
        const auto json = [](const QByteArray& body) {
            return LocalHttpServer::Response().withHeader("Content-Type", "application/json").withBody(body);
        };
        if (request.target == "/api/project/module/nwn2/")
            return json(R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})");
        if (request.target == "/api/project/1234/")
            return json(R"({"results":[{"id":"1234","projectname":"Keep of Old","description":"A keep."}]})");
        return json(saveAnswer);
    });
    const QString address = vault.url(u"/api/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, address);
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"me"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    registerVaultWindowClasses();
    AppStartup::installProjectHandOff();
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    QList<QPointer<DocumentWindow>> documents;
    const auto restore = qScopeGuard([&] {
        for (const QPointer<DocumentWindow>& document : std::as_const(documents)) {
            if (document)
                document->SetDocumentEdited(false);
            delete document.data();
        }
        registerDocumentWindowClasses();
        Wyrmgate::setProjectHandOff({});
        App::kestinPreferences().AuthenticationFieldLoginAPI(QString());
        App::kestinPreferences().AuthenticationFieldPasswordAPI(QString());
    });
    const QString notSaved = u"The project was not saved to the public API. The vault server "_s + address +
                             u" refused the save: database unavailable."_s;
    const struct {
        const char* name;
        QByteArray answer;
        QString told;
    } cases[] = {
        {"an error object", R"({"error":"database unavailable"})", notSaved},
        {"an error in its results", R"({"results":{"error":"database unavailable"}})", notSaved},
        {"a page", "<html><title>Maintenance</title></html>",
         u"The project was not saved to the public API. The vault server "_s + address +
             u" answered the save with something that is not the vault's answer."_s},
        {"an error in a results array", R"({"results":[{"error":"database unavailable"}]})", notSaved},
        {"an empty body", "", u"Saved To Public API"_s},
        {"a bare success", R"({"success":true})", u"Saved To Public API"_s},
        {"its results", R"({"results":[]})", u"Saved To Public API"_s},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(sp->ListCount(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveAnswer = c.answer;
        dialogs.reset();
        QTest::mouseClick(sp->viewport(), Qt::LeftButton, {}, sp->visualRect(sp->model()->index(0, 1)).center());
        QTest::mouseClick(named<QPushButton>("Button_SelectedEdit"), Qt::LeftButton);
        QPointer<WindDocPRJ> opened = qobject_cast<WindDocPRJ*>(DocumentController::CurrentDocument());
        ASSERT_TRUE(opened);
        documents.append(opened.data());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.data()));
        auto* save = opened->findChild<QPushButton*>(u"BTNSaveToAPI"_s);
        ASSERT_TRUE(save && save->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(vault.requests().last().method, "POST");
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.first().text, c.told);
    }
}

// The entry's fetch waits in an event loop that keeps the window answering:
// a slow answer for a row the user left must not replace the later choice,
// nor move the current row back to it.
TEST_F(WyrmgateBrowser, OnlyTheLatestSelectedVaultEntryIsShown)
{
    LocalHttpServer vault;
    vault.setHandler([](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/")
            return LocalHttpServer::Response().withBody(
                R"({"results":[{"id":"1","projectname":"Aaa"},{"id":"2","projectname":"Bbb"}]})");
        if (request.target == "/api/project/1/")
            return LocalHttpServer::Response()
                .withBody(R"({"results":[{"id":"1","projectname":"Aaa","description":"slow A"}]})")
                .withDelay(800);
        return LocalHttpServer::Response().withBody(
            R"({"results":[{"id":"2","projectname":"Bbb","description":"quick B"}]})");
    });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    DocumentController::setWindowFactory(DocumentController::WindowKind::VaultProject,
                                         [](DocumentController::WindowKind) -> DocumentWindow* {
        return new WindDocPlaceholder(u"Vault project"_s);
    });
    std::shared_ptr<ProjectItem> edited;
    QPointer<DocumentWindow> opened;
    Wyrmgate::setProjectHandOff([&](DocumentWindow* document, const std::shared_ptr<ProjectItem>& project) {
        edited = project;
        opened = document;
        return false;
    });
    const auto restore = qScopeGuard([&] {
        delete opened.data();
        registerDocumentWindowClasses();
        Wyrmgate::setProjectHandOff({});
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(sp->ListCount(), 2);
    const int rowA = sp->Cell(0, 0) == u"1"_s ? 0 : 1;
    const int rowB = 1 - rowA;
    const auto click = [sp](int row) {
        QTest::mouseClick(sp->viewport(), Qt::LeftButton, {}, sp->visualRect(sp->model()->index(row, 1)).center());
    };
    const auto asked = [&vault](const QByteArray& target) {
        for (const LocalHttpServer::Request& r : vault.requests())
            if (r.target == target)
                return true;
        return false;
    };
    test::actPartWay(context, [&] { return asked("/api/project/1/"); }, 0, [&] { click(rowB); });
    click(rowA);
    EXPECT_TRUE(asked("/api/project/2/"));
    EXPECT_EQ(window->Selected_Address, u"SP:NWN2:2"_s);
    EXPECT_EQ(window->Selected_Description, u"quick B"_s);
    EXPECT_EQ(sp->currentIndex().row(), rowB);
    EXPECT_FALSE(window->Message_Shown);

    QTest::mouseClick(named<QPushButton>("Button_SelectedEdit"), Qt::LeftButton);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Id(), 2);
}

// A category chosen while a selected entry still loads is the later choice:
// the entry's answer, when it comes, neither takes the panel (description,
// Edit) nor joins the new category's list. The entry's answer is held until
// the category is chosen inside its wait, so the order is the user's.
TEST_F(WyrmgateBrowser, ACategoryChosenWhileAnEntryLoadsDropsTheEntry)
{
    LocalHttpServer vault;
    QSemaphore chosen;
    std::atomic<bool> held = false;  // the server holds the entry's answer: the selection waits
    vault.setHandler([&chosen, &held](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/")
            return LocalHttpServer::Response().withBody(R"({"results":[{"id":"1","projectname":"Aaa"}]})");
        if (request.target == "/api/project/hakpak/nwn2/")
            return LocalHttpServer::Response().withBody(R"({"results":[{"id":"5","projectname":"Hak Five"}]})");
        if (request.target == "/api/project/5/")
            return LocalHttpServer::Response().withBody(
                R"({"results":[{"id":"5","projectname":"Hak Five","description":"the later entry"}]})");
        if (request.target == "/api/project/1/") {
            held = true;
            (void)chosen.tryAcquire(1, 5000);
            return LocalHttpServer::Response().withBody(
                R"({"results":[{"id":"1","projectname":"Aaa","description":"the earlier entry"}]})");
        }
        return LocalHttpServer::Response().withStatus(404, "Not Found");
    });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    ListBox* sp = list("ListboxSPList");
    ASSERT_EQ(column(sp, 1), QStringList{u"Aaa"_s});
    auto* popup = named<QComboBox>("Popup_downloadselect");
    const auto asked = [&vault](const QByteArray& target) {
        for (const LocalHttpServer::Request& r : vault.requests())
            if (r.target == target)
                return true;
        return false;
    };
    test::actPartWay(context, [&] { return held.load(); }, 0, [&] {
        chosen.release();
        popup->setCurrentIndex(popup->findText(u"Hakpak"_s));
    });
    QTest::mouseClick(sp->viewport(), Qt::LeftButton, {}, sp->visualRect(sp->model()->index(0, 1)).center());
    ASSERT_TRUE(asked("/api/project/hakpak/nwn2/"));
    EXPECT_EQ(column(sp, 1), QStringList{u"Hak Five"_s});
    EXPECT_TRUE(window->bSP_NWN2_ListLoaded);
    EXPECT_NE(window->Selected_Address, u"SP:NWN2:1"_s);
    EXPECT_NE(window->Selected_Description, u"the earlier entry"_s);
    EXPECT_FALSE(named<QPushButton>("Button_SelectedEdit")->isVisible());
    EXPECT_FALSE(named<QWidget>("Groupbox_SelectedModule_Rect")->isVisible());
    ASSERT_TRUE(window->oVaultApi);
    EXPECT_EQ(window->oVaultApi->getProjectItemCount(), 1);
    EXPECT_FALSE(window->oVaultApi->getProjectItem(u"1"_s, false));

    // The new category's entry loads and shows as ever.
    QTest::mouseClick(sp->viewport(), Qt::LeftButton, {}, sp->visualRect(sp->model()->index(0, 1)).center());
    EXPECT_EQ(window->Selected_Address, u"SP:NWN2:5"_s);
    EXPECT_EQ(window->Selected_Description, u"the later entry"_s);
}

// A category or game chosen while the vault list loads (the load under way
// takes the call) is the later choice: the earlier answer is dropped and
// the list shows what is chosen now, marked loaded for that game only.
TEST_F(WyrmgateBrowser, AChoiceMadeWhileTheVaultListLoadsIsTheOneListed)
{
    LocalHttpServer vault;
    QSemaphore chosen;
    std::atomic<bool> held = false;  // the server holds the listing: the load waits
    vault.setHandler([&chosen, &held](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/") {
            held = true;
            (void)chosen.tryAcquire(1, 5000);
            return LocalHttpServer::Response().withBody(R"({"results":[{"id":"1","projectname":"Module Two"}]})");
        }
        if (request.target == "/api/project/hakpak/nwn2/")
            return LocalHttpServer::Response().withBody(R"({"results":[{"id":"5","projectname":"Hak Two"}]})");
        if (request.target == "/api/project/module/nwn1/")
            return LocalHttpServer::Response().withBody(R"({"results":[{"id":"7","projectname":"Module One"}]})");
        return LocalHttpServer::Response().withStatus(404, "Not Found");
    });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    auto* popup = named<QComboBox>("Popup_downloadselect");
    const struct {
        const char* name;
        std::function<void()> choose;
        QStringList rows;
        bool nwn1;
    } cases[] = {
        {"a category", [&] { popup->setCurrentIndex(popup->findText(u"Hakpak"_s)); }, {u"Hak Two"_s}, false},
        {"the other game", [&] { chooseGame(0); }, {u"Module One"_s}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App::kestinPreferences().GameDownloadSelect(u"NWN2"_s, u"Module"_s);
        chooseGame(1);
        named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(0);
        window->bSP_NWN1_ListLoaded = false;
        window->bSP_NWN2_ListLoaded = false;
        held = false;
        test::actPartWay(context, [&] { return held.load(); }, 0, [&] {
            chosen.release();
            c.choose();
        });
        named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
        EXPECT_EQ(column(list("ListboxSPList"), 1), c.rows);
        EXPECT_EQ(window->bSP_NWN1_ListLoaded, c.nwn1);
        EXPECT_EQ(window->bSP_NWN2_ListLoaded, !c.nwn1);
        EXPECT_FALSE(window->Message_Shown);
    }
}

// The same on the Multiplayer page: a filter or category chosen while the
// server list loads is listed, not the earlier choice's servers.
TEST_F(WyrmgateBrowser, AFilterChosenWhileTheServerListLoadsIsTheOneListed)
{
    LocalHttpServer master;
    QSemaphore chosen;
    std::atomic<bool> held = false;  // the server holds the full list: the load waits
    ServiceAddresses::setOverride(ServiceAddress::MasterServer, u"127.0.0.1:%1"_s.arg(master.port()));
    const QString ns = CorvaneShell::serviceBase();
    master.setHandler([&chosen, &held, ns](const LocalHttpServer::Request& request) {
        const bool full = request.body.contains("GetOnlineServerList");
        if (full) {
            held = true;
            (void)chosen.tryAcquire(1, 5000);
        }
        const QList<MasterServerStandIn::GameServer> servers = {
            full ? server(u"10.0.0.1:5121"_s, u"Everyone"_s, u"2"_s) : server(u"10.0.0.9:5121"_s, u"Roleplay"_s, u"5"_s, u"3"_s)};
        return LocalHttpServer::Response()
            .withHeader("Content-Type", "text/xml; charset=utf-8")
            .withBody(MasterServerStandIn::listingAnswer(
                ns, full ? u"GetOnlineServerList"_s : u"LookupServerByGameType"_s, servers));
    });
    App::kestinPreferences().GameMPFilterSelect(NeverwinterFunctions::GetSelectedNWNGameVersion(), u"Full"_s);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    auto* filter = named<QComboBox>("Popup_filterselect");
    ASSERT_EQ(filter->currentText(), u"Full"_s);
    test::actPartWay(context, [&] { return held.load(); }, 0, [&] {
        chosen.release();
        filter->setCurrentIndex(filter->findText(u"Category"_s));
    });
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    ASSERT_EQ(master.requestCount(), 2);
    EXPECT_TRUE(master.requests().last().body.contains("LookupServerByGameType"));
    EXPECT_EQ(column(list("ListboxMPList"), 1), QStringList{u"Roleplay"_s});
    EXPECT_EQ(named<QLabel>("LabelTotalPlayers")->text(), u"Total Players:5 on 1 listed servers"_s);
    EXPECT_TRUE(window->bMP_NWN2_ListLoaded);
}

// A listing row with null for a field (or a listing after a byte-order
// mark) shows whole: the null reads as the field absent, and the other rows
// and fields are listed.
TEST_F(WyrmgateBrowser, AVaultListingWithNullFieldsOrAByteOrderMarkShowsEveryEntry)
{
    LocalHttpServer vault;
    const QByteArray nulls =
        R"({"results":[{"id":"1","projectname":"Aaa","language":null,"flag":null,"properties":null,)"
        R"("downloads":null,"levelmin":null,"vaultrating":null},{"id":"2","projectname":"Bbb","flag":{"sp":null,)"
        R"("mp":true},"language":{"english":null},"downloads":{"0":null}}]})";
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"null fields", nulls},
        {"a byte-order mark", "\xEF\xBB\xBF" + nulls},
        {"a byte-order mark and blanks", "\xEF\xBB\xBF \r\n" + nulls},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    QTabBar* tabs = named<QTabWidget>("TabPanelGameBrowser")->tabBar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vault.enqueue(LocalHttpServer::Response().withHeader("Content-Type", "application/json").withBody(c.body));
        window->bSP_NWN2_ListLoaded = false;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
        ListBox* sp = list("ListboxSPList");
        EXPECT_EQ(column(sp, 1), (QStringList{u"Aaa"_s, u"Bbb"_s}));
        EXPECT_TRUE(window->bSP_NWN2_ListLoaded);
        EXPECT_FALSE(window->bLoadingSPList);
        EXPECT_FALSE(window->Message_Shown);
        ASSERT_EQ(sp->ListCount(), 2);
        EXPECT_FALSE(sp->CellCheck(0, 8));
        EXPECT_TRUE(sp->CellCheck(1, 8));
    }

    // A row whose field has the wrong shape hides only itself, and is told.
    vault.enqueue(LocalHttpServer::Response().withBody(
        R"({"results":[{"id":"1","projectname":"Aaa"},{"id":"2","projectname":"Bad","flag":"sp"},)"
        R"({"id":"3","projectname":"Ccc"}]})"));
    window->bSP_NWN2_ListLoaded = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    EXPECT_EQ(column(list("ListboxSPList"), 1), (QStringList{u"Aaa"_s, u"Ccc"_s}));
    EXPECT_TRUE(window->bSP_NWN2_ListLoaded);
    EXPECT_TRUE(window->Message_Shown);
    EXPECT_EQ(window->Message_Text.toStdString(),
              "1 entry of the vault listing could not be read and is not listed (entry 2: \"flag\" is not an object)");
}

// A listing the close stopped leaves its page to load again when the window
// is shown again on it, and the closed wait's notice is not shown in the new one.
TEST_F(WyrmgateBrowser, APageWhoseListingTheCloseStoppedLoadsAgainWhenShown)
{
    LocalHttpServer vault;
    vault.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response()
            .withBody(R"({"results":[{"id":"1234","projectname":"Keep of Old"}]})")
            .withDelay(800);
    });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, vault.url(u"/api/"_s).toString());
    const auto srv = server(u"10.0.0.1:5121"_s, u"Alpha"_s, u"3"_s);
    service.addServer(srv);
    const auto mpAnswer = [&] {
        return LocalHttpServer::Response()
            .withHeader("Content-Type", "text/xml; charset=utf-8")
            .withBody(MasterServerStandIn::listingAnswer(service.ns(), u"LookupServerByGameType"_s, {srv}));
    };
    service.enqueue(mpAnswer().withDelay(800));
    service.enqueue(mpAnswer());
    const struct {
        const char* name;
        int page;
        const char* list;
        std::function<qsizetype()> asked;
    } cases[] = {
        {"Download", 3, "ListboxSPList", [&] { return vault.requestCount(); }},
        {"Multiplayer", 2, "ListboxMPList", [&] { return service.requests().size(); }},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = c.asked();
        QObject partWay;
        test::actPartWay(partWay, [&] { return c.asked() > before; }, 100, [&] {
            window->close();
            QTimer::singleShot(20, window.data(), [&] { window->show(); });
        });
        named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(c.page);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list(c.list)->ListCount() == 1; }, 10000));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(c.asked(), before + 2);
        EXPECT_FALSE(window->Message_Text.contains(u"stopped"_s)) << window->Message_Text.toStdString();
        EXPECT_FALSE(window->Message_Text.contains(u"Could not reach"_s)) << window->Message_Text.toStdString();
    }

    // Closed and not shown again, the stop is told as one, not as a server out of reach.
    vault.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response().withBody(R"({"results":[]})").withDelay(800);
    });
    service.enqueue(mpAnswer().withDelay(800));
    const QString told[] = {
        u"The request to the vault server "_s + vault.url(u"/api/"_s).toString() + u" was stopped"_s,
        u"The request to the master server "_s + CorvaneShell::serviceBase() + u" was stopped"_s,
    };
    window->bSP_NWN2_ListLoaded = false;
    window->bMP_NWN2_ListLoaded = false;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        if (!window->isVisible()) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        }
        named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(0);
        const qsizetype before = cases[i].asked();
        QObject partWay;
        test::actPartWay(partWay, [&] { return cases[i].asked() > before; }, 100, [&] { window->close(); });
        named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(cases[i].page);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->Message_Text, told[i]);
    }
}

TEST_F(WyrmgateBrowser, AVaultRowWithoutItsProjectClearsTheEarlierListing)
{
    window->Selected_Address = u"PW:NWN2:10.0.0.5:5121"_s;
    window->Selected_GameType = u"NWN2"_s;
    window->Selected_URL = u"http://old"_s;
    ListBox* sp = list("ListboxSPList");
    sp->setColumnCount(11);
    sp->AddRow(QStringList{u"0"_s, u"Nameless"_s, {}, {}, {}, {}, {}, {}, {}, {}, u"NWN2"_s});
    sp->CellClick(0, 1, 1, 1);
    EXPECT_EQ(window->Selected_MapName, QString());  // cleared with the rest by the empty address
    EXPECT_EQ(window->Selected_Address, QString());
    EXPECT_EQ(window->Selected_URL, QString());
    EXPECT_TRUE(named("Groupbox_SelectedModule_Rect")->isHidden());

    // Edit with a module or server listing opens nothing.
    window->Selected_Address = u"MOD:NWN2:x"_s;
    window->EditSelectedListing();
    window->Selected_Address = u"SP:NWN2:77"_s;
    window->EditSelectedListing();  // no vault client yet
}

TEST_F(WyrmgateBrowser, ButtonsReachTheirWindowsByName)
{
    named<QPushButton>("BevelButton_DirectConnect")->click();
    named<QPushButton>("BevelButton_DirectConnect1")->click();
    named<QPushButton>("BevelButton18")->click();
    named<QPushButton>("BevelButton19")->click();
    EXPECT_EQ(shown, (QStringList{u"WindowDirectConnect"_s, u"WindowDirectConnect"_s, u"WindowNWNBuild"_s,
                                  u"WindowConfigureSystem"_s}));
    named<QPushButton>("BevelButton_UPNPTest")->click();
    named<QPushButton>("BevelButton_TestNWNCX1")->click();  // no key file on a Windows volume here: nothing
    named<QPushButton>("BevelButton_TestStorage2")->click();
    EXPECT_EQ(operations, (QStringList{u"UPnPTest"_s, u"TestNWNPing"_s}));
}

TEST_F(WyrmgateBrowser, PackageLoadingParsesTheChosenManifestAndCancelStillAdaptsThePanel)
{
    auto& dialogs = static_cast<ScriptedDialogService&>(Services::dialogs());
    dialogs.reset();
    KestinPreferences& prefs = App::kestinPreferences();
    prefs.KestinSetNWNLaunchAppName(u"NWN1"_s);
    named<QPushButton>("Bevel_testingpackageloading")->click();  // nothing scripted: cancelled
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.constFirst().kind, u"open"_s);
    EXPECT_EQ(prefs.KestinGetNWNLaunchAppName(), u"NWN2"_s);  // the panel was adapted to the chosen game

    dialogs.reset();
    dialogs.answer(QVariant(writeFile(u"broken.pkx"_s, "not a manifest \x01\xff")));
    named<QPushButton>("Bevel_testingpackageloading")->click();
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    dialogs.reset();
}

TEST_F(WyrmgateBrowser, TestButtonVisibility)
{
    const char* buttons[] = {"BevelButton_TestNWN1Update", "BevelButton_pingServer",   "BevelButton_UPNPTest",
                             "BevelButton_TestNWN1Update1", "BevelButton_TestNWN2CE",  "BevelButton_TestNWNCX",
                             "BevelButton_TestNWN2CE1",    "Bevel_testingpackageloading", "BevelButton_TestNWNCX1",
                             "BevelButton_TestStorage",    "BevelButton_TestStorage1", "BevelButton_gzip",
                             "BevelButton_TestStorage2"};
    struct Case {
        const char* name;
        std::optional<bool> development;
        const char* login;
        const char* logins;
        int visible;  ///< how many buttons show
    };
    const Case cases[] = {
        {"delivered, no list", false, "bob", "", 0},
        {"delivered, login listed in another case", false, "BOB", "alice, bob", 1},
        {"delivered, empty login", false, "", "bob", 0},
        {"development", true, "", "", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wyrmgate::setDevelopmentBuildForTesting(c.development);
        KestinPreferences& prefs = App::kestinPreferences();
        prefs.AuthenticationFieldLoginVault(QString::fromLatin1(c.login));
        prefs.SetStringValue(u"ContactScraperLogins"_s, QString::fromLatin1(c.logins));
        Wyrmgate other;
        other.Timer1()->stop();
        other.Event_Open();
        int visible = 0;
        for (const char* name : buttons)
            visible += other.findChild<QWidget*>(QString::fromLatin1(name))->isHidden() ? 0 : 1;
        EXPECT_EQ(visible, c.visible);
        if (c.visible == 1) {
            EXPECT_FALSE(other.findChild<QWidget*>(u"BevelButton_TestStorage1"_s)->isHidden());
        }
    }
}

// A listing arrives over plain HTTP: an address with shell characters is
// selected as it came, but never reaches the game's arguments.
TEST_F(WyrmgateBrowser, HostileListingAddressNeverReachesTheGame)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    const QString macOS = u"Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/Contents/MacOS/"_s;
    installFakeProgram(macOS + u"Neverwinter Nights 2"_s);
    service.addServer(server(u"1.2.3.4;touch pwned:5121"_s, u"Evil"_s, u"1"_s));
    service.addServer(server(u"5.6.7.8:51$(id)"_s, u"Evil too"_s, u"1"_s));
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(2);
    ListBox* mp = list("ListboxMPList");
    ASSERT_EQ(mp->ListCount(), 2);
    named<QCheckBox>("Checkbox_ClientExtender")->setChecked(false);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        mp->CellClick(row, 1, 1, 1);
        EXPECT_TRUE(window->Selected_Address.startsWith(u"PW:NWN2:"_s));
        named<QPushButton>("Bevel_StartSelectedGame")->setEnabled(true);
        named<QPushButton>("Bevel_StartSelectedGame")->click();
    }
    EXPECT_LE(runner.requests().size(), 2);
    for (const ProcessRequest& request : runner.requests()) {
        EXPECT_FALSE(request.arguments.contains(u"+connect"_s)) << request.arguments.join(u' ').toStdString();
        for (const QString& argument : request.arguments) {
            EXPECT_FALSE(argument.contains(u';'));
            EXPECT_FALSE(argument.contains(u'$'));
        }
    }
}

TEST_F(WyrmgateBrowser, OpenEventRefillsTheModulePopup)
{
    // The popup lists the modules of the second game's own folder.
    for (const char* file : {"Alpha.mod", "Beta.mod"})
        writeFile(u"Applications/Neverwinter Nights 2/Modules/"_s + QString::fromLatin1(file), "x");
    App::kestinPreferences().KestinSetNWNLaunchModule(u"Beta"_s);
    window->Event_Open();
    QComboBox* popup = named<QComboBox>("ModulePopupMenu");
    EXPECT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->currentText(), u"Beta"_s);
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchModule(), u"Beta"_s);
}

} // namespace wg
