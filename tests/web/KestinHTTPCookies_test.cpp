// The cookie jar of a client object, and which cookies go with which request.
#include "web/KestinHTTP.h"

#include "support/FakeClock.h"
#include "support/LocalHttpServer.h"

#include "platform/Services.h"

#include "WebTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;
using namespace std::chrono_literals;

namespace {
// Drives a KestinHTTP client against a local server and reads back the requests the server
// recorded, so a test sees what was really sent. A test queues an answer with enqueue before
// making a request, then inspects m_server.requests() or the client's own jar. Host names lead to
// the loopback server through the fake resolver, and time stands still until a test advances the
// fake clock, which makes cookie lifetimes exact. Clients are created in the tests rather than
// here, so no jar passes from one test to another.
class KestinHTTPCookiesTest : public testing::Test {
protected:
    // The names share one address and, through at(), one port, so a test that switches host
    // changes nothing but the name. A name that merely appears as a cookie domain, such as
    // .elsewhere.org, needs no entry because no request goes there.
    KestinHTTPCookiesTest()
    {
        m_resolver.add(QStringLiteral("a.example.org"), QStringLiteral("127.0.0.1"));
        m_resolver.add(QStringLiteral("b.example.org"), QStringLiteral("127.0.0.1"));
        m_resolver.add(QStringLiteral("www.example.org"), QStringLiteral("127.0.0.1"));
        m_resolver.add(QStringLiteral("api.wyrmgate.net"), QStringLiteral("127.0.0.1"));
        m_resolver.add(QStringLiteral("a.b.c.d.e.f.evil.example.com"), QStringLiteral("127.0.0.1"));
        m_resolver.add(QStringLiteral("shop.evil.co.uk"), QStringLiteral("127.0.0.1"));
    }
    // Builds a plain http address on m_server's port, so the Secure rule applies to these
    // requests. The path is filled in last, which keeps a percent sequence inside it from being
    // taken for a marker.
    [[nodiscard]] QString at(const char* host, const char* path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(QLatin1String(host)).arg(m_server.port()).arg(QLatin1String(path));
    }
    // The Cookie lines of the last request, however many there were.
    [[nodiscard]] QList<QByteArray> cookieLines() const
    {
        // Needs at least one recorded request, since last() has no element to return on an empty
        // list. The result is empty when no Cookie header was sent, and has two entries when two
        // headers were, so a test can tell one joined header from several.
        QList<QByteArray> lines;
        for (const LocalHttpServer::Header& h : m_server.requests().last().headers) {
            if (h.name.compare("Cookie", Qt::CaseInsensitive) == 0)
                lines << h.value;
        }
        return lines;
    }

    FakeResolver m_resolver;
    // A fixed UTC instant from which the cookie lifetimes count. Tests move it with advance()
    // instead of sleeping.
    FakeClock m_clock{QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC)};
    // Takes the address of m_clock, so it must be declared after it. Members are destroyed in
    // reverse order, and the guard is therefore gone before the clock it refers to.
    const ScopedService<Clock> m_guard{&m_clock, Services::setClock, Services::installedClock};
    LocalHttpServer m_server;
};
} // namespace

// One answer fills the jar, and the requests after it differ in host, path or time, so each
// expectation shows which rule held a cookie back.
TEST_F(KestinHTTPCookiesTest, EachRequestCarriesOneCookieHeaderOfTheMatchingCookies)
{
    m_server.enqueue(Response()
                         .withHeader("Set-Cookie", "sid=1; path=/")
                         .withHeader("Set-Cookie", "docs=2; path=/docs")
                         .withHeader("Set-Cookie", "safe=3; Secure")
                         .withHeader("Set-Cookie", "brief=4; max-age=60")
                         .withHeader("Set-Cookie", "other=5; domain=.elsewhere.org"));
    KestinHTTP http;
    http.Get(at("www.example.org", "/docs/login"), 0);
    // The Secure cookie is stored although it came over plain http; it is held back when a request
    // is built. The jar's text keeps the order of arrival.
    EXPECT_EQ(http.CookiesData(), QStringLiteral("sid=1;docs=2;safe=3;brief=4"));

    struct Case {
        const char* host;
        const char* path;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"www.example.org", "/docs/page", {"sid=1;docs=2;brief=4"}}, // secure ones stay off plain http
        {"a.example.org", "/", {"sid=1;brief=4"}},                   // same cookie domain .example.org
        {"www.example.org", "/", {"sid=1;brief=4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + c.path);
        // The answer sets no cookie, so the jar is the same for each case.
        m_server.enqueue(Response());
        http.Get(at(c.host, c.path), 0);
        EXPECT_EQ(cookieLines(), c.expected);
    }
    // An expired cookie stays home.
    m_clock.advance(61s);
    m_server.enqueue(Response());
    // The SOAP call must choose cookies by the same rules as Get. Its path lies under /docs, so
    // docs=2 goes along again.
    http.SubmitSoapRequest(at("www.example.org", "/docs/x"), QStringLiteral("e"), QStringLiteral("a"));
    EXPECT_EQ(cookieLines(), (QList<QByteArray>{"sid=1;docs=2"}));
}

TEST_F(KestinHTTPCookiesTest, CookiesOfOneHostDoNotGoToAnother)
{
    m_server.enqueue(Response().withHeader("Set-Cookie", "sid=1"));
    KestinHTTP http;
    http.Get(at("a.example.org", "/"), 0);
    // Stops the test here if the jar is empty, because first() on the next line needs an element.
    ASSERT_EQ(http.GetCookieCount(), 1);
    EXPECT_EQ(http.cookieJar().first().Domain(), QStringLiteral(".a.example.org"));
    m_server.enqueue(Response());
    http.SendRequest(QStringLiteral("GET"), at("b.example.org", "/"));
    EXPECT_TRUE(cookieLines().isEmpty());
    m_server.enqueue(Response());
    // Going back to the first host shows that the cookie was withheld from the other one and not
    // lost. The different path also shows that it is not tied to the exact address that set it.
    http.SendRequest(QStringLiteral("GET"), at("a.example.org", "/x"));
    EXPECT_EQ(cookieLines(), (QList<QByteArray>{"sid=1"}));
}

TEST_F(KestinHTTPCookiesTest, RedirectToAnotherOriginCarriesNoCredentials)
{
    // Listens on a port of its own. The redirect names a.example.org in both kinds of case, so the
    // port alone makes the origin differ, and a check of the cookie's domain would not notice it.
    LocalHttpServer other;
    QTemporaryDir folder;
    // The ways a request follows redirects: the REST engine, Get, and the HEAD
    // probes of DownloadPing and Download (whose GET then goes to the last address).
    enum class Via { Engine, Get, DownloadPing, Download };
    struct Case {
        const char* name;
        bool crossOrigin;
        Via via;
    };
    const Case cases[] = {{"same origin, engine", false, Via::Engine},
                          {"other port, engine", true, Via::Engine},
                          {"same origin, Get", false, Via::Get},
                          {"other port, Get", true, Via::Get},
                          {"same origin, DownloadPing", false, Via::DownloadPing},
                          {"other port, DownloadPing", true, Via::DownloadPing},
                          {"same origin, Download", false, Via::Download},
                          {"other port, Download", true, Via::Download}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer& target = c.crossOrigin ? other : m_server;
        const QByteArray location = QStringLiteral("http://a.example.org:%1/landing").arg(target.port()).toLatin1();
        // Answers must be queued in the order the requests arrive: the login, the redirect, then
        // the landing. For the same origin all of them stand in one queue; otherwise the landing
        // answers wait on the other server.
        m_server.enqueue(Response().withHeader("Set-Cookie", "sid=1"));
        m_server.enqueue(Response().withStatus(302, "Found").withHeader("Location", location));
        if (c.via == Via::Download)
            target.enqueue(Response()); // the probe of the landing address
        target.enqueue(Response().withBody("landed"));
        // Download reaches the landing address twice, once with its HEAD probe and once with the
        // GET that fetches the body. The other ways reach it once.
        const qsizetype landingRequests = c.via == Via::Download ? 2 : 1;
        KestinHTTP http;
        http.SetAuthentication(QStringLiteral("user"), QStringLiteral("pass"), QStringLiteral("BASIC"));
        // Stores sid=1 before the redirect; without it the Cookie checks below would have nothing
        // to find.
        http.Get(at("a.example.org", "/login"), 0);
        // Only the engine adds Authorization itself; one left on the object by an earlier request still goes.
        if (c.via != Via::Engine)
            http.SetRequestHeader(QStringLiteral("Authorization"), QStringLiteral("Basic dXNlcjpwYXNz"));
        switch (c.via) {
        case Via::Engine:
            http.SendRequest(QStringLiteral("GET"), at("a.example.org", "/go"));
            EXPECT_EQ(http.pageResultBytes(), QByteArray("landed"));
            break;
        case Via::Get:
            http.Get(at("a.example.org", "/go"), 1);
            EXPECT_EQ(http.pageResultBytes(), QByteArray("landed"));
            break;
        case Via::DownloadPing:
            // The call returns no body to compare, so the recorded requests checked below show
            // that the probe went on to the landing address.
            EXPECT_TRUE(http.DownloadPing(at("a.example.org", "/go")));
            break;
        case Via::Download: {
            const QString file = folder.filePath(QStringLiteral("landed.bin"));
            ASSERT_TRUE(http.Download(at("a.example.org", "/go"), FolderItem(file)).has_value());
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll(), QByteArray("landed"));
            break;
        }
        }
        const QList<LocalHttpServer::Request> firstServer = m_server.requests();
        // Both servers keep their requests from earlier cases, so the index counts back from the
        // end. For Download on the same origin the last three are /go, /landing, /landing, and /go
        // is at size - 3; with another origin /go is the last one the first server saw, at size -
        // 1. The reference points into the local list firstServer, which outlives it.
        const LocalHttpServer::Request& start =
            firstServer.at(firstServer.size() - (c.crossOrigin ? 1 : 1 + landingRequests));
        EXPECT_EQ(start.target, QByteArray("/go"));
        // The first hop must carry both headers; otherwise their absence at the landing would
        // prove nothing.
        EXPECT_TRUE(start.hasHeader("Authorization"));
        EXPECT_TRUE(start.hasHeader("Cookie"));
        // Takes the tail of the target's list, past the requests of earlier cases: two for
        // Download, one for the rest.
        const QList<LocalHttpServer::Request> landed = target.requests().mid(target.requests().size() - landingRequests);
        ASSERT_EQ(landed.size(), landingRequests);
        for (const LocalHttpServer::Request& landing : landed) {
            SCOPED_TRACE(landing.method.toStdString());
            EXPECT_EQ(landing.target, QByteArray("/landing"));
            // Checked in both directions: another origin must not get the headers, and the same
            // origin must still get them, so dropping them at each redirect would fail too.
            EXPECT_EQ(landing.hasHeader("Authorization"), !c.crossOrigin);
            EXPECT_EQ(landing.hasHeader("Cookie"), !c.crossOrigin);
        }
    }
}

// The Authorization built from the credentials goes only to the origin it was
// built for, and no longer once the credentials are cleared. It is the
// request's own: a later page, probe or download of the object goes without
// it, while a later engine request builds its own from the credentials.
TEST_F(KestinHTTPCookiesTest, AuthorizationStaysWithItsOriginAndItsCredentials)
{
    // What the client does after a first engine request that carried Authorization. The "Other"
    // entries change the host name alone, since both names lead to the same server and port.
    enum class Next { ClearedThenEngine, ClearedThenGet, FieldsEmptiedThenEngine, OtherHostGet, OtherHostPing,
                      SameHostGet, SameHostPing, SameHostEngine, SameHostSoap };
    struct Case {
        const char* name;
        Next next;
        bool carries;
    };
    const Case cases[] = {
        {"credentials cleared, engine request", Next::ClearedThenEngine, false},
        {"credentials cleared, Get", Next::ClearedThenGet, false},
        {"login emptied, engine request", Next::FieldsEmptiedThenEngine, false},
        {"another host, Get", Next::OtherHostGet, false},
        {"another host, Ping", Next::OtherHostPing, false},
        {"the same host, Get", Next::SameHostGet, false},
        {"the same host, Ping", Next::SameHostPing, false},
        {"the same host, engine request", Next::SameHostEngine, true},
        {"the same host, SOAP request", Next::SameHostSoap, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two answers, one for /first and one for /next.
        m_server.enqueue(Response());
        m_server.enqueue(Response());
        KestinHTTP http;
        http.SetAuthentication(QStringLiteral("user"), QStringLiteral("pass"), QStringLiteral("BASIC"));
        http.SendRequest(QStringLiteral("GET"), at("a.example.org", "/first"));
        // Without the header on the first request there would be nothing to leak into the second,
        // and the cases expecting none would pass for the wrong reason.
        ASSERT_TRUE(m_server.requests().last().hasHeader("Authorization"));
        switch (c.next) {
        case Next::ClearedThenEngine:
            http.SetAuthentication(QString(), QString(), QString());
            http.SendRequest(QStringLiteral("GET"), at("a.example.org", "/next"));
            break;
        case Next::ClearedThenGet:
            http.SetAuthentication(QString(), QString(), QString());
            http.Get(at("a.example.org", "/next"), 0);
            break;
        case Next::FieldsEmptiedThenEngine:
            // Empties the login field directly and leaves password and scheme set. An engine
            // request must then build no Authorization from what remains.
            http.sAuthLogin.clear();
            http.SendRequest(QStringLiteral("GET"), at("a.example.org", "/next"));
            break;
        case Next::OtherHostGet:
            http.Get(at("b.example.org", "/next"), 0);
            break;
        case Next::OtherHostPing:
            http.Ping(at("b.example.org", "/next"));
            break;
        case Next::SameHostGet:
            http.Get(at("a.example.org", "/next"), 0);
            break;
        case Next::SameHostPing:
            http.Ping(at("a.example.org", "/next"));
            break;
        case Next::SameHostEngine:
            http.SendRequest(QStringLiteral("GET"), at("a.example.org", "/next"));
            break;
        case Next::SameHostSoap:
            http.SubmitSoapRequest(at("a.example.org", "/next"), QStringLiteral("<e/>"), QStringLiteral("urn:a"));
            break;
        }
        // Makes sure that the second request arrived; otherwise the check below would look at
        // /first, which does carry the header.
        EXPECT_EQ(m_server.requests().last().target, QByteArray("/next"));
        EXPECT_EQ(m_server.requests().last().hasHeader("Authorization"), c.carries);
    }
}

// Works on the jar directly through AddCookie, without any request.
TEST_F(KestinHTTPCookiesTest, JarOperations)
{
    KestinHTTP http;
    http.AddCookie(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral(".example.org"), QString(), 3600);
    http.AddCookie(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral(".example.org"), QStringLiteral("/x/"),
                   3600);
    EXPECT_EQ(http.CookiesData(), QStringLiteral("a=1;b=2"));
    // A missing path becomes "/", and "/x/" loses its trailing slash. The second form matters when
    // a cookie is replaced or removed, because the path is part of its identity.
    EXPECT_EQ(http.cookieJar().at(0).Path(), QStringLiteral("/"));
    EXPECT_EQ(http.cookieJar().at(1).Path(), QStringLiteral("/x"));
    // b is left out because its path /x does not cover "/".
    EXPECT_EQ(http.CookiesFilter(QStringLiteral("www.example.org"), QStringLiteral("/")), QStringLiteral("a=1"));

    // The same name, domain and path in another case replaces it and moves it to the end.
    http.AddCookie(QStringLiteral("A"), QStringLiteral("3"), QStringLiteral(".EXAMPLE.org"), QStringLiteral("/"), 3600);
    EXPECT_EQ(http.CookiesData(), QStringLiteral("b=2;A=3"));
    EXPECT_EQ(http.GetCookieCount(), 2);
    // These getters count from 1, while cookieJar().at() counts from 0.
    EXPECT_EQ(http.GetCookieName(2), QStringLiteral("A"));
    EXPECT_EQ(http.GetCookieValue(1), QStringLiteral("2"));
    // A position past the end gives an empty string instead of failing; so does an unknown name
    // below.
    EXPECT_EQ(http.GetCookieName(3), QString());
    // The lookup by name ignores case as well, so "a" finds the cookie stored as "A".
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("a")), QStringLiteral("3"));
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("zz")), QString());

    // Already expired: only removes the stored one.
    http.AddCookie(QStringLiteral("b"), QStringLiteral("9"), QStringLiteral(".example.org"), QStringLiteral("/x"), 0);
    // The lifetime of 0 removed b although it was added with the path "/x/", since both spellings
    // are stored as "/x". The value 9 never enters the jar.
    EXPECT_EQ(http.CookiesData(), QStringLiteral("A=3"));

    KestinHTTP empty;
    EXPECT_EQ(empty.CookiesData(), QString());
    EXPECT_EQ(empty.GetCookieCount(), 0);
}

TEST_F(KestinHTTPCookiesTest, AnswerCookiesForOtherDomainsAreDropped)
{
    // One cookie to keep and two to drop for different reasons: a foreign domain, and an expiry
    // that lies before the fake clock's time. The last header name is in lower case, as HTTP
    // allows.
    m_server.enqueue(Response()
                         .withHeader("Set-Cookie", "mine=1")
                         .withHeader("Set-Cookie", "theirs=2; domain=.elsewhere.org")
                         .withHeader("set-cookie", "gone=3; expires=Wed, 09-Jun-2021 10:18:14 GMT"));
    KestinHTTP http;
    http.Get(at("a.example.org", "/"), 0);
    EXPECT_EQ(http.CookiesData(), QStringLiteral("mine=1"));
    // No second, lower-case "cookie" header is piled onto the object.
    EXPECT_TRUE(http.RequestHeader(QStringLiteral("cookie")).isEmpty());
}

// A client used again, flooded with new cookies by every answer, keeps a
// browser's share of them and sends a bounded header.
TEST_F(KestinHTTPCookiesTest, AFloodOfCookiesKeepsTheNewestFiftyOfTheDomain)
{
    // One client for all three answers, because the limit has to hold across them and not just
    // within one.
    KestinHTTP http;
    for (int answer = 1; answer <= 3; ++answer) {
        Response flood;
        // The answer's number is part of the name, so no cookie replaces an earlier one and the
        // limit alone keeps the count down. Of c1x0 to c1x1999, the fifty from c1x1950 on remain.
        for (int i = 0; i < 2000; ++i)
            flood.headers.append({"Set-Cookie", "c" + QByteArray::number(answer) + "x" + QByteArray::number(i) + "=v"});
        m_server.enqueue(flood);
        http.Get(at("www.example.org", "/"), 0);
        ASSERT_EQ(http.GetCookieCount(), 50);
        // The newest fifty, oldest first.
        EXPECT_EQ(http.GetCookieName(1), QStringLiteral("c%1x1950").arg(answer));
        EXPECT_EQ(http.GetCookieName(50), QStringLiteral("c%1x1999").arg(answer));
    }
    m_server.enqueue(Response());
    http.SendRequest(QStringLiteral("GET"), at("www.example.org", "/"));
    // One header line, and a guard for first() below.
    ASSERT_EQ(cookieLines().size(), 1);
    EXPECT_TRUE(cookieLines().first().startsWith("c3x1950=v;c3x1951=v;"));
    // Fifty cookies have 49 separators between them and none at the end.
    EXPECT_EQ(cookieLines().first().count(';'), 49);
}

// One host naming each of its parent domains takes one site's share of the
// jar, not one per domain, so another site's session stays; a cookie for a
// public suffix is refused.
TEST_F(KestinHTTPCookiesTest, AHostNamingItsParentDomainsTakesOneSitesShare)
{
    KestinHTTP http;
    m_server.enqueue(Response().withHeader("Set-Cookie", "session=secret; path=/"));
    // The session is stored first and is thus the oldest cookie, the one that would go first if
    // the flood filled the whole jar.
    http.Get(at("api.wyrmgate.net", "/login"), 0);
    ASSERT_EQ(http.GetCookieCount(), 1);

    Response flood;
    // Eight domains with fifty cookies each make 400, more than the 300 the jar holds. Counted by
    // domain they would push the session out; counted as one site, fifty of them stay.
    const QByteArray domains[] = {".a.b.c.d.e.f.evil.example.com", ".b.c.d.e.f.evil.example.com",
                                  ".c.d.e.f.evil.example.com",     ".d.e.f.evil.example.com",
                                  ".e.f.evil.example.com",         ".f.evil.example.com",
                                  ".evil.example.com",             ".example.com"};
    for (const QByteArray& domain : domains) {
        // The domain is part of the name, so cookies of different domains have different names.
        for (int i = 0; i < 50; ++i)
            flood.headers.append({"Set-Cookie", "f" + QByteArray::number(i) + domain + "=v; domain=" + domain});
    }
    m_server.enqueue(flood);
    http.Get(at("a.b.c.d.e.f.evil.example.com", "/"), 0);
    // Fifty of the flooding site and the one session cookie.
    EXPECT_EQ(http.GetCookieCount(), 51);
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("session")), QStringLiteral("secret"));
    // The newest fifty of the flood stay: those naming ".example.com".
    for (const KestinCookie& cookie : http.cookieJar()) {
        if (cookie.Name() != u"session") {
            EXPECT_EQ(cookie.Domain(), QStringLiteral(".example.com"));
        }
    }

    m_server.enqueue(Response());
    http.SendRequest(QStringLiteral("GET"), at("api.wyrmgate.net", "/projects"));
    EXPECT_EQ(cookieLines(), (QList<QByteArray>{"session=secret"}));

    // "co.uk" passes a count of dots but is a public suffix.
    m_server.enqueue(Response()
                         .withHeader("Set-Cookie", "everyone=1; domain=.co.uk")
                         .withHeader("Set-Cookie", "mine=2; domain=.evil.co.uk"));
    // .evil.co.uk is accepted because it lies below the public suffix and covers the host that
    // sets it.
    http.Get(at("shop.evil.co.uk", "/"), 0);
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("everyone")), QString());
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("mine")), QStringLiteral("2"));
}

TEST_F(KestinHTTPCookiesTest, TheJarDropsExpiredCookiesFirstThenTheOldest)
{
    // Domain number and position are both in the name, so name(1, 1) is "d1n1" and tells which
    // cookies were dropped.
    const auto name = [](int domain, int i) { return QStringLiteral("d%1n%2").arg(domain).arg(i); };
    const auto domain = [](int d) { return QStringLiteral(".d%1.example.org").arg(d); };
    struct Case {
        const char* name;
        int domains;          ///< domains filled with 50 cookies each, in turn
        int shortLived;       ///< of each domain's first cookies, this many expire before the last one comes
        // Counts the whole jar after the last cookie has been added, not one domain.
        qsizetype kept;
        QString first;        ///< the oldest cookie kept
    };
    // First case: 51 cookies in one domain, so d0n0 goes. Second: 350 cookies push out the fifty
    // of domain 0, and the last one then pushes out d1n0, leaving d1n1 first. Third: d0n0 to d0n9
    // have expired, so 40 remain and the new one makes 41.
    const Case cases[] = {
        {"one domain over its fifty", 1, 0, 50, name(0, 1)},
        {"seven domains over three hundred in all", 7, 0, 300, name(1, 1)},
        {"expired ones make room", 1, 10, 41, name(0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestinHTTP http;
        for (int d = 0; d < c.domains; ++d) {
            for (int i = 0; i < 50; ++i)
                http.AddCookie(name(d, i), QStringLiteral("v"), domain(d), QString(), i < c.shortLived ? 60 : 3600);
        }
        // Passes the 60 seconds of the short-lived cookies but stays far from 3600. The clock is
        // not set back between cases, which does no harm because each case adds its cookies
        // afresh.
        m_clock.advance(61s);
        // One more of the first domain.
        http.AddCookie(name(0, 50), QStringLiteral("v"), domain(0), QString(), 3600);
        EXPECT_EQ(http.GetCookieCount(), c.kept);
        EXPECT_EQ(http.GetCookieName(1), c.first);
        // Positions count from 1, so the number kept is also the position of the newest cookie.
        EXPECT_EQ(http.GetCookieName(static_cast<qint32>(c.kept)), name(0, 50));
        qsizetype ofFirstDomain = 0;
        for (const KestinCookie& cookie : http.cookieJar())
            ofFirstDomain += cookie.Domain() == domain(0) ? 1 : 0;
        EXPECT_LE(ofFirstDomain, 50);
    }
}

TEST_F(KestinHTTPCookiesTest, CookiesPastABrowsersSizeAreIgnoredAndTheHeaderIsBounded)
{
    KestinHTTP http;
    // Takes the length of the value alone. The limit covers name and value together without the
    // "=", so "big" with 4093 makes exactly 4,096.
    const auto set = [&](const char* name, qsizetype valueSize) {
        http.AddCookie(QLatin1String(name), QString(valueSize, u'x'), QStringLiteral(".example.org"), QString(), 3600);
    };
    // Name and value of 4,096 characters are kept; one more is ignored, and
    // the stored cookie of that name stays.
    set("big", 4093);
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("big")).size(), 4093);
    set("big", 4094);
    EXPECT_EQ(http.GetCookieValueByName(QStringLiteral("big")).size(), 4093);
    set("new", 4094);
    // The name is not in the jar yet, so a cookie of 4,097 characters that was wrongly accepted
    // would show up in the count.
    EXPECT_EQ(http.GetCookieCount(), 1);

    // Two large ones fill most of the 8,192 characters of the header; a
    // third stays home, a small one after it still goes.
    set("two", 4000);
    set("three", 4091);
    set("s", 1);
    m_server.enqueue(Response());
    http.Get(at("www.example.org", "/"), 0);
    ASSERT_EQ(cookieLines().size(), 1);
    const QByteArray line = cookieLines().first();
    // "big=" and its value take 4,097 characters, and ";two=" with its value brings the line to
    // 8,102. ";three=" with 4,091 more would pass 8,192, so it is skipped although the jar holds
    // it, and ";s=x" ends the line at 8,106.
    EXPECT_EQ(line, "big=" + QByteArray(4093, 'x') + ";two=" + QByteArray(4000, 'x') + ";s=x");
    EXPECT_LE(line.size(), 8192);
}
