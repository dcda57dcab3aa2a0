/*
 * Tests the scripted UDP responder over the loopback address: a client socket sends datagrams, and
 * the test compares the replies and the responder's record of what arrived. Queued answers are
 * used up in order before the callback is asked.
 */
#include "support/UdpResponder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wg;

namespace {
// The next datagram that reaches the socket, waiting at most five seconds.
QByteArray nextReply(QUdpSocket& socket)
{
    // Asks for pending datagrams first, since waitForReadyRead waits for new data and could miss
    // one already there.
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(5000))
        return "(no reply)";
    return socket.receiveDatagram().data();
}
} // namespace

TEST(UdpResponder, RecordsDatagramsAndAnswersFromTheScript)
{
    UdpResponder responder;
    // The length is given because the text holds a zero byte: 5 + 1 + 5 = 11. Without it the array
    // would end after "first".
    responder.enqueueReply(QByteArray("first\0reply", 11));
    responder.enqueueNoAnswer();
    responder.setResponder([](const QByteArray& request) -> std::optional<QByteArray> {
        // An empty optional means no answer, which differs from an empty reply.
        if (request == "quiet")
            return std::nullopt;
        QByteArray reversed = request;
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    });

    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    const QHostAddress to(QHostAddress::LocalHost);
    const QByteArray query = QByteArray::fromHex("FEFD00000000" "00FF000000");

    client.writeDatagram(query, to, responder.port());
    EXPECT_EQ(nextReply(client), QByteArray("first\0reply", 11));
    // The unanswered and the quiet datagrams leave the next reply to the last one.
    client.writeDatagram("unanswered", to, responder.port());
    client.writeDatagram("quiet", to, responder.port());
    client.writeDatagram("abc", to, responder.port());
    // Also shows that "unanswered" used up the queued silence; the callback would have sent it
    // back reversed, ahead of this reply.
    EXPECT_EQ(nextReply(client), QByteArray("cba"));

    ASSERT_TRUE(responder.waitForDatagrams(4));
    const QList<UdpResponder::Datagram> received = responder.datagrams();
    ASSERT_EQ(received.size(), 4);
    EXPECT_EQ(received[0].data, query);
    EXPECT_EQ(received[1].data, QByteArray("unanswered"));
    EXPECT_EQ(received[3].data, QByteArray("abc"));
    for (const UdpResponder::Datagram& d : received)
        EXPECT_EQ(d.senderPort, client.localPort());
}

TEST(UdpResponder, WithoutScriptNothingIsAnswered)
{
    UdpResponder responder;
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    client.writeDatagram("hello", QHostAddress(QHostAddress::LocalHost), responder.port());
    // Waits until the datagram is recorded, so that the silence checked below follows its arrival.
    ASSERT_TRUE(responder.waitForDatagrams(1));
    EXPECT_EQ(responder.datagrams().value(0).data, QByteArray("hello"));
    EXPECT_FALSE(client.hasPendingDatagrams());
    EXPECT_FALSE(responder.waitForDatagrams(2, 50));
}
