// One exchange over TLS with a local server whose certificate the test makes
// and trusts; certificate checks stay on.
#include "web/KestinHTTP.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// Answers every request with one scripted answer and records what came.
class TlsServer {
public:
    TlsServer(const QSslCertificate& certificate, const QSslKey& key, QByteArray answer) : m_answer(std::move(answer))
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> requests;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests << *buffer;
                socket->write(m_answer);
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
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForStarted(5000))
        GTEST_SKIP() << "the openssl command is not available";
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
    const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    ASSERT_FALSE(certificate.isNull());
    ASSERT_FALSE(key.isNull());

    TlsServer server(certificate, key,
                     "HTTP/1.1 200 OK\r\nSet-Cookie: safe=1; Secure\r\nContent-Length: 6\r\n\r\nsecret");
    const QString address = QStringLiteral("https://127.0.0.1:%1/secure").arg(server.port());

    // Not trusted: the handshake fails and nothing is sent.
    {
        KestinHTTP http;
        http.Timeout = 5;
        EXPECT_EQ(http.Get(address, 0), QByteArray());
        EXPECT_EQ(http.GetResultCode(), 515);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kTlsFailed);
        EXPECT_TRUE(server.requests.isEmpty());
    }

    HTTPSocket::setExtraTrustedCertificates({certificate});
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
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests.last().contains("\r\nCookie: safe=1\r\n"));
}
