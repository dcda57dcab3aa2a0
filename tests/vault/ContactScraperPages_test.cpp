// The contact scraper's login and member pages against a stand-in of the
// administration area on 127.0.0.1, with the clock faked.
#include "vault/ContactScraperPages.h"

#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeClock.h"
#include "support/PartWay.h"
#include "support/TempRoot.h"
#include "vault/ContactScraperStandIn.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

using test::Member;
using test::memberPage;

class ContactScraperPagesTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::OldVaultAdmin, site.root());
        App::kestinPreferences().AuthenticationFieldLoginVault(u"kestin"_s);
        App::kestinPreferences().AuthenticationFieldPasswordVault(u"s3cret"_s);
        pages.setRandomSeed(7);
        pages.showStatus = [this](const QString& text) { statuses.append(text); };
        pages.disableTimer = [this] { ++timerStops; };
    }
    void TearDown() override
    {
        ServiceAddresses::clearOverrides();
        App::kestinPreferences().AuthenticationFieldPasswordVault(QString());
        TempRootTest::TearDown();
    }
    [[nodiscard]] QString logPath() const { return root() + u"Application/ContactsLog.csv"_s; }
    [[nodiscard]] QString cachePath(const QString& name) const { return root() + u"Application/VaultContents/"_s + name; }
    [[nodiscard]] qint64 sleptMs() const
    {
        qint64 total = 0;
        for (const auto& s : clock.sleeps())
            total += s.count();
        return total;
    }
    void loggedIn()
    {
        pages.Login();
        ASSERT_TRUE(pages.myLoggedIn);
    }

    FakeClock clock;
    ScopedService<Clock> clockGuard{&clock, Services::setClock, Services::installedClock};
    test::AdminStandIn site;
    ContactScraperPages pages;
    QStringList statuses;
    int timerStops = 0;
};

TEST_F(ContactScraperPagesTest, LoginPostsBothFormsWithBrowserHeadersAndKeepsTheLaterToken)
{
    pages.Login();
    EXPECT_TRUE(pages.myLoggedIn);
    const auto posts = site.posts();
    ASSERT_EQ(posts.size(), 2);
    using Fields = QList<std::pair<QByteArray, QByteArray>>;
    EXPECT_EQ(test::formFields(posts.at(0)),
              (Fields{{"redirect", "/"}, {"login_user", "kestin"}, {"login_pass", "s3cret"}, {"authenticate", "Login"}}));
    EXPECT_EQ(test::formFields(posts.at(1)), (Fields{{"redirect", "/"}, {"accept", "Accept"}}));
    const QByteArray origin = site.root().chopped(1).toLatin1();
    for (const auto& post : posts) {
        EXPECT_EQ(post.target, "/admin/index.php?");
        EXPECT_EQ(post.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        EXPECT_EQ(post.header("Origin"), origin);
        EXPECT_EQ(post.header("Referer"), site.root().toLatin1());
        EXPECT_EQ(post.header("User-Agent"), ContactScraperPages::browserIdentity().toLatin1());
        // The body's own type reaches the site, else the form is unreadable.
        EXPECT_TRUE(post.header("Content-Type").startsWith("multipart/form-data")) << post.header("Content-Type").constData();
    }
    EXPECT_TRUE(posts.at(1).header("Cookie").contains("vlt_Member=m1"));
    EXPECT_EQ(pages.myAuthTokenName, u"vlt_Premium"_s);
    EXPECT_EQ(pages.myAuthTokenValue, u"p1"_s);
    EXPECT_EQ(sleptMs(), 12000);  // 3 s, 6 s and 3 s
    EXPECT_EQ(pages.HTTPSock()->Timeout, 60);

    KestinHTTP* client = pages.HTTPSock();
    pages.Logout();
    EXPECT_FALSE(pages.myLoggedIn);
    EXPECT_TRUE(pages.myAuthTokenName.isEmpty());
    EXPECT_EQ(site.logouts(), 1);
    EXPECT_EQ(timerStops, 1);
    pages.Login();
    EXPECT_EQ(pages.HTTPSock(), client);  // the client and its cookies are kept
}

TEST_F(ContactScraperPagesTest, MemberRowsBecomeRecordsOwnerOnly)
{
    site.setPage("all", 1,
                 memberPage({{"12", "Fran&ccedil;ois", "f@x.test"},
                             {"", "Nobody", "n@x.test"},
                             {"13", "Tab\tName&#233;", "t@x.test"},
                             {"14", "Line\r\nBreak", "l@x.test\tforged"}}));
    loggedIn();
    const qint64 before = sleptMs();
    const QString table = pages.GetContactPage(1, u"All"_s);
    EXPECT_TRUE(table.contains(u"User.Admin.Detail&id=12"_s));
    const qint64 waited = sleptMs() - before;
    EXPECT_GE(waited, 4000);
    EXPECT_LE(waited, 12000);
    EXPECT_EQ(pages.HTTPSock()->Timeout, 200);
    EXPECT_EQ(site.pageRequests(), QList<QByteArray>{"all/1"});
    EXPECT_EQ(readFile(logPath()), QByteArray("12\tFran\xC3\xA7ois\tf@x.test\r\n"
                                              "13\tTab Name\xC3\xA9\tt@x.test\r\n"
                                              "14\tLine  Break\tl@x.test forged\r\n"));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                      | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                      | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(logPath()).permissions() & mask, ownerOnly);
    EXPECT_EQ(QFileInfo(cachePath(u"vlt_ContactList_1.html"_s)).permissions() & mask, ownerOnly);

    // The cached page is read again without a request or a wait and appends its members again.
    const qint64 cachedBefore = sleptMs();
    pages.GetContactPage(1, QString());
    EXPECT_EQ(site.pageRequests().size(), 1);
    EXPECT_EQ(sleptMs(), cachedBefore);
    EXPECT_EQ(readFile(logPath()).count("12\tFran"), 2);
}

TEST_F(ContactScraperPagesTest, AnswersFailingThePageTestCostOneTryEach)
{
    // Member links too early, a cut answer, then an empty one: three tries, nothing kept.
    const QByteArray early = memberPage({{"1", "Early", "e@x.test"}}, 10);
    site.queuePageAnswer("all", 2, LocalHttpServer::Response().withBody(early));
    site.queuePageAnswer("all", 2, LocalHttpServer::Response().withBody(memberPage({{"1", "Cut", "c@x.test"}})).cutAfter(2000));
    site.queuePageAnswer("all", 2, LocalHttpServer::Response());
    loggedIn();
    pages.GetContactPage(2, u"all"_s);
    EXPECT_EQ(site.pageRequests().size(), 3);
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_FALSE(QFile::exists(cachePath(u"vlt_ContactList_2.html"_s)));
    EXPECT_FALSE(pages.bKillProcessing);

    // A server that closes early costs one try: the next answer counts.
    site.queuePageAnswer("all", 3, LocalHttpServer::Response().dropped());
    site.setPage("all", 3, memberPage({{"5", "Late", "l@x.test"}}));
    pages.GetContactPage(3, u"all"_s);
    EXPECT_EQ(site.pageRequests().size(), 5);
    EXPECT_EQ(readFile(logPath()), QByteArray("5\tLate\tl@x.test\r\n"));
}

// A stop while a page loads ends its tries at once: no pause and no try
// follows, whether the window closed (its transfers stopped, the page cut)
// or the user pressed Stop (the page at work finishes).
TEST_F(ContactScraperPagesTest, AStopEndsThePageTriesAtOnce)
{
    const struct {
        const char* label;
        bool window;
    } cases[] = {{"user's stop", false}, {"window closed", true}};  // the window's stop is for good
    int page = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pages.bKillProcessing = false;
        loggedIn();
        const qsizetype asked = site.pageRequests().size();
        const QByteArray early = memberPage({{"1", "Early", "e@x.test"}}, 10);
        site.queuePageAnswer("all", page, LocalHttpServer::Response().withBody(early).withDelay(c.window ? 5000 : 300));
        QObject context;
        qint64 atStop = -1;
        test::actPartWay(context, [&] { return site.pageRequests().size() > asked; }, 0, [&] {
            atStop = sleptMs();
            if (c.window)
                pages.stopTransfers();
            else
                pages.bKillProcessing = true;
        });
        pages.GetContactPage(page, u"all"_s);
        ASSERT_GE(atStop, 0);
        EXPECT_EQ(site.pageRequests().size(), asked + 1);
        EXPECT_EQ(sleptMs(), atStop);
        EXPECT_FALSE(QFile::exists(cachePath(u"vlt_ContactList_"_s + QString::number(page) + u".html"_s)));
        ++page;
    }
}

// A stop during the login ends it, not logged in: no later form or pause.
TEST_F(ContactScraperPagesTest, AStopEndsTheLogin)
{
    site.server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response().withHeader("Set-Cookie", "vlt_Member=m1; path=/").withBody("welcome").withDelay(5000);
    });
    QObject context;
    test::actPartWay(context, [&] { return site.server.requestCount() >= 1; }, 0, [&] { pages.stopTransfers(); });
    pages.Login();
    EXPECT_FALSE(pages.myLoggedIn);
    EXPECT_EQ(site.posts().size(), 1);
    // Only the pause before the first form.
    EXPECT_EQ(sleptMs(), 3000);
}

TEST_F(ContactScraperPagesTest, LoginFormEndsTheLogin)
{
    site.setPage("all", 1, "<form><input type=\"password\" name=\"login_pass\" size=\"32\"></form>");
    loggedIn();
    EXPECT_TRUE(pages.GetContactPage(1, u"all"_s).isEmpty());
    EXPECT_TRUE(pages.bKillProcessing);
    EXPECT_EQ(statuses, QStringList{u"Error, need to login"_s});
    EXPECT_GE(timerStops, 1);
    EXPECT_FALSE(pages.myLoggedIn);
    EXPECT_EQ(site.logouts(), 1);
    EXPECT_EQ(site.pageRequests().size(), 1);
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(ContactScraperPagesTest, NothingHappensLoggedOutOrBelowPageOne)
{
    EXPECT_TRUE(pages.GetContactPage(1, u"all"_s).isEmpty());
    loggedIn();
    EXPECT_TRUE(pages.GetContactPage(0, u"all"_s).isEmpty());
    EXPECT_TRUE(pages.GetContactPage(-3, u"all"_s).isEmpty());
    EXPECT_TRUE(site.pageRequests().isEmpty());
}

TEST_F(ContactScraperPagesTest, LetterSectionsStayInsideTheCache)
{
    struct Case {
        QString typed;
        QByteArray sent;
        QString cacheName;
    };
    const Case cases[] = {
        {u"All"_s, "all", u"vlt_ContactList_1.html"_s},
        {u"aLL"_s, "all", u"vlt_ContactList_1.html"_s},
        {QString(), "all", u"vlt_ContactList_1.html"_s},
        {u"b"_s, "b", u"vlt_ContactList_b1.html"_s},
        {u"a/../x"_s, "a%2F..%2Fx", u"vlt_ContactList_a____x1.html"_s},
    };
    loggedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        site.setPage(c.sent, 1, memberPage({{"1", "One", "o@x.test"}}));
        const qsizetype before = site.pageRequests().size();
        QDir(root() + u"Application/VaultContents"_s).removeRecursively();
        pages.GetContactPage(1, c.typed);
        ASSERT_EQ(site.pageRequests().size(), before + 1);
        EXPECT_EQ(site.pageRequests().last(), c.sent + "/1");
        EXPECT_EQ(QDir(root() + u"Application/VaultContents"_s).entryList(QDir::Files), QStringList{c.cacheName});
    }
    EXPECT_FALSE(QFile::exists(root() + u"Application/x1.html"_s));
}

TEST(ContactScraperPagesDraw, PagesStayInTheRangeAndFollowTheSeed)
{
    ContactScraperPages a;
    ContactScraperPages b;
    a.setRandomSeed(42);
    b.setRandomSeed(42);
    QList<qint32> seen;
    for (int i = 0; i < 200; ++i) {
        const qint32 page = a.drawPage(1, 3);
        EXPECT_EQ(page, b.drawPage(1, 3));
        EXPECT_GE(page, 1);
        EXPECT_LE(page, 3);
        if (!seen.contains(page))
            seen.append(page);
    }
    EXPECT_EQ(seen.size(), 3);
}

} // namespace
} // namespace wg
