#include "support/SlowReadingServer.h"

#include <QList>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wg {

namespace {
QByteArray okAnswer(const SlowReadingServer::Request&)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
}
} // namespace

SlowReadingServer::SlowReadingServer(qsizetype bytesPerTick, int msPerTick, Handler handler)
    : m_step(bytesPerTick), m_handler(handler ? std::move(handler) : Handler(okAnswer))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Taken over by every connection accepted: room for about one tick's
    // bytes, so that a tick can read them and no more waits unread.
    const int small = static_cast<int>(std::max<qsizetype>(4096, bytesPerTick));
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(msPerTick);
}

SlowReadingServer::~SlowReadingServer()
{
    if (m_connection >= 0)
        ::close(m_connection);
    ::close(m_listener);
}

QString SlowReadingServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void SlowReadingServer::closeConnection()
{
    ::shutdown(m_connection, SHUT_WR);
    ::close(m_connection);
    m_connection = -1;
    m_head.clear();
    m_bodyLength = -1;
    m_current = Request();
}

void SlowReadingServer::tick()
{
    if (m_connection < 0) {
        m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
        return;
    }
    QByteArray piece(m_step, Qt::Uninitialized);
    const ssize_t got = ::recv(m_connection, piece.data(), static_cast<size_t>(piece.size()), 0);
    if (got == 0) {
        closeConnection();  // the client gave up
        return;
    }
    if (got < 0)
        return;
    qsizetype used = 0;
    if (m_bodyLength < 0) {
        m_head.append(piece.constData(), got);
        const qsizetype headEnd = m_head.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = m_head.left(headEnd);
        const QByteArray line = head.left(head.indexOf("\r\n"));
        const QList<QByteArray> words = line.split(' ');
        m_current.method = words.value(0);
        m_current.target = words.value(1);
        const QByteArray lower = head.toLower();
        const qsizetype at = lower.indexOf("content-length:");
        m_bodyLength =
            at < 0 ? 0 : lower.mid(at + 15, lower.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        // What followed the head in this read is body.
        used = got - (m_head.size() - (headEnd + 4));
        m_head.truncate(headEnd + 4);
    }
    m_current.bodyBytes += got - used;
    if (m_current.bodyBytes < m_bodyLength)
        return;
    const QByteArray answer = m_handler(m_current);
    (void)::send(m_connection, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
    m_requests.append(m_current);
    closeConnection();
}

} // namespace wg
