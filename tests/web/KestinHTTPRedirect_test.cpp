// How many redirects each operation follows, and where they lead.
#include "web/KestinHTTP.h"

#include "support/LocalHttpServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {
class KestinHTTPRedirectTest : public testing::Test {
protected:
    [[nodiscard]] QString at(const QString& path) const { return m_server.url(path).toString(); }
    // A 302 to the absolute address of /hop<n>, with the body "body<n-1>".
    [[nodiscard]] Response hop(int n) const
    {
        return Response()
            .withStatus(302, "Found")
            .withHeader("Location", at(QStringLiteral("/hop%1").arg(n)).toLatin1())
            .withBody("body" + QByteArray::number(n - 1));
    }
    [[nodiscard]] QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const LocalHttpServer::Request& r : m_server.requests())
            out << r.method + ' ' + r.target;
        return out;
    }
    LocalHttpServer m_server;
};
} // namespace

TEST_F(KestinHTTPRedirectTest, GetFollowsAtMostFourRedirects)
{
    struct Case {
        int maxRedirects;
        int chain;     ///< redirects the server answers before a 200
        int requests;
        QByteArray body;
        int resultCode;
    };
    const Case cases[] = {
        {0, 1, 1, "body0", 302},
        {1, 1, 2, "final", 200},
        {3, 5, 4, "body3", 302},
        {9, 6, 5, "body4", 302},
        {9, 2, 3, "final", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxRedirects << " of " << c.chain);
        LocalHttpServer server;
        for (int n = 1; n <= c.chain; ++n)
            server.enqueue(Response()
                               .withStatus(302, "Found")
                               .withHeader("Location", server.url(QStringLiteral("/hop%1").arg(n)).toString().toLatin1())
                               .withBody("body" + QByteArray::number(n - 1)));
        server.enqueue(Response().withBody("final"));
        KestinHTTP http;
        EXPECT_EQ(http.Get(server.url(QStringLiteral("/hop0")).toString(), c.maxRedirects), c.body);
        EXPECT_EQ(server.requestCount(), c.requests);
        EXPECT_EQ(http.GetResultCode(), c.resultCode);
        EXPECT_EQ(http.pageResultBytes(), c.body);
    }
}

// The site root keeps the server's own port, so a relative target stays on that server.
TEST_F(KestinHTTPRedirectTest, GetResolvesRelativeTargetsAgainstTheSiteRoot)
{
    m_server.enqueue(Response().withStatus(302, "Found").withHeader("Location", "/next"));
    m_server.enqueue(Response().withStatus(302, "Found").withHeader("Location", "page2.html"));
    m_server.enqueue(Response().withBody("done"));
    KestinHTTP http;
    EXPECT_EQ(http.Get(at(QStringLiteral("/a/")), 4), QByteArray("done"));
    EXPECT_EQ(targets(), (QList<QByteArray>{"GET /a/", "GET /next", "GET /page2.html"}));
    EXPECT_EQ(http.GetResultCode(), 200);

    // A new object's 301 without Location: the empty target ends the steps.
    m_server.enqueue(Response().withStatus(301, "Moved").withBody("moved"));
    KestinHTTP fresh;
    EXPECT_EQ(fresh.Get(at(QStringLiteral("/old")), 4), QByteArray("moved"));
    EXPECT_EQ(fresh.GetResultCode(), 301);
    EXPECT_EQ(m_server.requestCount(), 4);
}

TEST_F(KestinHTTPRedirectTest, SendRequestMakesAtMostThreeRequests)
{
    for (int n = 1; n <= 4; ++n)
        m_server.enqueue(hop(n));
    KestinHTTP http;
    http.SetPostContent("payload", QStringLiteral("text/plain"));
    http.SendRequest(QStringLiteral("post"), at(QStringLiteral("/hop0")));
    EXPECT_EQ(targets(), (QList<QByteArray>{"POST /hop0", "POST /hop1", "POST /hop2"}));
    for (const LocalHttpServer::Request& r : m_server.requests())
        EXPECT_EQ(r.body, QByteArray("payload"));  // the same body each time
    EXPECT_EQ(http.pageResultBytes(), QByteArray("body2"));
    EXPECT_EQ(http.GetResultCode(), 302);
}

TEST_F(KestinHTTPRedirectTest, SendRequestDoesNotFollowARelativeTarget)
{
    m_server.enqueue(Response().withStatus(302, "Found").withHeader("Location", "/elsewhere").withBody("moved"));
    KestinHTTP http;
    http.SendRequest(QStringLiteral("GET"), at(QStringLiteral("/start")));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(http.GetResultCode(), 302);
    EXPECT_EQ(http.pageResultBytes(), QByteArray("moved"));
}

TEST_F(KestinHTTPRedirectTest, DownloadPingFollowsThreeRedirects)
{
    struct Case {
        int chain;
        int finalStatus;
        bool result;
    };
    const Case cases[] = {{0, 200, true}, {1, 200, true}, {3, 200, true}, {4, 200, false}, {1, 404, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chain << " then " << c.finalStatus);
        LocalHttpServer server;
        for (int n = 1; n <= c.chain; ++n)
            server.enqueue(Response().withStatus(302, "Found").withHeader(
                "Location", server.url(QStringLiteral("/hop%1").arg(n)).toString().toLatin1()));
        server.enqueue(Response().withStatus(c.finalStatus, "Final"));
        KestinHTTP http;
        EXPECT_EQ(http.DownloadPing(server.url(QStringLiteral("/hop0")).toString()), c.result);
        for (const LocalHttpServer::Request& r : server.requests())
            EXPECT_EQ(r.method, QByteArray("HEAD"));
    }
}

TEST_F(KestinHTTPRedirectTest, DownloadProbesThreeRedirectsThenGets)
{
    QTemporaryDir dir;
    struct Case {
        int chain;
        QByteArray getTarget;
    };
    const Case cases[] = {{0, "/hop0"}, {3, "/hop3"}, {4, "/hop3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        LocalHttpServer server;
        for (int n = 1; n <= std::min(c.chain, 3) + (c.chain > 3 ? 1 : 0); ++n)
            server.enqueue(Response().withStatus(302, "Found").withHeader(
                "Location", server.url(QStringLiteral("/hop%1").arg(n)).toString().toLatin1()));
        if (c.chain <= 3)
            server.enqueue(Response());  // the last probe's 200
        server.enqueue(Response().withBody("file bytes"));
        KestinHTTP http;
        const QString target = dir.filePath(QStringLiteral("out%1.bin").arg(c.chain));
        const std::optional<FolderItem> file = http.Download(server.url(QStringLiteral("/hop0")).toString(), FolderItem(target));
        ASSERT_TRUE(file.has_value());
        const QList<LocalHttpServer::Request> requests = server.requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.last().method + ' ' + requests.last().target, "GET " + c.getTarget);
        EXPECT_EQ(requests.size(), std::min(c.chain, 3) + 2);
    }
}
