#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QThread;

namespace wg {

// An HTTP server on 127.0.0.1, or ::1 (port chosen by the system), for network tests.
// It runs on a thread of its own, so a client under test that blocks the test
// thread, in a nested event loop or fully synchronously, still gets answers.
// It takes one request per connection (HTTP/1.0 or 1.1, the body's end known
// from Content-Length), records it byte for byte, answers it from the script
// and closes the connection. All methods may be called from any thread.
//
// Made with Transport::Tls it speaks https with a certificate for 127.0.0.1
// that the openssl command makes once per test run; a client trusts it only
// when the test hands certificate() to HTTPSocket::setExtraTrustedCertificates
// (TrustedTestCertificate does that for a scope).
class LocalHttpServer {
public:
    enum class Transport { Plain, Tls };
    // The loopback address it listens on: 127.0.0.1, or ::1 for a host
    // reached over IPv6.
    enum class Loopback { IPv4, IPv6 };

    struct Header {
        QByteArray name;
        QByteArray value;
    };

    struct Request {
        QByteArray raw;      ///< every byte as received: request line, headers, body
        QByteArray method;
        QByteArray target;   ///< as sent: "/path?query", or an absolute URL
        QByteArray version;  ///< "HTTP/1.0", "HTTP/1.1"
        QList<Header> headers;  ///< in the order received, values trimmed
        QByteArray body;

        // The first header of that name, ignoring case; empty when absent.
        [[nodiscard]] QByteArray header(const QByteArray& name) const;
        [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    };

    // One scripted answer. Content-Length and "Connection: close" are added
    // unless `headers` already has them; the status line takes the request's
    // HTTP version. Built by chaining:
    //   server.enqueue(Response().withStatus(302, "Found").withHeader("Location", "/b"));
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<Header> headers;
        QByteArray body;
        int delayMs = 0;         ///< wait this long after the request before answering
        bool drop = false;       ///< close the connection without sending anything
        qsizetype sendOnly = -1; ///< send only the first bytes of the answer, then close
        bool gzip = false;       ///< send the body gzip-encoded, with "Content-Encoding: gzip"
        QByteArray raw;          ///< when not empty, sent verbatim instead of the above
        int holdOpenMs = 0;      ///< keep the connection open this long after sending (a stalled server)
        int trickleMs = 0;       ///< send the answer one byte at a time, one every this many ms
        qsizetype trickleStep = 1;  ///< bytes sent per tick of a trickle
        qsizetype trickleAfter = 0; ///< bytes sent at once before the trickle starts (below 0: the header block)
        QByteArray endless;      ///< after the answer, send these bytes again and again until the client closes
        qsizetype stallAfter = -1; ///< send this many bytes of the answer, then nothing for stallMs, then the rest
        int stallMs = 0;

        [[nodiscard]] Response withStatus(int code, const QByteArray& reasonPhrase) const;
        [[nodiscard]] Response withHeader(const QByteArray& name, const QByteArray& value) const;
        [[nodiscard]] Response withBody(const QByteArray& bytes) const;
        [[nodiscard]] Response withDelay(int ms) const;
        [[nodiscard]] Response dropped() const;
        [[nodiscard]] Response cutAfter(qsizetype bytes) const;
        [[nodiscard]] Response gzipped() const;
        [[nodiscard]] Response withRaw(const QByteArray& bytes) const;
        [[nodiscard]] Response heldOpen(int ms) const;
        [[nodiscard]] Response trickled(int msPerByte) const;
        // `bytesPerTick` bytes every `msPerTick` ms: a steady rate.
        [[nodiscard]] Response paced(qsizetype bytesPerTick, int msPerTick) const;
        // The status line and headers at once, then the body one byte every `msPerByte` ms.
        [[nodiscard]] Response trickledAfterHeaders(int msPerByte) const;
        [[nodiscard]] Response followedForeverBy(const QByteArray& piece) const;
        // The first `bytes` bytes of the answer (head included) at once, then
        // silence for `ms`, then the rest at once: a stall inside a transfer.
        [[nodiscard]] Response stalledAfter(qsizetype bytes, int ms) const;
    };

    explicit LocalHttpServer(Transport transport = Transport::Plain, Loopback loopback = Loopback::IPv4);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    [[nodiscard]] quint16 port() const { return m_port; }
    // The certificate a TLS server shows; null for a plain one.
    [[nodiscard]] QSslCertificate certificate() const { return m_certificate; }
    // False when this machine cannot make a TLS server (no TLS backend, no
    // openssl command); tests of TLS then skip. Without it a TLS server
    // still listens, but no handshake succeeds.
    [[nodiscard]] static bool tlsAvailable();
    // "http://127.0.0.1:PORT" ("[::1]" on IPv6; https for a TLS server)
    // followed by `path` (a leading "/" is added when missing).
    [[nodiscard]] QUrl url(const QString& path = QString()) const;

    // Answers are taken in order; once the queue is empty the default answers.
    void enqueue(const Response& response);
    // The answer when the queue is empty; at first 404 "Not Found".
    void setDefaultResponse(const Response& response);
    // A stand-in service: when set, every request is answered by the handler
    // (called on the server's thread) instead of the queue.
    using Handler = std::function<Response(const Request&)>;
    void setHandler(Handler handler);
    // Off: requests are recorded without their bodies (large uploads).
    void setRecordBodies(bool record);
    [[nodiscard]] qsizetype pendingResponses() const;

    [[nodiscard]] QList<Request> requests() const;
    [[nodiscard]] qsizetype requestCount() const;
    // Processes the calling thread's events until `count` requests have come
    // in, or the time is up; true when they have.
    [[nodiscard]] bool waitForRequests(qsizetype count, int timeoutMs = 5000) const;

    // gzip-encodes bytes as the server sends them (zlib, window bits 31).
    [[nodiscard]] static QByteArray gzip(const QByteArray& bytes);

private:
    struct Shared;
    class Worker;

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;  ///< lives on m_thread; deleted there by the destructor
    quint16 m_port = 0;
    bool m_tls = false;
    bool m_ipv6 = false;
    QSslCertificate m_certificate;
};

} // namespace wg
