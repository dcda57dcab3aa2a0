// The bug report as the vault API receives it, recorded by a local server and
// read back by Python's json module.
#include "vault/VaultAPI.h"

#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/TempRoot.h"
#include "web/PythonPeer.h"

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {

class VaultAPITest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, m_server.url(QStringLiteral("/api/")).toString());
    }
    void TearDown() override
    {
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }

    // The members of the recorded body, in the order they were written, one
    // "name=value" line each, as Python's json module reads them.
    [[nodiscard]] static QByteArray membersByPython(const QByteArray& body)
    {
        const auto out = test::runPython(QStringLiteral(
                                             "import json,sys\n"
                                             "pairs=json.loads(sys.stdin.buffer.read().decode('utf-8'),"
                                             "object_pairs_hook=lambda p:p)\n"
                                             "sys.stdout.buffer.write(''.join(k+'='+v+'\\n' for k,v in pairs)"
                                             ".encode('utf-8'))\n"),
                                         body);
        return out.value_or(QByteArray("python failed"));
    }

    LocalHttpServer m_server;
};

} // namespace

TEST_F(VaultAPITest, BugReportGoesOutAsOnePutOfEscapedMembersInOrder)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 is missing";
    m_server.enqueue(Response().withStatus(500, "Internal Server Error").withBody("{\"error\":1}"));
    VaultAPI api;
    EXPECT_TRUE(api.PostBugReport(QStringLiteral(" Version: 1.0 <title>"), QStringLiteral("Wyrmgate"), -1,
                                  QStringLiteral("Tom & Jerry"), QStringLiteral("tom@example.org"),
                                  QStringLiteral("\rNWN2 1.23 ( SOZ )\r\r\rType: x86_64"),
                                  QStringLiteral("NilObjectException"), QStringLiteral("already &amp; escaped"),
                                  QStringLiteral("A.b\rC.d \"quoted\"")));
    // Answered 500, the report still counts as made; the status is kept.
    EXPECT_EQ(api.getStatusCode(), 500);

    ASSERT_EQ(m_server.requestCount(), 1);
    const LocalHttpServer::Request request = m_server.requests().first();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/api/bugreport/");
    EXPECT_EQ(request.header("Content-Type"), "application/json;charset=UTF-8");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "Wyrmgate ( Riror Client v0.15.15 compatible )");
    // -1, as the bug-report window passes it, leaves "bugforprojectid" out.
    EXPECT_EQ(membersByPython(request.body),
              "bugforproject=Wyrmgate\n"
              "bugtitle= Version: 1.0 &lt;title&gt;\n"
              "bugtype=NilObjectException\n"
              "reportername=Tom &amp; Jerry\n"
              "reporteremail=tom@example.org\n"
              "reportersystemspecs=\rNWN2 1.23 ( SOZ )\r\r\rType: x86_64\n"
              "bugdescription=already &amp; escaped\n"
              "bugerrortrace=A.b\rC.d &quot;quoted&quot;\n");
}

TEST_F(VaultAPITest, ProjectIdAboveZeroIsSentAsTextAfterTheEmail)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 is missing";
    struct Case {
        qint32 id;
        QByteArray idLine;
    };
    const Case cases[] = {{7, "bugforprojectid=7\n"}, {0, ""}, {-5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_server.enqueue(Response().withBody("{}"));
        VaultAPI api;
        EXPECT_TRUE(api.PostBugReport(QStringLiteral("t"), QStringLiteral("p"), c.id, QString(), QString(), QString(),
                                      QString(), QString(), QString()));
        EXPECT_EQ(api.getStatusCode(), 200);
        EXPECT_EQ(membersByPython(m_server.requests().last().body),
                  "bugforproject=p\nbugtitle=t\nbugtype=\nreportername=\nreporteremail=\n" + c.idLine +
                      "reportersystemspecs=\nbugdescription=\nbugerrortrace=\n");
    }
}

TEST_F(VaultAPITest, ServerThatSendsNothingStillCountsAsMade)
{
    m_server.enqueue(Response().dropped());
    VaultAPI api;
    EXPECT_EQ(api.getStatusCode(), 0);
    EXPECT_TRUE(api.PostBugReport(QStringLiteral("t"), QStringLiteral("p"), -1, QString(), QString(), QString(),
                                  QString(), QString(), QString()));
    EXPECT_EQ(api.getStatusCode(), 515);
}

TEST_F(VaultAPITest, BaseAddressComesFromTheServiceTable)
{
    VaultAPI api;
    EXPECT_EQ(api.StorageAPIBaseURL, m_server.url(QStringLiteral("/api/")).toString());
    ServiceAddresses::clearOverrides();
    EXPECT_EQ(VaultAPI().StorageAPIBaseURL, QStringLiteral("https://api.wyrmgate.net/"));
}
