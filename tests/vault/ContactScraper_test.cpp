// The contact scraper window driven headless against the administration
// stand-in: its four runs, Stop, and a close during a run.
#include "vault/gui/ContactScraper.h"

#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeClock.h"
#include "support/TempRoot.h"
#include "vault/ContactScraperStandIn.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

using test::memberPage;

class ContactScraperTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::OldVaultAdmin, site.root());
        App::kestinPreferences().AuthenticationFieldLoginVault(u"kestin"_s);
        for (int page = 1; page <= 200; page += (page < 5 ? 1 : 95))
            site.setPage("all", page, memberPage({{QByteArray::number(page), "Member", "m@x.test"}}));
        for (int page = 100; page <= 102; ++page)
            site.setPage("all", page, memberPage({{QByteArray::number(page), "Member", "m@x.test"}}));
        window = new ContactScraper();
        window->pages().setRandomSeed(3);
        window->show();
    }
    void TearDown() override
    {
        delete window.data();
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    template <class T>
    T* control(const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString status() { return control<QLabel>("StatusLabel")->text(); }
    void setRange(const char* from, const char* to)
    {
        control<QLineEdit>("fieldStartValue")->setText(QString::fromLatin1(from));
        control<QLineEdit>("fieldEndValue")->setText(QString::fromLatin1(to));
    }
    [[nodiscard]] bool buttonsEnabled()
    {
        return control<QPushButton>("BevelButton1")->isEnabled() && control<QPushButton>("BevelButton2")->isEnabled()
               && control<QPushButton>("BevelButton3")->isEnabled();
    }

    // Runs `action` once, from the event loop, as soon as a member page has been asked for.
    void whenFirstPageAsked(std::function<void()> action)
    {
        auto* poll = new QTimer(window.data());
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, action] {
            if (site.pageRequests().isEmpty())
                return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start();
    }

    FakeClock clock;
    ScopedService<Clock> clockGuard{&clock, Services::setClock, Services::installedClock};
    test::AdminStandIn site;
    QPointer<ContactScraper> window;
};

TEST_F(ContactScraperTest, OpensWithTheLayoutDefaults)
{
    EXPECT_EQ(control<QLineEdit>("fieldLetterSection")->text(), u"All"_s);
    EXPECT_EQ(control<QLineEdit>("fieldStartValue")->text(), u"1"_s);
    EXPECT_EQ(control<QLineEdit>("fieldEndValue")->text(), u"4630"_s);
    EXPECT_EQ(control<QPushButton>("BevelButton4")->text(), u"Scrape Range Test"_s);
    EXPECT_EQ(window->Timer1()->interval(), 6000);
    EXPECT_FALSE(window->Timer1()->isActive());
}

TEST_F(ContactScraperTest, ScrapeOneTwiceLogsInOnce)
{
    control<QPushButton>("BevelButton1")->click();
    control<QPushButton>("BevelButton1")->click();
    EXPECT_EQ(site.posts().size(), 2);  // one login: its two forms
    EXPECT_EQ(site.pageRequests(), (QList<QByteArray>{"all/1", "all/2"}));
    EXPECT_EQ(control<QLineEdit>("fieldStartValue")->text(), u"3"_s);
    EXPECT_TRUE(window->pages().myLoggedIn);
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ContactScraperTest, RangeReadsPagesInOrderThenLogsOut)
{
    setRange("100", "102");
    control<QPushButton>("BevelButton2")->click();
    EXPECT_EQ(site.pageRequests(), (QList<QByteArray>{"all/100", "all/101", "all/102"}));
    EXPECT_EQ(status(), u"Completed 3 Items"_s);
    EXPECT_EQ(site.logouts(), 1);
    EXPECT_FALSE(window->pages().myLoggedIn);
    EXPECT_TRUE(buttonsEnabled());

    setRange("5", "5");
    control<QPushButton>("BevelButton2")->click();
    EXPECT_EQ(site.pageRequests().size(), 3);
    EXPECT_EQ(status(), u"Starting Batch Process"_s);
}

TEST_F(ContactScraperTest, RandomRunReadsTheFullListWhateverTheLetter)
{
    control<QLineEdit>("fieldLetterSection")->setText(u"b"_s);
    setRange("1", "3");
    control<QPushButton>("BevelButton3")->click();
    EXPECT_EQ(status(), u"Completed 3 Items"_s);
    EXPECT_FALSE(site.pageRequests().isEmpty());
    for (const QByteArray& request : site.pageRequests()) {
        EXPECT_TRUE(request.startsWith("all/")) << request.constData();
        const int page = request.mid(4).toInt();
        EXPECT_GE(page, 1);
        EXPECT_LE(page, 3);
    }
    EXPECT_EQ(site.logouts(), 1);
}

TEST_F(ContactScraperTest, TimedRunReadsOnePagePerTickWithoutItsRandomWait)
{
    setRange("1", "2");
    control<QPushButton>("BevelButton4")->click();
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_TRUE(window->Timer1()->isActive());
    EXPECT_TRUE(site.pageRequests().isEmpty());

    const qsizetype sleepsBefore = clock.sleeps().size();
    window->Timer1_Action();
    EXPECT_EQ(status(), u"Getting 1"_s);
    EXPECT_EQ(site.pageRequests(), QList<QByteArray>{"all/1"});
    EXPECT_EQ(clock.sleeps().size(), sleepsBefore);  // the tick paces itself
    EXPECT_EQ(control<QLineEdit>("fieldStartValue")->text(), u"2"_s);
    EXPECT_EQ(window->pages().iStatus, 0);

    window->Timer1_Action();
    window->Timer1_Action();  // From 3 passes To 2: the run ends
    EXPECT_EQ(site.pageRequests(), (QList<QByteArray>{"all/1", "all/2"}));
    EXPECT_FALSE(window->Timer1()->isActive());
    EXPECT_EQ(status(), u"Getting 2"_s);
    EXPECT_TRUE(window->pages().myLoggedIn);
    EXPECT_EQ(site.logouts(), 0);
}

TEST_F(ContactScraperTest, StopEndsTheBatchRunAfterThePageAtWork)
{
    setRange("1", "4");
    // Stop is pressed while the first page is being read (its answer is slow).
    site.queuePageAnswer("all", 1, LocalHttpServer::Response().withBody(memberPage({{"1", "M", "m@x.test"}})).withDelay(300));
    whenFirstPageAsked([this] { control<QPushButton>("ButtonStop")->click(); });
    control<QPushButton>("BevelButton2")->click();
    EXPECT_EQ(site.pageRequests(), QList<QByteArray>{"all/1"});
    EXPECT_EQ(status(), u"Stopping, please wait while i finish up the last one"_s);
    EXPECT_EQ(site.logouts(), 1);
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ContactScraperTest, LoginFormEndsTheBatchRun)
{
    site.setPage("all", 2, "<form><input type=\"password\" name=\"login_pass\" size=\"32\"></form>");
    setRange("1", "4");
    control<QPushButton>("BevelButton2")->click();
    EXPECT_EQ(site.pageRequests(), (QList<QByteArray>{"all/1", "all/2"}));
    EXPECT_EQ(status(), u"Error, need to login"_s);
    EXPECT_EQ(site.logouts(), 2);  // the page operation's, then the button's
    EXPECT_FALSE(window->pages().myLoggedIn);
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ContactScraperTest, TickDuringABatchRunDoesNothing)
{
    setRange("1", "2");
    site.queuePageAnswer("all", 1, LocalHttpServer::Response().withBody(memberPage({{"1", "M", "m@x.test"}})).withDelay(300));
    whenFirstPageAsked([this] { window->Timer1_Action(); });
    control<QPushButton>("BevelButton2")->click();
    EXPECT_EQ(site.pageRequests(), (QList<QByteArray>{"all/1", "all/2"}));
    EXPECT_EQ(control<QLineEdit>("fieldStartValue")->text(), u"1"_s);
    EXPECT_EQ(status(), u"Completed 2 Items"_s);
}

TEST_F(ContactScraperTest, StopBetweenTicksEndsTheTimedRunLoggedIn)
{
    control<QPushButton>("BevelButton4")->click();
    ASSERT_TRUE(window->Timer1()->isActive());
    control<QPushButton>("ButtonStop")->click();
    EXPECT_FALSE(window->Timer1()->isActive());
    EXPECT_EQ(status(), u"Stopping, please wait while i finish up the last one"_s);
    EXPECT_TRUE(window->pages().myLoggedIn);
    EXPECT_TRUE(site.pageRequests().isEmpty());

    // A later batch run waits its random time before each page again.
    setRange("1", "2");
    const qsizetype sleepsBefore = clock.sleeps().size();
    control<QPushButton>("BevelButton2")->click();
    qint64 waited = 0;
    for (qsizetype i = sleepsBefore; i < clock.sleeps().size(); ++i)
        waited += clock.sleeps().at(i).count();
    EXPECT_GE(waited, 12000 + 2 * 4000);  // the login's 12 s and two page waits
}

// The page at work is cut at once, however long its server would think:
// the window does not wait out the page's 30 s.
TEST_F(ContactScraperTest, ClosingDuringARunEndsItAndReleasesTheWindow)
{
    setRange("1", "4");
    site.queuePageAnswer("all", 1, LocalHttpServer::Response().withBody(memberPage({{"1", "M", "m@x.test"}})).withDelay(20000));
    whenFirstPageAsked([this] { window->close(); });
    QElapsedTimer elapsed;
    elapsed.start();
    control<QPushButton>("BevelButton2")->click();
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_EQ(site.pageRequests().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

} // namespace
} // namespace wg
