#include "support/LocalHttpServer.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace wg {

namespace {
constexpr QByteArrayView kHeaderEnd = "\r\n\r\n";

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// A self-signed certificate for 127.0.0.1 and its key, made once per run by
// the openssl command; null when that cannot be done.
const TlsIdentity& tlsIdentity()
{
    static const TlsIdentity identity = [] {
        TlsIdentity made;
        if (!QSslSocket::supportsSsl())
            return made;
        const QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForStarted(5000) || !openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return made;
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return made;
        made.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        made.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        return made;
    }();
    return identity;
}

bool hasHeaderIn(const QList<LocalHttpServer::Header>& headers, const QByteArray& name)
{
    for (const LocalHttpServer::Header& h : headers) {
        if (sameName(h.name, name))
            return true;
    }
    return false;
}

LocalHttpServer::Request parseRequest(const QByteArray& raw, qsizetype headerLength)
{
    LocalHttpServer::Request request;
    request.raw = raw;
    request.body = raw.mid(headerLength + kHeaderEnd.size());
    const QList<QByteArray> lines = raw.left(headerLength).split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    request.method = words.value(0);
    request.target = words.value(1);
    request.version = words.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append(LocalHttpServer::Header{line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

QByteArray responseBytes(const LocalHttpServer::Response& response, const LocalHttpServer::Request& request)
{
    if (!response.raw.isEmpty())
        return response.raw;
    const QByteArray body = response.gzip ? LocalHttpServer::gzip(response.body) : response.body;
    const QByteArray version = request.version.startsWith("HTTP/") ? request.version : QByteArray("HTTP/1.1");
    QByteArray out = version + ' ' + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    QList<LocalHttpServer::Header> headers = response.headers;
    if (response.gzip && !hasHeaderIn(headers, "Content-Encoding"))
        headers.append(LocalHttpServer::Header{"Content-Encoding", "gzip"});
    if (!hasHeaderIn(headers, "Content-Length"))
        headers.append(LocalHttpServer::Header{"Content-Length", QByteArray::number(body.size())});
    if (!hasHeaderIn(headers, "Connection"))
        headers.append(LocalHttpServer::Header{"Connection", "close"});
    for (const LocalHttpServer::Header& h : std::as_const(headers))
        out += h.name + ": " + h.value + "\r\n";
    out += "\r\n";
    // A HEAD answer announces the body's length but carries no body.
    if (request.method != "HEAD")
        out += body;
    return out;
}
} // namespace

struct LocalHttpServer::Shared {
    mutable QMutex mutex;
    std::deque<Response> script;
    Response fallback = Response().withStatus(404, "Not Found").withBody("Not Found");
    QList<Request> requests;
    LocalHttpServer::Handler handler;
    bool recordBodies = true;

    Response next(const Request& request)
    {
        Handler serve;
        {
            const QMutexLocker lock(&mutex);
            serve = handler;
        }
        if (serve)
            return serve(request);
        const QMutexLocker lock(&mutex);
        if (script.empty())
            return fallback;
        Response r = script.front();
        script.pop_front();
        return r;
    }
};

// Owns the listening socket and the connections; every member runs on the
// server's thread.
class LocalHttpServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    // The connections go first, while the table they clean up on their way out still exists.
    ~Worker() override { delete m_server; }

    quint16 listen(bool tls, bool ipv6)
    {
        if (tls) {
            auto* server = new QSslServer(this);
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(tlsIdentity().certificate);
            configuration.setPrivateKey(tlsIdentity().key);
            server->setSslConfiguration(configuration);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        // A TLS connection is handed over once its handshake is done.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
        if (!m_server->listen(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_buffers.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
            // Bytes may already be waiting when the connection is handed over.
            if (socket->bytesAvailable() > 0)
                receive(socket);
        }
    }

    void receive(QTcpSocket* socket)
    {
        auto it = m_buffers.find(socket);
        if (it == m_buffers.end())
            return;  // already answered: one request per connection
        QByteArray& buffer = *it;
        buffer += socket->readAll();
        const qsizetype headerLength = buffer.indexOf(kHeaderEnd);
        if (headerLength < 0)
            return;
        const Request head = parseRequest(buffer.left(headerLength + kHeaderEnd.size()), headerLength);
        const qsizetype bodyLength = std::max<qsizetype>(0, head.header("Content-Length").toLongLong());
        const qsizetype total = headerLength + kHeaderEnd.size() + bodyLength;
        if (buffer.size() < total)
            return;
        const Request request = parseRequest(buffer.left(total), headerLength);
        m_buffers.erase(it);
        const Response response = m_shared->next(request);
        {
            const QMutexLocker lock(&m_shared->mutex);
            if (m_shared->recordBodies) {
                m_shared->requests.append(request);
            } else {
                Request head = request;
                head.raw.clear();
                head.body.clear();
                m_shared->requests.append(head);
            }
        }
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, [socket, response, request] { answer(socket, response, request); });
        else
            answer(socket, response, request);
    }

    static void answer(QTcpSocket* socket, const Response& response, const Request& request)
    {
        if (!response.drop && response.trickleMs > 0) {
            const QByteArray bytes = responseBytes(response, request);
            qsizetype start = 0;
            if (response.trickleAfter < 0) {  // the header block at once
                const qsizetype end = bytes.indexOf(kHeaderEnd);
                start = end < 0 ? 0 : end + kHeaderEnd.size();
            } else {
                start = std::min(response.trickleAfter, bytes.size());
            }
            socket->write(bytes.left(start));
            trickle(socket, bytes.mid(start), response.trickleMs, std::max<qsizetype>(1, response.trickleStep));
            return;
        }
        if (!response.drop && response.stallAfter >= 0) {
            const QByteArray bytes = responseBytes(response, request);
            socket->write(bytes.left(response.stallAfter));
            QTimer::singleShot(response.stallMs, socket, [socket, rest = bytes.mid(response.stallAfter)] {
                if (socket->state() != QAbstractSocket::ConnectedState)
                    return;
                socket->write(rest);
                socket->disconnectFromHost();
            });
            return;
        }
        if (!response.drop && !response.endless.isEmpty()) {
            socket->write(responseBytes(response, request));
            // Keeps a little queued and tops it up as it drains, until the client hangs up.
            const QByteArray piece = response.endless;
            // Over TLS what is queued lies mostly in the encrypted buffer, which bytesToWrite leaves out.
            auto* tls = qobject_cast<QSslSocket*>(socket);
            const auto queued = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
            const auto topUp = [socket, piece, queued] {
                while (socket->state() == QAbstractSocket::ConnectedState && queued() < 256 * 1024)
                    socket->write(piece);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
            if (tls)
                connect(tls, &QSslSocket::encryptedBytesWritten, socket, topUp);
            topUp();
            return;
        }
        if (!response.drop) {
            QByteArray bytes = responseBytes(response, request);
            if (response.sendOnly >= 0)
                bytes.truncate(response.sendOnly);
            socket->write(bytes);
        }
        // Waits until the written bytes are out, then closes.
        if (response.holdOpenMs > 0)
            QTimer::singleShot(response.holdOpenMs, socket, [socket] { socket->disconnectFromHost(); });
        else
            socket->disconnectFromHost();
    }

    // `step` bytes per tick; the connection closes after the last one, or earlier when the client hangs up.
    static void trickle(QTcpSocket* socket, const QByteArray& bytes, int msPerByte, qsizetype step)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, sent, step] {
            if (*sent >= bytes.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            const qsizetype n = std::min(step, bytes.size() - *sent);
            socket->write(bytes.constData() + *sent, n);
            *sent += n;
        });
        timer->start(msPerByte);
    }

    std::shared_ptr<Shared> m_shared;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;  ///< connections still waiting for a whole request
};

LocalHttpServer::Response LocalHttpServer::Response::withStatus(int code, const QByteArray& reasonPhrase) const
{
    Response r = *this;
    r.status = code;
    r.reason = reasonPhrase;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::withHeader(const QByteArray& name, const QByteArray& value) const
{
    Response r = *this;
    r.headers.append(Header{name, value});
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::withBody(const QByteArray& bytes) const
{
    Response r = *this;
    r.body = bytes;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::withDelay(int ms) const
{
    Response r = *this;
    r.delayMs = ms;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::dropped() const
{
    Response r = *this;
    r.drop = true;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::cutAfter(qsizetype bytes) const
{
    Response r = *this;
    r.sendOnly = bytes;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::gzipped() const
{
    Response r = *this;
    r.gzip = true;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::withRaw(const QByteArray& bytes) const
{
    Response r = *this;
    r.raw = bytes;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::heldOpen(int ms) const
{
    Response r = *this;
    r.holdOpenMs = ms;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::stalledAfter(qsizetype bytes, int ms) const
{
    Response r = *this;
    r.stallAfter = bytes;
    r.stallMs = ms;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::trickled(int msPerByte) const
{
    Response r = *this;
    r.trickleMs = msPerByte;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::paced(qsizetype bytesPerTick, int msPerTick) const
{
    Response r = *this;
    r.trickleMs = msPerTick;
    r.trickleStep = bytesPerTick;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::trickledAfterHeaders(int msPerByte) const
{
    Response r = *this;
    r.trickleMs = msPerByte;
    r.trickleAfter = -1;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::followedForeverBy(const QByteArray& piece) const
{
    Response r = *this;
    r.endless = piece;
    return r;
}

QByteArray LocalHttpServer::Request::header(const QByteArray& name) const
{
    for (const Header& h : headers) {
        if (sameName(h.name, name))
            return h.value;
    }
    return {};
}

bool LocalHttpServer::Request::hasHeader(const QByteArray& name) const { return hasHeaderIn(headers, name); }

bool LocalHttpServer::tlsAvailable() { return !tlsIdentity().certificate.isNull() && !tlsIdentity().key.isNull(); }

LocalHttpServer::LocalHttpServer(Transport transport, Loopback loopback)
    : m_shared(std::make_shared<Shared>()), m_thread(std::make_unique<QThread>())
{
    const bool tls = transport == Transport::Tls;
    m_tls = tls;
    const bool ipv6 = loopback == Loopback::IPv6;
    m_ipv6 = ipv6;
    // Made here, on the test's thread, before the server's thread needs it.
    if (tls)
        m_certificate = tlsIdentity().certificate;
    m_thread->setObjectName(QStringLiteral("LocalHttpServer"));
    m_worker = new Worker(m_shared);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    Worker* worker = m_worker;
    quint16 port = 0;
    QMetaObject::invokeMethod(m_worker, [worker, tls, ipv6, &port] { port = worker->listen(tls, ipv6); },
                              Qt::BlockingQueuedConnection);
    m_port = port;
    if (m_port == 0)
        ADD_FAILURE() << "LocalHttpServer could not listen on " << (ipv6 ? "::1" : "127.0.0.1");
}

LocalHttpServer::~LocalHttpServer()
{
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QUrl LocalHttpServer::url(const QString& path) const
{
    QString text = (m_tls ? QStringLiteral("https") : QStringLiteral("http")) +
                   (m_ipv6 ? QStringLiteral("://[::1]:") : QStringLiteral("://127.0.0.1:")) + QString::number(m_port);
    if (!path.startsWith(u'/'))
        text += u'/';
    return QUrl(text + path);
}

void LocalHttpServer::enqueue(const Response& response)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->script.push_back(response);
}

void LocalHttpServer::setDefaultResponse(const Response& response)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->fallback = response;
}

void LocalHttpServer::setHandler(Handler handler)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->handler = std::move(handler);
}

void LocalHttpServer::setRecordBodies(bool record)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->recordBodies = record;
}

qsizetype LocalHttpServer::pendingResponses() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return static_cast<qsizetype>(m_shared->script.size());
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

qsizetype LocalHttpServer::requestCount() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests.size();
}

bool LocalHttpServer::waitForRequests(qsizetype count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

QByteArray LocalHttpServer::gzip(const QByteArray& bytes)
{
    z_stream stream{};
    // Window bits 31: a gzip wrapper around the deflate data.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

} // namespace wg
