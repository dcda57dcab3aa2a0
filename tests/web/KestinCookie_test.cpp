/*
 * Checks a single cookie from its header text to its use. Parse splits the text into name, value
 * and attributes and returns whether the cookie is acceptable for the given domain and request
 * path; SetDate fixes the expiry, Expired compares it with the current time, and Match decides
 * whether the cookie goes with a request. Time comes from the Clock service, which the fixture
 * points at a FakeClock, so the results do not depend on the day of the run and a test can step to
 * the moment of expiry.
 */
#include "web/KestinCookie.h"

#include "support/FakeClock.h"

#include "platform/Services.h"

#include <gtest/gtest.h>

using namespace wg;
using namespace std::chrono_literals;

namespace {
// The clock stands at 1 March 2024, 12:00 UTC.
class KestinCookieTest : public testing::Test {
protected:
    KestinCookieTest() : m_clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC)) {}
    FakeClock m_clock;
    // Holds the address of m_clock and so must stay declared after it: members are destroyed in
    // reverse order, and the guard has to be gone before the clock it points to.
    const ScopedService<Clock> m_guard{&m_clock, Services::setClock, Services::installedClock};
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

TEST_F(KestinCookieTest, ParseReadsNameValueAndAttributes)
{
    struct Case {
        const char* header;
        const char* name;
        // The text after the first equals sign, so "a=b=c" gives "b=c"; enclosing quotes are
        // dropped, and a header without the sign gives an empty value.
        const char* value;
        // Splitting at the dots gives ".b.c" three fields, the first one empty, which is enough;
        // ".c" has two and is refused.
        const char* domain;
        // The stored form: a leading slash is added and a trailing one dropped, so "docs" and
        // "/docs/" both become "/docs". An empty path becomes "/".
        const char* path;
        bool secure;
        // Whether an expiry is set, not whether it has passed: max-age=0 and the unreadable
        // max-age=soon set one and are refused as already expired.
        bool expires;
        // What Parse returns. The other fields are checked for refused cookies too, since Parse
        // fills them even then: ".other.org" is stored although the cookie is turned down.
        bool accepted;
    };
    // Cookie domain ".a.b.c" and request path "/docs/x", as for host a.b.c.
    const Case cases[] = {
        {"a=b", "a", "b", ".a.b.c", "/", false, false, true},
        {"novalue", "novalue", "", ".a.b.c", "/", false, false, true},
        {"a=b=c", "a", "b=c", ".a.b.c", "/", false, false, true},
        {"q=\"x y\"", "q", "x y", ".a.b.c", "/", false, false, true},
        {"a=b; path=/docs/", "a", "b", ".a.b.c", "/docs", false, false, true},
        {"a=b; PATH=docs", "a", "b", ".a.b.c", "/docs", false, false, true},
        {"a=b; path=", "a", "b", ".a.b.c", "/", false, false, true},
        {"a=b; Secure; HttpOnly", "a", "b", ".a.b.c", "/", true, false, true},
        {"a=b; domain=.a.b.c", "a", "b", ".a.b.c", "/", false, false, true},
        {"a=b; domain=.b.c", "a", "b", ".b.c", "/", false, false, true},
        {"a=b; domain=a.b.c", "a", "b", "a.b.c", "/", false, false, false}, // no leading dot
        {"a=b; domain=.c", "a", "b", ".c", "/", false, false, false},       // two fields
        {"a=b; domain=.other.org", "a", "b", ".other.org", "/", false, false, false},
        {"a=b; path=/elsewhere", "a", "b", ".a.b.c", "/elsewhere", false, false, false},
        {"a=b; max-age=3600", "a", "b", ".a.b.c", "/", false, true, true},
        {"a=b; max-age=0", "a", "b", ".a.b.c", "/", false, true, false},
        {"a=b; max-age=soon", "a", "b", ".a.b.c", "/", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        KestinCookie cookie;
        EXPECT_EQ(
            cookie.Parse(QString::fromLatin1(c.header), QStringLiteral(".a.b.c"), QString(), QStringLiteral("/docs/x")),
            c.accepted);
        EXPECT_EQ(cookie.Name(), QString::fromLatin1(c.name));
        EXPECT_EQ(cookie.Value(), QString::fromLatin1(c.value));
        EXPECT_EQ(cookie.Domain(), QString::fromLatin1(c.domain));
        EXPECT_EQ(cookie.Path(), QString::fromLatin1(c.path));
        EXPECT_EQ(cookie.Secure(), c.secure);
        EXPECT_EQ(cookie.Expires().has_value(), c.expires);
    }
}

TEST_F(KestinCookieTest, ExpiryDates)
{
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // The date stored when the text cannot be read. It makes the cookie an expired one, where
    // leaving the expiry unset would keep it.
    const QDateTime past = utc(1, 1, 1, 0, 0, 0);
    const Case cases[] = {
        {"Wed, 09-Jun-2021 10:18:14 GMT", utc(2021, 6, 9, 10, 18, 14)},
        // The standard form, which login servers send.
        {"Wed, 09 Jun 2021 10:18:14 GMT", utc(2021, 6, 9, 10, 18, 14)},
        {"Sun, 01 Jun 2031 00:00:01 GMT", utc(2031, 6, 1, 0, 0, 1)},
        {"09-Jun-2021 10:18:14 GMT", past}, // no weekday and comma
        {"Wed, 09-Jun-21 10:18:14 GMT", utc(21, 6, 9, 10, 18, 14)},
        {"Wed, 09-Foo-2021 10:18:14 GMT", past},
        {"", past},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KestinCookie cookie;
        // The flag selects how the text is read: false for a calendar date, true for a count of
        // seconds from now.
        cookie.SetDate(QString::fromLatin1(c.text), false);
        ASSERT_TRUE(cookie.Expires().has_value());
        EXPECT_EQ(*cookie.Expires(), c.expected);
    }
}

TEST_F(KestinCookieTest, StandardDateKeepsALoginCookie)
{
    KestinCookie cookie;
    EXPECT_TRUE(cookie.Parse(QStringLiteral("sid=42; expires=Sun, 01 Jun 2031 00:00:01 GMT; path=/"),
                             QStringLiteral(".vault.example.org"), QString(), QStringLiteral("/login")));
    EXPECT_FALSE(cookie.Expired());
    // The clock is set to the expiry second itself, so the cookie counts as expired at that moment
    // and not first after it.
    m_clock.setNow(utc(2031, 6, 1, 0, 0, 1));
    EXPECT_TRUE(cookie.Expired());
}

TEST_F(KestinCookieTest, MaxAgeCountsFromNow)
{
    KestinCookie cookie;
    cookie.SetDate(QStringLiteral("3600"), true);
    // 12:00 plus 3600 seconds. The moment is fixed when SetDate runs, so advancing the clock
    // afterwards reaches it rather than moving it along.
    EXPECT_EQ(*cookie.Expires(), utc(2024, 3, 1, 13, 0, 0));
    EXPECT_FALSE(cookie.Expired());
    m_clock.advance(3600s);
    EXPECT_TRUE(cookie.Expired());
}

TEST_F(KestinCookieTest, MatchByHostAndPath)
{
    struct Case {
        const char* domain;
        const char* path;
        const char* host;
        const char* requestPath;
        bool match;
    };
    const Case cases[] = {
        {".a.b", "/", ".a.b", "/", true},
        {".a.b", "/", "www.a.b", "/x", true},
        {".a.b", "/", "a.b", "/", false}, // shorter than the domain
        {".a.b", "/a", ".a.b", "/", false},
        {".a.b", "/ab", ".a.b", "/abc", true}, // prefix taken character by character
        {".a.b", "/AB", ".a.b", "/abc", true},
        {".b", "/", "x.b", "/", false},  // two fields
        {"a.b", "/", "a.b", "/", false}, // neither a dot nor an IP address
        {"127.0.0.1", "/", "127.0.0.1", "/", true},
        {"127.0.0.1", "/", "127.0.0.2", "/", false},
        {".a.b", "/", "evil.a.b.attacker.org", "/", false},
        // An address matches only itself, never a longer address ending in it.
        {"1.2.3.4", "/", "11.2.3.4", "/", false},
        {"1.2.3.4", "/", "201.2.3.4", "/", false},
        {"1.2.3.4", "/", "1.2.3.4", "/x", true},
        {".0.0.1", "/", "127.0.0.1", "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + c.host + c.requestPath);
        KestinCookie cookie;
        // The fields are set directly because Parse would refuse some of these domains, such as
        // "a.b", before Match could be asked.
        cookie.setName(QStringLiteral("n"));
        cookie.setDomain(QString::fromLatin1(c.domain));
        cookie.setPath(QString::fromLatin1(c.path));
        EXPECT_EQ(cookie.Match(QString::fromLatin1(c.host), QString::fromLatin1(c.requestPath)), c.match);
    }
}

TEST_F(KestinCookieTest, CompareIgnoresCaseAndDataIsNameEqualsValue)
{
    KestinCookie a;
    a.Parse(QStringLiteral("SID=1"), QStringLiteral(".a.b.c"), QString(), QStringLiteral("/"));
    KestinCookie b;
    b.Parse(QStringLiteral("sid=2"), QStringLiteral(".A.B.C"), QString(), QStringLiteral("/"));
    // The values 1 and 2 differ, yet the cookies count as the same: name, domain and path decide,
    // so a later cookie can be recognised as replacing an earlier one.
    EXPECT_TRUE(a.Compare(b));
    EXPECT_EQ(a.Data(), QStringLiteral("SID=1"));
    KestinCookie c;
    c.Parse(QStringLiteral("sid=2; path=/x"), QStringLiteral(".a.b.c"), QString(), QStringLiteral("/x"));
    EXPECT_FALSE(a.Compare(c));
}
