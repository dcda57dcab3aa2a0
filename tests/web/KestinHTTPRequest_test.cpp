// The exact bytes each kind of request puts on the wire, as the local server
// recorded them.
#include "web/KestinHTTP.h"

#include "support/LocalHttpServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {
// The tests script answers on a local server, drive KestinHTTP objects against it and compare the
// requests it recorded with literals, so header order and spacing count too. The calls block until
// the exchange is over, which is why the recorded bytes and the result code can be read straight
// after them. at() and host() supply the parts that depend on the server's port, and lastRaw()
// fetches the newest request. The fixture is built anew for each test, so request counts start at
// zero and the scratch folder starts empty.
class KestinHTTPRequestTest : public testing::Test {
protected:
    [[nodiscard]] QString at(const char* path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    // The port is known once the server runs, so the expected Host line is put together here
    // instead of standing in the literals.
    [[nodiscard]] QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(m_server.port()) + "\r\n"; }
    [[nodiscard]] QByteArray lastRaw() const
    {
        const QList<LocalHttpServer::Request> requests = m_server.requests();
        return requests.isEmpty() ? QByteArray() : requests.last().raw;
    }
    // The QFile goes out of scope on return, which flushes and closes it before the caller hands
    // the path to an upload. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    LocalHttpServer m_server;
    QTemporaryDir m_dir;
};

// Ten dashes, where the header's boundary value has eight: a multipart delimiter line is two
// dashes followed by the boundary. The expected bodies below also end with this same line.
constexpr const char* kDelimiter = "----------0xKhTmLbOuNdArY\r\n";
} // namespace

TEST_F(KestinHTTPRequestTest, GetSendsRequestLineHostAndStandingHeaders)
{
    m_server.enqueue(Response().withBody("page"));
    KestinHTTP http;
    EXPECT_EQ(http.Get(at("/dir/page.html?x=1"), 0), QByteArray("page"));
    // No User-Agent was set, so Host is the sole header; the blank line ends the request, as a GET
    // has no body.
    EXPECT_EQ(lastRaw(), "GET /dir/page.html?x=1 HTTP/1.0\r\n" + host() + "\r\n");
    EXPECT_EQ(http.GetResultCode(), 200);
    EXPECT_EQ(http.pageResultBytes(), QByteArray("page"));

    // Headers an earlier request left on the object go out again.
    m_server.enqueue(Response().withBody("again"));
    http.SetRequestHeader(QStringLiteral("X-Left"), QStringLiteral("over"));
    http.Get(at("/b"), 0);
    EXPECT_EQ(lastRaw(), "GET /b HTTP/1.0\r\n" + host() + "X-Left: over\r\n\r\n");
}

TEST_F(KestinHTTPRequestTest, SoapPost)
{
    m_server.enqueue(Response().withHeader("Content-Type", "text/xml; charset=utf-8").withBody("<ok/>"));
    KestinHTTP http;
    http.setUserAgent(QStringLiteral("Wyrmgate/1.0"));
    // The accented letter is one character in the QString but two bytes in UTF-8, so the length
    // below is 15 + 2 + 16 = 33 bytes; counting characters would give 32.
    const QString envelope = QStringLiteral("<soap:Envelope>\u00e9</soap:Envelope>");
    http.SubmitSoapRequest(at("/MasterServer.asmx"), envelope, QStringLiteral("http://example.org/GetServers"));
    EXPECT_EQ(lastRaw(), "POST /MasterServer.asmx HTTP/1.0\r\n" + host() +
                             "SOAPAction: http://example.org/GetServers\r\n"
                             "User-Agent: Wyrmgate/1.0\r\n"
                             "Content-type: text/xml;charset=UTF-8\r\n"
                             "Content-length: 33\r\n"
                             "\r\n"
                             "<soap:Envelope>\xC3\xA9</soap:Envelope>");
    EXPECT_EQ(http.GetResultCode(), 200);
    EXPECT_EQ(http.getPageResult(true), QStringLiteral("<ok/>"));
    EXPECT_EQ(http.hdrCharset, QStringLiteral("utf-8"));
}

// A SOAP call's action names that request alone: no later request of the
// object carries it, whatever its kind, and a later call sends its own.
TEST_F(KestinHTTPRequestTest, TheSoapActionGoesWithItsRequestAlone)
{
    // One kind of follow-up request: the name labels a failure and send issues the request on the
    // object that has just made a SOAP call.
    struct Later {
        const char* name;
        std::function<void(KestinHTTP&)> send;
    };
    const Later laters[] = {
        {"a page", [&](KestinHTTP& http) { (void)http.Get(at("/later"), 0); }},
        {"a REST request",
         [&](KestinHTTP& http) {
             http.SubmitRestRequest(QStringLiteral("POST"), at("/later"), QStringLiteral("{}"), QStringLiteral("json"));
         }},
        {"a probe", [&](KestinHTTP& http) { (void)http.Ping(at("/later")); }},
        {"a download",
         [&](KestinHTTP& http) { (void)http.Download(at("/later"), FolderItem(m_dir.filePath(QStringLiteral("f")))); }},
        {"a form",
         [&](KestinHTTP& http) {
             http.SetPostFields(QStringLiteral("a"), QStringLiteral("1"));
             http.SubmitData(at("/later"));
         }},
    };
    // A default answer serves however many requests a follow-up makes, where enqueue() would need
    // the exact number beforehand.
    m_server.setDefaultResponse(Response().withBody("ok"));
    for (const Later& later : laters) {
        SCOPED_TRACE(later.name);
        KestinHTTP http;
        http.SubmitSoapRequest(at("/soap"), QStringLiteral("<e/>"), QStringLiteral("urn:first"));
        // Proves the object did send an action, so its absence later means it was dropped and not
        // that it was missing from the start.
        ASSERT_EQ(m_server.requests().last().header("SOAPAction"), QByteArray("urn:first"));
        const qsizetype before = m_server.requestCount();
        later.send(http);
        const QList<LocalHttpServer::Request> requests = m_server.requests();
        // With no new request the loop below would check nothing and still pass.
        ASSERT_GT(requests.size(), before);
        for (qsizetype i = before; i < requests.size(); ++i)
            EXPECT_FALSE(requests.at(i).hasHeader("SOAPAction")) << requests.at(i).method.toStdString();
        http.SubmitSoapRequest(at("/soap"), QStringLiteral("<e/>"), QStringLiteral("urn:second"));
        const LocalHttpServer::Request second = m_server.requests().last();
        EXPECT_EQ(second.header("SOAPAction"), QByteArray("urn:second"));
        // Counts in the raw bytes: had the first action stayed beside the second, two lines would
        // be found.
        EXPECT_EQ(second.raw.count("SOAPAction"), 1);
    }
}

TEST_F(KestinHTTPRequestTest, RestCalls)
{
    struct Case {
        const char* method;
        // UTF-8 bytes; the PUT body is one character and two bytes, hence its Content-length of 2.
        const char* body;
        const char* type;
        QByteArray expected; ///< after the Host line
    };
    // The type is matched without regard to case: JSON and json both become application/json with
    // a charset, text/csv goes out as given and an empty type becomes text/plain. The GET carries
    // Content-Type among its own headers and no length, while the other three describe their body
    // after User-Agent, the DELETE with a length of 0.
    const Case cases[] = {
        {"get", "", "JSON",
         "Accept: application/json\r\n"
         "Content-Type: application/json;charset=UTF-8\r\n"
         "Accept-Encoding: gzip\r\n"
         "User-Agent: Wyrmgate/1.0\r\n"
         "\r\n"},
        {"PUT", "\xC3\xA9", "json",
         "Accept: application/json\r\n"
         "Accept-Encoding: gzip\r\n"
         "User-Agent: Wyrmgate/1.0\r\n"
         "Content-type: application/json;charset=UTF-8\r\n"
         "Content-length: 2\r\n"
         "\r\n"
         "\xC3\xA9"},
        {"post", "{\"a\":1}", "text/csv",
         "Accept: application/json\r\n"
         "Accept-Encoding: gzip\r\n"
         "User-Agent: Wyrmgate/1.0\r\n"
         "Content-type: text/csv\r\n"
         "Content-length: 7\r\n"
         "\r\n"
         "{\"a\":1}"},
        {"DELETE", "", "",
         "Accept: application/json\r\n"
         "Accept-Encoding: gzip\r\n"
         "User-Agent: Wyrmgate/1.0\r\n"
         "Content-type: text/plain;charset=UTF-8\r\n"
         "Content-length: 0\r\n"
         "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        m_server.enqueue(Response().withBody("{}"));
        KestinHTTP http;
        http.setUserAgent(QStringLiteral("Wyrmgate/1.0"));
        // Form fields go only into a POST or PUT multipart body; here the DELETE
        // and GET must ignore them, and POST/PUT get no fields.
        if (QByteArray(c.method).toUpper() == "DELETE" || QByteArray(c.method).toUpper() == "GET")
            http.SetPostFields(QStringLiteral("ignored"), QStringLiteral("1"));
        http.SubmitRestRequest(QString::fromLatin1(c.method), at("/project/12"), QString::fromUtf8(c.body),
                               QString::fromLatin1(c.type));
        EXPECT_EQ(lastRaw(), QByteArray(c.method).toUpper() + " /project/12 HTTP/1.0\r\n" + host() + c.expected);
        EXPECT_EQ(http.GetResultCode(), 200);
    }
}

// No answer is queued, because PATCH must be turned down locally: the result code is -1 and the
// server's count stays at 0.
TEST_F(KestinHTTPRequestTest, RestWithUnknownMethodSendsNothing)
{
    KestinHTTP http;
    http.SubmitRestRequest(QStringLiteral("PATCH"), at("/x"), QString(), QStringLiteral("json"));
    EXPECT_EQ(http.GetResultCode(), -1);
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(KestinHTTPRequestTest, Authorization)
{
    // One login tried on two paths. The two expected lines differ by a space: SendRequest puts two
    // after the colon, a SOAP post one.
    struct Case {
        const char* login;
        const char* password;
        const char* method;
        QByteArray restLine; ///< what SendRequest sends; empty: no header
        QByteArray postLine; ///< what a SOAP post sends
    };
    // The method name is matched without regard to case and sent as Basic or Hashed. The long
    // login and password must still give a single unbroken header line. An empty password or a
    // method other than these two, here DIGEST, leaves the header out on both paths.
    const Case cases[] = {
        {"user", "pass", "BASIC", "Authorization:  Basic dXNlcjpwYXNz\r\n", "Authorization: Basic dXNlcjpwYXNz\r\n"},
        {"user", "pass", "hashed",
         "Authorization:  Hashed dXNlcjpCMjYxOUFBMTUyOURGREM0MjQ4RTZFREJGM0MxQjJBMkIwMTRDRjZE\r\n",
         "Authorization: Hashed dXNlcjpCMjYxOUFBMTUyOURGREM0MjQ4RTZFREJGM0MxQjJBMkIwMTRDRjZE\r\n"},
        {"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", "Basic",
         "Authorization:  Basic "
         "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTDpQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQ"
         "\r\n",
         "Authorization: Basic "
         "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTDpQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQ"
         "\r\n"},
        {"user", "", "BASIC", "", ""},
        {"user", "pass", "DIGEST", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.login);
        m_server.enqueue(Response());
        KestinHTTP rest;
        rest.SetAuthentication(QString::fromLatin1(c.login), QString::fromLatin1(c.password),
                               QString::fromLatin1(c.method));
        rest.SendRequest(QStringLiteral("GET"), at("/v"));
        EXPECT_EQ(lastRaw(), "GET /v HTTP/1.0\r\n" + host() + c.restLine + "\r\n");

        m_server.enqueue(Response());
        KestinHTTP soap;
        soap.SetAuthentication(QString::fromLatin1(c.login), QString::fromLatin1(c.password),
                               QString::fromLatin1(c.method));
        soap.SubmitSoapRequest(at("/s"), QStringLiteral("e"), QStringLiteral("a"));
        EXPECT_EQ(lastRaw(), "POST /s HTTP/1.0\r\n" + host() + "SOAPAction: a\r\n" + c.postLine +
                                 "Content-type: text/xml;charset=UTF-8\r\nContent-length: 1\r\n\r\ne");
    }
}

TEST_F(KestinHTTPRequestTest, RefererIsSetOrRemoved)
{
    m_server.enqueue(Response());
    m_server.enqueue(Response());
    KestinHTTP http;
    http.setReferer(QStringLiteral("http://example.org/from"));
    http.SubmitSoapRequest(at("/s"), QStringLiteral("e"), QStringLiteral("a"));
    EXPECT_TRUE(m_server.requests().last().hasHeader("Referer"));
    // The same object is used again: a null string must take out the header set before, not send
    // it with an empty value.
    http.setReferer(QString());
    http.SubmitSoapRequest(at("/s"), QStringLiteral("e"), QStringLiteral("a"));
    EXPECT_FALSE(m_server.requests().last().hasHeader("Referer"));
}

TEST_F(KestinHTTPRequestTest, MultipartBodyWithAndWithoutSha1)
{
    // The space in the name shows the two spellings in the body: kept as it is in the part that
    // holds the name, and written as %20 in the filename attribute.
    const QString path = writeFile(QStringLiteral("my file.txt"), "hello");
    for (const bool withSha1 : {false, true}) {
        SCOPED_TRACE(withSha1);
        m_server.enqueue(Response());
        KestinHTTP http;
        http.bCalcUploadSha1 = withSha1;
        http.SetPostFields(QStringLiteral("a"), QStringLiteral("1"));
        // With an empty upload name the file's own name is sent, and -1, -1 stands for the whole
        // file, so the part's length is 5.
        http.SetPostFiles(QStringLiteral("filefield"), path, QString(), -1, -1);
        http.SendRequest(QStringLiteral("POST"), at("/up"));
        // SendRequest writes the file before the fields although the field was set first;
        // SubmitForm, tested below, does the reverse. Content-SHA1 appears between the length and
        // the transfer encoding when the flag is set.
        const QByteArray body =
            QByteArray(kDelimiter) + "Content-Disposition: form-data; name=\"filefield\"\r\n\r\nmy file.txt\r\n" +
            kDelimiter +
            "Content-Disposition: form-data; name=\"filefield\"; filename=\"my%20file.txt\"\r\n"
            "Content-Type:application/octet-stream\r\n"
            "Content-Length: 5\r\n" +
            (withSha1 ? QByteArray("Content-SHA1: AAF4C61DDCC5E8A2DABEDE0F3B482CD9AEA9434D\r\n") : QByteArray()) +
            "Content-Transfer-Encoding: binary\r\n\r\nhello\r\n" + kDelimiter +
            "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" + kDelimiter;
        EXPECT_EQ(lastRaw(), "POST /up HTTP/1.0\r\n" + host() +
                                 "Content-type: multipart/form-data, boundary=--------0xKhTmLbOuNdArY\r\n"
                                 "Content-length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
}

TEST_F(KestinHTTPRequestTest, PutUploadWaitsLongerOnlyForItself)
{
    const QString path = writeFile(QStringLiteral("seg.bin"), "0123456789");
    m_server.enqueue(Response());
    KestinHTTP http;
    http.Timeout = 12;
    // The range starts at byte 2 and stops before byte 5, so of "0123456789" the part holds "234",
    // 3 bytes.
    http.SetPostFiles(QStringLiteral("filefield"), path, QStringLiteral("seg.bin.001"), 2, 5);
    http.SubmitRestRequest(QStringLiteral("PUT"), at("/storage"), QString(), QStringLiteral("json"));
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_TRUE(m_server.requests().first().body.contains("Content-Length: 3\r\n"));
    EXPECT_TRUE(m_server.requests().first().body.contains("binary\r\n\r\n234\r\n"));
    // Whatever wait the upload used, the caller's value must be back in place afterwards.
    EXPECT_EQ(http.Timeout, 12);
}

// A storage that takes the upload and then says nothing ends it after four
// silent time-outs, never a hang; a quieter pause than that is waited out.
TEST_F(KestinHTTPRequestTest, PutUploadToAStalledPeerEndsAfterFourSilentTimeOuts)
{
    const QString path = writeFile(QStringLiteral("seg.bin"), "0123456789");
    struct Case {
        int delayMs;
        int resultCode;
    };
    // With a time-out of 1 second, four silent ones make 4000 ms: a delay of 2500 ms is waited out
    // and gives 200, a delay of 6000 ms ends in 515.
    for (const Case& c : {Case{2500, 200}, Case{6000, 515}}) {
        SCOPED_TRACE(c.delayMs);
        m_server.enqueue(Response().withBody("{}").withDelay(c.delayMs));
        KestinHTTP http;
        http.Timeout = 1;
        http.SetPostFiles(QStringLiteral("filefield"), path, QStringLiteral("seg.bin.001"), 0, 10);
        http.SubmitRestRequest(QStringLiteral("PUT"), at("/storage"), QString(), QStringLiteral("json"));
        EXPECT_EQ(http.GetResultCode(), c.resultCode);
        // Holds after the answered upload and after the abandoned one, so the caller's value
        // survives a failure too.
        EXPECT_EQ(http.Timeout, 1);
    }
}

TEST_F(KestinHTTPRequestTest, SubmitFormPutsFieldsFirstAndWholeFiles)
{
    const QString path = writeFile(QStringLiteral("my file.txt"), "0123456789");
    m_server.enqueue(Response());
    KestinHTTP http;
    http.SetPostFields(QStringLiteral("a"), QStringLiteral("1"));
    http.SetPostFields(QStringLiteral("b"), QStringLiteral("2"));
    http.SetPostFiles(QStringLiteral("f"), path, QStringLiteral("upload.txt"), 2, 4); // the range plays no part
    http.SubmitForm(at("/login"));
    // Fields come first, in the order they were set, then the file. The upload name plays no part
    // either: the parts carry the file's own name and all 10 bytes.
    const QByteArray body = QByteArray(kDelimiter) + "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" +
                            kDelimiter + "Content-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n" + kDelimiter +
                            "Content-Disposition: form-data; name=\"f\"\r\n\r\nmy file.txt\r\n" + kDelimiter +
                            "Content-Disposition: form-data; name=\"f\"; filename=\"my%20file.txt\"\r\n"
                            "Content-Type:application/octet-stream\r\n"
                            "Content-Length: 10\r\n"
                            "Content-Transfer-Encoding: binary\r\n\r\n0123456789\r\n" +
                            kDelimiter;
    EXPECT_EQ(lastRaw(), "POST /login HTTP/1.0\r\n" + host() +
                             "Content-type: multipart/form-data, boundary=--------0xKhTmLbOuNdArY\r\n"
                             "Content-length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);

    // An empty file alone still posts the first delimiter line; no values at all send nothing.
    const QString empty = writeFile(QStringLiteral("empty.txt"), QByteArray());
    m_server.enqueue(Response());
    KestinHTTP onlyEmpty;
    onlyEmpty.SetPostFiles(QStringLiteral("f"), empty, QString(), -1, -1);
    onlyEmpty.SubmitForm(at("/e"));
    // Neither the name part nor the file part is written for a file of zero bytes.
    EXPECT_EQ(m_server.requests().last().body, QByteArray(kDelimiter));
    KestinHTTP nothing;
    nothing.SubmitForm(at("/n"));
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_EQ(nothing.GetResultCode(), 0);
}
