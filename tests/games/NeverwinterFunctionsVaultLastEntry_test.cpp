// The latest entry of a category, read from a local stand-in of the older site.
#include "games/NeverwinterFunctions.h"

#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "web/OldVaultPage.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;
using Response = LocalHttpServer::Response;

class VaultLastEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, m_server.url(u"/vault/"_s).toString());
    }
    void TearDown() override { ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, QString()); }

    LocalHttpServer m_server;
};

TEST_F(VaultLastEntryTest, FirstLinkOfTheCategory)
{
    struct Case {
        const char* what;
        QByteArray page;
        qint32 entry;
    };
    const Case cases[] = {
        {"first link",
         "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=4321\">A</a>"
         "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=4000\">B</a>",
         4321},
        {"other categories passed over",
         "<a href=\"View.php?view=Modules.Detail&id=999999\">old</a>"
         "<a href=\"View.php?view=NWN2ModulesInternational.Detail&id=88888\">i</a>"
         "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=17\">B</a>",
         17},
        {"first carries 0",
         "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=0\">A</a>"
         "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=500\">B</a>",
         -1},
        {"trailing text after the number", "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=12&x=1\">", 12},
        {"negative", "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=-5\">", -1},
        {"too large", "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=99999999999\">", -1},
        {"no closing quote", "<a href=\"View.php?view=NWN2ModulesEnglish.Detail&id=77", -1},
        {"marker in another case", "<A HREF=\"View.php?view=NWN2ModulesEnglish.Detail&id=77\">", -1},
        {"no links", "<html><body>Nothing new</body></html>", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.enqueue(Response().withBody(c.page));
        EXPECT_EQ(NF::VaultLastEntry(u"nwn2 modules english"_s), c.entry);
    }
    ASSERT_EQ(m_server.requestCount(), std::ssize(cases));
    EXPECT_EQ(
        m_server.requests().first().target,
        QByteArray("/vault/View.php?view=LatestAdditions&clusters=NWN2ModulesEnglish&days=3000&show_days_back=1"));
}

TEST_F(VaultLastEntryTest, UnknownCategorySendsNothing)
{
    EXPECT_EQ(NF::VaultLastEntry(u"Select..."_s), -1);
    EXPECT_EQ(NF::VaultLastEntry(QString()), -1);
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(VaultLastEntryTest, NoAnswerAndRedirects)
{
    m_server.enqueue(Response().dropped());
    EXPECT_EQ(NF::VaultLastEntry(u"Modules"_s), -1);

    m_server.enqueue(Response().withStatus(302, "Found").withHeader("Location", "/vault/moved"));
    m_server.enqueue(Response().withBody("<a href=\"View.php?view=Modules.Detail&id=2048\">"));
    EXPECT_EQ(NF::VaultLastEntry(u"NWN1 Modules"_s), 2048);
    EXPECT_EQ(m_server.requests().last().target, QByteArray("/vault/moved"));
}

TEST_F(VaultLastEntryTest, HostileAnswersEndWithinTheOlderVaultPagesBounds)
{
    OldVaultPage::setDeadlineOverride(1);
    const auto restore = qScopeGuard([] { OldVaultPage::setDeadlineOverride(0); });
    const QByteArray link = "<a href=\"View.php?view=Modules.Detail&id=2048\">";
    struct Case {
        const char* name;
        Response answer;
    };
    const Case cases[] = {
        // Without a limit the page grows until memory runs out.
        {"endless body",
         Response().withRaw("HTTP/1.1 200 OK\r\n\r\n" + link).followedForeverBy(QByteArray(64 * 1024, 'x'))},
        // Never three seconds of silence, but the whole page would take minutes.
        {"trickle", Response().withBody(link + QByteArray(5000, ' ')).trickled(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        // A page cut short gives no entry, even one whose link came whole.
        EXPECT_EQ(NF::VaultLastEntry(u"NWN1 Modules"_s), -1);
    }
    EXPECT_EQ(m_server.requestCount(), std::ssize(cases));
}

} // namespace
} // namespace wg
