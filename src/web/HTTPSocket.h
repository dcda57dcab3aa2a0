#pragma once

#include "web/InternetHeaders.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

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
// end of the stream, to its Content-Length, or to its last chunk.
//
// A synchronous call waits in a nested event loop (user input excluded when
// Yield is off) until the answer is complete, the connection fails,
// `timeout` seconds pass without a byte moving either way (0 or less: no
// limit), or the exchange's deadline passes (setDeadline; none unless set).
// A second request while one runs is refused. The request-header set and the
// body stay on the object for its next requests.
//
// Into a file only a whole answer with a 2xx status is committed; anything
// else leaves the target as it was and no partial file behind.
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
        kTimedOut = 120,     ///< no byte moved for `timeout` seconds, or the deadline passed
        kBadAnswer = 121,    ///< header block too large, or chunks malformed
        kBodyTooLarge = 122, ///< the body reached its limit (memory or file)
        kFileFailed = 123,   ///< the download target could not be written
        kBusy = 124,         ///< refused: another request of this object is running
        kNotSuccessful = 125, ///< a download's answer had no 2xx status; nothing was written
        kRedirectRefused = 126, ///< a redirect would have left TLS; nothing was sent to its address
    };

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
    // Each returns the body received (empty when none arrived).
    QByteArray Get(const QString& url, int timeout);
    QByteArray Post(const QString& url, int timeout);
    QByteArray SendRequest(const QString& method, const QString& url, int timeout);
    // GET into a file, written as it arrives through a temporary file that
    // replaces the target only once the whole answer is in; true when it did.
    bool Get(const QString& url, const QString& filePath, int timeout);
    // A HEAD request; the answer's headers, or nothing.
    std::optional<InternetHeaders> GetHeaders(const QString& url, int timeout);

    // --- Asynchronous requests: return at once; the events tell the rest ---------------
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
    [[nodiscard]] bool isBusy() const { return m_busy; }

    void setYield(bool on) { m_yield = on; }
    [[nodiscard]] bool Yield() const { return m_yield; }
    // Largest body kept in memory; going past it ends the exchange
    // (kBodyTooLarge) and keeps what came, up to the limit.
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }
    [[nodiscard]] qint64 bodyLimit() const { return m_bodyLimit; }
    // Largest body written into a file (below 0: none but the announced
    // length); going past it ends the exchange (kBodyTooLarge) and writes
    // nothing. An exchange keeps the limit it started with.
    void setFileLimit(qint64 bytes) { m_fileLimit = bytes; }
    [[nodiscard]] qint64 fileLimit() const { return m_fileLimit; }
    // Longest time one exchange may take from its start, in seconds, however
    // often bytes arrive (0 or less: none). Holds for every exchange started
    // while set, beside the idle time-out.
    void setDeadline(int seconds) { m_deadlineMs = seconds > 0 ? seconds * 1000 : 0; }
    [[nodiscard]] int deadline() const { return m_deadlineMs / 1000; }

    // Closes a running exchange; a synchronous call then returns what it has.
    void Disconnect();

    // Test hook: certificates trusted beside the system's roots, for servers
    // that tests start with a certificate of their own. Checks stay on.
    static void setExtraTrustedCertificates(const QList<QSslCertificate>& certificates);

protected:
    // For the redirect rules of a subclass, which end an operation between exchanges.
    void setLastErrorCode(int code) { m_lastError = code; }

signals:
    // Asynchronous requests only.
    void HeadersReceived(const wg::InternetHeaders& headers, int status);
    void PageReceived(const QString& url, int status, const wg::InternetHeaders& headers, const QByteArray& content);
    void DownloadComplete(const QString& url, int status, const QString& filePath, bool complete);

private:
    struct Target {
        bool tls = false;
        QString host;
        int port = 0;
        QByteArray path;
    };
    enum class Sink { Memory, File, None };

    bool start(const QByteArray& method, const QString& url, int timeout, Sink sink, const QString& filePath,
               bool synchronous);
    void waitForEnd();
    [[nodiscard]] std::optional<Target> parseTarget(const QString& url) const;
    [[nodiscard]] QByteArray requestHead(const QByteArray& method, const Target& target, bool withBody) const;
    void onConnected();
    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    void onError();
    void armIdleTimer();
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
    qint64 m_bodyLimit;
    qint64 m_fileLimit = -1;
    int m_deadlineMs = 0;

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
    int m_timeoutMs = 0;
    std::unique_ptr<HttpResponseReader> m_reader;
    QByteArray m_body;
    QByteArray m_readBuffer; ///< reused for every read of the socket
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_writtenBack = 0; ///< bytes of the file whose write to the disk was started
    QString m_filePath;
    QEventLoop* m_loop = nullptr;
    bool m_endedWithTimeout = false;
    bool m_limitReached = false;

    // The last answer.
    std::optional<InternetHeaders> m_pageHeaders;
    int m_status = 0;
    int m_lastError = kNoError;
};

} // namespace wg
