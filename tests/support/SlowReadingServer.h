#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

namespace wg {

// A server on 127.0.0.1 that takes each request's bytes at a steady pace (a
// slow uplink) and answers it once the whole body is in, one connection at a
// time. It lives on the test's thread, polled by a timer that a synchronous
// call's nested event loop serves. Its sockets read straight from the system
// with a small receive buffer, so the sender meets the pace rather than
// buffers that take it all. Bodies are counted, not kept.
class SlowReadingServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        qint64 bodyBytes = 0; ///< the body's bytes that came: all of its Content-Length
    };
    // The whole answer to a request, status line and headers included.
    using Handler = std::function<QByteArray(const Request&)>;

    // `bytesPerTick` bytes read every `msPerTick` ms; without a handler every
    // request is answered "200 OK" with the body "ok".
    SlowReadingServer(qsizetype bytesPerTick, int msPerTick, Handler handler = {});
    ~SlowReadingServer();
    SlowReadingServer(const SlowReadingServer&) = delete;
    SlowReadingServer& operator=(const SlowReadingServer&) = delete;

    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" and `path`.
    [[nodiscard]] QString url(const QString& path = QStringLiteral("/upload")) const;
    // The requests answered so far, in order.
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }

private:
    void tick();
    void closeConnection();

    qsizetype m_step;
    Handler m_handler;
    int m_listener = -1;
    int m_connection = -1;
    quint16 m_port = 0;
    QByteArray m_head;        ///< the request's bytes up to the end of its head
    qint64 m_bodyLength = -1; ///< its Content-Length once the head is in
    Request m_current;
    QList<Request> m_requests;
    QTimer m_timer;
};

} // namespace wg
