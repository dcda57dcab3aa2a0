/*
 * Talks to the scripted HTTP server over real loopback sockets and compares what crosses the wire
 * byte for byte. A test queues Response objects, sends raw request text with exchange, and checks
 * the bytes returned as well as the requests the server recorded. Queued answers are used up in
 * order, one per request, after which the default response takes over. bodyOf and gunzip take an
 * answer apart where the test cares about its content.
 */
#include "support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {
// Sends the request in the given chunks with a blocking socket on the test
// thread and returns every byte received until the server closes, or until
// nothing has come for five seconds.
QByteArray exchange(quint16 port, const QList<QByteArray>& chunks, bool* closed = nullptr)
{
    // These calls block the test thread and run no event loop of its own, so the server has to
    // answer without help from this thread.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    for (const QByteArray& chunk : chunks) {
        socket.write(chunk);
        // Waiting after each write hands the chunks to the system one by one, which gives the
        // server a chance to see a request arrive in pieces.
        socket.waitForBytesWritten(5000);
    }
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        received += socket.readAll();
    // Takes whatever is still buffered when the connection closes during the last wait, after
    // which the loop body no longer runs.
    received += socket.readAll();
    // Tells a close by the server from five seconds of silence, since both end the loop.
    if (closed)
        *closed = socket.state() != QAbstractSocket::ConnectedState;
    return received;
}

QByteArray exchange(quint16 port, const QByteArray& request, bool* closed = nullptr)
{
    return exchange(port, QList<QByteArray>{request}, closed);
}

// Cuts at the first blank line, so blank lines inside the body survive. The response has to
// contain the end of its headers.
QByteArray bodyOf(const QByteArray& response) { return response.mid(response.indexOf("\r\n\r\n") + 4); }

QByteArray gunzip(const QByteArray& bytes)
{
    z_stream stream{};
    // 31 is the largest window size, 15, plus 16, which makes zlib accept a gzip header and
    // trailer and nothing else.
    if (inflateInit2(&stream, 31) != Z_OK)
        return "(inflateInit2 failed)";
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    QByteArray out;
    char chunk[4096];
    int status = Z_OK;
    // Each pass offers a fresh 4096-byte buffer and appends what was filled, the final pass
    // included. Input that is cut short makes inflate return Z_BUF_ERROR once it can do no more,
    // so the loop ends.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    // Z_STREAM_END is reached after the checksum and length in the gzip trailer have matched, so
    // damaged data is not returned as text.
    return status == Z_STREAM_END ? out : QByteArray("(inflate failed)");
}
} // namespace

TEST(LocalHttpServer, RecordsEachRequestByteForByte)
{
    LocalHttpServer server;
    EXPECT_EQ(server.url(QStringLiteral("/a/b?x=1")).toString(),
              QStringLiteral("http://127.0.0.1:%1/a/b?x=1").arg(server.port()));
    // A path given without a leading slash gets one.
    EXPECT_EQ(server.url(QStringLiteral("c")), server.url(QStringLiteral("/c")));

    // The body holds a blank line of its own; only Content-Length tells where it ends.
    static const char kPost[] = "POST /submit?x=1 HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 12\r\n\r\nab\r\n\r\ncd\0\xFF\r\n";
    // The body contains a NUL, so the length comes from the array, less the terminator of the
    // literal.
    const QByteArray post(kPost, sizeof kPost - 1);
    // Guards the literal itself: the bytes after the headers must number 12, as its Content-Length
    // says.
    ASSERT_EQ(post.size(), post.indexOf("\r\n\r\n") + 4 + 12);
    // The cuts fall inside "HTTP/1.0" and inside the Content-Type value, so the server has to join
    // the pieces before it parses them.
    exchange(server.port(), {post.left(20), post.mid(20, 70), post.mid(90)});
    const QByteArray get = "GET /files/a%20b.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/4.0 (compatible)\r\n\r\n";
    exchange(server.port(), get);

    ASSERT_TRUE(server.waitForRequests(2));
    const QList<LocalHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].raw, post);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].target, QByteArray("/submit?x=1"));
    EXPECT_EQ(requests[0].version, QByteArray("HTTP/1.0"));
    // Header names are looked up without regard to case, here in lower case and further down in
    // upper case.
    EXPECT_EQ(requests[0].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(requests[0].body, QByteArray("ab\r\n\r\ncd\0\xFF\r\n", 12));
    EXPECT_EQ(requests[1].raw, get);
    EXPECT_EQ(requests[1].version, QByteArray("HTTP/1.1"));
    EXPECT_EQ(requests[1].header("USER-AGENT"), QByteArray("Mozilla/4.0 (compatible)"));
    EXPECT_FALSE(requests[1].hasHeader("Content-Length"));
    EXPECT_TRUE(requests[1].body.isEmpty());
}

TEST(LocalHttpServer, AnswersFromTheScriptThenWithTheDefault)
{
    LocalHttpServer server;
    server.enqueue(Response().withStatus(201, "Created").withHeader("X-Kind", "first").withBody("made"));
    // Content-Length is set by hand here, and the expected answer holds it once: the server adds
    // its own when the script has none.
    server.enqueue(Response().withStatus(302, "Found").withHeader("Location", "/elsewhere").withHeader("Content-Length", "0"));
    EXPECT_EQ(server.pendingResponses(), 2);

    struct Case { QByteArray request; QByteArray response; };
    // The first two rows use up the queue and the other two get the default 404. The status line
    // repeats the request's HTTP version, and HEAD gets the Content-Length of 9 without the nine
    // body bytes.
    const Case cases[] = {
        {"GET /one HTTP/1.0\r\n\r\n",
         "HTTP/1.0 201 Created\r\nX-Kind: first\r\nContent-Length: 4\r\nConnection: close\r\n\r\nmade"},
        {"GET /two HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"GET /three HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot Found"},
        {"HEAD /four HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        bool closed = false;
        EXPECT_EQ(exchange(server.port(), c.request, &closed), c.response);
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(server.pendingResponses(), 0);

    server.setDefaultResponse(Response().withBody("fine"));
    EXPECT_EQ(bodyOf(exchange(server.port(), "GET / HTTP/1.0\r\n\r\n")), QByteArray("fine"));
}

TEST(LocalHttpServer, GzipBodyDecodesWithInflate)
{
    LocalHttpServer server;
    // The 32-byte block repeated 50 times gives 1600 bytes that compress well, so the size
    // comparison below holds despite the gzip header and trailer.
    const QByteArray text = QByteArray("2DA V2.0\r\n\r\n    LABEL\r\n0   Row\r\n").repeated(50);
    server.enqueue(Response().withBody(text).gzipped());
    const QByteArray response = exchange(server.port(), "GET /t.2da HTTP/1.0\r\n\r\n");
    const QByteArray body = bodyOf(response);
    EXPECT_TRUE(response.contains("\r\nContent-Encoding: gzip\r\n"));
    // The length counts the compressed bytes that are sent, not those of the original text.
    EXPECT_TRUE(response.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
    EXPECT_TRUE(body.startsWith("\x1F\x8B"));
    EXPECT_LT(body.size(), text.size());
    EXPECT_EQ(gunzip(body), text);
}

TEST(LocalHttpServer, FaultyAnswers)
{
    LocalHttpServer server;
    const QByteArray full = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789";
    server.enqueue(Response().dropped());
    // The cut counts from the first byte of the status line, headers included: four bytes less
    // than the full answer leaves the body at "012345" while Content-Length still says 10.
    server.enqueue(Response().withBody("0123456789").cutAfter(full.size() - 4));
    server.enqueue(Response().withRaw("garbage without a status line"));

    struct Case { const char* name; QByteArray received; };
    const Case cases[] = {
        {"dropped", QByteArray()},
        {"cut short", full.left(full.size() - 4)},
        {"raw", "garbage without a status line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        EXPECT_EQ(exchange(server.port(), "GET / HTTP/1.0\r\n\r\n", &closed), c.received);
        EXPECT_TRUE(closed);
    }
    // A dropped request is still recorded.
    EXPECT_EQ(server.requestCount(), 3);
}

TEST(LocalHttpServer, DelayedAnswerComesNoSooner)
{
    LocalHttpServer server;
    server.enqueue(Response().withBody("late").withDelay(300));
    QElapsedTimer timer;
    timer.start();
    const QByteArray response = exchange(server.port(), "GET / HTTP/1.0\r\n\r\n");
    // Just the lower bound is checked, as a busy machine may take longer. The timer starts before
    // the connection is made, so the whole delay falls within it.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(bodyOf(response), QByteArray("late"));
}

TEST(LocalHttpServer, WaitForRequestsGivesUpWhenNoneCome)
{
    LocalHttpServer server;
    // The short limit of 50 keeps the test quick, since this wait is meant to run out.
    EXPECT_FALSE(server.waitForRequests(1, 50));
    EXPECT_TRUE(server.requests().isEmpty());
}
