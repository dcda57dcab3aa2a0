#include "web/HTTPSocket.h"

#include "platform/SocketQueue.h"
#include "web/DNSModule.h"
#include "web/HttpResponseReader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace wg {

namespace {
// Socket writes go in slices, and no more than this waits in the socket's own
// buffer, so sending a large body never copies it whole.
constexpr qsizetype kWriteSlice = 256 * 1024;
constexpr qint64 kMaxQueuedWrite = 1024 * 1024;
// Bytes taken from the system per read; bounds memory while a download runs.
constexpr qint64 kReadBuffer = 1024 * 1024;
constexpr qsizetype kReadSlice = 256 * 1024;
// How much of a download is written before the system is asked to start
// putting it on the disk.
constexpr qint64 kWriteBackStep = 8 * 1024 * 1024;

QList<QSslCertificate>& extraCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every object alive, so that a stopped token or quitting reaches the
// exchanges that wait on it. Main thread only.
QList<HTTPSocket*>& liveSockets()
{
    static QList<HTTPSocket*> sockets;
    return sockets;
}

std::atomic<double> g_timeScale{1.0};
std::atomic<double> g_sizeScale{1.0};

qint64 scaledBytes(qint64 bytes)
{
    const double scaled = std::floor(static_cast<double>(bytes) * g_sizeScale.load());
    return static_cast<qint64>(std::clamp(scaled, 1.0, 9.0e18));
}
} // namespace

HTTPSocket::HTTPSocket(QObject* parent) : QObject(parent)
{
    liveSockets().append(this);
}

void HTTPSocket::stopExchangesOf(const TransferStop* stop)
{
    // Collected first: ending one exchange may run code that makes or ends others.
    QList<QPointer<HTTPSocket>> running;
    for (HTTPSocket* socket : std::as_const(liveSockets())) {
        if (socket->m_busy && (!stop || socket->m_stop.dependsOn(*stop)))
            running.append(socket);
    }
    for (const QPointer<HTTPSocket>& socket : std::as_const(running)) {
        if (socket)
            socket->Disconnect();
    }
}

HTTPSocket::ScaledBounds::ScaledBounds(double timeFactor, double sizeFactor)
    : m_previousTime(g_timeScale.exchange(timeFactor > 0 ? timeFactor : 1.0))
    , m_previousSize(g_sizeScale.exchange(sizeFactor > 0 ? sizeFactor : 1.0))
{
}

HTTPSocket::ScaledBounds::~ScaledBounds()
{
    g_timeScale.store(m_previousTime);
    g_sizeScale.store(m_previousSize);
}

int HTTPSocket::scaledMilliseconds(qint64 seconds)
{
    const double ms = std::ceil(static_cast<double>(seconds) * 1000.0 * g_timeScale.load());
    return static_cast<int>(std::clamp(ms, 1.0, 2147483647.0));
}

namespace {
// A timer waits at most about 24 days.
constexpr qint64 kLongestTimerSeconds = 2000000;

// Seconds that `bytes` take at `bytesPerSecond`, rounded up.
qint64 secondsAt(qint64 bytes, qint64 bytesPerSecond)
{
    const qint64 rate = std::max<qint64>(1, bytesPerSecond);
    return (std::max<qint64>(0, bytes) + rate - 1) / rate;
}
} // namespace

int HTTPSocket::deadlineFor(qint64 bytes)
{
    // Bytes sent in every window at the floor take at most their time at the
    // floor and one window more.
    const qint64 seconds = kDefaultDeadlineSeconds + kMaxRateWindowSeconds + secondsAt(bytes, kDefaultRateFloor);
    return static_cast<int>(std::min(seconds, kLongestTimerSeconds));
}

int HTTPSocket::rateWindowFor(qint64 bytes)
{
    int idle = 3000;
    if (bytes < 262144)
        idle = 30;
    else if (bytes < 1048576)
        idle = 120;
    else if (bytes < 26214400)
        idle = 300;
    return std::clamp(idle, kDefaultRateWindowSeconds, kMaxRateWindowSeconds);
}

void HTTPSocket::setRateFloor(qint64 bytesPerSecond, int windowSeconds)
{
    m_rateFloor = bytesPerSecond > 0 ? bytesPerSecond : kDefaultRateFloor;
    m_rateWindowSeconds = windowSeconds > 0 ? windowSeconds : kDefaultRateWindowSeconds;
}

QString HTTPSocket::describeError(int lastErrorCode)
{
    switch (lastErrorCode) {
    case kNoError: return {};
    case kConnectionRefused: return QStringLiteral("no connection could be made");
    case kLostConnection: return QStringLiteral("the connection was lost before the answer was complete");
    case kHostNotFound: return QStringLiteral("the host name was not found");
    case kInvalidPort: return QStringLiteral("the port is not valid");
    case kTlsFailed: return QStringLiteral("the secure connection failed");
    case kTimedOut: return QStringLiteral("no answer in time");
    case kBadAnswer: return QStringLiteral("the answer was malformed");
    case kBodyTooLarge: return QStringLiteral("the answer was too large");
    case kFileFailed: return QStringLiteral("the file could not be written");
    case kBusy: return QStringLiteral("another request was still running");
    case kNotSuccessful: return QStringLiteral("the answer was an error page");
    case kRedirectRefused: return QStringLiteral("a redirect would have left the secure connection");
    case kDeadlinePassed: return QStringLiteral("the answer took longer than its deadline");
    case kTooSlow: return QStringLiteral("the transfer stayed below its lowest rate");
    case kCancelled: return QStringLiteral("the transfer was stopped");
    case kHeadTooSlow: return QStringLiteral("the answer's headers did not come in time");
    default: return QStringLiteral("error %1").arg(lastErrorCode);
    }
}

QString HTTPSocket::sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString HTTPSocket::statusText(int status)
{
    switch (status) {
    case 204: return QStringLiteral("status 204 (no content)");
    case 205: return QStringLiteral("status 205 (reset content)");
    case 304: return QStringLiteral("status 304 (not modified)");
    default: return QStringLiteral("status %1").arg(status);
    }
}

QString HTTPSocket::lastErrorText() const
{
    switch (m_lastError) {
    case kBadAnswer:
        switch (static_cast<HttpResponseReader::Failure>(m_badAnswer)) {
        case HttpResponseReader::Failure::HeaderTooLarge:
            return QStringLiteral("the answer's headers were larger than %1")
                .arg(sizeText(HttpResponseReader::kMaxHeaderBlock));
        case HttpResponseReader::Failure::TooManyInterim:
            return QStringLiteral("the server sent more than %1 interim answers and no real one")
                .arg(HttpResponseReader::kMaxInterimAnswers);
        case HttpResponseReader::Failure::TrailerTooLarge:
            return QStringLiteral("the answer's trailer was larger than %1")
                .arg(sizeText(HttpResponseReader::kMaxHeaderBlock));
        case HttpResponseReader::Failure::ChunkLineTooLong:
            return QStringLiteral("a chunk line of the answer was longer than %1")
                .arg(sizeText(HttpResponseReader::kMaxChunkLine));
        case HttpResponseReader::Failure::BadChunkSize:
            return QStringLiteral("a chunk size of the answer was no hexadecimal number");
        case HttpResponseReader::Failure::BadChunkEnd:
            return QStringLiteral("a chunk of the answer did not end with CR LF");
        case HttpResponseReader::Failure::UnknownTransferCoding:
            return QStringLiteral("the answer was sent in the transfer coding \"%1\", which this client does not "
                                  "undo")
                .arg(InternetHeaders::shownValue(m_badTransferCodings));
        default: return describeError(m_lastError);
        }
    case kHostNotFound:
        return m_lookupFailure.isEmpty() ? describeError(m_lastError) : m_lookupFailure;
    case kConnectionRefused:
        if (m_addresses.size() > 1)
            return noConnectionText();
        return describeError(m_lastError);
    case kBodyTooLarge:
        return QStringLiteral("the answer was larger than %1")
            .arg(sizeText(m_exchangeToFile ? m_exchangeFileLimit : m_exchangeBodyLimit));
    case kNotSuccessful:
        if (m_status != 0)
            return QStringLiteral("the server answered with ") + statusText(m_status);
        return describeError(m_lastError);
    case kTimedOut:
        if (m_neverConnected)
            return noConnectionText() +
                   (m_addresses.size() > 1 ? QStringLiteral(": the last one tried stayed silent for %1 s")
                                           : QStringLiteral(": it stayed silent for %1 s"))
                       .arg(m_exchangeIdleSeconds);
        return QStringLiteral("no byte came for %1 s").arg(m_exchangeIdleSeconds);
    case kDeadlinePassed: {
        const QString bound = m_endedByBackstop
                                  ? QStringLiteral("the %1 s that all its sources have together")
                                        .arg(m_exchangeBackstopSeconds)
                                  : QStringLiteral("its deadline of %1 s").arg(m_exchangeDeadlineSeconds);
        if (m_neverConnected)
            return noConnectionText() + QStringLiteral(" within ") + bound;
        if (m_endedByBackstop)
            return QStringLiteral("the transfer took longer than ") + bound;
        return QStringLiteral("the answer took longer than ") + bound;
    }
    case kTooSlow:
        return QStringLiteral("the transfer stayed below %1 bytes/s for %2 s")
            .arg(m_exchangeRateFloor)
            .arg(m_exchangeRateWindow);
    case kHeadTooSlow: return QStringLiteral("the answer's headers were not complete after %1 s").arg(kHeadSeconds);
    default: return describeError(m_lastError);
    }
}

QString HTTPSocket::noConnectionText() const
{
    if (m_addresses.size() > 1)
        return QStringLiteral("no connection could be made to any of the %1 addresses of %2")
            .arg(m_addresses.size())
            .arg(m_target.host);
    return QStringLiteral("no connection could be made to %1").arg(m_target.host);
}

HTTPSocket::~HTTPSocket()
{
    liveSockets().removeOne(this);
    if (m_loop)
        m_loop->quit();
}

void HTTPSocket::setExtraTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    extraCertificates() = certificates;
}

void HTTPSocket::SetRequestHeader(const QString& name, const QString& value)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < m_requestHeaders.size();) {
        if (sameName(m_requestHeaders.at(i).first, name)) {
            if (first < 0 && !value.isEmpty()) {
                m_requestHeaders[i].second = value;
                first = i;
                ++i;
            } else {
                m_requestHeaders.removeAt(i);
            }
        } else {
            ++i;
        }
    }
    if (first < 0 && !value.isEmpty())
        m_requestHeaders.append({name, value});
}

void HTTPSocket::AppendHeader(const QString& name, const QString& value)
{
    m_requestHeaders.append({name, value});
}

QString HTTPSocket::RequestHeader(const QString& name) const
{
    for (const auto& header : m_requestHeaders) {
        if (sameName(header.first, name))
            return header.second;
    }
    return {};
}

void HTTPSocket::SetPostContent(const QByteArray& body, const QString& contentType)
{
    m_content = body;
    m_contentType = contentType;
    m_hasContent = true;
}

void HTTPSocket::SetRequestContent(const QByteArray& body, const QString& contentType)
{
    SetPostContent(body, contentType);
}

void HTTPSocket::setAddress(const QString& host, const QString& address, int port)
{
    m_host = host;
    m_connectAddress = address;
    m_port = port;
}

std::optional<HTTPSocket::Target> HTTPSocket::parseTarget(const QString& url) const
{
    QString rest = url.trimmed();
    Target target;
    const qsizetype schemeEnd = rest.indexOf(u"://");
    if (schemeEnd >= 0) {
        const QString scheme = rest.left(schemeEnd).toLower();
        if (scheme == u"https")
            target.tls = true;
        else if (scheme != u"http")
            return std::nullopt;
        rest = rest.mid(schemeEnd + 3);
    }
    const qsizetype slash = rest.indexOf(u'/');
    QString hostPort = slash < 0 ? rest : rest.left(slash);
    target.path = slash < 0 ? QByteArray("/") : rest.mid(slash).toUtf8();
    const qsizetype at = hostPort.lastIndexOf(u'@');
    if (at >= 0)
        hostPort = hostPort.mid(at + 1);
    const qsizetype colon = hostPort.indexOf(u':');
    target.host = colon < 0 ? hostPort : hostPort.left(colon);
    if (target.host.isEmpty())
        return std::nullopt;
    if (colon >= 0) {
        bool ok = false;
        target.port = hostPort.mid(colon + 1).toInt(&ok);
        if (!ok)
            target.port = 0;
    } else if (m_port > 0 && sameName(target.host, m_host)) {
        target.port = m_port;
    } else {
        target.port = target.tls ? 443 : 80;
    }
    return target;
}

QByteArray HTTPSocket::requestHead(const QByteArray& method, const Target& target, bool withBody) const
{
    QByteArray head = method + ' ' + target.path + " HTTP/1.0\r\n";
    QString host = RequestHeader(QStringLiteral("Host"));
    if (host.isEmpty()) {
        host = target.host;
        if (target.port != (target.tls ? 443 : 80))
            host += u':' + QString::number(target.port);
    }
    head += "Host: " + host.toUtf8() + "\r\n";
    for (const auto& header : m_requestHeaders) {
        if (sameName(header.first, QStringLiteral("Host")))
            continue;
        if (withBody && (sameName(header.first, QStringLiteral("Content-Type")) ||
                         sameName(header.first, QStringLiteral("Content-Length"))))
            continue;
        head += header.first.toUtf8() + ": " + header.second.toUtf8() + "\r\n";
    }
    if (withBody) {
        head += "Content-type: " + m_contentType.toUtf8() + "\r\n";
        head += "Content-length: " + QByteArray::number(m_content.size()) + "\r\n";
    }
    head += "\r\n";
    return head;
}

bool HTTPSocket::start(const QByteArray& method, const QString& url, int timeout, Sink sink, const QString& filePath,
                       bool synchronous)
{
    if (m_busy || m_lookingUp) {
        m_lastError = kBusy;
        return false;
    }
    m_pageHeaders.reset();
    m_status = 0;
    m_lastError = kNoError;
    m_body.clear();
    m_limitReached = false;
    m_windowBytes = 0;
    m_bodySent = 0;
    m_requestSent = false;
    m_writtenBack = 0;
    m_badAnswer = 0;
    m_badTransferCodings.clear();
    m_lookupFailure.clear();
    m_exchangeToFile = sink == Sink::File;
    m_endedByBackstop = false;
    m_neverConnected = false;
    m_exchangeBackstopSeconds = m_stop.backstopSeconds();
    // A window closed, or the program quitting, starts nothing more; nor
    // does a chain of sources whose one backstop has passed.
    if (m_stop.stopped()) {
        m_lastError = kCancelled;
        return false;
    }
    if (m_stop.expired()) {
        m_endedByBackstop = true;
        m_lastError = kDeadlinePassed;
        return false;
    }

    const std::optional<Target> target = parseTarget(url);
    if (!target) {
        m_lastError = kHostNotFound;
        return false;
    }
    if (target->port <= 0 || target->port > 65535) {
        m_lastError = kInvalidPort;
        return false;
    }
    // A host name that no caller resolved goes through the program's one
    // lookup, so a failure names what it was and is asked again next time;
    // every address it gives is tried in turn, IPv6 ones too, as a
    // connection by name tries them. The lookup's time comes out of the
    // exchange's deadline. An asynchronous request leaves the name to the
    // socket rather than wait.
    QStringList addresses;
    QString lookedUpHost;
    if (!m_connectAddress.isEmpty() && sameName(target->host, m_host)) {
        addresses = {m_connectAddress};
        // The caller looked the name up (the client's lookup of its one IPv4
        // address): an address that cannot be connected to is forgotten as
        // one of the socket's own lookup is.
        if (QHostAddress(target->host).isNull())
            lookedUpHost = target->host;
    }
    qint64 lookupMs = 0;
    if (addresses.isEmpty() && synchronous && QHostAddress(target->host).isNull()) {
        const QPointer<HTTPSocket> self(this);
        QElapsedTimer lookupTime;
        lookupTime.start();
        const HostLookup found =
            lookUpForExchange(target->host, true, std::min(DNSModule::kLookupDeadlineMs / 1000, m_deadlineSeconds));
        if (!self)
            return false;
        if (found.addresses.isEmpty()) {
            m_lastError = found.error;
            m_endedByBackstop = found.error == kDeadlinePassed;
            if (found.error == kHostNotFound)
                m_lookupFailure = found.reason;
            return false;
        }
        addresses = found.addresses;
        lookedUpHost = target->host;
        lookupMs = lookupTime.elapsed();
    }
    if (addresses.isEmpty())
        addresses = {target->host};
    if (sink == Sink::File) {
        m_file = std::make_unique<QSaveFile>(filePath);
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_file.reset();
            m_lastError = kFileFailed;
            return false;
        }
    }
    m_filePath = filePath;
    m_busy = true;
    m_synchronous = synchronous;
    m_url = url;
    m_method = method;
    // The bounds this exchange keeps, whatever the caller sets while it runs.
    m_exchangeIdleSeconds = timeout > 0 ? timeout : m_idleSeconds;
    m_timeoutMs = scaledMilliseconds(m_exchangeIdleSeconds);
    m_exchangeRateFloor = m_rateFloor;
    m_exchangeRateWindow = m_rateWindowSeconds;
    m_exchangeBodyLimit = scaledBytes(m_bodyLimit);
    m_exchangeFileLimit = scaledBytes(m_fileLimit);

    m_reader = std::make_unique<HttpResponseReader>(method == "HEAD");
    if (sink == Sink::File) {
        // Taken now: a caller that sets another limit while an asynchronous
        // download runs does not lift this one.
        m_reader->setSink([this, fileLimit = m_exchangeFileLimit](const char* data, qsizetype size) {
            if (m_reader->bodyBytes() > fileLimit) {
                m_limitReached = true;
                return false;
            }
            if (m_file->write(data, size) != size)
                return false;
            startWriteBack();
            return true;
        });
    } else {
        m_reader->setSink([this](const char* data, qsizetype size) {
            const qint64 room = m_exchangeBodyLimit - m_body.size();
            m_body.append(data, static_cast<qsizetype>(std::clamp<qint64>(room, 0, size)));
            m_limitReached = size > room;
            return !m_limitReached;
        });
    }

    const bool withBody = m_hasContent && method != "GET" && method != "HEAD";
    m_outgoing = requestHead(method, *target, withBody);
    // Shares the body's bytes with m_content: an upload is held once.
    m_sendingBody = withBody ? m_content : QByteArray();
    m_outgoingAt = 0;

    m_target = *target;
    m_addresses = addresses;
    m_addressAt = 0;
    m_lookedUpHost = lookedUpHost;
    openSocket();

    // An upload has the time its body takes at the rate floor, and one window,
    // beside the deadline: the floor, not the clock, ends a slow one.
    const qint64 uploadSeconds = m_sendingBody.isEmpty() ? 0
                                                         : m_exchangeRateWindow +
                                                               secondsAt(m_sendingBody.size(), m_exchangeRateFloor);
    m_exchangeDeadlineSeconds =
        static_cast<int>(std::min(qint64(m_deadlineSeconds) + uploadSeconds, kLongestTimerSeconds));
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &HTTPSocket::onIdleTimeout);
    armIdleTimer();
    // The token's backstop, shared with the other sources of the same thing,
    // ends this exchange when it comes first.
    int deadlineMs = static_cast<int>(std::max<qint64>(1, scaledMilliseconds(m_exchangeDeadlineSeconds) - lookupMs));
    bool byBackstop = false;
    if (const std::optional<qint64> left = m_stop.backstopRemainingMs(); left && *left < deadlineMs) {
        deadlineMs = static_cast<int>(std::max<qint64>(1, *left));
        byBackstop = true;
    }
    m_deadlineTimer = new QTimer(this);
    m_deadlineTimer->setSingleShot(true);
    m_deadlineTimer->setTimerType(byBackstop ? Qt::PreciseTimer : Qt::CoarseTimer);
    connect(m_deadlineTimer, &QTimer::timeout, this, [this, byBackstop] {
        m_endedByBackstop = byBackstop;
        if (byBackstop)
            m_stop.markBackstopPassed();
        // No address took the connection within the time: every one of them,
        // the ones not reached yet too, is forgotten, so the next request asks
        // again, and the message says the connection was never made.
        m_neverConnected = !m_tcpConnected;
        if (m_neverConnected)
            forgetUnreachableAddresses(m_addresses);
        finish(kDeadlinePassed);
    });
    m_deadlineTimer->start(deadlineMs);

    connectSocket();

    if (synchronous)
        waitForEnd();
    return true;
}

HTTPSocket::HostLookup HTTPSocket::lookUpForExchange(const QString& host, bool everyAddress, int boundSeconds)
{
    const auto ended = [this]() -> std::optional<HostLookup> {
        if (m_lookupCancelled || m_stop.stopped())
            return HostLookup{{}, kCancelled, describeError(kCancelled)};
        if (m_stop.expired())
            return HostLookup{
                {},
                kDeadlinePassed,
                QStringLiteral("the transfer took longer than the %1 s that all its sources have together")
                    .arg(m_stop.backstopSeconds())};
        return std::nullopt;
    };
    m_lookupCancelled = false;
    // A token that ended asks no name server at all.
    if (std::optional<HostLookup> stopped = ended())
        return *stopped;
    const QPointer<HTTPSocket> self(this);
    const TransferStop stop = m_stop;
    const auto asked = [self, stop] { return !self || self->m_lookupCancelled || stop.ended(); };
    m_lookingUp = true;
    const int deadlineMs = scaledMilliseconds(boundSeconds);
    const DNSModule::Lookup found = everyAddress ? DNSModule::ResolveEveryAddress(host, deadlineMs, asked)
                                                 : DNSModule::ResolveHost(host, deadlineMs, asked);
    if (!self)
        return {{}, kCancelled, describeError(kCancelled)};
    m_lookingUp = false;
    // A stop that came while or just after the answer came wins over it.
    if (std::optional<HostLookup> stopped = ended())
        return *stopped;
    if (found.end == DNSModule::LookupEnd::Answered && !found.addresses.isEmpty())
        return {found.addresses, kNoError, {}};
    return {{}, kHostNotFound, DNSModule::failureText(host, found, boundSeconds)};
}

void HTTPSocket::openSocket()
{
    QSslSocket* tls = nullptr;
    if (m_target.tls) {
        tls = new QSslSocket(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!extraCertificates().isEmpty())
            configuration.addCaCertificates(extraCertificates());
        tls->setSslConfiguration(configuration);
        m_socket = tls;
        connect(tls, &QSslSocket::encrypted, this, &HTTPSocket::onConnected);
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &HTTPSocket::onBytesWritten);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &HTTPSocket::onConnected);
        connect(m_socket, &QAbstractSocket::bytesWritten, this, &HTTPSocket::onBytesWritten);
    }
    m_tcpConnected = false;
    connect(m_socket, &QAbstractSocket::connected, this, [this] { m_tcpConnected = true; });
    m_socket->setReadBufferSize(kReadBuffer);
    connect(m_socket, &QAbstractSocket::readyRead, this, &HTTPSocket::onReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HTTPSocket::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HTTPSocket::onError);
}

void HTTPSocket::connectSocket()
{
    const QString& address = m_addresses.at(m_addressAt);
    const auto port = static_cast<quint16>(m_target.port);
    if (auto* tls = qobject_cast<QSslSocket*>(m_socket))
        tls->connectToHostEncrypted(address, port, m_target.host);
    else
        m_socket->connectToHost(address, port);
}

bool HTTPSocket::tryNextAddress()
{
    if (m_tcpConnected || m_addressAt + 1 >= m_addresses.size() || !m_socket)
        return false;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    ++m_addressAt;
    openSocket();
    armIdleTimer();
    connectSocket();
    return true;
}

void HTTPSocket::forgetUnreachableAddresses(const QStringList& unreachable)
{
    if (!m_tcpConnected && !m_lookedUpHost.isEmpty())
        DNSModule::ForgetFailedAddresses(m_lookedUpHost, unreachable);
}

void HTTPSocket::onIdleTimeout()
{
    // A connection attempt that hangs gives way to the next address, each
    // within the idle time-out, all within the deadline.
    if (tryNextAddress())
        return;
    m_neverConnected = !m_tcpConnected;
    forgetUnreachableAddresses(m_addresses.mid(0, m_addressAt + 1));
    finish(kTimedOut);
}

void HTTPSocket::startWriteBack()
{
    // The file is synced before it replaces the target; starting the disk
    // writes as the download goes keeps that sync short for a large file.
    const qint64 at = m_file->pos();
    if (at - m_writtenBack < kWriteBackStep || !m_file->flush())
        return;
    (void)::sync_file_range(m_file->handle(), m_writtenBack, at - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = at;
}

void HTTPSocket::waitForEnd()
{
    if (!m_busy)
        return;
    QEventLoop loop;
    m_loop = &loop;
    const QPointer<HTTPSocket> self(this);
    loop.exec(m_yield ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (!self)
        return;
    m_loop = nullptr;
    // Only a quit of the application ends the loop from outside: the
    // exchange is stopped, not taken for a whole answer.
    if (m_busy)
        finish(kCancelled);
}

QTimer* HTTPSocket::newTimer(bool singleShot, int error)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(singleShot);
    if (singleShot)
        connect(timer, &QTimer::timeout, this, [this, error] { finish(error); });
    return timer;
}

void HTTPSocket::armIdleTimer()
{
    if (m_idleTimer)
        m_idleTimer->start(m_timeoutMs);
}

void HTTPSocket::startRateWindow(int windowSeconds)
{
    if (!m_rateTimer) {
        m_rateTimer = newTimer(false, kTooSlow);
        connect(m_rateTimer, &QTimer::timeout, this, &HTTPSocket::checkRateWindow);
    }
    m_windowBytes = 0;
    m_exchangeRateWindow = windowSeconds;
    m_rateTimer->start(scaledMilliseconds(m_exchangeRateWindow));
}

qint64 HTTPSocket::unsentBytes() const
{
    qint64 queued = m_socket->bytesToWrite() + SocketQueue::unacknowledgedBytes(m_socket->socketDescriptor());
    if (const auto* tls = qobject_cast<const QSslSocket*>(m_socket))
        queued += tls->encryptedBytesToWrite();
    return queued;
}

void HTTPSocket::countUpload()
{
    if (!m_socket || m_sendingBody.isEmpty() || m_requestSent)
        return;
    // What the peer took of the body: the request head is no progress, and
    // neither is what waits in the system's buffer, which may hold megabytes.
    const qint64 sent =
        std::clamp<qint64>(m_outgoingAt - unsentBytes() - m_outgoing.size(), 0, m_sendingBody.size());
    if (sent > m_bodySent) {
        m_windowBytes += sent - m_bodySent;
        m_bodySent = sent;
        armIdleTimer();
    }
    requestSent();
}

void HTTPSocket::requestSent()
{
    if (m_requestSent || !m_socket || m_outgoingAt < m_outgoing.size() + m_sendingBody.size() ||
        m_socket->bytesToWrite() > 0)
        return;
    // A body counts as sent once the peer has all of it.
    if (!m_sendingBody.isEmpty() && m_bodySent < m_sendingBody.size())
        return;
    m_requestSent = true;
    if (m_uploadTimer)
        m_uploadTimer->stop();
    if (m_reader && m_reader->hasHeaders())
        return;
    // The server's thinking before it answers is no slow transfer: silence
    // is the idle time-out's, and a head that begins has a bound of its own.
    if (m_rateTimer)
        m_rateTimer->stop();
}

void HTTPSocket::checkRateWindow()
{
    if (m_windowBytes < m_exchangeRateFloor * m_exchangeRateWindow) {
        finish(kTooSlow);
        return;
    }
    m_windowBytes = 0;
}

void HTTPSocket::writeMore()
{
    if (!m_socket)
        return;
    const qsizetype total = m_outgoing.size() + m_sendingBody.size();
    while (m_outgoingAt < total && m_socket->bytesToWrite() < kMaxQueuedWrite) {
        const bool inHead = m_outgoingAt < m_outgoing.size();
        const QByteArray& from = inHead ? m_outgoing : m_sendingBody;
        const qsizetype at = inHead ? m_outgoingAt : m_outgoingAt - m_outgoing.size();
        const qsizetype n = std::min(kWriteSlice, from.size() - at);
        const qint64 written = m_socket->write(from.constData() + at, n);
        if (written <= 0)
            return;
        m_outgoingAt += written;
    }
}

void HTTPSocket::onConnected()
{
    armIdleTimer();
    // An upload's body is held to the floor while it is sent; acknowledgements
    // raise no event, so what the peer took is looked at every second.
    if (!m_sendingBody.isEmpty()) {
        startRateWindow(m_exchangeRateWindow);
        if (!m_uploadTimer) {
            m_uploadTimer = newTimer(false, kNoError);
            connect(m_uploadTimer, &QTimer::timeout, this, &HTTPSocket::countUpload);
        }
        m_uploadTimer->start(scaledMilliseconds(1));
    }
    writeMore();
}

void HTTPSocket::onBytesWritten()
{
    armIdleTimer();
    countUpload();
    writeMore();
    requestSent();
}

void HTTPSocket::onReadyRead()
{
    if (!m_socket || !m_reader)
        return;
    armIdleTimer();
    // One buffer for the whole exchange: a fresh block per read would cost an
    // allocation of its full size each time.
    if (m_readBuffer.size() != kReadSlice)
        m_readBuffer.resize(kReadSlice);
    while (m_busy && m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 got = m_socket->read(m_readBuffer.data(), m_readBuffer.size());
        if (got <= 0)
            break;
        const bool hadHeaders = m_reader->hasHeaders();
        const qint64 bodyBefore = m_reader->bodyBytes();
        const HttpResponseReader::State state = m_reader->feed(QByteArrayView(m_readBuffer.constData(), got));
        // A head that trickles (bytes without its end) keeps the idle
        // time-out away; its own bound, from its first byte, ends it. Once an
        // interim answer (100 Continue) has ended, the server may think in
        // silence again under the idle time-out, until the next head begins.
        if (!m_reader->hasHeaders() && kHeadSeconds < m_exchangeDeadlineSeconds) {
            if (!m_reader->headBegun()) {
                if (m_headTimer)
                    m_headTimer->stop();
            } else if (!m_headTimer || !m_headTimer->isActive()) {
                if (!m_headTimer)
                    m_headTimer = newTimer(true, kHeadTooSlow);
                m_headTimer->start(scaledMilliseconds(kHeadSeconds));
            }
        }
        if (!hadHeaders && m_reader->hasHeaders()) {
            m_pageHeaders = InternetHeaders::fromBlock(m_reader->headerBlock());
            m_status = m_reader->status();
            if (m_headTimer)
                m_headTimer->stop();
            // The body is held to the rate floor from here on, in windows as
            // long as the size a download announces earns.
            int window = m_exchangeRateWindow;
            if (m_file)
                window = std::max(window, rateWindowFor(m_reader->contentLength()));
            startRateWindow(window);
            if (!m_synchronous)
                emit HeadersReceived(*m_pageHeaders, m_status);
            if (!m_busy)
                return;
        }
        // Only the body's own bytes are progress: a head or chunk lines
        // trickled in do not keep a transfer alive.
        m_windowBytes += m_reader->bodyBytes() - bodyBefore;
        if (state == HttpResponseReader::State::Done) {
            finish(kNoError);
            return;
        }
        if (state == HttpResponseReader::State::Failed) {
            switch (m_reader->failure()) {
            case HttpResponseReader::Failure::SinkRefused:
                finish(m_limitReached || !m_file ? kBodyTooLarge : kFileFailed);
                break;
            case HttpResponseReader::Failure::TruncatedBody:
                finish(kLostConnection);
                break;
            default:
                m_badAnswer = static_cast<int>(m_reader->failure());
                m_badTransferCodings = m_reader->transferCodings();
                finish(kBadAnswer);
                break;
            }
            return;
        }
    }
}

void HTTPSocket::onDisconnected()
{
    if (!m_busy || !m_socket)
        return;
    onReadyRead();
    if (!m_busy)
        return;
    const HttpResponseReader::State state = m_reader->finishStream();
    finish(state == HttpResponseReader::State::Done ? kNoError : kLostConnection);
}

void HTTPSocket::onError()
{
    if (!m_busy || !m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    // No connection to this address: the next one is tried.
    if (!m_tcpConnected && tryNextAddress())
        return;
    forgetUnreachableAddresses(m_addresses.mid(0, m_addressAt + 1));
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        finish(m_reader->hasHeaders() ? kLostConnection : kConnectionRefused);
        break;
    case QAbstractSocket::HostNotFoundError:
        finish(kHostNotFound);
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        finish(kTlsFailed);
        break;
    default:
        finish(m_reader->hasHeaders() ? kLostConnection : kConnectionRefused);
        break;
    }
}

void HTTPSocket::Disconnect()
{
    if (m_busy)
        finish(kCancelled);
    else if (m_lookingUp)
        m_lookupCancelled = true;
}

void HTTPSocket::finish(int error)
{
    if (!m_busy)
        return;
    for (QTimer** timer : {&m_idleTimer, &m_deadlineTimer, &m_rateTimer, &m_headTimer, &m_uploadTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_outgoing.clear();
    m_sendingBody.clear();
    if (m_reader && m_reader->hasHeaders()) {
        if (!m_pageHeaders)
            m_pageHeaders = InternetHeaders::fromBlock(m_reader->headerBlock());
        m_status = m_reader->status();
    }
    bool fileComplete = false;
    if (m_file) {
        // Only a whole answer replaces the target, and only one that is the
        // resource: an error page is no file, nor is an answer that says it
        // has no content.
        if (error == kNoError && m_reader && m_reader->hasHeaders() && !holdsResource(m_status))
            error = kNotSuccessful;
        if (error == kNoError && m_reader && m_reader->hasHeaders()) {
            // The last bytes are flushed and on the disk before the rename:
            // commit alone does not see a full disk's late write failure.
            fileComplete = m_file->flush() && ::fsync(m_file->handle()) == 0 && m_file->commit();
            if (!fileComplete)
                error = kFileFailed;
        } else {
            m_file->cancelWriting();
        }
        m_file.reset();
    }
    m_lastError = error;
    m_busy = false;
    if (m_loop)
        m_loop->quit();
    if (!m_synchronous) {
        const InternetHeaders headers = m_pageHeaders.value_or(InternetHeaders());
        if (!m_filePath.isEmpty())
            emit DownloadComplete(m_url, m_status, m_filePath, fileComplete);
        else if (m_method != "HEAD" && error != kCancelled)  // a header request keeps what came and reports no page
            emit PageReceived(m_url, m_status, headers, m_body);
    }
}

QByteArray HTTPSocket::Get(const QString& url, int timeout)
{
    const QPointer<HTTPSocket> self(this);
    if (!start("GET", url, timeout, Sink::Memory, QString(), true) || !self)
        return {};
    return std::exchange(m_body, QByteArray());
}

QByteArray HTTPSocket::Post(const QString& url, int timeout)
{
    return SendRequest(QStringLiteral("POST"), url, timeout);
}

QByteArray HTTPSocket::SendRequest(const QString& method, const QString& url, int timeout)
{
    const QPointer<HTTPSocket> self(this);
    if (!start(method.toUpper().toLatin1(), url, timeout, Sink::Memory, QString(), true) || !self)
        return {};
    return std::exchange(m_body, QByteArray());
}

bool HTTPSocket::Get(const QString& url, const QString& filePath, int timeout)
{
    const QPointer<HTTPSocket> self(this);
    if (!start("GET", url, timeout, Sink::File, filePath, true) || !self)
        return false;
    return m_lastError == kNoError;
}

std::optional<InternetHeaders> HTTPSocket::GetHeaders(const QString& url, int timeout)
{
    const QPointer<HTTPSocket> self(this);
    if (!start("HEAD", url, timeout, Sink::None, QString(), true) || !self)
        return std::nullopt;
    return m_pageHeaders;
}

void HTTPSocket::Post(const QString& url)
{
    start("POST", url, 0, Sink::Memory, QString(), false);
}

void HTTPSocket::Get(const QString& url, const QString& filePath)
{
    start("GET", url, 0, filePath.isEmpty() ? Sink::Memory : Sink::File, filePath, false);
}

void HTTPSocket::GetHeaders(const QString& url)
{
    start("HEAD", url, 0, Sink::None, QString(), false);
}

} // namespace wg
