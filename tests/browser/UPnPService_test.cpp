// The SSDP listening test, pointed at 127.0.0.1 only: it never sends, never
// joins the real group in a test, ends past 600 ticks or at the first
// datagram, shows its event boxes, and runs again on the same instance.
#include "browser/UPnPService.h"

#include "platform/Clock.h"
#include "platform/Services.h"
#include "support/ScriptedDialogService.h"

#include <QNetworkDatagram>

#include <gtest/gtest.h>

namespace wg {
namespace {

class TickClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)); }
    qint64 ticks() const override { return m_ticks; }
    qint64 milliseconds() const override { return m_ticks * 1000 / 60; }
    void sleep(std::chrono::milliseconds) override
    {
        ++m_ticks;
        if (onSleep)
            onSleep(m_ticks);
    }
    qint64 m_ticks = 50;
    std::function<void(qint64)> onSleep;
};

// Listens on 127.0.0.1 instead of joining a group.
class LoopbackUPnPService final : public UPnPService {
public:
    LoopbackUPnPService()
    {
        setBindAddress(QHostAddress::LocalHost);
        setGroupAddress(QHostAddress::LocalHost);
    }
    int joins = 0;
    QHostAddress joined;
    bool joinAnswer = true;

protected:
    bool JoinMulticastGroup(const QHostAddress& group) override
    {
        ++joins;
        joined = group;
        return joinAnswer;
    }
};

class UPnPServiceTest : public testing::Test {
protected:
    void SetUp() override { ScriptedDialogService::installed().reset(); }
    void TearDown() override { ScriptedDialogService::installed().reset(); }
    TickClock clock;
    ScopedService<Clock> useClock{&clock, Services::setClock, Services::installedClock};
};

TEST_F(UPnPServiceTest, ListensForTheSsdpGroupByDefault)
{
    EXPECT_EQ(UPnPService().groupAddress(), QHostAddress(QStringLiteral("239.255.255.250")));
}

TEST_F(UPnPServiceTest, SilenceEndsInTheFirstPassPastSixHundredTicks)
{
    LoopbackUPnPService service;
    const qint64 start = clock.m_ticks;
    service.BroadcastDiscovery();
    EXPECT_EQ(clock.m_ticks - start, 601);
    EXPECT_EQ(service.joins, 1);
    EXPECT_EQ(service.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    // A second press runs the same instance again.
    service.BroadcastDiscovery();
    EXPECT_EQ(clock.m_ticks - start, 1202);
    EXPECT_EQ(service.joins, 2);
}

TEST_F(UPnPServiceTest, ADatagramEndsTheWait)
{
    LoopbackUPnPService service;
    QUdpSocket peer;
    bool sent = false;
    clock.onSleep = [&](qint64) {
        // Sent once the run listens, on the loopback address only.
        if (!sent && service.state() == QAbstractSocket::BoundState) {
            sent = true;
            peer.writeDatagram(QByteArrayLiteral("NOTIFY * HTTP/1.1\r\n\r\n"), QHostAddress::LocalHost,
                               service.localPort());
        }
    };
    const qint64 start = clock.m_ticks;
    service.BroadcastDiscovery();
    EXPECT_LT(clock.m_ticks - start, 601);
    EXPECT_EQ(service.state(), QAbstractSocket::UnconnectedState);
}

TEST_F(UPnPServiceTest, AFailedJoinEndsAtOnceAndShowsNothing)
{
    LoopbackUPnPService service;
    service.joinAnswer = false;
    const qint64 start = clock.m_ticks;
    service.BroadcastDiscovery();
    EXPECT_EQ(clock.m_ticks, start);
    EXPECT_EQ(service.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

TEST_F(UPnPServiceTest, TheSystemRefusesAUnicastGroup)
{
    // The real join, asked for a group that is no multicast group, fails.
    UPnPService service;
    service.setBindAddress(QHostAddress::LocalHost);
    service.setGroupAddress(QHostAddress::LocalHost);
    const qint64 start = clock.m_ticks;
    service.BroadcastDiscovery();
    EXPECT_EQ(clock.m_ticks, start);
    EXPECT_EQ(service.state(), QAbstractSocket::UnconnectedState);
}

TEST_F(UPnPServiceTest, EventsShowTheirBoxes)
{
    UPnPService service;
    service.Event_DataAvailable();
    service.Event_SendComplete();
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).text, QStringLiteral("Available"));
    EXPECT_EQ(asked.at(1).text, QStringLiteral("SendComplete"));
}

// A socket error the system reports (here: a port another socket holds) is
// shown as a failure: "Error", what failed and the system's reason.
TEST_F(UPnPServiceTest, ASocketErrorIsShownAsAFailureWithItsReason)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    UPnPService service;
    EXPECT_FALSE(service.bind(QHostAddress::LocalHost, holder.localPort()));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).icon, DialogIcon::Caution);
    EXPECT_EQ(asked.at(0).text, QStringLiteral("Error: the network discovery socket (UPnP, group 239.255.255.250) "
                                               "failed: ") + service.errorString());
    EXPECT_EQ(service.error(), QAbstractSocket::AddressInUseError);
}

} // namespace
} // namespace wg
