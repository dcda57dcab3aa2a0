// The bounds every exchange carries: small ones for a client told nothing, a
// download's rate floor (counting the body's own bytes, in windows that grow
// with its size) with a backstop deadline that follows from it, the head's own
// bound (for a head that trickles; a silent server has the idle time-out of
// its size), an upload held to the floor, the asynchronous exchanges' time bounds,
// a stop that ends the transfer, and calls of several exchanges that end at
// one which ran out of time. Time bounds run scaled down
// (HTTPSocket::ScaledBounds), so a minute lasts a second or less.
#include "web/HTTPSocket.h"

#include "support/LocalHttpServer.h"
#include "support/SlowReadingServer.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QFile>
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
    EXPECT_EQ(socket.lastErrorText(), u"the answer was larger than 4 MiB"_s);

    KestinHTTP http;
    EXPECT_FALSE(http.Download(at("/endless"), FolderItem(path("endless.bin"))).has_value());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kBodyTooLarge);
    EXPECT_EQ(http.lastErrorText(), u"the answer was larger than 4 MiB"_s);
    EXPECT_TRUE(files().isEmpty());
    // Into a file the reason names the file's own limit.
    http.setFileLimit(64 * 1024);
    EXPECT_FALSE(http.Download(at("/endless"), FolderItem(path("endless.bin"))).has_value());
    EXPECT_EQ(http.lastErrorText(), u"the answer was larger than 64 KiB"_s);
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

// Above the rate floor a download is never cut for its total time, however
// far below 16 KiB/s it runs; a silence that the time-out of its size allows
// inside a larger one is survived, while a small one's time-out still ends it.
TEST_F(HTTPSocketBoundsTest, ADownloadAboveTheRateFloorIsNeverCutForItsTime)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    const QByteArray small(100 * 1024, 's');
    const QByteArray steady(1024 * 1024, 'h');
    const QByteArray large(2 * 1024 * 1024, 'l');
    struct Case {
        const char* name;
        const QByteArray& content;
        Response answer;
        int error;
        const char* why;
    };
    const Case cases[] = {
        // 12 KiB every 2 s: some 170 s in all, past a deadline of 60 s and the time at 16 KiB/s.
        {"1 MiB at a steady 6 KiB/s", steady, Response().withBody(steady).paced(12 * 1024, 33), HTTPSocket::kNoError,
         ""},
        // Half at once, 130 s of silence, then the rest: a size whose time-out allows 300 s of silence.
        {"2 MiB that stall for 130 s", large, Response().withBody(large).stalledAfter(1024 * 1024, 2167),
         HTTPSocket::kNoError, ""},
        // A small file's time-out allows 30 s of silence.
        {"100 KiB that stall for 130 s", small, Response().withBody(small).stalledAfter(80 * 1024, 2167),
         HTTPSocket::kTimedOut, "no byte came for 30 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setDefaultResponse(c.answer);
        KestinHTTP http;
        http.setFileLimit(64 * 1024 * 1024);
        const std::optional<FolderItem> got = http.Download(at("/file.bin"), FolderItem(path("file.bin")));
        EXPECT_EQ(http.LastErrorCode(), c.error) << http.lastErrorText().toStdString();
        EXPECT_EQ(http.lastErrorText(), QString::fromLatin1(c.why));
        if (c.error == HTTPSocket::kNoError) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(QFileInfo(path("file.bin")).size(), c.content.size());
            QFile::remove(path("file.bin"));
        } else {
            EXPECT_FALSE(got.has_value());
        }
        EXPECT_TRUE(files().isEmpty()) << files().join(u',').toStdString();
    }
}

// An upload is held to the floor while its body goes out: a steady one below
// 16 KiB/s finishes, one that the server takes below the floor is cut.
TEST_F(HTTPSocketBoundsTest, AnUploadAboveTheRateFloorIsNeverCutForItsTime)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 120);
    const QByteArray body(1024 * 1024, 'u');
    struct Case {
        const char* name;
        qsizetype bytesPerTick; ///< every 2 s
        int error;
    };
    const Case cases[] = {
        // Some 256 s for 1 MiB, twice a deadline of 60 s and the time at 16 KiB/s.
        {"1 MiB at a steady 4 KiB/s", 8 * 1024, HTTPSocket::kNoError},
        {"1 MiB at 512 bytes/s", 1024, HTTPSocket::kTooSlow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowReadingServer server(c.bytesPerTick, 17);
        HTTPSocket socket;
        socket.SetRequestContent(body, u"application/octet-stream"_s);
        const QByteArray answer = socket.SendRequest(u"PUT"_s, server.url(), 0);
        EXPECT_EQ(socket.LastErrorCode(), c.error) << socket.lastErrorText().toStdString();
        EXPECT_EQ(answer, c.error == HTTPSocket::kNoError ? QByteArray("ok") : QByteArray());
    }
}

// Framing is no progress: a head trickled in, chunk lines padded with
// extensions, a chunk line without end; each is cut with its reason, and
// however large a size the probe announced.
TEST_F(HTTPSocketBoundsTest, HeadAndChunkLinesAreNoProgress)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // One body byte behind 4,000 bytes of extension, a chunk every 3 s: 1.3 KiB/s on the wire.
    QByteArray padded = chunkedHead;
    for (int i = 0; i < 100; ++i)
        padded += "1;" + QByteArray(4000, 'p') + "\r\nb\r\n";
    const Response announcesNoSize;
    struct Case {
        const char* name;
        Response probe; ///< the answer to the download's HEAD
        Response answer;
        int error;
        const char* why;
    };
    const Case cases[] = {
        {"a head trickled after a probe that announced 64 MiB", Response().withHeader("Content-Length", "67108864"),
         Response().withBody(QByteArray(1000, 'h')).trickled(33), HTTPSocket::kHeadTooSlow,
         "the answer's headers were not complete after 60 s"},
        {"chunks padded with extensions", announcesNoSize, Response().withRaw(padded).paced(4007, 50),
         HTTPSocket::kTooSlow, "the transfer stayed below 1024 bytes/s for 60 s"},
        {"a chunk extension without end", announcesNoSize,
         Response().withRaw(chunkedHead + "1;").followedForeverBy(QByteArray(1024, 'e')), HTTPSocket::kBadAnswer,
         "a chunk line of the answer was longer than 4 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setHandler([&](const LocalHttpServer::Request& request) {
            return request.method == "HEAD" ? c.probe : c.answer;
        });
        KestinHTTP http;
        http.setFileLimit(qint64(1) << 30);
        EXPECT_FALSE(http.Download(at("/big.bin"), FolderItem(path("big.bin"))).has_value());
        EXPECT_EQ(http.LastErrorCode(), c.error);
        EXPECT_EQ(http.lastErrorText(), QString::fromLatin1(c.why));
        EXPECT_TRUE(files().isEmpty());
    }
}

// A server that thinks before its head (an archive made on demand) sends
// nothing yet: the idle time-out of the download's size holds it, not the
// head's own bound, which only a head that has begun to come is held to.
TEST_F(HTTPSocketBoundsTest, ASilentServerHasTheIdleTimeOutOfItsSize)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    constexpr qint64 k30MiB = 30 * 1024 * 1024;
    const QByteArray archive(k30MiB, 'a');
    const QByteArray record(100 * 1024, 'r');
    const QByteArray kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    struct Case {
        const char* name;
        const QByteArray* content;
        Response answer;
        int error;
        const char* why;
    };
    const Case cases[] = {
        {"90 s of thought before a 30 MiB archive", &archive, Response().withBody(archive).withDelay(1500),
         HTTPSocket::kNoError, ""},
        {"120 s of thought before a 30 MiB archive", &archive, Response().withBody(archive).withDelay(2000),
         HTTPSocket::kNoError, ""},
        {"a head trickled after 90 s of thought", &archive,
         Response().withBody(archive).withDelay(1500).trickled(33), HTTPSocket::kHeadTooSlow,
         "the answer's headers were not complete after 60 s"},
        {"45 s of silence before a 100 KiB record", &record, Response().withBody(record).withDelay(750),
         HTTPSocket::kTimedOut, "no byte came for 30 s"},
        {"a 100 Continue, then 90 s of thought before a 30 MiB archive", &archive,
         Response().withRaw(kContinue + "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(k30MiB) +
                            "\r\n\r\n" + archive)
             .stalledAfter(kContinue.size(), 1500),
         HTTPSocket::kNoError, ""},
        {"a 100 Continue, then a head trickled", &archive,
         Response().withRaw(kContinue + "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(k30MiB) +
                            "\r\n\r\n" + archive)
             .trickled(33),
         HTTPSocket::kHeadTooSlow, "the answer's headers were not complete after 60 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setHandler([&](const LocalHttpServer::Request& request) {
            return request.method == "HEAD"
                       ? Response().withHeader("Content-Length", QByteArray::number(c.content->size()))
                       : c.answer;
        });
        KestinHTTP http;
        http.setFileLimit(qint64(1) << 30);
        const bool written = http.Download(at("/made.zip"), FolderItem(path("made.zip"))).has_value();
        EXPECT_EQ(http.LastErrorCode(), c.error) << http.lastErrorText().toStdString();
        EXPECT_EQ(http.lastErrorText(), QString::fromLatin1(c.why));
        EXPECT_EQ(written, c.error == HTTPSocket::kNoError);
        EXPECT_EQ(QFileInfo(path("made.zip")).size(), written ? c.content->size() : 0);
        QFile::remove(path("made.zip"));
        EXPECT_TRUE(files().isEmpty());
    }
}

// Broken framing ends the answer with what was wrong in it, not only that it
// was malformed; what came before the fault stays.
TEST_F(HTTPSocketBoundsTest, MalformedFramingIsCutWithWhatWasWrong)
{
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        Response answer;
        QByteArray kept;
        const char* why;
    };
    const Case cases[] = {
        {"headers without end", Response().withRaw("HTTP/1.1 200 OK\r\n").followedForeverBy("X-Pad: " + QByteArray(100, 'h') + "\r\n"),
         "", "the answer's headers were larger than 64 KiB"},
        {"a trailer without end",
         Response().withRaw(chunked + "3\r\nabc\r\n0\r\n").followedForeverBy("X-T: " + QByteArray(200, 't') + "\r\n"),
         "abc", "the answer's trailer was larger than 64 KiB"},
        {"a chunk line without end", Response().withRaw(chunked + "3\r\nabc\r\n1").followedForeverBy(QByteArray(1024, '0')),
         "abc", "a chunk line of the answer was longer than 4 KiB"},
        {"a chunk size that is no number", Response().withRaw(chunked + "3\r\nabc\r\nzz\r\nmore"), "abc",
         "a chunk size of the answer was no hexadecimal number"},
        {"carriage returns after a chunk", Response().withRaw(chunked + "3\r\nabc").followedForeverBy(QByteArray(1024, '\r')),
         "abc", "a chunk of the answer did not end with CR LF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        HTTPSocket socket;
        EXPECT_EQ(socket.Get(at("/framed"), 0), c.kept);
        EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kBadAnswer);
        EXPECT_EQ(socket.lastErrorText(), QString::fromLatin1(c.why));
    }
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
