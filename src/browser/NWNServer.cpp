/*
 * Builds small fixed request datagrams and sends each to a game server through UdpQuery::exchange.
 * Every query pairs one request builder with `send`, which runs the exchange inside `cascading`
 * under the query's name. The result is dropped, so a caller cannot tell an answer from a time-out
 * or from a request that was never sent.
 */
#include "browser/NWNServer.h"

#include "browser/UdpQuery.h"
#include "foundation/BugReporterModule.h"

namespace wg {

namespace {
// Eleven zero bytes with the tag at offset 0, then 0x00, 0x14 and the
// request's own byte at offsets 4 to 6.
QByteArray shortRequest(const char (&tag)[5], char sixth)
{
    QByteArray request(11, '\0');
    // The tag's array type holds four letters and a terminator; the length of 4 leaves the
    // terminator out. Replacing four bytes by four keeps the request at 11 bytes.
    request.replace(0, 4, QByteArray(tag, 4));
    request[5] = '\x14';
    request[6] = sixth;
    return request;
}

// Returns after the answer or the deadline; other events may run meanwhile, since the wait yields.
void send(const QString& method, const QString& address, const QString& port, const QByteArray& request, qint32 timeout)
{
    cascading(method, [&] {
        // The answer is not interpreted.
        (void)UdpQuery::exchange(address, port, request, NWNServer::kHopLimit, timeout);
    });
}
} // namespace

QByteArray NWNServer::hostNameRequest()
{
    return shortRequest("BNES", '\0');
}
QByteArray NWNServer::mapNameRequest()
{
    return shortRequest("BNXI", '\0');
}
QByteArray NWNServer::unknown1Request()
{
    return shortRequest("BNLM", '\x03');
}

QByteArray NWNServer::versionRequest()
{
    QByteArray request(103, '\0');
    request.replace(0, 4, QByteArrayLiteral("BNVS"));
    return request;
}

void NWNServer::DirectQueryHostName(const QString& address, const QString& port, qint32 timeout)
{
    send(QStringLiteral("NWNServer.DirectQueryHostName"), address, port, hostNameRequest(), timeout);
}

void NWNServer::DirectQueryMapName(const QString& address, const QString& port, qint32 timeout)
{
    send(QStringLiteral("NWNServer.DirectQueryMapName"), address, port, mapNameRequest(), timeout);
}

void NWNServer::DirectQueryUnknown1(const QString& address, const QString& port, qint32 timeout)
{
    send(QStringLiteral("NWNServer.DirectQueryUnknown1"), address, port, unknown1Request(), timeout);
}

void NWNServer::DirectQuery(const QString& address, const QString& port, qint32 timeout)
{
    send(QStringLiteral("NWNServer.DirectQuery"), address, port, versionRequest(), timeout);
}

} // namespace wg
