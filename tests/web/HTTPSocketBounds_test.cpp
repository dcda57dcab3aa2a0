// The bounds every exchange carries: small ones for a client told nothing, a
// download's rate floor (counting the body's own bytes, in windows that grow
// with its size) with a backstop deadline that follows from it, the head's own
// bound, an upload held to the floor, the asynchronous exchanges' time bounds,
// a stop that ends the transfer, and calls of several exchanges that end at
// one which ran out of time. Time bounds run scaled down
// (HTTPSocket::ScaledBounds), so a minute lasts a second or less.
#include "web/HTTPSocket.h"

#include "support/LocalHttpServer.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace wg;
using Response = LocalHttpServer::Response;
using namespace Qt::Literals::StringLiterals;

namespace {

bool stoppedByTime(int code)
{
    return code == HTTPSocket::kTimedOut || code == HTTPSocket::kDeadlinePassed || code == HTTPSocket::kTooSlow;
}

// A server on 127.0.0.1 that takes a request's bytes at a steady pace (a
// slow uplink) and answers "ok" once the whole body is in. It lives on the
// test's thread, polled by a timer that a synchronous call's nested event
// loop serves. Its socket reads straight from the system with a small receive
// buffer, so the sender meets the pace rather than buffers that take it all.
class SlowReadingServer {
public:
    SlowReadingServer(qsizetype bytesPerTick, int msPerTick) : m_step(bytesPerTick)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int small = 4096;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(msPerTick);
    }
    ~SlowReadingServer()
    {
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listener);
    }
    SlowReadingServer(const SlowReadingServer&) = delete;
    SlowReadingServer& operator=(const SlowReadingServer&) = delete;

    [[nodiscard]] QString url() const { return u"http://127.0.0.1:%1/upload"_s.arg(m_port); }

private:
    void tick()
    {
        if (m_connection < 0) {
            m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
            return;
        }
        if (m_answered)
            return;
        QByteArray piece(m_step, Qt::Uninitialized);
        const ssize_t got = ::recv(m_connection, piece.data(), static_cast<size_t>(piece.size()), 0);
        if (got <= 0)
            return;
        m_received.append(piece.constData(), got);
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = m_received.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (m_received.size() < headEnd + 4 + length)
            return;
        static const char answer[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
        (void)::send(m_connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::shutdown(m_connection, SHUT_WR);
        m_answered = true;
    }

    qsizetype m_step;
    int m_listener = -1;
    int m_connection = -1;
    quint16 m_port = 0;
    bool m_answered = false;
    QByteArray m_received;
    QTimer m_timer;
};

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
         "the answer was malformed"},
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
