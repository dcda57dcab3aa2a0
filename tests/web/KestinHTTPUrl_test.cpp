#include "web/KestinHTTP.h"

#include "web/InternetTools.h"

#include "WebTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/PartWay.h"

#include <QDir>
#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace wg;

TEST(KestinHTTPUrl, ParseFillsTheServerFields)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("www.example.org"), QStringLiteral("127.0.0.1"));
    resolver.add(QStringLiteral("api.example.org"), QStringLiteral("127.0.0.1"));
    resolver.add(QString::fromUtf8("b\xC3\xBC" "cher.example"), QStringLiteral("127.0.0.1"));
    struct Case {
        const char* url;
        const char* protocol;
        const char* address;
        int port;
        const char* path;
        const char* cookieDomain;
        const char* user;
        const char* pass;
        const char* host; ///< the "Host" request header
    };
    const Case cases[] = {
        {"api.example.org/v1/x", "http", "api.example.org", 80, "/v1/x", ".api.example.org", "", "",
         "api.example.org:80"},
        {"  HTTP://www.example.org  ", "http", "www.example.org", 80, "/", ".example.org", "", "",
         "www.example.org:80"},
        {"https://api.example.org/a?b=c", "https", "api.example.org", 443, "/a?b=c", ".api.example.org", "", "",
         "api.example.org:443"},
        {"http://api.example.org:8080/p", "http", "api.example.org", 8080, "/p", ".api.example.org", "", "",
         "api.example.org:8080"},
        {"http://me:secret@api.example.org/p", "http", "api.example.org", 80, "/p", ".api.example.org", "me", "secret",
         "api.example.org:80"},
        {"http://127.0.0.1:81/a b\xC3\xA9", "http", "127.0.0.1", 81, "/a%20b%E9", "127.0.0.1", "", "", "127.0.0.1:81"},
        {"http://api.example.org/x/%41%G1", "http", "api.example.org", 80, "/x/%41%25G1", ".api.example.org", "", "",
         "api.example.org:80"},
        {"http://api.example.org/mail@x", "http", "api.example.org", 80, "/mail@x", ".api.example.org", "", "",
         "api.example.org:80"},
        // The host part ends at the query or the fragment too; the fragment is never sent.
        {"http://127.0.0.1?x=1", "http", "127.0.0.1", 80, "/?x=1", "127.0.0.1", "", "", "127.0.0.1:80"},
        {"http://127.0.0.1#frag", "http", "127.0.0.1", 80, "/", "127.0.0.1", "", "", "127.0.0.1:80"},
        {"http://api.example.org:8080?q=a@b", "http", "api.example.org", 8080, "/?q=a@b", ".api.example.org", "", "",
         "api.example.org:8080"},
        {"http://me:secret@api.example.org/p#top", "http", "api.example.org", 80, "/p", ".api.example.org", "me",
         "secret", "api.example.org:80"},
        // A header is ASCII: a name in another script goes as its ACE form.
        {"http://b\xC3\xBC" "cher.example:81/", "http", "b\xC3\xBC" "cher.example", 81, "/",
         ".b\xC3\xBC" "cher.example", "", "",
         "xn--bcher-kva.example:81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        KestinHTTP http;
        QSignalSpy errors(&http, &KestinHTTP::OperationError);
        http.setURL(QString::fromUtf8(c.url));
        EXPECT_EQ(http.url, QString::fromUtf8(c.url));
        EXPECT_EQ(http.ServerProtocol, QString::fromLatin1(c.protocol));
        EXPECT_EQ(http.ServerAddress, QString::fromUtf8(c.address));
        EXPECT_EQ(http.ServerPort, c.port);
        EXPECT_EQ(http.ServerPath, QString::fromLatin1(c.path));
        EXPECT_EQ(http.CookieDomain, QString::fromUtf8(c.cookieDomain));
        EXPECT_EQ(http.User, QString::fromLatin1(c.user));
        EXPECT_EQ(http.Pass, QString::fromLatin1(c.pass));
        EXPECT_EQ(http.RequestHeader(QStringLiteral("Host")), QString::fromLatin1(c.host));
        EXPECT_EQ(errors.count(), 0);
    }
}

TEST(KestinHTTPUrl, GetURLLeavesThePortOut)
{
    KestinHTTP http;
    http.setURL(QStringLiteral("http://127.0.0.1:8080/dir/page.html"));
    EXPECT_EQ(http.getURL(), QStringLiteral("http://127.0.0.1/dir/page.html"));
    EXPECT_EQ(http.RequestHeader(QStringLiteral("Host")), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(http.getURLDirectory(), QStringLiteral("http://127.0.0.1/dir/"));
}

// A refused address sends nothing, and says why: the host not found, none,
// no domain, no valid port.
TEST(KestinHTTPUrl, RefusedURLs)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("intranet"), QStringLiteral("127.0.0.1"));
    struct Case {
        const char* url;
        bool badUrlEvent; ///< OperationError("Bad URL!") then Cancelled
        int error;
        const char* why;
    };
    const Case cases[] = {
        {"http://intranet/x", true, HTTPSocket::kHostNotFound,
         "the address http://intranet/x names no host with a domain"}, // no dot
        {"http://127.0.0.1:0/x", true, HTTPSocket::kInvalidPort, "the address http://127.0.0.1:0/x names no valid port"},
        {"http://127.0.0.1:abc/x", true, HTTPSocket::kInvalidPort,
         "the address http://127.0.0.1:abc/x names no valid port"},
        {"http://nowhere.example.org/", false, HTTPSocket::kHostNotFound,
         "the host name nowhere.example.org was not found"}, // does not resolve: refused without the event
        {"http://me@127.0.0.1/", false, HTTPSocket::kHostNotFound,
         "the host name me@127.0.0.1 was not found"}, // user without password: "@" stays in the host
        {"/relative/path", false, HTTPSocket::kHostNotFound, "the address /relative/path names no host"},
        {"", false, HTTPSocket::kHostNotFound, "no address was given"},
        // Bracketed IPv6 literals and other schemes are refused by name, asking no name server.
        {"http://[::1]:18484/", false, HTTPSocket::kHostNotFound,
         "the address http://[::1]:18484/ names an IPv6 address, which this client does not connect to"},
        {"http://[::ffff:127.0.0.1]:18484/", false, HTTPSocket::kHostNotFound,
         "the address http://[::ffff:127.0.0.1]:18484/ names an IPv6 address, which this client does not connect to"},
        {"http://u:p@[::1]/", false, HTTPSocket::kHostNotFound,
         "the address http://u:p@[::1]/ names an IPv6 address, which this client does not connect to"},
        {"ftp://127.0.0.1:18484/plain", false, HTTPSocket::kHostNotFound,
         "the address ftp://127.0.0.1:18484/plain uses ftp, and this client reaches http and https addresses only"},
        {"Gopher://127.0.0.1/x", false, HTTPSocket::kHostNotFound,
         "the address Gopher://127.0.0.1/x uses gopher, and this client reaches http and https addresses only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        KestinHTTP http;
        QSignalSpy errors(&http, &KestinHTTP::OperationError);
        QSignalSpy cancelled(&http, &KestinHTTP::Cancelled);
        http.setURL(QString::fromLatin1(c.url));
        EXPECT_TRUE(http.url.isEmpty());
        ASSERT_EQ(errors.count(), c.badUrlEvent ? 1 : 0);
        EXPECT_EQ(cancelled.count(), c.badUrlEvent ? 1 : 0);
        if (c.badUrlEvent) {
            EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Bad URL!"));
            EXPECT_TRUE(errors.at(0).at(1).toBool());
        }
        // Nothing is sent, and the result code says so.
        EXPECT_EQ(http.Get(QString::fromLatin1(c.url), 3), QByteArray("Bad URL"));
        EXPECT_EQ(http.GetResultCode(), -1);
        EXPECT_EQ(http.pageResultBytes(), QByteArray("Bad URL"));
        EXPECT_EQ(http.LastErrorCode(), c.error);
        EXPECT_EQ(http.lastErrorText(), QString::fromLatin1(c.why));
    }
    // None of them asked a name server about a piece of the address.
    for (const QString& asked : std::as_const(resolver.asked)) {
        EXPECT_FALSE(asked.contains(u'[')) << asked.toStdString();
        EXPECT_FALSE(asked.isEmpty());
    }
}

namespace {
// Each kind of request the program's clients make, to one address.
struct RequestKind {
    const char* name;
    std::function<void(KestinHTTP&, const QString&)> send;
};

QList<RequestKind> requestKinds(const QString& folder)
{
    return {
        {"a page", [](KestinHTTP& http, const QString& address) { (void)http.Get(address, 3); }},
        {"a REST request",
         [](KestinHTTP& http, const QString& address) {
             http.SubmitRestRequest(QStringLiteral("GET"), address, QString(), QStringLiteral("json"));
         }},
        {"a SOAP request",
         [](KestinHTTP& http, const QString& address) {
             http.SubmitSoapRequest(address, QStringLiteral("<e/>"), QStringLiteral("urn:x"));
         }},
        {"a form",
         [](KestinHTTP& http, const QString& address) {
             http.SetPostFields(QStringLiteral("a"), QStringLiteral("b"));
             http.SubmitData(address);
         }},
        {"a download's check", [](KestinHTTP& http, const QString& address) { EXPECT_FALSE(http.DownloadPing(address)); }},
        {"a download",
         [folder](KestinHTTP& http, const QString& address) {
             EXPECT_FALSE(http.Download(address, FolderItem(folder + QStringLiteral("/file.zip"))).has_value());
         }},
    };
}
} // namespace

// A host whose name does not resolve is told as that by every kind of
// request, before anything is sent.
TEST(KestinHTTPUrl, EveryRequestToAnUnknownHostSaysItWasNotFound)
{
    FakeResolver resolver;
    const QTemporaryDir folder;
    for (const RequestKind& kind : requestKinds(folder.path())) {
        SCOPED_TRACE(kind.name);
        KestinHTTP http;
        kind.send(http, QStringLiteral("http://master.example.test:8080/api"));
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kHostNotFound);
        EXPECT_EQ(http.lastErrorText(), QStringLiteral("the host name master.example.test was not found"));
        EXPECT_EQ(http.failureReason(QStringLiteral("server"), QStringLiteral("no answer came")),
                  QStringLiteral("the host name master.example.test was not found"));
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}

// A lookup that found no address is told as what it was, by every kind of
// request, and is not kept: the next request asks the name server again
// and, once the name resolves, reaches the server (which answers 404 here).
TEST(KestinHTTPUrl, ALookupThatFailedIsToldAsWhatItWasAndAskedAgain)
{
    using Kind = HostAnswer::Kind;
    struct Failure {
        const char* name;
        HostAnswer answer;
        const char* why;
    };
    const Failure failures[] = {
        {"the network not up yet", {Kind::TryAgain, {}, QStringLiteral("Temporary failure in name resolution")},
         "the host name master.example.test could not be looked up for now: the name server could not be reached or "
         "could not answer (the network may not be up yet)"},
        {"IPv6 addresses only", {Kind::OnlyIPv6, {}, {}},
         "the host name master.example.test has no IPv4 address, only IPv6 addresses, which this client does not "
         "connect to"},
        {"no such name", {}, "the host name master.example.test was not found"},
    };
    LocalHttpServer server;
    const QString address = QStringLiteral("http://master.example.test:%1/api").arg(server.port());
    const QTemporaryDir folder;
    for (const Failure& failure : failures) {
        for (const RequestKind& kind : requestKinds(folder.path())) {
            SCOPED_TRACE(testing::Message() << failure.name << ", " << kind.name);
            FakeResolver resolver;
            resolver.addOnce(QStringLiteral("master.example.test"), failure.answer);
            resolver.add(QStringLiteral("master.example.test"), QStringLiteral("127.0.0.1"));
            const qsizetype before = server.requestCount();
            KestinHTTP http;
            kind.send(http, address);
            EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kHostNotFound);
            EXPECT_EQ(http.lastErrorText(), QString::fromUtf8(failure.why));
            EXPECT_EQ(http.failureReason(QStringLiteral("server"), QStringLiteral("no answer came")),
                      QString::fromUtf8(failure.why));
            EXPECT_EQ(server.requestCount(), before);
            KestinHTTP again;
            kind.send(again, address);
            EXPECT_EQ(resolver.questions, 2);
            EXPECT_GT(server.requestCount(), before);
            EXPECT_NE(again.LastErrorCode(), HTTPSocket::kHostNotFound);
            EXPECT_TRUE(QDir(folder.path()).isEmpty());
        }
    }
}

// The window's stop ends a lookup that the name server keeps waiting, at
// once and told as stopped, rather than when the lookup's own bound runs
// out and as a host not found; a stopped token asks no name server again.
TEST(KestinHTTPUrl, AStopEndsASlowLookupAtOnceAndIsToldAsStopped)
{
    const QTemporaryDir folder;
    for (const RequestKind& kind : requestKinds(folder.path())) {
        SCOPED_TRACE(kind.name);
        SilentResolver resolver;
        TransferStop stop;
        QObject context;
        test::actPartWay(context, [&] { return resolver.questions.load() >= 1; }, 0, [&] { stop.stop(); });
        KestinHTTP http;
        http.setStop(stop);
        kind.send(http, QStringLiteral("http://slow.example.test/file.zip"));
        EXPECT_EQ(resolver.questions.load(), 1);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_EQ(http.lastErrorText(), QStringLiteral("the transfer was stopped"));
        kind.send(http, QStringLiteral("http://slow.example.test/file.zip"));
        EXPECT_EQ(resolver.questions.load(), 1);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}

// A stop or Disconnect that comes just as the lookup's answer has arrived
// ends every kind of request before anything is sent, told as stopped.
TEST(KestinHTTPUrl, AStopThatComesWithTheLookupsAnswerWins)
{
    LocalHttpServer server;
    server.setDefaultResponse(LocalHttpServer::Response().withBody("found"));
    const QString address = QStringLiteral("http://slow.example.test:%1/file.zip").arg(server.port());
    const QTemporaryDir folder;
    for (const RequestKind& kind : requestKinds(folder.path())) {
        for (const bool byToken : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (byToken ? ", the token's stop" : ", Disconnect"));
            SilentResolver resolver;
            TransferStop stop;
            KestinHTTP http;
            http.setStop(stop);
            QObject context;
            test::actPartWay(context, [&] { return resolver.questions.load() >= 1; }, 0, [&] {
                resolver.answer(QStringLiteral("127.0.0.1"));
                EXPECT_EQ(resolver.questionsOnceEnded(), 1);
                if (byToken)
                    stop.stop();
                else
                    http.Disconnect();
            });
            kind.send(http, address);
            EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
            EXPECT_EQ(http.lastErrorText(), QStringLiteral("the transfer was stopped"));
            EXPECT_EQ(server.requestCount(), 0);
            EXPECT_TRUE(QDir(folder.path()).isEmpty());
            DNSModule::ResetDNSCache();
        }
    }
}

TEST(KestinHTTPUrl, URLEncode)
{
    struct Case {
        const char* text;
        bool escape;
        bool reserved;
        const char* expected;
    };
    const Case cases[] = {
        {"a b", false, false, "a%20b"},
        {"Az09$-_.+!*(),", false, false, "Az09$-_.+!*(),"},
        {";/?:@=&", false, false, "%3B%2F%3F%3A%40%3D%26"},
        {";/?:@=&", false, true, ";/?:@=&"},
        {"%41%G1%4", true, false, "%41%25G1%254"},
        {"%41", false, false, "%2541"},
        {"\xC3\xA9", false, false, "%E9"},
        {"\xE2\x82\xAC", false, false, "%20AC"},
        {"\t", false, false, "%09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KestinHTTP::URLEncode(QString::fromUtf8(c.text), c.escape, c.reserved),
                  QString::fromLatin1(c.expected));
    }
}

TEST(KestinHTTPUrl, UnquoteAndExtrapolateFullURL)
{
    EXPECT_EQ(KestinHTTP::Unquote(QStringLiteral("\"a b\"")), QStringLiteral("a b"));
    EXPECT_EQ(KestinHTTP::Unquote(QStringLiteral("\"")), QString());
    EXPECT_EQ(KestinHTTP::Unquote(QStringLiteral("\"a")), QStringLiteral("\"a"));

    struct Case {
        const char* link;
        const char* base;
        const char* expected;
    };
    const Case cases[] = {
        {"/x", "http://h/", "http://h/x"},
        {"/x", "http://h", "http://h/x"},
        {"x", "http://h/d", "http://h/d/x"},
        {"#", "http://h/d", "http://h/d"},
        {"#top", "http://h/", "http://h/#top"},
        {"HTTPS://other/x", "http://h/", "HTTPS://other/x"},
        {"ftps://f/x", "http://h/", "ftps://f/x"},
        {"", "http://h/", ""},
        {"../up", "http://h/a/", "http://h/a/../up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " @ " + c.base);
        EXPECT_EQ(InternetTools::ExtrapolateFullURL(QString::fromLatin1(c.link), QString::fromLatin1(c.base)),
                  QString::fromLatin1(c.expected));
    }
}

// A lookup that the name server leaves unanswered ends with its real
// reason: at the backstop its sources share, named as that deadline, or at
// the lookup's own bound, named as no answer rather than a host not found.
TEST(KestinHTTPUrl, ALookupLeftUnansweredNamesTheDeadlineThatEndedIt)
{
    const QTemporaryDir folder;
    const HTTPSocket::ScaledBounds scaled(1.0 / 500);
    for (const bool backstop : {true, false}) {
        for (const RequestKind& kind : requestKinds(folder.path())) {
            SCOPED_TRACE(testing::Message() << kind.name << (backstop ? " at the backstop" : " at the lookup's bound"));
            SilentResolver resolver;
            const TransferStop window;
            KestinHTTP http;
            // The backstop comes first (2 s of the lookup's 10), the lookup's own bound without one.
            http.setStop(backstop ? window.withBackstop(2) : window);
            kind.send(http, QStringLiteral("http://slow.example.test/file.zip"));
            // The deadline may pass before the question's thread has asked it.
            EXPECT_EQ(resolver.questionsOnceEnded(), 1);
            if (backstop) {
                EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kDeadlinePassed);
                EXPECT_EQ(http.lastErrorText(),
                          QStringLiteral("the transfer took longer than the 2 s that all its sources have together"));
            } else {
                EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kHostNotFound);
                EXPECT_EQ(http.lastErrorText(),
                          QStringLiteral("no name server answered for the host name slow.example.test within 10 s"));
            }
            EXPECT_TRUE(QDir(folder.path()).isEmpty());
        }
    }
}
