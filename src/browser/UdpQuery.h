#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

class QUdpSocket;

namespace wg {

// The datagram layer of the raw game-server requests: one request sent from a
// socket of its own and a bounded wait for the first answer. Waits count in
// ticks of the platform clock (60 a second); a time-out count is in units of
// 120 ticks, two seconds each. Main thread only; the wait yields through
// EventYield between passes.
namespace UdpQuery {

inline constexpr qint64 kTicksPerTimeoutUnit = 120;
// The pause between two passes of a wait, on the platform clock, so a wait
// does not spin a processor and a fake clock moves on.
inline constexpr int kPassPauseMs = 5;

// Where an awaited answer must come from: one address and port.
struct Sender {
    QHostAddress address;
    quint16 port = 0;
};

// Polls `socket` until a datagram waits (it is read and returned), the socket
// stops being bound (nullopt), or, for a limit above 0, more than `limitTicks`
// ticks have passed since `startTicks` (nullopt): exactly `limitTicks` elapsed
// ticks do not end the wait. A limit of 0 or less sets no deadline.
// A datagram that cannot be an answer is dropped and the wait goes on: an
// empty one, with `from` one from anyone else, with `isReply` one it refuses
// (not of the answer's form). The deadline is checked between datagrams too,
// so a flood of them cannot hold the wait past it. `onPass` runs at the
// start of every pass.
[[nodiscard]] std::optional<QByteArray>
waitForFirstDatagram(QUdpSocket& socket, qint64 startTicks, qint64 limitTicks,
                     const std::optional<Sender>& from = std::nullopt, const std::function<void()>& onPass = {},
                     const std::function<bool(const QByteArray&)>& isReply = {});

// The destination port of a port text: "5121" when the text is empty; 0 when
// the text is not a whole number from 1 to 65535.
[[nodiscard]] quint16 portOf(const QString& portText);

// Sends `request` with the hop limit to the address (a dotted IPv4 address,
// or a name resolved through DNSModule) and the port text, then waits for the
// first answer (a datagram that is not empty) from that address and port for
// at most `timeoutCount` units.
// A count below 1 waits one unit: a raw request never waits without a deadline. Nothing is sent, and
// nullopt returned at once, when the address does not resolve, the port is no
// port, or the socket cannot be bound.
[[nodiscard]] std::optional<QByteArray> exchange(const QString& address, const QString& portText,
                                                 const QByteArray& request, int hopLimit, qint32 timeoutCount);

} // namespace UdpQuery
} // namespace wg
