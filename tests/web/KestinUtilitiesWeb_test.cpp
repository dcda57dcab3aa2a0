#include "web/KestinUtilitiesWeb.h"

#include "support/LocalHttpServer.h"

#include "platform/ServiceAddresses.h"

#include <QScopeGuard>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

TEST(KestinUtilitiesWeb, PublicAddressIsTheAnswerAsReceived)
{
    LocalHttpServer server;
    const auto restore = qScopeGuard([] { ServiceAddresses::clearOverrides(); });
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, server.url(QStringLiteral("/api/")).toString());

    server.enqueue(Response().withBody("203.0.113.9\n"));
    EXPECT_EQ(KestinUtilities::getPublicIP(), QStringLiteral("203.0.113.9\n"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().raw,
              "GET /api/?service=ip HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
                  "\r\nUser-Agent: Mozilla/4.0 (compatible)\r\n\r\n");

    server.enqueue(Response().withStatus(500, "Server Error").withBody("<html>oops</html>"));
    EXPECT_EQ(KestinUtilities::getPublicIP(), QString());

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(KestinUtilities::getPublicIP(), QString());
}

TEST(KestinUtilitiesWeb, ServiceDefaultsThatCarryLoginsOrInstallersUseTls)
{
    ServiceAddresses::clearOverrides();
    for (const ServiceAddress service :
         {ServiceAddress::VaultApi, ServiceAddress::FileStorage, ServiceAddress::UpdateHost})
        EXPECT_TRUE(ServiceAddresses::address(service).startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(ServiceAddresses::address(ServiceAddress::OldVaultSite).startsWith(QStringLiteral("http://")));
    // The master server's entry is its host: the client builds its plain-HTTP addresses from it.
    EXPECT_FALSE(ServiceAddresses::address(ServiceAddress::MasterServer).contains(QStringLiteral("/")));
}
