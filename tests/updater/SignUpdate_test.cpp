// scripts/sign-update, the release script: it signs only lists the Updater
// accepts, binds the release's version and makes the update package.
#include "foundation/UpdateSignature.h"
#include "support/SignedUpdatePackage.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Runs the release script on a small bundle built in a temporary root and checks what it leaves on
// disk. A shared test key pair ties both sides together: its private key goes to the script as an
// argument, its public key is set in UpdateSignature, so verify and verifyBundle judge the
// script's output just as the Updater's code does. One test feeds it inputs that must fail without
// output, one checks a full signing, and one repeats the signing with relative paths.
test::SignedUpdatePackage& release() { return test::SignedUpdatePackage::shared(); }

class SignUpdate : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The skip returns from here, so the key and the bundle path stay unset and the test body
        // does not run; TearDown still does.
        if (!release().valid())
            GTEST_SKIP() << "7za or the openssl command is missing";
        UpdateSignature::setPublicKeyForTesting(release().publicKey);
        bundle = root() + QStringLiteral("release/Wyrmgate.app");
        writeFile(QStringLiteral("release/Wyrmgate.app/Contents/MacOS/Wyrmgate"), "#!/bin/sh\n");
    }
    void TearDown() override
    {
        // The key is state of the whole process: left set, it would carry over into later tests.
        UpdateSignature::setPublicKeyForTesting({});
        TempRootTest::TearDown();
    }
    // A file whose name is given as raw bytes, which need not be UTF-8.
    void putRawName(const QByteArray& name)
    {
        // Only the folder goes through Qt's encoding. The name is appended as bytes, since a lone
        // 0xE9 would not survive a trip through QString.
        const QByteArray path = QFile::encodeName(bundle + QStringLiteral("/Contents/")) + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }

    QString bundle;
};

TEST_F(SignUpdate, RefusesWhatTheUpdaterWouldRefuseAndWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* version;
        const char* error;
    };
    // Each case breaks one thing and keeps the rest valid, so the expected message can only come
    // from that fault. The last version ends in 2147483648, one more than a signed 32-bit number
    // holds.
    const Case cases[] = {
        {"a name that is not UTF-8", [&] { putRawName("caf\xe9.txt"); }, "1.2.3.4", "a file name is not UTF-8"},
        {"a name with a control character", [&] { putRawName("tab\there.txt"); }, "1.2.3.4",
         "a file name holds a control character"},
        {"an absolute link", [&] {
             // The target lies inside the bundle, yet the link counts as leading out because its
             // path is absolute.
             QFile::link(bundle + QStringLiteral("/Contents/MacOS/Wyrmgate"), bundle + QStringLiteral("/Contents/abs"));
         },
         "1.2.3.4", "a link leads out of the bundle: Contents/abs"},
        {"a version of three numbers", {}, "1.2.3", "not a version A.B.C.D: 1.2.3"},
        {"a version number out of range", {}, "1.2.3.2147483648", "a version number is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt cannot name a file whose name is not UTF-8.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), bundle});
        writeFile(QStringLiteral("release/Wyrmgate.app/Contents/MacOS/Wyrmgate"), "#!/bin/sh\n");
        // The version cases leave this empty, and calling an empty std::function throws.
        if (c.prepare)
            c.prepare();
        const test::SignedUpdatePackage::Run run = test::SignedUpdatePackage::signUpdate(
            {bundle, release().privateKey, QString::fromLatin1(c.version), root()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.error))) << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(bundle + QStringLiteral("/Contents/files.sha256")));
        EXPECT_FALSE(QFileInfo::exists(bundle + QStringLiteral("/Contents/files.sha256.sig")));
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("LatestUpdate.zip")));
    }
}

TEST_F(SignUpdate, SignsTheVersionAndMakesTheSignedPackage)
{
    // sha256sum writes "\<hash>" for a name with a backslash; a hash read from
    // standard input never is.
    writeFile(QStringLiteral("release/Wyrmgate.app/Contents/Resources/back\\slash.txt"), "b");
    writeFile(QStringLiteral("release/Wyrmgate.app/Contents/Resources/caf\u00e9 au lait.txt"), "c");
    // Resolved from Contents/Resources, this leads to Contents/MacOS/Wyrmgate and so stays in the
    // bundle.
    ASSERT_TRUE(QFile::link(QStringLiteral("../MacOS/Wyrmgate"), bundle + QStringLiteral("/Contents/Resources/alias")));
    const test::SignedUpdatePackage::Run run =
        test::SignedUpdatePackage::signUpdate({bundle, release().privateKey, QStringLiteral("1.2.3.4"), root()});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QByteArray list = readFile(bundle + QStringLiteral("/Contents/files.sha256"));
    EXPECT_TRUE(list.startsWith("version 1.2.3.4\n")) << list.constData();
    // The 1 is the file's size, its content being the single byte "b"; the name must appear with
    // its backslash unescaped.
    EXPECT_TRUE(list.contains(" 1 Contents/Resources/back\\slash.txt\n")) << list.constData();
    // Without the trim, the final newline would give an empty fifth element.
    const QList<QByteArray> lines = list.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);  // the version, the program and the two resources; no link
    const QRegularExpression line(QStringLiteral("^[0-9a-f]{64} [0-9]+ Contents/"));
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(line.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].constData();
    // Every user of an install reads the list and its signature.
    for (const QString& name : {QStringLiteral("files.sha256"), QStringLiteral("files.sha256.sig")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(bundle + QStringLiteral("/Contents/") + name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name.toStdString();
    }
    QString reason;
    EXPECT_TRUE(UpdateSignature::verifyBundle(bundle, {1, 2, 3, 3}, &reason)) << reason.toStdString();
    EXPECT_FALSE(UpdateSignature::verifyBundle(bundle, {1, 2, 3, 4}));

    const QByteArray package = readFile(root() + QStringLiteral("LatestUpdate.zip"));
    EXPECT_TRUE(package.startsWith("PK"));
    // A zip keeps entry names uncompressed, so a plain byte search finds them.
    EXPECT_TRUE(package.contains("Wyrmgate.app/Contents/files.sha256"));
    EXPECT_TRUE(UpdateSignature::verify(package, readFile(root() + QStringLiteral("LatestUpdate.zip.sig"))));
}

TEST_F(SignUpdate, RelativePathsNameFilesFromTheWorkingFolder)
{
    // The package folder was once resolved after the script's "cd" into the
    // bundle's parent, so the zip went elsewhere.
    const QString work = root() + QStringLiteral("work");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/out")));
    const QDir from(work);
    // With the script started in "work", the bundle is passed as "../release/Wyrmgate.app" and the
    // package folder as plain "out".
    const test::SignedUpdatePackage::Run run = test::SignedUpdatePackage::signUpdate(
        {from.relativeFilePath(bundle), from.relativeFilePath(release().privateKey), QStringLiteral("1.2.3.4"),
         QStringLiteral("out")},
        work);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QByteArray package = readFile(work + QStringLiteral("/out/LatestUpdate.zip"));
    EXPECT_TRUE(package.contains("Wyrmgate.app/Contents/files.sha256"));
    EXPECT_TRUE(UpdateSignature::verify(package, readFile(work + QStringLiteral("/out/LatestUpdate.zip.sig"))));
    EXPECT_TRUE(UpdateSignature::verifyBundle(bundle, {1, 2, 3, 3}));
    // This is where "out" would land if it were resolved from the bundle's parent.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("release/out")));
}

} // namespace
} // namespace wg
