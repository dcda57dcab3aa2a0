// How answers are taken in: status and result codes, recorded headers,
// decoding, and hostile or broken servers.
#include "web/KestinHTTP.h"

#include "foundation/Zlib.h"
#include "support/LocalHttpServer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <string>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {
// The test framework builds a new fixture for each test, so every test has its own server and
// answers left in one queue cannot reach the next test.
class KestinHTTPAnswerTest : public testing::Test {
protected:
    [[nodiscard]] QString at(const char* path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    LocalHttpServer m_server;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there,
    // provided no other program takes the number before the test connects.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
} // namespace

TEST_F(KestinHTTPAnswerTest, StatusLineGivesTheResultCode)
{
    struct Case {
        const char* statusLine;
        int resultCode;
        bool headersRecorded;
    };
    // A status code must be exactly three digits: "2x0" has a letter and "0200" a fourth digit. A
    // line that fails gives the client's own code 515 and leaves the headers unrecorded, but the
    // body is still handed back.
    const Case cases[] = {
        {"HTTP/1.1 404 Not Found", 404, true}, {"HTTP/1.0 200 OK", 200, true}, {"HTTP/1.1 2x0 Odd", 515, false},
        {"HTTP/1.1 0200 Leading", 515, false}, {"HTTP/1.1", 515, false},       {"HTTX garbage", 515, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        m_server.enqueue(
            Response().withRaw(QByteArray(c.statusLine) + "\r\nServer: test\r\nContent-Length: 4\r\n\r\nbody"));
        KestinHTTP http;
        // A value set beforehand tells the two outcomes apart. It is overwritten by "test" when
        // the headers are taken and stays when the status line was refused; an empty field could
        // not show that nothing had touched it.
        http.hdrServer = QStringLiteral("earlier");
        EXPECT_EQ(http.Get(at("/"), 0), QByteArray("body"));
        EXPECT_EQ(http.GetResultCode(), c.resultCode);
        EXPECT_EQ(http.hdrServer, c.headersRecorded ? QStringLiteral("test") : QStringLiteral("earlier"));
    }
}

TEST_F(KestinHTTPAnswerTest, HeadersAreRecorded)
{
    // The answer promises 1234 bytes and sends none. Ping has to finish on the header block alone,
    // so its code and Size come from what the headers say and not from a body.
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\n"
                                        "content-type: text/html; charset=utf-8\r\n"
                                        "Location: http://127.0.0.1/ignored\r\n"
                                        "Content-Disposition: attachment; filename=\"a b.zip\"\r\n"
                                        "Date: Wed, 09 Jun 2021 10:18:14 GMT; x\r\n"
                                        "X-Powered-By: tests\r\n"
                                        "Cache-Control: no-cache\r\n"
                                        "Content-Encoding: identity\r\n"
                                        "X-Uncompressed-Content-Length: 99\r\n"
                                        "Transfer-Encoding: identity\r\n"
                                        "Content-Length: 1234\r\n"
                                        "Content-Range: bytes 0-1/5000\r\n"
                                        "\r\n"));
    KestinHTTP http;
    EXPECT_EQ(http.Ping(at("/file")), 200);
    // Values are cut at the first semicolon: the type loses its charset, which goes to a field of
    // its own, and the Date below loses its "; x". The header was sent as "content-type", so names
    // are matched whatever their case.
    EXPECT_EQ(http.hdrContentType, QStringLiteral("text/html"));
    EXPECT_EQ(http.GetContentType(), QStringLiteral("text/html"));
    EXPECT_EQ(http.hdrCharset, QStringLiteral("utf-8"));
    EXPECT_TRUE(http.RedirectURL.isEmpty()); // Location on a 200 is ignored
    EXPECT_EQ(http.hdrContentDisposition, QStringLiteral("attachment"));
    EXPECT_EQ(http.getFileName(), QStringLiteral("a b.zip"));
    EXPECT_EQ(http.hdrDate, QStringLiteral("Wed, 09 Jun 2021 10:18:14 GMT"));
    EXPECT_EQ(http.hdrXPoweredBy, QStringLiteral("tests"));
    EXPECT_EQ(http.hdrCacheControl, QStringLiteral("no-cache"));
    EXPECT_EQ(http.hdrContentEncoding, QStringLiteral("identity"));
    EXPECT_EQ(http.hdrUncompressedContentLength, QStringLiteral("99"));
    EXPECT_FALSE(http.IsChunked);
    EXPECT_EQ(http.Size, 1234);

    // Content-Range counts only while no size is known.
    m_server.enqueue(Response().withRaw("HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-1/5000\r\n"
                                        "Content-Type: text/plain; q=1; charset=utf-8\r\n\r\n"));
    // With no Content-Length here, the total after the slash in "bytes 0-1/5000" becomes the size,
    // not the two bytes of the range. In the answer before, 1234 stood although its Content-Range
    // also said 5000.
    KestinHTTP ranged;
    ranged.Ping(at("/file"));
    EXPECT_EQ(ranged.Size, 5000);
    EXPECT_TRUE(ranged.hdrCharset.isEmpty()); // only the second field is looked at

    // A 201 or 3xx answer's Location is kept.
    m_server.enqueue(Response().withStatus(201, "Created").withHeader("Location", "http://127.0.0.1/new; rel=x"));
    // Location is cut at the semicolon like the other values, so "; rel=x" does not become part of
    // the address.
    KestinHTTP created;
    created.Ping(at("/file"));
    EXPECT_EQ(created.RedirectURL, QStringLiteral("http://127.0.0.1/new"));
}

TEST_F(KestinHTTPAnswerTest, ChunkedAndCompressedBodies)
{
    // The sizes are hexadecimal: five bytes of "hello" and seven of ", world" make the page. The
    // extension after the semicolon and the trailer after the zero chunk are read past and must
    // not show up in the body.
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                        "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nTrailer: x\r\n\r\n"));
    KestinHTTP chunked;
    EXPECT_EQ(chunked.Get(at("/c"), 0), QByteArray("hello, world"));
    EXPECT_TRUE(chunked.IsChunked);

    // Nine characters a thousand times are 9000 bytes, so the hints are none, zero, the true size
    // and one far too small. The size header is no more than a hint: the whole text has to come
    // out for each of them, even when it says 12.
    const QByteArray text = QByteArray("inflated ").repeated(1000);
    for (const char* hint : {"", "0", "9000", "12"}) {
        SCOPED_TRACE(hint);
        Response answer = Response().withBody(text).gzipped();
        if (*hint)
            answer = answer.withHeader("X-Uncompressed-Content-Length", hint);
        m_server.enqueue(answer);
        KestinHTTP http;
        http.SendRequest(QStringLiteral("GET"), at("/z"));
        EXPECT_EQ(http.GetResultCode(), 200);
        EXPECT_EQ(http.pageResultBytes(), text);
    }
    // Get asks for no coding; a page a server packs anyway is read as what
    // it holds, or refused with its reason, never handed back packed.
    struct GetCase {
        const char* coding;
        QByteArray body;
        QByteArray page;
        // Empty when the page is to be read, with code 200; otherwise the exact text of the
        // refusal, which goes with code 515 and an empty page.
        QString reason;
    };
    const QByteArray gzipped = LocalHttpServer::gzip(text);
    const GetCase getCases[] = {
        {"gzip", gzipped, text, QString()},
        {"x-gzip", gzipped, text, QString()},
        {"gzip, gzip", LocalHttpServer::gzip(gzipped), text, QString()},
        {"br", gzipped, {}, QStringLiteral("the answer was packed as br, which this client cannot unpack")},
    };
    for (const GetCase& c : getCases) {
        SCOPED_TRACE(c.coding);
        m_server.enqueue(Response().withHeader("Content-Encoding", c.coding).withBody(c.body));
        KestinHTTP page;
        EXPECT_EQ(page.Get(at("/z"), 0), c.page);
        EXPECT_EQ(page.pageResultBytes(), c.page);
        EXPECT_EQ(page.GetResultCode(), c.reason.isEmpty() ? 200 : 515);
        EXPECT_EQ(page.lastErrorText(), c.reason);
        // Looks at the request as the server received it. Get did not offer a coding, yet the
        // packed answers above were still unpacked, so decoding depends on what the answer says
        // and not on what was asked for.
        EXPECT_FALSE(m_server.requests().constLast().hasHeader("Accept-Encoding"));
    }
}

TEST_F(KestinHTTPAnswerTest, BrokenServersGiveTheResultCode)
{
    struct Case {
        const char* name;
        Response answer;
        int resultCode;
        // What is left of the page after the failure. Plain bytes that came before it are kept,
        // such as "abc" or "part"; packed data that could not be unpacked in full leaves nothing.
        QByteArray body;
    };
    // 70 KiB in one header passes the 64 KiB allowed for the header block, so the answer must fail
    // there and its "body" must not be read as a page.
    const QByteArray huge(70 * 1024, 'h');
    // 64 MiB of zeros pack to a tiny fraction of that, well under the 1 MiB limit set below. The
    // limit can therefore be passed only while unpacking, and has to be enforced there.
    const QByteArray bomb = QByteArray(64 * 1024 * 1024, '\0');
    const QByteArray gzipped = LocalHttpServer::gzip(QByteArray("some text that is cut short").repeated(50));
    // cutAfter counts from the start of the answer, headers included: 10 falls inside the header
    // block, while 60 falls three bytes into the body and leaves "abc".
    const Case cases[] = {
        {"closes at once", Response().dropped(), 515, {}},
        {"closes inside the headers", Response().withBody("abc").cutAfter(10), 515, {}},
        // A body cut short is no answer (515), whatever status came before it; what came is kept.
        {"closes inside the body", Response().withBody("abcdefgh").cutAfter(60), 515, "abc"},
        {"header block over 64 KiB", Response().withRaw("HTTP/1.1 200 OK\r\nX-Big: " + huge + "\r\n\r\nbody"), 515, {}},
        {"stalls before the headers", Response().withRaw("HTTP/1.1 200").heldOpen(4000), 515, {}},
        {"stalls inside the body",
         Response().withRaw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart").heldOpen(4000), 515, "part"},
        {"endless body", Response().withRaw("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(3 * 1024 * 1024, 'e')), 515,
         QByteArray(1024 * 1024, 'e')},
        {"bad chunk size",
         Response().withRaw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"),
         515,
         {}},
        {"gzip bomb", Response().withBody(bomb).gzipped(), 515, {}},
        {"truncated gzip",
         Response().withRaw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzipped.left(gzipped.size() / 2)),
         515,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        KestinHTTP http;
        // One second of silence is allowed, while the stalling answers are held open for 4000 ms.
        // The client's time-out thus ends the exchange, not the server closing the connection.
        http.Timeout = 1;
        // The endless body sends 3 MiB, and exactly this 1 MiB of it is expected to be kept, so
        // reading stops at the limit and not at the end of some larger block.
        http.setBodyLimit(1024 * 1024);
        http.SendRequest(QStringLiteral("GET"), at("/broken"));
        EXPECT_EQ(http.GetResultCode(), c.resultCode);
        EXPECT_EQ(http.pageResultBytes(), c.body);
    }
}

// A compressed answer is read in every form servers send it: gzip, and
// "deflate" with or without the zlib wrapper. One cut while it is unpacked,
// or that cannot be unpacked, is a failure with its reason, as one cut on
// the wire is, never an empty page.
TEST_F(KestinHTTPAnswerTest, ACompressedAnswerIsReadOrSaysWhyNot)
{
    const QByteArray text = QByteArray("{\"results\":[]} ").repeated(2000);
    Zlib zlib;
    const QByteArray zlibForm = zlib.CompressZlib(MemoryBlock(text)).bytes();
    // The wrapper is two bytes in front and four behind. mid takes a start and a length, so
    // leaving out both ends means starting at 2 and taking the size less 6.
    const QByteArray rawForm = zlibForm.mid(2, zlibForm.size() - 6); // less the wrapper's header and Adler-32
    QByteArray wrongSum = zlibForm;
    // XOR with a value other than zero is sure to change the byte. It is the last one of the
    // Adler-32, so the data itself still inflates to the end and the check sum alone gives the
    // damage away.
    wrongSum[wrongSum.size() - 1] = static_cast<char>(wrongSum.at(wrongSum.size() - 1) ^ 0x55);
    const QByteArray gzipped = LocalHttpServer::gzip(text);
    // One byte more than the 4 MiB that the expected message gives as the client's own limit. Its
    // case sets no limit, so the default must hold for deflate without a wrapper too.
    const QByteArray rawBomb = [&] {
        const QByteArray packed = zlib.CompressZlib(MemoryBlock(QByteArray(4 * 1024 * 1024 + 1, '{'))).bytes();
        return packed.mid(2, packed.size() - 6);
    }();
    const auto deflated = [](const QByteArray& body) {
        return Response().withHeader("Content-Encoding", "deflate").withBody(body);
    };
    constexpr qint64 kOneMiB = 1024 * 1024;
    struct Case {
        const char* name;
        Response answer;
        qint64 bodyLimit; ///< 0: the client's own
        int resultCode;
        int error;
        QString reason;
        QByteArray page;
    };
    // Exactly 1 MiB unpacked is accepted and one byte more is refused, so the limit is inclusive
    // and counts unpacked bytes. The 204 has an encoding but no body: unpacking must not be tried
    // on it, or the empty body would be reported as gzip data that ended too early.
    const Case cases[] = {
        {"gzip", Response().withBody(text).gzipped(), 0, 200, HTTPSocket::kNoError, QString(), text},
        {"deflate in the zlib form", deflated(zlibForm), 0, 200, HTTPSocket::kNoError, QString(), text},
        {"deflate as raw deflate", deflated(rawForm), 0, 200, HTTPSocket::kNoError, QString(), text},
        {"gzip within the limit", Response().withBody(QByteArray(kOneMiB, '{')).gzipped(), kOneMiB, 200,
         HTTPSocket::kNoError, QString(), QByteArray(kOneMiB, '{')},
        {"gzip one byte past the limit", Response().withBody(QByteArray(kOneMiB + 1, '{')).gzipped(), kOneMiB, 515,
         HTTPSocket::kBodyTooLarge, QStringLiteral("the answer was larger than 1 MiB once unpacked"), {}},
        {"raw deflate past the client's own limit", deflated(rawBomb), 0, 515, HTTPSocket::kBodyTooLarge,
         QStringLiteral("the answer was larger than 4 MiB once unpacked"), {}},
        {"gzip cut in half",
         Response().withHeader("Content-Encoding", "gzip").withBody(gzipped.left(gzipped.size() / 2)), 0, 515,
         HTTPSocket::kBadAnswer, QStringLiteral("the answer's gzip data ended before its end"), {}},
        {"deflate with a wrong check sum", deflated(wrongSum), 0, 515, HTTPSocket::kBadAnswer,
         QStringLiteral("the answer's deflate data was damaged (incorrect data check)"), {}},
        {"no content, with an encoding", Response().withStatus(204, "No Content").withHeader("Content-Encoding", "gzip"),
         0, 204, HTTPSocket::kNoError, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        KestinHTTP http;
        // Zero in the table means that setBodyLimit is not called at all, so those cases run with
        // the limit a new client starts with.
        if (c.bodyLimit > 0)
            http.setBodyLimit(c.bodyLimit);
        http.SendRequest(QStringLiteral("GET"), at("/packed"));
        EXPECT_EQ(http.GetResultCode(), c.resultCode);
        EXPECT_EQ(http.LastErrorCode(), c.error);
        EXPECT_EQ(http.lastErrorText(), c.reason);
        EXPECT_EQ(http.pageResultBytes(), c.page);
    }
}

// The codings an answer names are undone last applied first, whatever the
// letter case, the spaces, "x-gzip" for "gzip", "identity" among them or one
// header line for each; every stage keeps the body limit; a coding the
// client does not know is refused with its reason, never taken for the page.
TEST_F(KestinHTTPAnswerTest, ContentCodingsAreUndoneInOrderOrRefusedWithTheirReason)
{
    const QByteArray text = QByteArray("{\"results\":[]} ").repeated(2000);
    const auto zlibForm = [](const QByteArray& bytes) {
        Zlib zlib;
        return zlib.CompressZlib(MemoryBlock(bytes)).bytes();
    };
    const auto gz = [](const QByteArray& bytes) { return LocalHttpServer::gzip(bytes); };
    const auto packed = [](const QByteArray& coding, const QByteArray& body) {
        return Response().withHeader("Content-Encoding", coding).withBody(body);
    };
    constexpr qint64 kOneMiB = 1024 * 1024;
    // Stored (level 0), a deflate stream is a little larger than what it holds: the
    // answer under the limit, its inner stage past it, small on the wire.
    const QByteArray zeros(kOneMiB - 64, '\0');
    // compressBound gives the most that compress2 can need for this input. storedSize goes in as
    // the room in the buffer and comes back as the length written, to which the buffer is cut
    // afterwards.
    QByteArray stored(static_cast<qsizetype>(compressBound(static_cast<uLong>(zeros.size()))), '\0');
    uLongf storedSize = static_cast<uLongf>(stored.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(stored.data()), &storedSize,
                        reinterpret_cast<const Bytef*>(zeros.constData()), static_cast<uLong>(zeros.size()), 0),
              Z_OK);
    stored.truncate(static_cast<qsizetype>(storedSize));
    // Guards the premise of the inner-stage case. The zeros are 64 bytes short of 1 MiB; 16 stored
    // blocks at five bytes each and six bytes of zlib wrapper add at least 86, so the stream
    // passes the limit that its content keeps.
    ASSERT_GT(stored.size(), kOneMiB);
    // The placeholder takes the coding in lower case, whatever the header wrote: "Zstd, gzip" is
    // refused as zstd. The unknown name is reported even when a known coding lies over it.
    const QString unknown = QStringLiteral("the answer was packed as %1, which this client cannot unpack");
    struct Case {
        const char* name;
        Response answer;
        qint64 bodyLimit; ///< 0: the client's own
        int error;
        QString reason;
        QByteArray page;
    };
    // The header lists codings in the order they were applied, so a body for "gzip, deflate" is
    // gzip inside and zlib outside, and unpacking starts with the last name. Four codings are
    // undone and a fifth is refused. In the 5000 case the body is packed just twice, so the number
    // of names decides. "identity" is left out of the count: seven names with three of them
    // identity are still four.
    const Case cases[] = {
        {"x-gzip", packed("x-gzip", gz(text)), 0, HTTPSocket::kNoError, QString(), text},
        {"X-GZip", packed("X-GZip", gz(text)), 0, HTTPSocket::kNoError, QString(), text},
        {"GZIP with spaces", packed("  GZIP ", gz(text)), 0, HTTPSocket::kNoError, QString(), text},
        {"identity", packed("identity", text), 0, HTTPSocket::kNoError, QString(), text},
        {"Identity beside x-gzip", packed("Identity , x-gzip", gz(text)), 0, HTTPSocket::kNoError, QString(), text},
        {"gzip, deflate", packed("gzip, deflate", zlibForm(gz(text))), 0, HTTPSocket::kNoError, QString(), text},
        {"deflate,GZIP", packed("deflate,GZIP", gz(zlibForm(text))), 0, HTTPSocket::kNoError, QString(), text},
        {"one line for each", packed("x-gzip", zlibForm(gz(text))).withHeader("content-encoding", "Deflate"), 0,
         HTTPSocket::kNoError, QString(), text},
        {"x-compress", packed("x-compress", gz(text)), 0, HTTPSocket::kBadAnswer, unknown.arg(u"x-compress"), {}},
        {"br after gzip", packed("gzip, br", gz(text)), 0, HTTPSocket::kBadAnswer, unknown.arg(u"br"), {}},
        {"an unknown coding under gzip", packed("Zstd, gzip", gz(text)), 0, HTTPSocket::kBadAnswer,
         unknown.arg(u"zstd"), {}},
        {"the last stage past the limit", packed("gzip, deflate", zlibForm(gz(QByteArray(kOneMiB + 1, '{')))),
         kOneMiB, HTTPSocket::kBodyTooLarge, QStringLiteral("the answer was larger than 1 MiB once unpacked"), {}},
        {"an inner stage past the limit", packed("deflate, gzip", gz(stored)), kOneMiB, HTTPSocket::kBodyTooLarge,
         QStringLiteral("the answer was larger than 1 MiB once unpacked"), {}},
        {"the inner x-gzip cut short", packed("x-gzip, deflate", zlibForm(gz(text).left(100))), 0,
         HTTPSocket::kBadAnswer, QStringLiteral("the answer's gzip data ended before its end"), {}},
        {"four codings", packed("gzip, x-gzip, deflate, gzip", gz(zlibForm(gz(gz(text))))), 0, HTTPSocket::kNoError,
         QString(), text},
        {"five codings", packed("gzip, gzip, gzip, gzip, gzip", gz(gz(gz(gz(gz(text)))))), 0, HTTPSocket::kBadAnswer,
         QStringLiteral("the answer was packed in 5 codings, more than the 4 this client unpacks"), {}},
        {"gzip 5000 times", packed(QByteArray("gzip, ").repeated(4999) + "gzip", gz(gz(text))), 0,
         HTTPSocket::kBadAnswer,
         QStringLiteral("the answer was packed in 5000 codings, more than the 4 this client unpacks"), {}},
        {"identity does not count",
         packed("identity, gzip, identity, gzip, identity, gzip, gzip", gz(gz(gz(gz(text))))), 0, HTTPSocket::kNoError,
         QString(), text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        KestinHTTP http;
        if (c.bodyLimit > 0)
            http.setBodyLimit(c.bodyLimit);
        http.SendRequest(QStringLiteral("GET"), at("/packed"));
        // The server answers 200 in these cases, so a 515 comes from the unpacking: a page that
        // cannot be read overrides the status that came with it.
        EXPECT_EQ(http.GetResultCode(), c.error == HTTPSocket::kNoError ? 200 : 515);
        EXPECT_EQ(http.LastErrorCode(), c.error);
        EXPECT_EQ(http.lastErrorText(), c.reason);
        EXPECT_EQ(http.pageResultBytes(), c.page);
    }
}

// A compressed answer cut on the wire names what cut it, as the same answer
// sent plain does, not the damage the cut left in its data; nothing of the
// packed bytes is taken for a page.
TEST_F(KestinHTTPAnswerTest, ACompressedAnswerCutOnTheWireNamesTheWiresReason)
{
    // Random bytes hardly compress, so the packed answer stays near 200 KiB. That keeps it above
    // the 64 KiB cap on the wire, and the cap cuts the plain and the packed form alike.
    QByteArray noise(200 * 1024, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(5);
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));
    const QByteArray packed = LocalHttpServer::gzip(noise);
    // The length announced is that of the whole body, even where half of it is sent. Without it a
    // closed connection would look like the normal end of the answer.
    const auto head = [](bool gzip, qsizetype length) {
        return QByteArray("HTTP/1.1 200 OK\r\n") + (gzip ? "Content-Encoding: gzip\r\n" : "") +
               "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    struct Case {
        const char* name;
        // Builds the same cut for the plain and the packed body, so that the two runs differ in
        // the coding alone and can be held to the same error and reason.
        std::function<Response(const QByteArray& body, bool gzip)> answer;
        qint64 bodyLimit;
        int error;
        QString reason;
    };
    const Case cases[] = {
        {"silence",
         [&](const QByteArray& body, bool gzip) {
             // Half the body and then three seconds of silence, longer than the one second
             // allowed, so the idle time-out comes before the server closes.
             return Response().withRaw(head(gzip, body.size()) + body.left(body.size() / 2)).heldOpen(3000);
         },
         0, HTTPSocket::kTimedOut, QStringLiteral("no byte came for 1 s")},
        {"a lost connection",
         [&](const QByteArray& body, bool gzip) {
             // The same half without being held open: the connection closes at once, and the
             // announced length shows that bytes are missing.
             return Response().withRaw(head(gzip, body.size()) + body.left(body.size() / 2));
         },
         0, HTTPSocket::kLostConnection, QStringLiteral("the connection was lost before the answer was complete")},
        {"the size cap",
         [&](const QByteArray& body, bool gzip) { return Response().withRaw(head(gzip, body.size()) + body); },
         64 * 1024, HTTPSocket::kBodyTooLarge, QStringLiteral("the answer was larger than 64 KiB")},
    };
    for (const Case& c : cases) {
        for (const bool gzip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (gzip ? ", packed" : ", plain"));
            m_server.enqueue(c.answer(gzip ? packed : noise, gzip));
            KestinHTTP http;
            http.Timeout = 1;
            if (c.bodyLimit > 0)
                http.setBodyLimit(c.bodyLimit);
            http.SubmitRestRequest(QStringLiteral("GET"), at("/cut"), QString(), QStringLiteral("json"));
            EXPECT_EQ(http.GetResultCode(), 515);
            EXPECT_EQ(http.LastErrorCode(), c.error);
            EXPECT_EQ(http.lastErrorText(), c.reason);
            // The plain part that arrived is a usable beginning and is kept. Half a gzip stream is
            // not text of the page, so here the result must be empty rather than hold packed or
            // partly unpacked bytes.
            if (gzip) {
                EXPECT_TRUE(http.pageResultBytes().isEmpty());
            } else {
                EXPECT_FALSE(http.pageResultBytes().isEmpty());
            }
        }
    }
}

TEST_F(KestinHTTPAnswerTest, EndlessAndTricklingAnswersEndWithTheirError)
{
    struct Case {
        const char* name;
        Response answer;
        int error;
        // Negative leaves the size unchecked: how many trickled bytes arrive before the deadline
        // depends on timing, so no fixed number can be expected.
        qsizetype bodySize;
    };
    // 400 is hexadecimal for the 1024 bytes that follow. The chunks are well formed, so the client
    // has no fault to stop at and must be ended by the body limit.
    const QByteArray chunk = "400\r\n" + QByteArray(1024, 'c') + "\r\n";
    // Each answer has to be stopped by a bound of the client's. In the trailer and carriage-return
    // cases the body stays at "abc", so the body limit never comes into play and the framing
    // itself must be bounded. A byte every 200 ms never leaves a second of silence, yet 100 of
    // them need about 20 seconds, so the deadline is what ends that one.
    const Case cases[] = {
        {"endless trailer",
         Response()
             .withRaw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n")
             .followedForeverBy("X-T: " + QByteArray(200, 'a') + "\r\n"),
         HTTPSocket::kBadAnswer, 3},
        {"endless chunks",
         Response().withRaw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n").followedForeverBy(chunk),
         HTTPSocket::kBodyTooLarge, 1024 * 1024},
        {"endless body without a length",
         Response().withRaw("HTTP/1.1 200 OK\r\n\r\n").followedForeverBy(QByteArray(4096, 'e')),
         HTTPSocket::kBodyTooLarge, 1024 * 1024},
        {"one byte every 200 ms", Response().withBody(QByteArray(100, 't')).trickled(200), HTTPSocket::kDeadlinePassed,
         -1},
        {"endless carriage returns after a chunk",
         Response()
             .withRaw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc")
             .followedForeverBy(QByteArray(1024, '\r')),
         HTTPSocket::kBadAnswer, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        KestinHTTP http;
        http.Timeout = 1;
        // Timeout bounds the silence between bytes and starts again with each one that arrives;
        // the deadline bounds the whole exchange and does not.
        http.setDeadline(2);
        http.setBodyLimit(1024 * 1024);
        http.SubmitRestRequest(QStringLiteral("GET"), at("/hostile"), QString(), QStringLiteral("json"));
        EXPECT_EQ(http.GetResultCode(), 515);
        EXPECT_EQ(http.LastErrorCode(), c.error);
        if (c.bodySize >= 0) {
            EXPECT_EQ(http.pageResultBytes().size(), c.bodySize);
        }
    }
}

// An answer whose body comes in a transfer coding the client does not undo
// ("gzip, chunked", however its lines are written) is no answer for any
// kind of request: no page with the chunk lines in it, no file, and the
// coding is named. Chunked alone is still read.
TEST_F(KestinHTTPAnswerTest, AnAnswerInATransferCodingNotUndoneIsRefusedWithItsReason)
{
    const QByteArray packed = LocalHttpServer::gzip("the page");
    // Correct chunk framing with the size written in base 16. The answer is refused for its
    // transfer coding and not for a broken chunk.
    const QByteArray chunks = QByteArray::number(packed.size(), 16) + "\r\n" + packed + "\r\n0\r\n\r\n";
    struct Coding {
        const char* lines;
        // The coding as the message must show it. Values from separate header lines are joined
        // with a comma and a space, while the letter case and spacing within one line are kept:
        // "GZIP,chunked" stays as it is.
        const char* named;
    };
    const Coding codings[] = {
        {"Transfer-Encoding: gzip, chunked\r\n", "gzip, chunked"},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", "gzip, chunked"},
        {"transfer-encoding: GZIP,chunked\r\nContent-Length: 12\r\n", "GZIP,chunked"},
    };
    struct Kind {
        const char* name;
        std::function<void(KestinHTTP&, const QString&)> send;
        bool probed = false; ///< the result code is its probe's
    };
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("got.bin"));
    const Kind kinds[] = {
        {"a page", [](KestinHTTP& http, const QString& address) { (void)http.Get(address, 0); }},
        {"a REST request",
         [](KestinHTTP& http, const QString& address) {
             http.SubmitRestRequest(QStringLiteral("GET"), address, QString(), QStringLiteral("json"));
         }},
        {"a SOAP request",
         [](KestinHTTP& http, const QString& address) {
             http.SubmitSoapRequest(address, QStringLiteral("<e/>"), QStringLiteral("urn:x"));
         }},
        {"a download",
         [&file](KestinHTTP& http, const QString& address) {
             EXPECT_FALSE(http.Download(address, FolderItem(file)).has_value());
         },
         true},
    };
    for (const Coding& coding : codings) {
        // A default answer and not a queued one, because a download sends a probe before fetching
        // the file and each request has to get this same answer.
        m_server.setDefaultResponse(Response().withRaw("HTTP/1.1 200 OK\r\n" + QByteArray(coding.lines) + "\r\n" + chunks));
        const QString why = QStringLiteral("the answer was sent in the transfer coding \"%1\", which this client does "
                                           "not undo")
                                .arg(QLatin1String(coding.named));
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << coding.named);
            KestinHTTP http;
            kind.send(http, at("/coded"));
            EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kBadAnswer);
            EXPECT_EQ(http.lastErrorText(), why);
            // The recorded reason is returned in place of the general wording passed in, so the
            // caller's message can name the coding.
            EXPECT_EQ(http.failureReason(QStringLiteral("server"), QStringLiteral("no answer came")), why);
            EXPECT_TRUE(http.pageResultBytes().isEmpty());
            if (!kind.probed)
                EXPECT_EQ(http.GetResultCode(), 515);
            // Checked after the other kinds of request as well. The refusal must come before
            // anything is written, since a file with packed bytes and chunk lines in it would look
            // like a finished download.
            EXPECT_FALSE(QFile::exists(file));
        }
    }
    // The counterpart to the refusals: eight bytes in one chunk, with no other coding named, must
    // still be read. It shows that the refusal depends on the added coding and not on the header
    // being there.
    m_server.setDefaultResponse(
        Response().withRaw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\nthe page\r\n0\r\n\r\n"));
    KestinHTTP http;
    EXPECT_EQ(http.Get(at("/chunked"), 0), QByteArray("the page"));
    EXPECT_EQ(http.GetResultCode(), 200);
}

// A coding named by a hostile server reaches the message as one short line
// of what it sent: at most 80 characters and an ellipsis, its bytes read as
// UTF-8 (Windows-1252 when they are not), control and format characters
// shown escaped. Transfer and content codings alike.
TEST_F(KestinHTTPAnswerTest, ACodingIsNamedShortAndAsItWasSent)
{
    const QString transfer =
        QStringLiteral("the answer was sent in the transfer coding \"%1\", which this client does not undo");
    const QString content = QStringLiteral("the answer was packed as %1, which this client cannot unpack");
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* name;
        QByteArray header;
        QByteArray value;
        QString shown;
    };
    // The 60000-byte names stay under the 64 KiB allowed for the header block, so the coding is
    // what gets refused. Two byte strings are split before "b" and "cd" because a \x escape in C++
    // takes in as many hex digits as follow. A lone E9 byte is no UTF-8 and reads as é in
    // Windows-1252. The last case is cut by characters: 79 letters and one é make 80, though they
    // take 81 bytes.
    const Case cases[] = {
        {"a long transfer coding", "Transfer-Encoding", QByteArray(60000, 'x') + ", chunked",
         QString(80, u'x') + ellipsis},
        {"UTF-8", "Transfer-Encoding", "gz\xC3\xA9p, chunked", QString::fromUtf8("gz\xC3\xA9p, chunked")},
        {"not UTF-8", "Transfer-Encoding", "gz\xE9p, chunked", QString::fromUtf8("gz\xC3\xA9p, chunked")},
        {"a control character", "Transfer-Encoding", "a\x01\x7F" "b, chunked", QStringLiteral("a\\x01\\x7Fb, chunked")},
        {"a long content coding", "Content-Encoding", QByteArray(60000, 'y'), QString(80, u'y') + ellipsis},
        {"UTF-8 content coding", "Content-Encoding", "br\xC3\xA9", QString::fromUtf8("br\xC3\xA9")},
        {"a direction override", "Content-Encoding", "ab\xE2\x80\xAE" "cd", QStringLiteral("ab\\u202Ecd")},
        {"a character split at the bound", "Content-Encoding", QByteArray(79, 'z') + "\xC3\xA9\xC3\xA9",
         QString(79, u'z') + QChar(0xE9) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isTransfer = c.header == "Transfer-Encoding";
        m_server.setDefaultResponse(Response().withRaw("HTTP/1.1 200 OK\r\n" + c.header + ": " + c.value +
                                                       "\r\nContent-Length: 4\r\n\r\nbody"));
        KestinHTTP http;
        (void)http.Get(at("/coded"), 0);
        const QString why = (isTransfer ? transfer : content).arg(c.shown);
        EXPECT_EQ(http.lastErrorText(), why);
        // The transfer wording has 78 characters around the name. With 80 characters of it and the
        // ellipsis that makes 159, so the bound holds for the longest unescaped name in the table.
        EXPECT_LE(http.lastErrorText().size(), 160);
        EXPECT_EQ(http.GetResultCode(), 515);
        // The socket alone words a transfer coding the same way.
        if (isTransfer) {
            HTTPSocket socket;
            (void)socket.Get(at("/coded"), 5);
            EXPECT_EQ(socket.lastErrorText(), why);
        }
    }
}

// A trickle keeps the idle time-out from firing; the deadline ends the
// exchange wherever the answer's reading stands.
TEST_F(KestinHTTPAnswerTest, TheDeadlineHoldsWhereverTheReadingStands)
{
    struct Case {
        const char* name;
        QByteArray answer;
    };
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A hundred bytes at 150 ms each need about 15 seconds, far more than the two allowed. The
    // framing offers no earlier end: the size line gets no line break, FFFF promises 65535 bytes,
    // and the header and trailer lines are never closed.
    const Case cases[] = {
        {"in the header block", "HTTP/1.1 200 OK\r\nX-Slow: " + QByteArray(100, 'h')},
        {"in a chunk-size line", chunked + "1" + QByteArray(100, '0')},
        {"in a chunk's data", chunked + "FFFF\r\n" + QByteArray(100, 'd')},
        {"in the trailer", chunked + "0\r\nX-T: " + QByteArray(100, 't')},
        {"in a body to the close", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(100, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(Response().withRaw(c.answer).trickled(150));
        KestinHTTP http;
        // Longer than the 150 ms between bytes, so the idle time-out cannot fire and
        // kDeadlinePassed must come from the deadline.
        http.Timeout = 1;
        http.setDeadline(2);
        http.SubmitRestRequest(QStringLiteral("GET"), at("/trickle"), QString(), QStringLiteral("json"));
        EXPECT_EQ(http.GetResultCode(), 515);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kDeadlinePassed);
    }
}

TEST_F(KestinHTTPAnswerTest, NoServerGives515)
{
    KestinHTTP http;
    const QString address = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    EXPECT_EQ(http.Get(address, 3), QByteArray());
    EXPECT_EQ(http.GetResultCode(), 515);
    // The same object is used again after its failure: a refused connection must leave it able to
    // send another request and report on that one.
    http.SubmitRestRequest(QStringLiteral("GET"), address, QString(), QStringLiteral("json"));
    EXPECT_EQ(http.GetResultCode(), 515);
    EXPECT_TRUE(http.pageResultBytes().isEmpty());
    // Without an answer Ping returns 0, not the 515 that GetResultCode gives after Get, and
    // DownloadPing returns false. Callers have to test each by its own sign of failure.
    EXPECT_EQ(http.Ping(address), 0);
    EXPECT_FALSE(http.DownloadPing(address));
}

TEST_F(KestinHTTPAnswerTest, TimeOutGives515)
{
    // The answer comes after four seconds and the client waits one, so "late" must not turn up in
    // the result even though the server does send it.
    m_server.enqueue(Response().withBody("late").withDelay(4000));
    KestinHTTP http;
    http.Timeout = 1;
    EXPECT_EQ(http.Get(at("/slow"), 0), QByteArray());
    EXPECT_EQ(http.GetResultCode(), 515);
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kTimedOut);
}

TEST_F(KestinHTTPAnswerTest, PageResultAsText)
{
    struct Case {
        const char* contentType;
        bool asUtf8;
        QString expected;
    };
    // The bytes C3 A9 are one é in UTF-8 but two characters when taken one by one. These are the
    // two readings that the cases choose between.
    const QString decoded = QStringLiteral("caf\u00e9");
    const QString bytewise = QString::fromLatin1("caf\xC3\xA9");
    const Case cases[] = {
        {"text/html; charset=UTF-8", true, decoded},
        {"text/html; charset=UTF-8", false, bytewise},
        {"text/html; charset=\"utf-8\"", true, bytewise},
        {"text/html", true, bytewise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        m_server.enqueue(Response().withHeader("Content-Type", c.contentType).withBody("caf\xC3\xA9"));
        KestinHTTP http;
        http.Get(at("/t"), 0);
        // The flag alone does not decode: the header must also name the charset, in any letter
        // case but without quotes. In the other cases the bytes are read one by one.
        EXPECT_EQ(http.getPageResult(c.asUtf8), c.expected);
        // An encoding given outright wins over both the header and the flag, so each of the four
        // answers decodes to the same text.
        EXPECT_EQ(http.getPageResult(std::optional(QStringConverter::Utf8)), decoded);
    }
}

TEST_F(KestinHTTPAnswerTest, ResetEmptiesTheAnswerButKeepsTheRest)
{
    m_server.enqueue(Response()
                         .withHeader("Content-Type", "text/plain; charset=utf-8")
                         .withHeader("Set-Cookie", "s=1")
                         .withBody("x"));
    KestinHTTP http;
    http.Timeout = 7;
    http.setUserAgent(QStringLiteral("ua"));
    http.SetPostFields(QStringLiteral("f"), QStringLiteral("v"));
    http.Get(at("/r"), 0);
    // Clears the page, its type and charset, and Size, while the result code, the settings and the
    // cookies stay. hdrContentLength stays too, so after a Reset it still describes the earlier
    // answer, although Size is already 0.
    http.Reset();
    EXPECT_TRUE(http.pageResultBytes().isEmpty());
    EXPECT_TRUE(http.hdrContentType.isEmpty());
    EXPECT_TRUE(http.hdrCharset.isEmpty());
    EXPECT_EQ(http.Size, 0);
    EXPECT_EQ(http.GetResultCode(), 200);
    EXPECT_EQ(http.Timeout, 7);
    EXPECT_EQ(http.UserAgent(), QStringLiteral("ua"));
    EXPECT_EQ(http.GetCookieCount(), 1);
    EXPECT_FALSE(http.hdrContentLength.isEmpty());

    // The cookie still goes with the next post.
    m_server.enqueue(Response());
    http.SubmitSoapRequest(at("/s"), QStringLiteral("e"), QStringLiteral("a"));
    // The cookie came with /r and named no path, yet it goes with a request for /s, so it is not
    // bound to the page that set it.
    EXPECT_EQ(m_server.requests().last().header("Cookie"), QByteArray("s=1"));
}
