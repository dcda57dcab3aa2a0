// The bug report as the vault API receives it, recorded by a local server and
// read back by Python's json module.
#include "vault/VaultAPI.h"

#include "foundation/Zlib.h"
#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/TempRoot.h"
#include "web/PythonPeer.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <optional>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {

// Every test gets a temporary root and a fresh local server, and the service table is overridden
// so that the vault API's address is that server's. The tests construct their VaultAPI only once
// the override they need is in place.
class VaultAPITest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The override carries the "/api/" path as well as host and port, which is why the bug
        // report arrives with the target "/api/bugreport/".
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, m_server.url(QStringLiteral("/api/")).toString());
    }
    void TearDown() override
    {
        // The overrides are static state that outlives the fixture. Left in place, they would
        // point a later test at a server that is already gone.
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }

    // The members of the recorded body, in the order they were written, one
    // "name=value" line each, as Python's json module reads them.
    [[nodiscard]] static QByteArray membersByPython(const QByteArray& body)
    {
        // The pairs hook keeps the members as a list, so their order and any repeated name
        // survive, where a dict would merge duplicates. Joining k+'='+v works for string values
        // only: a number or null raises an error, so a project id sent as 7 instead of "7" fails
        // the test. Going through the byte buffers keeps "\r" and the UTF-8 encoding untouched.
        const auto out = test::runPython(QStringLiteral(
                                             "import json,sys\n"
                                             "pairs=json.loads(sys.stdin.buffer.read().decode('utf-8'),"
                                             "object_pairs_hook=lambda p:p)\n"
                                             "sys.stdout.buffer.write(''.join(k+'='+v+'\\n' for k,v in pairs)"
                                             ".encode('utf-8'))\n"),
                                         body);
        // When Python gives no result, this fixed text makes the comparison fail with a readable
        // cause.
        return out.value_or(QByteArray("python failed"));
    }

    LocalHttpServer m_server;
};

} // namespace

TEST_F(VaultAPITest, BugReportGoesOutAsOnePutOfEscapedMembersInOrder)
{
    // The body is checked by Python alone, so without an interpreter the test is skipped rather
    // than failed.
    if (!test::havePython())
        GTEST_SKIP() << "python3 is missing";
    m_server.enqueue(Response().withStatus(500, "Internal Server Error").withBody("{\"error\":1}"));
    VaultAPI api;
    // The values cover the escaping rules: angle brackets in the title, an ampersand in the name,
    // quotes in the trace. The description already holds "&amp;" and must arrive unchanged, not as
    // "&amp;amp;". Carriage returns are kept as they are.
    EXPECT_TRUE(api.PostBugReport(QStringLiteral(" Version: 1.0 <title>"), QStringLiteral("Wyrmgate"), -1,
                                  QStringLiteral("Tom & Jerry"), QStringLiteral("tom@example.org"),
                                  QStringLiteral("\rNWN2 1.23 ( SOZ )\r\r\rType: x86_64"),
                                  QStringLiteral("NilObjectException"), QStringLiteral("already &amp; escaped"),
                                  QStringLiteral("A.b\rC.d \"quoted\"")));
    // Answered 500, the report still counts as made; the status is kept.
    EXPECT_EQ(api.getStatusCode(), 500);

    // This has to be an ASSERT, because first() below needs a recorded request. The count of one
    // also shows that the 500 answer is not followed by a second try.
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
        // The whole expected line with its line end, or empty when the member must be absent, so
        // that it can be spliced in between the email and the system specs.
        QByteArray idLine;
    };
    // Zero is the boundary: 7 is sent as text, while 0 and -5 leave the member out just as -1
    // does.
    const Case cases[] = {{7, "bugforprojectid=7\n"}, {0, ""}, {-5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_server.enqueue(Response().withBody("{}"));
        VaultAPI api;
        EXPECT_TRUE(api.PostBugReport(QStringLiteral("t"), QStringLiteral("p"), c.id, QString(), QString(), QString(),
                                      QString(), QString(), QString()));
        EXPECT_EQ(api.getStatusCode(), 200);
        // The server keeps the requests of all the cases, so the current one is the last. Null
        // strings must be sent as empty strings, since a JSON null would make the Python script
        // fail.
        EXPECT_EQ(membersByPython(m_server.requests().last().body),
                  "bugforproject=p\nbugtitle=t\nbugtype=\nreportername=\nreporteremail=\n" + c.idLine +
                      "reportersystemspecs=\nbugdescription=\nbugerrortrace=\n");
    }
}

TEST_F(VaultAPITest, ServerThatSendsNothingStillCountsAsMade)
{
    m_server.enqueue(Response().dropped());
    VaultAPI api;
    // The status is 0 before any request, so the 515 below can only come from this call. The
    // server sends no status line, which makes 515 a value set on the client's side.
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

TEST_F(VaultAPITest, ListingFailureNamesTheServerAndWhetherItWasReached)
{
    // A port nobody listens on: bound, then let go.
    quint16 closedPort = 0;
    {
        // listen() without a port number takes a free one. The inner scope destroys the probe
        // before the port is used; while it lived, the system would accept the connection and the
        // "refused" case would not be refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString closed = QStringLiteral("http://127.0.0.1:%1/api/").arg(closedPort);
    const QString listening = m_server.url(QStringLiteral("/api/")).toString();
    const QByteArray gzipped = LocalHttpServer::gzip(QByteArray("{\"results\":[{\"id\":1}]}").repeated(40));
    // Half of a gzip stream sent as a complete HTTP body: the transfer itself succeeds, and the
    // failure shows up only while unpacking.
    const QByteArray halfGzip = gzipped.left(gzipped.size() / 2);
    struct Case {
        const char* name;
        std::optional<Response> answer;  ///< none: the closed port is asked
        // Empty means success, and then GetProjectList must also return true.
        QString failure;
        // Reached means that some of an answer arrived. A connection dropped without an answer
        // counts as not reached, while one cut part way through the body counts as reached.
        bool reached;
    };
    // Each case pairs an answer with the exact failure text. The body of 64 * 1024 * 1024 + 1
    // spaces is one byte over the 64 MiB bound once unpacked, but tiny when compressed, so only a
    // check on the unpacked size can catch it.
    const Case cases[] = {
        {"refused", std::nullopt, QStringLiteral("Could not reach the vault server ") + closed +
                                      QStringLiteral(": no connection could be made"),
         false},
        {"dropped", Response().dropped(),
         QStringLiteral("Could not reach the vault server ") + listening +
             QStringLiteral(": the connection was lost before the answer was complete"),
         false},
        {"error status", Response().withStatus(503, "Service Unavailable").withBody("busy"),
         QStringLiteral("The vault server ") + listening + QStringLiteral(" answered with status 503"), true},
        {"cut short", Response().withBody(QByteArray(400, ' ')).cutAfter(120),
         QStringLiteral("The vault server ") + listening +
             QStringLiteral(" sent no whole answer: the connection was lost before the answer was complete"),
         true},
        // Cut while unpacked: a failure with the bound it passed, not an empty listing.
        {"cut while unpacked", Response().withBody(QByteArray(64 * 1024 * 1024 + 1, ' ')).gzipped(),
         QStringLiteral("The vault server ") + listening +
             QStringLiteral(" sent no whole answer: the answer was larger than 64 MiB once unpacked"),
         true},
        // An answer that cannot be unpacked, or has no content, is no empty listing either.
        {"gzip cut in half", Response().withHeader("Content-Encoding", "gzip").withBody(halfGzip),
         QStringLiteral("The vault server ") + listening +
             QStringLiteral(" sent no whole answer: the answer's gzip data ended before its end"),
         true},
        {"no content", Response().withStatus(204, "No Content"),
         QStringLiteral("The vault server ") + listening + QStringLiteral(" answered with status 204 (no content)"),
         true},
        {"not modified", Response().withStatus(304, "Not Modified"),
         QStringLiteral("The vault server ") + listening + QStringLiteral(" answered with status 304 (not modified)"),
         true},
        {"listed", Response().withBody("{\"results\":[]}"), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, c.answer ? listening : closed);
        // Nothing is queued for the closed port, because an answer left unused there would be
        // served to the next case.
        if (c.answer)
            m_server.enqueue(*c.answer);
        VaultAPI api;
        EXPECT_EQ(api.lastFailure(), QString());  // nothing asked yet
        EXPECT_EQ(api.GetProjectList(QStringLiteral("nwn2"), QStringLiteral("Module"), QString()), c.failure.isEmpty());
        EXPECT_EQ(api.lastFailure(), c.failure);
        EXPECT_EQ(api.lastRequestReachedServer(), c.reached);
        // A category without a path word sends nothing and forgets that outcome.
        EXPECT_FALSE(api.GetProjectList(QStringLiteral("nwn2"), QStringLiteral("No Such Category"), QString()));
        EXPECT_EQ(api.lastFailure(), QString());
    }
}

// A listing is read whole however the server packs it: gzip, and "deflate"
// with or without the zlib wrapper.
TEST_F(VaultAPITest, AListingIsReadInEveryCompressedForm)
{
    // One id is a JSON string and the other a number; both entries must be counted.
    const QByteArray listing = R"({"results":[{"id":"12","projectname":"A"},{"id":7,"projectname":"B"}]})";
    Zlib zlib;
    const QByteArray zlibForm = zlib.CompressZlib(MemoryBlock(listing)).bytes();
    struct Case {
        const char* name;
        Response answer;
    };
    // Both deflate cases carry the same encoding name, so the reader has to tell the forms apart
    // by their content. The raw form is the zlib form without its 2-byte header and 4-byte
    // checksum, hence mid(2, size - 6). The capital in "Deflate" checks that the name is matched
    // without regard to case.
    const Case cases[] = {
        {"gzip", Response().withBody(listing).gzipped()},
        {"deflate in the zlib form", Response().withHeader("Content-Encoding", "deflate").withBody(zlibForm)},
        {"deflate as raw deflate",
         Response().withHeader("Content-Encoding", "Deflate").withBody(zlibForm.mid(2, zlibForm.size() - 6))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        VaultAPI api;
        EXPECT_TRUE(api.GetProjectList(QStringLiteral("nwn2"), QStringLiteral("Module"), QString()));
        EXPECT_EQ(api.lastFailure(), QString());
        EXPECT_EQ(api.getProjectItemCount(), 2);
    }
}
