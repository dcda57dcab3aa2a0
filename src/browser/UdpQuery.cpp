/*
 * Sends one datagram and waits, by polling, for the first acceptable answer. `exchange` checks the
 * port, resolves the address, binds a socket of its own, sends, and hands the socket to
 * waitForFirstDatagram. A single start tick covers both lookup and wait, so a slow lookup shortens
 * the wait.
 */
#include "browser/UdpQuery.h"

#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "platform/Services.h"
#include "web/DNSModule.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

#include <chrono>

namespace wg::UdpQuery {

std::optional<QByteArray> waitForFirstDatagram(QUdpSocket& socket, qint64 startTicks, qint64 limitTicks,
                                               const std::optional<Sender>& from, const std::function<void()>& onPass,
                                               const std::function<bool(const QByteArray&)>& isReply)
{
    // Events run during the yield may close the socket; the pointer notices.
    const QPointer<QUdpSocket> guard(&socket);
    Clock& clock = Services::clock();
    // With a start of 1000 and a limit of 120, tick 1120 still waits and tick 1121 ends it.
    const auto overdue = [&] { return limitTicks > 0 && clock.ticks() - startTicks > limitTicks; };
    for (;;) {
        if (guard.isNull() || socket.state() != QAbstractSocket::BoundState)
            return std::nullopt;
        if (onPass)
            onPass();
        // Waiting datagrams are read before the deadline is tested, so an answer that has already
        // arrived is returned even when time is up.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram in = socket.receiveDatagram();
            // An empty datagram answers nothing: the real answer may still come.
            const bool fromSender =
                !from || (in.senderAddress().isEqual(from->address, QHostAddress::ConvertV4MappedToIPv4) &&
                          in.senderPort() == from->port);
            if (fromSender && !in.data().isEmpty() && (!isReply || isReply(in.data())))
                return in.data();
            if (overdue())
                return std::nullopt;
        }
        if (overdue())
            return std::nullopt;
        // The socket may be gone after this call, so nothing touches it until the check at the top
        // of the loop.
        EventYield::yieldNow();
        clock.sleep(std::chrono::milliseconds(kPassPauseMs));
    }
}

quint16 portOf(const QString& portText)
{
    if (portText.isEmpty())
        return 5121;
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // The range test comes before the cast, which would otherwise turn 70000 into port 4464.
    return ok && port >= 1 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

std::optional<QByteArray> exchange(const QString& address, const QString& portText, const QByteArray& request,
                                   int hopLimit, qint32 timeoutCount)
{
    const quint16 port = portOf(portText);
    if (port == 0)
        return std::nullopt;
    // A name is resolved within the request's deadline, which starts here.
    const qint64 start = Services::clock().ticks();
    // A count of 3 gives 360 ticks, or 6000 ms for the lookup; 0 and negative counts give 2000 ms.
    const qint32 units = timeoutCount < 1 ? 1 : timeoutCount;
    const int lookupMs = static_cast<int>(units * kTicksPerTimeoutUnit * 1000 / 60);
    const QHostAddress destination(DNSModule::LookupDNSforHost(address, lookupMs));
    if (destination.isNull() || destination.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;

    // Binding comes before the wait, which gives up at once on a socket that is not bound.
    QUdpSocket socket;
    // The system picks the local port.
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return std::nullopt;
    QNetworkDatagram datagram(request, destination, port);
    datagram.setHopLimit(hopLimit);
    if (socket.writeDatagram(datagram) != request.size()) {
        socket.close();
        return std::nullopt;
    }
    // Naming the sender keeps a stray datagram from another host or port from passing as the
    // answer.
    std::optional<QByteArray> answer =
        waitForFirstDatagram(socket, start, units * kTicksPerTimeoutUnit, Sender{destination, port});
    socket.close();
    // No answer from the address a name gave: the name is asked again next
    // time (the server may have moved).
    if (!answer)
        DNSModule::ForgetFailedAddresses(address, {destination.toString()});
    return answer;
}

} // namespace wg::UdpQuery
