// The release download, its signature check and the unpacking by the real 7za,
// against a local update host.
#include "installers/KestinUtilitiesUpdate.h"

#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/UpdateSignature.h"
#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/SignedUpdatePackage.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {

// Runs KestinUtilities::DownloadAndUnpackUpdate() against scripted HTTP answers and checks what it
// leaves on disk. The tests share one signed package through release(); the fixture installs its
// public key, points the update host at its own local server and links 7za into a temporary
// application folder. A test queues its answers with serve(), starts the download, then looks at
// newversion and, in some tests, at PackageContents. The key, the host address and the running
// version are set through static calls, so they outlast the test that set them and have to be put
// back.
test::SignedUpdatePackage& release() { return test::SignedUpdatePackage::shared(); }

class UpdateDownload : public TempRootTest {
protected:
    // Without a valid package the test is skipped, not failed. The skip returns before the key and
    // the host address are set, and gtest still calls TearDown, so the resets there must also work
    // when nothing was set.
    void SetUp() override
    {
        TempRootTest::SetUp();
        if (!release().valid())
            GTEST_SKIP() << "7za or the openssl command is missing";
        UpdateSignature::setPublicKeyForTesting(release().publicKey);
        // The address ends in "/releases/", and the file names are requested below it, as in
        // /releases/LatestUpdate.zip. The server is a member, so it already exists when this runs.
        ServiceAddresses::setOverride(ServiceAddress::UpdateHost, m_server.url(QStringLiteral("/releases/")).toString());
        // QFile::link does not create missing parent folders, so Tools has to be there first.
        QDir().mkpath(app(QStringLiteral("Tools")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/7za"), app(QStringLiteral("Tools/7za"))));
    }
    // Undoes the static settings before the base class clears up. Otherwise a later test in the
    // same process would be sent to the address of a server that is destroyed with this fixture.
    void TearDown() override
    {
        UpdateSignature::setPublicKeyForTesting({});
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }

    [[nodiscard]] QString app(const QString& relative) const { return root() + QStringLiteral("Application/") + relative; }
    // The probe, the package and its signature, in the order they are asked for.
    // Without a signature answer the server's default, 404, answers any further request.
    void serve(const Response& package, const std::optional<Response>& signature)
    {
        m_server.enqueue(Response());
        m_server.enqueue(package);
        // With no signature queued, a download that fails early leaves nothing behind. An unused
        // answer would stay in the queue and be given to the probe of the next case in a loop.
        if (signature)
            m_server.enqueue(*signature);
    }
    // A folder that does not exist also gives an empty list, so isEmpty() holds both when
    // newversion was emptied and when it was never made.
    [[nodiscard]] QStringList newVersionEntries() const
    {
        return QDir(app(QStringLiteral("newversion"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    // One server per test, so request counts start at zero in each test, but the cases looped over
    // inside one test share its queue.
    LocalHttpServer m_server;
};

} // namespace

TEST_F(UpdateDownload, SignedPackageEndsUnpackedInNewVersion)
{
    // Left over from an earlier, unfinished hand-over: must not survive into the new one.
    writeFile(QStringLiteral("Application/newversion/stale.txt"), "old");
    serve(Response().withBody(release().package), Response().withBody(release().signature));

    EXPECT_TRUE(KestinUtilities::DownloadAndUnpackUpdate());

    // Request 0 is the probe, 1 the package and 2 the signature. The size is asserted because the
    // lines after it index into the list.
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/releases/LatestUpdate.zip");
    EXPECT_EQ(requests[2].target, "/releases/LatestUpdate.zip.sig");
    // Comparing the whole list shows both that the bundle arrived and that stale.txt is gone.
    EXPECT_EQ(newVersionEntries(), QStringList{QStringLiteral("Wyrmgate.app")});
    EXPECT_EQ(readFile(app(QStringLiteral("newversion/Wyrmgate.app/Contents/Resources/version.txt"))), "9.9.9.9");
    // The package stays in the storage folder; the temporary download does not.
    EXPECT_EQ(readFile(app(QStringLiteral("PackageContents/LatestUpdate.zip"))), release().package);
    EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("PackageContents/LatestUpdate.zip.tmp"))));
}

TEST_F(UpdateDownload, BadPackagesUnpackNothing)
{
    QByteArray flipped = release().package;
    // Flips one bit in the middle and keeps the length, so only a check of the content can notice
    // the change.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    QByteArray wrongSignature = release().signature;
    wrongSignature[0] = static_cast<char>(wrongSignature[0] ^ 0x80);
    struct Case {
        const char* name;
        Response package;
        std::optional<Response> signature;  ///< none: the download already failed
    };
    // The 500 answer carries the genuine package, so there the status alone has to cause the
    // refusal.
    const Case cases[] = {
        {"wrong signature", Response().withBody(release().package), Response().withBody(wrongSignature)},
        {"changed package", Response().withBody(flipped), Response().withBody(release().signature)},
        {"unsigned", Response().withBody(release().package), Response().withStatus(404, "Not Found")},
        {"signature of another length", Response().withBody(release().package),
         Response().withBody(release().signature.left(63))},
        {"truncated download", Response().withBody(release().package).cutAfter(200), std::nullopt},
        {"missing package", Response().withStatus(404, "Not Found"), std::nullopt},
        {"server error", Response().withStatus(500, "Internal Server Error").withBody(release().package),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older package lying in the storage folder is never unpacked in its place.
        writeFile(QStringLiteral("Application/PackageContents/LatestUpdate.zip"), release().package);
        serve(c.package, c.signature);

        EXPECT_FALSE(KestinUtilities::DownloadAndUnpackUpdate());

        EXPECT_TRUE(newVersionEntries().isEmpty()) << newVersionEntries().join(u' ').toStdString();
        // The older package written above is validly signed itself. It has to be deleted, not just
        // passed over, or a good package would remain after a failed download.
        EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("PackageContents/LatestUpdate.zip"))));
        EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("PackageContents/LatestUpdate.zip.tmp"))));
        // The signature was really asked for in the cases that queue one, and the next case starts
        // with an empty queue.
        EXPECT_EQ(m_server.pendingResponses(), 0);
    }
}

// A signature that did not come whole is no missing signature: the reason is
// the download's own, and only a signature the server does not have (404)
// makes the package unsigned.
TEST_F(UpdateDownload, ASignatureThatDidNotComeWholeGivesTheDownloadsReason)
{
    const QString address = m_server.url(QStringLiteral("/releases/LatestUpdate.zip")).toString();
    const QString notDownloaded = QStringLiteral("the signature ") + address + QStringLiteral(".sig could not be downloaded: ");
    struct Case {
        const char* name;
        Response signature;
        QString reason;
    };
    // The oversized body is 64 * 1024 + 1 = 65537 bytes, one more than the 64 KiB named in the
    // message. The package is good in all four cases, so the signature's answer alone decides the
    // reason.
    const Case cases[] = {
        {"cut short", Response().withBody(release().signature).cutAfter(70),
         notDownloaded + QStringLiteral("the connection was lost before the answer was complete")},
        {"past its limit", Response().withBody(QByteArray(64 * 1024 + 1, 's')),
         notDownloaded + QStringLiteral("the answer was larger than 64 KiB")},
        {"a server error", Response().withStatus(503, "Service Unavailable"),
         notDownloaded + QStringLiteral("the server answered with status 503")},
        {"none there", Response().withStatus(404, "Not Found"),
         QStringLiteral("the package from ") + address +
             QStringLiteral(" does not carry the program maker's signature (") + address + QStringLiteral(".sig)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(Response().withBody(release().package), c.signature);
        QString reason;
        EXPECT_FALSE(KestinUtilities::DownloadAndUnpackUpdate(&reason));
        // The full text is compared, so a change to the wording of these messages has to be made
        // here too.
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(newVersionEntries().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("PackageContents/LatestUpdate.zip"))));
    }
}

TEST_F(UpdateDownload, FailedUnpackLeavesNewVersionEmpty)
{
    // An archive tool that unpacks half and then reports an error.
    QFile::remove(app(QStringLiteral("Tools/7za")));
    // The loop takes the target folder from the -o argument by stripping the prefix: -o/x/y gives
    // /x/y. Called with a folder, the script creates part of the bundle and exits with 2; called
    // without one it reports success, so only the unpacking fails.
    const QString tool = writeFile(QStringLiteral("Application/Tools/7za"),
                                   "#!/bin/sh\n"
                                   "for a in \"$@\"; do case \"$a\" in -o*) d=\"${a#-o}\";; esac; done\n"
                                   "if [ -n \"$d\" ]; then mkdir -p \"$d/Wyrmgate.app/Contents\"; exit 2; fi\n"
                                   "exit 0\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    serve(Response().withBody(release().package), Response().withBody(release().signature));

    EXPECT_FALSE(KestinUtilities::DownloadAndUnpackUpdate());
    EXPECT_TRUE(newVersionEntries().isEmpty());
}

TEST_F(UpdateDownload, WithoutArchiveToolNothingCounts)
{
    // Removes only the link made in SetUp; the system's 7za is untouched. Package and signature
    // are good, so the missing tool is what makes the update fail.
    QFile::remove(app(QStringLiteral("Tools/7za")));
    serve(Response().withBody(release().package), Response().withBody(release().signature));
    EXPECT_FALSE(KestinUtilities::DownloadAndUnpackUpdate());
    EXPECT_TRUE(newVersionEntries().isEmpty());
}

TEST_F(UpdateDownload, NewVersionLinkIsReplacedNotFollowed)
{
    // "newversion" as a link to a folder elsewhere: emptying it must not reach there.
    const QString elsewhere = writeFile(QStringLiteral("Elsewhere/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("Elsewhere"), app(QStringLiteral("newversion"))));
    serve(Response().withBody(release().package), Response().withBody(release().signature));

    EXPECT_TRUE(KestinUtilities::DownloadAndUnpackUpdate());
    EXPECT_EQ(readFile(elsewhere), "keep");
    // Checked separately because listing the entries would also read through a link: a real folder
    // must have taken the link's place.
    EXPECT_FALSE(QFileInfo(app(QStringLiteral("newversion"))).isSymLink());
    EXPECT_EQ(newVersionEntries(), QStringList{QStringLiteral("Wyrmgate.app")});
}

TEST_F(UpdateDownload, AReleaseNotNewerThanTheRunningOneIsNotUnpacked)
{
    // The package and its signature are valid: only the signed version refuses them.
    struct Case {
        const char* name;
        KestinUtilities::ApplicationVersion running;
    };
    const Case cases[] = {
        {"the running version again", {9, 9, 9, 9}},
        {"an older release", {10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestinUtilities::setRunningVersionForTesting(c.running);
        serve(Response().withBody(release().package), Response().withBody(release().signature));
        const bool unpacked = KestinUtilities::DownloadAndUnpackUpdate();
        // Taken back before anything is checked, because TearDown does not reset the running
        // version.
        KestinUtilities::setRunningVersionForTesting(std::nullopt);
        EXPECT_FALSE(unpacked);
        EXPECT_TRUE(newVersionEntries().isEmpty()) << newVersionEntries().join(u' ').toStdString();
    }
}
