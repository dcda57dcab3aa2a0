#include "vault/VaultStorageAPI.h"

#include "vault/StorageStandIn.h"
#include "platform/ServiceAddresses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingProgressBar.h"
#include "support/ScriptedDialogService.h"
#include "support/SlowReadingServer.h"
#include "support/TempRoot.h"
#include "TestPaths.h"
#include "web/HTTPSocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// Deterministic content of any size.
QByteArray generated(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    // The start value must not be zero: the shift and xor steps map 0 to 0, and the content would
    // be one repeated byte. Since it is fixed, equal sizes give equal bytes, and so the same key
    // from run to run.
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xFF);
    }
    return out;
}

class VaultStorageAPITest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::FileStorage, storage.base(u"a"_s));
        ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, storage.base(u"b"_s));
        // Set anew before each test of this fixture, so that a test which changes it, as the slow
        // upload does with 30, does not hand its value to the next.
        App::kestinPreferences().NetworkGlobalTimeout(5);
    }
    void TearDown() override
    {
        // The overrides are set through static calls and would outlast the test, while the storage
        // they point at ends with the fixture object. The dialog record is shared in the same way:
        // left full, it would upset tests that expect exactly one question.
        ServiceAddresses::clearOverrides();
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    FolderItem file(const QString& name, const QByteArray& content) { return FolderItem(writeFile(name, content)); }

    test::StorageStandIn storage;
};

TEST(VaultStorageAPIPlan, SegmentSizesAndCounts)
{
    struct Case {
        qint64 size;
        qint64 segment;
        qint64 count;
    };
    // The count is the size divided by the segment size, rounded up: 3145727 / 2097152 is 1.5, so
    // 2, and 2000000000 / 10485760 is 190.7, so 191. An exact multiple gets no extra segment
    // (209715200 gives 100), and an empty file has none. The segment size grows from 2 MiB to 10
    // MiB somewhere between 209715201 and 1048576000 bytes; the table leaves the exact point open.
    const Case cases[] = {
        {0, 2097152, 0},
        {3145727, 2097152, 2},
        {3145728, 2097152, 2},
        {209715200, 2097152, 100},
        {209715201, 2097152, 101},
        {1048576000, 10485760, 100},
        {2000000000, 10485760, 191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const qint64 segment = VaultStorageAPI::segmentSizeFor(c.size);
        EXPECT_EQ(segment, c.segment);
        EXPECT_EQ(VaultStorageAPI::segmentCount(c.size, segment), c.count);
    }
    EXPECT_EQ(209715201 - 100 * qint64(2097152), 1);  // the 101st segment holds one byte
}

TEST_F(VaultStorageAPITest, ExistenceWalkAsksEachBaseOnce)
{
    VaultStorageAPI plain;
    EXPECT_FALSE(plain.FileExists(u"AB"_s));
    EXPECT_EQ(storage.log(), (QStringList{u"GET /a/file/AB/Exists/"_s, u"GET /b/file/AB/Exists/"_s}));
    EXPECT_TRUE(plain.CurrentStorageAPIBaseURL.isEmpty());

    // The preferred mirror is base b in capitals, with the scheme put back to lower case. It is
    // asked first, spelled as in the preference (/B/), then a. The second storage address differs
    // from the mirror in case alone and is not asked again: two requests, not three.
    App::kestinPreferences().PackagePreferredMirror(storage.base(u"b"_s).toUpper().replace(u"HTTP://"_s, u"http://"_s));
    VaultStorageAPI mirrored;
    EXPECT_FALSE(mirrored.FileExists(u"CD"_s));
    EXPECT_EQ(storage.log().mid(2), (QStringList{u"GET /B/file/CD/Exists/"_s, u"GET /a/file/CD/Exists/"_s}));

    // With m as the mirror there are three distinct bases, and the content is stored under b
    // alone. The base remembered afterwards is the one that holds the key, not the preferred one.
    App::kestinPreferences().PackagePreferredMirror(storage.base(u"m"_s));
    const QByteArray content = "held by the second server";
    storage.put(u"b"_s, content);
    VaultStorageAPI third;
    EXPECT_TRUE(third.FileExists(test::StorageStandIn::keyOf(content)));
    EXPECT_EQ(third.CurrentStorageAPIBaseURL, storage.base(u"b"_s));
}

TEST_F(VaultStorageAPITest, ExistenceAnswersNeedStatus200)
{
    LocalHttpServer scripted;
    // Both addresses lead to one server, so a walk over the bases is a single request and each
    // queued answer serves one call. Each enqueue therefore has to stay paired with the call after
    // it.
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, scripted.url(u"/"_s).toString());
    ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, scripted.url(u"/"_s).toString());
    // The body says TRUE but the status is 404, so the file counts as missing: the body has no say
    // without status 200.
    scripted.enqueue(LocalHttpServer::Response().withStatus(404, "Not Found").withBody(R"({"results":{"Exists":"TRUE"}})"));
    VaultStorageAPI api;
    EXPECT_FALSE(api.FileExists(u"AB"_s));
    scripted.enqueue(LocalHttpServer::Response().withBody(R"({"results":{"Exists":"true"}})"));
    EXPECT_TRUE(api.FileExists(u"AB"_s));
    scripted.enqueue(LocalHttpServer::Response().withBody("not json"));
    EXPECT_FALSE(api.FileExists(u"AB"_s));
    scripted.enqueue(LocalHttpServer::Response().withBody(R"({"results":{"Version":"2.0"}})"));
    EXPECT_EQ(api.Version(), u"2.0"_s);
    scripted.enqueue(LocalHttpServer::Response().withBody(R"({"results":[]})"));
    EXPECT_EQ(api.Version(), u""_s);
    const QList<LocalHttpServer::Request> requests = scripted.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().header("User-Agent"), "Wyrmgate ( Riror Client v0.15.15 compatible )");
}

// A check answered with an object that lacks its answer (an error object sent
// with 200) is told as such, not as a storage that lacks the file.
TEST_F(VaultStorageAPITest, AnExistenceAnswerWithoutItsResultIsToldAsSuch)
{
    LocalHttpServer scripted;
    const QString base = scripted.url(u"/"_s).toString();
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, base);
    ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, base);
    struct Case {
        QByteArray body;
        QString reason;
    };
    // The first body is a plain no; the others do not answer the question at all. FileExists
    // returns false for the whole table, so the reason in lastFailure is what tells the two
    // situations apart.
    const Case cases[] = {
        {R"({"results":{"Exists":"FALSE"}})", u"the service does not hold the file"_s},
        {R"({"error":"database unavailable"})", u"the service answered with something that is not an answer to the check"_s},
        {R"({"results":{}})", u"the service answered with something that is not an answer to the check"_s},
        {"not json", u"the service answered with something that is not an answer to the check"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        scripted.setDefaultResponse(LocalHttpServer::Response().withBody(c.body));
        VaultStorageAPI api;
        EXPECT_FALSE(api.FileExists(u"AB"_s));
        EXPECT_TRUE(api.lastFailure().startsWith(base + u": "_s + c.reason)) << api.lastFailure().toStdString();
    }
}

TEST_F(VaultStorageAPITest, SmallFileGoesWholeThenInSegmentsWhenStillMissing)
{
    const QByteArray content = generated(3145727);
    const FolderItem f = file(u"small.bin"_s, content);
    storage.refuseWholeUploads();
    VaultStorageAPI api;
    api.UploadSegmented(f);
    const QString key = test::StorageStandIn::keyOf(content);
    EXPECT_EQ(storage.log(u"PUT"_s),
              (QStringList{u"PUT /a/file/"_s + key + u"/"_s, u"PUT /a/file/"_s + key + u"/2/2097152/1/"_s,
                           u"PUT /a/file/"_s + key + u"/2/2097152/2/"_s}));
    EXPECT_EQ(storage.segmentSizes, (QList<qsizetype>{2097152, 1048575}));
    EXPECT_TRUE(storage.holds(u"a"_s, key));
}

TEST_F(VaultStorageAPITest, ThreeMebibytesAreNeverSentWhole)
{
    // One byte more than in the test before, and the whole upload is skipped: the two PUT entries
    // are the segments of 2097152 and 1048576 bytes. The join is a GET that names the count and
    // the segment size.
    const QByteArray content = generated(3145728);
    const FolderItem f = file(u"three.bin"_s, content);
    VaultStorageAPI api;
    api.UploadSegmented(f);
    const QString key = test::StorageStandIn::keyOf(content);
    EXPECT_EQ(storage.log(u"PUT"_s).size(), 2);
    EXPECT_EQ(storage.segmentSizes, (QList<qsizetype>{2097152, 1048576}));
    EXPECT_TRUE(storage.log().contains(u"GET /a/file/"_s + key + u"/2/2097152/JOIN"_s));
    EXPECT_EQ(storage.content(u"a"_s, key), content);
}

TEST_F(VaultStorageAPITest, EmptyFileJoinsZeroSegments)
{
    const FolderItem f = file(u"empty.bin"_s, QByteArray());
    // With the whole upload not kept, the empty file takes the segment path with a count of 0. The
    // one PUT is the whole upload; no segment follows, yet the join is still asked for.
    storage.refuseWholeUploads();
    VaultStorageAPI api;
    api.UploadSegmented(f);
    const QString key = test::StorageStandIn::keyOf(QByteArray());
    EXPECT_EQ(storage.log(u"PUT"_s), QStringList{u"PUT /a/file/"_s + key + u"/"_s});
    EXPECT_TRUE(storage.log().contains(u"GET /a/file/"_s + key + u"/0/2097152/JOIN"_s));
}

TEST_F(VaultStorageAPITest, FiveMebibytesJoinToTheSameKeyWithProgress)
{
    const QByteArray content = generated(5 * 1048576);
    const FolderItem f = file(u"five.bin"_s, content);
    RecordingProgressBar bar;
    VaultStorageAPI api;
    api.setProgessBar(&bar);
    api.UploadSegmented(f);
    const QString key = test::StorageStandIn::keyOf(content);
    EXPECT_EQ(VaultStorageAPI::keyOf(f), key);
    EXPECT_EQ(storage.content(u"a"_s, key), content);
    // 5242880 / 2097152 is 2.5, so there are 3 segments and the maximum is 3. The values count
    // from 0 and end at 2; the bar is then hidden, not filled. Showing and hiding are the two
    // visibility changes.
    EXPECT_EQ(bar.maximum(), 3);
    EXPECT_EQ(bar.values, (QList<qint64>{0, 1, 2}));
    EXPECT_FALSE(bar.visible);
    EXPECT_EQ(bar.visibilityChanges, 2);

    // A second run finds the file held and sends nothing.
    const qsizetype before = storage.log(u"PUT"_s).size();
    api.UploadSegmented(f);
    EXPECT_EQ(storage.log(u"PUT"_s).size(), before);
}

TEST_F(VaultStorageAPITest, FailedSegmentTriesSevenTimesAndStopsTheJoin)
{
    const QByteArray content = generated(3 * 2097152);
    const FolderItem f = file(u"fail.bin"_s, content);
    // 100 failures are more than a segment's tries, so segment 2 fails for good: one first try and
    // six retries make 7. Segment 3 is still sent once after it, but no join is asked for while a
    // segment is missing.
    storage.failSegment(2, 100);
    VaultStorageAPI api;
    api.UploadSegmented(f);
    const QString key = test::StorageStandIn::keyOf(content);
    const QString prefix = u"PUT /a/file/"_s + key + u"/3/2097152/"_s;
    const QStringList puts = storage.log(u"PUT"_s);
    EXPECT_EQ(puts.count(prefix + u"1/"_s), 1);
    EXPECT_EQ(puts.count(prefix + u"2/"_s), 7);
    EXPECT_EQ(puts.count(prefix + u"3/"_s), 1);
    EXPECT_TRUE(storage.joins.isEmpty());
    EXPECT_FALSE(storage.holds(u"a"_s, key));
    // The user learns which segment stopped the upload, and why.
    EXPECT_EQ(api.uploadFailure(), u"The upload of \"fail.bin\" to "_s + storage.base(u"a"_s) +
                                       u" stopped at segment 2 of 3, after 7 tries: the service answered with status 500."_s);

    // A segment that recovers within its attempts lets the join go.
    storage.failSegment(2, 3);
    // Three failures and a fourth try that succeeds stay within the seven. The same api object
    // runs again, so the failure text of the first run has to be gone after this one.
    api.UploadSegmented(f);
    EXPECT_EQ(storage.joins.size(), 1);
    EXPECT_TRUE(storage.holds(u"a"_s, key));
    EXPECT_EQ(api.uploadFailure(), QString());
}

// Segments sent above the rate floor are never cut for their time: 3 MiB at
// a steady 8 KiB/s take some 390 s, each 2 MiB segment some 260 s, far past
// the minute an exchange is told by default, and the upload ends in its join.
// Time runs scaled 1/120.
TEST_F(VaultStorageAPITest, AnUploadAboveTheRateFloorFinishes)
{
    // The server takes the 3 MiB in 192 portions of 16 KiB, 17 ms apart: 3.26 s of real time,
    // which stands for 3.26 * 120 = 392 s. A 2 MiB segment is 128 portions, or 261 s.
    const HTTPSocket::ScaledBounds scaled(1.0 / 120);
    App::kestinPreferences().NetworkGlobalTimeout(30);
    const auto answer = [](const SlowReadingServer::Request& r) -> QByteArray {
        const QByteArray body = r.target.endsWith("/Exists/") ? R"({"results":{"Exists":"FALSE"}})"
                              : r.target.endsWith("/JOIN")    ? R"({"results":{"Joined":"TRUE"}})"
                                                              : "{}";
        return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // 16 KiB every 17 ms: 8 KiB/s scaled.
    SlowReadingServer slow(16 * 1024, 17, answer);
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, slow.url(u"/a/"_s));
    ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, slow.url(u"/a/"_s));
    const QByteArray content = generated(3145728);
    const FolderItem f = file(u"slow.bin"_s, content);
    VaultStorageAPI api;
    api.UploadSegmented(f);
    EXPECT_EQ(api.uploadFailure(), QString());
    const QString key = test::StorageStandIn::keyOf(content);
    QStringList puts;
    qint64 sent = 0;
    for (const SlowReadingServer::Request& r : slow.requests()) {
        if (r.method == "PUT") {
            puts.append(QString::fromLatin1(r.target));
            sent += r.bodyBytes;
        }
    }
    // Each segment appears once: one that was cut for its time and tried again would show up here
    // as a second entry.
    EXPECT_EQ(puts, (QStringList{u"/a/file/"_s + key + u"/2/2097152/1/"_s, u"/a/file/"_s + key + u"/2/2097152/2/"_s}));
    EXPECT_GT(sent, content.size());  // every byte, in its multipart frame
    ASSERT_FALSE(slow.requests().isEmpty());
    EXPECT_EQ(slow.requests().constLast().target, (u"/a/file/"_s + key + u"/2/2097152/JOIN"_s).toLatin1());
}

TEST_F(VaultStorageAPITest, MoreThanFiftyRetriesLeaveOneAttemptPerSegment)
{
    const QByteArray content = generated(10 * 2097152);
    const FolderItem f = file(u"many.bin"_s, content);
    // Retries are counted over the whole upload. Segments 1 to 8 use 6 retries each, 48 together;
    // segment 9 uses 3 more, which makes 51, past 50, and ends its tries at 4. Segment 10 then
    // gets its first try and no retry.
    for (int n = 1; n <= 10; ++n)
        storage.failSegment(n, 100);
    VaultStorageAPI api;
    api.UploadSegmented(f);
    const QString prefix = u"PUT /a/file/"_s + test::StorageStandIn::keyOf(content) + u"/10/2097152/"_s;
    const QStringList puts = storage.log(u"PUT"_s);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(puts.count(prefix + QString::number(n) + u'/'), 7) << n;
    EXPECT_EQ(puts.count(prefix + u"9/"_s), 4);
    EXPECT_EQ(puts.count(prefix + u"10/"_s), 1);
    EXPECT_TRUE(storage.joins.isEmpty());
}

TEST_F(VaultStorageAPITest, SingleStepsAndTheJoinMessage)
{
    const QByteArray content = generated(3145728);
    const FolderItem f = file(u"steps.bin"_s, content);
    VaultStorageAPI api;
    // The file has two segments, so number 3 lies outside the range and nothing is sent. The steps
    // are called here one by one, without UploadSegmented around them.
    api.UploadSegment(f, 3, 2097152);
    EXPECT_TRUE(storage.log(u"PUT"_s).isEmpty());
    api.UploadSegment(f, 1, 2097152);
    api.UploadSegment(f, 2, 2097152);
    EXPECT_EQ(storage.log(u"PUT"_s).size(), 2);
    api.UploadSegmentJoin(f, 2097152);
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.first().text, uR"({"results":{"Joined":"TRUE"}})"_s);
    // The storage holds the file since the first join, so asking again shows no message and the
    // number of dialogs stays at 1.
    api.UploadSegmentJoin(f, 2097152);
    EXPECT_EQ(ScriptedDialogService::installed().asked.size(), 1);
}

// The join's answer is shown as it came only when it is the service's own;
// a status other than 2xx, a web page or no answer is a failure (warning
// icon) that names the file, the address and why, without the page's markup.
TEST_F(VaultStorageAPITest, AJoinThatFailedSaysWhyWithoutThePagesMarkup)
{
    const QByteArray errorPage = "<!DOCTYPE html><html><head><title>502 Bad Gateway</title><style>h1{color:red}</style>"
                                 "</head><body><h1>Bad Gateway</h1><p>The proxy got no answer.</p></body></html>";
    struct Case {
        const char* name;
        LocalHttpServer::Response answer;
        QString shown;  ///< after "could not be joined at ADDRESS: "; empty: the answer as it came
        bool failure;
    };
    // The part in brackets comes from the body: a page's title if it has one, otherwise its text
    // with tags dropped, entities decoded and line breaks folded into spaces. A refusal that is no
    // page is quoted as it came, and an empty body leaves the status alone. Status 200 is not
    // enough: the sign-in page has it and still counts as a failure.
    const Case cases[] = {
        {"the service's answer", LocalHttpServer::Response().withBody(R"({"results":{"Joined":"TRUE"}})"),
         uR"({"results":{"Joined":"TRUE"}})"_s, false},
        {"an error page", LocalHttpServer::Response().withStatus(502, "Bad Gateway").withHeader("Content-Type", "text/html").withBody(errorPage),
         u"the service answered with status 502 (502 Bad Gateway)"_s, true},
        {"a page without a title", LocalHttpServer::Response().withStatus(500, "Internal Server Error").withBody("<html><body><p>Join &lt;failed&gt;:\n  no segments</p></body></html>"),
         u"the service answered with status 500 (Join <failed>: no segments)"_s, true},
        {"a sign-in page with status 200", LocalHttpServer::Response().withHeader("Content-Type", "text/html; charset=utf-8").withBody("<html><head><title>Sign in</title></head><body>...</body></html>"),
         u"the service answered with a web page (Sign in)"_s, true},
        {"the service's refusal", LocalHttpServer::Response().withStatus(404, "Not Found").withBody(R"({"error":"no segments"})"),
         uR"(the service answered with status 404 ({"error":"no segments"}))"_s, true},
        {"a status without a body", LocalHttpServer::Response().withStatus(503, "Service Unavailable"),
         u"the service answered with status 503"_s, true},
    };
    LocalHttpServer scripted;
    // One server for both addresses, so the existence check uses up one queued answer and the next
    // one is left for the join.
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, scripted.url(u"/"_s).toString());
    ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, scripted.url(u"/"_s).toString());
    const QByteArray content = generated(3145728);
    const FolderItem f = file(u"joined.bin"_s, content);
    const QString address = scripted.url(u"/"_s).toString() + u"file/"_s + test::StorageStandIn::keyOf(content) +
                            u"/2/2097152/JOIN"_s;
    auto& dialogs = ScriptedDialogService::installed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.reset();
        scripted.enqueue(LocalHttpServer::Response().withStatus(404, "Not Found"));  // not held yet
        scripted.enqueue(c.answer);
        VaultStorageAPI api;
        api.UploadSegmentJoin(f, 2097152);
        ASSERT_EQ(dialogs.asked.size(), 1);
        const ScriptedDialogService::Question& told = dialogs.asked.first();
        EXPECT_EQ(told.icon, c.failure ? DialogIcon::Caution : DialogIcon::Note);
        EXPECT_EQ(told.text, c.failure ? u"The segments of "_s + f.path() + u" could not be joined at "_s + address +
                                             u": "_s + c.shown
                                       : c.shown);
    }
    {
        SCOPED_TRACE("no answer");
        dialogs.reset();
        scripted.enqueue(LocalHttpServer::Response().withStatus(404, "Not Found"));
        scripted.enqueue(LocalHttpServer::Response().dropped());
        VaultStorageAPI api;
        api.UploadSegmentJoin(f, 2097152);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
        const QString prefix = u"The segments of "_s + f.path() + u" could not be joined at "_s + address + u": "_s;
        EXPECT_TRUE(dialogs.asked.first().text.startsWith(prefix)) << dialogs.asked.first().text.toStdString();
        EXPECT_GT(dialogs.asked.first().text.size(), prefix.size() + 5) << "a reason follows";
    }
}

TEST_F(VaultStorageAPITest, DownloadFetchesFromTheBaseThatHoldsTheKey)
{
    const QByteArray content = generated(70000);
    storage.put(u"b"_s, content, u"castle.hak"_s);
    const QString key = test::StorageStandIn::keyOf(content);
    const FolderItem folder(writeFile(u"pkg/.keep"_s, {}));
    const FolderItem pkg = folder.Parent();

    VaultStorageAPI api;
    // No name is given, so the file takes the one the storage has for it. The key goes into the
    // address in the case it was passed in.
    const std::optional<FolderItem> named = api.Download(key.toLower(), pkg, QString(), content.size());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Name(), u"castle.hak"_s);
    EXPECT_EQ(readFile(named->path()), content);
    EXPECT_TRUE(storage.log(u"GET"_s).contains(u"GET /b/file/"_s + key.toLower() + u"/"_s));

    // The target is a file that does not exist yet in a folder that does: its own name wins over
    // the given x. A limit of 0 sets no limit, as the 70000 bytes are accepted.
    const std::optional<FolderItem> asFile = api.Download(key, FolderItem(root() + u"pkg/other.hak"_s), u"x"_s, 0);
    ASSERT_TRUE(asFile);
    EXPECT_EQ(asFile->Name(), u"other.hak"_s);
    EXPECT_FALSE(api.Download(key, FolderItem(root() + u"missing/deeper/"_s), u"a.hak"_s, 0));
    EXPECT_FALSE(api.Download(u"0000"_s, pkg, u"a.hak"_s, 0));
    EXPECT_EQ(QDir(pkg.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // .keep, castle.hak, other.hak
}

TEST_F(VaultStorageAPITest, DownloadRefusesUnsafeNamesAndWrongContent)
{
    const FolderItem pkg = FolderItem(writeFile(u"pkg/.keep"_s, {})).Parent();
    // The names come from the storage and Download is given none, so it has to judge what it
    // receives: a parent step, a separator or a colon ends in no result. The contents differ so
    // that each name has its own key.
    for (const QString& name : {u".."_s, u"a/b"_s, u":"_s, u"c:d"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray content = name.toUtf8() + " content";
        storage.put(u"a"_s, content, name);
        VaultStorageAPI api;
        EXPECT_FALSE(api.Download(test::StorageStandIn::keyOf(content), pkg, QString(), content.size()));
    }
    EXPECT_FALSE(QFile::exists(root() + u"b"_s));
    EXPECT_EQ(QDir(pkg.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

    // The service sends content whose SHA-1 is not the key: the file already there stays.
    const QString key = test::StorageStandIn::keyOf("the real content");
    // putAs files the bytes under a key that is not their SHA-1. The limit passed below is 0, so
    // the size cannot be what refuses them.
    storage.putAs(u"a"_s, key, "damaged content");
    writeFile(u"pkg/castle.hak"_s, "older copy");
    VaultStorageAPI api;
    EXPECT_FALSE(api.Download(key, pkg, u"castle.hak"_s, 0));
    // The new bytes have to be checked before they replace anything. The count of 2, for .keep and
    // castle.hak, shows that no partial file stays behind either.
    EXPECT_EQ(readFile(root() + u"pkg/castle.hak"_s), "older copy");
    EXPECT_EQ(QDir(pkg.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(VaultStorageAPITest, DownloadStopsAtItsSizeLimitWithNothingWritten)
{
    const FolderItem pkg = FolderItem(writeFile(u"pkg/.keep"_s, {})).Parent();
    const auto written = [&] { return QDir(pkg.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QByteArray content = generated(70000);
    storage.put(u"a"_s, content, u"castle.hak"_s);
    const QString key = test::StorageStandIn::keyOf(content);
    VaultStorageAPI api;
    // A record that says the file is smaller than what the service sends.
    EXPECT_FALSE(api.Download(key, pkg, QString(), 69999));
    EXPECT_EQ(written(), QStringList{u".keep"_s});
    // The limit is inclusive: 69999 refuses the 70000 bytes, 70000 takes them.
    ASSERT_TRUE(api.Download(key, pkg, QString(), 70000));
    EXPECT_EQ(readFile(root() + u"pkg/castle.hak"_s), content);

    // A service that holds the key and answers its file without end.
    LocalHttpServer endless;
    // The transfer carries no Content-Length, so its size cannot be judged from the header and
    // Download has to count what arrives. With blocks of 16384 bytes and a limit of 65536, the
    // fifth block is the first to go past it.
    endless.setHandler([](const LocalHttpServer::Request& r) {
        if (r.target.endsWith("/Exists/"))
            return LocalHttpServer::Response().withBody(R"({"results":{"Exists":"TRUE"}})");
        return LocalHttpServer::Response()
            .withRaw("HTTP/1.1 200 OK\r\n\r\n")
            .followedForeverBy(QByteArray(16 * 1024, 'x'));
    });
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, endless.url(u"/"_s).toString());
    VaultStorageAPI fromEndless;
    EXPECT_FALSE(fromEndless.Download(key, pkg, u"endless.hak"_s, 64 * 1024));
    EXPECT_EQ(written(), (QStringList{u".keep"_s, u"castle.hak"_s}));
    // More than one request means that the check was passed and the transfer was asked for, so the
    // refusal comes from the transfer.
    EXPECT_GT(endless.requestCount(), 1);
}

TEST_F(VaultStorageAPITest, RealArchiveKeysMatchTheSystemTool)
{
    const QString path = QStringLiteral(WG_REALDATA_DIR "/erf/nwn2_NWNX4Demo.mod");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no real data";
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray content = in.readAll();
    // Pins the archive the test was written for. At this size, below 3145728 bytes, it goes up
    // whole, hence the single PUT expected further down.
    ASSERT_EQ(content.size(), 369689);
    const FolderItem f(path);
    EXPECT_EQ(VaultStorageAPI::keyOf(f), test::StorageStandIn::keyOf(content));
    VaultStorageAPI api;
    api.UploadSegmented(f);
    EXPECT_EQ(storage.log(u"PUT"_s).size(), 1);
    EXPECT_TRUE(storage.holds(u"a"_s, VaultStorageAPI::keyOf(f)));
}

} // namespace
} // namespace wg
