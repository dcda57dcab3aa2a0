// The bounds every exchange carries: small ones for a client told nothing, a
// download's deadline scaled to its size and its rate floor, the asynchronous
// exchanges' time bounds, a stop that ends the transfer, and calls of several
// exchanges that end at one which ran out of time. Time bounds run scaled
// down (HTTPSocket::ScaledBounds), so a minute lasts a second or two.
#include "web/HTTPSocket.h"

#include "support/LocalHttpServer.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;
using namespace Qt::Literals::StringLiterals;

namespace {

bool stoppedByTime(int code)
{
    return code == HTTPSocket::kTimedOut || code == HTTPSocket::kDeadlinePassed || code == HTTPSocket::kTooSlow;
}

class HTTPSocketBoundsTest : public testing::Test {
protected:
    [[nodiscard]] QString at(const char* path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    [[nodiscard]] QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    [[nodiscard]] QStringList files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    LocalHttpServer m_server;
    QTemporaryDir m_dir;
};

} // namespace

// Told nothing, a client keeps a few MiB of an endless body and stops.
TEST_F(HTTPSocketBoundsTest, AClientToldNothingKeepsAFewMiB)
{
    m_server.setDefaultResponse(
        Response().withRaw("HTTP/1.1 200 OK\r\n\r\n").followedForeverBy(QByteArray(64 * 1024, 'e')));
    HTTPSocket socket;
    EXPECT_EQ(socket.Get(at("/endless"), 0).size(), HTTPSocket::kDefaultBodyLimit);
    EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kBodyTooLarge);

    KestinHTTP http;
    EXPECT_FALSE(http.Download(at("/endless"), FolderItem(path("endless.bin"))).has_value());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kBodyTooLarge);
    EXPECT_TRUE(files().isEmpty());
}

// A download with its bounds: trickles end at the deadline scaled to their
// size or at the rate floor, and say which; nothing is written.
TEST_F(HTTPSocketBoundsTest, ACrawlingDownloadEndsAndSaysWhy)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    struct Case {
        const char* name;
        Response answer;
    };
    const Case cases[] = {
        // One byte every 2 s.
        {"a 1,000-byte record", Response().withBody(QByteArray(1000, 'r')).trickledAfterHeaders(33)},
        // One byte every 29 s, just inside the idle time-out of 30 s.
        {"a record of no size",
         Response().withRaw("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(100, 'r')).trickledAfterHeaders(483)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setDefaultResponse(c.answer);
        KestinHTTP http;
        EXPECT_FALSE(http.Download(at("/record"), FolderItem(path("record.bin"))).has_value());
        EXPECT_TRUE(stoppedByTime(http.LastErrorCode())) << http.LastErrorCode();
        EXPECT_FALSE(http.lastErrorText().isEmpty());
        EXPECT_TRUE(files().isEmpty());
    }
}

TEST_F(HTTPSocketBoundsTest, TheRateFloorEndsADownloadThatCrawlsWithinItsDeadline)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    m_server.setDefaultResponse(Response().withBody(QByteArray(1000, 'r')).trickledAfterHeaders(33));
    KestinHTTP http;
    http.setDeadline(3600);  // the caller allows an hour: the floor ends it first
    EXPECT_FALSE(http.Download(at("/slow"), FolderItem(path("slow.bin"))).has_value());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kTooSlow);
    EXPECT_EQ(http.lastErrorText(), u"the transfer stayed below 1024 bytes/s for 60 s"_s);
    EXPECT_EQ(http.deadline(), 3600);  // the caller's bounds stay as set
    EXPECT_TRUE(files().isEmpty());
}

// 3 MiB at 32 KiB/s takes 96 s: past a minute, well inside a deadline scaled to its size.
TEST_F(HTTPSocketBoundsTest, AnHonestSlowDownloadFinishes)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 30);
    const QByteArray content(3 * 1024 * 1024, 'h');
    m_server.setDefaultResponse(Response().withBody(content).paced(32 * 1024, 33));
    KestinHTTP http;
    const std::optional<FolderItem> got = http.Download(at("/honest.bin"), FolderItem(path("honest.bin")));
    ASSERT_TRUE(got.has_value()) << http.lastErrorText().toStdString();
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kNoError);
    EXPECT_EQ(QFileInfo(path("honest.bin")).size(), content.size());
}

// Started asynchronously, an exchange has its idle time-out and deadline too.
TEST_F(HTTPSocketBoundsTest, AsynchronousExchangesEndAtTheirBounds)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    struct Case {
        const char* name;
        Response answer;
        int error;
    };
    const Case cases[] = {
        {"silence", Response().withBody("late").withDelay(5000), HTTPSocket::kTimedOut},
        {"a trickle", Response().withBody(QByteArray(1000, 't')).trickled(33), HTTPSocket::kDeadlinePassed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setDefaultResponse(c.answer);
        HTTPSocket socket;
        QSignalSpy pages(&socket, &HTTPSocket::PageReceived);
        socket.Get(at("/async"), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !socket.isBusy(); }, 20000));
        EXPECT_EQ(socket.LastErrorCode(), c.error);
        EXPECT_EQ(pages.size(), 1);

        socket.GetHeaders(at("/async-head"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !socket.isBusy(); }, 20000));
        EXPECT_EQ(socket.LastErrorCode(), c.error);
    }
}

// Stop ends a running download at once: the half-written file goes, no page
// is reported, and the next request starts cleanly.
TEST_F(HTTPSocketBoundsTest, StopEndsTheTransferAndRemovesWhatItHalfWrote)
{
    const QByteArray content(1000 * 1000, 's');
    m_server.setHandler([&](const LocalHttpServer::Request& request) {
        if (request.target == "/small")
            return Response().withBody("small");
        if (request.method == "HEAD")
            return Response().withHeader("Content-Length", QByteArray::number(content.size()));
        return Response().withBody(content).paced(1024, 20);  // some 20 s
    });
    KestinHTTP http;
    QSignalSpy progress(&http, &KestinHTTP::ProgressChange);
    QSignalSpy done(&http, &HTTPSocket::DownloadComplete);
    QSignalSpy pages(&http, &HTTPSocket::PageReceived);
    http.setSynchronous(false, 30);
    ASSERT_TRUE(http.Download(at("/big.bin"), FolderItem(path("big.bin"))).has_value());
    // The body is on its way (what came so far sits in an unnamed temporary file).
    QSignalSpy headers(&http, &HTTPSocket::HeadersReceived);
    ASSERT_TRUE(headers.wait(10000));
    QTest::qWait(300);
    ASSERT_TRUE(http.isBusy());
    http.Stop();
    EXPECT_FALSE(http.isBusy());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first().at(0).toString(), u"Download Cancelled"_s);
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done.first().at(3).toBool());
    EXPECT_TRUE(files().isEmpty()) << files().join(u',').toStdString();

    http.setSynchronous(true, 30);
    EXPECT_EQ(http.Get(at("/small"), 0), QByteArray("small"));
    EXPECT_EQ(pages.size(), 0);
}

// A call of several exchanges ends at one that ran out of time: a redirect
// whose answer its deadline cut is not followed.
TEST_F(HTTPSocketBoundsTest, ARedirectCutByItsDeadlineIsNotFollowed)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    m_server.setDefaultResponse(Response()
                                    .withStatus(302, "Found")
                                    .withHeader("Location", "/next")
                                    .withBody(QByteArray(1000, 'r'))
                                    .trickledAfterHeaders(33));
    KestinHTTP http;
    http.SubmitRestRequest(u"GET"_s, at("/first"), QString(), u"json"_s);
    EXPECT_TRUE(http.ranOutOfTime());
    EXPECT_EQ(http.GetResultCode(), 515);
    EXPECT_EQ(m_server.requestCount(), 1);
}
