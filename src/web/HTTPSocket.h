#pragma once

#include "web/InternetHeaders.h"
#include "web/TransferStop.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAbstractSocket;
class QEventLoop;
class QSaveFile;
class QTimer;

namespace wg {

class HttpResponseReader;

// Our stand-in for the framework's HTTP socket: one HTTP/1.0 exchange at a
// time over a QTcpSocket, or a QSslSocket for "https" URLs (TLS, the peer's
// certificate checked against the system's trusted roots).
//
// What goes on the wire, byte for byte: the request line (method, path,
// "HTTP/1.0"), "Host", the request-header set in the order the names were
// first set, then, for every method but GET and HEAD once a body was given,
// "Content-type" and "Content-length" (they take the place of same-named
// headers of the set), a blank line and the body. The answer is read to the
// end of the stream, to its Content-Length, or to its last chunk; one whose
// body comes in another transfer coding ("gzip, chunked") is refused
// (kBadAnswer, lastErrorText naming the coding).
//
// Every exchange, synchronous or not, is bounded by what the object carries,
// and an object told nothing gets small bounds, the size of a page or an API
// answer (see the k...Default constants): a body of a few MiB in memory or in
// a file, an idle time-out (no byte moving either way), a deadline for the
// whole exchange however steadily bytes arrive, a bound of its own for an
// answer's head that has begun (kHeadSeconds from its first byte, when the
// deadline is longer), and a rate floor (each window of that many seconds must move
// that many bytes of a body: of the upload while it is sent, and of the
// answer's body, de-chunked, once its head is in; header and chunk-line
// bytes are no progress). An upload's deadline is longer by the time its
// body takes at the rate floor and one window, so a body sent above the
// floor is never cut for its total time. A caller that expects more states
// it on the object before the request. A synchronous call waits in a nested
// event loop (user input excluded when Yield is off) until the answer is
// complete, the connection fails or a bound ends it; LastErrorCode and
// lastErrorText() say which. A second request while one runs is refused. The
// request-header set and the body stay on the object for its next requests.
//
// Into a file only a whole answer with a 2xx status that has content (not
// 204 or 205) is committed; anything else leaves the target as it was and no
// partial file behind.
//
// A silent server, one that sends nothing yet, is held by the idle time-out
// the caller gives for the transfer's size; an answer's head that has begun
// to come must be complete kHeadSeconds after its first byte. The token of
// setStop ends an exchange when the user closes the window that waits on it
// (kCancelled), and its backstop, when it has one, bounds the exchange too.
//
// A synchronous request to a host name that setAddress did not resolve
// looks it up through DNSModule first (every address, IPv6 ones too), within
// the exchange's deadline (10 s at most), ended by the token and Disconnect,
// which win over an answer that came with them; a failure is kHostNotFound,
// lastErrorText saying what it was (not found, the name server not
// reachable for now). Each address is tried in turn, as a connection by name
// tries them: one refused or unreachable at once, one silent after the idle
// time-out, all within the deadline. When none takes the connection (refused,
// silent, or the deadline passing first), the host's kept addresses that
// failed are forgotten, the address setAddress gave for a name too, so the
// next request asks the resolver again; lastErrorText then says "no
// connection could be made to HOST" (to any of its N addresses), with the
// silence or the deadline that ended it.
//
// Main thread only; the object must outlive a running exchange.
class HTTPSocket : public QObject {
    Q_OBJECT
public:
    // LastErrorCode values.
    enum : int {
        kNoError = 0,
        kConnectionRefused = 100, ///< could not connect (refused, unreachable)
        kLostConnection = 102,    ///< closed before the announced end of the answer
        kHostNotFound = 103,
        kInvalidPort = 107,
        kTlsFailed = 110,    ///< handshake failed or the certificate was not trusted
        kTimedOut = 120,     ///< no byte moved for the idle time-out
        kBadAnswer = 121,    ///< header block too large, or chunks malformed
        kBodyTooLarge = 122, ///< the body reached its limit (memory or file)
        kFileFailed = 123,   ///< the download target could not be written
        kBusy = 124,         ///< refused: another request of this object is running
        kNotSuccessful = 125, ///< a download's answer had no 2xx status, or no content (204, 205); nothing was written
        kRedirectRefused = 126, ///< a redirect would have left TLS; nothing was sent to its address
        kDeadlinePassed = 127,  ///< the exchange ran past its deadline, however steadily bytes came
        kTooSlow = 128,         ///< a body (upload or answer) stayed below the rate floor for a whole window
        kCancelled = 129,       ///< Disconnect ended it
        kHeadTooSlow = 130,     ///< the answer's head was not complete kHeadSeconds after its first byte
    };

    // The bounds of an object told nothing else.
    static constexpr qint64 kDefaultBodyLimit = 4 * 1024 * 1024;
    static constexpr int kDefaultIdleSeconds = 30;
    static constexpr int kDefaultDeadlineSeconds = 60;
    static constexpr qint64 kDefaultRateFloor = 1024; ///< bytes per second
    static constexpr int kDefaultRateWindowSeconds = 60;
    // The longest rate window a download's size earns (rateWindowFor).
    static constexpr int kMaxRateWindowSeconds = 300;
    // Time for an answer's status line and headers, counted from the head's
    // first byte, whatever size the answer will have: a server that thinks
    // before it answers is held by the idle time-out instead.
    static constexpr int kHeadSeconds = 60;

    explicit HTTPSocket(QObject* parent = nullptr);
    ~HTTPSocket() override;
    HTTPSocket(const HTTPSocket&) = delete;
    HTTPSocket& operator=(const HTTPSocket&) = delete;

    // --- Request-header set -----------------------------------------------------
    // Sets a header, replacing every header of that name (letter case ignored)
    // in the place of the first; an empty value removes it.
    void SetRequestHeader(const QString& name, const QString& value);
    // Adds one more line under that name.
    void AppendHeader(const QString& name, const QString& value);
    // The first value under that name; empty when absent.
    [[nodiscard]] QString RequestHeader(const QString& name) const;
    [[nodiscard]] QList<std::pair<QString, QString>> RequestHeaders() const { return m_requestHeaders; }

    // The body of later requests and its content type (POST form and other
    // methods alike; the two names are the framework's).
    void SetPostContent(const QByteArray& body, const QString& contentType);
    void SetRequestContent(const QByteArray& body, const QString& contentType);

    // Where to connect: the host a URL names is reached at `address` (an IP
    // address already resolved, or empty to resolve the host again) and, when
    // the URL gives no port, at `port` (0: 80, or 443 for https).
    void setAddress(const QString& host, const QString& address, int port);
    [[nodiscard]] QString Address() const { return m_host; }
    [[nodiscard]] int Port() const { return m_port; }

    // --- Synchronous requests ------------------------------------------------------
    // Each returns the body received (empty when none arrived). `timeout` is
    // this call's idle time-out in seconds (0 or less: the object's).
    QByteArray Get(const QString& url, int timeout);
    QByteArray Post(const QString& url, int timeout);
    QByteArray SendRequest(const QString& method, const QString& url, int timeout);
    // GET into a file, written as it arrives through a temporary file that
    // replaces the target only once the whole answer is in; true when it did.
    bool Get(const QString& url, const QString& filePath, int timeout);
    // A HEAD request; the answer's headers, or nothing.
    std::optional<InternetHeaders> GetHeaders(const QString& url, int timeout);

    // --- Asynchronous requests: return at once; the events tell the rest ---------------
    // Each runs with the object's idle time-out, deadline and rate floor.
    void Post(const QString& url);
    // Into the file, or into memory (PageReceived) when no file is given.
    void Get(const QString& url, const QString& filePath);
    // A HEAD request whose headers the object keeps (PageHeaders); no PageReceived.
    void GetHeaders(const QString& url);

    // --- The last answer ---------------------------------------------------------------
    [[nodiscard]] std::optional<InternetHeaders> PageHeaders() const { return m_pageHeaders; }
    // The status of the last answer; 0 when none came.
    [[nodiscard]] int HTTPStatusCode() const { return m_status; }
    [[nodiscard]] int LastErrorCode() const { return m_lastError; }
    // A LastErrorCode in words for a message to the user ("no connection could
    // be made"); empty for kNoError.
    [[nodiscard]] static QString describeError(int lastErrorCode);
    // Why the last exchange stopped, with the bound or the fault that stopped
    // it ("no byte came for 30 s", "the answer was larger than 4 MiB", "a chunk
    // line of the answer was longer than 4 KiB", "the server answered with
    // status 404"); empty when it did not fail.
    [[nodiscard]] QString lastErrorText() const;
    // A byte count for a message: whole MiB or KiB where it is one, else bytes.
    [[nodiscard]] static QString sizeText(qint64 bytes);
    // A status for a message, named where a bare number would mislead:
    // "status 204 (no content)", "status 304 (not modified)", "status 404".
    [[nodiscard]] static QString statusText(int status);
    // True for a status whose answer is the resource itself: 2xx with
    // content, not 204 (no content) or 205 (reset content).
    [[nodiscard]] static bool holdsResource(int status)
    {
        return status >= 200 && status <= 299 && status != 204 && status != 205;
    }
    // True when the last exchange was ended by its deadline, its head's bound
    // or its rate floor: a call made of several exchanges with one source (a
    // redirect's hops, the retries of one request) stops trying there; another
    // source of the same thing is still asked.
    [[nodiscard]] bool ranOutOfTime() const
    {
        return m_lastError == kDeadlinePassed || m_lastError == kTooSlow || m_lastError == kHeadTooSlow;
    }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    void setYield(bool on) { m_yield = on; }
    [[nodiscard]] bool Yield() const { return m_yield; }
    // Largest body kept in memory (0 or less: kDefaultBodyLimit); going past it
    // ends the exchange (kBodyTooLarge) and keeps what came, up to the limit.
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes > 0 ? bytes : kDefaultBodyLimit; }
    [[nodiscard]] qint64 bodyLimit() const { return m_bodyLimit; }
    // Largest body written into a file (0 or less: kDefaultBodyLimit); going
    // past it ends the exchange (kBodyTooLarge) and writes nothing. An
    // exchange keeps the limit it started with.
    void setFileLimit(qint64 bytes) { m_fileLimit = bytes > 0 ? bytes : kDefaultBodyLimit; }
    [[nodiscard]] qint64 fileLimit() const { return m_fileLimit; }
    // Longest time one exchange may take from its start, in seconds, however
    // often bytes arrive (0 or less: kDefaultDeadlineSeconds).
    void setDeadline(int seconds) { m_deadlineSeconds = seconds > 0 ? seconds : kDefaultDeadlineSeconds; }
    [[nodiscard]] int deadline() const { return m_deadlineSeconds; }
    // The idle time-out of calls that name none, asynchronous ones included
    // (0 or less: kDefaultIdleSeconds).
    void setIdleTimeout(int seconds) { m_idleSeconds = seconds > 0 ? seconds : kDefaultIdleSeconds; }
    [[nodiscard]] int idleTimeout() const { return m_idleSeconds; }
    // While an upload's body is sent, and once the answer's headers are in,
    // every `windowSeconds` must move `bytesPerSecond` * `windowSeconds` bytes
    // of the body, or the exchange ends (kTooSlow). 0 or less: the default of
    // each. Into a file, the window grows to rateWindowFor the length the
    // answer announces when that is longer.
    void setRateFloor(qint64 bytesPerSecond, int windowSeconds);
    [[nodiscard]] qint64 rateFloor() const { return m_rateFloor; }
    [[nodiscard]] int rateWindow() const { return m_rateWindowSeconds; }
    // A backstop deadline in seconds for a transfer of `bytes` (a download, or
    // an answer held in memory up to that limit) that never cuts one kept
    // above the default rate floor: a minute for the connection and the head,
    // the longest rate window, and the time the bytes take at
    // kDefaultRateFloor (at most about 23 days, what a timer can wait).
    [[nodiscard]] static int deadlineFor(qint64 bytes);
    // The rate window for a download of `bytes`: the idle time-out a download
    // of that size gets (30 s below 256 KiB, 120 s below 1 MiB, 300 s below
    // 25 MiB, more above), held between 60 s and kMaxRateWindowSeconds; so a
    // silence the time-out allows inside a large transfer is survived.
    [[nodiscard]] static int rateWindowFor(qint64 bytes);

    // Ends a running exchange (kCancelled): a synchronous call then returns
    // what it has, a download writes nothing, and an asynchronous Get raises
    // no PageReceived.
    void Disconnect();
    // The token whose stop ends this object's exchanges, and whose backstop
    // bounds them; a stopped one refuses every new exchange (kCancelled), an
    // expired backstop too (kDeadlinePassed). By default a token of its own,
    // which only quitting the application stops.
    void setStop(const TransferStop& stop) { m_stop = stop; }
    [[nodiscard]] const TransferStop& transferStop() const { return m_stop; }

    // Test seam: while one lives, every time bound of an exchange started
    // (idle time-out, deadline, rate window) lasts `timeFactor` times as
    // long, and its body and file limits hold `sizeFactor` times as many
    // bytes (at least one); the rate floor's byte count stays. Production
    // never makes one. Scopes nest and put back the factors before them.
    class [[nodiscard]] ScaledBounds {
    public:
        explicit ScaledBounds(double timeFactor, double sizeFactor = 1.0);
        ~ScaledBounds();
        ScaledBounds(const ScaledBounds&) = delete;
        ScaledBounds& operator=(const ScaledBounds&) = delete;

    private:
        double m_previousTime;
        double m_previousSize;
    };
    // Seconds as the milliseconds a timer waits under the current scale (at least 1).
    [[nodiscard]] static int scaledMilliseconds(qint64 seconds);

    // Test hook: certificates trusted beside the system's roots, for servers
    // that tests start with a certificate of their own. Checks stay on.
    static void setExtraTrustedCertificates(const QList<QSslCertificate>& certificates);

protected:
    // For the redirect rules of a subclass, which end an operation between exchanges.
    void setLastErrorCode(int code) { m_lastError = code; }

    // How looking a host up for an exchange of this object ended.
    struct HostLookup {
        QStringList addresses; ///< what to connect to, in turn; empty when the lookup gave none
        int error = kNoError;  ///< kCancelled, kDeadlinePassed or kHostNotFound when none
        QString reason;        ///< that error in words, for lastErrorText
    };
    // The one lookup of this object's exchanges: `host` through DNSModule
    // (every address, IPv6 included, when `everyAddress`; the one IPv4
    // address otherwise), within `boundSeconds` (time-scaled). The token's
    // stop and backstop and Disconnect end the wait, and win over whatever
    // the lookup gave; an ended token asks nothing. A request meanwhile is
    // refused (kBusy). The object may be destroyed while this waits: callers
    // hold a QPointer.
    [[nodiscard]] HostLookup lookUpForExchange(const QString& host, bool everyAddress, int boundSeconds);

signals:
    // Asynchronous requests only.
    void HeadersReceived(const wg::InternetHeaders& headers, int status);
    void PageReceived(const QString& url, int status, const wg::InternetHeaders& headers, const QByteArray& content);
    void DownloadComplete(const QString& url, int status, const QString& filePath, bool complete);

private:
    friend class TransferStop;
    // Disconnect for every running exchange whose token depends on `stop`
    // (nullptr: every running exchange).
    static void stopExchangesOf(const TransferStop* stop);

    struct Target {
        bool tls = false;
        QString host;
        int port = 0;
        QByteArray path;
    };
    enum class Sink { Memory, File, None };

    bool start(const QByteArray& method, const QString& url, int timeout, Sink sink, const QString& filePath,
               bool synchronous);
    // Makes the socket of the running exchange, and connects it to
    // m_addresses[m_addressAt].
    void openSocket();
    void connectSocket();
    // A connection to one address that failed before it was made goes on to
    // the next address, as a connection by name does; false when none is left.
    bool tryNextAddress();
    // No address of the running exchange could be connected to: those of
    // `unreachable` are forgotten from its host's kept addresses (through
    // DNSModule::ForgetFailedAddresses, the routine every request path
    // uses), so the next request asks again.
    void forgetUnreachableAddresses(const QStringList& unreachable);
    // "no connection could be made to HOST" (to any of its N addresses when
    // the exchange had several), for an exchange that never connected.
    [[nodiscard]] QString noConnectionText() const;
    void onIdleTimeout();
    void waitForEnd();
    [[nodiscard]] std::optional<Target> parseTarget(const QString& url) const;
    [[nodiscard]] QByteArray requestHead(const QByteArray& method, const Target& target, bool withBody) const;
    void onConnected();
    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    void onError();
    void armIdleTimer();
    void startRateWindow(int windowSeconds);
    void checkRateWindow();
    void requestSent();
    void countUpload();
    [[nodiscard]] qint64 unsentBytes() const;
    [[nodiscard]] QTimer* newTimer(bool singleShot, int error);
    void writeMore();
    void startWriteBack();
    void finish(int error);

    QList<std::pair<QString, QString>> m_requestHeaders;
    QByteArray m_content;
    QString m_contentType;
    bool m_hasContent = false;
    QString m_host;
    QString m_connectAddress;
    int m_port = 0;

    bool m_yield = true;
    qint64 m_bodyLimit = kDefaultBodyLimit;
    qint64 m_fileLimit = kDefaultBodyLimit;
    int m_deadlineSeconds = kDefaultDeadlineSeconds;
    int m_idleSeconds = kDefaultIdleSeconds;
    qint64 m_rateFloor = kDefaultRateFloor;
    int m_rateWindowSeconds = kDefaultRateWindowSeconds;

    // The running exchange.
    bool m_busy = false;
    bool m_synchronous = true;
    QString m_url;
    QByteArray m_method;
    QByteArray m_outgoing;    ///< the request head
    QByteArray m_sendingBody; ///< the body being sent (shares m_content's bytes)
    qsizetype m_outgoingAt = 0;
    QAbstractSocket* m_socket = nullptr; ///< child of this object while an exchange runs
    QTimer* m_idleTimer = nullptr;
    QTimer* m_deadlineTimer = nullptr;
    QTimer* m_rateTimer = nullptr;
    QTimer* m_headTimer = nullptr;
    QTimer* m_uploadTimer = nullptr; ///< looks at what the peer took of an upload
    int m_timeoutMs = 0;
    bool m_requestSent = false;
    qint64 m_bodySent = 0;    ///< bytes of the upload body the peer has taken
    // The bounds of the running (or last) exchange, for lastErrorText.
    int m_exchangeIdleSeconds = 0;
    int m_exchangeDeadlineSeconds = 0;
    qint64 m_exchangeRateFloor = 0;
    int m_exchangeRateWindow = 0;
    qint64 m_windowBytes = 0; ///< body bytes moved in the current rate window
    qint64 m_exchangeFileLimit = kDefaultBodyLimit;
    qint64 m_exchangeBodyLimit = kDefaultBodyLimit;
    bool m_exchangeToFile = false;
    int m_badAnswer = 0; ///< the reader's failure behind kBadAnswer (HttpResponseReader::Failure)
    QByteArray m_badTransferCodings; ///< the transfer codings of an answer refused for them, as sent
    QString m_lookupFailure;      ///< why the host's lookup gave no address (kHostNotFound)
    Target m_target;              ///< the running exchange's target
    QStringList m_addresses;      ///< what the running exchange connects to, in turn (a name: Qt looks it up)
    qsizetype m_addressAt = 0;
    QString m_lookedUpHost;       ///< the host whose kept addresses m_addresses are; empty for a literal or a given address
    bool m_tcpConnected = false;  ///< the connection of the running exchange is made (TLS: before its handshake)
    bool m_lookingUp = false;     ///< a synchronous request waits for its host's lookup
    bool m_lookupCancelled = false;
    std::unique_ptr<HttpResponseReader> m_reader;
    QByteArray m_body;
    QByteArray m_readBuffer; ///< reused for every read of the socket
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_writtenBack = 0; ///< bytes of the file whose write to the disk was started
    QString m_filePath;
    QEventLoop* m_loop = nullptr;
    bool m_limitReached = false;
    TransferStop m_stop;
    bool m_endedByBackstop = false;  ///< kDeadlinePassed came from the token's backstop
    bool m_neverConnected = false;   ///< silence or the deadline ended the exchange before any address took it
    int m_exchangeBackstopSeconds = 0;

    // The last answer.
    std::optional<InternetHeaders> m_pageHeaders;
    int m_status = 0;
    int m_lastError = kNoError;
};

} // namespace wg
