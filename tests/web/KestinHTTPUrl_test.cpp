#include "web/KestinHTTP.h"

#include "web/InternetTools.h"

#include "WebTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace wg;

TEST(KestinHTTPUrl, ParseFillsTheServerFields)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("www.example.org"), QStringLiteral("127.0.0.1"));
    resolver.add(QStringLiteral("api.example.org"), QStringLiteral("127.0.0.1"));
    struct Case {
        const char* url;
        const char* protocol;
        const char* address;
        int port;
        const char* path;
        const char* cookieDomain;
        const char* user;
        const char* pass;
        const char* host;  ///< the "Host" request header
    };
    const Case cases[] = {
        {"api.example.org/v1/x", "http", "api.example.org", 80, "/v1/x", ".api.example.org", "", "", "api.example.org:80"},
        {"  HTTP://www.example.org  ", "http", "www.example.org", 80, "/", ".example.org", "", "", "www.example.org:80"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        KestinHTTP http;
        QSignalSpy errors(&http, &KestinHTTP::OperationError);
        http.setURL(QString::fromUtf8(c.url));
        EXPECT_EQ(http.url, QString::fromUtf8(c.url));
        EXPECT_EQ(http.ServerProtocol, QString::fromLatin1(c.protocol));
        EXPECT_EQ(http.ServerAddress, QString::fromLatin1(c.address));
        EXPECT_EQ(http.ServerPort, c.port);
        EXPECT_EQ(http.ServerPath, QString::fromLatin1(c.path));
        EXPECT_EQ(http.CookieDomain, QString::fromLatin1(c.cookieDomain));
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

TEST(KestinHTTPUrl, RefusedURLs)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("intranet"), QStringLiteral("127.0.0.1"));
    struct Case {
        const char* url;
        bool badUrlEvent;  ///< OperationError("Bad URL!") then Cancelled
    };
    const Case cases[] = {
        {"http://intranet/x", true},          // no dot
        {"http://127.0.0.1:0/x", true},
        {"http://127.0.0.1:abc/x", true},
        {"http://nowhere.example.org/", false},  // does not resolve: refused quietly
        {"http://me@127.0.0.1/", false},          // user without password: "@" stays in the host
        {"/relative/path", false},
        {"", false},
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
        EXPECT_EQ(KestinHTTP::URLEncode(QString::fromUtf8(c.text), c.escape, c.reserved), QString::fromLatin1(c.expected));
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
