#pragma once

#include <QByteArray>
#include <QString>

namespace wg {

// Developer requests of the games' own server protocol: each operation sends
// one request datagram straight to a game server (hop limit 40), waits a
// bounded time for one answer and drops it unread. Nothing survives between
// calls: every operation uses a socket of its own. Arguments: the server's
// address, its port text ("" stands for 5121) and a time-out count in units of
// 120 ticks (two seconds); a count below 1 waits one unit. Main thread only.
class NWNServer {
public:
    void DirectQueryHostName(const QString& address, const QString& port, qint32 timeout); ///< "BNES"
    void DirectQueryMapName(const QString& address, const QString& port, qint32 timeout);  ///< "BNXI"
    void DirectQueryUnknown1(const QString& address, const QString& port, qint32 timeout); ///< "BNLM"
    // The version request of the "Test NWN Ping" button: 103 bytes, "BNVS" and zeros.
    void DirectQuery(const QString& address, const QString& port, qint32 timeout);

    // The request datagrams, byte for byte.
    [[nodiscard]] static QByteArray hostNameRequest();
    [[nodiscard]] static QByteArray mapNameRequest();
    [[nodiscard]] static QByteArray unknown1Request();
    [[nodiscard]] static QByteArray versionRequest();

    static constexpr int kHopLimit = 40;
};

} // namespace wg
