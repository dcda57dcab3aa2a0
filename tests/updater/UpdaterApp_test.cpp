#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/UpdateSignature.h"
#include "foundation_gui/SelfUpdaterInterface.h"
#include "platform/Clock.h"
#include "platform/ProcessRunner.h"
#include "platform/ProcessTable.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "preferences/KestinPreferences.h"
#include "support/AccessList.h"
#include "support/ActingUser.h"
#include "support/FakeClock.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FakeProcessRunner.h"
#include "support/ReadFault.h"
#include "support/ScratchDisk.h"
#include "support/ScriptedDialogService.h"
#include "support/SignedUpdatePackage.h"
#include "support/TempRoot.h"
#include "updater/core/FileOperations.h"
#include "updater/core/HelperFunctions.h"
#include "updater/core/UpdateSwap.h"
#include "updater/core/UpdaterApp.h"
#include "updater/gui/UpdaterWindows.h"

#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/utsname.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace wg {
namespace {

// File operations that can refuse chosen moves and answer "not writable".
class ScriptedFiles final : public FileOperations {
public:
    QSet<QString> failingRenameSources;  ///< file names of sources whose move fails
    QSet<QString> failingRenameTargets;  ///< parent folder names of targets whose move fails
    bool writable = true;
    bool protectedFolder = true;  ///< the answer for a folder the user may not write
    QSet<QString> protectedFolders;  ///< protected whatever `protectedFolder` says
    int renames = 0;
    // Runs before each entry of a copy or an emptying is opened: a racing user.
    std::function<void(const QString&)> onVisit;
    // Runs before a file is read whole: another run at work meanwhile.
    std::function<void(const QString&)> onReadFile;
    bool runnable = true;  ///< whether this process may run what it may otherwise

    bool canWrite(const QString& folder) override { return writable && FileOperations::canWrite(folder); }
    bool isProtectedFolder(const QString& folder) override
    {
        return protectedFolder || protectedFolders.contains(folder);
    }
    bool canExecute(const QString& path) override { return runnable && FileOperations::canExecute(path); }
    std::optional<QByteArray> readFile(const QString& path, qint64 limit) override
    {
        if (onReadFile)
            onReadFile(path);
        return FileOperations::readFile(path, limit);
    }
    // Runs before each move: a run killed between two of its steps.
    std::function<void(const QString& from, const QString& to)> onRename;

    bool rename(const QString& from, const QString& to) override
    {
        ++renames;
        if (onRename)
            onRename(from, to);
        if (failingRenameSources.contains(QFileInfo(from).absolutePath().section(u'/', -1))
            || failingRenameTargets.contains(QFileInfo(to).absolutePath().section(u'/', -1)))
            return false;
        return FileOperations::rename(from, to);
    }

private:
    void visiting(const QString& path) override
    {
        if (onVisit)
            onVisit(path);
    }
};

// One key pair per test run, made with the openssl command as a release would.
struct TestKey {
    QTemporaryDir dir;
    QString pem;
    QByteArray publicKey;
    TestKey()
    {
        pem = dir.path() + QStringLiteral("/key.pem");
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                           QStringLiteral("-out"), pem});
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("pkey"), QStringLiteral("-in"), pem, QStringLiteral("-pubout"),
                 QStringLiteral("-outform"), QStringLiteral("DER")});
        p.waitForFinished();
        publicKey = p.readAllStandardOutput().right(32);
    }
};

TestKey& testKey()
{
    static TestKey key;
    return key;
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray getFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Signs a bundle for `version` as a release is signed.
void signBundle(const QString& bundle, const QString& version)
{
    const test::SignedUpdatePackage::Run run =
        test::SignedUpdatePackage::signUpdate({bundle, testKey().pem, version});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

// A bundle with an executable and a data file, optionally signed (for a
// version newer than the build's own).
void makeBundle(const QString& bundle, const QByteArray& mark, bool sign,
                const QString& version = QStringLiteral("9.0.0.0"))
{
    putFile(bundle + QStringLiteral("/Contents/MacOS/Wyrmgate"), "#!/bin/sh\n");
    QFile::setPermissions(bundle + QStringLiteral("/Contents/MacOS/Wyrmgate"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    putFile(bundle + QStringLiteral("/Contents/Resources/version.txt"), mark);
    if (sign)
        signBundle(bundle, version);
}

class UpdaterTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        UpdateSignature::setPublicKeyForTesting(testKey().publicKey);
        // Each case its own place for the locks of runs with rights.
        FileOperations::setRootLockPlace(rootLockPlace());
        app = root() + QStringLiteral("Games/My Wyrmgate");
        QDir().mkpath(app + QStringLiteral("/Tools"));
    }
    void TearDown() override
    {
        FileOperations::setRootLockPlace(QStringLiteral("/run/wyrmgate"));
        UpdateSignature::setPublicKeyForTesting({});
        TempRootTest::TearDown();
    }

    [[nodiscard]] QString rootLockPlace() const { return root() + QStringLiteral("run-wyrmgate"); }
    // The lock a run with rights takes for `folder`: named after the folder's
    // device and inode, in hex, in the lock place.
    [[nodiscard]] QString rootLockOf(const QString& folder) const
    {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return {};
        return rootLockPlace() + QStringLiteral("/app-%1-%2.lock")
                                     .arg(quint64(st.st_dev), 0, 16)
                                     .arg(quint64(st.st_ino), 0, 16);
    }

    void setStoredFolder(const QString& stored)
    {
        KestinPreferences prefs;
        prefs.ActualAppFolder(stored);
        prefs.WriteOut();
    }
    QString installed() const { return app + QStringLiteral("/Wyrmgate.app"); }
    QString fresh() const { return app + QStringLiteral("/newversion/Wyrmgate.app"); }
    QString kept() const { return app + QStringLiteral("/oldversion/Wyrmgate.app"); }
    QByteArray versionAt(const QString& bundle) const
    {
        return getFile(bundle + QStringLiteral("/Contents/Resources/version.txt"));
    }

    std::unique_ptr<UpdaterApp> makeApp(const QString& ownFolder = {})
    {
        UpdaterApp::Seams seams{&clock, &processes, &privileged, &files};
        return std::make_unique<UpdaterApp>(seams, ownFolder.isEmpty() ? app + QStringLiteral("/Tools") : ownFolder,
                                            QStringLiteral("/opt/Updater"));
    }
    [[nodiscard]] int launches() const
    {
        int count = 0;
        for (const ProcessRequest& r : processes.requests())
            count += r.program == installed() + QStringLiteral("/Contents/MacOS/Wyrmgate") && r.detach ? 1 : 0;
        return count;
    }

    QString app;
    FakeClock clock;
    FakeProcessRunner processes;
    FakePrivilegedRunner privileged;
    ScriptedFiles files;
};

TEST(HelperFunctionsConvert, SlashPathToColonPath)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/Volume/Games/My\\ Folder", "Volume:Games:My Folder"},
        {"//Volume/Games", ":Volume:Games"},
        {"", ""},
        {"relative/path", "relative:path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelperFunctions::ConvertSlashPathToColonPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
    EXPECT_EQ(HelperFunctions::ConvertStoredPathToRealPath(QStringLiteral("/Games/My\\ Folder/")),
              QStringLiteral("/Games/My Folder/"));
}

TEST(HelperFunctionsPause, WaitsMoreThanTheSecondsOnTheClockInShortSleeps)
{
    FakeClock clock;
    const qint64 start = clock.milliseconds();
    HelperFunctions::Pause(10, clock);
    EXPECT_GT(clock.milliseconds() - start, 10000);
    EXPECT_LE(clock.milliseconds() - start, 10050);
    for (const auto& s : clock.sleeps())
        EXPECT_LE(s.count(), 50);
}

TEST_F(UpdaterTest, EmptyFolderRemovesALinkButNeverItsTarget)
{
    putFile(root() + QStringLiteral("outside/precious.txt"), "keep");
    putFile(app + QStringLiteral("/junk/a/b.txt"), "x");
    QFile::link(root() + QStringLiteral("outside"), app + QStringLiteral("/junk/link"));
    HelperFunctions::EmptyFolder(app + QStringLiteral("/junk"), files);
    EXPECT_EQ(QDir(app + QStringLiteral("/junk")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(getFile(root() + QStringLiteral("outside/precious.txt")), "keep");
}

TEST_F(UpdaterTest, FolderSearch)
{
    struct Case {
        const char* name;
        QString stored;
        QString own;
        QString expected;
    };
    const QString other = root() + QStringLiteral("Other");
    QDir().mkpath(other);
    makeBundle(installed(), "old", false);
    const Case cases[] = {
        {"setting names an existing folder", other, app + QStringLiteral("/Tools"), other},
        {"setting with escaped space", QString(app).replace(QStringLiteral(" "), QStringLiteral("\\ ")) + u'/',
         root() + QStringLiteral("nowhere"), app},
        {"empty setting, Updater in Tools", QString(), app + QStringLiteral("/Tools"), app},
        {"empty setting, Updater beside the application", QString(), app, app},
        {"setting naming nothing falls back", root() + QStringLiteral("missing"), app + QStringLiteral("/Tools"), app},
        {"nothing found", QString(), root() + QStringLiteral("Other"), QString()},
    };
    for (const Case& c : cases) {
        setStoredFolder(c.stored);
        auto updater = makeApp(c.own);
        updater->kestinPreferences = std::make_unique<KestinPreferences>();
        EXPECT_EQ(updater->getApplicationFolder(), c.expected) << c.name;
    }
}

TEST_F(UpdaterTest, NothingToSwapStartsWhatIsInstalledAfterOneTry)
{
    struct Case {
        const char* name;
        bool bundle;
        bool newFolder;
        bool newBundle;
        int expectedLaunches;
    };
    const Case cases[] = {
        {"no application folder", false, false, false, 0},
        {"no newversion", true, false, false, 1},
        {"newversion without a bundle", true, true, false, 1},
    };
    for (const Case& c : cases) {
        QDir(app).removeRecursively();
        QDir().mkpath(app + QStringLiteral("/Tools"));
        if (c.bundle)
            makeBundle(installed(), "old", false);
        if (c.newFolder)
            putFile(app + QStringLiteral("/newversion/readme.txt"), "stay");
        setStoredFolder(QString());
        const int before = launches();
        auto updater = makeApp(c.bundle || c.newFolder ? QString() : root() + QStringLiteral("elsewhere"));
        updater->run();
        EXPECT_EQ(updater->tries(), 1) << c.name;
        EXPECT_EQ(launches() - before, c.expectedLaunches) << c.name;
        if (c.newFolder) {
            EXPECT_EQ(getFile(app + QStringLiteral("/newversion/readme.txt")), "stay") << c.name;
        }
    }
}

TEST_F(UpdaterTest, ReadsTheStoredFolderFromTheProgramsSettingsAlsoWhereAnEarlierVersionLeftThem)
{
    makeBundle(installed(), "old", false);
    for (const bool earlierPlace : {false, true}) {
        SCOPED_TRACE(earlierPlace ? "top of the config folder" : "the program's folder");
        const QString settings = SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat");
        const QString earlier = SpecialFolders::ConfigHome() + QStringLiteral("WyrmgatePrefs.dat");
        QFile::remove(settings);
        setStoredFolder(app);
        if (earlierPlace) {
            ASSERT_TRUE(QFile::rename(settings, earlier));
        }
        const int before = launches();
        // Run from a folder that leads nowhere: only the stored folder finds the program.
        auto updater = makeApp(root() + QStringLiteral("elsewhere"));
        updater->run();
        EXPECT_EQ(launches() - before, 1);
        EXPECT_TRUE(QFileInfo::exists(settings));
        EXPECT_FALSE(QFileInfo::exists(earlier));
    }
}

TEST_F(UpdaterTest, NormalSwapKeepsTheOldBundleAndStartsTheNewOnce)
{
    makeBundle(installed(), "old", false);
    makeBundle(kept(), "older", false);
    makeBundle(fresh(), "new", true);
    setStoredFolder(app);
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(updater->tries(), 1);
    EXPECT_EQ(versionAt(installed()), "new");
    EXPECT_EQ(versionAt(kept()), "old");
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/newversion")));
    EXPECT_EQ(launches(), 1);
    EXPECT_TRUE(privileged.requests().isEmpty());
    EXPECT_GT(clock.milliseconds(), 10000);
}

TEST_F(UpdaterTest, WithoutAnOldBundleTheNewGoesInAndOldversionKeepsItsCopy)
{
    makeBundle(kept(), "older", false);
    makeBundle(fresh(), "new", true);
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(versionAt(installed()), "new");
    EXPECT_EQ(versionAt(kept()), "older");
    EXPECT_EQ(launches(), 1);
}

TEST_F(UpdaterTest, ABundleThatFailsItsCheckIsNotInstalled)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
    };
    const QString outside = root() + QStringLiteral("secret.txt");
    putFile(outside, "secret");
    const Case cases[] = {
        {"a changed byte", [](const QString& b) { putFile(b + QStringLiteral("/Contents/Resources/version.txt"), "neW"); }},
        {"a missing file", [](const QString& b) { QFile::remove(b + QStringLiteral("/Contents/Resources/version.txt")); }},
        {"an extra file", [](const QString& b) { putFile(b + QStringLiteral("/Contents/extra"), ""); }},
        {"an outward link", [&](const QString& b) { QFile::link(outside, b + QStringLiteral("/Contents/link")); }},
        // It would dangle once the bundle has left "newversion".
        {"an absolute link into the bundle", [](const QString& b) {
             QFile::link(b + QStringLiteral("/Contents/Resources/version.txt"), b + QStringLiteral("/Contents/abs"));
         }},
        {"a bad signature", [](const QString& b) {
             QByteArray sig = getFile(b + QStringLiteral("/Contents/files.sha256.sig"));
             sig[3] = char(sig[3] ^ 1);
             putFile(b + QStringLiteral("/Contents/files.sha256.sig"), sig);
         }},
        {"a missing signature", [](const QString& b) { QFile::remove(b + QStringLiteral("/Contents/files.sha256.sig")); }},
        {"a program that lost its execute bit", [](const QString& b) {
             QFile::setPermissions(b + QStringLiteral("/Contents/MacOS/Wyrmgate"), QFile::ReadOwner | QFile::WriteOwner);
         }},
        {"an empty folder the list does not name", [](const QString& b) {
             QDir().mkpath(b + QStringLiteral("/Contents/Resources/empty"));
         }},
        {"an unsigned bundle", [](const QString& b) {
             QFile::remove(b + QStringLiteral("/Contents/files.sha256.sig"));
             QFile::remove(b + QStringLiteral("/Contents/files.sha256"));
         }},
    };
    for (const Case& c : cases) {
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(kept(), "older", false);
        makeBundle(fresh(), "new", true);
        c.spoil(fresh());
        const int before = launches();
        files.renames = 0;
        auto updater = makeApp(app);
        updater->run();
        EXPECT_EQ(files.renames, 0) << c.name;
        EXPECT_EQ(versionAt(installed()), "old") << c.name;
        EXPECT_EQ(versionAt(kept()), "older") << c.name;
        EXPECT_TRUE(QFileInfo::exists(fresh())) << c.name;
        EXPECT_EQ(launches() - before, 1) << c.name;
    }
    EXPECT_EQ(getFile(outside), "secret");
}

TEST_F(UpdaterTest, AReleaseNotNewerThanTheInstalledOneIsRefused)
{
    struct Case {
        const char* name;
        const char* installedVersion;  ///< none: an unsigned installed bundle
        KestinUtilities::ApplicationVersion running;
        const char* newVersion;
        bool installs;
        bool cleared = false;  ///< the installed version again: litter, cleared, not installed
    };
    const KestinUtilities::ApplicationVersion build = KestinUtilities::RunningVersion();
    const Case cases[] = {
        {"older than the installed bundle", "3.0.0.0", build, "2.9.9.9", false},
        {"the installed bundle again", "3.0.0.0", build, "3.0.0.0", false, true},
        {"newer than the installed bundle", "3.0.0.0", build, "3.0.0.1", true},
        {"older than the Updater's own version", nullptr, {5, 0, 0, 0}, "4.9.0.0", false},
        {"newer than the Updater's own version", nullptr, {5, 0, 0, 0}, "5.0.1.0", true},
    };
    for (const Case& c : cases) {
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", c.installedVersion != nullptr,
                   c.installedVersion ? QString::fromLatin1(c.installedVersion) : QString());
        makeBundle(fresh(), "new", true, QString::fromLatin1(c.newVersion));
        KestinUtilities::setRunningVersionForTesting(c.running);
        const int before = launches();
        auto updater = makeApp(app);
        updater->run();
        KestinUtilities::setRunningVersionForTesting(std::nullopt);
        EXPECT_EQ(updater->tries(), 1) << c.name;
        EXPECT_EQ(versionAt(installed()), c.installs ? "new" : "old") << c.name;
        EXPECT_EQ(QFileInfo::exists(fresh()), !c.installs && !c.cleared) << c.name;
        EXPECT_EQ(launches() - before, 1) << c.name;
    }
}

TEST_F(UpdaterTest, ASwapCutShortBetweenItsMovesIsMendedBeforeTheNewBundleIsDecided)
{
    struct Case {
        const char* name;
        bool newBundle;
        bool newSigned;
        const char* expectedInstalled;
        const char* expectedKept;
    };
    const Case cases[] = {
        {"the new bundle is refused", true, false, "old", "<missing>"},
        {"the new bundle goes in", true, true, "new", "old"},
        {"nothing was downloaded", false, false, "old", "<missing>"},
    };
    for (const Case& c : cases) {
        // The old bundle already moved to "oldversion", the new one not yet in place.
        QDir(app).removeRecursively();
        QDir().mkpath(app + QStringLiteral("/Tools"));
        makeBundle(kept(), "old", false);
        if (c.newBundle)
            makeBundle(fresh(), "new", c.newSigned);
        ScriptedDialogService::installed().reset();
        const int before = launches();
        auto updater = makeApp();
        updater->run();
        EXPECT_EQ(updater->tries(), 1) << c.name;
        EXPECT_EQ(versionAt(installed()), c.expectedInstalled) << c.name;
        EXPECT_EQ(versionAt(kept()), c.expectedKept) << c.name;
        EXPECT_EQ(launches() - before, 1) << c.name;
        EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty()) << c.name;
    }
}

TEST_F(UpdaterTest, AKeptBundleInAFolderTheUserMayNotWriteGoesBackThroughThePrivilegedSwap)
{
    makeBundle(kept(), "old", false);
    files.writable = false;
    auto updater = makeApp();
    updater->run();
    ASSERT_EQ(privileged.requests().size(), 1);
    EXPECT_EQ(privileged.requests().front().arguments, (QStringList{QStringLiteral("--swap"), app}));
}

TEST_F(UpdaterTest, WithNoProgramLeftToStartTheUserIsTold)
{
    // Nothing installed, nothing kept, and the download is refused.
    makeBundle(fresh(), "new", false);
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(launches(), 0);
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.front().text,
              QStringLiteral("Wyrmgate could not be updated and no program is installed in \"%1\". Install Wyrmgate "
                             "again.")
                  .arg(app));
    EXPECT_EQ(ScriptedDialogService::installed().asked.front().icon, DialogIcon::Caution);
}

// Settings whose read fails stop the run with the reason, told to the user,
// rather than an error escaping the run.
TEST_F(UpdaterTest, SettingsThatCannotBeReadStopTheRunWithTheReason)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", false);
    setStoredFolder(app);
    const QString settings = SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat");
    const qint64 size = QFileInfo(settings).size();
    ASSERT_GT(size, 1);
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    {
        const test::ReadFault fault(settings, size / 2, test::ReadFault::Error);
        EXPECT_NO_THROW(updater->run());
    }
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(versionAt(installed()), "old");
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    const QString told = ScriptedDialogService::installed().asked.front().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Wyrmgate could not be updated in \""))) << told.toStdString();
    EXPECT_TRUE(told.contains(settings + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EIO))))
        << told.toStdString();
}

TEST_F(UpdaterTest, AnOldBundleThatCannotMoveOutMeans31TriesAndNoLaunch)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.failingRenameTargets = {QStringLiteral("oldversion")};
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(updater->tries(), 31);
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(versionAt(installed()), "old");
    EXPECT_EQ(versionAt(fresh()), "new");
    EXPECT_GT(clock.milliseconds(), 31 * 10000);
}

TEST_F(UpdaterTest, ANewBundleThatCannotMoveInPutsTheOldOneBack)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.failingRenameSources = {QStringLiteral("newversion")};
    ScriptedDialogService::installed().reset();
    QStringList logged;
    UpdaterApp::Seams seams{&clock, &processes, &privileged, &files};
    seams.logFailure = [&](const QString&, const QString& text) { logged << text; };
    auto updater = std::make_unique<UpdaterApp>(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
    updater->run();
    EXPECT_EQ(updater->tries(), 31);
    EXPECT_EQ(launches(), 0);
    // Silent while the program is in place, but a failure for a script and the log.
    EXPECT_TRUE(updater->failed());
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_EQ(logged, QStringList{QStringLiteral("Wyrmgate could not be updated in \"%1\": all 31 tries failed (the new "
                                                 "version could not be moved into place in %1: refused).")
                                      .arg(app)});
    EXPECT_EQ(versionAt(installed()), "old");
    EXPECT_EQ(versionAt(fresh()), "new");
}

TEST_F(UpdaterTest, WhenTheOldBundleCannotComeBackTheUpdaterStopsWithItsOnlyCopyKept)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.failingRenameSources = {QStringLiteral("newversion"), QStringLiteral("oldversion")};
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(updater->tries(), 1);
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(versionAt(kept()), "old");
    EXPECT_EQ(versionAt(fresh()), "new");
    // The user learns why, with what the folder holds.
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().text.startsWith(
        QStringLiteral("Wyrmgate could not be updated (the new version could not be moved into place in %1: ").arg(app)))
        << asked.front().text.toStdString();
    ScriptedDialogService::installed().reset();
}

TEST_F(UpdaterTest, AFolderTheUserMayNotWriteGoesThroughOnePrivilegedSwap)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    auto updater = makeApp();
    updater->run();
    ASSERT_EQ(privileged.requests().size(), 1);
    EXPECT_EQ(privileged.requests().front().program, QStringLiteral("/opt/Updater"));
    EXPECT_EQ(privileged.requests().front().arguments, (QStringList{QStringLiteral("--swap"), app}));
    EXPECT_EQ(launches(), 1);  // by the user's own process runner
}

// Rights are asked for only over a folder that root owns and no one else may
// write; for any other folder the user learns why the update stopped.
TEST_F(UpdaterTest, AFolderOthersMayChangeIsNeverSwappedWithRights)
{
    const QString told = QStringLiteral(
        "Wyrmgate could not be updated: you may not write the folder \"%1\", and administrator rights install an "
        "update only into a folder that belongs to root and that no other user may write. Make the folder yours or "
        "give it to root, then update again.").arg(app);
    ProcessResult unprotected;
    unprotected.started = true;
    unprotected.exitCode = UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Unprotected);
    struct Case {
        const char* name;
        bool protectedFolder;
        int privilegedRuns;
    };
    const Case cases[] = {
        {"a folder of another user's", false, 0},
        {"the swap with rights finds it unprotected", true, 1},
    };
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogService::installed().reset();
        FakePrivilegedRunner runner;
        runner.enqueue(unprotected);
        files.protectedFolder = c.protectedFolder;
        UpdaterApp::Seams seams{&clock, &processes, &runner, &files};
        const int before = launches();
        UpdaterApp updater(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
        updater.run();
        EXPECT_EQ(runner.requests().size(), c.privilegedRuns);
        EXPECT_EQ(updater.tries(), 1);
        EXPECT_EQ(launches() - before, 1);
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        EXPECT_EQ(ScriptedDialogService::installed().asked.front().text, told);
        EXPECT_EQ(versionAt(installed()), "old");
        EXPECT_EQ(versionAt(fresh()), "new");
    }
    ScriptedDialogService::installed().reset();
}

// A folder of root's whose mode closes it to others but whose access list
// names a user (an administrator's setfacl, or a default list handed down
// from the prefix) is refused naming the access list and how to remove it.
TEST_F(UpdaterTest, AFolderWithAnAccessListIsRefusedNamingTheList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of root's needs root";
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    const QByteArray folder = QFile::encodeName(app);
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    const QByteArray acl = test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x02, 7, 65534}, {0x04, 5, 0xFFFFFFFF},
                                           {0x10, 5, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}});
    if (::setxattr(folder.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "no access control lists on this file system";
    files.writable = false;
    files.protectedFolder = false;
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_TRUE(privileged.requests().isEmpty());
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.front().text,
              QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" belongs to root but has an access list "
                             "(ACL) that may let other users write it, and administrator rights install an update "
                             "only into a folder that no other user may write. Remove the access list (sudo setfacl "
                             "-b \"%1\"), then update again.")
                  .arg(app));
    EXPECT_EQ(versionAt(installed()), "old");
    ScriptedDialogService::installed().reset();
    ASSERT_EQ(::removexattr(folder.constData(), "system.posix_acl_access"), 0);
}

TEST_F(UpdaterTest, WithoutPkexecTheUserLearnsWhatThePrivilegedSwapNeeds)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    privileged.enqueue(ProcessResult());  // not started
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(updater->tries(), 1);
    EXPECT_EQ(launches(), 1);
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.front().text,
              QStringLiteral("Administrator rights are asked for through pkexec (polkit), and pkexec could not be "
                             "started. Install it (the package \"pkexec\"), then try again."));
    EXPECT_EQ(versionAt(installed()), "old");
    ScriptedDialogService::installed().reset();
}

// Polkit refused or could not ask (no daemon, no agent, wrong passwords): the
// user learns why in pkexec's words, and what is installed starts.
TEST_F(UpdaterTest, APolkitRefusalIsShownAndTheInstalledProgramStarts)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    ProcessResult refused;
    refused.started = true;
    refused.exitCode = 127;
    refused.standardError = "Error executing command as another user: No authentication agent found.\n";
    privileged.enqueue(refused);
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_EQ(updater->tries(), 1);
    EXPECT_EQ(launches(), 1);
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.front().text,
              QStringLiteral("The system's polkit refused the request for administrator rights, or it is not running "
                             "(its daemon, or an authentication agent in your session). pkexec said: \"Error "
                             "executing command as another user: No authentication agent found.\""));
    EXPECT_EQ(versionAt(installed()), "old");
    ScriptedDialogService::installed().reset();
}

// The user's own check takes no lock: when another run installs the very
// bundle while it reads "newversion", the check finds the new version in,
// asks for no rights, says nothing is wrong and starts the program.
TEST_F(UpdaterTest, ACheckOvertakenByAnotherRunsInstallIsNoRefusal)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    bool installedMeanwhile = false;
    files.onReadFile = [&](const QString& path) {
        if (installedMeanwhile || path != installed() + u'/' + UpdateSignature::kSignatureName)
            return;
        installedMeanwhile = true;
        // The other run's swap: the checked copy in place, "newversion" half emptied.
        ASSERT_TRUE(QDir(kept()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/oldversion")));
        ASSERT_TRUE(QDir().rename(installed(), kept()));
        makeBundle(installed(), "new", true);
        ASSERT_TRUE(QFile::remove(fresh() + u'/' + UpdateSignature::kSignatureName));
        ASSERT_TRUE(QFile::remove(fresh() + u'/' + UpdateSignature::kListName));
    };
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    files.onReadFile = {};
    EXPECT_TRUE(installedMeanwhile);
    EXPECT_TRUE(privileged.requests().isEmpty());
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_FALSE(updater->failed());
    EXPECT_EQ(updater->tries(), 1);
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(versionAt(installed()), "new");
    ScriptedDialogService::installed().reset();
}

// In place the program keeps its own modes: one with an execute bit that
// is not the user's is refused before anything moves, with the reason.
TEST_F(UpdaterTest, InPlaceAProgramTheUserMayNotRunIsRefusedBeforeAnythingMoves)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.runnable = false;
    UpdateSwap swap(files);
    EXPECT_EQ(swap.swap(app), UpdateSwap::Outcome::Refused);
    EXPECT_EQ(swap.reason(), QStringLiteral("you may not run the program: Contents/MacOS/Wyrmgate"));
    EXPECT_EQ(versionAt(installed()), "old");
    EXPECT_EQ(versionAt(fresh()), "new");
    EXPECT_FALSE(QFileInfo::exists(kept()));
    files.runnable = true;
    EXPECT_EQ(UpdateSwap(files).swap(app), UpdateSwap::Outcome::Done);
    EXPECT_EQ(versionAt(installed()), "new");
}

// A folder named through a link is never swapped with rights; the box names
// the link as the cause and the folder it leads to.
TEST_F(UpdaterTest, AFolderReachedThroughALinkIsToldAsSuch)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    const QString linked = root() + QStringLiteral("Linked Wyrmgate");
    ASSERT_TRUE(QFile::link(app, linked));
    setStoredFolder(linked);
    files.writable = false;
    files.protectedFolder = false;
    files.protectedFolders = {QFileInfo(app).canonicalFilePath()};
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    files.protectedFolders.clear();
    EXPECT_TRUE(privileged.requests().isEmpty());
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().text,
              QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" is a link to \"%2\", and administrator "
                             "rights install an update only into a folder named by its own path, not through a link. "
                             "Start Wyrmgate from \"%2\", then update again.")
                  .arg(linked, QFileInfo(app).canonicalFilePath()));
    ScriptedDialogService::installed().reset();
}

// A program that does not start is no restart: the run fails and says so.
TEST_F(UpdaterTest, AProgramThatDoesNotStartIsToldAndTheRunFails)
{
    makeBundle(installed(), "old", false);
    ProcessResult notStarted;
    notStarted.started = false;
    processes.enqueue(notStarted);
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_FALSE(updater->restarted());
    EXPECT_TRUE(updater->failed());
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().text, QStringLiteral("Wyrmgate could not be started: \"%1/Contents/MacOS/Wyrmgate\" did "
                                                 "not start.").arg(installed()));
    ScriptedDialogService::installed().reset();
}

TEST_F(UpdaterTest, PrivilegedAnswersDecideTheTries)
{
    struct Case {
        const char* name;
        int exitCode;
        int tries;
        int launches;
        bool failed;
        QString told;  ///< the one box shown; empty: none
        QByteArray errors;  ///< what the swap with rights wrote
    };
    const Case cases[] = {
        {"authorization cancelled", 126, 1, 1, false, {}, {}},
        {"bundle refused", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Refused), 1, 1, true,
         QStringLiteral("Wyrmgate could not be updated: the new version in \"%1/newversion\" was refused (its check "
                        "failed). It was not installed; the installed version is kept.").arg(app), {}},
        {"old bundle could not come back", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Stop), 1, 0, true, {}, {}},
        // Each try with rights would ask for the password again: told, not waited for.
        {"another update under way", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Busy), 1, 0, true,
         QStringLiteral("Wyrmgate could not be updated: another update is under way in \"%1\". Start Wyrmgate again "
                        "once it has ended.").arg(app), {}},
        // No later try takes a lock the folder's state refuses: told, and what is installed starts.
        {"a lock that cannot be taken", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::LockFailed), 1, 1, true,
         QStringLiteral("Wyrmgate could not be updated: the update's lock could not be taken in %1: Read-only file "
                        "system.").arg(app),
         QStringLiteral("Updater: the update's lock could not be taken in %1: Read-only file system\n").arg(app).toUtf8()},
        // Another try would ask for the password again and meet the same full
        // disk: told at once, and what is installed starts.
        {"a try that another would only repeat", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Retry), 1, 1, true,
         QStringLiteral("Wyrmgate could not be updated: the new version could not be written into %1: No space left "
                        "on device. The new version was not installed; the installed version is kept.").arg(app),
         QStringLiteral("Updater: the new version could not be written into %1: No space left on device\n")
             .arg(app).toUtf8()},
        // A reason holding a path with a line break is told whole.
        {"a reason over two lines", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::LockFailed), 1, 1, true,
         QStringLiteral("Wyrmgate could not be updated: the update's lock /opt/a\nb/.Wyrmgate.app.lock is a link, not "
                        "a file; remove it, then update again."),
         "Updater: the update's lock /opt/a\nb/.Wyrmgate.app.lock is a link, not a file; remove it, then update "
         "again\n"},
        {"a swap with rights that ended without a word", -1, 1, 1, true,
         QStringLiteral("Wyrmgate could not be updated: the swap with administrator rights ended with code -1. The "
                        "new version was not installed; the installed version is kept."), {}},
        // Whether another update or some other process holds the lock.
        {"a process that is not an update holds the lock", UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Busy), 1, 0,
         true,
         QStringLiteral("Wyrmgate could not be updated: a process that is not an update (\"flock\", process 4321) "
                        "holds the update's lock in \"%1\". Start Wyrmgate again once it has ended.").arg(app),
         "Updater: a process that is not an update (\"flock\", process 4321) holds the update's lock\n"},
    };
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult answer;
        answer.started = true;
        answer.exitCode = c.exitCode;
        answer.standardError = c.errors;
        privileged.enqueue(answer);
        ScriptedDialogService::installed().reset();
        const int before = launches();
        const qsizetype requested = privileged.requests().size();
        auto updater = makeApp();
        updater->run();
        EXPECT_EQ(updater->tries(), c.tries);
        EXPECT_EQ(privileged.requests().size() - requested, 1);  // the password is asked for once
        EXPECT_EQ(launches() - before, c.launches);
        // The fake swap moved nothing: the program is in place, so a stop is silent.
        EXPECT_EQ(updater->failed(), c.failed);
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), c.told.isEmpty() ? 0 : 1);
        if (!c.told.isEmpty())
            EXPECT_EQ(asked.front().text, c.told);
    }
    ScriptedDialogService::installed().reset();
}

// The advice when no program is left to start fits what the folder holds:
// a kept bundle to move back, a bundle whose program cannot run to replace,
// or nothing but a new install. Every such run fails, and each box also goes
// to the error log.
TEST_F(UpdaterTest, TheAdviceWithNoProgramToStartFitsWhatTheFolderHolds)
{
    const QString program = QStringLiteral("Wyrmgate.app/Contents/MacOS/Wyrmgate");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString told;
    };
    const Case cases[] = {
        {"nothing installed, nothing kept", [] {},
         QStringLiteral("Wyrmgate could not be updated and no program is installed in \"%1\". Install Wyrmgate again.")
             .arg(app)},
        {"nothing installed, the previous version kept",
         [this] {
             makeBundle(kept(), "old", false);
             files.failingRenameSources = {QStringLiteral("oldversion")};
         },
         QStringLiteral("Wyrmgate could not be updated and no program is installed in \"%1\". The previous version "
                        "is kept in \"oldversion\"; move \"Wyrmgate.app\" from there back into \"%1\", or install "
                        "Wyrmgate again.").arg(app)},
        {"a bundle whose program cannot run",
         [this] {
             makeBundle(installed(), "old", false);
             QFile::setPermissions(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate"), QFile::ReadOwner);
         },
         QStringLiteral("Wyrmgate could not be updated, and the program in \"%1\" cannot be started: \"%2\" is "
                        "missing or not executable. Install Wyrmgate again.").arg(app, program)},
        {"a bundle whose program cannot run, the previous version kept",
         [this] {
             makeBundle(installed(), "old", false);
             QFile::remove(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate"));
             makeBundle(kept(), "older", false);
         },
         QStringLiteral("Wyrmgate could not be updated, and the program in \"%1\" cannot be started: \"%2\" is "
                        "missing or not executable. The previous version is kept in \"oldversion\"; move "
                        "\"Wyrmgate.app\" out of \"%1\" and the one in \"oldversion\" into its place, or install "
                        "Wyrmgate again.").arg(app, program)},
        // A kept bundle that cannot start either is not worth moving back.
        {"a bundle whose program cannot run, the kept one neither",
         [this] {
             makeBundle(installed(), "old", false);
             QFile::remove(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate"));
             makeBundle(kept(), "older", false);
             QFile::setPermissions(kept() + QStringLiteral("/Contents/MacOS/Wyrmgate"), QFile::ReadOwner);
         },
         QStringLiteral("Wyrmgate could not be updated, and the program in \"%1\" cannot be started: \"%2\" is "
                        "missing or not executable. Install Wyrmgate again.").arg(app, program)},
        {"nothing installed, the kept one without its program",
         [this] {
             makeBundle(kept(), "old", false);
             QFile::remove(kept() + QStringLiteral("/Contents/MacOS/Wyrmgate"));
             files.failingRenameSources = {QStringLiteral("oldversion")};
         },
         QStringLiteral("Wyrmgate could not be updated and no program is installed in \"%1\". Install Wyrmgate again.")
             .arg(app)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(app).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/Tools")));
        files.failingRenameSources.clear();
        c.arrange();
        makeBundle(fresh(), "new", false);  // refused, silently, in the user's own folder
        ScriptedDialogService::installed().reset();
        QStringList logged;
        UpdaterApp::Seams seams{&clock, &processes, &privileged, &files};
        seams.logFailure = [&](const QString& folder, const QString& text) {
            EXPECT_EQ(folder, app);
            logged << text;
        };
        UpdaterApp updater(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
        updater.run();
        EXPECT_EQ(launches(), 0);
        EXPECT_TRUE(updater.failed());
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.front().text, c.told);
        ASSERT_FALSE(logged.isEmpty());
        EXPECT_EQ(logged.last(), c.told);
    }
    files.failingRenameSources.clear();
    ScriptedDialogService::installed().reset();
}

// A clock that also notes, at every wait of a try, whether the progress
// window is on the screen.
class ProgressWatchingClock final : public Clock {
public:
    QDateTime now() const override { return m_clock.now(); }
    qint64 ticks() const override { return m_clock.ticks(); }
    qint64 milliseconds() const override { return m_clock.milliseconds(); }
    void sleep(std::chrono::milliseconds duration) override
    {
        progressSeen = progressSeen || progressShown();
        m_clock.sleep(duration);
    }
    static bool progressShown()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<SelfUpdaterInterface*>(top) && top->isVisible())
                return true;
        }
        return false;
    }
    bool progressSeen = false;

private:
    FakeClock m_clock;
};

// One run of the Updater with its real progress window, noting every question
// asked while that window was on the screen.
struct WatchedRun {
    ProgressWatchingClock clock;
    QStringList underProgress;
    QStringList logged;  ///< what the run wrote to the error log
    bool failed = false;

    template <class Processes, class Privileged, class Files>
    void run(Processes& processes, Privileged& runner, Files& files, const QString& tools)
    {
        ScriptedDialogService& dialogs = ScriptedDialogService::installed();
        dialogs.reset();
        dialogs.whenAsked = [this](const ScriptedDialogService::Question& question) {
            if (ProgressWatchingClock::progressShown())
                underProgress << question.text;
        };
        UpdaterApp::Seams seams{&clock, &processes, &runner, &files};
        seams.showProgress = [] { (void)SelfUpdaterInterface::instance(SelfUpdaterInterface::Program::Updater); };
        seams.closeProgress = [] {
            if (SelfUpdaterInterface* window = SelfUpdaterInterface::existing())
                window->close();
        };
        seams.logFailure = [this](const QString&, const QString& text) { logged << text; };
        UpdaterApp updater(seams, tools, QStringLiteral("/opt/Updater"));
        updater.run();
        failed = updater.failed();
    }
};

// "Updating New Version" is up while the run tries, and every failure the
// run shows is shown after it closed, never under it; the run ends with it
// closed.
TEST_F(UpdaterTest, EveryFailureIsShownWithTheProgressWindowClosed)
{
    ProcessResult polkitRefused;
    polkitRefused.started = true;
    polkitRefused.exitCode = 127;
    polkitRefused.standardError = "Error executing command as another user: Not authorized\n";
    struct Case {
        const char* name;
        bool signedUpdate;
        bool installedProgram;
        bool writable;
        bool protectedFolder;
        std::optional<ProcessResult> privilegedAnswer;
        QStringList told;  ///< how each failure starts
        bool rightsAsked;
    };
    const QString refused = QStringLiteral("Wyrmgate could not be updated: the new version in \"%1/newversion\" was "
                                           "refused (").arg(app);
    const Case cases[] = {
        {"no program left to start", false, false, true, true, std::nullopt,
         {QStringLiteral("Wyrmgate could not be updated and no program is installed")}, false},
        {"a folder others may change", true, true, false, false, std::nullopt,
         {QStringLiteral("Wyrmgate could not be updated: you may not write the folder")}, false},
        {"pkexec missing", true, true, false, true, ProcessResult(),
         {QStringLiteral("Administrator rights are asked for through pkexec")}, true},
        {"polkit refused", true, true, false, true, polkitRefused,
         {QStringLiteral("The system's polkit refused the request")}, true},
        // Checked with the user's own rights before any password is asked for.
        {"an unsigned bundle in a folder the user may not write", false, true, false, true, std::nullopt,
         {refused + QStringLiteral("the file list is missing)")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(app).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/Tools")));
        if (c.installedProgram)
            makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", c.signedUpdate);
        files.writable = c.writable;
        files.protectedFolder = c.protectedFolder;
        FakePrivilegedRunner runner;
        if (c.privilegedAnswer)
            runner.enqueue(*c.privilegedAnswer);
        WatchedRun watched;
        watched.run(processes, runner, files, app + QStringLiteral("/Tools"));
        ScriptedDialogService& dialogs = ScriptedDialogService::installed();

        EXPECT_TRUE(watched.clock.progressSeen) << "the window was up while the run tried";
        ASSERT_EQ(dialogs.asked.size(), c.told.size());
        for (qsizetype i = 0; i < c.told.size(); ++i) {
            EXPECT_EQ(dialogs.asked.at(i).icon, DialogIcon::Caution);
            EXPECT_TRUE(dialogs.asked.at(i).text.startsWith(c.told.at(i))) << dialogs.asked.at(i).text.toStdString();
        }
        EXPECT_EQ(runner.requests().empty(), !c.rightsAsked);
        EXPECT_EQ(watched.underProgress, QStringList());
        EXPECT_FALSE(ProgressWatchingClock::progressShown());
        dialogs.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Settings an earlier version left at the old place (a config folder the
// user may not write) are copied and told before the progress window shows,
// and the window comes up after for the tries. As root the run is another
// user's, since root may write any folder.
TEST_F(UpdaterTest, SettingsLeftBehindAreToldBeforeTheProgressWindowShows)
{
    makeBundle(installed(), "old", false);
    const QString earlier = writeFile(QStringLiteral("Config/Wyrmgate Recent Items"), "recent");
    const QString oldFolder = SpecialFolders::ConfigHome();
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        QStringList tree{root()};
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            tree << it.next();
        for (const QString& path : std::as_const(tree))
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kUser, kUser), 0) << path.toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { (void)::chmod(QFile::encodeName(oldFolder).constData(), 0755); });
    WatchedRun watched;
    {
        std::optional<ActingUser> user;
        if (asRoot) {
            user.emplace(kUser, kUser, std::vector<gid_t>{});
            ASSERT_TRUE(user->ok());
        }
        watched.run(processes, privileged, files, app + QStringLiteral("/Tools"));
    }
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    EXPECT_EQ(launches(), 1);  // found beside the Updater
    EXPECT_TRUE(watched.clock.progressSeen);
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
    EXPECT_TRUE(dialogs.asked.first().text.startsWith(QStringLiteral("These settings files could not be moved to ")))
        << dialogs.asked.first().text.toStdString();
    EXPECT_TRUE(dialogs.asked.first().text.contains(earlier + QStringLiteral(": its folder ") + oldFolder))
        << dialogs.asked.first().text.toStdString();
    EXPECT_EQ(watched.underProgress, QStringList());
    EXPECT_FALSE(ProgressWatchingClock::progressShown());
    // The settings left behind are a failure of the run: logged, and the exit code says so.
    EXPECT_TRUE(watched.failed);
    EXPECT_EQ(watched.logged.value(0), dialogs.asked.first().text);
    dialogs.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Updater's own windows, as the user meets them: a failure of the run
// comes up as a message box with the warning icon after the progress window
// has closed, the user's OK ends it, and nothing stays on the screen.
class UpdaterWindowsTest : public UpdaterTest {};

TEST_F(UpdaterWindowsTest, AFailureOfTheRunIsAWarningBoxShownAfterTheProgressWindowClosed)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    privileged.enqueue(ProcessResult());  // pkexec could not be started
    ScriptedDialogService::installed().reset();
    struct Seen {
        QString text;
        QMessageBox::Icon icon;
        bool progressUp;
    };
    std::optional<Seen> seen;
    // Answers the box as the user would, once it is on the screen.
    std::function<void(int)> answerWhenShown = [&](int triesLeft) {
        QTimer::singleShot(20, [&, triesLeft] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible() || box->buttons().isEmpty())
                    continue;
                seen = Seen{box->text(), box->icon(), ProgressWatchingClock::progressShown()};
                QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
                return;
            }
            if (triesLeft > 0)
                answerWhenShown(triesLeft - 1);
        });
    };
    ProgressWatchingClock watching;
    UpdaterApp::Seams seams{&watching, &processes, &privileged, &files};
    {
        UpdaterWindows windows(true);  // as on a screen the user sees
        windows.attach(seams);
        UpdaterApp updater(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
        answerWhenShown(250);
        updater.run();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(seen.has_value()) << "no message box came up";
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->text, QStringLiteral("Administrator rights are asked for through pkexec (polkit), and pkexec could "
                                         "not be started. Install it (the package \"pkexec\"), then try again."));
    EXPECT_FALSE(seen->progressUp);
    EXPECT_TRUE(watching.progressSeen) << "the window was up while the run tried";
    EXPECT_EQ(launches(), 1);
    EXPECT_FALSE(ProgressWatchingClock::progressShown());
    // The box was the Updater's own, and the scripted service is back.
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_EQ(Services::installedDialogs(), &ScriptedDialogService::installed());
}

// Run where no box can be seen (a script, the offscreen platform these tests
// run on) the failure goes to the log instead of a box no one could answer,
// and the run goes on to start the installed program.
TEST_F(UpdaterWindowsTest, WhereNoBoxCanBeSeenTheFailureGoesToTheLogAndTheRunGoesOn)
{
    struct Platform {
        const char* name;
        bool seen;
    };
    for (const Platform& p : {Platform{"offscreen", false}, Platform{"minimal", false}, Platform{"xcb", true},
                              Platform{"wayland", true}})
        EXPECT_EQ(UpdaterWindows::isSeenOn(QString::fromLatin1(p.name)), p.seen) << p.name;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));

    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    files.writable = false;
    privileged.enqueue(ProcessResult());  // pkexec could not be started
    ScriptedDialogService::installed().reset();
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // A box that did come up is noted and closed, so the test itself never waits on it.
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                boxes << box->text();
                box->done(0);
            }
        }
    });
    closer.start(20);
    ProgressWatchingClock watching;
    UpdaterApp::Seams seams{&watching, &processes, &privileged, &files};
    {
        UpdaterWindows windows;
        windows.attach(seams);
        UpdaterApp updater(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
        updater.run();
        EXPECT_TRUE(updater.restarted());
    }
    closer.stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_TRUE(logged.join(u'\n').contains(QStringLiteral(
        "Administrator rights are asked for through pkexec (polkit), and pkexec could not be started.")))
        << logged.join(u'\n').toStdString();
    EXPECT_TRUE(watching.progressSeen);
    EXPECT_EQ(launches(), 1);
    EXPECT_FALSE(ProgressWatchingClock::progressShown());
    EXPECT_EQ(Services::installedDialogs(), &ScriptedDialogService::installed());
}

// In a folder only root may change, a bundle that does not hold is refused
// with the user's own rights, before any password is asked for, and the user
// is told why; a bundle that holds goes to the swap with rights, whose own
// refusal is told with its reason.
TEST_F(UpdaterTest, ARefusedBundleIsToldWithoutAskingForRights)
{
    const QString told = QStringLiteral("Wyrmgate could not be updated: the new version in \"%1/newversion\" was "
                                        "refused (").arg(app);
    ProcessResult refusedWithRights;
    refusedWithRights.started = true;
    refusedWithRights.exitCode = UpdateSwap::exitCodeFor(UpdateSwap::Outcome::Refused);
    refusedWithRights.standardError = "Updater: the new version holds what its signed list does not promise\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        int rightsAsked;
        QString reason;
    };
    const Case cases[] = {
        {"a signature not the release key's", [this] {
             makeBundle(fresh(), "new", true);
             QByteArray sig = getFile(fresh() + QStringLiteral("/Contents/files.sha256.sig"));
             sig[3] = char(sig[3] ^ 1);
             putFile(fresh() + QStringLiteral("/Contents/files.sha256.sig"), sig);
         }, 0, QStringLiteral("the signature does not match")},
        {"a changed file", [this] {
             makeBundle(fresh(), "new", true);
             putFile(fresh() + QStringLiteral("/Contents/Resources/version.txt"), "neW");
         }, 0, QString()},
        {"an older release", [this] { makeBundle(fresh(), "new", true, QStringLiteral("0.0.0.1")); }, 0, QString()},
        {"a program that lost its execute bit", [this] {
             makeBundle(fresh(), "new", true);
             QFile::setPermissions(fresh() + QStringLiteral("/Contents/MacOS/Wyrmgate"), QFile::ReadOwner);
         }, 0, QStringLiteral("the program is not executable: Contents/MacOS/Wyrmgate")},
        {"a signed bundle without its program", [this] {
             makeBundle(fresh(), "new", false);
             QDir(fresh() + QStringLiteral("/Contents/MacOS")).removeRecursively();
             signBundle(fresh(), QStringLiteral("9.0.0.0"));
         }, 0, QStringLiteral("the program is missing: Contents/MacOS/Wyrmgate")},
        {"an empty folder the list does not name", [this] {
             makeBundle(fresh(), "new", true);
             QDir().mkpath(fresh() + QStringLiteral("/Contents/Resources/empty"));
         }, 0, QStringLiteral("a folder the file list does not name: Contents/Resources/empty")},
        {"refused by the check with rights", [this] { makeBundle(fresh(), "new", true); }, 1,
         QStringLiteral("the new version holds what its signed list does not promise")},
    };
    files.writable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(app).removeRecursively());
        makeBundle(installed(), "old", false);
        c.make();
        ScriptedDialogService::installed().reset();
        FakePrivilegedRunner runner;
        runner.enqueue(refusedWithRights);
        UpdaterApp::Seams seams{&clock, &processes, &runner, &files};
        const int before = launches();
        UpdaterApp updater(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
        updater.run();
        EXPECT_EQ(runner.requests().size(), c.rightsAsked);
        EXPECT_EQ(updater.tries(), 1);
        EXPECT_EQ(launches() - before, 1);
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
        EXPECT_TRUE(asked.first().text.startsWith(told + c.reason)) << asked.first().text.toStdString();
        EXPECT_TRUE(asked.first().text.endsWith(QStringLiteral("). It was not installed; the installed version is kept.")))
            << asked.first().text.toStdString();
        EXPECT_EQ(versionAt(installed()), "old");
        EXPECT_TRUE(QFileInfo::exists(fresh()));
    }
    ScriptedDialogService::installed().reset();
}

} // namespace
} // namespace wg

namespace {

using wg::getFile;
using wg::makeBundle;
using wg::putFile;

QStringList lockNames(const QString& app)
{
    return QDir(app).entryList({QStringLiteral(".Wyrmgate.app.lock*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

void expectRootsOwnLock(const QString& lock)
{
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_nlink, 1u);
}

// The swap run with rights (the tests run as root, as pkexec runs it) over a
// "newversion" that another user wrote and may change while the swap runs.
class UpdateSwap : public wg::UpdaterTest {
protected:
    void SetUp() override
    {
        wg::UpdaterTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving files away needs root";
    }

    static void chownTree(const QString& path, uid_t uid)
    {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), uid, uid), 0);
    }
    // Runs `body` in a child as `uid`, a member of `shared`; its answer is the exit code.
    static pid_t asUser(uid_t uid, gid_t shared, const std::function<int()>& body)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t groups[] = {shared};
            if (::setgroups(1, groups) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(100);
            ::_exit(body());
        }
        return child;
    }
    static int exitOf(pid_t child)
    {
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Entries under `path` (itself included) not owned by `uid`, or writable by others.
    static QStringList foreignOrOpen(const QString& path, uid_t uid)
    {
        QStringList found;
        QStringList paths{path};
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& entry : paths) {
            struct stat st {};
            ::lstat(QFile::encodeName(entry).constData(), &st);
            if (st.st_uid != uid || st.st_gid != uid || (!S_ISLNK(st.st_mode) && (st.st_mode & 07022) != 0))
                found << entry;
        }
        return found;
    }
};

TEST_F(UpdateSwap, OnlyACheckedCopyGoesInAndNothingOutsideTheApplicationFolderIsTouched)
{
    using Outcome = wg::UpdateSwap::Outcome;
    constexpr uid_t kFolderOwner = 0;  // the swap with rights works only in root's folders
    constexpr uid_t kUser = 65534;  // nobody
    const QString victim = root() + QStringLiteral("victim");
    const QString newContents = fresh() + QStringLiteral("/Contents");
    // Swaps a folder of "newversion" for a link to the victim the first time
    // (or the `nth` time) it is about to be opened.
    const auto swapForLink = [&](const QString& folder, int nth) {
        auto seen = std::make_shared<int>(0);
        return [=, this](const QString& visited) {
            if (visited != folder || ++*seen != nth)
                return;
            ASSERT_TRUE(QDir().rename(folder, root() + QStringLiteral("moved-%1").arg(*seen)));
            ASSERT_TRUE(QFile::link(victim, folder));
        };
    };
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void(const QString&)> race;
        Outcome outcome;
        QByteArray program;  ///< the installed program's bytes afterwards
    };
    const QByteArray oldProgram = "#!/bin/sh\n";
    const Case cases[] = {
        {"newversion of another user", {}, {}, Outcome::Done, oldProgram},
        {"a link to outside in place of a folder",
         [&] {
             QDir(newContents + QStringLiteral("/Resources")).removeRecursively();
             QFile::link(victim, newContents + QStringLiteral("/Resources"));
         },
         {}, Outcome::Refused, oldProgram},
        {"a folder swapped for a link during the copy", {}, swapForLink(newContents + QStringLiteral("/Resources"), 1),
         Outcome::Refused, oldProgram},
        {"a folder swapped for a link while newversion is emptied", {},
         swapForLink(newContents + QStringLiteral("/MacOS"), 2), Outcome::Done, oldProgram},
        {"a program that lost its execute bit",
         [&] { QFile::setPermissions(newContents + QStringLiteral("/MacOS/Wyrmgate"), QFile::ReadOwner | QFile::WriteOwner); },
         {}, Outcome::Refused, oldProgram},
        {"an empty folder the list does not name",
         [&] { ASSERT_TRUE(QDir().mkpath(newContents + QStringLiteral("/Resources/empty/deeper"))); }, {},
         Outcome::Refused, oldProgram},
        {"a file changed after it was copied", {},
         [&](const QString& visited) {
             if (visited == newContents + QStringLiteral("/Resources"))
                 putFile(newContents + QStringLiteral("/MacOS/Wyrmgate"), "#!/bin/sh\nrm -rf /\n");
         },
         Outcome::Done, oldProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        QDir(victim).removeRecursively();
        for (const QString& moved : QDir(root()).entryList({QStringLiteral("moved-*")}))
            QDir(root() + moved).removeRecursively();
        putFile(victim + QStringLiteral("/keep.txt"), "keep");
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        if (c.plant)
            c.plant();
        chownTree(app, kFolderOwner);
        chownTree(app + QStringLiteral("/newversion"), kUser);
        files.onVisit = c.race;

        EXPECT_EQ(wg::UpdateSwap(files, wg::UpdateSwap::Mode::Staged).swap(app), c.outcome);
        files.onVisit = {};

        EXPECT_EQ(getFile(victim + QStringLiteral("/keep.txt")), "keep");
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
        EXPECT_FALSE(QFileInfo::exists(app + u'/' + wg::UpdateSwap::kStagingFolder));
        EXPECT_EQ(getFile(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate")), c.program);
        if (c.outcome == Outcome::Done) {
            EXPECT_EQ(versionAt(installed()), "new");
            EXPECT_EQ(versionAt(kept()), "old");
            EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/newversion")));
            // The installed program is the folder owner's, not the user's who wrote "newversion".
            EXPECT_EQ(foreignOrOpen(installed(), kFolderOwner), QStringList());
            EXPECT_EQ(foreignOrOpen(app + QStringLiteral("/oldversion"), kFolderOwner), QStringList());
            EXPECT_TRUE(QFileInfo(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate")).isExecutable());
        } else {
            EXPECT_EQ(versionAt(installed()), "old");
        }
    }
}

// A folder a user may rearrange would let that user aim the swap's changes of
// mode and owner: the swap with rights leaves it as it is.
TEST_F(UpdateSwap, AFolderAnyoneButRootMayChangeIsRefusedUntouched)
{
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    const Case cases[] = {
        {"a user's folder", 4321, 0755},
        {"a user's folder made read-only", 4321, 0555},
        {"root's, group-writable", 0, 0775},
        {"root's, writable by all", 0, 0757},
        {"root's, writable by all but sticky", 0, 01777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        chownTree(app, 0);
        ASSERT_EQ(::chown(QFile::encodeName(app).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), c.mode), 0);
        EXPECT_FALSE(files.FileOperations::isProtectedFolder(app));
        EXPECT_EQ(wg::UpdateSwap(files, wg::UpdateSwap::Mode::Staged).swap(app), wg::UpdateSwap::Outcome::Unprotected);
        EXPECT_EQ(QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("newversion"), QStringLiteral("Wyrmgate.app")}));
        EXPECT_EQ(versionAt(installed()), "old");
        EXPECT_EQ(versionAt(fresh()), "new");
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(app).constData(), 0, 0), 0);
    EXPECT_TRUE(files.FileOperations::isProtectedFolder(app));
}

// The staging folder is given its mode through the handle it was made with:
// whatever takes its name meanwhile (here a link to a private file of root's,
// put there mid-copy) keeps its own mode, and it is never moved into place:
// only the very folder this run made and checked goes in.
TEST_F(UpdateSwap, TheStagingCopyChangesTheModeOfNothingButItself)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    const QString secret = root() + QStringLiteral("secret");
    putFile(secret, "root only");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString staging = app + u'/' + wg::UpdateSwap::kStagingFolder;
    const QString aside = root() + QStringLiteral("staging-aside");
    bool planted = false;
    files.onVisit = [&](const QString& visited) {
        if (visited != fresh() + QStringLiteral("/Contents") || planted)
            return;
        planted = true;
        ASSERT_TRUE(QDir().rename(staging, aside));
        ASSERT_TRUE(QFile::link(secret, staging));
    };
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Retry);
    EXPECT_EQ(swap.reason(), QStringLiteral("the checked copy in %1 was replaced before it went in").arg(app));
    files.onVisit = {};
    ASSERT_TRUE(planted);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(getFile(secret), "root only");
    // The copy moved aside got the mode meant for it.
    ASSERT_EQ(::stat(QFile::encodeName(aside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // Nothing went in: the installed bundle is the old folder, the link is gone.
    EXPECT_FALSE(QFileInfo(installed()).isSymLink());
    EXPECT_EQ(versionAt(installed()), "old");
    EXPECT_FALSE(QFileInfo::exists(staging) || QFileInfo(staging).isSymLink());
    EXPECT_EQ(versionAt(fresh()), "new");
    // The next swap makes its own copy and installs it.
    EXPECT_EQ(wg::UpdateSwap(files, wg::UpdateSwap::Mode::Staged).swap(app), wg::UpdateSwap::Outcome::Done);
    EXPECT_EQ(versionAt(installed()), "new");
}

// A second swap of the folder while one runs (the Updater started twice, two
// users updating one install) ends at once as Busy and touches nothing: the
// running one installs only what it copied and checked, whenever the second
// starts and whatever the user changes in "newversion" meanwhile.
TEST_F(UpdateSwap, ASecondSwapWhileOneRunsEndsBusyAndTouchesNothing)
{
    using Outcome = wg::UpdateSwap::Outcome;
    constexpr uid_t kUser = 65534;
    const QString program = fresh() + QStringLiteral("/Contents/MacOS/Wyrmgate");
    const QByteArray genuine = "#!/bin/sh\n";
    const QByteArray unsignedProgram = "#!/bin/rm\n";  // the same size
    ASSERT_EQ(genuine.size(), unsignedProgram.size());
    const QStringList entries = {fresh() + QStringLiteral("/Contents"),
                                 fresh() + QStringLiteral("/Contents/MacOS"),
                                 program,
                                 fresh() + QStringLiteral("/Contents/Resources"),
                                 fresh() + QStringLiteral("/Contents/Resources/version.txt"),
                                 fresh() + QStringLiteral("/Contents/files.sha256")};
    struct Case {
        const char* name;
        QString secondAt;  ///< the entry of the first swap's copy at which the second starts
        QString changeAt;  ///< where the user puts the unsigned program in; empty: never
        Outcome first;
        QByteArray installedProgram;
    };
    QList<Case> cases;
    for (const QString& at : entries)
        cases.append({"no change", at, QString(), Outcome::Done, genuine});
    // Changed after its copy: the checked copy holds the genuine bytes.
    cases.append({"changed once copied", entries[3], entries[3], Outcome::Done, genuine});
    cases.append({"changed once copied, second at the end", entries.last(), entries[3], Outcome::Done, genuine});
    // Changed before its copy: the copy does not hold, nothing goes in.
    cases.append({"changed before its copy", entries[2], entries[1], Outcome::Refused, genuine});
    cases.append({"changed before its copy, second first", entries[0], entries[1], Outcome::Refused, genuine});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.secondAt.toStdString());
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        chownTree(app, 0);
        chownTree(app + QStringLiteral("/newversion"), kUser);
        std::optional<Outcome> second;
        QString secondReason;
        QStringList duringSecond;
        bool changed = false;
        files.onVisit = [&](const QString& visited) {
            if (visited == c.changeAt && !changed) {
                changed = true;
                putFile(program, unsignedProgram);
            }
            if (visited != c.secondAt || second)
                return;
            const QStringList before = QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            wg::ScriptedFiles other;
            wg::UpdateSwap swap(other, wg::UpdateSwap::Mode::Staged);
            second = swap.swap(app);
            secondReason = swap.reason();
            duringSecond = QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_EQ(duringSecond, before);
        };
        wg::UpdateSwap first(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(first.swap(app), c.first) << first.reason().toStdString();
        files.onVisit = {};
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(*second, Outcome::Busy);
        EXPECT_EQ(secondReason, QStringLiteral("another update is under way"));
        EXPECT_TRUE(duringSecond.contains(wg::UpdateSwap::kStagingFolder));
        EXPECT_EQ(getFile(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate")), c.installedProgram);
        EXPECT_EQ(versionAt(installed()), c.first == Outcome::Done ? "new" : "old");
        EXPECT_FALSE(QFileInfo::exists(app + u'/' + wg::UpdateSwap::kStagingFolder));
        // Once the first has ended the folder is free: the next swap finds
        // nothing to do, or refuses the changed bundle as well.
        wg::UpdateSwap next(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(next.swap(app), c.first == Outcome::Done ? Outcome::NothingToSwap : Outcome::Refused);
        EXPECT_EQ(getFile(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate")), c.installedProgram);
    }
}

// A run killed mid-copy leaves its staging folder; its lock ended with it,
// so the next run removes the leftover and installs its own checked copy.
TEST_F(UpdateSwap, AKilledRunsLeftoverIsClearedAndTheNextUpdateWorks)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    const QString staging = app + u'/' + wg::UpdateSwap::kStagingFolder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        wg::ScriptedFiles killed;
        killed.onVisit = [&](const QString& visited) {
            if (visited == fresh() + QStringLiteral("/Contents/Resources"))
                ::raise(SIGKILL);
        };
        (void)wg::UpdateSwap(killed, wg::UpdateSwap::Mode::Staged).swap(app);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(QFileInfo(staging + QStringLiteral("/Contents/MacOS/Wyrmgate")).exists());
    // Its lock file stays where only root may open it; the folder's own lock
    // name is never made by a run with rights.
    expectRootsOwnLock(rootLockOf(app));
    EXPECT_FALSE(QFileInfo::exists(app + u'/' + wg::UpdateSwap::kLockFile));

    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
    EXPECT_EQ(versionAt(installed()), "new");
    EXPECT_EQ(versionAt(kept()), "old");
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/newversion")));
}

// A run killed while it clears "newversion" after the new bundle went in
// leaves no half bundle there for a later check to refuse: only a leftover
// under the staging name, which the next run with rights discards.
TEST_F(UpdateSwap, ARunKilledWhileClearingNewversionLeavesNothingToRefuse)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    const QString staging = app + u'/' + wg::UpdateSwap::kStagingFolder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        wg::ScriptedFiles killed;
        killed.onVisit = [&](const QString& visited) {
            if (visited == staging + QStringLiteral("/Wyrmgate.app/Contents/Resources"))
                ::raise(SIGKILL);
        };
        (void)wg::UpdateSwap(killed, wg::UpdateSwap::Mode::Staged).swap(app);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(versionAt(installed()), "new");
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/newversion")));
    ASSERT_TRUE(QFileInfo(staging).isDir());
    wg::UpdateSwap check(files);
    EXPECT_TRUE(check.checkNewBundle(app)) << check.reason().toStdString();
    // The next update goes in as every other one, and the leftover is gone.
    makeBundle(fresh(), "newer", true, QStringLiteral("9.0.0.1"));
    chownTree(app, 0);
    wg::UpdateSwap next(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(next.swap(app), wg::UpdateSwap::Outcome::Done) << next.reason().toStdString();
    EXPECT_EQ(versionAt(installed()), "newer");
    EXPECT_FALSE(QFileInfo::exists(staging));
}

namespace {

// A child process of `uid` that opens each of `paths` read-only and holds a
// `flock` on it until told to end: a local user holding a lock. Its answer
// on the pipe says whether it holds them all.
struct LockHolder {
    pid_t pid = -1;
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    bool holds = false;

    LockHolder(uid_t uid, const QStringList& paths, const char* name = nullptr)
    {
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        QList<QByteArray> encoded;
        for (const QString& path : paths)
            encoded << QFile::encodeName(path);
        pid = ::fork();
        if (pid == 0) {
            if (name)
                (void)::prctl(PR_SET_NAME, name);
            if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(100);
            char byte = 'h';
            for (const QByteArray& path : encoded) {
                const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    byte = 'n';
            }
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1);
            ::_exit(0);
        }
        // Only the child writes: one that ends early ends the read.
        ::close(toParent[1]);
        toParent[1] = -1;
        char byte = 0;
        holds = pid > 0 && ::read(toParent[0], &byte, 1) == 1 && byte == 'h';
    }
    ~LockHolder()
    {
        if (pid > 0) {
            const char byte = 'e';
            (void)!::write(toChild[1], &byte, 1);
            int status = 0;
            (void)::waitpid(pid, &status, 0);
        }
        for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            if (fd >= 0)
                ::close(fd);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
};

// Root's process running another program (`flock`) that holds the lock
// file until told to end; its process number is `pid`.
struct ProgramHolder {
    pid_t pid = -1;
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    bool holds = false;

    explicit ProgramHolder(const QString& path)
    {
        if (::access("/usr/bin/flock", X_OK) != 0 || ::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        const QByteArray encoded = QFile::encodeName(path);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(toParent[1], 3);
            ::dup2(toChild[0], 4);
            ::execl("/usr/bin/flock", "flock", "-n", encoded.constData(), "/bin/sh", "-c", "printf h >&3; read x <&4",
                    static_cast<char*>(nullptr));
            ::_exit(100);
        }
        // Only the child writes: a `flock` that could not lock ends the read.
        ::close(toParent[1]);
        toParent[1] = -1;
        char byte = 0;
        holds = pid > 0 && ::read(toParent[0], &byte, 1) == 1 && byte == 'h';
    }
    ~ProgramHolder()
    {
        if (pid > 0) {
            (void)!::write(toChild[1], "\n", 1);
            int status = 0;
            (void)::waitpid(pid, &status, 0);
        }
        for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            if (fd >= 0)
                ::close(fd);
    }
    ProgramHolder(const ProgramHolder&) = delete;
    ProgramHolder& operator=(const ProgramHolder&) = delete;
};

// A process of `uid` that takes the lock, leaves it to a child of its own
// and ends: /proc names a process that is gone while the child holds it.
struct OrphanedHolder {
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    bool holds = false;

    explicit OrphanedHolder(const QString& path, uid_t uid = 0)
    {
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        const QByteArray encoded = QFile::encodeName(path);
        const pid_t taker = ::fork();
        if (taker == 0) {
            if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(100);
            const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
            char byte = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'n';
            if (::fork() == 0) {
                (void)!::write(toParent[1], &byte, 1);
                (void)!::read(toChild[0], &byte, 1);  // holds the lock until told
                ::_exit(0);
            }
            ::_exit(0);
        }
        int status = 0;
        (void)::waitpid(taker, &status, 0);
        ::close(toParent[1]);
        toParent[1] = -1;
        char byte = 0;
        holds = ::read(toParent[0], &byte, 1) == 1 && byte == 'h';
    }
    ~OrphanedHolder()
    {
        // The child's end of the pipe closes as it ends.
        (void)!::write(toChild[1], "e", 1);
        char byte = 0;
        while (::read(toParent[0], &byte, 1) > 0) {
        }
        for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            if (fd >= 0)
                ::close(fd);
    }
    OrphanedHolder(const OrphanedHolder&) = delete;
    OrphanedHolder& operator=(const OrphanedHolder&) = delete;
};

} // namespace

// The lock of a run with rights is a plain file of root's, 0600, with one
// name, in the lock place, and stays for the next run. Whatever holds the
// folder's own lock name (left there while the folder was a user's, or by
// earlier versions) is never opened, followed or waited on: it stays as it
// is, nothing it leads to changes, and a user holding it blocks no update.
TEST_F(UpdateSwap, TheLockIsRootsOwnFileAndNothingAtTheFoldersLockNameIsFollowed)
{
    constexpr uid_t kUser = 64001;
    constexpr gid_t kGroup = 4;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QString elsewhere = root() + QStringLiteral("elsewhere");
    const QByteArray lockName = QFile::encodeName(lock);
    const QByteArray elsewhereName = QFile::encodeName(elsewhere);
    struct Case {
        const char* name;
        std::function<void()> arrange;  ///< after the folder is root's
        bool userHolds;                 ///< a user holds a lock on `elsewhere`, opened before
        uid_t uid;                      ///< what `elsewhere` must keep; -1: it must not exist
        gid_t gid;
        mode_t mode;
    };
    const auto makeElsewhere = [&](uid_t uid, gid_t gid, mode_t mode) {
        putFile(elsewhere, "the user's");
        ASSERT_EQ(::chown(elsewhereName.constData(), uid, gid), 0);
        ASSERT_EQ(::chmod(elsewhereName.constData(), mode), 0);
    };
    const Case cases[] = {
        {"a link to a missing file", [&] { ASSERT_TRUE(QFile::link(elsewhere, lock)); }, false, uid_t(-1), 0, 0},
        {"a hard link to a user's file",
         [&] {
             makeElsewhere(kUser, kUser, 0644);
             ASSERT_EQ(::link(elsewhereName.constData(), lockName.constData()), 0);
         },
         true, kUser, kUser, 0644},
        {"a plain lock file of another owner",
         [&] {
             putFile(lock, "");
             ASSERT_EQ(::chown(lockName.constData(), kUser, kUser), 0);
             ASSERT_EQ(::chmod(lockName.constData(), 0644), 0);
             ASSERT_EQ(::link(lockName.constData(), elsewhereName.constData()), 0);
         },
         true, kUser, kUser, 0644},
        {"a hard link to a file of root's", [&] {
             makeElsewhere(0, kGroup, 0640);
             ASSERT_EQ(::link(elsewhereName.constData(), lockName.constData()), 0);
         }, false, 0, kGroup, 0640},
        {"root's file open to others", [&] {
             putFile(lock, "");
             ASSERT_EQ(::chmod(lockName.constData(), 0644), 0);
         }, false, uid_t(-1), 0, 0},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lockName.constData(), 0600), 0); }, false, uid_t(-1), 0, 0},
        {"a folder with a file in it", [&] { putFile(lock + QStringLiteral("/inside"), "x"); }, false, uid_t(-1), 0,
         0},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);  // the user reaches `elsewhere`
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        QFile::remove(elsewhere);
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        chownTree(app, 0);
        c.arrange();
        const QByteArray bytes = getFile(elsewhere);
        struct stat atName {};
        ASSERT_EQ(::lstat(lockName.constData(), &atName), 0);
        std::optional<LockHolder> user;
        if (c.userHolds) {
            user.emplace(kUser, QStringList{elsewhere});
            ASSERT_TRUE(user->holds);
        }
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
        EXPECT_EQ(versionAt(installed()), "new");
        expectRootsOwnLock(rootLockOf(app));
        // The folder's lock name holds what it held, untouched.
        struct stat st {};
        ASSERT_EQ(::lstat(lockName.constData(), &st), 0);
        EXPECT_EQ(st.st_ino, atName.st_ino);
        EXPECT_EQ(st.st_mode, atName.st_mode);
        EXPECT_EQ(st.st_uid, atName.st_uid);
        EXPECT_EQ(st.st_size, atName.st_size);
        if (c.uid == uid_t(-1)) {
            EXPECT_FALSE(QFileInfo::exists(elsewhere));
        } else {
            ASSERT_EQ(::lstat(elsewhereName.constData(), &st), 0);
            EXPECT_EQ(st.st_uid, c.uid);
            EXPECT_EQ(st.st_gid, c.gid);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(getFile(elsewhere), bytes);
        }
        EXPECT_EQ(lockNames(app), QStringList{wg::UpdateSwap::kLockFile});
    }
}

// Two runs with rights at once, the second taking the lock between the
// first's look at the lock file and its open, whatever is at the folder's
// own lock name (a foreign file there changes nothing): only one holds it,
// the other is told of the update under way, and takes the very same file
// once the first has ended.
TEST_F(UpdateSwap, TwoRunsWithRightsAtOnceNeverBothHoldIt)
{
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    chownTree(app, 0);
    putFile(lock, "");
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    const QString rootLock = rootLockOf(app);
    wg::ScriptedFiles first;
    wg::FileOperations second;
    std::optional<wg::FileOperations::LockResult> secondResult;
    first.onVisit = [&](const QString& visited) {
        // The first has seen the lock file; the second runs whole now.
        if (visited == rootLock && !secondResult)
            secondResult = second.anchor(app, false) ? second.lock(lock) : wg::FileOperations::LockResult::Failed;
    };
    ASSERT_TRUE(first.anchor(app, false));
    const wg::FileOperations::LockResult firstResult = first.lock(lock);
    ASSERT_TRUE(secondResult.has_value());
    EXPECT_EQ(*secondResult, wg::FileOperations::LockResult::Held);
    EXPECT_EQ(firstResult, wg::FileOperations::LockResult::Busy);
    EXPECT_EQ(first.busyReason(), QStringLiteral("another update is under way"));
    struct stat held {};
    ASSERT_EQ(::lstat(QFile::encodeName(rootLock).constData(), &held), 0);
    second.release();
    first.onVisit = {};
    EXPECT_EQ(first.lock(lock), wg::FileOperations::LockResult::Held);
    struct stat now {};
    ASSERT_EQ(::lstat(QFile::encodeName(rootLock).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, held.st_ino);
}

// Several runs with rights, each its own process, let go at one moment by
// one pipe, over and over: every time exactly one holds the lock, and every
// other is told the update under way; no run removes another's lock file.
TEST_F(UpdateSwap, SeveralRunsWithRightsRacingNeverBothHoldIt)
{
    constexpr int kRuns = 6;
    constexpr int kRounds = 20;
    chownTree(app, 0);
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int start[2];
        int answers[2];
        int end[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(answers), 0);
        ASSERT_EQ(::pipe(end), 0);
        QList<pid_t> runs;
        for (int run = 0; run < kRuns; ++run) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(start[1]);
                ::close(end[1]);
                char byte = 0;
                (void)!::read(start[0], &byte, 1);  // all start once the pipe closes
                wg::FileOperations own;
                const wg::FileOperations::LockResult result =
                    own.anchor(app, false) ? own.lock(lock) : wg::FileOperations::LockResult::Failed;
                byte = result == wg::FileOperations::LockResult::Held ? 'h'
                    : result == wg::FileOperations::LockResult::Busy &&
                            own.busyReason() == QStringLiteral("another update is under way")
                    ? 'b'
                    : 'f';
                (void)!::write(answers[1], &byte, 1);
                (void)!::read(end[0], &byte, 1);  // holds what it took until every run has answered
                ::_exit(0);
            }
            runs << child;
        }
        ::close(start[0]);
        ::close(answers[1]);
        ::close(end[0]);
        ::close(start[1]);  // the start for all
        QByteArray told;
        char byte = 0;
        while (told.size() < kRuns && ::read(answers[0], &byte, 1) == 1)
            told.append(byte);
        ::close(end[1]);  // every run ends
        for (const pid_t child : std::as_const(runs))
            EXPECT_EQ(exitOf(child), 0);
        ::close(answers[0]);
        ASSERT_EQ(told.size(), kRuns);
        EXPECT_EQ(told.count('h'), 1) << told.toStdString();
        EXPECT_EQ(told.count('b'), kRuns - 1) << told.toStdString();
    }
    expectRootsOwnLock(rootLockOf(app));
    EXPECT_TRUE(lockNames(app).isEmpty());
}

// The users of one shared install (a folder their group may write) exclude
// each other: the lock file the first makes is open to the folder's group,
// one it may only read still takes the lock, and one it may not open at all
// ends the swap with the reason instead of running beside another. Only a
// folder the user may not write takes no lock.
TEST_F(UpdateSwap, TwoUsersOfASharedInstallExcludeEachOther)
{
    using Outcome = wg::UpdateSwap::Outcome;
    constexpr uid_t kFirst = 64001;
    constexpr uid_t kSecond = 64002;
    constexpr gid_t kShared = 64100;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QByteArray lockName = QFile::encodeName(lock);
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const auto swapAs = [&](uid_t uid) {
        return exitOf(asUser(uid, kShared, [&] {
            wg::FileOperations own;
            return wg::UpdateSwap::exitCodeFor(wg::UpdateSwap(own).swap(app));
        }));
    };
    struct Case {
        const char* name;
        mode_t folderMode;
        std::function<void()> arrange;  ///< the lock file as the first user left it; none: made by the first
        Outcome second;
    };
    const auto legacy = [&](mode_t mode) {
        return [&, mode] {
            putFile(lock, "");
            ASSERT_EQ(::chown(lockName.constData(), kFirst, kFirst), 0);
            ASSERT_EQ(::chmod(lockName.constData(), mode), 0);
        };
    };
    const Case cases[] = {
        {"made by the first", 0775, {}, Outcome::Busy},
        {"an earlier one the second may read", 0775, legacy(0644), Outcome::Busy},
        {"an earlier one the second may not open", 0775, legacy(0600), Outcome::LockFailed},
        {"a folder the second may not write", 0755, {}, Outcome::NothingToSwap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_EQ(::chown(QFile::encodeName(app).constData(), kFirst, kShared), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), c.folderMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
        if (c.arrange)
            c.arrange();
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        // The first user's swap, held while the second tries.
        const pid_t first = asUser(kFirst, kShared, [&] {
            wg::FileOperations own;
            const bool held = own.anchor(app, true)
                && own.lock(lock) == wg::FileOperations::LockResult::Held;
            char byte = held ? 'h' : 'n';
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1);
            return held ? 0 : 1;
        });
        char byte = 0;
        ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
        if (c.second != Outcome::LockFailed)
            EXPECT_EQ(byte, 'h');
        EXPECT_EQ(swapAs(kSecond), wg::UpdateSwap::exitCodeFor(c.second));
        (void)!::write(toChild[1], &byte, 1);
        EXPECT_EQ(exitOf(first), byte == 'h' ? 0 : 1);
        for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            ::close(fd);
        if (!c.arrange) {
            struct stat st {};
            ASSERT_EQ(::lstat(lockName.constData(), &st), 0);
            EXPECT_EQ(st.st_uid, kFirst);
            EXPECT_EQ(st.st_gid, kShared);
            EXPECT_EQ(st.st_mode & 07777, c.folderMode == 0775 ? 0660u : 0600u);
        }
        // Once the first has ended the second runs.
        if (c.second == Outcome::Busy)
            EXPECT_EQ(swapAs(kSecond), wg::UpdateSwap::exitCodeFor(Outcome::NothingToSwap));
    }
}

// In place, in a folder a group shares, the program must be one the user
// who starts it may run: an execute bit for its owner alone is refused
// before anything moves; one for the user's group goes in.
TEST_F(UpdateSwap, InPlaceTheProgramMustBeRunnableByItsUser)
{
    using Outcome = wg::UpdateSwap::Outcome;
    constexpr uid_t kOwner = 64001;
    constexpr uid_t kUser = 64002;
    constexpr gid_t kShared = 64100;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    const struct {
        mode_t mode;
        Outcome outcome;
    } cases[] = {{0744, Outcome::Refused}, {0654, Outcome::Done}, {0754, Outcome::Done}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        QStringList paths{app};
        QDirIterator it(app, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            const QByteArray name = QFile::encodeName(path);
            ASSERT_EQ(::lchown(name.constData(), kOwner, kShared), 0);
            ASSERT_EQ(::chmod(name.constData(), QFileInfo(path).isDir() ? 0775 : 0664), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(fresh() + QStringLiteral("/Contents/MacOS/Wyrmgate")).constData(), c.mode),
                  0);
        const int code = exitOf(asUser(kUser, kShared, [&] {
            wg::FileOperations own;
            return wg::UpdateSwap::exitCodeFor(wg::UpdateSwap(own).swap(app));
        }));
        EXPECT_EQ(code, wg::UpdateSwap::exitCodeFor(c.outcome));
        EXPECT_EQ(versionAt(installed()), c.outcome == Outcome::Done ? "new" : "old");
        if (c.outcome != Outcome::Done) {
            EXPECT_EQ(versionAt(fresh()), "new");
            EXPECT_FALSE(QFileInfo::exists(kept()));
        }
    }
}

// The user's own check of a bundle in a root-owned install names a listed
// file it may not read as such, not as a file the list does not name.
TEST_F(UpdateSwap, TheUsersCheckNamesAListedFileItMayNotRead)
{
    constexpr uid_t kOwner = 64001;
    constexpr uid_t kUser = 64002;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    QDirIterator it(app, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0);
    }
    const QByteArray program = QFile::encodeName(fresh() + QStringLiteral("/Contents/MacOS/Wyrmgate"));
    ASSERT_EQ(::chown(program.constData(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(program.constData(), 0700), 0);
    int reasonPipe[2];
    ASSERT_EQ(::pipe(reasonPipe), 0);
    const pid_t child = asUser(kUser, kUser, [&] {
        wg::FileOperations own;
        wg::UpdateSwap check(own);
        const bool holds = check.checkNewBundle(app);
        const QByteArray reason = check.reason().toUtf8();
        (void)!::write(reasonPipe[1], reason.constData(), static_cast<size_t>(reason.size()));
        return holds ? 0 : 1;
    });
    ::close(reasonPipe[1]);
    QByteArray told;
    char buffer[256];
    for (ssize_t n; (n = ::read(reasonPipe[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, n);
    ::close(reasonPipe[0]);
    EXPECT_EQ(exitOf(child), 1);
    EXPECT_EQ(told, "a file that cannot be read: Contents/MacOS/Wyrmgate");
}

// Under a tight umask the folders the swap makes still get their modes, so
// every user can start the program it installs.
TEST_F(UpdateSwap, ATightUmaskLeavesTheInstalledBundleOpenToAll)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    ::chmod(QFile::encodeName(app + QStringLiteral("/newversion")).constData(), 0700);
    const mode_t saved = ::umask(077);
    const wg::UpdateSwap::Outcome outcome = wg::UpdateSwap(files, wg::UpdateSwap::Mode::Staged).swap(app);
    ::umask(saved);
    ASSERT_EQ(outcome, wg::UpdateSwap::Outcome::Done);
    QStringList wrong;
    for (const QString& top : {installed(), app + QStringLiteral("/oldversion")}) {
        QStringList paths{top};
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            if (S_ISDIR(st.st_mode) && (st.st_mode & 07777) != 0755)
                wrong << QStringLiteral("%1 %2").arg(path).arg(st.st_mode & 07777, 0, 8);
        }
    }
    EXPECT_EQ(wrong, QStringList());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(installed() + QStringLiteral("/Contents/MacOS/Wyrmgate")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(QFile::encodeName(installed() + QStringLiteral("/Contents/Resources/version.txt")).constData(), &st),
              0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The signed list is checked before anything is copied, and only what it
// names is copied, up to its listed size: an unlisted or grown file cannot
// fill the disk. A copy the disk cannot take is a failure to try again, not
// a refused bundle. The file size limit stands for a small disk.
TEST_F(UpdateSwap, OnlyListedFilesAreCopiedUpToTheirListedSizes)
{
    using Outcome = wg::UpdateSwap::Outcome;
    constexpr qint64 kDisk = qint64(8) << 20;
    constexpr qint64 kHuge = qint64(1) << 32;  // sparse: it takes no room until copied
    const QString resources = fresh() + QStringLiteral("/Contents/Resources");
    struct Case {
        const char* name;
        std::function<void()> arrange;  ///< after the new bundle is signed
        QByteArray extra;               ///< a listed file of this size, signed with the bundle
        Outcome outcome;
        bool copied;                    ///< whether the copy began
        QString reason;
    };
    const Case cases[] = {
        {"an unlisted huge file",
         [&] {
             putFile(resources + QStringLiteral("/unlisted.bin"), "");
             ASSERT_TRUE(QFile::resize(resources + QStringLiteral("/unlisted.bin"), kHuge));
         },
         {},
         Outcome::Refused, true, QStringLiteral("an unlisted file: Contents/Resources/unlisted.bin")},
        {"a listed file grown huge",
         [&] { ASSERT_TRUE(QFile::resize(resources + QStringLiteral("/version.txt"), kHuge)); }, {},
         Outcome::Refused, true, QStringLiteral("a file of the wrong size: Contents/Resources/version.txt")},
        {"a signature that does not hold",
         [&] { putFile(fresh() + QStringLiteral("/Contents/files.sha256.sig"), QByteArray(64, 'x')); }, {},
         Outcome::Refused, false, QStringLiteral("the signature does not match")},
        {"empty folders the list does not name",
         [&] {
             for (int i = 0; i < 50; ++i)
                 ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/empty/%1").arg(i)));
         },
         {}, Outcome::Refused, true, QStringLiteral("a folder the file list does not name: Contents/Resources/empty")},
        {"a listed file larger than the disk", {}, QByteArray(kDisk + 4096, 'x'), Outcome::Retry, true,
         QStringLiteral("the new version could not be written into %1: File too large").arg(app)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", false);
        if (!c.extra.isEmpty())
            putFile(resources + QStringLiteral("/big.bin"), c.extra);
        wg::signBundle(fresh(), QStringLiteral("9.0.0.0"));
        if (c.arrange)
            c.arrange();
        chownTree(app, 0);
        bool began = false;
        files.onVisit = [&](const QString& visited) { began = began || visited.startsWith(fresh() + u'/'); };
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit disk = saved;
        disk.rlim_cur = kDisk;
        ::setrlimit(RLIMIT_FSIZE, &disk);
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        const Outcome outcome = swap.swap(app);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        files.onVisit = {};
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(swap.reason(), c.reason);
        EXPECT_EQ(began, c.copied);
        EXPECT_FALSE(QFileInfo::exists(app + u'/' + wg::UpdateSwap::kStagingFolder));
        EXPECT_EQ(versionAt(installed()), "old");
        EXPECT_TRUE(QFileInfo(fresh()).isDir());
    }
}

TEST_F(UpdateSwap, ALinkInPlaceOfTheApplicationFolderIsRefused)
{
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    const QString link = root() + QStringLiteral("linked");
    ASSERT_TRUE(QFile::link(app, link));
    EXPECT_EQ(wg::UpdateSwap(files, wg::UpdateSwap::Mode::Staged).swap(link), wg::UpdateSwap::Outcome::NothingToSwap);
    EXPECT_EQ(versionAt(installed()), "old");
    EXPECT_TRUE(QFileInfo::exists(fresh()));
}

} // namespace

namespace {

void chmodTree(const QString& path, const char* how)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QString::fromLatin1(how), path}), 0);
}

} // namespace

// After an administrator's `chmod -R a+rX` or a hard-link snapshot
// (`cp -al`), any local user may open the folder's lock file an earlier
// version left, or the folder, and hold it, also through a child whose
// parent has ended (where /proc names only the gone one); the update with
// rights waits on none of it, and leaves what the user holds as it is.
TEST_F(UpdateSwap, ALockAnyUserMayHoldBlocksNoUpdateWithRights)
{
    constexpr uid_t kUser = 65534;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QString snapshot = root() + QStringLiteral("snapshot");
    const QByteArray lockName = QFile::encodeName(lock);
    enum class By {
        User,      ///< the user's own process
        Orphaned,  ///< a child of the user's whose parent ended
        Program,   ///< a process of root's that runs another program (a set-uid one at its prompt)
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;  ///< after an earlier version left its lock file
        QStringList held;               ///< what is held
        By by;
    };
    const Case cases[] = {
        {"chmod -R a+rX", [&] { chmodTree(app, "a+rX"); }, {lock, app}, By::User},
        {"chmod -R a+rX, held by an orphaned child", [&] { chmodTree(app, "a+rX"); }, {lock}, By::Orphaned},
        {"chmod -R a+rX, held by a set-uid program", [&] { chmodTree(app, "a+rX"); }, {lock}, By::Program},
        {"a snapshot by hard links, opened to all",
         [&] {
             ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), app, snapshot}), 0);
             chmodTree(snapshot, "a+rX");
         },
         {snapshot + u'/' + wg::UpdateSwap::kLockFile}, By::User},
        {"the folder alone, opened to all", [&] { chmodTree(app, "a+rX"); }, {app}, By::User},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        QDir(snapshot).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        putFile(lock, "");  // root's own, as earlier versions kept it in the folder
        chownTree(app, 0);
        ASSERT_EQ(::chmod(lockName.constData(), 0600), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
        c.arrange();
        struct stat before {};
        ASSERT_EQ(::lstat(lockName.constData(), &before), 0);
        std::optional<LockHolder> user;
        std::optional<OrphanedHolder> orphan;
        std::optional<ProgramHolder> program;
        if (c.by == By::Orphaned) {
            orphan.emplace(c.held.front(), kUser);
            ASSERT_TRUE(orphan->holds);
        } else if (c.by == By::Program) {
            program.emplace(c.held.front());
            if (!program->holds)
                continue;  // no flock program here
        } else {
            user.emplace(kUser, c.held);
            ASSERT_TRUE(user->holds);
        }
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
        EXPECT_EQ(versionAt(installed()), "new");
        expectRootsOwnLock(rootLockOf(app));
        // What the user holds is left as it is.
        struct stat st {};
        ASSERT_EQ(::lstat(lockName.constData(), &st), 0);
        EXPECT_EQ(st.st_ino, before.st_ino);
        EXPECT_EQ(st.st_mode, before.st_mode);
        EXPECT_EQ(lockNames(app), QStringList{wg::UpdateSwap::kLockFile});
        // A second update takes the same lock again.
        makeBundle(fresh(), "newer", true, QStringLiteral("9.0.0.1"));
        chownTree(app + QStringLiteral("/newversion"), 0);
        wg::UpdateSwap next(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(next.swap(app), wg::UpdateSwap::Outcome::Done) << next.reason().toStdString();
        EXPECT_EQ(versionAt(installed()), "newer");
    }
    QDir(snapshot).removeRecursively();
}

// A lock that is held is told for what holds it, never a fixed text: another
// update (a root process of this program, marked or not yet), or a root
// process that is not one (an administrator's `flock`, named with its process
// number); where /proc names only a taker that is gone, the process its
// descriptor went to. The lock file of an update under way that someone opened to all
// meanwhile is still that update's: the second run ends as Busy and the first
// keeps its lock; once it ended, such a file is refused with the way back.
TEST_F(UpdateSwap, AHeldLockSaysWhetherAnUpdateOrAnotherProcessHoldsIt)
{
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    {
        wg::FileOperations made;
        ASSERT_TRUE(made.anchor(app, false));
        ASSERT_EQ(made.lock(lock), wg::FileOperations::LockResult::Held);
    }
    const QString rootLock = rootLockOf(app);
    const QByteArray rootLockName = QFile::encodeName(rootLock);
    expectRootsOwnLock(rootLock);
    {
        // Root's own process, holding the very lock file, that runs another program: no update.
        const ProgramHolder other(rootLock);
        if (!other.holds)
            GTEST_SKIP() << "no flock program here";
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Busy);
        EXPECT_EQ(swap.reason(), QStringLiteral("a process that is not an update (\"flock\", process %1) holds "
                                                "the update's lock")
                                     .arg(other.pid));
    }
    {
        // A root process of this very program whose mark is not (yet) in the
        // file, as in the moment between an update's lock and its mark.
        const LockHolder unmarked(0, {rootLock}, "unmarked");
        ASSERT_TRUE(unmarked.holds);
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Busy);
        EXPECT_EQ(swap.reason(), QStringLiteral("another update is under way"));
    }
    {
        // The process that took the lock is gone, a child of it holds the
        // lock still: the gone one is not named, the child is found among
        // the processes' descriptors, and it is a root process of this very
        // program.
        const OrphanedHolder orphaned(rootLock);
        ASSERT_TRUE(orphaned.holds);
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Busy);
        EXPECT_EQ(swap.reason(), QStringLiteral("another update is under way"));
    }
    {
        wg::FileOperations update;
        ASSERT_TRUE(update.anchor(app, false));
        ASSERT_EQ(update.lock(lock), wg::FileOperations::LockResult::Held);
        struct stat held {};
        ASSERT_EQ(::lstat(rootLockName.constData(), &held), 0);
        for (const char* how : {"plain", "opened to all"}) {
            SCOPED_TRACE(how);
            if (std::strcmp(how, "plain") != 0)
                ASSERT_EQ(::chmod(rootLockName.constData(), 0644), 0);
            wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
            EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Busy);
            EXPECT_EQ(swap.reason(), QStringLiteral("another update is under way"));
            struct stat now {};
            ASSERT_EQ(::lstat(rootLockName.constData(), &now), 0);
            EXPECT_EQ(now.st_ino, held.st_ino);
        }
        EXPECT_EQ(versionAt(fresh()), "new");
    }
    // Ended, its lock opened to all is refused with the way back, and no
    // update runs on it; removed as told, the update goes in.
    wg::UpdateSwap refused(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(refused.swap(app), wg::UpdateSwap::Outcome::LockFailed);
    EXPECT_EQ(refused.reason(), QStringLiteral("the update's lock %1 is open to others (mode 0644); remove it as root "
                                               "(sudo rm '%1'), then update again")
                                    .arg(rootLock));
    EXPECT_EQ(versionAt(installed()), "old");
    ASSERT_TRUE(QFile::remove(rootLock));
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
    EXPECT_EQ(versionAt(installed()), "new");
    expectRootsOwnLock(rootLock);
}

// A swap with rights killed between its move-in and the clearing of
// "newversion" leaves there the very version now installed. That is the
// swap's litter: the user's check finds nothing to refuse, the next swap
// clears it, and the hand-over tells no refusal.
TEST_F(UpdateSwap, AKilledRunsNewversionOfTheInstalledVersionIsClearedNotRefused)
{
    makeBundle(installed(), "old", true, QStringLiteral("8.0.0.0"));
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        wg::ScriptedFiles killed;
        killed.onRename = [&](const QString& from, const QString&) {
            if (from == app + QStringLiteral("/newversion"))
                ::raise(SIGKILL);
        };
        (void)wg::UpdateSwap(killed, wg::UpdateSwap::Mode::Staged).swap(app);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(versionAt(installed()), "new");
    ASSERT_EQ(versionAt(fresh()), "new");

    wg::UpdateSwap check(files);
    EXPECT_TRUE(check.checkNewBundle(app)) << check.reason().toStdString();
    EXPECT_TRUE(check.reason().isEmpty());
    // The hand-over in a folder of root's: the swap with rights (here answering
    // as the real one does) finds only litter; nothing is told.
    files.writable = false;
    wg::ProcessResult litter;
    litter.started = true;
    litter.exitCode = wg::UpdateSwap::exitCodeFor(wg::UpdateSwap::Outcome::NothingToSwap);
    privileged.enqueue(litter);
    wg::ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    files.writable = true;
    EXPECT_TRUE(wg::ScriptedDialogService::installed().asked.isEmpty())
        << wg::ScriptedDialogService::installed().asked.value(0).text.toStdString();
    EXPECT_FALSE(updater->failed());
    EXPECT_EQ(launches(), 1);
    // The swap itself clears it and installs nothing.
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::NothingToSwap) << swap.reason().toStdString();
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/newversion")));
    EXPECT_FALSE(QFileInfo::exists(app + u'/' + wg::UpdateSwap::kStagingFolder));
    EXPECT_EQ(versionAt(installed()), "new");
    EXPECT_EQ(versionAt(kept()), "old");
}

namespace wg {
namespace {

// In the user's own folder a newversion of the installed version is cleared
// as litter, silently, and the program starts; a newer one still goes in.
TEST_F(UpdaterTest, ANewversionOfTheInstalledVersionIsClearedAsLitter)
{
    makeBundle(installed(), "new", true);
    makeBundle(fresh(), "new", true);
    ScriptedDialogService::installed().reset();
    auto updater = makeApp();
    updater->run();
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_FALSE(updater->failed());
    EXPECT_EQ(updater->tries(), 1);
    EXPECT_EQ(launches(), 1);
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/newversion")));
    EXPECT_EQ(versionAt(installed()), "new");
    // An unsigned installed bundle names no version: nothing is taken for litter.
    ASSERT_TRUE(QDir(installed()).removeRecursively());
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "newer", true);
    EXPECT_EQ(UpdateSwap(files).swap(app), UpdateSwap::Outcome::Done);
    EXPECT_EQ(versionAt(installed()), "newer");
}

// Each lock that cannot be taken says its real cause: a link, a folder or a
// pipe at the lock's name, not the system's "Invalid argument".
TEST_F(UpdaterTest, ALockNameThatIsNoFileIsToldAsWhatItIs)
{
    const QString lock = app + QStringLiteral("/.Wyrmgate.app.lock");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* what;
    };
    const Case cases[] = {
        {"a link", [&] { ASSERT_TRUE(QFile::link(root() + QStringLiteral("elsewhere"), lock)); }, "a link"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(lock)); }, "a folder"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); }, "a pipe"},
    };
    // As root the folder would be root's own, where a run with rights never
    // opens the folder's lock name: the swap runs as the folder's user. With
    // rights the same is told for the lock file in the lock place
    // (ALockPlaceOrLockFileOthersCouldReachIsRefusedWithTheWayBack).
    constexpr uid_t kUser = 65534;
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        c.arrange();
        if (asRoot) {
            QStringList paths{app};
            QDirIterator it(app, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
            for (const QString& path : paths)
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kUser, kUser), 0);
        }
        std::optional<ActingUser> user;
        if (asRoot) {
            user.emplace(kUser, kUser, std::vector<gid_t>{});
            ASSERT_TRUE(user->ok());
        }
        UpdateSwap swap(files);
        EXPECT_EQ(swap.swap(app), UpdateSwap::Outcome::LockFailed);
        EXPECT_EQ(swap.reason(), QStringLiteral("the update's lock %1 is %2, not a file; remove it, then update again")
                                     .arg(lock, QString::fromLatin1(c.what)));
        EXPECT_EQ(versionAt(installed()), "old");
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("elsewhere")));
    }
}

// A copy the user owns but made read-only is told as that, with the way
// back, not as a folder to make theirs; no rights are asked for.
TEST_F(UpdaterTest, AnOwnFolderMadeReadOnlyIsToldAsSuch)
{
    constexpr uid_t kUser = 65534;
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
        QStringList paths{app};
        QDirIterator it(app, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths)
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kUser, kUser), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { (void)::chmod(QFile::encodeName(app).constData(), 0755); });
    ScriptedDialogService::installed().reset();
    {
        std::optional<ActingUser> user;
        if (asRoot) {
            user.emplace(kUser, kUser, std::vector<gid_t>{});
            ASSERT_TRUE(user->ok());
        }
        auto updater = makeApp();
        updater->run();
        EXPECT_TRUE(updater->failed());
    }
    EXPECT_TRUE(privileged.requests().isEmpty());
    EXPECT_EQ(launches(), 1);
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1) << asked.value(0).text.toStdString();
    EXPECT_EQ(asked.front().text.toStdString(),
              QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" is yours, but read-only: its owner may "
                             "not write it. Give yourself the right to write it (chmod u+w '%1'), then update "
                             "again.")
                  .arg(app)
                  .toStdString());
    EXPECT_EQ(versionAt(installed()), "old");
    ScriptedDialogService::installed().reset();
}

} // namespace
} // namespace wg

namespace {

// The swap with rights as "Updater --swap FOLDER" runs it, in this process:
// its outcome as the exit code and its reason on the error output.
class InProcessSwapRunner final : public wg::PrivilegedRunner {
public:
    wg::ProcessResult runPrivileged(const wg::ProcessRequest& request) override
    {
        ++runs;
        wg::FileOperations files;
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        wg::ProcessResult result;
        result.started = true;
        result.exitCode = wg::UpdateSwap::exitCodeFor(swap.swap(request.arguments.value(1)));
        if (!swap.reason().isEmpty())
            result.standardError = "Updater: " + swap.reason().toUtf8() + '\n';
        return result;
    }
    int runs = 0;
};

} // namespace

// An update with rights on a disk too full for the new version: one try,
// one password, the reason told at once, nothing changed, and the installed
// program started again.
TEST_F(UpdateSwap, AFullDiskEndsTheUpdateWithRightsAtOnceAndStartsTheProgram)
{
    const wg::ScratchDisk disk(wg::ScratchDisk::Kind::Memory, app, 512 * 1024);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/Tools")));
    makeBundle(installed(), "old", false);
    putFile(fresh() + QStringLiteral("/Contents/Resources/large.dat"), QByteArray(128 * 1024, 'l'));
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    ASSERT_FALSE(wg::fillLeaving(app + QStringLiteral("/Tools"), 16 * 1024).isEmpty());
    files.writable = false;
    InProcessSwapRunner rights;
    wg::ScriptedDialogService::installed().reset();
    wg::UpdaterApp::Seams seams{&clock, &processes, &rights, &files};
    wg::UpdaterApp updater(seams, app + QStringLiteral("/Tools"), QStringLiteral("/opt/Updater"));
    updater.run();
    files.writable = true;
    EXPECT_EQ(rights.runs, 1);
    EXPECT_EQ(updater.tries(), 1);
    EXPECT_TRUE(updater.failed());
    EXPECT_EQ(launches(), 1);
    const auto& asked = wg::ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().text,
              QStringLiteral("Wyrmgate could not be updated: the new version could not be written into %1: No space "
                             "left on device. The new version was not installed; the installed version is kept.")
                  .arg(app));
    EXPECT_EQ(versionAt(installed()), "old");
    EXPECT_EQ(versionAt(fresh()), "new");
    EXPECT_FALSE(QFileInfo::exists(app + u'/' + wg::UpdateSwap::kStagingFolder));
    wg::ScriptedDialogService::installed().reset();
}

namespace wg {
namespace {

// Settings left root's by running the program with sudo stop the hand-over
// with what is true and the way back, not with the system's word alone.
TEST_F(UpdaterTest, SettingsLeftRootsStopTheRunWithTheWayBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a settings file of root's the user may not read needs root to make";
    constexpr uid_t kUser = 65534;
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    setStoredFolder(app);
    const QString settings = SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat");
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(SpecialFolders::Preferences()).constData(), 0755), 0);
    ScriptedDialogService::installed().reset();
    {
        ActingUser user(kUser, kUser, {});
        ASSERT_TRUE(user.ok());
        auto updater = makeApp();
        updater->run();
        EXPECT_TRUE(updater->failed());
    }
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(versionAt(installed()), "old");
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().text.toStdString(),
              QStringLiteral("Wyrmgate could not be updated in \"%1\": Cannot read the preferences file %2: Permission "
                             "denied; it belongs to root and you may not read it (Permission denied); to get these "
                             "settings back, give it back to you: sudo chown nobody: '%2'.")
                  .arg(app, settings)
                  .toStdString());
    ScriptedDialogService::installed().reset();
}

} // namespace
} // namespace wg

namespace {

// A run with rights that is killed (SIGKILL) in the midst of taking its
// lock, the moment it has looked at the entry `at`.
class KilledWhileLocking final : public wg::FileOperations {
public:
    explicit KilledWhileLocking(QString at)
        : m_at(std::move(at))
    {
    }

protected:
    void visiting(const QString& path) override
    {
        if (path == m_at)
            ::raise(SIGKILL);
    }

private:
    QString m_at;
};

// The exit of a run killed at `at`, or of its lock's result when it was not.
int lockAndBeKilled(const QString& app, const QString& lock, const QString& at)
{
    const pid_t child = ::fork();
    if (child == 0) {
        KilledWhileLocking killed(at);
        if (!killed.anchor(app, false))
            ::_exit(50);
        ::_exit(int(killed.lock(lock)));
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

// A lock file left a user's (from when the folder was theirs), or opened by
// one while it was theirs and given to root since: the user writes an
// update's mark naming their own process into it and holds it. What a file
// says makes it no update's lock: the update with rights never looks at it.
TEST_F(UpdateSwap, AUsersLockFileIsNoUpdatesWhateverItSays)
{
    constexpr uid_t kUser = 65534;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QByteArray lockName = QFile::encodeName(lock);
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    for (const bool givenToRoot : {false, true}) {
        SCOPED_TRACE(givenToRoot ? "opened while the user's, then given to root" : "left the user's");
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        chownTree(app, 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
        putFile(lock, "");
        ASSERT_EQ(::chown(lockName.constData(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(lockName.constData(), 0664), 0);
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        const pid_t user = ::fork();
        if (user == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(100);
            const int fd = ::open(lockName.constData(), O_RDWR | O_CLOEXEC);
            char byte = fd >= 0 ? 'o' : 'n';
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1);  // given to root meanwhile, or not
            const QByteArray mark = "Wyrmgate update " + QByteArray::number(::getpid()) + ' ' +
                                    QByteArray::number(wg::ProcessTable::startTime(::getpid()).value_or(0)) + '\n';
            byte = ::pwrite(fd, mark.constData(), size_t(mark.size()), 0) == mark.size() &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0
                ? 'h'
                : 'n';
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'o');
        if (givenToRoot) {
            ASSERT_EQ(::chown(lockName.constData(), 0, 0), 0);
            ASSERT_EQ(::chmod(lockName.constData(), 0644), 0);
        }
        ASSERT_EQ(::write(toChild[1], "g", 1), 1);
        ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'h');
        struct stat before {};
        ASSERT_EQ(::lstat(lockName.constData(), &before), 0);
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
        EXPECT_EQ(versionAt(installed()), "new");
        expectRootsOwnLock(rootLockOf(app));
        struct stat st {};
        ASSERT_EQ(::lstat(lockName.constData(), &st), 0);
        EXPECT_EQ(st.st_ino, before.st_ino);
        EXPECT_EQ(st.st_uid, before.st_uid);
        EXPECT_EQ(lockNames(app), QStringList{wg::UpdateSwap::kLockFile});
        ASSERT_EQ(::write(toChild[1], "e", 1), 1);
        EXPECT_EQ(exitOf(user), 0);
        for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            ::close(fd);
    }
}

// Root's own lock that a user opened while an administrator had opened the
// lock place to all, and still holds after both were closed again: the
// update is not run beside it, nor is the user taken for an update, whatever
// the file says; the user's process is named, with the way back, and once
// the file is removed as told, the update goes in.
TEST_F(UpdateSwap, ARootLockAUserStillHoldsIsToldWithTheWayBack)
{
    constexpr uid_t kUser = 65534;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    for (const bool forged : {false, true}) {
        SCOPED_TRACE(forged ? "with an update's mark naming the user's process" : "plain");
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        chownTree(app, 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
        {
            wg::FileOperations first;
            ASSERT_TRUE(first.anchor(app, false));
            ASSERT_EQ(first.lock(lock), wg::FileOperations::LockResult::Held);
        }
        const QString rootLock = rootLockOf(app);
        const QByteArray rootLockName = QFile::encodeName(rootLock);
        const QByteArray placeName = QFile::encodeName(rootLockPlace());
        ASSERT_EQ(::chmod(placeName.constData(), 0755), 0);
        ASSERT_EQ(::chmod(rootLockName.constData(), 0644), 0);
        const LockHolder user(kUser, {rootLock}, "holder");
        ASSERT_TRUE(user.holds);
        ASSERT_EQ(::chmod(rootLockName.constData(), 0600), 0);  // the administrator puts both back
        ASSERT_EQ(::chmod(placeName.constData(), 0700), 0);
        if (forged) {
            putFile(rootLock, "Wyrmgate update " + QByteArray::number(user.pid) + ' ' +
                                  QByteArray::number(wg::ProcessTable::startTime(user.pid).value_or(0)) + '\n');
        }
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Busy);
        EXPECT_EQ(swap.reason(), QStringLiteral("a process of user 65534 that is not an update (\"holder\", process "
                                                "%1) holds the update's lock %2, opened while others could open it; "
                                                "remove that file as root (sudo rm '%2'), then update again")
                                     .arg(user.pid)
                                     .arg(rootLock));
        EXPECT_EQ(versionAt(installed()), "old");
        ASSERT_TRUE(QFile::remove(rootLock));
        wg::UpdateSwap next(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(next.swap(app), wg::UpdateSwap::Outcome::Done) << next.reason().toStdString();
        EXPECT_EQ(versionAt(installed()), "new");
        expectRootsOwnLock(rootLock);
    }
}

// While an update runs, nothing done to the application folder's own files
// lets a second run beside it: not a run killed in the midst of its lock,
// not an administrator's `chmod -R a+rX` with a user's file at the folder's
// lock name, not a hard-link snapshot. Every later run is told the update
// under way until it ends; then the next one goes in.
TEST_F(UpdateSwap, AnUpdateUnderWayStillExcludesWhateverIsDoneToTheFolder)
{
    constexpr uid_t kUser = 65534;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QString snapshot = root() + QStringLiteral("snapshot");
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    const auto snapshotGone = qScopeGuard([&] { QDir(snapshot).removeRecursively(); });
    {
        wg::FileOperations update;  // the update under way
        ASSERT_TRUE(update.anchor(app, false));
        ASSERT_EQ(update.lock(lock), wg::FileOperations::LockResult::Held);
        const QString rootLock = rootLockOf(app);
        struct Step {
            const char* name;
            std::function<void()> act;
        };
        const Step steps[] = {
            {"a run killed in the midst of its lock",
             [&] { EXPECT_EQ(lockAndBeKilled(app, lock, rootLock), -SIGKILL); }},
            {"chmod -R a+rX, a user's file at the folder's lock name",
             [&] {
                 chmodTree(app, "a+rX");
                 putFile(lock, "Wyrmgate update 1 1\n");
                 ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), kUser, kUser), 0);
             }},
            {"a snapshot by hard links",
             [&] { ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), app, snapshot}), 0); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act();
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(run);
                wg::FileOperations third;
                ASSERT_TRUE(third.anchor(app, false));
                EXPECT_EQ(third.lock(lock), wg::FileOperations::LockResult::Busy);
                EXPECT_EQ(third.busyReason(), QStringLiteral("another update is under way"));
            }
            wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
            EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Busy);
            EXPECT_EQ(versionAt(installed()), "old");
        }
    }
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
    EXPECT_EQ(versionAt(installed()), "new");
    expectRootsOwnLock(rootLockOf(app));
}

// A run with rights killed before it took its lock, or while holding it,
// leaves its lock file (with the mark of a process that is gone): the next
// run takes that very file as its own.
TEST_F(UpdateSwap, ARootLockLeftByAKilledRunBlocksNoOne)
{
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    const QString rootLock = rootLockOf(app);
    struct Case {
        const char* name;
        QString killedAt;  ///< the entry the run is killed at
    };
    const Case cases[] = {
        {"killed between its look at the lock file and its lock", rootLock},
        {"killed holding the lock, in its copy", fresh() + QStringLiteral("/Contents")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t killed = ::fork();
        ASSERT_GE(killed, 0);
        if (killed == 0) {
            KilledWhileLocking killedFiles(c.killedAt);
            (void)wg::UpdateSwap(killedFiles, wg::UpdateSwap::Mode::Staged).swap(app);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        expectRootsOwnLock(rootLock);
        struct stat left {};
        ASSERT_EQ(::lstat(QFile::encodeName(rootLock).constData(), &left), 0);
        wg::FileOperations next;
        ASSERT_TRUE(next.anchor(app, false));
        EXPECT_EQ(next.lock(lock), wg::FileOperations::LockResult::Held) << next.busyReason().toStdString();
        struct stat now {};
        ASSERT_EQ(::lstat(QFile::encodeName(rootLock).constData(), &now), 0);
        EXPECT_EQ(now.st_ino, left.st_ino);
    }
    EXPECT_EQ(versionAt(installed()), "old");
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
    EXPECT_EQ(versionAt(installed()), "new");
}

// Runs of earlier versions, killed, left their fresh lock files, and what
// they exchanged out, under fresh names beside the folder's lock: the next
// run with rights removes them once it holds its lock, unopened (one a user
// still holds too), a link unfollowed and a folder by handles, and leaves
// every other name alone.
TEST_F(UpdateSwap, WhatKilledRunsLeftUnderFreshNamesIsCleared)
{
    constexpr uid_t kUser = 65534;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QString outside = root() + QStringLiteral("outside.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    makeBundle(installed(), "old", false);
    makeBundle(fresh(), "new", true);
    chownTree(app, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
    putFile(outside, "keep");
    // Fresh lock files a killed run made, marked, and what it exchanged out (a user's file).
    for (const char* suffix : {".new-0", ".new-9f8e7d6c5b4a3921", ".new-abc"}) {
        putFile(lock + QString::fromLatin1(suffix), "Wyrmgate update 1 1\n");
        ASSERT_EQ(::chmod(QFile::encodeName(lock + QString::fromLatin1(suffix)).constData(), 0600), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(lock + QStringLiteral(".new-abc")).constData(), kUser, kUser), 0);
    // One a user still holds, a fresh file, a link out, a folder.
    const QString held = lock + QStringLiteral(".new-77");
    putFile(held, "");
    ASSERT_EQ(::chmod(QFile::encodeName(held).constData(), 0644), 0);
    const LockHolder user(kUser, {held});
    ASSERT_TRUE(user.holds);
    putFile(lock + QStringLiteral(".new-1a2b"), "");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(lock + QStringLiteral(".new-5e6f")).constData()),
              0);
    putFile(lock + QStringLiteral(".new-3c4d/inside/file"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(root()).constData(),
                        QFile::encodeName(lock + QStringLiteral(".new-3c4d/inside/up")).constData()),
              0);
    // Not names the swap makes.
    putFile(lock + QStringLiteral(".new-notours"), "");
    putFile(lock + QStringLiteral(".new-0123456789abcdef0"), "");
    ASSERT_EQ(lockNames(app).size(), 9);
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
    EXPECT_EQ(versionAt(installed()), "new");
    expectRootsOwnLock(rootLockOf(app));
    EXPECT_EQ(lockNames(app), (QStringList{wg::UpdateSwap::kLockFile + QStringLiteral(".new-0123456789abcdef0"),
                                           wg::UpdateSwap::kLockFile + QStringLiteral(".new-notours")}));
    EXPECT_EQ(getFile(outside), "keep");
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("Games")));
}

// The lock place, or the lock file in it, that another user could reach
// (or whose folder could be swapped by one) is never used: the update with
// rights ends with the reason and the way back, touches nothing, follows no
// link, and makes nothing at the folder's own lock name.
TEST_F(UpdateSwap, ALockPlaceOrLockFileOthersCouldReachIsRefusedWithTheWayBack)
{
    constexpr uid_t kUser = 65534;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    const QString elsewhere = root() + QStringLiteral("elsewhere");
    const QString place = rootLockPlace();
    const QByteArray placeName = QFile::encodeName(place);
    const QString lockPlaceIs = QStringLiteral("the folder of the updates' locks {place} ");
    const QString lockIs = QStringLiteral("the update's lock {lock} ");
    struct Case {
        const char* name;
        QString place;                  ///< the lock place of the case
        std::function<void()> arrange;  ///< given the lock file's path
        QString reason;                 ///< {place}, {lock} and {root} stand for those paths
    };
    QString rootLock;
    bool noAccessLists = false;  ///< this file system keeps none
    const auto lockName = [&] { return QFile::encodeName(rootLock); };
    const auto madePlace = [&] {
        ASSERT_TRUE(QDir().mkpath(place));
        ASSERT_EQ(::chmod(placeName.constData(), 0700), 0);
    };
    const Case cases[] = {
        {"a link in place of the lock place", place,
         [&] {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(elsewhere, place));
         },
         lockPlaceIs + QStringLiteral("is a link, not a folder; remove it as root (sudo rm '{place}'), then update again")},
        {"a file in place of the lock place", place, [&] { putFile(place, ""); },
         lockPlaceIs + QStringLiteral("is a file, not a folder; remove it as root (sudo rm '{place}'), then update again")},
        {"a lock place of a user's", place,
         [&] {
             madePlace();
             ASSERT_EQ(::chown(placeName.constData(), kUser, kUser), 0);
         },
         lockPlaceIs + QStringLiteral("belongs to user 65534, not to root; give it to root (sudo chown root: '{place}'), "
                                      "then update again")},
        {"a lock place open to others", place,
         [&] {
             madePlace();
             ASSERT_EQ(::chmod(placeName.constData(), 0755), 0);
         },
         lockPlaceIs + QStringLiteral("is open to others (mode 0755); close it (sudo chmod 0700 '{place}'), then update "
                                      "again")},
        {"a lock place with an access list", place,
         [&] {
             madePlace();
             const QByteArray acl = wg::test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x02, 0, kUser}, {0x04, 0, 0xFFFFFFFF},
                                                        {0x10, 0, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}});
             noAccessLists = ::setxattr(placeName.constData(), "system.posix_acl_default", acl.constData(),
                                        size_t(acl.size()), 0) != 0;
         },
         lockPlaceIs + QStringLiteral("has an access list that may let others in; remove it (sudo setfacl -b '{place}'), "
                                      "then update again")},
        {"a lock place in a folder others may change", root() + QStringLiteral("open/run-wyrmgate"),
         [&] {
             ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("open")));
             ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("open")).constData(), 0777), 0);
         },
         lockPlaceIs + QStringLiteral("lies in {root}open, which others than root may change; give that folder to root "
                                      "and close it to others, then update again")},
        {"a lock place where none can be made", root() + QStringLiteral("missing/run-wyrmgate"), {},
         QStringLiteral("the update's lock could not be taken in {place}: No such file or directory")},
        {"a link at the lock file's name", place,
         [&] {
             madePlace();
             ASSERT_TRUE(QFile::link(elsewhere, rootLock));
         },
         lockIs +
             QStringLiteral("is a link, not a file; remove it as root (sudo rm -r '{lock}'), then update again")},
        {"a folder at the lock file's name", place,
         [&] {
             madePlace();
             ASSERT_TRUE(QDir().mkpath(rootLock));
         },
         lockIs +
             QStringLiteral("is a folder, not a file; remove it as root (sudo rm -r '{lock}'), then update again")},
        {"a pipe at the lock file's name", place,
         [&] {
             madePlace();
             ASSERT_EQ(::mkfifo(lockName().constData(), 0600), 0);
         },
         lockIs +
             QStringLiteral("is a pipe, not a file; remove it as root (sudo rm -r '{lock}'), then update again")},
        {"a user's lock file", place,
         [&] {
             madePlace();
             putFile(rootLock, "");
             ASSERT_EQ(::chmod(lockName().constData(), 0600), 0);
             ASSERT_EQ(::chown(lockName().constData(), kUser, kUser), 0);
         },
         lockIs +
             QStringLiteral("belongs to user 65534, not to root; remove it as root (sudo rm '{lock}'), then update again")},
        {"root's lock file open to its group", place,
         [&] {
             madePlace();
             putFile(rootLock, "");
             ASSERT_EQ(::chmod(lockName().constData(), 0640), 0);
         },
         lockIs +
             QStringLiteral("is open to others (mode 0640); remove it as root (sudo rm '{lock}'), then update again")},
        {"root's lock file with a second name", place,
         [&] {
             madePlace();
             putFile(elsewhere, "root's");
             ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0600), 0);
             ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), lockName().constData()), 0);
         },
         lockIs + QStringLiteral("has 2 names (a hard link elsewhere); remove it as root "
                                                           "(sudo rm '{lock}'), then update again")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        QFile::remove(place);
        QDir(place).removeRecursively();
        QFile::remove(elsewhere);
        QDir(elsewhere).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        chownTree(app, 0);
        wg::FileOperations::setRootLockPlace(c.place);
        rootLock = rootLockOf(app).replace(place, c.place);
        if (c.arrange)
            c.arrange();
        if (noAccessLists) {
            noAccessLists = false;
            continue;
        }
        const QByteArray elsewhereBytes = getFile(elsewhere);
        wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
        EXPECT_EQ(swap.swap(app), wg::UpdateSwap::Outcome::LockFailed);
        EXPECT_EQ(swap.reason(), QString(c.reason)
                                     .replace(QStringLiteral("{place}"), c.place)
                                     .replace(QStringLiteral("{lock}"), rootLock)
                                     .replace(QStringLiteral("{root}"), root()));
        EXPECT_EQ(versionAt(installed()), "old");
        EXPECT_EQ(versionAt(fresh()), "new");
        EXPECT_EQ(getFile(elsewhere), elsewhereBytes);
        EXPECT_TRUE(lockNames(app).isEmpty());
        wg::FileOperations::setRootLockPlace(place);
    }
    // A lock place made afresh is root's 0700, whatever the umask.
    QFile::remove(place);
    QDir(place).removeRecursively();
    const mode_t umask = ::umask(0277);
    wg::UpdateSwap swap(files, wg::UpdateSwap::Mode::Staged);
    const wg::UpdateSwap::Outcome outcome = swap.swap(app);
    ::umask(umask);
    EXPECT_EQ(outcome, wg::UpdateSwap::Outcome::Done) << swap.reason().toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(placeName.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, 0u);
    expectRootsOwnLock(rootLockOf(app));
}

// A run with rights in a folder others may change (a shared install of a
// group's, updated by root in place) takes the folder's own lock, as the
// users' runs there do: each excludes the other, whichever comes first.
TEST_F(UpdateSwap, ARunWithRightsInAFolderOthersMayChangeExcludesTheUsersRuns)
{
    constexpr uid_t kFirst = 64001;
    constexpr gid_t kShared = 64100;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    const auto userTakes = [&](int toParent, int toChild) {
        return asUser(kFirst, kShared, [&, toParent, toChild] {
            wg::FileOperations own;
            const wg::FileOperations::LockResult result =
                own.anchor(app, true) ? own.lock(lock) : wg::FileOperations::LockResult::Failed;
            char byte = result == wg::FileOperations::LockResult::Held ? 'h'
                : result == wg::FileOperations::LockResult::Busy       ? 'b'
                                                                       : 'f';
            (void)!::write(toParent, &byte, 1);
            (void)!::read(toChild, &byte, 1);
            return 0;
        });
    };
    for (const bool rootFirst : {true, false}) {
        SCOPED_TRACE(rootFirst ? "root's run first" : "the user's run first");
        QDir(app).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_EQ(::chown(QFile::encodeName(app).constData(), kFirst, kShared), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0775), 0);
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        wg::FileOperations rights;
        ASSERT_TRUE(rights.anchor(app, false));
        ASSERT_FALSE(rights.anchorIsProtected());
        char byte = 0;
        if (rootFirst) {
            ASSERT_EQ(rights.lock(lock), wg::FileOperations::LockResult::Held);
            const pid_t user = userTakes(toParent[1], toChild[0]);
            ::close(std::exchange(toParent[1], -1));  // only the user's run answers
            ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
            EXPECT_EQ(byte, 'b');
            (void)!::write(toChild[1], "e", 1);
            EXPECT_EQ(exitOf(user), 0);
            // Root's lock file is the folder's owner's, open to the group, as a user's run makes it.
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, kFirst);
            EXPECT_EQ(st.st_mode & 07777, 0660u);
        } else {
            const pid_t user = userTakes(toParent[1], toChild[0]);
            ::close(std::exchange(toParent[1], -1));  // only the user's run answers
            ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
            EXPECT_EQ(byte, 'h');
            EXPECT_EQ(rights.lock(lock), wg::FileOperations::LockResult::Busy);
            EXPECT_EQ(rights.busyReason(), QStringLiteral("another update is under way"));
            (void)!::write(toChild[1], "e", 1);
            EXPECT_EQ(exitOf(user), 0);
            EXPECT_EQ(rights.lock(lock), wg::FileOperations::LockResult::Held);
        }
        for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            ::close(fd);
        EXPECT_FALSE(QFileInfo::exists(rootLockOf(app)));
    }
}

// The second user of a shared install whose /proc hides other users'
// processes (hidepid=2) cannot see what holds the lock: told it may be an
// update, never that it is none. Where it can see it, the first user's
// update is told as one.
TEST_F(UpdateSwap, ASecondUserWhoCannotSeeTheHolderIsToldItMayBeAnUpdate)
{
    constexpr uid_t kFirst = 64001;
    constexpr uid_t kSecond = 64002;
    constexpr gid_t kShared = 64100;
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_EQ(::chown(QFile::encodeName(app).constData(), kFirst, kShared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t first = asUser(kFirst, kShared, [&] {
        wg::FileOperations own;
        const bool held = own.anchor(app, true) && own.lock(lock) == wg::FileOperations::LockResult::Held;
        char byte = held ? 'h' : 'n';
        (void)!::write(toParent[1], &byte, 1);
        (void)!::read(toChild[0], &byte, 1);
        return held ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'h');
    // The second's swap, in a /proc of its own when `hidden`; its reason comes back on a pipe.
    const auto secondIsTold = [&](bool hidden) -> std::optional<QString> {
        int reason[2];
        if (::pipe(reason) != 0)
            return std::nullopt;
        const pid_t second = ::fork();
        if (second == 0) {
            if (hidden && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                           || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0))
                ::_exit(77);
            const gid_t groups[] = {kShared};
            if (::setgroups(1, groups) != 0 || ::setgid(kSecond) != 0 || ::setuid(kSecond) != 0)
                ::_exit(100);
            wg::FileOperations own;
            wg::UpdateSwap swap(own);
            const int code = wg::UpdateSwap::exitCodeFor(swap.swap(app));
            const QByteArray text = swap.reason().toUtf8();
            (void)!::write(reason[1], text.constData(), size_t(text.size()));
            ::_exit(code);
        }
        ::close(reason[1]);
        const int code = exitOf(second);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(reason[0], buffer, sizeof(buffer))) > 0;)
            text.append(buffer, n);
        ::close(reason[0]);
        if (code == 77)
            return std::nullopt;
        EXPECT_EQ(code, wg::UpdateSwap::exitCodeFor(wg::UpdateSwap::Outcome::Busy));
        return QString::fromUtf8(text);
    };
    EXPECT_EQ(secondIsTold(false), QStringLiteral("another update is under way"));
    // Each /proc is a mount of its own, with its own options, only since
    // Linux 5.8; before, the option would reach the whole machine's.
    struct utsname system {};
    int major = 0;
    int minor = 0;
    const bool ownProc = ::uname(&system) == 0 && std::sscanf(system.release, "%d.%d", &major, &minor) == 2 &&
                         (major > 5 || (major == 5 && minor >= 8));
    const std::optional<QString> hidden = ownProc ? secondIsTold(true) : std::nullopt;
    (void)!::write(toChild[1], &byte, 1);
    EXPECT_EQ(exitOf(first), 0);
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
    if (!hidden)
        GTEST_SKIP() << "no /proc of its own with hidepid here";
    EXPECT_EQ(*hidden, QStringLiteral("another process holds the update's lock (it may be another update)"));
}

namespace wg {
namespace {

// A folder marked immutable or append-only refuses every change, also with
// rights: told as that, with the way back, and no rights are asked for.
TEST_F(UpdaterTest, AFolderMarkedImmutableIsToldWithTheWayBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "marking a folder needs root";
    constexpr uid_t kUser = 65534;
    struct Case {
        const char* mark;
        QString told;
    };
    const Case cases[] = {
        {"i", QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" is marked immutable: no one may change "
                             "it, not even its owner or an administrator. Lift the mark (sudo chattr -i '%1'), then "
                             "update again.")},
        {"a", QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" is marked append-only: nothing in it "
                             "may be removed or renamed, not even by its owner or an administrator. Lift the mark "
                             "(sudo chattr -a '%1'), then update again.")},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("Games")).constData(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        QDir(app).removeRecursively();
        makeBundle(installed(), "old", false);
        makeBundle(fresh(), "new", true);
        QStringList paths{app};
        QDirIterator it(app, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths)
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kUser, kUser), 0);
        if (QProcess::execute(QStringLiteral("chattr"), {u'+' + QString::fromLatin1(c.mark), app}) != 0)
            GTEST_SKIP() << "no chattr on this file system";
        const auto back = qScopeGuard(
            [&] { QProcess::execute(QStringLiteral("chattr"), {u'-' + QString::fromLatin1(c.mark), app}); });
        files.protectedFolder = false;
        ScriptedDialogService::installed().reset();
        const int before = launches();
        {
            ActingUser user(kUser, kUser, {});
            ASSERT_TRUE(user.ok());
            auto updater = makeApp();
            updater->run();
            EXPECT_TRUE(updater->failed());
        }
        EXPECT_TRUE(privileged.requests().isEmpty());
        EXPECT_EQ(launches() - before, 1);
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.front().text.toStdString(), c.told.arg(app).toStdString());
        EXPECT_EQ(versionAt(installed()), "old");
        ScriptedDialogService::installed().reset();
    }
}

} // namespace
} // namespace wg

namespace {

// The holder of a root's lock as a chain of real processes: a taker (this
// process, or a child of it) takes the lock on a descriptor of its own and,
// where the case says so, leaves it to a child and ends or lets go and goes
// on running. The holder then takes the users the case gives it and, unless
// it stays this program, becomes `sh` (privileged: a set-user program keeps
// its users); it says on the pipe that it runs and holds until the pipe to
// it closes.
struct HolderChain {
    enum class Taker { IsHolder, EndsLeavingIt, LetsGoAndRuns, IsThisProcess };
    pid_t holder = -1;
    pid_t taker = -1;
    bool holds = false;
    Taker how = Taker::IsHolder;
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    int fromTaker[2] = {-1, -1};

    HolderChain(const QString& lock, Taker kind, uid_t real, uid_t effective, uid_t saved, bool staysThisProgram)
        : how(kind)
    {
        if (::access("/bin/sh", X_OK) != 0 || ::pipe2(toParent, O_CLOEXEC) != 0 || ::pipe2(toChild, O_CLOEXEC) != 0 ||
            ::pipe2(fromTaker, O_CLOEXEC) != 0)
            return;
        const QByteArray encoded = QFile::encodeName(lock);
        const auto becomeHolder = [&](int fd) {
            const pid_t self = ::getpid();
            (void)!::write(toParent[1], &self, sizeof(self));
            // Out of the way first, so no dup2 below closes another.
            const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
            const int said = ::fcntl(toParent[1], F_DUPFD_CLOEXEC, 10);
            const int told = ::fcntl(toChild[0], F_DUPFD_CLOEXEC, 10);
            if (lockFd < 0 || said < 0 || told < 0 || ::dup2(lockFd, 5) != 5 || ::dup2(said, 3) != 3 ||
                ::dup2(told, 4) != 4)
                ::_exit(100);
            const gid_t group = real != 0 ? real : effective != 0 ? effective : saved;
            if (group != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0))
                ::_exit(100);
            if (::setresuid(real, effective, saved) != 0)
                ::_exit(100);
            if (staysThisProgram) {
                char byte = 'h';
                (void)!::write(3, &byte, 1);
                (void)!::read(4, &byte, 1);
                ::_exit(0);
            }
            ::execl("/bin/sh", "sh", "-p", "-c", "printf h >&3; read x <&4", static_cast<char*>(nullptr));
            ::_exit(100);
        };
        const auto takeIt = [&]() {
            const int fd = ::open(encoded.constData(), O_RDONLY);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? fd : -1;
        };
        if (how == Taker::IsThisProcess) {
            const int fd = takeIt();
            if (fd < 0)
                return;
            holder = ::fork();
            if (holder == 0)
                becomeHolder(fd);
            ::close(fd);  // the lock stays with the holder; /proc/locks names this process
        } else {
            taker = ::fork();
            if (taker == 0) {
                ::close(toChild[1]);  // else its own wait below never ends
                const int fd = takeIt();
                if (fd < 0)
                    ::_exit(100);
                if (how == Taker::IsHolder)
                    becomeHolder(fd);
                if (::fork() == 0)
                    becomeHolder(fd);
                ::close(fd);
                if (how == Taker::EndsLeavingIt)
                    ::_exit(0);
                char byte = 't';
                (void)!::write(fromTaker[1], &byte, 1);
                (void)!::read(toChild[0], &byte, 1);  // runs, without the lock, until told
                ::_exit(0);
            }
        }
        ::close(toParent[1]);
        toParent[1] = -1;
        ::close(fromTaker[1]);
        fromTaker[1] = -1;
        pid_t told = -1;
        char byte = 0;
        holds = ::read(toParent[0], &told, sizeof(told)) == sizeof(told) && ::read(toParent[0], &byte, 1) == 1 &&
                byte == 'h';
        if (holds && how == Taker::LetsGoAndRuns)
            holds = ::read(fromTaker[0], &byte, 1) == 1 && byte == 't';
        if (holds)
            holder = told;
        if (how == Taker::EndsLeavingIt && taker > 0) {
            int status = 0;
            (void)::waitpid(taker, &status, 0);
            taker = -1;
        }
    }
    ~HolderChain()
    {
        // Every process of the chain ends as its pipe closes, and so closes its end of ours.
        ::close(toChild[1]);
        char byte = 0;
        while (toParent[0] >= 0 && ::read(toParent[0], &byte, 1) > 0) {
        }
        for (const pid_t child : {taker, how == Taker::IsThisProcess ? holder : pid_t(-1)})
            if (child > 0) {
                int status = 0;
                (void)::waitpid(child, &status, 0);
            }
        for (const int fd : {toParent[0], toParent[1], toChild[0], fromTaker[0], fromTaker[1]})
            if (fd >= 0)
                ::close(fd);
    }
    HolderChain(const HolderChain&) = delete;
    HolderChain& operator=(const HolderChain&) = delete;
};

} // namespace

// Whoever holds root's lock is named for what it is: a process with any user
// but root (real, effective or saved; a set-user program a user started) as
// that user's, with the way back, and only a process that still holds the
// lock, never the one that took it and left it to a child, let go or is this
// very run; where /proc/locks names no such process, the holder is found
// among the descriptors of every process.
TEST_F(UpdateSwap, TheHolderOfARootLockIsTheProcessThatHoldsItJudgedByEveryUser)
{
    constexpr uid_t kUser = 65534;
    using Taker = HolderChain::Taker;
    struct Case {
        const char* name;
        Taker taker;
        uid_t real, effective, saved;
        bool staysThisProgram;  // else it becomes `sh`
        bool foreign;           // told as kUser's, else as root's process that is not an update
    };
    const Case cases[] = {
        {"a user's set-user program", Taker::IsHolder, kUser, 0, 0, false, true},
        {"a user's effective user alone", Taker::IsHolder, 0, kUser, 0, false, true},
        {"this program with a user's saved user", Taker::IsHolder, 0, 0, kUser, true, true},
        {"a user's child left holding by its taker, ended", Taker::EndsLeavingIt, kUser, kUser, kUser, false, true},
        {"a child left holding by a taker that still runs", Taker::LetsGoAndRuns, 0, 0, 0, false, false},
        {"a child left holding by this very process", Taker::IsThisProcess, 0, 0, 0, false, false},
    };
    const QString ownName = wg::ProcessTable::commandName(::getpid());
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    makeBundle(installed(), "old", false);
    chownTree(app, 0);
    {
        wg::FileOperations made;
        ASSERT_TRUE(made.anchor(app, false));
        ASSERT_EQ(made.lock(lock), wg::FileOperations::LockResult::Held);
    }
    const QString rootLock = rootLockOf(app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HolderChain chain(rootLock, c.taker, c.real, c.effective, c.saved, c.staysThisProgram);
        const QString name = c.staysThisProgram ? ownName : QStringLiteral("sh");
        ASSERT_TRUE(chain.holds);
        wg::FileOperations probe;
        ASSERT_TRUE(probe.anchor(app, false));
        EXPECT_EQ(probe.lock(lock), wg::FileOperations::LockResult::Busy);
        const QString told = c.foreign
            ? QStringLiteral("a process of user %1 that is not an update (\"%2\", process %3) holds the update's lock "
                             "%4, opened while others could open it; remove that file as root (sudo rm '%4'), then "
                             "update again")
                  .arg(kUser)
                  .arg(name)
                  .arg(chain.holder)
                  .arg(rootLock)
            : QStringLiteral("a process that is not an update (\"sh\", process %1) holds the update's lock")
                  .arg(chain.holder);
        EXPECT_EQ(probe.busyReason().toStdString(), told.toStdString());
    }
    // All ended, the lock is free.
    wg::FileOperations after;
    ASSERT_TRUE(after.anchor(app, false));
    EXPECT_EQ(after.lock(lock), wg::FileOperations::LockResult::Held) << after.lockRefusal().toStdString();
}

namespace {

// Takes the lock of `lock` in a child whose view of `readOnly` is a
// read-only mount of it (its own mount namespace, gone with it); the answer
// is the result and, on failure, the refusal.
std::pair<int, QString> lockOnReadOnly(const QString& readOnly, const QString& app, const QString& lock)
{
    int answer[2] = {-1, -1};
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return {-1, {}};
    const QByteArray place = QFile::encodeName(readOnly);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(place.constData(), place.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, place.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(100);
        wg::FileOperations files;
        if (!files.anchor(app, false))
            ::_exit(101);
        const wg::FileOperations::LockResult result = files.lock(lock);
        const QByteArray refusal = files.lockRefusal().toUtf8();
        (void)!::write(answer[1], refusal.constData(), size_t(refusal.size()));
        ::_exit(int(result));
    }
    ::close(answer[1]);
    QByteArray refusal;
    char buffer[512];
    for (ssize_t n = 0; (n = ::read(answer[0], buffer, sizeof(buffer))) > 0;)
        refusal.append(buffer, n);
    ::close(answer[0]);
    int status = 0;
    const bool ended = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
    return {ended ? WEXITSTATUS(status) : -1, QString::fromUtf8(refusal)};
}

} // namespace

// A lock place (or, without rights, an application folder) on a read-only
// file system still takes the lock of the file that is there, and two runs
// still exclude each other on it; where no file is there the run is told why.
TEST_F(UpdateSwap, AReadOnlyLockPlaceStillTakesTheLockOfItsFile)
{
    const QString lock = app + u'/' + wg::UpdateSwap::kLockFile;
    struct Case {
        const char* name;
        bool withRights;  // root's folder: the lock place; else a folder others may change: its own lock
        bool fileThere;
    };
    const Case cases[] = {
        {"root's lock place with its file", true, true},
        {"a folder others may change, with its lock file", false, true},
        {"root's lock place without its file", true, false},
    };
    makeBundle(installed(), "old", false);
    chownTree(app, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), c.withRights ? 0755 : 0777), 0);
        QFile::remove(lock);
        QDir(rootLockPlace()).removeRecursively();
        if (c.fileThere) {
            wg::FileOperations made;
            ASSERT_TRUE(made.anchor(app, false));
            ASSERT_EQ(made.anchorIsProtected(), c.withRights);
            ASSERT_EQ(made.lock(lock), wg::FileOperations::LockResult::Held);
        } else {
            ASSERT_TRUE(QDir().mkpath(rootLockPlace()));
            ASSERT_EQ(::chmod(QFile::encodeName(rootLockPlace()).constData(), 0700), 0);
        }
        const QString readOnly = c.withRights ? rootLockPlace() : app;
        const auto [result, refusal] = lockOnReadOnly(readOnly, app, lock);
        if (result == 100)
            GTEST_SKIP() << "no mount namespace here";
        if (c.fileThere) {
            EXPECT_EQ(result, int(wg::FileOperations::LockResult::Held)) << refusal.toStdString();
            // Held there, it excludes a run here.
            const LockHolder other(0, {c.withRights ? rootLockOf(app) : lock}, "other");
            ASSERT_TRUE(other.holds);
            EXPECT_EQ(lockOnReadOnly(readOnly, app, lock).first, int(wg::FileOperations::LockResult::Busy));
        } else {
            EXPECT_EQ(result, int(wg::FileOperations::LockResult::Failed));
            EXPECT_EQ(refusal, QStringLiteral("the update's lock could not be taken in %1: Read-only file system")
                                   .arg(rootLockPlace()));
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
}
