// The raw game-protocol requests against receivers on 127.0.0.1: the exact
// datagrams with their hop limit, the 5121 default, the tick deadline and an
// answer ending the wait.
#include "browser/NWNServer.h"

#include "browser/UdpQuery.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "support/UdpResponder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace wg {
namespace {

// A clock whose tick count moves by exactly one per pause of a wait, so a
// test can count the passes; it may also sleep for real to give a peer time.
class TickClock final : public Clock {
public:
    explicit TickClock(int realMsPerTick = 0) : m_realMs(realMsPerTick) {}
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)); }
    qint64 ticks() const override { return m_ticks; }
    qint64 milliseconds() const override { return m_ticks * 1000 / 60; }
    void sleep(std::chrono::milliseconds) override
    {
        ++m_ticks;
        if (m_realMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_realMs));
    }
    qint64 m_ticks = 1000;

private:
    int m_realMs;
};

// A plain receiver on 127.0.0.1 that sees the hop limit of what arrives.
struct Receiver {
    Receiver() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
    QString port() const { return QString::number(socket.localPort()); }
    QNetworkDatagram take()
    {
        socket.waitForReadyRead(2000);
        return socket.receiveDatagram();
    }
    QUdpSocket socket;
};

TEST(NWNServer, RequestDatagramsByteForByte)
{
    struct Case {
        const char* name;
        void (NWNServer::*query)(const QString&, const QString&, qint32);
        QByteArray bytes;
    };
    const Case cases[] = {
        {"BNES", &NWNServer::DirectQueryHostName, QByteArray::fromHex("424E4553001400000000 00")},
        {"BNXI", &NWNServer::DirectQueryMapName, QByteArray::fromHex("424E5849001400000000 00")},
        {"BNLM", &NWNServer::DirectQueryUnknown1, QByteArray::fromHex("424E4C4D001403000000 00")},
        {"BNVS", &NWNServer::DirectQuery, QByteArray("BNVS") + QByteArray(99, '\0')},
    };
    TickClock clock;
    const ScopedService<Clock> useClock(&clock, Services::setClock, Services::installedClock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        NWNServer server;
        const qint64 before = clock.m_ticks;
        (server.*c.query)(QStringLiteral("127.0.0.1"), receiver.port(), 1);
        const QNetworkDatagram got = receiver.take();
        EXPECT_EQ(got.data(), c.bytes);
        EXPECT_EQ(got.data().size(), c.name == std::string("BNVS") ? 103 : 11);
        EXPECT_EQ(got.hopLimit(), 40);
        // No answer: the wait ended in the first pass past 120 ticks.
        EXPECT_EQ(clock.m_ticks - before, 121);
    }
}

TEST(NWNServer, DeadlineCountsUnitsOfHundredTwentyTicks)
{
    TickClock clock;
    const ScopedService<Clock> useClock(&clock, Services::setClock, Services::installedClock);
    Receiver receiver;
    struct Case {
        qint32 count;
        qint64 passes;
    };
    // A count below 1 still ends: it waits one unit.
    const Case cases[] = {{1, 121}, {3, 361}, {0, 121}, {-1, 121}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const qint64 before = clock.m_ticks;
        NWNServer().DirectQueryHostName(QStringLiteral("127.0.0.1"), receiver.port(), c.count);
        EXPECT_EQ(clock.m_ticks - before, c.passes);
    }
}

TEST(NWNServer, AnAnswerEndsTheWaitAtOnce)
{
    UdpResponder server;
    server.enqueueReply("BNXR");
    // Ten units would be 1201 passes of 1 ms each.
    TickClock clock(1);
    const ScopedService<Clock> useClock(&clock, Services::setClock, Services::installedClock);
    const qint64 before = clock.m_ticks;
    NWNServer().DirectQueryMapName(QStringLiteral("127.0.0.1"), QString::number(server.port()), 10);
    EXPECT_LT(clock.m_ticks - before, 1200);
    ASSERT_EQ(server.datagramCount(), 1);
    EXPECT_EQ(server.datagrams().at(0).data, QByteArray::fromHex("424E584900140000000000"));
}

// An empty datagram from the asked server answers nothing: the wait goes on
// to the real answer 0.3 s later, and without one it ends by its deadline.
TEST(UdpQuery, AnEmptyDatagramDoesNotEndTheWait)
{
    UdpResponder server;
    server.enqueueReply("the server's answer");
    server.setOwnDatagramFirst(QByteArray(), 300);
    EXPECT_EQ(UdpQuery::exchange(QStringLiteral("127.0.0.1"), QString::number(server.port()), "ask", 64, 1),
              QByteArray("the server's answer"));

    UdpResponder silent;
    silent.enqueueReply("too late");
    silent.setOwnDatagramFirst(QByteArray(), 15000);
    EXPECT_EQ(UdpQuery::exchange(QStringLiteral("127.0.0.1"), QString::number(silent.port()), "ask", 64, 1),
              std::nullopt);
    EXPECT_EQ(silent.datagramCount(), 1);
}

TEST(NWNServer, UnusableTargetsSendNothingAndDoNotWait)
{
    TickClock clock;
    const ScopedService<Clock> useClock(&clock, Services::setClock, Services::installedClock);
    const char* const ports[] = {"abc", "0", "70000", "-5"};
    for (const char* port : ports) {
        SCOPED_TRACE(port);
        const qint64 before = clock.m_ticks;
        NWNServer().DirectQuery(QStringLiteral("127.0.0.1"), QString::fromLatin1(port), 1);
        EXPECT_EQ(clock.m_ticks, before);
    }
    const qint64 before = clock.m_ticks;
    NWNServer().DirectQuery(QStringLiteral("999.1.1.1"), QStringLiteral("5121"), 1);
    EXPECT_EQ(clock.m_ticks, before);
}

TEST(UdpQuery, ASocketThatStopsBeingBoundEndsTheWait)
{
    TickClock clock;
    const ScopedService<Clock> useClock(&clock, Services::setClock, Services::installedClock);
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
    int passes = 0;
    struct Closer : Clock {
        QDateTime now() const override { return {}; }
        qint64 ticks() const override { return 0; }
        qint64 milliseconds() const override { return 0; }
        void sleep(std::chrono::milliseconds) override
        {
            if (++*passes == 3)
                socket->close();
        }
        int* passes;
        QUdpSocket* socket;
    } closer;
    closer.passes = &passes;
    closer.socket = &socket;
    const ScopedService<Clock> useCloser(&closer, Services::setClock, Services::installedClock);
    // No deadline at all: only the closed socket ends it.
    EXPECT_EQ(UdpQuery::waitForFirstDatagram(socket, 0, 0), std::nullopt);
    EXPECT_EQ(passes, 3);
}

TEST(UdpQuery, OnlyTheAskedServerAnswers)
{
    UdpResponder server;
    server.setStrayReplyFirst("a stranger's datagram");
    server.enqueueReply("the server's answer");
    EXPECT_EQ(UdpQuery::exchange(QStringLiteral("127.0.0.1"), QString::number(server.port()), "ask", 64, 1),
              QByteArray("the server's answer"));

    // A flood of strangers beside a silent server: the wait still ends by its
    // deadline (one unit), while the flood goes on.
    UdpResponder silent;
    silent.setFloodAfterFirstRequest("noise", 15000);
    EXPECT_EQ(UdpQuery::exchange(QStringLiteral("127.0.0.1"), QString::number(silent.port()), "ask", 64, 1),
              std::nullopt);
    EXPECT_TRUE(silent.flooding());
}

TEST(UdpQuery, EmptyPortTextMeans5121)
{
    EXPECT_EQ(UdpQuery::portOf(QString()), 5121);
    EXPECT_EQ(UdpQuery::portOf(QStringLiteral("5122")), 5122);
    EXPECT_EQ(UdpQuery::portOf(QStringLiteral("x")), 0);
}

} // namespace
} // namespace wg
