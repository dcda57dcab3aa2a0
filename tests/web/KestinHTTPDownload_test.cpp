// Downloads into files and folders, and the answer saved to a file.
#include "web/KestinHTTP.h"

#include "platform/RuntimeException.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogService.h"
#include "web/WebTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace wg;
using Response = LocalHttpServer::Response;
using namespace Qt::Literals::StringLiterals;

namespace {
// The fixture gives each test a fresh server on this machine and an empty folder of its own. A
// test scripts the server by queueing answers, which are handed out in order. A synchronous
// download that runs through uses up two of them, one for the HEAD probe and one for the transfer.
// A test that expects the probe to end the download queues just one.
class KestinHTTPDownloadTest : public testing::Test {
protected:
    [[nodiscard]] QString at(const char* path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    [[nodiscard]] QString path(const QString& name) const { return m_dir.filePath(name); }
    // Gives an empty array both for a file that can't be opened and for a file without content.
    // Comparing the result with some expected text therefore also proves that the file exists.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    LocalHttpServer m_server;
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(KestinHTTPDownloadTest, MissingResourceWritesNothing)
{
    // One answer is enough, because a 404 to the probe ends the download before any transfer. The
    // request count of 1 below confirms it.
    m_server.enqueue(Response().withStatus(404, "Not Found"));
    KestinHTTP http;
    http.Timeout = 17;
    EXPECT_FALSE(http.Download(at("/missing.zip"), FolderItem(path(QStringLiteral("x.zip")))).has_value());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.zip"))));
    // A probe that fails picks no new timeout, so the caller's 17 survives. After a successful
    // probe the value would be replaced by one chosen from the announced size.
    EXPECT_EQ(http.Timeout, 17);
    EXPECT_FALSE(http.GetFileLastDownloaded().has_value());
    EXPECT_EQ(m_server.requestCount(), 1);
}

// A download that gives no file says why, whether the probe or the transfer ended it.
TEST_F(KestinHTTPDownloadTest, ADownloadThatGaveNoFileSaysWhy)
{
    FakeResolver names;
    const QString port = QString::number(m_server.port());
    struct Case {
        const char* name;
        QString address;
        std::optional<Response> probe; ///< none: nothing is asked
        std::optional<Response> answer; ///< none: only the probe is asked
        bool intoFolder;
        int error;
        const char* why;
    };
    // A plain Response() as the probe is a success that lets the download go on to the transfer.
    // The last case stops after such a probe all the same: the target is a folder, the answer
    // offers no name, and so there is no path to write to.
    const Case cases[] = {
        {"the probe answers 404", at("/gone.zip"), Response().withStatus(404, "Not Found"), std::nullopt, false,
         HTTPSocket::kNotSuccessful, "the server answered with status 404"},
        {"the transfer answers 500", at("/broken.zip"), Response(),
         Response().withStatus(500, "Internal Server Error").withBody("<html>down</html>"), false,
         HTTPSocket::kNotSuccessful, "the server answered with status 500"},
        {"the probe's connection is dropped", at("/dropped.zip"), Response().dropped(), std::nullopt, false,
         HTTPSocket::kLostConnection, "the connection was lost before the answer was complete"},
        {"a status line without a number", at("/odd.zip"), Response().withRaw("HTTP/1.1 OK\r\n\r\n"), std::nullopt,
         false, HTTPSocket::kBadAnswer, "the answer's status line held no status number"},
        {"a host that is not found", u"http://missing.example.test:"_s + port + u"/x.zip"_s, std::nullopt,
         std::nullopt, false, HTTPSocket::kHostNotFound, "the host name missing.example.test was not found"},
        {"a folder and no name offered", at("/nameless"), Response(), std::nullopt, true, HTTPSocket::kFileFailed,
         "the answer named no file to save it as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server and its count live through the whole loop, so the requests of one case are
        // the difference from this starting value.
        const qsizetype asked = m_server.requestCount();
        if (c.probe)
            m_server.enqueue(*c.probe);
        if (c.answer)
            m_server.enqueue(*c.answer);
        // A new folder per case makes the emptiness check below cover everything this case could
        // have left behind, whatever its name.
        QTemporaryDir folder;
        KestinHTTP http;
        // The trailing slash is what marks a target as a folder. Without it the path names the
        // file itself, and no offered name is needed.
        const FolderItem target(c.intoFolder ? folder.path() + u'/' : folder.filePath(u"file.zip"_s));
        EXPECT_FALSE(http.Download(c.address, target).has_value());
        EXPECT_EQ(http.LastErrorCode(), c.error);
        EXPECT_EQ(http.lastErrorText(), QString::fromLatin1(c.why));
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
        // The 404 case comes to 1 + 0 requests and the 500 case to 1 + 1. The unknown host comes
        // to 0, since the name fails before there is a server to ask.
        EXPECT_EQ(m_server.requestCount() - asked, (c.probe ? 1 : 0) + (c.answer ? 1 : 0));
    }
}

TEST_F(KestinHTTPDownloadTest, FolderTargetTakesTheOfferedNameReducedToOneComponent)
{
    struct Case {
        const char* offered;
        const char* written; ///< empty: refused, nothing written
    };
    // Slash and backslash both end a component, and the last component is kept: "../x.zip" gives
    // x.zip and /etc/passwd gives passwd. The backslashes are escaped twice, once for C++ and once
    // for the quoted header value, so the header carries two for each one meant. A name that comes
    // down to ".." or to nothing is refused.
    const Case cases[] = {
        {"attachment; filename=\"a.zip\"", "a.zip"},
        {"attachment; filename=\"../x.zip\"", "x.zip"},
        {"attachment; filename=/etc/passwd", "passwd"},
        {"attachment; filename=\"..\\\\..\\\\evil.zip\"", "evil.zip"},
        {"attachment; filename=\"..\"", ""},
        {"attachment; filename=\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        QTemporaryDir inner;
        const QString folder = inner.path() + u'/';
        m_server.enqueue(Response().withHeader("Content-Disposition", c.offered)); // the probe
        // The transfer's answer is queued only when the name is usable. In a refused case it would
        // stay in the queue and be handed to the next case's probe.
        if (*c.written != 0)
            m_server.enqueue(Response().withBody("zip bytes"));
        KestinHTTP http;
        const std::optional<FolderItem> file = http.Download(at("/get"), FolderItem(folder));
        if (*c.written == 0) {
            EXPECT_FALSE(file.has_value());
            EXPECT_EQ(QDir(inner.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
            // The last request being the HEAD shows that the refusal came after the probe and that
            // no content was fetched.
            EXPECT_EQ(m_server.requests().last().method, QByteArray("HEAD"));
            continue;
        }
        // An ASSERT rather than an EXPECT, because the lines after it read through the optional.
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->path(), inner.path() + u'/' + QLatin1String(c.written));
        EXPECT_EQ(read(file->path()), QByteArray("zip bytes"));
        EXPECT_EQ(http.GetFileLastDownloaded(), file);
        // Exactly one entry means the finished file stands alone, with no temporary file left next
        // to it.
        EXPECT_EQ(QDir(inner.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
    }
}

TEST_F(KestinHTTPDownloadTest, TimeOutFollowsTheAnnouncedSize)
{
    struct Case {
        qint64 size;
        qint32 timeout;
    };
    // The sizes sit in pairs on both sides of each step. Below 262144 bytes (256 KiB) the timeout
    // is 30, below 1048576 (1 MiB) it is 120, below 26214400 (25 MiB) it is 300, and from there on
    // 3000. So 262143 still gives 30 while 262144 gives 120. The last pair, around 250 MiB, shows
    // that there is no further step.
    const Case cases[] = {{0, 30},         {262143, 30},     {262144, 120},     {1048575, 120}, {1048576, 300},
                          {26214399, 300}, {26214400, 3000}, {262143999, 3000}, {262144000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The size is announced in the answer to the probe, while the transfer's body is one byte
        // in every case. The timeout can therefore only follow from the probe.
        m_server.enqueue(Response().withHeader("Content-Length", QByteArray::number(c.size)));
        m_server.enqueue(Response().withBody("x"));
        KestinHTTP http;
        // 5 is none of the expected values, so a Download that left the timeout alone would fail
        // every case.
        http.Timeout = 5;
        http.Download(at("/f"), FolderItem(path(QStringLiteral("sized.bin"))));
        EXPECT_EQ(http.Timeout, c.timeout);
    }
}

TEST_F(KestinHTTPDownloadTest, RefusedHeadStillGetsAndParentIsCreated)
{
    // Unlike a 404, a 405 to the probe says only that the server does not take HEAD. It tells
    // nothing about the file, so the GET is still sent.
    m_server.enqueue(Response().withStatus(405, "Method Not Allowed"));
    m_server.enqueue(Response().withBody("content"));
    KestinHTTP http;
    // The folder "new" does not exist yet. The download has to create it before it can write the
    // file.
    const QString target = path(QStringLiteral("new/file.bin"));
    const std::optional<FolderItem> file = http.Download(at("/f"), FolderItem(target));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(read(target), QByteArray("content"));
}

TEST_F(KestinHTTPDownloadTest, CutDownloadLeavesTheOldFileWhole)
{
    const QString target = path(QStringLiteral("keep.bin"));
    {
        // The inner block closes the file at its end, so the old content is on disk before the
        // download touches the same path.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    m_server.enqueue(Response().withHeader("Content-Length", "100"));
    // The head promises 100 bytes, but 9 follow ("only part") before the connection ends. The
    // shortfall makes this a lost connection instead of a short file, and the old content must not
    // be replaced until the new one is complete.
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part"));
    KestinHTTP http;
    EXPECT_FALSE(http.Download(at("/f"), FolderItem(target)).has_value());
    EXPECT_FALSE(http.GetFileLastDownloaded().has_value());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kLostConnection);
    EXPECT_EQ(read(target), QByteArray("old content"));

    // A server that sends more than it announced is read only to the length it announced.
    m_server.enqueue(Response().withHeader("Content-Length", "5"));
    // Of the 18 bytes after the head, the first 5 are the body and the rest is ignored. The same
    // client is used again here, so the failure before must not stand in the way of this success.
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfive!and then some"));
    ASSERT_TRUE(http.Download(at("/f"), FolderItem(target)).has_value());
    EXPECT_EQ(read(target), QByteArray("five!"));
}

TEST_F(KestinHTTPDownloadTest, OnlyAWholeSuccessfulAnswerWithinItsLimitBecomesTheFile)
{
    struct Case {
        const char* name;
        Response probe;
        Response answer;
        qint64 callerLimit;  ///< below 0: none
        int error;
    };
    // The head states no length, so nothing in the answer itself ends the body and the client has
    // to stop by its own limit. The data comes in blocks of 65536 bytes: a limit of 10 is passed
    // in the first block, one of 100000 in the second (131072).
    const Response endless = Response().withRaw("HTTP/1.1 200 OK\r\n\r\n").followedForeverBy(QByteArray(64 * 1024, 'x'));
    // The cap comes from the length the probe announced, from the caller's limit, or from both.
    // Error pages have a body too, but it must not end up in the file. The total in a
    // Content-Range header counts as an announced length as well, so it has to pass the same test
    // for a sane number. "3.5" does not, yet the download succeeds, because its 3 bytes are within
    // the caller's 100000.
    const Case cases[] = {
        {"500 page", Response(),
         Response().withStatus(500, "Internal Server Error").withBody("<html>Internal Server Error</html>"), -1,
         HTTPSocket::kNotSuccessful},
        {"404 page", Response(), Response().withStatus(404, "Not Found").withBody("<html>gone</html>"), -1,
         HTTPSocket::kNotSuccessful},
        {"past the announced length", Response().withHeader("Content-Length", "10"), endless, -1,
         HTTPSocket::kBodyTooLarge},
        {"past the caller's limit", Response(), endless, 100000, HTTPSocket::kBodyTooLarge},
        {"caller's limit below the announced length", Response().withHeader("Content-Length", "500000"), endless,
         100000, HTTPSocket::kBodyTooLarge},
        {"whole and within", Response().withHeader("Content-Length", "3"), Response().withBody("new"), 100000,
         HTTPSocket::kNoError},
        // A length that is no sane whole number is no length: the caller's limit holds.
        {"no length announced", Response().withRaw("HTTP/1.1 200 OK\r\n\r\n"), endless, 100000,
         HTTPSocket::kBodyTooLarge},
        {"length -1", Response().withHeader("Content-Length", "-1"), endless, 100000, HTTPSocket::kBodyTooLarge},
        {"length of 20 digits", Response().withHeader("Content-Length", "99999999999999999999"), endless, 100000,
         HTTPSocket::kBodyTooLarge},
        {"length past a 64-bit integer as a float", Response().withHeader("Content-Length", "1e300"), endless, 100000,
         HTTPSocket::kBodyTooLarge},
        {"length with a fraction", Response().withHeader("Content-Length", "3.5"), Response().withBody("new"), 100000,
         HTTPSocket::kNoError},
        {"range total of 20 digits", Response().withHeader("Content-Range", "bytes 0-1/99999999999999999999"), endless,
         100000, HTTPSocket::kBodyTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QStringLiteral("package.hak"));
        {
            // The old file is written anew for each case, since the successful one leaves "new"
            // behind. Opening it with WriteOnly cuts off what was there.
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        m_server.enqueue(c.probe);
        m_server.enqueue(c.answer);
        KestinHTTP http;
        // A value of -1 sets no limit of the caller's own, and fileLimit() then reports the
        // default, as checked below.
        http.setFileLimit(c.callerLimit);
        // A file is named only when it was written.
        const std::optional<FolderItem> file = http.Download(at("/package.hak"), FolderItem(target));
        EXPECT_EQ(file.has_value(), c.error == HTTPSocket::kNoError);
        EXPECT_EQ(http.GetFileLastDownloaded().has_value(), c.error == HTTPSocket::kNoError);
        EXPECT_EQ(http.LastErrorCode(), c.error);
        // A failure of any kind must leave the file that was there before. "new" may appear only
        // together with kNoError.
        EXPECT_EQ(read(target), c.error == HTTPSocket::kNoError ? QByteArray("new") : QByteArray("old"));
        // The caller's limit stays as it set it (none stated: the small default).
        EXPECT_EQ(http.fileLimit(), c.callerLimit > 0 ? c.callerLimit : HTTPSocket::kDefaultBodyLimit);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);  // no partial file beside it
    }
}

// An asynchronous download runs on after Download returns: the length its
// probe announced still caps it, whatever limit the caller has meanwhile.
TEST_F(KestinHTTPDownloadTest, AnAsynchronousDownloadKeepsItsLimitToTheEnd)
{
    const Response endless = Response().withRaw("HTTP/1.1 200 OK\r\n\r\n").followedForeverBy(QByteArray(64 * 1024, 'x'));
    struct Case {
        const char* name;
        Response probe;
        qint64 callerLimit;
    };
    const Case cases[] = {
        {"the announced length", Response().withHeader("Content-Length", "10"), -1},
        {"the caller's limit", Response().withRaw("HTTP/1.1 200 OK\r\n\r\n"), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.probe);
        m_server.enqueue(endless);
        KestinHTTP http;
        http.setSynchronous(false, 30);
        http.setFileLimit(c.callerLimit);
        // The spy has to exist before the download starts, or it could miss the signal.
        QSignalSpy done(&http, &HTTPSocket::DownloadComplete);
        const QString target = path(QStringLiteral("async.bin"));
        // In asynchronous mode a returned item means that the transfer has started, not that it
        // worked. Here it is present although the download fails later.
        ASSERT_TRUE(http.Download(at("/async.bin"), FolderItem(target)).has_value());
        // Takes the caller's limit away while the transfer is still to run. In the second case
        // 100000 must hold all the same, so the download has to keep the limit it started with.
        http.setFileLimit(-1);
        // wait() runs the event loop the transfer depends on, for 10 seconds at most. It is
        // asserted because first() on an empty list is not allowed.
        ASSERT_TRUE(done.wait(10000));
        EXPECT_FALSE(done.first().at(3).toBool());
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kBodyTooLarge);
        // Hidden files are listed too, so a partial file with a leading dot would also be found.
        // The folder is shared by both cases and stays empty through both.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// Each answer describes only itself: a length or a file name from a redirect's
// probe or from an earlier request of the same client neither caps nor names
// the file.
TEST_F(KestinHTTPDownloadTest, EachAnswerAloneSetsTheLengthAndTheName)
{
    const QByteArray content(5000, 'g');
    // The redirect carries a length of 5 and the name old.bin, both of which belong to the
    // redirect's own answer. If the 5 were kept as a cap, the 5000 bytes of the real file would be
    // refused.
    const Response redirect = Response()
                                  .withStatus(302, "Found")
                                  .withHeader("Location", at("/real.bin").toLatin1())
                                  .withHeader("Content-Length", "5")
                                  .withHeader("Content-Disposition", "attachment; filename=\"old.bin\"");

    // A good download behind a 302 whose probe announced a short length.
    m_server.enqueue(redirect);
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\n\r\n")); // the probe of the real file announces nothing
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\n\r\n" + content));
    KestinHTTP http;
    const QString target = path(QStringLiteral("real.bin"));
    ASSERT_TRUE(http.Download(at("/moved.bin"), FolderItem(target)).has_value());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kNoError);
    EXPECT_EQ(read(target), content);
    EXPECT_EQ(m_server.requests().last().target, QByteArray("/real.bin"));

    // The next request of the same client: its probe names no file, so a folder target gets none.
    m_server.enqueue(redirect);
    // No third answer follows, because the download ends after the probes for want of a name.
    m_server.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\n\r\n"));
    QTemporaryDir folder;
    EXPECT_FALSE(http.Download(at("/moved.bin"), FolderItem(folder.path() + u'/')).has_value());
    // All three values must be those of the last answer, which announced nothing. A leftover would
    // show as a length of 5 or as the name old.bin.
    EXPECT_EQ(http.Size, 0);
    EXPECT_TRUE(http.hdrContentLength.isEmpty());
    EXPECT_TRUE(http.getFileName().isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST_F(KestinHTTPDownloadTest, SavePageResultToFile)
{
    QTemporaryDir folder;
    m_server.enqueue(
        Response().withHeader("Content-Disposition", "attachment; filename=\"../x.zip\"").withBody("PK.."));
    KestinHTTP http;
    // The page is fetched first and its body stays in the client. Saving it afterwards uses that
    // body and the name the same answer offered, with "../x.zip" reduced to x.zip as for a
    // download.
    http.Get(at("/x"), 0);
    http.SavePageResultToFile(FolderItem(folder.path() + u'/'));
    EXPECT_EQ(read(folder.filePath(QStringLiteral("x.zip"))), QByteArray("PK.."));
    ASSERT_TRUE(http.GetFileLastDownloaded().has_value());
    EXPECT_EQ(http.GetFileLastDownloaded()->Name(), QStringLiteral("x.zip"));

    // No offered name: nothing written.
    m_server.enqueue(Response().withBody("PK.."));
    KestinHTTP unnamed;
    unnamed.Get(at("/y"), 0);
    unnamed.SavePageResultToFile(FolderItem(folder.path() + u'/'));
    // The folder is the one used above, so a count of 1 means x.zip is still the only file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

// A download from an independent server: Python's http.server on 127.0.0.1.
TEST_F(KestinHTTPDownloadTest, FromPythonHttpServer)
{
    QTemporaryDir served;
    // The array starts uninitialized and the loop fills every byte. Its size is 3 MiB plus 17, so
    // the last piece of the transfer is an odd one. The values change with the position (0, 3, 7,
    // 11 and so on), which makes a shifted piece visible in the comparison.
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 31) >> 3);
    {
        QFile file(served.filePath(QStringLiteral("data.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, so the real number has to be read from the server's
    // first line of output. Without -u Python would hold that line back in its buffer, as its
    // output goes to a pipe.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), served.path()});
    // A machine without python3 skips the test instead of failing it.
    if (!python.waitForStarted(5000))
        GTEST_SKIP() << "python3 is not available";
    QByteArray output;
    static const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
    QRegularExpressionMatch match;
    // Waits up to 10 seconds for the line with the port while events go on being handled. On
    // failure the output is printed, and the merged channels make Python's error text part of it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += python.readAll();
            match = portPattern.match(QString::fromLatin1(output));
            return match.hasMatch();
        },
        10000))
        << output.constData();
    const QString address = QStringLiteral("http://127.0.0.1:%1/data.bin").arg(match.captured(1));

    KestinHTTP http;
    EXPECT_TRUE(http.DownloadPing(address));
    const QString target = path(QStringLiteral("data.bin"));
    ASSERT_TRUE(http.Download(address, FolderItem(target)).has_value());
    // Size holds the length this server announced, which has to agree with the bytes that were
    // written.
    EXPECT_EQ(http.Size, content.size());
    EXPECT_EQ(read(target), content);

    // Ends the server and waits for it. When an ASSERT leaves the test earlier, the destructor of
    // QProcess kills the process instead.
    python.terminate();
    python.waitForFinished(5000);
}

TEST_F(KestinHTTPDownloadTest, PathFormCreatesAMissingFolder)
{
    m_server.enqueue(Response().withHeader("Content-Disposition", "attachment; filename=\"b.zip\""));
    m_server.enqueue(Response().withBody("b"));
    KestinHTTP http;
    // The slash at the end makes this a folder even though nothing exists there yet. The path form
    // creates it and then adds the offered name.
    const QString folder = path(QStringLiteral("fresh/"));
    const std::optional<FolderItem> file = http.Download(at("/b"), folder);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->path(), path(QStringLiteral("fresh/b.zip")));
    EXPECT_EQ(read(file->path()), QByteArray("b"));
}

// The path form catches three kinds of error: each is shown as a failure with
// the program's word for it, the address, the path and the error's reason.
// The error is raised where the download reports a refused address.
TEST(KestinHTTPDownloadPathForm, ItsThreeCaughtErrorsAreFailuresThatSayWhatFailedAndWhy)
{
    struct Case {
        const char* kind;
        QString reason;
        // An exception's type can't be kept as a plain value in the table, so each case holds a
        // function that throws its own type with the given reason.
        std::function<void(const QString&)> raise;
    };
    const Case cases[] = {
        {"Nilobjectexception3", QStringLiteral("no folder item"),
         [](const QString& why) { throw NilObjectException(why); }},
        {"Out of Bounds3", QStringLiteral("index 4 of 3"), [](const QString& why) { throw OutOfBoundsException(why); }},
        {"typemismatch3", QStringLiteral("a number where a text was"),
         [](const QString& why) { throw TypeMismatchException(why); }},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("got.bin"));
    // Port 0 is refused before anything is sent.
    const QString address = QStringLiteral("http://127.0.0.1:0/file.bin");
    // The dialog service is shared with other tests. It is reset before each case so that the
    // count of 1 holds, and once more at the end so that nothing recorded here is left for a later
    // test.
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        dialogs.reset();
        KestinHTTP http;
        // The direct connection runs the handler inside the emit, so the exception passes up
        // through the signal into Download, where it is caught. From a queued connection it would
        // come out of the event loop instead. Capturing c by reference is fine, as http ends
        // before the loop moves on.
        QObject::connect(&http, &KestinHTTP::OperationError, &http, [&c] { c.raise(c.reason); }, Qt::DirectConnection);
        EXPECT_FALSE(http.Download(address, target).has_value());
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
        // For the second case the text reads "Out of Bounds3", then on a new line "The download
        // of", the address, "into", the target and "failed: index 4 of 3".
        EXPECT_EQ(dialogs.asked.first().text, QString::fromLatin1(c.kind) + QStringLiteral("\nThe download of ") +
                                                  address + QStringLiteral(" into ") + target +
                                                  QStringLiteral(" failed: ") + c.reason);
        EXPECT_FALSE(QFile::exists(target));
    }
    dialogs.reset();
}

// Interim answers (100 Continue, 103 Early Hints) before the real one are
// skipped, for a download's probe and transfer and for a page alike; a flood
// of them is held to the bound of one header block.
TEST_F(KestinHTTPDownloadTest, InterimAnswersBeforeTheRealOneAreSkipped)
{
    const QByteArray final = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nfile bytes";
    const QByteArray kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    const QByteArray kHints = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
    const struct {
        const char* name;
        QByteArray interim;
    } cases[] = {
        {"100 Continue", kContinue}, {"103 Early Hints", kHints}, {"both, twice", (kContinue + kHints).repeated(2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default response answers every request, so the probe, the transfer and the page
        // request below all meet the same interim answers. The longest case has 4 of them, well
        // within the 8 that are accepted.
        m_server.setDefaultResponse(Response().withRaw(c.interim + final));
        KestinHTTP http;
        const QString target = path(u"interim.bin"_s);
        ASSERT_TRUE(http.Download(at("/file.bin"), FolderItem(target)).has_value())
            << http.lastErrorText().toStdString();
        EXPECT_EQ(read(target), QByteArray("file bytes"));
        http.SendRequest(u"GET"_s, at("/page"));
        EXPECT_EQ(http.GetResultCode(), 200);
        EXPECT_EQ(http.pageResultBytes(), QByteArray("file bytes"));
    }

    // Here no real answer ever comes. The client has to give up by counting, or it would read on
    // without end.
    m_server.setDefaultResponse(Response().withRaw(kContinue).followedForeverBy(kContinue));
    KestinHTTP flooded;
    flooded.SendRequest(u"GET"_s, at("/page"));
    // The server sent nothing but status 100, so 515 is a result code the client sets itself.
    EXPECT_EQ(flooded.GetResultCode(), 515);
    EXPECT_EQ(flooded.LastErrorCode(), HTTPSocket::kBadAnswer);
    EXPECT_EQ(flooded.lastErrorText(), u"the server sent more than 8 interim answers and no real one"_s);
    EXPECT_FALSE(flooded.Download(at("/file.bin"), FolderItem(path(u"flood.bin"_s))).has_value());
    EXPECT_EQ(flooded.lastErrorText(), u"the server sent more than 8 interim answers and no real one"_s);
    EXPECT_FALSE(QFile::exists(path(u"flood.bin"_s)));
}

// An answer without content says so, as a failure of a download that leaves
// no file, and for a page: 204 has no content, 304 names no other address
// (its Location is not followed) but that the copy held is still good.
TEST_F(KestinHTTPDownloadTest, AnAnswerWithoutContentSaysWhatItMeans)
{
    struct Case {
        int status;
        const char* phrase;
        QString reason;
    };
    const Case cases[] = {
        {204, "No Content", u"status 204 (no content)"_s},
        {304, "Not Modified", u"status 304 (not modified)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The probe already gets this status, so the download fails there. A 204 is in the success
        // range, yet it must not leave an empty file that looks like a finished download.
        m_server.setDefaultResponse(
            Response().withStatus(c.status, c.phrase).withHeader("Location", at("/elsewhere").toLatin1()));
        QTemporaryDir folder;
        KestinHTTP http;
        EXPECT_FALSE(http.Download(at("/file.bin"), FolderItem(folder.filePath(u"file.bin"_s))).has_value());
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kNotSuccessful);
        EXPECT_EQ(http.lastErrorText(), u"the server answered with "_s + c.reason);
        // failureReason() must give the same words as lastErrorText(), after the download here and
        // after the page request below.
        EXPECT_EQ(http.failureReason(u"server"_s, QString()), u"the server answered with "_s + c.reason);
        EXPECT_TRUE(QDir(folder.path()).isEmpty());

        KestinHTTP page;
        page.SendRequest(u"GET"_s, at("/page"));
        EXPECT_EQ(page.GetResultCode(), c.status);
        EXPECT_EQ(page.failureReason(u"server"_s, QString()), u"the server answered with "_s + c.reason);
        // The server's list goes on growing over both cases, so the check covers the download and
        // the page of every round so far.
        for (const LocalHttpServer::Request& request : m_server.requests())
            EXPECT_NE(request.target, QByteArray("/elsewhere"));
    }
}

// A download asks for no content coding and saves the answer byte for byte
// as it came, whatever coding it names (a .tar.gz served as gzip stays the
// archive); the REST request made before on the same object lends it none
// of its own headers, nor does it lend them to a later page.
TEST_F(KestinHTTPDownloadTest, ADownloadIsSavedAsItCameAndAsksForNoCoding)
{
    const QByteArray text = QByteArray("plain text line\n").repeated(200);
    // The 3200 bytes of text compress to something clearly different, so the checks below can tell
    // whether a body was unpacked.
    const QByteArray packed = LocalHttpServer::gzip(text);
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {{"notes.txt", "text/plain"}, {"module.tar.gz", "application/x-tar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = [&] {
            return Response()
                .withHeader("Content-Type", c.type)
                .withHeader("Content-Encoding", "gzip")
                .withBody(packed);
        };
        // The four answers are used in this order: the REST request, the download's probe, its
        // transfer and the page.
        m_server.enqueue(Response().withBody("{}"));
        m_server.enqueue(answer());
        m_server.enqueue(answer());
        m_server.enqueue(answer());
        KestinHTTP http;
        http.SubmitRestRequest(QStringLiteral("POST"), at("/api"), QStringLiteral("{}"), QStringLiteral("json"));
        // Taken after the REST request, so before - 1 is the index of that request and the three
        // after it start at before. In the first round the value is 1, in the second 5.
        const qsizetype before = m_server.requestCount();
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(http.Download(at("/file"), FolderItem(file)).has_value()) << http.lastErrorText().toStdString();
        EXPECT_EQ(read(file), packed);
        // The page gets the same packed bytes as the download but gives them unpacked. Decoding is
        // left out for downloads alone.
        EXPECT_EQ(http.Get(at("/page"), 0), text);
        const QList<LocalHttpServer::Request> requests = m_server.requests();
        ASSERT_EQ(requests.size(), before + 3);
        EXPECT_EQ(requests.at(before - 1).header("Accept-Encoding"), QByteArray("gzip"));
        // The download's probe and request ask for the file in no coding (no
        // header would take any); the page after them asks nothing of its own.
        for (qsizetype i = before; i < requests.size(); ++i) {
            SCOPED_TRACE(requests.at(i).method.toStdString() + " " + requests.at(i).target.toStdString());
            // The probe and the transfer share this target, so both are held to the identity
            // coding.
            const bool download = requests.at(i).target == "/file";
            EXPECT_EQ(requests.at(i).hasHeader("Accept-Encoding"), download);
            if (download)
                EXPECT_EQ(requests.at(i).header("Accept-Encoding"), QByteArray("identity"));
            // The POST had a body and asked for JSON. Either header on a later request would be a
            // leftover from it.
            for (const char* header : {"Content-Length", "Accept"})
                EXPECT_FALSE(requests.at(i).hasHeader(header)) << header;
        }
    }
}
