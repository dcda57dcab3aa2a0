// One exchange over TLS with a local server whose certificate the test makes
// and trusts; certificate checks stay on.
#include "web/KestinHTTP.h"

#include "support/LocalHttpServer.h"
#include "support/TrustedTestCertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

namespace {
// Answers every request with one scripted answer and records what came.
class TlsServer {
public:
    // The certificate and key must be in place before listen(), as connections take their TLS
    // settings from the server's configuration. Port 0 lets the system pick a free port, which
    // port() then reports. No thread is started: the slots run while the test's own thread
    // processes events, which happens inside the client's calls.
    TlsServer(const QSslCertificate& certificate, const QSslKey& key, QByteArray answer) : m_answer(std::move(answer))
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        m_server.setSslConfiguration(configuration);
        // QSslServer queues a connection after its handshake, so accept() gets sockets that are
        // ready to deliver decrypted data.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // Raw bytes of the requests in the order they were answered; a connection dropped before the
    // end of its headers adds nothing.
    QList<QByteArray> requests;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // A request may arrive in several pieces, so they are collected for each connection.
            // The handler's copy of the shared pointer keeps the buffer alive after accept()
            // returns, until the socket is deleted.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // The blank line ends the headers, and that is taken as the end of the request; it
                // suits the GETs sent here, which have no body.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests << *buffer;
                socket->write(m_answer);
                // Pending bytes are still written before the socket closes, so the answer is not
                // cut off. Every answer ends its connection, and the next request has to open a
                // new one.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    QSslServer m_server;
    QByteArray m_answer;
};
} // namespace

TEST(KestinHTTPTls, ExchangeWithATrustedLocalCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // -nodes leaves the key without a passphrase, so it can be read back directly. The address is
    // an IP number, which certificate checks look for among the alternative names, hence the
    // subjectAltName entry.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForStarted(5000))
        GTEST_SKIP() << "the openssl command is not available";
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
    // The algorithm must match the "ec" key requested above, or the key comes back null and the
    // check below stops the test.
    const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    ASSERT_FALSE(certificate.isNull());
    ASSERT_FALSE(key.isNull());

    // The length of 6 covers "secret". The cookie is marked Secure so that the last request of the
    // test can show it going back over TLS.
    TlsServer server(certificate, key,
                     "HTTP/1.1 200 OK\r\nSet-Cookie: safe=1; Secure\r\nContent-Length: 6\r\n\r\nsecret");
    const QString address = QStringLiteral("https://127.0.0.1:%1/secure").arg(server.port());

    // Not trusted: the handshake fails and nothing is sent.
    {
        // This part has to run before the certificate is trusted, because the trust set below
        // belongs to the class and not to one object.
        KestinHTTP http;
        http.Timeout = 5;
        EXPECT_EQ(http.Get(address, 0), QByteArray());
        EXPECT_EQ(http.GetResultCode(), 515);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kTlsFailed);
        EXPECT_TRUE(server.requests.isEmpty());
    }

    HTTPSocket::setExtraTrustedCertificates({certificate});
    // The list is set on the class and would outlive this test; the guard empties it on every way
    // out, a failed ASSERT included.
    const auto untrust = qScopeGuard([] { HTTPSocket::setExtraTrustedCertificates({}); });
    KestinHTTP http;
    http.Timeout = 5;
    EXPECT_EQ(http.Get(address, 0), QByteArray("secret"));
    EXPECT_EQ(http.GetResultCode(), 200);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first(),
              "GET /secure HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n\r\n");
    // A secure cookie goes back over TLS.
    http.Get(address, 0);
    // Two requests in all: the refused attempt added none. The line breaks in the search text make
    // the cookie match a whole header line, without the Secure attribute.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests.last().contains("\r\nCookie: safe=1\r\n"));
}

namespace {
using Response = LocalHttpServer::Response;

// Every operation that follows redirects, started on the TLS server's "/start".
enum class Operation { Get, SendRequest, DownloadPing, Download };

const char* nameOf(Operation operation)
{
    switch (operation) {
    case Operation::Get: return "Get";
    case Operation::SendRequest: return "SendRequest";
    case Operation::DownloadPing: return "DownloadPing";
    case Operation::Download: return "Download";
    }
    return "";
}

// The redirect tests loop over this list, so a new enumerator has to be added here as well to be
// tested.
const Operation kOperations[] = {Operation::Get, Operation::SendRequest, Operation::DownloadPing,
                                 Operation::Download};

// The files a folder holds, temporary ones included.
QStringList filesIn(const QString& folder)
{
    // entryList() leaves out hidden files unless asked, and a half-written download could be one.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

TEST(KestinHTTPTls, ARedirectThatLeavesTlsIsRefusedBeforeAnythingGoesThere)
{
    if (!LocalHttpServer::tlsAvailable())
        GTEST_SKIP() << "no TLS server can be made here";
    LocalHttpServer secure(LocalHttpServer::Transport::Tls);
    const TrustedTestCertificate trust(secure);
    // Answers with a body of its own, so a redirect that was followed would also show in the
    // returned content.
    LocalHttpServer plain;
    plain.setDefaultResponse(Response().withBody("served on the plain hop"));
    const QString plainAddress = plain.url(QStringLiteral("/file.zip")).toString();
    const QString plainPort = QString::number(plain.port());
    // Every spelling of a scheme that is not TLS. (A target without one is a
    // reference resolved against the secure address, so it stays on TLS.)
    const QString targets[] = {
        plainAddress,
        u"HTTP://127.0.0.1:"_s + plainPort + u"/file.zip"_s,
        u"ftp://127.0.0.1:"_s + plainPort + u"/file.zip"_s,
        u"http:/file.zip"_s,
    };
    QTemporaryDir dir;
    for (const QString& target : targets) {
        for (const Operation operation : kOperations) {
            SCOPED_TRACE(testing::Message() << nameOf(operation) << " to " << target.toStdString());
            secure.setDefaultResponse(
                Response().withStatus(302, "Found").withHeader("Location", target.toLatin1()).withBody("moved"));
            // The secure server is shared by all rounds, so the count is compared with its value
            // at the start of the round.
            const qsizetype secureRequests = secure.requestCount();
            KestinHTTP http;
            http.Timeout = 5;
            QStringList reported;
            QObject::connect(&http, &KestinHTTP::OperationError, [&](const QString& text, bool) { reported << text; });
            const QString start = secure.url(QStringLiteral("/start")).toString();
            const QString file = dir.filePath(QStringLiteral("archive.zip"));
            switch (operation) {
            case Operation::Get:
                // The refused redirect is handed over as the final answer, with its own body and
                // its 302.
                EXPECT_EQ(http.Get(start, 4), QByteArray("moved"));
                EXPECT_EQ(http.GetResultCode(), 302);
                break;
            case Operation::SendRequest:
                http.SendRequest(QStringLiteral("GET"), start);
                EXPECT_EQ(http.pageResultBytes(), QByteArray("moved"));
                break;
            case Operation::DownloadPing:
                EXPECT_FALSE(http.DownloadPing(start));
                break;
            case Operation::Download:
                EXPECT_FALSE(http.Download(start, FolderItem(file)).has_value());
                break;
            }
            // Nothing reached the plain server, nothing the disk.
            EXPECT_EQ(plain.requestCount(), 0);
            // One request and no more: the refusal is not followed by another try.
            EXPECT_EQ(secure.requestCount(), secureRequests + 1);
            EXPECT_EQ(filesIn(dir.path()), QStringList());
            EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kRedirectRefused);
            // The text names the target as the Location header spelled it, upper-case scheme
            // included.
            EXPECT_EQ(http.RedirectRefusal(),
                      u"Refused the redirect to "_s + target +
                          u": it leaves the secure connection the transfer started on."_s);
            EXPECT_EQ(reported, QStringList{http.RedirectRefusal()});
        }
    }
}

TEST(KestinHTTPTls, RedirectsThatStayOnTlsAreFollowed)
{
    if (!LocalHttpServer::tlsAvailable())
        GTEST_SKIP() << "no TLS server can be made here";
    LocalHttpServer first(LocalHttpServer::Transport::Tls);
    LocalHttpServer second(LocalHttpServer::Transport::Tls);
    // Built from the first server alone, yet it has to cover the second and the ones made further
    // down, as their pages are expected to arrive.
    const TrustedTestCertificate trust(first);
    // A default answer, not a queued one, because each of the four operations asks for it again.
    first.setDefaultResponse(
        Response().withStatus(302, "Found").withHeader("Location", second.url(QStringLiteral("/file.zip")).toEncoded()));
    second.setDefaultResponse(Response().withBody("archive bytes"));
    QTemporaryDir dir;
    for (const Operation operation : kOperations) {
        SCOPED_TRACE(nameOf(operation));
        KestinHTTP http;
        http.Timeout = 5;
        const QString start = first.url(QStringLiteral("/start")).toString();
        const QString file = dir.filePath(QStringLiteral("archive.zip"));
        switch (operation) {
        case Operation::Get:
            EXPECT_EQ(http.Get(start, 4), QByteArray("archive bytes"));
            break;
        case Operation::SendRequest:
            http.SendRequest(QStringLiteral("GET"), start);
            EXPECT_EQ(http.pageResultBytes(), QByteArray("archive bytes"));
            break;
        case Operation::DownloadPing:
            EXPECT_TRUE(http.DownloadPing(start));
            break;
        case Operation::Download: {
            ASSERT_TRUE(http.Download(start, FolderItem(file)).has_value());
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll(), QByteArray("archive bytes"));
            break;
        }
        }
        // The code of the last hop, not the 302 that led there.
        EXPECT_EQ(http.GetResultCode(), 200);
        EXPECT_EQ(http.RedirectRefusal(), QString());
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kNoError);
    }
    // A target without a scheme is a reference on the secure server, even one
    // that spells a plain server's address and port as its first segment.
    LocalHttpServer plain;
    struct Relative {
        QByteArray location;
        QByteArray landing;
    };
    const QByteArray plainPort = QByteArray::number(plain.port());
    // Resolved against "/start", the second entry replaces that last segment, so the would-be host
    // and port become a folder name in the path of the secure server.
    const Relative relatives[] = {{"/next", "/next"},
                                  {"127.0.0.1:" + plainPort + "/file.zip", "/127.0.0.1:" + plainPort + "/file.zip"}};
    for (const Relative& r : relatives) {
        SCOPED_TRACE(r.location.toStdString());
        LocalHttpServer relative(LocalHttpServer::Transport::Tls);
        relative.enqueue(Response().withStatus(302, "Found").withHeader("Location", r.location));
        relative.enqueue(Response().withBody("next page"));
        KestinHTTP http;
        http.Timeout = 5;
        EXPECT_EQ(http.Get(relative.url(QStringLiteral("/start")).toString(), 4), QByteArray("next page"));
        EXPECT_EQ(http.RedirectRefusal(), QString());
        EXPECT_EQ(relative.requests().last().target, r.landing);
    }
    EXPECT_EQ(plain.requestCount(), 0);
}
