// The direct-connect window driven headless against stand-ins on 127.0.0.1
// only: game servers are UdpResponders, the master server is the SOAP
// stand-in, the public-address query a LocalHttpServer, and host names come
// from a made-up resolver. The clock sleeps 1 ms for every 5 ms it counts, so
// silent servers time out quickly while real replies still arrive.
#include "browser/gui/WindowDirectConnect.h"

#include "games/NeverwinterFunctions.h"
#include "platform/Clock.h"
#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/MasterServerStandIn.h"
#include "support/ScriptedDialogService.h"
#include "support/ShownToolTip.h"
#include "support/TempRoot.h"
#include "support/UdpResponder.h"
#include "support/VirtualDisplay.h"
#include "support/Screenshots.h"
#include "web/DNSModule.h"
#include "web/WebTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

namespace wg {
namespace {

using namespace Qt::StringLiterals;

class QuickClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addMSecs(m_ms); }
    qint64 ticks() const override { return m_ms * 60 / 1000; }
    qint64 milliseconds() const override { return m_ms; }
    void sleep(std::chrono::milliseconds duration) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_ms += duration.count();
        if (m_action && m_ms >= m_actAt)
            actNow();
    }
    // The user acts once this clock reaches `ms`: from inside whatever wait
    // the program runs then, as events the user makes meanwhile are handled.
    void actAt(qint64 ms, std::function<void()> action)
    {
        m_actAt = ms;
        m_action = std::move(action);
    }
    // The action, now, when no wait reached its moment.
    void actNow()
    {
        if (const std::function<void()> action = std::exchange(m_action, nullptr))
            action();
    }
    qint64 m_ms = 0;
    qint64 m_actAt = 0;
    std::function<void()> m_action;
};

class MapResolver final : public HostResolver {
public:
    HostAnswer lookup(const QString& host) override
    {
        ++asked;
        if (host == "localhost"_L1 || host.startsWith("127."_L1) || host.startsWith("192.168."_L1))
            return HostAnswer::of(host == "localhost"_L1 ? u"127.0.0.1"_s : host);
        return HostAnswer::of(names.value(host.toLower()));
    }
    QMap<QString, QString> names;
    int asked = 0;
};

QByteArray bytes(const QString& text)
{
    return text.toUtf8();
}

// The ways a user closes the window: its Close button, Escape, and the title
// bar's close (the window manager's close request).
struct CloseWay {
    const char* name;
    std::function<void(WindowDirectConnect*)> close;
};
QList<CloseWay> closeWays()
{
    return {
        {"Close", [](WindowDirectConnect* window) {
             QTest::mouseClick(window->findChild<QPushButton*>(u"Bevel_Close"_s), Qt::LeftButton);
         }},
        {"Escape", [](WindowDirectConnect* window) {
             QTest::keyClick(window->findChild<QLineEdit*>(u"TextField_IP"_s), Qt::Key_Escape);
         }},
        {"title bar", [](WindowDirectConnect* window) {
             QCloseEvent request;
             QCoreApplication::sendEvent(window->windowHandle(), &request);
         }},
    };
}

class WindowDirectConnectTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
        Services::setClock(&clock);
        DNSModule::ResetDNSCache();
        DNSModule::setResolver(&resolver);
        resolver.names.insert(u"gameserver.test"_s, u"127.0.0.1"_s);
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, publicIp.url(u"/"_s).toString());
        publicIp.setDefaultResponse(LocalHttpServer::Response().withBody("203.0.113.7\n"));
        prefs().NetworkGlobalTimeout(1);
        WindowDirectConnect::setMainWindowLink({
            [this](const WindowDirectConnect::SelectedListing& listing) {
                calls.append(u"take "_s + listing.Selected_Address + u" "_s + listing.Selected_GameType + u" "_s +
                             listing.Selected_ServerName);
            },
            [this] { calls.append(u"game "_s + prefs().KestinGetNWNLaunchAppName()); },
            [this](bool with) { calls.append(with ? u"StartGame true"_s : u"StartGame false"_s); },
            [this](bool with) { calls.append(with ? u"StartGameDM true"_s : u"StartGameDM false"_s); },
        });
    }
    void TearDown() override
    {
        delete m_window.data();
        WindowDirectConnect::setMainWindowLink({});
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, QString());
        DNSModule::setResolver(nullptr);
        DNSModule::ResetDNSCache();
        Services::setClock(nullptr);
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }

    static KestinPreferences& prefs() { return App::kestinPreferences(); }

    // A game server of the second game (build 1765) answering these pairs too.
    static void answerAs(UdpResponder& server, QList<std::pair<QByteArray, QByteArray>> extra = {},
                         const QByteArray& build = "1765")
    {
        QList<std::pair<QByteArray, QByteArray>> pairs = {{"hostname", "Harbour Keep"}};
        if (!build.isEmpty())
            pairs.append({"BuildNumber", build});
        pairs.append(extra);
        server.setResponder(UdpResponder::gameSpyStatus(pairs));
    }

    WindowDirectConnect* open(const QString& ip = QString(), const QString& port = QString())
    {
        prefs().DirectConnectIP(ip);
        prefs().DirectConnectPort(port);
        m_window = new WindowDirectConnect();
        m_pings = std::make_unique<QSignalSpy>(m_window.data(), &WindowDirectConnect::pingFinished);
        m_window->show();
        QApplication::processEvents();
        // What the opening and the activation start runs once they are over.
        QCoreApplication::sendPostedEvents(m_window.data(), QEvent::MetaCall);
        return m_window.data();
    }
    template <class T> T* control(const char* name)
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    // The field loses the focus; what that starts runs once the event is over.
    void leave(const char* field)
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(control<QLineEdit>(field), &out);
        QCoreApplication::sendPostedEvents(m_window.data(), QEvent::MetaCall);
    }
    bool activate()
    {
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.data());
    }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    qsizetype pings() const { return m_pings->size(); }
    QStringList soapActions() const
    {
        QStringList out;
        for (const LocalHttpServer::Request& request : master.requests())
            out.append(QString::fromLatin1(request.header("SOAPAction")).section(u'/', -1));
        return out;
    }
    bool expanded() { return m_window->height() == 400 && !control<QGroupBox>("ServerInfoShowBox")->isHidden(); }
    bool startEnabled()
    {
        return control<QPushButton>("Bevel_StartSelectedGame")->isEnabled() &&
               control<QPushButton>("Bevel_StartDMSelectedGame")->isEnabled();
    }

    QuickClock clock;
    MapResolver resolver;
    LocalHttpServer publicIp;
    MasterServerStandIn master;
    QStringList calls;
    QPointer<WindowDirectConnect> m_window;
    std::unique_ptr<QSignalSpy> m_pings;
};

TEST_F(WindowDirectConnectTest, FormHoldsTheControlsWithTheirBoundsAndCaptions)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), u"Direct Connect"_s);
    EXPECT_EQ(m_window->size(), QSize(619, 165));
    struct Row {
        const char* name;
        QRect bounds;
        const char* caption;
    };
    const Row rows[] = {
        {"StaticDataFolder11", {23, 31, 103, 15}, "Selected Game:"},
        {"AppNamePopupMenu", {136, 28, 96, 20}, nullptr},
        {"TextField_IP", {138, 60, 204, 22}, nullptr},
        {"TextField_Port", {139, 90, 87, 22}, nullptr},
        {"StaticDataFolder111", {23, 64, 103, 15}, "IP:"},
        {"StaticDataFolder1111", {23, 94, 103, 15}, "Port:"},
        {"Bevel_StartDMSelectedGame", {475, 70, 137, 42}, "DM"},
        {"Bevel_StartSelectedGame", {475, 9, 137, 54}, "Play"},
        {"Bevel_UsePublicIP", {238, 88, 111, 27}, "Use Public IP"},
        {"CheckBox_AddGamesToCentralTracker", {322, 16, 141, 40}, "Add Games I Join To Central Tracker"},
        {"Bevel_PingCurrentServer", {23, 130, 134, 27}, "Ping Current Server"},
        {"Bevel_Close", {496, 128, 111, 27}, "Close"},
        {"ServerInfoShowBox", {8, 169, 476, 221}, nullptr},
        {"Label_SelectedModuleServer", {14, 179, 308, 20}, nullptr},
        {"Label_SelectedMapName", {14, 203, 308, 20}, nullptr},
        {"Label_SelectedAddress", {14, 226, 308, 20}, nullptr},
        {"Label_Language", {329, 182, 147, 20}, nullptr},
        {"Label_Category", {328, 211, 147, 20}, nullptr},
        {"Label_Players", {329, 240, 147, 20}, nullptr},
        {"Label_Expansion", {329, 269, 147, 20}, nullptr},
        {"Label_SelectedDescription", {14, 249, 308, 133}, nullptr},
        {"Label_InTracker", {330, 298, 147, 20}, nullptr},
        {"ProgressWheel_PingCurrentServer", {162, 132, 26, 24}, nullptr},
        {"Bevel_UseLocalIP", {353, 88, 111, 27}, "Use Local IP"},
        {"Bevel_AddToTracker", {492, 312, 113, 41}, "Add To Tracker"},
        {"Bevel_AddClipboard", {314, 124, 170, 30}, "Clipboard to Tracker"},
        {"ProgressBar_Tracker", {186, 131, 120, 20}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = control<QWidget>(row.name);
        ASSERT_NE(widget, nullptr);
        const QRect inWindow(widget->mapTo(m_window.data(), QPoint(0, 0)), widget->size());
        EXPECT_EQ(inWindow, row.bounds);
        if (row.caption) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text().replace(u'\n', u' '); // a check box wraps only at a line break
            EXPECT_EQ(text, QString::fromLatin1(row.caption));
        }
    }
    auto* popup = control<QComboBox>("AppNamePopupMenu");
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->itemText(0), u"NWN1"_s);
    EXPECT_EQ(popup->itemText(1), u"NWN2"_s);
    EXPECT_TRUE(control<QWidget>("ProgressWheel_PingCurrentServer")->isHidden());
    EXPECT_TRUE(control<QWidget>("ProgressBar_Tracker")->isHidden());
    EXPECT_EQ(control<QProgressBar>("ProgressBar_Tracker")->maximum(), 100);
}

TEST_F(WindowDirectConnectTest, FirstOpeningWithoutAddressDoesNotPing)
{
    open();
    EXPECT_EQ(pings(), 0);
    EXPECT_EQ(control<QLineEdit>("TextField_IP")->text(), QString());
    EXPECT_EQ(m_window->height(), 165);
    EXPECT_FALSE(control<QPushButton>("Bevel_StartSelectedGame")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("Bevel_StartDMSelectedGame")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("Bevel_AddToTracker")->isEnabled());
    // The check box follows its default, ticked.
    EXPECT_TRUE(control<QCheckBox>("CheckBox_AddGamesToCentralTracker")->isChecked());
}

TEST_F(WindowDirectConnectTest, StoredAddressIsPingedOnceWithTimeOutOne)
{
    prefs().NetworkGlobalTimeout(5);
    UdpResponder server;
    server.enqueueNoAnswer();
    open(u"127.0.0.1"_s, QString::number(server.port()));
    EXPECT_EQ(pings(), 1);
    EXPECT_EQ(server.datagramCount(), 1);
    // One unit, not the setting's five: the wait ended just past 120 ticks.
    EXPECT_GT(clock.ticks(), 120);
    EXPECT_LT(clock.ticks(), 130);
    EXPECT_EQ(label("Label_SelectedAddress"), u"Address: 127.0.0.1:"_s + QString::number(server.port()));
    EXPECT_FALSE(expanded());
}

TEST_F(WindowDirectConnectTest, LeavingAFieldPingsOnlyAChangedAddress)
{
    UdpResponder server;
    answerAs(server);
    const QString port = QString::number(server.port());
    open(u"gameserver.test"_s, port);
    ASSERT_EQ(pings(), 1);
    EXPECT_TRUE(startEnabled());
    EXPECT_FALSE(expanded());

    leave("TextField_IP");
    EXPECT_EQ(pings(), 1);
    // Typing stores at once; a case-only change of the host is no change.
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    ip->clear();
    QTest::keyClicks(ip, u"GameServer.TEST"_s);
    EXPECT_EQ(prefs().DirectConnectIP(), u"GameServer.TEST"_s);
    leave("TextField_IP");
    EXPECT_EQ(pings(), 1);
    // Another port pings, collapsed.
    control<QLineEdit>("TextField_Port")->setText(u"1"_s + port.mid(1));
    EXPECT_EQ(prefs().DirectConnectPort(), u"1"_s + port.mid(1));
    control<QLineEdit>("TextField_Port")->setText(port);
    leave("TextField_Port");
    EXPECT_EQ(pings(), 1); // back to the pinged text: no ping
    control<QLineEdit>("TextField_Port")->setText(port + u"9"_s);
    leave("TextField_Port");
    EXPECT_EQ(pings(), 2);
}

TEST_F(WindowDirectConnectTest, HostAndPortInTheAddressFieldQueryThatPort)
{
    UdpResponder server;
    answerAs(server);
    const QString port = QString::number(server.port());
    open();
    control<QLineEdit>("TextField_IP")->setText(u"127.0.0.1:"_s + port);
    control<QLineEdit>("TextField_Port")->setText(u"5121"_s);
    leave("TextField_Port");
    ASSERT_EQ(pings(), 1);
    EXPECT_EQ(server.datagramCount(), 1);
    EXPECT_EQ(control<QLineEdit>("TextField_IP")->text(), u"127.0.0.1"_s);
    EXPECT_EQ(control<QLineEdit>("TextField_Port")->text(), port);
    EXPECT_EQ(prefs().DirectConnectIP(), u"127.0.0.1"_s);
    EXPECT_EQ(prefs().DirectConnectPort(), port);
    EXPECT_EQ(m_window->Checked_AddressAndPort, u"127.0.0.1:"_s + port + u":5121"_s);
    // The fields no longer match the pinged text: the next check pings again.
    m_window->CheckCurrentAddress(-1);
    EXPECT_EQ(pings(), 2);
    EXPECT_EQ(server.datagramCount(), 2);
}

TEST_F(WindowDirectConnectTest, FourEndStatesOfAPing)
{
    UdpResponder silent;
    silent.setResponder([](const QByteArray&) { return std::nullopt; });
    UdpResponder answering;
    answerAs(answering, {{"mapname", "The Docks"},
                         {"details", "A quiet port town"},
                         {"language", "1"},
                         {"gametype", "Roleplay"},
                         {"numplayers", "3"},
                         {"maxplayers", "8"},
                         {"expansions", "3"}});
    open();
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");

    // Empty address field.
    click("Bevel_PingCurrentServer");
    EXPECT_EQ(pings(), 1);
    EXPECT_FALSE(expanded());
    EXPECT_EQ(label("Label_SelectedAddress"), QString());
    EXPECT_EQ(m_window->Selected_PublicAddress, QString());

    // A name that does not resolve.
    ip->setText(u"nowhere.test"_s);
    click("Bevel_PingCurrentServer");
    EXPECT_EQ(label("Label_SelectedAddress"), QString());
    EXPECT_EQ(m_window->Selected_PublicAddress, QString());
    EXPECT_FALSE(startEnabled());
    EXPECT_EQ(port->text(), u"5121"_s);

    // A valid address that does not answer.
    ip->setText(u"127.0.0.1"_s);
    port->setText(QString::number(silent.port()));
    click("Bevel_PingCurrentServer");
    const QString silentAddress = u"127.0.0.1:"_s + QString::number(silent.port());
    EXPECT_EQ(label("Label_SelectedAddress"), u"Address: "_s + silentAddress);
    EXPECT_EQ(m_window->Selected_PublicAddress, silentAddress);
    EXPECT_EQ(m_window->Selected_Address, QString());
    EXPECT_EQ(label("Label_InTracker"), QString());
    EXPECT_FALSE(startEnabled());
    EXPECT_FALSE(expanded());

    // The server answers; the master server does not list it.
    port->setText(QString::number(answering.port()));
    click("Bevel_PingCurrentServer");
    const QString address = u"127.0.0.1:"_s + QString::number(answering.port());
    EXPECT_TRUE(expanded());
    EXPECT_TRUE(startEnabled());
    EXPECT_EQ(label("Label_SelectedAddress"), u"Address: "_s + address);
    EXPECT_EQ(label("Label_SelectedModuleServer"), u"Server: Harbour Keep"_s);
    EXPECT_EQ(label("Label_SelectedMapName"), u"Module: The Docks"_s);
    EXPECT_EQ(label("Label_SelectedDescription"), u"A quiet port town"_s);
    EXPECT_EQ(label("Label_Language"), u"Language: French"_s);
    EXPECT_EQ(label("Label_Category"), u"Category: Roleplay"_s);
    EXPECT_EQ(label("Label_Players"), u"Players: 3 out of 8"_s);
    EXPECT_EQ(label("Label_Expansion"), u"Expansions: MOTB SOZ"_s);
    EXPECT_EQ(label("Label_InTracker"), u"In Tracker: No"_s);
    EXPECT_TRUE(control<QPushButton>("Bevel_AddToTracker")->isEnabled());
    EXPECT_EQ(m_window->Selected_Address, u"PW:NWN2:"_s + address);
    EXPECT_EQ(m_window->Selected_GameType, u"NWN2"_s);
    EXPECT_FALSE(m_window->Selected_InTracker);
    EXPECT_EQ(control<QComboBox>("AppNamePopupMenu")->currentIndex(), 1);
    EXPECT_EQ(prefs().KestinGetNWNLaunchAppName(), u"NWN2"_s);
    EXPECT_TRUE(soapActions().contains(u"LookupServerByAddress"_s));
    EXPECT_TRUE(control<QWidget>("ProgressWheel_PingCurrentServer")->isHidden());

    // The expanded window as the user sees it: <build>/screenshots/WindowDirectConnect.png.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.data()));
    EXPECT_TRUE(test::saveScreenshot(*m_window, u"WindowDirectConnect"_s));
}

TEST_F(WindowDirectConnectTest, AFailedPingSaysWhyInTheCompactWindow)
{
    UdpResponder silent;
    silent.setResponder([](const QByteArray&) { return std::nullopt; });
    UdpResponder nameless;  // answers the status query, but with no host name in it
    nameless.setResponder(UdpResponder::gameSpyStatus({{"mapname", "The Docks"}, {"BuildNumber", "1765"}}));
    UdpResponder answering;
    answerAs(answering);
    open();
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    auto* why = control<QLabel>("Label_PingFailure");
    const auto at = [](const UdpResponder& server) { return u"127.0.0.1:"_s + QString::number(server.port()); };
    struct Case {
        const char* name;
        QString host;
        QString port;
        QString said;
    };
    const Case cases[] = {
        {"unknown name", u"nowhere.test"_s, QString(),
         u"Could not reach nowhere.test: the host name nowhere.test was not found"_s},
        {"silent", u"127.0.0.1"_s, QString::number(silent.port()),
         u"Could not reach "_s + at(silent) + u": no answer within 2 seconds"_s},
        {"no server name", u"127.0.0.1"_s, QString::number(nameless.port()),
         at(nameless) + u" answered, but not as a game server"_s},
        {"port past the last", u"127.0.0.1"_s, u"99999"_s,
         u"Port 99999 cannot be used: a port is a whole number from 1 to 65535"_s},
        {"port one past", u"127.0.0.1"_s, u"65536"_s,
         u"Port 65536 cannot be used: a port is a whole number from 1 to 65535"_s},
        {"port zero", u"127.0.0.1"_s, u"0"_s, u"Port 0 cannot be used: a port is a whole number from 1 to 65535"_s},
        {"port that looks like markup", u"127.0.0.1"_s, u"<i>1"_s,
         u"Port <i>1 cannot be used: a port is a whole number from 1 to 65535"_s},
        {"answering", u"127.0.0.1"_s, QString::number(answering.port()), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ip->setText(c.host);
        port->setText(c.port);
        click("Bevel_PingCurrentServer");
        EXPECT_EQ(why->text(), c.said);
        EXPECT_EQ(test::shownAsToolTip(why->toolTip()), c.said);
        EXPECT_EQ(startEnabled(), c.said.isEmpty());
        if (c.said.isEmpty())
            continue;
        // Said in the compact window the failure leaves, on one line that holds it.
        EXPECT_EQ(m_window->height(), 165);
        EXPECT_TRUE(why->isVisible());
        EXPECT_TRUE(m_window->rect().contains(QRect(why->mapTo(m_window.data(), QPoint(0, 0)), why->size())));
        EXPECT_LE(why->fontMetrics().horizontalAdvance(c.said), why->width());
        EXPECT_GE(why->height(), why->fontMetrics().height());
        if (c.port == QString::number(silent.port())) {
            EXPECT_TRUE(test::saveScreenshot(*m_window, u"WindowDirectConnect-PingFailure"_s));
        }
    }
    EXPECT_TRUE(expanded());

    // An empty address field pings nothing and says nothing.
    ip->clear();
    click("Bevel_PingCurrentServer");
    EXPECT_EQ(why->text(), QString());
}

// An IPv6 address typed in the address field is told, not cut at its colons:
// the field keeps what was typed, the port field is left alone, nothing is asked.
TEST_F(WindowDirectConnectTest, AnIPv6AddressIsToldAndKeptAsTyped)
{
    open();
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    auto* why = control<QLabel>("Label_PingFailure");
    for (const QString& typed : {u"::1"_s, u"[::1]:5121"_s, u"2001:db8::1"_s, u"fe80::1%eth0"_s}) {
        SCOPED_TRACE(typed.toStdString());
        ip->setText(typed);
        port->setText(u"5200"_s);
        click("Bevel_PingCurrentServer");
        const QString said = typed + u" is an IPv6 address: this window reaches IPv4 only"_s;
        EXPECT_EQ(why->text(), said);
        EXPECT_EQ(ip->text(), typed);
        EXPECT_EQ(port->text(), u"5200"_s);
        EXPECT_FALSE(startEnabled());
        EXPECT_TRUE(why->isVisible());
        EXPECT_LE(why->fontMetrics().horizontalAdvance(said), why->width());
    }
}

// Text that names no address the window can read is told with its reason and
// kept as typed, nothing looked up; an IPv4-mapped IPv6 address reaches the
// IPv4 server it names, the fields then showing that address and port.
TEST_F(WindowDirectConnectTest, TextThatIsNoAddressIsToldAndAMappedAddressIsPinged)
{
    UdpResponder answering;
    answerAs(answering);
    open();
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    auto* why = control<QLabel>("Label_PingFailure");
    FakeResolver names;
    const QString colons = u" is not an address this window can read: it holds more than one \":\" and is no IPv6 "
                           "address (write HOST or HOST:PORT)"_s;
    for (const QString& typed : {u"::ffff:127.0.0.1:5121"_s, u"2001:db8:0:0:0:0:0:1:5121"_s, u"2001:db8::1 5121"_s,
                                 u"::1]:5121"_s, u"::1::"_s}) {
        SCOPED_TRACE(typed.toStdString());
        ip->setText(typed);
        port->setText(u"5200"_s);
        click("Bevel_PingCurrentServer");
        EXPECT_EQ(test::shownAsToolTip(why->toolTip()), typed + colons);
        EXPECT_EQ(ip->text(), typed);
        EXPECT_EQ(port->text(), u"5200"_s);
        EXPECT_FALSE(startEnabled());
    }
    ip->setText(u"[127.0.0.1]:5121"_s);
    click("Bevel_PingCurrentServer");
    EXPECT_EQ(test::shownAsToolTip(why->toolTip()),
              u"[127.0.0.1]:5121 is not an address this window can read: brackets are written around an IPv6 "
              "address, and 127.0.0.1 is none (write HOST or HOST:PORT)"_s);
    EXPECT_EQ(ip->text(), u"[127.0.0.1]:5121"_s);
    EXPECT_EQ(names.questions, 0);

    const QString answeringPort = QString::number(answering.port());
    for (const QString& typed : {u"::ffff:127.0.0.1"_s, u"[::ffff:127.0.0.1]:"_s + answeringPort}) {
        SCOPED_TRACE(typed.toStdString());
        ip->setText(typed);
        port->setText(typed.startsWith(u'[') ? u"5200"_s : answeringPort);
        click("Bevel_PingCurrentServer");
        EXPECT_EQ(why->text(), QString());
        EXPECT_TRUE(startEnabled());
        EXPECT_EQ(ip->text(), u"127.0.0.1"_s);
        EXPECT_EQ(port->text(), answeringPort);
    }
}

// A ping that got no answer at the address a name gave forgets it, so the
// next ping asks the name again (the server may have moved); one answered
// keeps it.
TEST_F(WindowDirectConnectTest, AnAddressThatGaveNoAnswerIsAskedAgain)
{
    UdpResponder silent;
    silent.setResponder([](const QByteArray&) { return std::nullopt; });
    UdpResponder answering;
    answerAs(answering);
    open();
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    const QString host = u"game.example.test"_s;
    FakeResolver names;
    names.add(host, u"127.0.0.1"_s);
    ip->setText(host);
    port->setText(QString::number(silent.port()));
    click("Bevel_PingCurrentServer");
    EXPECT_FALSE(startEnabled());
    EXPECT_EQ(names.asked.count(host), 1);
    // Only the kept answer is asked: none is left.
    EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), QString());

    ip->setText(host);
    port->setText(QString::number(answering.port()));
    click("Bevel_PingCurrentServer");
    EXPECT_TRUE(startEnabled());
    EXPECT_EQ(names.asked.count(host), 2);
    EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), u"127.0.0.1"_s);
}

// An address whose lookup gave no address says why, in the words every
// request uses: a name server failing for now, a name with IPv6 addresses
// only or without any, a name that does not exist. The lookup is not kept:
// the next ping asks again and, once the name resolves, finds the server.
TEST_F(WindowDirectConnectTest, ALookupThatGaveNoAddressSaysWhyAndIsAskedAgain)
{
    using Kind = HostAnswer::Kind;
    UdpResponder answering;
    answerAs(answering);
    open();
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    auto* why = control<QLabel>("Label_PingFailure");
    struct Case {
        const char* name;
        HostAnswer answer;
        QString said;
    };
    const Case cases[] = {
        {"failing for now", {Kind::TryAgain, {}, u"Temporary failure in name resolution"_s, {}},
         u"Could not reach game.example.test: the host name game.example.test could not be looked up for now: the "
         "name server could not be reached or could not answer (the network may not be up yet)"_s},
        {"IPv6 addresses only", {Kind::OnlyIPv6, {}, {}, {}},
         u"Could not reach game.example.test: the host name game.example.test has no IPv4 address, only IPv6 "
         "addresses, which this client does not connect to"_s},
        {"no address", {Kind::NoAddress, {}, {}, {}},
         u"Could not reach game.example.test: the host name game.example.test has no IPv4 address: the name server "
         "knows the name but gives no address for it"_s},
        {"other failure", {Kind::Failed, {}, u"Non-recoverable failure in name resolution"_s, {}},
         u"Could not reach game.example.test: the host name game.example.test could not be looked up "
         "(Non-recoverable failure in name resolution)"_s},
        {"no such name", {}, u"Could not reach game.example.test: the host name game.example.test was not found"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.addOnce(u"game.example.test"_s, c.answer);
        names.add(u"game.example.test"_s, u"127.0.0.1"_s);
        ip->setText(u"game.example.test"_s);
        port->setText(QString::number(answering.port()));
        click("Bevel_PingCurrentServer");
        // Said whole in the tooltip, on one line of the compact window.
        EXPECT_EQ(test::shownAsToolTip(why->toolTip()), c.said);
        EXPECT_LE(why->fontMetrics().horizontalAdvance(why->text()), why->width());
        EXPECT_FALSE(why->text().isEmpty());
        EXPECT_FALSE(startEnabled());
        EXPECT_EQ(m_window->height(), 165);

        ip->setText(u"game.example.test"_s);
        click("Bevel_PingCurrentServer");
        EXPECT_EQ(why->text(), QString());
        EXPECT_TRUE(startEnabled());
        EXPECT_EQ(names.asked.count(u"game.example.test"_s), 2);
    }
}

TEST_F(WindowDirectConnectTest, ListedServerAndTheDescriptionRule)
{
    UdpResponder server;
    answerAs(server, {{"details", "Short"}, {"language", "7"}, {"numplayers", "2"}}, "8109");
    const QString address = u"127.0.0.1:"_s + QString::number(server.port());
    struct Case {
        QString master;
        QString shown;
    };
    const Case cases[] = {
        {u"A much longer description from the listing"_s, u"A much longer description from the listing"_s},
        {u"Longer, but \uFFFD damaged"_s, u"Short"_s},
        {u"Tiny"_s, u"Short"_s},
        // Five characters, ten bytes: longer in bytes.
        {u"\u00e9\u00e9\u00e9\u00e9\u00e9"_s, u"\u00e9\u00e9\u00e9\u00e9\u00e9"_s},
    };
    open();
    control<QLineEdit>("TextField_IP")->setText(address);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master.toStdString());
        master.clearServers();
        master.addServer(MasterServerStandIn::server(address, u"NWN1"_s, u"Harbour Keep"_s, u"Docks"_s)
                             .set(u"ServerDescription"_s, c.master));
        click("Bevel_PingCurrentServer");
        EXPECT_EQ(label("Label_InTracker"), u"In Tracker: Yes"_s);
        EXPECT_FALSE(control<QPushButton>("Bevel_AddToTracker")->isEnabled());
        EXPECT_TRUE(m_window->Selected_InTracker);
        EXPECT_EQ(label("Label_SelectedDescription"), c.shown);
        EXPECT_EQ(m_window->Selected_Description, u"Short"_s);
        EXPECT_EQ(label("Label_Language"), u"Language: "_s);
        EXPECT_EQ(label("Label_Players"), QString()); // no maxplayers
        EXPECT_EQ(m_window->Selected_Address, u"PW:NWN1:"_s + address);
        EXPECT_EQ(control<QComboBox>("AppNamePopupMenu")->currentIndex(), 0);
        EXPECT_EQ(prefs().KestinGetNWNLaunchAppName(), u"NWN1"_s);
        EXPECT_EQ(NeverwinterFunctions::GetSelectedNWNGameVersion(), u"NWN1"_s);
    }
}

TEST_F(WindowDirectConnectTest, SilentOrBrokenMasterServerMeansNotTracked)
{
    UdpResponder server;
    answerAs(server);
    open();
    control<QLineEdit>("TextField_IP")->setText(u"127.0.0.1:"_s + QString::number(server.port()));
    // Dropped, an error page, a cut-off envelope, and a server that stays
    // silent past the one-second time-out.
    const QByteArray answers[] = {QByteArray(), "<html>Service unavailable</html>", "<s:Envelope><s:Body>", "stall"};
    for (const QByteArray& answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        if (answer.isEmpty())
            master.enqueue(LocalHttpServer::Response().dropped());
        else if (answer == "stall")
            master.enqueue(LocalHttpServer::Response().withDelay(4000));
        else
            master.enqueueBody(answer);
        click("Bevel_PingCurrentServer");
        EXPECT_EQ(label("Label_InTracker"), u"In Tracker: No"_s);
        EXPECT_TRUE(control<QPushButton>("Bevel_AddToTracker")->isEnabled());
        EXPECT_TRUE(startEnabled());
        EXPECT_TRUE(control<QWidget>("ProgressWheel_PingCurrentServer")->isHidden());
    }
}

TEST_F(WindowDirectConnectTest, ReplyWithoutGameProductHasAnEmptyGameField)
{
    UdpResponder server;
    answerAs(server, {{"expansions", "3"}}, QByteArray());
    const QString address = u"127.0.0.1:"_s + QString::number(server.port());
    open(u"127.0.0.1"_s, QString::number(server.port()));
    EXPECT_EQ(m_window->Selected_Address, u"PW::"_s + address);
    EXPECT_EQ(m_window->Selected_GameType, QString());
    EXPECT_EQ(label("Label_Expansion"), u"Expansions: 3"_s);
    EXPECT_TRUE(startEnabled());
    ASSERT_TRUE(soapActions().contains(u"LookupServerByAddress"_s));
    // Nothing to register under: neither the button nor a start asks.
    click("Bevel_AddToTracker");
    click("Bevel_StartSelectedGame");
    EXPECT_FALSE(soapActions().contains(u"RegisterPendingServers"_s));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_EQ(calls,
              (QStringList{u"take PW::"_s + address + u"  Harbour Keep"_s, u"game NWN2"_s, u"StartGame true"_s}));
}

TEST_F(WindowDirectConnectTest, PublicAndLocalAddressButtons)
{
    // (The private-to-public step of the ping is DirectConnect.trackerAddress,
    // tested on its own: a datagram to 192.168.1.20 would leave this machine.)
    publicIp.setDefaultResponse(LocalHttpServer::Response().withBody("203.0.113.7\r\n"));
    open();
    control<QLineEdit>("TextField_IP")->setText(u"127.0.0.1"_s);
    UdpResponder server;
    control<QLineEdit>("TextField_Port")->setText(QString::number(server.port()));
    // An HTML page is no public address: the field is emptied, the port kept.
    publicIp.setDefaultResponse(LocalHttpServer::Response().withBody("<html><body>Service down</body></html>"));
    click("Bevel_UsePublicIP");
    EXPECT_EQ(control<QLineEdit>("TextField_IP")->text(), QString());
    EXPECT_EQ(control<QLineEdit>("TextField_Port")->text(), QString::number(server.port()));
    publicIp.setDefaultResponse(LocalHttpServer::Response().withBody("203.0.113.7\r\n"));
    control<QLineEdit>("TextField_Port")->clear();
    click("Bevel_UsePublicIP");
    EXPECT_EQ(control<QLineEdit>("TextField_IP")->text(), u"203.0.113.7"_s);
    EXPECT_EQ(control<QLineEdit>("TextField_Port")->text(), u"5121"_s);
    EXPECT_EQ(prefs().DirectConnectIP(), u"203.0.113.7"_s);
    EXPECT_EQ(prefs().DirectConnectPort(), u"5121"_s);
    control<QLineEdit>("TextField_Port")->setText(u"5200"_s);
    click("Bevel_UseLocalIP");
    EXPECT_EQ(control<QLineEdit>("TextField_IP")->text(), u"127.0.0.1"_s);
    EXPECT_EQ(control<QLineEdit>("TextField_Port")->text(), u"5200"_s);
    EXPECT_EQ(pings(), 0); // neither button pings
}

// A port the program filled in is selected when the user clicks into it, so
// typed digits replace it; a port the user typed is edited where clicked.
TEST_F(WindowDirectConnectTest, TypingIntoAFilledPortReplacesIt)
{
    const auto activate = [this] {
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.data());
    };
    open();
    ASSERT_TRUE(activate());
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    port->clear();
    click("Bevel_UseLocalIP");
    ASSERT_EQ(port->text(), u"5121"_s);
    QTest::mouseClick(port, Qt::LeftButton, {}, port->rect().center());
    QTest::keyClicks(port, u"5200"_s);
    EXPECT_EQ(port->text(), u"5200"_s);
    EXPECT_EQ(prefs().DirectConnectPort(), u"5200"_s);

    // The user's own text: the click places the cursor, and typing adds to it.
    control<QLineEdit>("TextField_IP")->setFocus();
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(port->width() - 4, port->height() / 2));
    QTest::keyClick(port, Qt::Key_1);
    EXPECT_EQ(port->text(), u"52001"_s);

    // Filled from the settings when the window opens: replaced too.
    delete m_window.data();
    open(u"127.0.0.1"_s, u"5121"_s);
    ASSERT_TRUE(activate());
    port = control<QLineEdit>("TextField_Port");
    QTest::mouseClick(port, Qt::LeftButton, {}, port->rect().center());
    QTest::keyClicks(port, u"5122"_s);
    EXPECT_EQ(port->text(), u"5122"_s);
}

TEST_F(WindowDirectConnectTest, PopupStoresTheGameWithoutPinging)
{
    UdpResponder server;
    answerAs(server);
    open(u"127.0.0.1"_s, QString::number(server.port()));
    ASSERT_EQ(pings(), 1);
    const QString shown = m_window->Selected_Address;
    control<QComboBox>("AppNamePopupMenu")->setCurrentIndex(0);
    EXPECT_EQ(prefs().KestinGetNWNLaunchAppName(), u"NWN1"_s);
    EXPECT_EQ(NeverwinterFunctions::GetSelectedNWNGameVersion(), u"NWN1"_s);
    EXPECT_EQ(pings(), 1);
    EXPECT_EQ(m_window->Selected_Address, shown);
    // Activation follows a choice made meanwhile elsewhere, without storing.
    prefs().KestinSetNWNLaunchAppName(u"nwn2"_s);
    m_window->Event_Activate();
    EXPECT_EQ(control<QComboBox>("AppNamePopupMenu")->currentIndex(), 1);
    EXPECT_EQ(NeverwinterFunctions::GetSelectedNWNGameVersion(), u"NWN1"_s);
    EXPECT_EQ(pings(), 1);
}

TEST_F(WindowDirectConnectTest, FailedFillStillLeavesTheHandlersWorking)
{
    open();
    prefs().KestinSetNWNLaunchAppName(u"NWN2"_s);
    control<QComboBox>("AppNamePopupMenu")->setCurrentIndex(0);
    prefs().KestinSetNWNLaunchAppName(u"NWN2"_s);
    // A step of the fill fails.
    const QMetaObject::Connection failing =
        QObject::connect(control<QComboBox>("AppNamePopupMenu"), &QComboBox::currentIndexChanged,
                         [] { throw RuntimeException(u"fill failed"_s); });
    EXPECT_THROW(m_window->UpdateWindow(-1), RuntimeException);
    QObject::disconnect(failing);
    EXPECT_FALSE(m_window->bLoading);
    control<QLineEdit>("TextField_IP")->setText(u"198.51.100.4"_s);
    EXPECT_EQ(prefs().DirectConnectIP(), u"198.51.100.4"_s);
}

TEST_F(WindowDirectConnectTest, RegistrationBeforeStarts)
{
    UdpResponder server;
    answerAs(server);
    const QString address = u"127.0.0.1:"_s + QString::number(server.port());
    prefs().KestinSetNWNLaunchAppName(u"NWN1"_s);
    open(u"127.0.0.1"_s, QString::number(server.port()));
    ASSERT_EQ(m_window->Selected_GameType, u"NWN2"_s);
    auto registrations = [&] { return soapActions().count(u"RegisterPendingServers"_s); };

    // Unticked: no request; the main window takes the game first, then starts.
    control<QCheckBox>("CheckBox_AddGamesToCentralTracker")->click();
    EXPECT_FALSE(prefs().AddGamesToCentralTracker());
    click("Bevel_StartSelectedGame");
    EXPECT_EQ(registrations(), 0);
    EXPECT_EQ(calls, (QStringList{u"take PW:NWN2:"_s + address + u" NWN2 Harbour Keep"_s, u"game NWN2"_s,
                                  u"StartGame true"_s}));
    EXPECT_TRUE(startEnabled());

    // Ticked, not listed: one silent request per start.
    control<QCheckBox>("CheckBox_AddGamesToCentralTracker")->click();
    calls.clear();
    click("Bevel_StartDMSelectedGame");
    EXPECT_EQ(registrations(), 1);
    click("Bevel_StartSelectedGame");
    EXPECT_EQ(registrations(), 2);
    EXPECT_EQ(calls.filter(u"Start"_s), (QStringList{u"StartGameDM true"_s, u"StartGame true"_s}));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());

    // The master server down: the start still goes on.
    calls.clear();
    master.enqueue(LocalHttpServer::Response().dropped());
    click("Bevel_StartSelectedGame");
    EXPECT_EQ(calls.filter(u"Start"_s), (QStringList{u"StartGame true"_s}));
    master.enqueueBody("<not soap");
    click("Bevel_StartSelectedGame");
    EXPECT_EQ(calls.filter(u"Start"_s), (QStringList{u"StartGame true"_s, u"StartGame true"_s}));
    EXPECT_TRUE(startEnabled());

    // Listed by now (the stand-in took the registrations): no request.
    click("Bevel_PingCurrentServer");
    ASSERT_TRUE(m_window->Selected_InTracker);
    const qsizetype before = registrations();
    click("Bevel_StartSelectedGame");
    click("Bevel_AddToTracker");
    EXPECT_EQ(registrations(), before);
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

TEST_F(WindowDirectConnectTest, AddToTrackerShowsItsTwoMessages)
{
    UdpResponder server;
    answerAs(server);
    open(u"127.0.0.1"_s, QString::number(server.port()));
    ASSERT_FALSE(m_window->Selected_InTracker);
    click("Bevel_AddToTracker");
    click("Bevel_AddToTracker");
    master.enqueue(LocalHttpServer::Response().dropped());
    click("Bevel_AddToTracker");
    EXPECT_EQ(soapActions().count(u"RegisterPendingServers"_s), 3);
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 3);
    const QString added = u"This server has been added, Please allow up to an hour for it to start showing up in the "
                          u"Tracker before adding it again."_s;
    EXPECT_EQ(asked.at(0).text, added);
    EXPECT_EQ(asked.at(1).text, added);
    EXPECT_EQ(asked.at(0).icon, DialogIcon::Note);
    // The refusal is a failure: the system's words, then the address and why.
    EXPECT_EQ(asked.at(2).icon, DialogIcon::Caution);
    EXPECT_TRUE(asked.at(2).text.startsWith(u"This server failed to add due to an error, please try again later\n"
                                            u"The master server did not add 127.0.0.1:"_s +
                                            QString::number(server.port()) + u": no answer came from the master server "_s +
                                            master.ns() + u" ("_s))
        << asked.at(2).text.toStdString();
    // The state stays until the next ping.
    EXPECT_EQ(label("Label_InTracker"), u"In Tracker: No"_s);
}

// However the master server refuses a registration, the failure names the
// server's address and the reason: what it answered, its status, or why its
// answer could not be read.
TEST_F(WindowDirectConnectTest, ARefusedRegistrationSaysWhichAddressAndWhy)
{
    UdpResponder server;
    answerAs(server);
    open(u"127.0.0.1"_s, QString::number(server.port()));
    ASSERT_FALSE(m_window->Selected_InTracker);
    const QString address = u"127.0.0.1:"_s + QString::number(server.port());
    const auto answer = [&](const QString& result) {
        return (u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                u"<RegisterPendingServersResponse xmlns=\""_s + master.ns() +
                u"\"><RegisterPendingServersResult>"_s + result +
                u"</RegisterPendingServersResult></RegisterPendingServersResponse></s:Body></s:Envelope>"_s)
            .toUtf8();
    };
    struct Case {
        const char* name;
        LocalHttpServer::Response response;
        QString reason;
    };
    const Case cases[] = {
        {"it took none", LocalHttpServer::Response().withBody(answer(u"0"_s)),
         u"the master server did not take it (it answered \"0\")"_s},
        {"an answer without a count", LocalHttpServer::Response().withBody(answer(QString())),
         u"the master server's answer holds no count of servers taken"_s},
        {"an error status", LocalHttpServer::Response().withStatus(503, "Service Unavailable").withBody(answer(u"0"_s)),
         u"the master server answered with status 503"_s},
        {"an answer that is no XML", LocalHttpServer::Response().withBody("<not soap"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogService::installed().reset();
        master.enqueue(c.response);
        click("Bevel_AddToTracker");
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
        const QString prefix = u"This server failed to add due to an error, please try again later\n"
                               u"The master server did not add "_s + address + u": "_s;
        if (c.reason.isEmpty()) {
            // The reader's own words for the damage.
            EXPECT_TRUE(asked.first().text.startsWith(prefix)) << asked.first().text.toStdString();
            EXPECT_GT(asked.first().text.size(), prefix.size() + 10) << asked.first().text.toStdString();
            EXPECT_FALSE(asked.first().text.contains(u"no reason was given"_s));
        } else {
            EXPECT_EQ(asked.first().text, prefix + c.reason) << asked.first().text.toStdString();
        }
    }
    EXPECT_EQ(label("Label_InTracker"), u"In Tracker: No"_s);
}

TEST_F(WindowDirectConnectTest, NoServerNoHandOver)
{
    open();
    EXPECT_FALSE(m_window->SetSelectedGameToDirectConnect());
    click("Bevel_PingCurrentServer");
    control<QPushButton>("Bevel_StartSelectedGame")->setEnabled(true);
    control<QPushButton>("Bevel_StartDMSelectedGame")->setEnabled(true);
    click("Bevel_StartSelectedGame");
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(startEnabled());
}

TEST_F(WindowDirectConnectTest, ClipboardListIsRegisteredAndReported)
{
    UdpResponder listed; // the master server lists it
    UdpResponder fresh;  // a second-game server, not tracked
    answerAs(fresh);
    UdpResponder silent; // never answers
    const QString listedLine = u"127.0.0.1:"_s + QString::number(listed.port());
    const QString freshLine = u"127.0.0.1:"_s + QString::number(fresh.port());
    const QString silentLine = u"127.0.0.1:"_s + QString::number(silent.port());
    master.addServer(MasterServerStandIn::server(listedLine, u"NWN1"_s, u"Listed"_s, u"M"_s));
    open();
    QApplication::clipboard()->setText(listedLine + u"\r\n"_s + freshLine + u"\r"_s + silentLine + u"\n"_s +
                                       listedLine);
    ScriptedDialogService::installed().answer(true);
    click("Bevel_AddClipboard");

    EXPECT_EQ(QApplication::clipboard()->text(),
              u"Added\n"_s + freshLine + u"\n\nKnown\n"_s + listedLine + u"\n\nOther\n"_s + silentLine);
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).kind, u"yesno"_s);
    EXPECT_EQ(
        asked.at(0).text,
        u"This allows you to copy a large list of ip addresses, each one on a single line in the format of "
        u"99.99.99.99:5121  This can take a while to process, as it checks each one before inserting it, do you "
        u"have actual NWN2 server ip's in the clipboad now? ( you can still copy the list before you hit yes )"_s);
    EXPECT_EQ(asked.at(1).text, u"Processing Complete: Added 1 servers to tracking, out of 1 servers. 1 Servers were "
                                u"already being tracked."_s);
    EXPECT_EQ(listed.datagramCount(), 0);
    EXPECT_EQ(fresh.datagramCount(), 1);
    EXPECT_EQ(silent.datagramCount(), 1);
    // One registration, for the second game, naming the new server.
    QList<LocalHttpServer::Request> registrations;
    for (const LocalHttpServer::Request& request : master.requests())
        if (request.header("SOAPAction").endsWith("RegisterPendingServers"))
            registrations.append(request);
    ASSERT_EQ(registrations.size(), 1);
    EXPECT_TRUE(registrations.at(0).body.contains(bytes(freshLine)));
    EXPECT_TRUE(registrations.at(0).body.contains("NWN2"));
    EXPECT_TRUE(control<QPushButton>("Bevel_AddClipboard")->isEnabled());
    EXPECT_TRUE(control<QWidget>("ProgressBar_Tracker")->isHidden());
    EXPECT_FALSE(expanded());
    EXPECT_EQ(control<QLineEdit>("TextField_IP")->text(), u"127.0.0.1"_s);
    EXPECT_EQ(prefs().DirectConnectPort(), QString::number(silent.port()));
}

TEST_F(WindowDirectConnectTest, ClipboardLineWithoutPortIsPingedOn5121)
{
    UdpResponder server;
    open();
    QApplication::clipboard()->setText(u"127.0.0.1:"_s + QString::number(server.port()) + u"\n127.0.0.1"_s);
    ScriptedDialogService::installed().answer(true);
    click("Bevel_AddClipboard");
    // The second line did not inherit the first line's port.
    EXPECT_EQ(server.datagramCount(), 1);
    EXPECT_EQ(control<QLineEdit>("TextField_Port")->text(), u"5121"_s);
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"Added\n\n\nKnown\n\n\nOther\n127.0.0.1:"_s + QString::number(server.port()) + u"\n127.0.0.1"_s);
}

TEST_F(WindowDirectConnectTest, ClipboardEdgeLines)
{
    UdpResponder listed;  // in the listing: never pinged
    UdpResponder tracked; // answers, and the master server tracks it under its address
    answerAs(tracked);
    UdpResponder nameless; // answers without a known game
    answerAs(nameless, {}, QByteArray());
    const QString listedLine = u"127.0.0.1:"_s + QString::number(listed.port());
    const QString trackedLine = u"127.0.0.1:"_s + QString::number(tracked.port());
    const QString namelessLine = u"127.0.0.1:"_s + QString::number(nameless.port());
    // The two listings name only the first server; the lookup by address
    // then finds the second one, which a listing fetched a moment earlier missed.
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"GetOnlineServerList"_s, {}));
    master.enqueueBody(
        MasterServerStandIn::listingAnswer(master.ns(), u"GetOnlineServerList"_s,
                                           {MasterServerStandIn::server(listedLine, u"NWN2"_s, u"Listed"_s, u"M"_s)}));
    master.addServer(MasterServerStandIn::server(trackedLine, u"NWN2"_s, u"Tracked"_s, u"M"_s));
    open();
    const QString longLine(5000, u'x');
    QApplication::clipboard()->setText(listedLine + u"\n"_s + listedLine + u" \n"_s + trackedLine + u"\n"_s +
                                       namelessLine + u"\r\n"_s + longLine + u"\n"_s + trackedLine + u"\n"_s);
    ScriptedDialogService::installed().answer(true);
    click("Bevel_AddClipboard");
    // Only the line with a trailing blank reached the listed server: it does
    // not match its listed form, so it was pinged.
    EXPECT_EQ(listed.datagramCount(), 1);
    EXPECT_EQ(tracked.datagramCount(), 1); // the repeat is handled once
    EXPECT_EQ(QApplication::clipboard()->text(), u"Added\n\n\nKnown\n"_s + listedLine + u"\n"_s + trackedLine +
                                                     u"\n\nOther\n"_s + listedLine + u" \n"_s + longLine + u"\n"_s);
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(1).text, u"Processing Complete: Added 0 servers to tracking, out of 2 servers. 2 Servers were "
                                u"already being tracked."_s);
    EXPECT_FALSE(soapActions().contains(u"RegisterPendingServers"_s));
}

// A listing the master server did not give is said, with its reason, and
// the run goes on: that game's lines are pinged, and a tracked server still
// lands in the Known list through the ping's check.
TEST_F(WindowDirectConnectTest, ClipboardRunSaysWhyAListingWasNotLoaded)
{
    UdpResponder tracked;
    answerAs(tracked, {}, "8109");  // a first-game server
    const QString trackedLine = u"127.0.0.1:"_s + QString::number(tracked.port());
    master.addServer(MasterServerStandIn::server(trackedLine, u"NWN1"_s, u"Tracked"_s, u"M"_s));
    master.enqueue(LocalHttpServer::Response().dropped());  // the first game's listing
    open();
    QApplication::clipboard()->setText(trackedLine);
    ScriptedDialogService::installed().answer(true);
    click("Bevel_AddClipboard");

    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(1).icon, DialogIcon::Caution);
    const QString said = asked.at(1).text;
    EXPECT_TRUE(said.startsWith(u"The master server's NWN1 server list could not be loaded: no answer came from the "
                                u"master server "_s + master.ns() + u" ("_s))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(u"). The lines of its servers are pinged like the others."_s)) << said.toStdString();
    EXPECT_EQ(tracked.datagramCount(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Added\n\n\nKnown\n"_s + trackedLine + u"\n\nOther\n"_s);
    EXPECT_EQ(asked.at(2).text, u"Processing Complete: Added 0 servers to tracking, out of 1 servers. 1 Servers were "
                                u"already being tracked."_s);
}

// An error that ends the run early is said with its reason before the
// counts, and the clipboard holds the report of what was done.
TEST_F(WindowDirectConnectTest, ClipboardRunEndedByAnErrorSaysWhy)
{
    UdpResponder fresh;
    answerAs(fresh);
    const QString freshLine = u"127.0.0.1:"_s + QString::number(fresh.port());
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"GetOnlineServerList"_s, {}));
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"GetOnlineServerList"_s, {}));
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"LookupServerByAddress"_s, {}));
    master.enqueueBody("<not soap");  // the registration's answer
    open();
    QApplication::clipboard()->setText(freshLine);
    ScriptedDialogService::installed().answer(true);
    click("Bevel_AddClipboard");

    EXPECT_EQ(soapActions(), (QStringList{u"GetOnlineServerList"_s, u"GetOnlineServerList"_s,
                                          u"LookupServerByAddress"_s, u"RegisterPendingServers"_s}));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(1).icon, DialogIcon::Caution);
    const QString said = asked.at(1).text;
    const QString prefix = u"The clipboard list was not processed to its end: "_s;
    const QString suffix = u". The report in the clipboard and the counts give what was done before that."_s;
    EXPECT_TRUE(said.startsWith(prefix) && said.endsWith(suffix)) << said.toStdString();
    EXPECT_GT(said.size(), prefix.size() + suffix.size() + 10) << "the reader's reason";
    EXPECT_EQ(QApplication::clipboard()->text(), u"Added\n"_s + freshLine + u"\n\nKnown\n\n\nOther\n"_s);
    EXPECT_EQ(asked.at(2).text, u"Processing Complete: Added 1 servers to tracking, out of 1 servers. 0 Servers were "
                                u"already being tracked."_s);
    EXPECT_TRUE(control<QPushButton>("Bevel_AddClipboard")->isEnabled());
}

// A registration of the new servers that the master server answered with an
// error is said with its reason before the counts; the clipboard still holds
// the report.
TEST_F(WindowDirectConnectTest, ClipboardRegistrationAnsweredWithAnErrorSaysWhy)
{
    UdpResponder fresh;
    answerAs(fresh);
    const QString freshLine = u"127.0.0.1:"_s + QString::number(fresh.port());
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"GetOnlineServerList"_s, {}));
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"GetOnlineServerList"_s, {}));
    master.enqueueBody(MasterServerStandIn::listingAnswer(master.ns(), u"LookupServerByAddress"_s, {}));
    // The registration: an error status over an answer that reads.
    master.enqueue(LocalHttpServer::Response().withStatus(503, "Service Unavailable").withBody(
        MasterServerStandIn::listingAnswer(master.ns(), u"RegisterPendingServers"_s, {})));
    open();
    QApplication::clipboard()->setText(freshLine);
    ScriptedDialogService::installed().answer(true);
    click("Bevel_AddClipboard");

    EXPECT_TRUE(soapActions().contains(u"RegisterPendingServers"_s));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(1).icon, DialogIcon::Caution);
    const QString said = asked.at(1).text;
    EXPECT_EQ(said, u"The 1 new NWN2 servers of the clipboard list were not registered with the master server: the "
                    u"master server answered with status 503."_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Added\n"_s + freshLine + u"\n\nKnown\n\n\nOther\n"_s);
    EXPECT_EQ(asked.at(2).text, u"Processing Complete: Added 1 servers to tracking, out of 1 servers. 0 Servers were "
                                u"already being tracked."_s);
}

TEST_F(WindowDirectConnectTest, ClipboardNoChangesNothing)
{
    open();
    QApplication::clipboard()->setText(u"127.0.0.1:9"_s);
    ScriptedDialogService::installed().answer(false);
    click("Bevel_AddClipboard");
    EXPECT_EQ(QApplication::clipboard()->text(), u"127.0.0.1:9"_s);
    EXPECT_TRUE(master.requests().isEmpty());
    EXPECT_EQ(pings(), 0);
    EXPECT_TRUE(control<QPushButton>("Bevel_AddClipboard")->isEnabled());
}

TEST_F(WindowDirectConnectTest, OneWindowAtATimeAndReopeningPingsAgain)
{
    UdpResponder server;
    answerAs(server);
    prefs().DirectConnectIP(u"127.0.0.1"_s);
    prefs().DirectConnectPort(QString::number(server.port()));
    WindowDirectConnect* first = WindowDirectConnect::showSingle();
    m_window = first;
    EXPECT_EQ(WindowDirectConnect::showSingle(), first);
    // The open event pings once the showing is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramCount() == 1; }, 5000));
    QTest::mouseClick(first->findChild<QPushButton*>(u"Bevel_Close"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.isNull(); }, 2000));
    EXPECT_EQ(WindowDirectConnect::instance(), nullptr);
    m_window = WindowDirectConnect::showSingle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.datagramCount() == 2; }, 5000));
    EXPECT_EQ(server.datagramCount(), 2);
}

// The address field loses the focus to a click into the port field, and the
// user types the port 0.3 s later, while the address is being pinged: the
// keys replace whatever port the program filled, the one from the settings
// (the control) and the "5121" that the ping itself writes into the empty
// field the user is already in; the port the user typed is the one kept and
// pinged next.
TEST_F(WindowDirectConnectTest, KeysTypedWhileTheAddressIsPingedReplaceTheFilledPort)
{
    UdpResponder silent;  // never answers: the ping waits its whole time-out
    silent.setResponder([](const QByteArray&) { return std::nullopt; });
    struct Case {
        const char* name;
        QString stored;  ///< the port the window opens with
        QString typed;
        QString pinged;  ///< the port the first ping asks
    };
    const QString listening = QString::number(silent.port());
    const Case cases[] = {
        {"filled from the settings", listening, u"5200"_s, listening},
        {"empty, filled by the ping", QString(), u"6000"_s, u"5121"_s},
        {"empty, one digit typed", QString(), u"1"_s, u"5121"_s},
        {"empty, the listening port typed", QString(), listening, u"5121"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete m_window.data();
        open(QString(), c.stored);
        ASSERT_TRUE(activate());
        QLineEdit* ip = control<QLineEdit>("TextField_IP");
        QLineEdit* port = control<QLineEdit>("TextField_Port");
        QTest::mouseClick(ip, Qt::LeftButton, {}, ip->rect().center());
        QTest::keyClicks(ip, u"127.0.0.1"_s);
        ASSERT_EQ(pings(), 0);
        const qsizetype heard = silent.datagramCount();

        clock.actAt(clock.m_ms + 300, [port, &c] { QTest::keyClicks(port, c.typed); });
        QTest::mouseClick(port, Qt::LeftButton, {}, port->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pings() >= 1; }, 5000));
        clock.actNow();
        EXPECT_EQ(pings(), 1);
        EXPECT_EQ(port->text(), c.typed);
        EXPECT_EQ(prefs().DirectConnectPort(), c.typed);
        // The ping asked the address as it was when the field was left.
        EXPECT_EQ(silent.datagramCount(), heard + (c.pinged == listening ? 1 : 0));
        EXPECT_EQ(m_window->Checked_AddressAndPort, u"127.0.0.1:"_s + c.stored);

        // Leaving the port pings the port the user typed, no other.
        leave("TextField_Port");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pings() >= 2; }, 5000));
        EXPECT_EQ(m_window->Checked_AddressAndPort, u"127.0.0.1:"_s + c.typed);
        EXPECT_EQ(silent.datagramCount(), heard + (c.pinged == listening ? 1 : 0) + (c.typed == listening ? 1 : 0));
    }
}

// Close, Escape and the title bar close the window at once, also 0.3 s into
// a ping that would wait six seconds for a server that never answers; the
// ping ends with the window, its wait not run out.
TEST_F(WindowDirectConnectTest, ClosingDuringAPingEndsItAtOnce)
{
    const QList<CloseWay> ways = closeWays();
    prefs().NetworkGlobalTimeout(3);
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.name);
        UdpResponder silent;
        silent.setResponder([](const QByteArray&) { return std::nullopt; });
        open(QString(), QString::number(silent.port()));
        control<QLineEdit>("TextField_IP")->setText(u"127.0.0.1"_s);
        const qint64 start = clock.m_ms;
        QPointer<WindowDirectConnect> window = m_window;
        clock.actAt(start + 300, [&] { way.close(window.data()); });
        click("Bevel_PingCurrentServer");
        clock.actNow();
        EXPECT_EQ(pings(), 1);
        EXPECT_EQ(silent.datagramCount(), 1);
        // Ended by the close, not by the time-out: well short of six seconds.
        EXPECT_LT(clock.m_ms - start, 1000);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
        EXPECT_EQ(WindowDirectConnect::instance(), nullptr);
    }
}

// "Ping Current Server" or "Add Clipboard" pressed during the window's opening
// ping, then Close, Escape or the title bar 0.3 s into the ping that button
// starts, of a server that never answers: the window closes at once. The
// user's clicks and keys are events here, delivered only when the program
// lets events run.
TEST_F(WindowDirectConnectTest, ClosingDuringAButtonPingPressedInTheOpeningPingIsAtOnce)
{
    const QList<CloseWay> ways = closeWays();
    const char* const buttons[] = {"Bevel_PingCurrentServer", "Bevel_AddClipboard"};
    prefs().NetworkGlobalTimeout(3);
    for (const char* button : buttons) {
        for (const CloseWay& way : ways) {
            SCOPED_TRACE(std::string(button) + " then " + way.name);
            UdpResponder silent;
            silent.setResponder([](const QByteArray&) { return std::nullopt; });
            qint64 closeAsked = -1;
            qint64 closeTaken = -1;
            bool hiddenAtOnce = false;
            const auto later = [](std::function<void()> action) {
                QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
            };
            const auto closeLater = [&] {
                closeAsked = clock.m_ms;
                later([&] {
                    closeTaken = clock.m_ms;
                    way.close(m_window.data());
                    hiddenAtOnce = m_window.isNull() || !m_window->isVisible();
                });
            };
            // Once the button's ping has asked the server (its datagram came), 0.3 s on.
            std::function<void()> closeOnceAsked = [&] {
                if (silent.datagramCount() >= 2)
                    clock.actAt(clock.m_ms + 300, closeLater);
                else
                    clock.actAt(clock.m_ms + 50, closeOnceAsked);
            };
            // 0.3 s into the opening ping the user presses the button.
            clock.actAt(clock.m_ms + 300, [&] {
                later([&] {
                    clock.actAt(clock.m_ms + 50, closeOnceAsked);
                    QTest::mouseClick(m_window->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
                });
            });
            // The clipboard run's one line is the silent server, asked yes.
            QApplication::clipboard()->setText(u"127.0.0.1:"_s + QString::number(silent.port()));
            ScriptedDialogService::installed().reset();
            ScriptedDialogService::installed().answer(true);
            // The window is m_window from here on; the opening ping runs as it is shown.
            const QPointer<WindowDirectConnect> window = open(u"127.0.0.1"_s, QString::number(silent.port()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return closeTaken >= 0; }, 10000));
            EXPECT_EQ(silent.datagramCount(), 2);  // the opening ping's and the one the button started
            // Taken while the button's ping waited, not once its six seconds ran out.
            EXPECT_LT(closeTaken - closeAsked, 1000);
            EXPECT_TRUE(hiddenAtOnce);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
            EXPECT_EQ(WindowDirectConnect::instance(), nullptr);
        }
    }
}

namespace {
// Where the field draws the gap before character `position`.
QPoint pointAt(QLineEdit* field, int position)
{
    const int kept = field->cursorPosition();
    field->setCursorPosition(position);
    const QPoint at(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), field->height() / 2);
    field->setCursorPosition(kept);
    return at;
}

// A mouse drag in the field from one character gap to another.
void drag(QLineEdit* field, int from, int to)
{
    // Each point is read before the mouse goes down: reading one moves the cursor.
    const QPoint start = pointAt(field, from);
    const QPoint middle = pointAt(field, (from + to) / 2);
    const QPoint end = pointAt(field, to);
    QTest::mousePress(field, Qt::LeftButton, {}, start);
    QTest::mouseMove(field, middle);
    QTest::mouseMove(field, end);
    QTest::mouseRelease(field, Qt::LeftButton, {}, end);
}
} // namespace

// The filled fields keep the mouse's habits: a drag over part of the address
// selects that part, not the whole; a plain click still selects the filled
// port, so typing replaces it; Tab into a filled field selects it; and a new
// activation of the window, which fills both fields again with the same
// texts, leaves the user's selection and cursor as they were.
TEST_F(WindowDirectConnectTest, FilledFieldsKeepTheMouseHabits)
{
    open(u"127.0.0.1"_s, u"5121"_s);
    ASSERT_TRUE(activate());
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    // The user comes from the other field and drags over part of the address.
    port->setFocus(Qt::OtherFocusReason);
    drag(ip, 4, 7);
    EXPECT_EQ(ip->selectedText(), u"0.0"_s);
    EXPECT_EQ(ip->text(), u"127.0.0.1"_s);

    // Activated again (the user went to another window and came back): the
    // refill changes nothing the user sees.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_TRUE(activate());
    QCoreApplication::sendPostedEvents(m_window.data(), QEvent::MetaCall);
    EXPECT_EQ(ip->selectedText(), u"0.0"_s);
    EXPECT_EQ(ip->cursorPosition(), 7);
    EXPECT_EQ(ip->text(), u"127.0.0.1"_s);

    // A plain click into the filled port selects it, so the keys replace it.
    QTest::mouseClick(port, Qt::LeftButton, {}, pointAt(port, 2));
    EXPECT_EQ(port->selectedText(), u"5121"_s);
    QTest::keyClicks(port, u"5200"_s);
    EXPECT_EQ(port->text(), u"5200"_s);

    // Tab into a filled field selects it.
    ip->setFocus(Qt::OtherFocusReason);
    port->setText(u"5121"_s);
    QTest::keyClick(ip, Qt::Key_Tab);
    ASSERT_TRUE(port->hasFocus());
    EXPECT_EQ(port->selectedText(), u"5121"_s);
}

// On a display whose clipboard has a PRIMARY selection (X11): selecting the
// filled text, by a click or by Tab, leaves alone what the user selected in
// another program; a drag over part of a field puts that part there, as X11
// programs do; a middle-click pastes the PRIMARY text where it points. Runs
// as a child on a virtual display (WindowDirectConnectOnADisplay).
TEST_F(WindowDirectConnectTest, FilledFieldsLeavePrimaryAloneOnADisplay)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of WindowDirectConnectOnADisplay.FilledFieldsLeavePrimaryAlone";
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    open(u"127.0.0.1"_s, u"5121"_s);
    ASSERT_TRUE(activate());
    QLineEdit* ip = control<QLineEdit>("TextField_IP");
    QLineEdit* port = control<QLineEdit>("TextField_Port");
    const auto selectedElsewhere = [clipboard](const QString& text) {
        clipboard->setText(text, QClipboard::Selection);
        return QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection) == text; }, 2000);
    };

    ASSERT_TRUE(selectedElsewhere(u"from another program"_s));
    QTest::mouseClick(port, Qt::LeftButton, {}, pointAt(port, 2));
    EXPECT_EQ(port->selectedText(), u"5121"_s);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), u"from another program"_s) << "a click took PRIMARY";

    ip->setFocus(Qt::OtherFocusReason);
    port->setText(u"5122"_s);
    QTest::keyClick(ip, Qt::Key_Tab);
    EXPECT_EQ(port->selectedText(), u"5122"_s);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), u"from another program"_s) << "Tab took PRIMARY";

    // What the user drags over is the user's selection, PRIMARY's too.
    port->setFocus(Qt::OtherFocusReason);
    ip->setText(u"127.0.0.1"_s);
    drag(ip, 4, 7);
    EXPECT_EQ(ip->selectedText(), u"0.0"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection) == u"0.0"_s; }, 2000));

    // A middle-click pastes at the pointer, into the field the program filled.
    ip->setFocus(Qt::OtherFocusReason);
    port->setText(u"5121"_s);
    ASSERT_TRUE(selectedElsewhere(u"99"_s));
    QTest::mouseClick(port, Qt::MiddleButton, {}, pointAt(port, 2));
    EXPECT_EQ(port->text(), u"519921"_s);
}

TEST(WindowDirectConnectOnADisplay, FilledFieldsLeavePrimaryAlone)
{
    const VirtualDisplay display(QSize(1366, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run =
        runChildTest(u"WindowDirectConnectTest.FilledFieldsLeavePrimaryAloneOnADisplay"_s, onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

} // namespace
} // namespace wg
