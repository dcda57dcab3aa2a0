// The version check against a local vault API, and the comparison table.
#include "foundation/KestinUtilitiesVersion.h"
#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "web/KestinUtilitiesWeb.h"

#include "WebTestSupport.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;
using KestinUtilities::ApplicationVersion;

TEST(VersionComparison, PublishedAgainstRunning)
{
    struct Case {
        const char* answer;
        ApplicationVersion running;
        bool nothingToOffer;
    };
    const Case cases[] = {
        {"", {1, 9, 9, 9}, true},
        {"1.9.9.9", {1, 9, 9, 9}, true},              // equal
        {"2", {1, 9, 9, 9}, false},                   // missing fields are 0; the major decides
        {"1.10.0.0", {1, 9, 9, 9}, false},            // numbers, not texts
        {"0.99.99.99", {1, 0, 0, 0}, true},           // lower major, higher later fields
        {"1.9.9.10", {1, 9, 9, 9}, false},            // the non-release number counts too
        {"1.9.9.8", {1, 9, 9, 9}, true},
        {"1.2.0.5.7", {1, 2, 0, 5}, true},            // fields after the fourth are ignored
        {"1.2.0.5.7", {1, 2, 0, 4}, false},
        {"1.3beta.0.0", {1, 2, 9, 9}, false},         // a field's leading number
        {"1.x.5.0", {1, 0, 4, 0}, false},             // a field without a number is 0
        {"1.2.0.5\n", {1, 2, 0, 5}, true},
        {"<html>", {1, 0, 0, 0}, true},
        {"99999999999.0.0.0", {2147483647, 0, 0, 0}, true},  // too large saturates, never wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(KestinUtilities::IsRunningVersionCurrent(QString::fromLatin1(c.answer), c.running), c.nothingToOffer);
    }
}

TEST(ApplicationVersionText, FourNumbersJoinedByDots)
{
    KestinUtilities::setRunningVersionForTesting(ApplicationVersion{1, 2, 0, 5});
    EXPECT_EQ(KestinUtilities::GetApplicationVersion(), QStringLiteral("1.2.0.5"));
    KestinUtilities::setRunningVersionForTesting(std::nullopt);
    EXPECT_EQ(KestinUtilities::GetApplicationName(), QStringLiteral("Wyrmgate"));
    EXPECT_EQ(KestinUtilities::GetApplicationVersion().count(u'.'), 3);
}

namespace {
class VersionCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        KestinUtilities::setRunningVersionForTesting(ApplicationVersion{1, 9, 9, 9});
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, m_server.url(QStringLiteral("/api/")).toString());
    }
    void TearDown() override
    {
        KestinUtilities::setRunningVersionForTesting(std::nullopt);
        ServiceAddresses::clearOverrides();
    }
    LocalHttpServer m_server;
};
} // namespace

TEST_F(VersionCheckTest, AsksTheVaultApiAndComparesItsAnswer)
{
    m_server.enqueue(Response().withBody("2.0.0.0"));
    EXPECT_FALSE(KestinUtilities::VersionCheck());
    ASSERT_EQ(m_server.requestCount(), 1);
    const LocalHttpServer::Request request = m_server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/?service=wyrmgatelatest");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible)");

    m_server.enqueue(Response().withBody("1.9.9.9"));
    EXPECT_TRUE(KestinUtilities::VersionCheck());
}

TEST_F(VersionCheckTest, AnswersThatNameNoVersionOfferNothing)
{
    struct Case {
        const char* name;
        Response response;
    };
    const Case cases[] = {
        {"empty answer", Response()},
        {"error status with a version", Response().withStatus(500, "Internal Server Error").withBody("9.0.0.0")},
        {"not found", Response().withStatus(404, "Not Found").withBody("9.0.0.0")},
        {"html page", Response().withHeader("Content-Type", "text/html").withBody("<html><p>Version 9.5</p></html>")},
        {"nothing sent", Response().dropped()},
        {"cut answer", Response().withBody("9.0.0.0").cutAfter(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.response);
        EXPECT_TRUE(KestinUtilities::VersionCheck());
    }
}

TEST_F(VersionCheckTest, ATricklingServerIsCutOffByItsDeadline)
{
    // One byte every 400 ms is never three seconds of silence, but the whole
    // answer would take over half a minute: start-up goes on after the deadline.
    m_server.enqueue(Response().withBody("9.0.0.0").trickled(400));
    EXPECT_TRUE(KestinUtilities::VersionCheck());
}

TEST_F(VersionCheckTest, ThreeSecondsOfSilenceOfferNothing)
{
    m_server.enqueue(Response().withBody("9.0.0.0").withDelay(4500));
    EXPECT_TRUE(KestinUtilities::VersionCheck());
}

// A check whose lookup failed for now (the network not up yet at start-up)
// offers nothing, and the next check asks the name server again and finds
// the published version.
TEST_F(VersionCheckTest, ALookupThatFailedForNowIsAskedAgainAtTheNextCheck)
{
    FakeResolver names;
    names.addOnce(QStringLiteral("vault.example.test"),
                  {HostAnswer::Kind::TryAgain, {}, QStringLiteral("Temporary failure in name resolution")});
    names.add(QStringLiteral("vault.example.test"), QStringLiteral("127.0.0.1"));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi,
                                  QStringLiteral("http://vault.example.test:%1/api/").arg(m_server.port()));
    m_server.setDefaultResponse(Response().withBody("2.0.0.0"));
    EXPECT_TRUE(KestinUtilities::VersionCheck());
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_FALSE(KestinUtilities::VersionCheck());
    EXPECT_EQ(names.questions, 2);
    EXPECT_EQ(m_server.requestCount(), 1);
}

// The check and the public-address query reach a vault host whatever its
// addresses: one whose IPv4 address is dead is reached over its IPv6 one,
// and one with IPv6 addresses only too.
TEST_F(VersionCheckTest, AVaultHostIsReachedOverEveryAddressItHas)
{
    LocalHttpServer onIPv6(LocalHttpServer::Transport::Plain, LocalHttpServer::Loopback::IPv6);
    onIPv6.setHandler([](const LocalHttpServer::Request& request) {
        return Response().withBody(request.target.contains("service=ip") ? "203.0.113.7" : "2.0.0.0");
    });
    for (const QStringList& addresses :
         {QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, QStringList{QStringLiteral("::1")}}) {
        SCOPED_TRACE(addresses.join(u' ').toStdString());
        // Nothing listens on 127.0.0.1 at the IPv6 server's port: a socket bound there without listening holds it.
        QTcpSocket held;
        ASSERT_TRUE(held.bind(QHostAddress(QHostAddress::LocalHost), onIPv6.port(), QAbstractSocket::ReuseAddressHint));
        FakeResolver names;
        names.addEvery(QStringLiteral("vault.example.test"), addresses);
        ServiceAddresses::setOverride(ServiceAddress::VaultApi,
                                      QStringLiteral("http://vault.example.test:%1/api/").arg(onIPv6.port()));
        EXPECT_FALSE(KestinUtilities::VersionCheck());
        EXPECT_EQ(KestinUtilities::getPublicIP(), QStringLiteral("203.0.113.7"));
        EXPECT_EQ(names.questions, 1);
    }
    EXPECT_EQ(onIPv6.requestCount(), 4);
}
