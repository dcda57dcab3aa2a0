#include "vault/ProjectDownload.h"

#include "web/PythonPeer.h"
#include "vault/StorageStandIn.h"
#include "TestPaths.h"
#include "platform/ServiceAddresses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/PartWay.h"
#include "support/SlowReadingServer.h"
#include "support/TempRoot.h"
#include "web/HTTPSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// A source that runs late: its probe announces the whole record, its
// transfer sends 90 % of it at the given pace and then closes.
LocalHttpServer::Response closingAtNinetyPercent(const LocalHttpServer::Request& r, const QByteArray& content,
                                                 qsizetype bytesPerTick, int msPerTick)
{
    const QByteArray length = QByteArray::number(content.size());
    if (r.method == "HEAD")
        return LocalHttpServer::Response().withHeader("Content-Length", length);
    // The head names the full length while the body stops at nine tenths: of 204800 bytes 184320
    // are sent. That difference is what lets the receiver tell this close from a finished file.
    return LocalHttpServer::Response()
        .withRaw("HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\n\r\n" + content.left(content.size() * 9 / 10))
        .paced(bytesPerTick, msPerTick);
}

class ProjectDownloadFilesTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::FileStorage, storage.base(u"a"_s));
        ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, storage.base(u"b"_s));
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, u"http://oldvault.example.test/"_s);
        // Web addresses by path: "/ok/NAME" gives NAME's bytes, "/missing" 404, "/empty" an empty body.
        web.setHandler([](const LocalHttpServer::Request& r) {
            const QByteArray path = r.target;
            // The four characters of "/ok/" are cut off, so "/ok/castle.hak" answers "web copy of
            // castle.hak". Tests compare with that text to see which source a file came from.
            if (path.startsWith("/ok/"))
                return LocalHttpServer::Response().withBody("web copy of " + path.mid(4));
            if (path == "/empty")
                return LocalHttpServer::Response();
            // A slow source: "/slow/" answers its probe at once and then
            // trickles the body (one byte every 2 s at the tests' time scale),
            // "/slowhead/" trickles everything, its head and its JSON too.
            if (path.startsWith("/slow/"))
                return r.method == "HEAD" ? LocalHttpServer::Response().withHeader("Content-Length", "1000")
                                          : LocalHttpServer::Response().withBody(QByteArray(1000, 's')).trickledAfterHeaders(33);
            // Makes no exception for HEAD, unlike "/slow/": here the probe itself is already late,
            // which runs into a different time limit than a slow body.
            if (path.startsWith("/slowhead/"))
                return LocalHttpServer::Response().withBody(QByteArray(1000, 's')).trickled(33);
            return LocalHttpServer::Response().withStatus(404, "Not Found");
        });
    }
    void TearDown() override
    {
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    [[nodiscard]] QString package() const { return root() + u"Application/PackageContents/"_s; }
    [[nodiscard]] QString address(const char* path) const { return web.url(QString::fromLatin1(path)).toString(); }
    [[nodiscard]] QStringList webLog() const
    {
        QStringList out;
        for (const LocalHttpServer::Request& r : web.requests())
            out.append(QString::fromLatin1(r.method + ' ' + r.target));
        return out;
    }

    // googletest builds a new fixture object for each test, so request logs and stored copies
    // start empty and counts can be compared with fixed numbers.
    test::StorageStandIn storage;
    LocalHttpServer web;
};

TEST_F(ProjectDownloadFilesTest, NoNameOrNoAddressGivesNoneWithoutRequests)
{
    // The address and the SHA-1 are both present, so only the name can cause the refusal.
    // "files/.." shows that the part after the folder is what counts.
    for (const QString& name : {QString(), u".."_s, u"files/.."_s}) {
        ProjectDownload d;
        d.setName(name);
        d.setOtherURL(address("/ok/x"));
        d.setSHA1(u"AB"_s);
        EXPECT_FALSE(d.DownloadFile(true)) << name.toStdString();
        EXPECT_FALSE(d.getDownloadedFile());
    }
    // The opposite case: the name is usable, but there is neither an address nor a SHA-1, so no
    // source is left to ask.
    ProjectDownload bare;
    bare.setName(u"castle.hak"_s);
    EXPECT_FALSE(bare.DownloadFile(false));
    EXPECT_EQ(web.requestCount(), 0);
    EXPECT_TRUE(storage.log().isEmpty());
    EXPECT_FALSE(QFile::exists(root() + u"Application/castle.hak"_s));
}

TEST_F(ProjectDownloadFilesTest, AddressesAreTriedInOrderThroughATemporaryFile)
{
    ProjectDownload d;
    // The folder part of the name does not reach the disk: "files/castle.hak" is expected as
    // castle.hak directly in the package folder.
    d.setName(u"files/castle.hak"_s);
    d.setOtherURL(address("/missing"));
    d.setVaultURL(address("/ok/castle.hak"));
    d.setNexusURL(address("/ok/never"));
    const std::optional<FolderItem> file = d.DownloadFile(true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path(), package() + u"castle.hak"_s);
    EXPECT_EQ(readFile(file->path()), "web copy of castle.hak");
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak.tmp"_s));
    // The first address that delivers ends the chain. The log holds probes as well as GETs, so
    // this also shows that the third address was not even probed.
    for (const QString& line : webLog())
        EXPECT_FALSE(line.contains(u"never"_s)) << line.toStdString();
    EXPECT_EQ(webLog().first(), u"HEAD /missing"_s);
    EXPECT_EQ(d.getDownloadedFile()->path(), package() + u"castle.hak"_s);
}

TEST_F(ProjectDownloadFilesTest, FailedAddressesLeaveTheExistingFile)
{
    writeFile(u"Application/PackageContents/castle.hak"_s, "local copy");
    ProjectDownload d;
    d.setName(u"castle.hak"_s);
    // An empty answer is a failed source just like the 404. Taken as a file, it would replace the
    // local copy with nothing.
    d.setOtherURL(address("/empty"));
    d.setVaultURL(address("/missing"));
    EXPECT_FALSE(d.DownloadFile(true));
    EXPECT_EQ(readFile(package() + u"castle.hak"_s), "local copy");

    // The same record is used again: a failed run leaves it fit for another one, and only now,
    // with a source that delivers, is the local copy replaced.
    d.setNexusURL(address("/ok/castle.hak"));
    ASSERT_TRUE(d.DownloadFile(true));
    EXPECT_EQ(readFile(package() + u"castle.hak"_s), "web copy of castle.hak");
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak.tmp"_s));
}

// A file that came but cannot take the package's place (a folder of that
// name stands there) is no download: the user is told why, and what stood
// there is kept.
TEST_F(ProjectDownloadFilesTest, AFileThatCannotBeKeptIsNoDownload)
{
    writeFile(u"Application/PackageContents/castle.hak/mine.txt"_s, "mine");
    ProjectDownload d;
    d.setName(u"castle.hak"_s);
    d.setOtherURL(address("/ok/castle.hak"));
    EXPECT_FALSE(d.DownloadFile(true));
    EXPECT_TRUE(d.lastFailure().contains(u": the file that came could not be kept as \"castle.hak\": "_s))
        << d.lastFailure().toStdString();
    EXPECT_EQ(readFile(package() + u"castle.hak/mine.txt"_s), "mine");
    // The transfer itself succeeded here, so the temporary file was complete; it has to be removed
    // on this path too, not only after a broken transfer.
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak.tmp"_s));
}

TEST_F(ProjectDownloadFilesTest, FileStorageIsTheLastResort)
{
    const QByteArray content = "stored by key";
    // Only server "b" holds the content, and under another file name. The storage is asked by
    // SHA-1, so the stored name does not matter, and the file is saved under the record's own
    // name.
    storage.put(u"b"_s, content, u"other name.hak"_s);
    ProjectDownload d;
    d.setName(u"castle.hak"_s);
    d.setOtherURL(address("/missing"));
    d.setSHA1(test::StorageStandIn::keyOf(content).toLower());
    const std::optional<FolderItem> file = d.DownloadFile(true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path(), package() + u"castle.hak"_s);
    EXPECT_EQ(readFile(file->path()), content);
}

// A source that is merely slow gives way to the next one: the record's other
// address, then its vault address, then the file storage, whose preferred
// mirror in turn gives way to the next server. When none gives the file,
// each source's reason is kept for the window.
TEST_F(ProjectDownloadFilesTest, ASlowSourceNeverHidesTheNextOne)
{
    // One real second counts as 60 s of the transfer limits, so a 15 s deadline passes in a
    // quarter of a second. The fixture's 33 ms per byte become about 2 s at this scale. The object
    // has to live until the last transfer of the test has ended.
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    const QByteArray stored = "the castle from the storage";
    storage.put(u"b"_s, stored);
    // Inside this test the name now means these bytes, not the fixture's server; address() is a
    // member function and still reaches the server.
    const QByteArray web = "web copy of castle.hak";
    struct Case {
        const char* name;
        const char* other;
        const char* vault;
        const char* mirror; ///< the preferred storage mirror; none when empty
        QByteArray expected;
    };
    const Case cases[] = {
        {"a slow body, then the vault address", "/slow/castle.hak", "/ok/castle.hak", "", web},
        {"a trickled head, then the vault address", "/slowhead/castle.hak", "/ok/castle.hak", "", web},
        {"two slow addresses, then the file storage", "/slow/castle.hak", "/slowhead/castle.hak", "", stored},
        {"a slow preferred mirror, then the second storage server", "/missing", "", "/slowhead/", stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases expect the same bytes, so a file left by the case before could pass for a new
        // download.
        QFile::remove(package() + u"castle.hak"_s);
        // Set anew for each case, because the preference does not belong to the record and would
        // carry one case's mirror into the next.
        App::kestinPreferences().PackagePreferredMirror(*c.mirror ? address(c.mirror) : QString());
        ProjectDownload d;
        d.setName(u"castle.hak"_s);
        d.setOtherURL(address(c.other));
        if (*c.vault)
            d.setVaultURL(address(c.vault));
        // The key belongs to the bytes the case expects. A web copy has to match it, and in the
        // storage cases it is also what the storage is asked for.
        d.setSHA1(test::StorageStandIn::keyOf(c.expected));
        const std::optional<FolderItem> file = d.DownloadFile(true);
        ASSERT_TRUE(file) << d.lastFailure().toStdString();
        EXPECT_EQ(readFile(file->path()), c.expected);
        EXPECT_TRUE(d.lastFailure().isEmpty());
    }
    App::kestinPreferences().PackagePreferredMirror(QString());

    // Every source slow and no storage copy: each is named with what stopped it.
    ProjectDownload none;
    none.setName(u"keep.hak"_s);
    none.setOtherURL(address("/slow/keep.hak"));
    none.setVaultURL(address("/slowhead/keep.hak"));
    // No stored content has this key. With a key present the storage is still asked, so its
    // failure becomes the third reason in the text.
    none.setSHA1(u"AB"_s);
    EXPECT_FALSE(none.DownloadFile(true));
    const QString why = none.lastFailure();
    EXPECT_TRUE(why.startsWith(u"The file \"keep.hak\" was not downloaded: "_s)) << why.toStdString();
    // The two sources break different limits: "/slow/" answers its probe and then stays under the
    // minimum rate, while "/slowhead/" does not get its head out in time. The texts name the
    // unscaled 60 s and 15 s, although the test waits only about 1 s and 0.25 s for them.
    EXPECT_TRUE(why.contains(address("/slow/keep.hak") + u": the transfer stayed below 1024 bytes/s for 60 s"_s))
        << why.toStdString();
    EXPECT_TRUE(why.contains(address("/slowhead/keep.hak") + u": the answer took longer than its deadline of 15 s"_s))
        << why.toStdString();
    EXPECT_TRUE(why.contains(u"the file storage: "_s)) << why.toStdString();
}

// Sources that each run honestly and fail late share one backstop for the
// whole chain: once it passes, the source at work ends and no other is asked.
// A stop ends the chain at once and is told as that; one honest slow source
// with a token still finishes.
TEST_F(ProjectDownloadFilesTest, TheSourcesOfOneFileShareOneBackstopAndOneStop)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    // At 2048 bytes per 17 ms, nine tenths of this record take 90 ticks, or 1.53 s, which the
    // scale turns into about 92 s. One such source fits into a backstop of 120 s and two do not,
    // so the second is cut off and the third is not reached. Changing the size, the pace or the
    // scale moves that point.
    constexpr qsizetype kRecord = 200 * 1024;
    const QByteArray content(kRecord, 'c');
    LocalHttpServer slow;
    // "/late/" sends 90 % of the record at twice the floor, then closes; "/honest/" sends it whole.
    slow.setHandler([&](const LocalHttpServer::Request& r) {
        // Only the GET differs for "/honest/". Its HEAD falls through to the helper below, which
        // announces the full length for both kinds of path.
        if (r.method != "HEAD" && r.target.startsWith("/honest/"))
            return LocalHttpServer::Response().withBody(content).paced(2048, 17);
        return closingAtNinetyPercent(r, content, 2048, 17);
    });
    const auto record = [&](const char* other, const char* vault, const char* nexus) {
        auto d = std::make_unique<ProjectDownload>();
        d->setName(u"castle.hak"_s);
        d->setSize(QString::number(kRecord));
        d->setOtherURL(slow.url(QString::fromLatin1(other)).toString());
        d->setVaultURL(slow.url(QString::fromLatin1(vault)).toString());
        d->setNexusURL(slow.url(QString::fromLatin1(nexus)).toString());
        d->setSHA1(test::StorageStandIn::keyOf(content));
        return d;
    };
    // Tells whether a path was requested by any method, so a lone probe counts too. The server's
    // log runs on through the three blocks below, which is why their paths are numbered 1 to 9
    // without repeats.
    const auto asked = [&](const char* path) {
        for (const LocalHttpServer::Request& r : slow.requests()) {
            if (r.target == path)
                return true;
        }
        return false;
    };
    // The storage holds a good copy on purpose: an empty storage log then shows that the chain
    // really ended, not that there was nothing to fetch.
    storage.put(u"a"_s, content);
    {
        SCOPED_TRACE("one backstop of 120 s for four sources of a minute each");
        const auto d = record("/late/1", "/late/2", "/late/3");
        EXPECT_FALSE(d->DownloadFile(true, TransferStop().withBackstop(120)));
        const QString why = d->lastFailure();
        // The shared limit is told once, by the source it interrupted, and not again for the
        // sources that were no longer asked.
        EXPECT_EQ(why.count(u"the transfer took longer than the 120 s that all its sources have together"_s), 1)
            << why.toStdString();
        EXPECT_FALSE(asked("/late/3"));
        EXPECT_TRUE(storage.log().isEmpty());
        EXPECT_FALSE(QFile::exists(package() + u"castle.hak"_s));
    }
    {
        SCOPED_TRACE("stopped while the first source sends");
        TransferStop stop;
        QObject context;
        const qsizetype before = slow.requestCount();
        // An address gets three requests, the check, the probe and the GET, so a count grown by
        // three means that the first source's GET has arrived. This must be armed before
        // DownloadFile(), which returns only when the chain is over.
        test::actPartWay(context, [&] { return slow.requestCount() >= before + 3; }, 200, [&] { stop.stop(); });
        const auto d = record("/late/4", "/late/5", "/late/6");
        EXPECT_FALSE(d->DownloadFile(true, stop));
        // The whole text is compared: after a stop there is no list of reasons per source, only
        // the stop itself.
        EXPECT_EQ(d->lastFailure(), u"The file \"castle.hak\" was not downloaded: the download was stopped."_s);
        EXPECT_FALSE(asked("/late/5"));
        EXPECT_TRUE(storage.log().isEmpty());
        EXPECT_TRUE(QDir(package()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    {
        SCOPED_TRACE("one honest slow source");
        const auto d = record("/honest/7", "/late/8", "/late/9");
        const std::optional<FolderItem> file = d->DownloadFile(true, TransferStop());
        ASSERT_TRUE(file) << d->lastFailure().toStdString();
        EXPECT_EQ(readFile(file->path()), content);
        EXPECT_FALSE(asked("/late/8"));
    }
}

// Told nothing by its caller, a download's sources still share one backstop,
// the deadline its record's size earns (60 + 300 s and the record at the
// floor: 1384 s for 1 MiB), not one such deadline each: three honest sources
// at less than twice the floor that each close at 90 % pass it together.
TEST_F(ProjectDownloadFilesTest, TheSourcesShareTheBackstopTheirSizeEarns)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 300);
    constexpr qsizetype kRecord = 1024 * 1024;
    const QByteArray content(kRecord, 'c');
    LocalHttpServer slow;
    // Some 1.8 times the floor (1 KiB/s, at this scale 300 KiB/s): about 510 s of the scale each.
    slow.setHandler([&](const LocalHttpServer::Request& r) { return closingAtNinetyPercent(r, content, 9400, 17); });
    storage.put(u"a"_s, content);
    ProjectDownload d;
    d.setName(u"castle.hak"_s);
    d.setSize(QString::number(kRecord));
    d.setOtherURL(slow.url(u"/1/castle.hak"_s).toString());
    d.setVaultURL(slow.url(u"/2/castle.hak"_s).toString());
    d.setNexusURL(slow.url(u"/3/castle.hak"_s).toString());
    d.setSHA1(test::StorageStandIn::keyOf(content));
    // No TransferStop is passed, so the limit comes from the size alone. One source sends 943718
    // bytes in about 101 ticks of 17 ms, or 1.7 s, which is some 510 s at this scale. Two end near
    // 1020 s, below 1384 s; the third would need until about 1530 s and is cut off while it sends.
    EXPECT_FALSE(d.DownloadFile(true));
    const QString why = d.lastFailure();
    EXPECT_EQ(why.count(u"the transfer took longer than the 1384 s that all its sources have together"_s), 1)
        << why.toStdString();
    // The first two sources each ended at their 90 %, the third by the backstop; the storage was not asked.
    EXPECT_EQ(why.count(u"the connection was lost"_s), 2) << why.toStdString();
    EXPECT_TRUE(storage.log().isEmpty());
    EXPECT_TRUE(QDir(package()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ProjectDownloadFilesTest, WebCopiesThatAreNotTheFileNeverReplaceIt)
{
    const QByteArray content = "the real castle";
    const QString key = test::StorageStandIn::keyOf(content);
    // Every address answers its probe with 200, then its GET with something else than the file.
    LocalHttpServer hostile;
    hostile.setHandler([](const LocalHttpServer::Request& r) {
        if (r.method == "HEAD")
            return LocalHttpServer::Response();
        if (r.target == "/500")
            return LocalHttpServer::Response()
                .withStatus(500, "Internal Server Error")
                .withBody("<html>...Internal Server Error...</html>");
        if (r.target == "/404")
            return LocalHttpServer::Response().withStatus(404, "Not Found").withBody("<html>gone</html>");
        // "/wrong" is refused by content, not by status: the answer is a 200 with a body, but it
        // has 21 bytes where the record says 15, and another SHA-1.
        return LocalHttpServer::Response().withBody("not the castle at all");
    });
    writeFile(u"Application/PackageContents/castle.hak"_s, "local copy");
    ProjectDownload d;
    d.setName(u"castle.hak"_s);
    d.setOtherURL(hostile.url(u"/500"_s).toString());
    d.setVaultURL(hostile.url(u"/404"_s).toString());
    d.setNexusURL(hostile.url(u"/wrong"_s).toString());
    d.setSHA1(key.toLower());
    d.setSize(u"15"_s);

    // No storage copy either: nothing replaces the local file, and the record stays.
    EXPECT_FALSE(d.DownloadFile(true));
    EXPECT_EQ(readFile(package() + u"castle.hak"_s), "local copy");
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak.tmp"_s));
    EXPECT_EQ(hostile.requestCount(), 9);  // per address: the check, the probe and the GET
    // A failed run must not write what it received into the record, because the SHA-1 and the size
    // are what the next run checks against.
    EXPECT_EQ(d.SHA1(), key.toLower());
    EXPECT_EQ(d.Size(), u"15"_s);

    // The storage holds it: its copy comes, checked by its key.
    storage.put(u"b"_s, content);
    const std::optional<FolderItem> file = d.DownloadFile(true);
    ASSERT_TRUE(file);
    EXPECT_EQ(readFile(file->path()), content);
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak.tmp"_s));

    // Without a known SHA-1 an error page is still no file.
    ProjectDownload unknown;
    unknown.setName(u"keep.hak"_s);
    unknown.setOtherURL(hostile.url(u"/500"_s).toString());
    EXPECT_FALSE(unknown.DownloadFile(true));
    EXPECT_FALSE(QFile::exists(package() + u"keep.hak"_s));
}

TEST_F(ProjectDownloadFilesTest, TheRecordsSizeCapsEveryTransfer)
{
    struct Limit {
        QString size;
        qint64 limit;
    };
    // Blanks around the number are dropped. Text that is not a positive whole number, such as "-5"
    // or "12 MB", falls back to the ceiling of 4 GiB, or 4294967296 bytes. The cast comes before
    // the shift because the result does not fit a 32-bit int.
    const Limit limits[] = {{u"1048576"_s, 1048576},       {u" 20 "_s, 20},
                            {QString(), qint64(4) << 30}, {u"0"_s, qint64(4) << 30},
                            {u"-5"_s, qint64(4) << 30},   {u"12 MB"_s, qint64(4) << 30}};
    for (const Limit& l : limits) {
        ProjectDownload d;
        d.setSize(l.size);
        EXPECT_EQ(d.fileLimit(), l.limit) << l.size.toStdString();
    }

    constexpr qsizetype kMiB = 1024 * 1024;
    LocalHttpServer hostile;
    hostile.setHandler([](const LocalHttpServer::Request& r) {
        // The head carries no Content-Length, so the size cannot be refused in advance: the bytes
        // have to be counted as they arrive, or this transfer would not end.
        if (r.target == "/endless")
            return LocalHttpServer::Response()
                .withRaw("HTTP/1.1 200 OK\r\n\r\n")
                .followedForeverBy(QByteArray(64 * 1024, 'x'));
        if (r.target == "/over")
            return LocalHttpServer::Response().withBody(QByteArray(kMiB + 1, 'x'));
        return LocalHttpServer::Response().withBody(QByteArray(kMiB, 'x'));
    });
    struct Case {
        const char* name;
        QString size;
        const char* path;
        qint64 written;  ///< the file's length afterwards; -1: no file
    };
    const Case cases[] = {
        {"an endless answer for a sized record without SHA-1", u"1048576"_s, "/endless", -1},
        {"one byte more than the record's size", u"1048576"_s, "/over", -1},
        {"the record's size exactly", u"1048576"_s, "/exact", kMiB},
        {"no size: the ceiling", QString(), "/over", kMiB + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(package()).removeRecursively();
        QDir().mkpath(package());
        ProjectDownload d;
        d.setName(u"big.hak"_s);
        d.setSize(c.size);
        d.setOtherURL(hostile.url(QString::fromLatin1(c.path)).toString());
        const std::optional<FolderItem> file = d.DownloadFile(true);
        // Lists the whole folder, hidden files included, instead of asking for one name, so a
        // leftover temporary file of whatever name fails the case. That works because the folder
        // is emptied before each case.
        const QStringList onDisk = QDir(package()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        if (c.written < 0) {
            EXPECT_FALSE(file);
            EXPECT_EQ(onDisk, QStringList());
        } else {
            ASSERT_TRUE(file);
            EXPECT_EQ(onDisk, QStringList{u"big.hak"_s});
            EXPECT_EQ(QFileInfo(package() + u"big.hak"_s).size(), c.written);
        }
    }

    // The file storage's copy is held to the record's size as well.
    QDir(package()).removeRecursively();
    QDir().mkpath(package());
    const QByteArray content = "seventeen bytes!!";
    storage.put(u"a"_s, content);
    ProjectDownload stored;
    stored.setName(u"stored.hak"_s);
    stored.setSHA1(test::StorageStandIn::keyOf(content));
    // One byte less than the 17 that are stored. The key matches, so the size alone refuses the
    // copy.
    stored.setSize(u"16"_s);
    EXPECT_FALSE(stored.DownloadFile(true));
    EXPECT_EQ(QDir(package()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // Shows that the storage was really asked for the file, so the refusal above belongs to the
    // transfer and not to a skipped source.
    EXPECT_TRUE(storage.log(u"GET"_s).contains(u"GET /a/file/"_s + test::StorageStandIn::keyOf(content) + u"/"_s));
    stored.setSize(u"17"_s);
    ASSERT_TRUE(stored.DownloadFile(true));
    EXPECT_EQ(readFile(package() + u"stored.hak"_s), content);
}

TEST_F(ProjectDownloadFilesTest, DownloadFromPythonHttpServer)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    writeFile(u"served/mod file.mod"_s, "served by python");
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, which the server then prints. "-u" turns off
    // Python's output buffering, without which the line could stay in the buffer while the test
    // waits for it.
    server.start(python, {u"-u"_s, u"-m"_s, u"http.server"_s, u"0"_s, u"--bind"_s, u"127.0.0.1"_s,
                          u"--directory"_s, root() + u"served"_s});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray banner;
    const QRegularExpression portPattern(u"port (\\d+)"_s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The output can arrive in pieces, so it is collected and the pattern is tried on all
            // of it, not on the latest piece.
            banner += server.readAll();
            return portPattern.match(QString::fromLatin1(banner)).hasMatch();
        },
        10000));
    const QString port = portPattern.match(QString::fromLatin1(banner)).captured(1);
    ProjectDownload d;
    d.setName(u"mod file.mod"_s);
    // The blank is written as %20 in the address, while the name, and so the file on disk, keeps
    // the plain blank.
    d.setOtherURL(u"http://127.0.0.1:"_s + port + u"/mod%20file.mod"_s);
    const std::optional<FolderItem> file = d.DownloadFile(true);
    // Ended before the assertion that follows, because a failed ASSERT leaves the test at once and
    // would skip these two lines.
    server.kill();
    server.waitForFinished(5000);
    ASSERT_TRUE(file);
    EXPECT_EQ(readFile(file->path()), "served by python");
}

TEST_F(ProjectDownloadFilesTest, ChecksumsOfRealArchives)
{
    const QString small = QStringLiteral(WG_REALDATA_DIR "/erf/nwn2_nwnx_include.erf");
    const QString large = QStringLiteral(WG_REALDATA_DIR "/erf/nwn2_NWNX4Demo.mod");
    if (!QFile::exists(small) || !QFile::exists(large))
        GTEST_SKIP() << "no real data";
    ProjectDownload d;
    d.LoadChecksums(FolderItem(small));
    EXPECT_EQ(d.Size(), u"2199"_s);
    if (test::havePython()) {
        // Python's hashlib and zlib give an independent reference for the four sums. "%X" prints
        // upper-case hex without leading zeros, so the record has to hold its CRC-32 and Adler-32
        // in that unpadded form.
        const std::optional<QByteArray> sums = test::runPython(
            u"import hashlib,zlib,sys; b=open(sys.argv[1] if len(sys.argv)>1 else '"_s + small +
            u"','rb').read(); print(hashlib.sha1(b).hexdigest().upper(), hashlib.md5(b).hexdigest().upper(), "
            "'%X' % zlib.crc32(b), '%X' % zlib.adler32(b))"_s);
        ASSERT_TRUE(sums);
        EXPECT_EQ(QString::fromLatin1(sums->trimmed()),
                  d.SHA1() + u' ' + d.MD5() + u' ' + d.CRC32() + u' ' + d.Adler32());
    }
    EXPECT_FALSE(d.Adler32().isEmpty());

    ProjectDownload big;
    // The larger file gets no Adler-32. Presetting one shows that LoadChecksums() clears the old
    // value, so it cannot stay beside the new file's size and SHA-1; the JSON member disappears
    // with it.
    big.setAdler32(u"OLD"_s);
    big.LoadChecksums(FolderItem(large));
    EXPECT_EQ(big.Size(), u"369689"_s);
    EXPECT_EQ(big.SHA1().size(), 40);
    EXPECT_EQ(big.Adler32(), u""_s);
    EXPECT_FALSE(big.toJson().HasName(u"adler32"_s));

    ProjectDownload none;
    none.setSHA1(u"KEEP"_s);
    // A file that does not exist changes nothing: the SHA-1 is kept and no size is filled in.
    none.LoadChecksums(FolderItem(root() + u"missing.bin"_s));
    EXPECT_EQ(none.SHA1(), u"KEEP"_s);
    EXPECT_EQ(none.Size(), u""_s);
}

TEST_F(ProjectDownloadFilesTest, ParseFileFillsNameTypeAndChecksums)
{
    ProjectDownload hak;
    // With false as the last argument nothing is uploaded. The type is the name's extension in
    // lower case, so "Castle.HAK" gives "hak", while the name keeps its case.
    hak.parseFile(FolderItem(writeFile(u"in/Castle.HAK"_s, "0123456789")), false);
    EXPECT_EQ(hak.Name(), u"Castle.HAK"_s);
    EXPECT_EQ(hak.Type(), u"hak"_s);
    EXPECT_EQ(hak.Size(), u"10"_s);
    EXPECT_EQ(hak.SHA1(), u"87ACEC17CD9DCD20A716CC2CF67417B71C8A7016"_s);
    EXPECT_FALSE(hak.Updated().isEmpty());
    EXPECT_TRUE(hak.Submitted().isEmpty());

    ProjectDownload readme;
    readme.parseFile(FolderItem(writeFile(u"in/README"_s, "x")), false);
    EXPECT_EQ(readme.Type(), u""_s);

    ProjectDownload folder;
    // A folder is not taken as a file, so the record stays unfilled, its name included.
    folder.parseFile(FolderItem(root() + u"in"_s), false);
    EXPECT_EQ(folder.Name(), u""_s);
}

TEST_F(ProjectDownloadFilesTest, ParseFileUploadsOnlyWhatTheServiceLacks)
{
    const QByteArray held = "already stored";
    storage.put(u"a"_s, held);
    ProjectDownload kept;
    kept.setVaultURL(u"http://oldvault.example.test/a"_s);
    kept.parseFile(FolderItem(writeFile(u"in/held.bin"_s, held)), true);
    // The storage already has these bytes, so nothing is sent and the web address stays. It is a
    // finished upload that clears the address, as the second record shows.
    EXPECT_EQ(kept.VaultURL(), u"http://oldvault.example.test/a"_s);
    EXPECT_TRUE(storage.log(u"PUT"_s).isEmpty());

    ProjectDownload sent;
    sent.setVaultURL(u"http://oldvault.example.test/b"_s);
    sent.parseFile(FolderItem(writeFile(u"in/new.bin"_s, "new content")), true);
    EXPECT_TRUE(storage.holds(u"a"_s, test::StorageStandIn::keyOf("new content")));
    EXPECT_EQ(sent.VaultURL(), u""_s);
}

// An upload whose token is stopped (the project window closed) ends at once,
// and why the storage does not hold the file says it was stopped.
TEST_F(ProjectDownloadFilesTest, AStopEndsAnUploadAtOnce)
{
    // Some 50 KiB/s: the 1 MiB file would take 20 s.
    SlowReadingServer slow(1024, 20, [](const SlowReadingServer::Request&) -> QByteArray {
        // The same answer goes to whatever is asked. "Exists":"FALSE" tells parseFile() that the
        // storage lacks the file, which makes it start the upload.
        const QByteArray body = R"({"results":{"Exists":"FALSE"}})";
        return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    });
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, slow.url(u"/a/"_s));
    // Both storage addresses lead to the slow server, so no quick second server can take the
    // upload and end the call early.
    ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, slow.url(u"/b/"_s));
    TransferStop stop;
    QObject context;
    // Fires while parseFile() is still running, so the transfer has to keep handling events. The
    // context is declared after the token and destroyed before it, which cancels a timer still
    // waiting before its lambda could touch a dead token.
    QTimer::singleShot(500, &context, [&] { stop.stop(); });
    ProjectDownload d;
    QElapsedTimer clock;
    clock.start();
    d.parseFile(FolderItem(writeFile(u"in/big.bin"_s, QByteArray(1024 * 1024, 'b'))), true, stop);
    // Half of the 20 s that the whole file would take, so the call cannot have returned by
    // finishing the upload.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(d.uploadFailure().endsWith(u": the transfer was stopped."_s)) << d.uploadFailure().toStdString();
}

TEST_F(ProjectDownloadFilesTest, FailedUploadKeepsTheOnlyWebAddress)
{
    storage.refuseWholeUploads();
    // With whole uploads refused, the file has to go in segments. The 100 failures set here exceed
    // the 7 tries that the upload makes, so it gives up; the 15 bytes fit into one segment, hence
    // "1 of 1" in the text below.
    storage.failSegment(1, 100);
    ProjectDownload d;
    d.setVaultURL(u"http://oldvault.example.test/c"_s);
    d.parseFile(FolderItem(writeFile(u"in/refused.bin"_s, "refused content")), true);
    EXPECT_FALSE(storage.log(u"PUT"_s).isEmpty());
    EXPECT_EQ(d.VaultURL(), u"http://oldvault.example.test/c"_s);
    // Why the storage does not hold it stays for the caller to show.
    EXPECT_EQ(d.uploadFailure(), u"The upload of \"refused.bin\" to "_s + storage.base(u"a"_s) +
                                     u" stopped at segment 1 of 1, after 7 tries: the service answered with status 500."_s);

    // A file the storage takes leaves no failure behind.
    storage.failSegment(1, 0);
    // Whole uploads are still refused, so this run succeeds by way of its segment. It clears both
    // the failure text of the run before and the web address, which is no longer the only source.
    d.parseFile(FolderItem(writeFile(u"in/refused.bin"_s, "refused content")), true);
    EXPECT_EQ(d.uploadFailure(), QString());
    EXPECT_EQ(d.VaultURL(), QString());
}

} // namespace
} // namespace wg
