// How many redirects each operation follows, and where they lead.
#include "web/KestinHTTP.h"

#include "support/LocalHttpServer.h"
#include "support/TrustedTestCertificate.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;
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
        int chain; ///< redirects the server answers before a 200
        int requests;
        QByteArray body;
        int resultCode;
    };
    const Case cases[] = {
        {0, 1, 1, "body0", 302}, {1, 1, 2, "final", 200}, {3, 5, 4, "body3", 302},
        {9, 6, 5, "body4", 302}, {9, 2, 3, "final", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxRedirects << " of " << c.chain);
        LocalHttpServer server;
        for (int n = 1; n <= c.chain; ++n)
            server.enqueue(
                Response()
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

// A relative target is resolved against the address that answered it, and
// keeps that server's port.
TEST_F(KestinHTTPRedirectTest, GetResolvesRelativeTargetsAgainstTheAddressThatAnswered)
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
        EXPECT_EQ(r.body, QByteArray("payload")); // the same body each time
    EXPECT_EQ(http.pageResultBytes(), QByteArray("body2"));
    EXPECT_EQ(http.GetResultCode(), 302);
}

// A client used again follows only the Location of the answer in hand: a
// redirect that names none ends the chain, whatever an earlier answer named.
TEST_F(KestinHTTPRedirectTest, ARedirectWithoutLocationIsNotSentToAnEarlierTarget)
{
    enum class Via { Get, SendRequest, DownloadPing };
    const Via ways[] = {Via::Get, Via::SendRequest, Via::DownloadPing};
    for (const Via via : ways) {
        SCOPED_TRACE(static_cast<int>(via));
        LocalHttpServer server;
        server.enqueue(Response()
                           .withStatus(302, "Found")
                           .withHeader("Location", server.url(QStringLiteral("/landing")).toEncoded()));
        server.enqueue(Response().withBody("landed"));
        server.enqueue(Response().withStatus(301, "Moved").withBody("moved"));
        server.setDefaultResponse(Response().withBody("followed a stale target"));
        KestinHTTP http;
        const QString first = server.url(QStringLiteral("/first")).toString();
        const QString second = server.url(QStringLiteral("/second")).toString();
        switch (via) {
        case Via::Get:
            EXPECT_EQ(http.Get(first, 4), QByteArray("landed"));
            EXPECT_EQ(http.Get(second, 4), QByteArray("moved"));
            break;
        case Via::SendRequest:
            http.SendRequest(QStringLiteral("GET"), first);
            http.SendRequest(QStringLiteral("GET"), second);
            EXPECT_EQ(http.pageResultBytes(), QByteArray("moved"));
            break;
        case Via::DownloadPing:
            EXPECT_TRUE(http.DownloadPing(first));
            EXPECT_FALSE(http.DownloadPing(second));
            break;
        }
        EXPECT_EQ(server.requestCount(), 3);
        EXPECT_EQ(server.requests().last().target, QByteArray("/second"));
    }
}

// A redirect is followed whatever coding its body comes in: only its head
// is used, so a body in a transfer coding the client does not undo is left
// unread. Every redirect status alike; one without a Location, whose body
// would be the answer, is still refused.
TEST_F(KestinHTTPRedirectTest, ARedirectIsFollowedWhateverCodingItsBodyComesIn)
{
    const auto coded = [](int status, const QByteArray& location) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nTransfer-Encoding: gzip\r\n";
        if (!location.isEmpty())
            head += "Location: " + location + "\r\n";
        return Response().withRaw(head + "\r\n\x1F\x8B not really gzip");
    };
    struct Kind {
        const char* name;
        std::function<QByteArray(KestinHTTP&, const QString&)> send;
    };
    const Kind kinds[] = {
        {"a page", [](KestinHTTP& http, const QString& address) { return http.Get(address, 3); }},
        {"a request",
         [](KestinHTTP& http, const QString& address) {
             http.SendRequest(QStringLiteral("GET"), address);
             return http.pageResultBytes();
         }},
    };
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << status);
            LocalHttpServer server;
            server.enqueue(coded(status, "/ok"));
            server.enqueue(Response().withBody("the page"));
            KestinHTTP http;
            EXPECT_EQ(kind.send(http, server.url(QStringLiteral("/start")).toString()), QByteArray("the page"));
            EXPECT_EQ(http.GetResultCode(), 200);
            EXPECT_EQ(server.requestCount(), 2);
        }
    }
    // The socket alone gives the redirect as it came, unrefused, without its body.
    LocalHttpServer server;
    server.enqueue(coded(302, "/ok"));
    HTTPSocket socket;
    EXPECT_EQ(socket.Get(server.url(QStringLiteral("/start")).toString(), 3), QByteArray());
    EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kNoError);
    EXPECT_EQ(socket.HTTPStatusCode(), 302);

    server.enqueue(coded(302, QByteArray()));
    KestinHTTP http;
    EXPECT_TRUE(http.Get(server.url(QStringLiteral("/start")).toString(), 3).isEmpty());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kBadAnswer);
    EXPECT_EQ(http.GetResultCode(), 515);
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
            server.enqueue(
                Response()
                    .withStatus(302, "Found")
                    .withHeader("Location", server.url(QStringLiteral("/hop%1").arg(n)).toString().toLatin1()));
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
            server.enqueue(
                Response()
                    .withStatus(302, "Found")
                    .withHeader("Location", server.url(QStringLiteral("/hop%1").arg(n)).toString().toLatin1()));
        if (c.chain <= 3)
            server.enqueue(Response()); // the last probe's 200
        server.enqueue(Response().withBody("file bytes"));
        KestinHTTP http;
        const QString target = dir.filePath(QStringLiteral("out%1.bin").arg(c.chain));
        const std::optional<FolderItem> file =
            http.Download(server.url(QStringLiteral("/hop0")).toString(), FolderItem(target));
        ASSERT_TRUE(file.has_value());
        const QList<LocalHttpServer::Request> requests = server.requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.last().method + ' ' + requests.last().target, "GET " + c.getTarget);
        EXPECT_EQ(requests.size(), std::min(c.chain, 3) + 2);
    }
}

namespace {
// Every operation that follows redirects.
enum class Follower { Get, SendRequest, DownloadPing, Download };

const char* nameOf(Follower follower)
{
    switch (follower) {
    case Follower::Get: return "Get";
    case Follower::SendRequest: return "SendRequest";
    case Follower::DownloadPing: return "DownloadPing";
    case Follower::Download: return "Download";
    }
    return "";
}

// Runs an operation that ends at a redirect it does not follow, whose answer
// has the body "moved": Get and SendRequest keep that answer, DownloadPing is
// false and Download writes nothing.
void expectStoppedAtARedirect(KestinHTTP& http, Follower follower, const QString& start, const QString& file)
{
    switch (follower) {
    case Follower::Get:
        EXPECT_EQ(http.Get(start, 4), QByteArray("moved"));
        EXPECT_EQ(http.GetResultCode(), 302);
        break;
    case Follower::SendRequest:
        http.SendRequest(QStringLiteral("GET"), start);
        EXPECT_EQ(http.pageResultBytes(), QByteArray("moved"));
        EXPECT_EQ(http.GetResultCode(), 302);
        break;
    case Follower::DownloadPing:
        EXPECT_FALSE(http.DownloadPing(start));
        break;
    case Follower::Download:
        EXPECT_FALSE(http.Download(start, FolderItem(file)).has_value());
        EXPECT_FALSE(QFile::exists(file));
        break;
    }
}

// Each form of Location a server may send, through every operation that
// follows redirects: the request lands where RFC 3986 resolves the reference
// against the address that answered, on servers of the given transport.
void checkEveryFormOfLocation(LocalHttpServer::Transport transport)
{
    struct Case {
        const char* name;
        QByteArray location; ///< "{scheme}" and "{other}" stand for the transport's scheme and "127.0.0.1:port" of the second server
        bool onOther;        ///< lands on the second server
        QByteArray landing;  ///< the target of the request that lands
    };
    const Case cases[] = {
        {"absolute", "{scheme}://{other}/abs/x", true, "/abs/x"},
        {"scheme-relative", "//{other}/net/x", true, "/net/x"},
        {"root-relative", "/b", false, "/b"},
        {"path-relative", "next/x", false, "/dir/next/x"},
        {"dot segments", "../up/x", false, "/up/x"},
        {"query only", "?page=2", false, "/dir/start?page=2"},
        {"semicolon in the path", "/a;sid=1", false, "/a;sid=1"},
        {"fragment dropped", "/frag#part", false, "/frag"},
        // Raw bytes, as web servers send a name with accents: each byte
        // outside ASCII is percent-encoded once, whatever its encoding.
        {"raw UTF-8, absolute", "{scheme}://{other}/t/Ch\xC3\xA2teau.hak", true, "/t/Ch%C3%A2teau.hak"},
        {"raw UTF-8, root-relative", "/t/Ch\xC3\xA2teau.hak", false, "/t/Ch%C3%A2teau.hak"},
        {"raw UTF-8, path-relative", "t/Ch\xC3\xA2teau.hak", false, "/dir/t/Ch%C3%A2teau.hak"},
        {"raw UTF-8 in the query", "?name=Ch\xC3\xA2teau", false, "/dir/start?name=Ch%C3%A2teau"},
        {"raw Windows-1252, absolute", "{scheme}://{other}/t/Ch\xE2teau.hak", true, "/t/Ch%E2teau.hak"},
        {"raw Windows-1252, path-relative", "t/Ch\xE2teau.hak", false, "/dir/t/Ch%E2teau.hak"},
        {"already percent-encoded", "/t/Ch%C3%A2teau.hak", false, "/t/Ch%C3%A2teau.hak"},
        // A "%" that starts no escape (a file named "100%") is encoded once,
        // and leaves every right escape and raw byte beside it as above.
        {"a lone percent sign beside raw UTF-8 and a bad escape", "/w/100%-\xC3\xA9%zz.hak", false,
         "/w/100%25-%C3%A9%25zz.hak"},
        {"a lone percent sign beside a right escape", "/w/50%-Tr%C3%B6ll.erf", false, "/w/50%25-Tr%C3%B6ll.erf"},
        {"a percent sign at the end, absolute", "{scheme}://{other}/w/100%", true, "/w/100%25"},
        {"half an escape in the query", "?q=%4", false, "/dir/start?q=%254"},
    };
    const Follower followers[] = {Follower::Get, Follower::SendRequest, Follower::DownloadPing, Follower::Download};
    const bool tls = transport == LocalHttpServer::Transport::Tls;
    LocalHttpServer first(transport);
    LocalHttpServer other(transport);
    std::optional<TrustedTestCertificate> trust;
    if (tls)
        trust.emplace(first); // one certificate serves every TLS server of the run
    other.setDefaultResponse(Response().withBody("landed"));
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QByteArray location = c.location;
        location.replace("{scheme}", tls ? "https" : "http");
        location.replace("{other}", "127.0.0.1:" + QByteArray::number(other.port()));
        first.setHandler([location](const LocalHttpServer::Request& request) {
            if (request.target == "/dir/start")
                return Response().withStatus(302, "Found").withHeader("Location", location).withBody("moved");
            return Response().withBody("landed");
        });
        for (const Follower follower : followers) {
            SCOPED_TRACE(testing::Message() << (tls ? "https, " : "http, ") << c.name << ", " << nameOf(follower));
            LocalHttpServer& landingServer = c.onOther ? other : first;
            const qsizetype before = landingServer.requestCount();
            KestinHTTP http;
            http.Timeout = 5;
            const QString start = first.url(QStringLiteral("/dir/start")).toString();
            const QString file = dir.filePath(QStringLiteral("landed.bin"));
            QFile::remove(file);
            switch (follower) {
            case Follower::Get:
                EXPECT_EQ(http.Get(start, 4), QByteArray("landed"));
                break;
            case Follower::SendRequest:
                http.SendRequest(QStringLiteral("GET"), start);
                EXPECT_EQ(http.pageResultBytes(), QByteArray("landed"));
                break;
            case Follower::DownloadPing:
                EXPECT_TRUE(http.DownloadPing(start));
                break;
            case Follower::Download: {
                ASSERT_TRUE(http.Download(start, FolderItem(file)).has_value());
                QFile written(file);
                ASSERT_TRUE(written.open(QIODevice::ReadOnly));
                EXPECT_EQ(written.readAll(), QByteArray("landed"));
                break;
            }
            }
            EXPECT_EQ(http.GetResultCode(), 200);
            EXPECT_EQ(http.RedirectRefusal(), QString());
            // Past the first address, every request (a download's probe and its GET) lands there.
            const QList<LocalHttpServer::Request> landed = landingServer.requests().mid(before);
            ASSERT_FALSE(landed.isEmpty());
            for (const LocalHttpServer::Request& request : landed) {
                if (c.onOther || request.target != "/dir/start") {
                    EXPECT_EQ(request.target, c.landing);
                }
            }
            EXPECT_EQ(landed.last().method,
                      follower == Follower::DownloadPing ? QByteArray("HEAD") : QByteArray("GET"));
            EXPECT_EQ(landed.last().target, c.landing);
        }
    }
}
} // namespace

TEST(KestinHTTPRedirectTargets, EveryFormOfLocationLandsWhereItPointsFromAPlainAddress)
{
    checkEveryFormOfLocation(LocalHttpServer::Transport::Plain);
}

TEST(KestinHTTPRedirectTargets, EveryFormOfLocationLandsWhereItPointsFromASecureAddress)
{
    if (!LocalHttpServer::tlsAvailable())
        GTEST_SKIP() << "no TLS server can be made here";
    checkEveryFormOfLocation(LocalHttpServer::Transport::Tls);
}

// A redirect the client does not follow ends every operation with a reason:
// nothing goes to its address, Get and SendRequest keep the redirecting
// answer, DownloadPing is false and Download writes nothing. An IPv6 literal
// is refused, as the client reaches names and IPv4 addresses only.
TEST(KestinHTTPRedirectTargets, ARedirectNotFollowedSaysWhy)
{
    struct Case {
        const char* name;
        QByteArray location;
        QString reason; ///< the end of lastErrorText
        QString shown{}; ///< how the message shows the Location, where it is not plain ASCII
    };
    const Case cases[] = {
        {"IPv6 literal", "http://[::1]:8080/x", QStringLiteral("it names an IPv6 address, which this client does not connect to")},
        {"https without a host", "https:/path", QStringLiteral("it names no host")},
        {"another scheme", "ftp://127.0.0.1/x", QStringLiteral("it names no http or https address")},
        // The server's text is shown short and escaped, however long or odd.
        {"a long address", "ftp://" + QByteArray(5000, 'R'), QStringLiteral("it names no http or https address")},
        {"a control character", "ftp://a\x01\x1b[2Jb/x", QStringLiteral("it names no http or https address")},
        // Read from the header's own bytes: UTF-8 as UTF-8, other bytes as Windows-1252.
        {"UTF-8", "ftp://caf\xC3\xA9.example/x", QStringLiteral("it names no http or https address"),
         u"ftp://caf\u00E9.example/x"_s},
        {"a byte that is no UTF-8", "ftp://a\x80" "b/x", QStringLiteral("it names no http or https address"),
         u"ftp://a\u20ACb/x"_s},
        {"a format character in UTF-8", "ftp://x/\xE2\x80\xAEgpj.exe",
         QStringLiteral("it names no http or https address"), u"ftp://x/\\u202Egpj.exe"_s},
    };
    const Follower followers[] = {Follower::Get, Follower::SendRequest, Follower::DownloadPing, Follower::Download};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        LocalHttpServer server;
        server.setDefaultResponse(
            Response().withStatus(302, "Found").withHeader("Location", c.location).withBody("moved"));
        for (const Follower follower : followers) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << nameOf(follower));
            const qsizetype before = server.requestCount();
            KestinHTTP http;
            http.Timeout = 5;
            QStringList errors;
            QObject::connect(&http, &KestinHTTP::OperationError,
                             [&](const QString& message, bool) { errors.append(message); });
            const QString start = server.url(QStringLiteral("/start")).toString();
            const QString file = dir.filePath(QStringLiteral("never.bin"));
            expectStoppedAtARedirect(http, follower, start, file);
            EXPECT_EQ(server.requestCount() - before, 1);
            EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kRedirectRefused);
            const QString location = c.shown.isEmpty() ? InternetHeaders::shownValue(c.location) : c.shown;
            EXPECT_LE(location.size(), InternetHeaders::kShownLength + 1);
            EXPECT_FALSE(location.contains(QChar(0x1b)));
            EXPECT_LE(http.lastErrorText().size(), 200);
            EXPECT_EQ(http.lastErrorText(), u"the redirect to "_s + location + u" was not followed: "_s + c.reason);
            EXPECT_EQ(http.RedirectRefusal(), u"Did not follow the redirect to "_s + location + u": "_s + c.reason + u'.');
            EXPECT_EQ(errors, QStringList{http.RedirectRefusal()});
        }
    }
}

// A probe answered by a redirect that names no address ends the download with a reason.
TEST(KestinHTTPRedirectTargets, ADownloadRedirectedNowhereSaysWhy)
{
    LocalHttpServer server;
    server.setDefaultResponse(Response().withStatus(302, "Found"));
    QTemporaryDir dir;
    KestinHTTP http;
    const QString file = dir.filePath(QStringLiteral("never.bin"));
    EXPECT_FALSE(http.Download(server.url(QStringLiteral("/start")).toString(), FolderItem(file)).has_value());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kRedirectRefused);
    EXPECT_EQ(http.lastErrorText(), QStringLiteral("the answer redirected (status 302) without naming an address"));
    // The next operation starts without the old reason.
    server.setDefaultResponse(Response().withBody("fine"));
    EXPECT_EQ(http.Get(server.url(QStringLiteral("/again")).toString(), 4), QByteArray("fine"));
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kNoError);
    EXPECT_EQ(http.lastErrorText(), QString());
}

// A chain that still redirects when the operation has followed as many
// redirects as it does ends with a reason: a loop names its length, another
// chain how many it followed. A redirect back to the same address once (a
// server that sets a cookie and sends the client back) is followed.
TEST(KestinHTTPRedirectTargets, ARedirectLoopIsNamedWithItsLength)
{
    struct Case {
        const char* name;
        int loop; ///< addresses in the loop; 0: a chain that never comes back
        Follower follower;
        int requests;
        QString reason; ///< the end of lastErrorText
    };
    const Case cases[] = {
        {"an address to itself", 1, Follower::Get, 5, u"the redirects go round in a loop of 1 redirect"_s},
        {"an address to itself", 1, Follower::SendRequest, 3, u"the redirects go round in a loop of 1 redirect"_s},
        {"an address to itself", 1, Follower::DownloadPing, 4, u"the redirects go round in a loop of 1 redirect"_s},
        {"an address to itself", 1, Follower::Download, 4, u"the redirects go round in a loop of 1 redirect"_s},
        {"two addresses", 2, Follower::Get, 5, u"the redirects go round in a loop of 2 redirects"_s},
        {"two addresses", 2, Follower::SendRequest, 3, u"the redirects go round in a loop of 2 redirects"_s},
        {"two addresses", 2, Follower::Download, 4, u"the redirects go round in a loop of 2 redirects"_s},
        {"a chain that goes on", 0, Follower::Get, 5, u"the answer still redirected after 4 redirects"_s},
        {"a chain that goes on", 0, Follower::SendRequest, 3, u"the answer still redirected after 2 redirects"_s},
        // The probe's three hops, then the download's own request at the last address.
        {"a chain that goes on", 0, Follower::DownloadPing, 4, u"the answer still redirected after 3 redirects"_s},
        {"a chain that goes on", 0, Follower::Download, 5, u"the answer still redirected after 3 redirects"_s},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << nameOf(c.follower));
        LocalHttpServer server;
        const int loop = c.loop;
        server.setHandler([loop](const LocalHttpServer::Request& request) {
            const int at = request.target.mid(2).toInt();
            const int next = loop > 0 ? (at + 1) % loop : at + 1;
            return Response()
                .withStatus(302, "Found")
                .withHeader("Location", "/r" + QByteArray::number(next))
                .withBody("moved");
        });
        KestinHTTP http;
        http.Timeout = 5;
        const QString start = server.url(u"/r0"_s).toString();
        const QString file = dir.filePath(u"never.bin"_s);
        expectStoppedAtARedirect(http, c.follower, start, file);
        EXPECT_EQ(server.requestCount(), c.requests);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kRedirectRefused);
        EXPECT_TRUE(http.lastErrorText().endsWith(c.reason)) << http.lastErrorText().toStdString();
        EXPECT_TRUE(http.failureReason(u"server"_s, QString()).endsWith(c.reason + u'.'))
            << http.failureReason(u"server"_s, QString()).toStdString();
    }

    // The download's own request redirects where its probe did not (a server
    // that answers HEAD and GET apart): a download follows none of it, and
    // says why rather than give the bare status.
    struct OwnCase {
        const char* name;
        int probeHops;        ///< redirects the probe meets before an answer of 200
        QByteArray location;  ///< of the download's own 302; empty: none
        QString reason;
    };
    const OwnCase own[] = {
        {"back to the first address", 1, "/r0", u"the redirects go round in a loop of 2 redirects"_s},
        {"elsewhere after a chain", 3, "/elsewhere", u"the answer still redirected after 3 redirects"_s},
        {"elsewhere", 0, "/elsewhere", u"the download's own request was redirected, where its probe was not"_s},
        {"to no address", 1, "", u"the answer redirected (status 302) without naming an address"_s},
    };
    for (const OwnCase& c : own) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        const int hops = c.probeHops;
        const QByteArray location = c.location;
        server.setHandler([hops, location](const LocalHttpServer::Request& request) {
            const int at = request.target.mid(2).toInt();
            if (request.method == "HEAD" && at < hops)
                return Response().withStatus(302, "Found").withHeader("Location", "/r" + QByteArray::number(at + 1));
            if (request.method == "HEAD")
                return Response().withBody("the file");
            Response moved = Response().withStatus(302, "Found").withBody("moved");
            return location.isEmpty() ? moved : moved.withHeader("Location", location);
        });
        KestinHTTP http;
        http.Timeout = 5;
        const QString file = dir.filePath(u"never.bin"_s);
        EXPECT_FALSE(http.Download(server.url(u"/r0"_s).toString(), FolderItem(file)).has_value());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(server.requestCount(), hops + 2);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kRedirectRefused);
        EXPECT_TRUE(http.lastErrorText().endsWith(c.reason)) << http.lastErrorText().toStdString();
    }

    // Sent back once to the address it asked for, the client lands there.
    const Follower followers[] = {Follower::Get, Follower::SendRequest, Follower::DownloadPing, Follower::Download};
    for (const Follower follower : followers) {
        SCOPED_TRACE(nameOf(follower));
        LocalHttpServer server;
        server.enqueue(
            Response().withStatus(302, "Found").withHeader("Set-Cookie", "seen=1").withHeader("Location", "/back"));
        server.setDefaultResponse(Response().withBody("landed"));
        KestinHTTP http;
        const QString start = server.url(u"/back"_s).toString();
        const QString file = dir.filePath(u"landed.bin"_s);
        switch (follower) {
        case Follower::Get:
            EXPECT_EQ(http.Get(start, 4), QByteArray("landed"));
            break;
        case Follower::SendRequest:
            http.SendRequest(u"GET"_s, start);
            EXPECT_EQ(http.pageResultBytes(), QByteArray("landed"));
            break;
        case Follower::DownloadPing:
            EXPECT_TRUE(http.DownloadPing(start));
            break;
        case Follower::Download:
            EXPECT_TRUE(http.Download(start, FolderItem(file)).has_value());
            break;
        }
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kNoError);
        EXPECT_EQ(server.requests().last().header("Cookie"), QByteArray("seen=1"));
    }
}
