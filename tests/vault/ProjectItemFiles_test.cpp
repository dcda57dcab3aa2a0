/*
 * Runs ProjectItem's file pass, DownloadProjectFiles(), against two local servers: web serves the
 * files, and storage stands in for both file storages under the paths a and b. A test adds
 * download records, sets the delete or upload preference, starts the pass, and then looks at the
 * records, the files under PackageContents and the requests the servers logged. Preferences and
 * server answers have to be in place before the pass starts, because the pass reads them while it
 * runs.
 */
#include "vault/ProjectItem.h"

#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/TempRoot.h"
#include "vault/ProjectDownload.h"
#include "vault/StorageStandIn.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

class ProjectItemFilesTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::FileStorage, storage.base(u"a"_s));
        ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, storage.base(u"b"_s));
        web.setHandler([](const LocalHttpServer::Request& r) {
            return LocalHttpServer::Response().withBody("content of " + r.target.mid(1));
        });
    }
    void TearDown() override
    {
        // The overrides live outside the fixture, so if left set they would still name this test's
        // servers when the next test runs.
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    // Files the record under its own name, with an address on web ending in that name, so the
    // default handler answers "content of " plus the name. An empty sha1 means the checksum is not
    // known yet. The item shares the returned record, so what the pass changes can be read through
    // the pointer.
    std::shared_ptr<ProjectDownload> add(ProjectItem& item, const QString& name, const QString& sha1 = QString())
    {
        auto d = std::make_shared<ProjectDownload>();
        d->setName(name);
        d->setOtherURL(web.url(u'/' + name).toString());
        d->setSHA1(sha1);
        item.setDownload(name, d);
        return d;
    }
    [[nodiscard]] QString package(const QString& name) const { return root() + u"Application/PackageContents/"_s + name; }

    test::StorageStandIn storage;
    LocalHttpServer web;
};

TEST_F(ProjectItemFilesTest, NothingToDoWithoutDownloads)
{
    ProjectItem item;
    item.DownloadProjectFiles();
    EXPECT_EQ(web.requestCount(), 0);
    EXPECT_TRUE(storage.log().isEmpty());
    EXPECT_FALSE(item.DownloadFile(u"x"_s));
}

TEST_F(ProjectItemFilesTest, HeldFilesAreSkippedOthersFetchedChecksummedAndDeleted)
{
    const QByteArray held = "held by the storage";
    // The copy sits in the second storage alone, which is enough for the pass to skip the file.
    storage.put(u"b"_s, held);
    ProjectItem item;
    const auto known = add(item, u"known.hak"_s, test::StorageStandIn::keyOf(held));
    known->setSize(u"kept"_s);
    const auto fresh = add(item, u"fresh.hak"_s);
    // Deleting does not depend on uploading: the upload preference stays off and no PUT is logged,
    // yet the fetched file is gone afterwards.
    item.SetPrefDeleteAfterUploading(true);
    item.DownloadProjectFiles();
    EXPECT_EQ(known->Size(), u"kept"_s);
    EXPECT_EQ(fresh->SHA1(), test::StorageStandIn::keyOf("content of fresh.hak"));
    // "content of " has 11 characters and "fresh.hak" has 9, which gives 20.
    EXPECT_EQ(fresh->Size(), u"20"_s);
    EXPECT_FALSE(QFile::exists(package(u"fresh.hak"_s)));
    EXPECT_FALSE(QFile::exists(package(u"known.hak"_s)));
    for (const LocalHttpServer::Request& r : web.requests())
        EXPECT_FALSE(r.target.contains("known")) << r.target.toStdString();
    EXPECT_TRUE(storage.log(u"PUT"_s).isEmpty());
}

TEST_F(ProjectItemFilesTest, ChecksumsChangeOnlyFromAVerifiedFile)
{
    const QByteArray real = "the real castle";
    const QString key = test::StorageStandIn::keyOf(real);
    QByteArray served = "<html>...Internal Server Error...</html>";
    int status = 500;
    // The captures are by reference, so assigning status and served changes the next answer. HEAD
    // gets a plain answer, which leaves the failure to the request that carries the body.
    web.setHandler([&](const LocalHttpServer::Request& r) {
        if (r.method == "HEAD")
            return LocalHttpServer::Response();
        return LocalHttpServer::Response().withStatus(status, status == 200 ? "OK" : "Error").withBody(served);
    });
    ProjectItem item;
    const auto d = add(item, u"castle.hak"_s, key);
    d->setSize(u"15"_s);
    // First an error status, then a good status whose body does not match the key. Either way the
    // record keeps its SHA1 and size, gains no MD5, and no file stays in the package folder.
    for (const auto& [code, body] : {std::pair{500, QByteArray("<html>...Internal Server Error...</html>")},
                                     std::pair{200, QByteArray("a page that is no castle")}}) {
        SCOPED_TRACE(code);
        status = code;
        served = body;
        item.DownloadProjectFiles();
        EXPECT_EQ(d->SHA1(), key);
        EXPECT_EQ(d->Size(), u"15"_s);
        EXPECT_TRUE(d->MD5().isEmpty());
        EXPECT_FALSE(QFile::exists(package(u"castle.hak"_s)));
    }

    // The real file: the record's other checksums are filled from it.
    status = 200;
    served = real;
    item.DownloadProjectFiles();
    EXPECT_EQ(d->SHA1(), key);
    EXPECT_EQ(d->Size(), u"15"_s);
    EXPECT_FALSE(d->MD5().isEmpty());
    EXPECT_EQ(readFile(package(u"castle.hak"_s)), real);
}

TEST_F(ProjectItemFilesTest, UploadNeedsAVersionAnswer)
{
    ProjectItem item;
    add(item, u"one.hak"_s);
    item.SetPrefUploadToVSS(true);
    // The version request is answered, but with an empty Version: nothing is uploaded, and the
    // fetched file stays on disk.
    storage.setVersion(R"({"results":{"Version":""}})");
    item.DownloadProjectFiles();
    EXPECT_TRUE(storage.log(u"PUT"_s).isEmpty());
    EXPECT_TRUE(QFile::exists(package(u"one.hak"_s)));

    storage.setVersion(R"({"results":{"Version":"1.2"}})");
    ProjectItem again;
    add(again, u"two.hak"_s);
    again.SetPrefUploadToVSS(true);
    again.SetPrefDeleteAfterUploading(true);
    again.DownloadProjectFiles();
    EXPECT_TRUE(storage.holds(u"a"_s, test::StorageStandIn::keyOf("content of two.hak")));
    EXPECT_FALSE(QFile::exists(package(u"two.hak"_s)));
    EXPECT_TRUE(again.uploadFailures().isEmpty());
}

// An upload the storage did not take is kept with its reason beside the
// download failures, for the caller to show.
TEST_F(ProjectItemFilesTest, AFailedUploadIsKeptWithItsReason)
{
    // The storage refuses the file whole and then its segment too, so the upload gives up. The
    // message is compared in full, so its wording, the quoted name, the address and the count of
    // tries are all fixed here.
    storage.refuseWholeUploads();
    storage.failSegment(1, 100);
    ProjectItem item;
    add(item, u"three.hak"_s);
    item.SetPrefUploadToVSS(true);
    item.DownloadProjectFiles();
    EXPECT_TRUE(item.downloadFailures().isEmpty());
    EXPECT_EQ(item.uploadFailures(),
              QStringList{u"The upload of \"three.hak\" to "_s + storage.base(u"a"_s) +
                          u" stopped at segment 1 of 1, after 7 tries: the service answered with status 500."_s});
    EXPECT_FALSE(storage.holds(u"a"_s, test::StorageStandIn::keyOf("content of three.hak")));
}

} // namespace
} // namespace wg
