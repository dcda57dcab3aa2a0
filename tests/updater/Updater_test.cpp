// The Updater program as installed: "Tools/Updater.app/Contents/MacOS/Updater"
// inside an application folder, run as its own process.
#include "platform/ProcessTable.h"
#include "preferences/KestinPreferences.h"
#include "support/SignedUpdatePackage.h"
#include "support/TempRoot.h"
#include "updater/core/FileOperations.h"

#include "TestPaths.h"
#include "TestTargetPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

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

class Updater : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The application folder an install into the prefix "Games/My Wyrmgate" makes.
        app = root() + QStringLiteral("Games/My Wyrmgate/lib/wyrmgate");
        program = app + QStringLiteral("/Tools/Updater.app/Contents/MacOS/Updater");
        // Installed the way a release installs it.
        QProcess install;
        install.start(QStringLiteral(WG_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"),
                       root() + QStringLiteral("Games/My Wyrmgate"),
                       QStringLiteral("--component"), QStringLiteral("updater")});
        ASSERT_TRUE(install.waitForFinished(60000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo(program).isExecutable());
        // The installed program is the fake, which logs each start.
        installed = installFakeProgram(QStringLiteral("Games/My Wyrmgate/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate"));
        putFile(app + QStringLiteral("/Wyrmgate.app/Contents/Resources/version.txt"), "old");
        KestinPreferences prefs;
        prefs.ActualAppFolder(app);
        prefs.WriteOut();
    }
    void TearDown() override
    {
        // A run with rights left its lock file in the real lock place (the
        // Updater started here cannot be pointed elsewhere): harmless, but
        // not left behind by a test.
        if (::geteuid() == 0)
            (void)::unlink(QFile::encodeName(rootLockOf(app)).constData());
        TempRootTest::TearDown();
    }

    // The lock a run with rights takes for `folder`: named after the folder's
    // device and inode, in hex, in the real lock place.
    [[nodiscard]] static QString rootLockOf(const QString& folder)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return {};
        return QStringLiteral("/run/wyrmgate/app-%1-%2.lock")
            .arg(quint64(st.st_dev), 0, 16)
            .arg(quint64(st.st_ino), 0, 16);
    }

    // A downloaded version, signed with a key that is not the release key.
    void makeForeignSignedNewVersion()
    {
        const QString bundle = app + QStringLiteral("/newversion/Wyrmgate.app");
        putFile(bundle + QStringLiteral("/Contents/MacOS/Wyrmgate"), "#!/bin/sh\necho replaced\n");
        putFile(bundle + QStringLiteral("/Contents/Resources/version.txt"), "new");
        QTemporaryDir keys;
        const QString pem = keys.path() + QStringLiteral("/key.pem");
        ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                                  QStringLiteral("ed25519"), QStringLiteral("-out"), pem}),
                  0);
        const test::SignedUpdatePackage::Run signing =
            test::SignedUpdatePackage::signUpdate({bundle, pem, QStringLiteral("9.0.0.0")});
        ASSERT_EQ(signing.exitCode, 0) << signing.errors.toStdString();
    }

    // Runs the Updater with its preferences and home under the test root;
    // `extra` variables are added last.
    int run(const QStringList& arguments, int timeoutMs, const QProcessEnvironment& extra = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString preferences = SpecialFolders::Preferences();
        preferences.chop(1);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), preferences);
        env.insert(QStringLiteral("HOME"), root() + QStringLiteral("Home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root() + QStringLiteral("Home/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(extra);
        process.setProcessEnvironment(env);
        if (m_asUnprivilegedUser) {
            process.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0)
                    ::_exit(126);
            });
        }
        process.start(program, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the Updater did not end in time";
            return -1;
        }
        errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // Run as root, the later runs go as an unprivileged user, as the
    // hand-over is run, with the whole test root given to that user.
    void runAsTheUserWhenRoot()
    {
        if (::geteuid() != 0)
            return;
        const auto give = [](const QString& path) {
            return ::lchown(QFile::encodeName(path).constData(), kUnprivileged, kUnprivileged) == 0;
        };
        QString folder = root();
        folder.chop(1);
        ASSERT_TRUE(give(folder));
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ASSERT_TRUE(give(it.next())) << it.filePath().toStdString();
        m_asUnprivilegedUser = true;
    }

    // The error logs written beside the application folder.
    [[nodiscard]] QList<QByteArray> errorLogs() const
    {
        QList<QByteArray> logs;
        const QDir folder(app + QStringLiteral("/logs/errors"));
        for (const QString& name : folder.entryList(QDir::Files))
            logs << getFile(folder.filePath(name));
        return logs;
    }

    [[nodiscard]] int starts() const
    {
        const QByteArray log = getFile(installed + QStringLiteral(".argv.log"));
        return log == "<missing>" ? 0 : int(log.count("--- "));
    }

    QString app;
    QString program;
    QString installed;
    QByteArray errors;  ///< the last run's standard error

private:
    static constexpr uid_t kUnprivileged = 65534;  // nobody
    bool m_asUnprivilegedUser = false;
};

TEST_F(Updater, SwapModeAnswersWithItsExitCodeAndTouchesNothingItMayNotInstall)
{
    // Nothing downloaded: nothing to swap.
    EXPECT_EQ(run({QStringLiteral("--swap"), app}, 30000), 3);
    makeForeignSignedNewVersion();
    // Signed, but not by the release key: refused, both bundles as they were.
    EXPECT_EQ(run({QStringLiteral("--swap"), app}, 30000), 4);
    EXPECT_EQ(getFile(app + QStringLiteral("/Wyrmgate.app/Contents/Resources/version.txt")), "old");
    EXPECT_EQ(getFile(app + QStringLiteral("/newversion/Wyrmgate.app/Contents/Resources/version.txt")), "new");
    // The refused copy made for the check is gone too.
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/.Wyrmgate.app.staging")));
    EXPECT_EQ(starts(), 0);
}

TEST_F(Updater, AForeignSignedVersionIsRefusedAndTheInstalledProgramStartsOnce)
{
    makeForeignSignedNewVersion();
    // The hand-over runs with the user's rights only.
    runAsTheUserWhenRoot();
    // One try after a wait of just over ten seconds, then the restart; the
    // refusal is a failure a script sees.
    EXPECT_EQ(run({}, 60000), 1);
    EXPECT_EQ(getFile(app + QStringLiteral("/Wyrmgate.app/Contents/Resources/version.txt")), "old");
    EXPECT_EQ(getFile(app + QStringLiteral("/newversion/Wyrmgate.app/Contents/Resources/version.txt")), "new");
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/oldversion/Wyrmgate.app")));
    // The start is detached: wait for the fake to write its log.
    EXPECT_TRUE(QTest::qWaitFor([this] { return starts() > 0; }, 10000));
    EXPECT_EQ(starts(), 1);
}

// Run by a script where no box can be seen (the offscreen platform), a
// failure the Updater would show in a box goes to its log and the run ends:
// here nothing is installed and the download is refused.
TEST_F(Updater, WithoutAVisibleScreenAFailureIsLoggedAndTheRunEnds)
{
    ASSERT_TRUE(QDir(app + QStringLiteral("/Wyrmgate.app")).removeRecursively());
    makeForeignSignedNewVersion();
    runAsTheUserWhenRoot();
    EXPECT_EQ(run({}, 60000), 1);
    EXPECT_TRUE(errors.contains("Wyrmgate could not be updated and no program is installed in")) << errors.toStdString();
    EXPECT_EQ(getFile(app + QStringLiteral("/newversion/Wyrmgate.app/Contents/Resources/version.txt")), "new");
    // Also in the program's error log: the application folder is the user's.
    EXPECT_TRUE(errorLogs().join("\n").contains("Updater: Wyrmgate could not be updated and no program is installed in"))
        << errorLogs().join("\n").toStdString();
}

// Each failure the hand-over reports ends in exit code 1 and goes to the
// program's error log, "logs/errors" beside an application folder the user
// owns, else in the user's data folder; a run with nothing to do ends 0 and
// logs nothing.
TEST_F(Updater, AFailedHandOverExitsNonZeroAndWritesTheErrorLog)
{
    runAsTheUserWhenRoot();
    EXPECT_EQ(run({}, 60000), 0);
    EXPECT_EQ(errorLogs(), QList<QByteArray>());
    EXPECT_TRUE(QTest::qWaitFor([this] { return starts() == 1; }, 10000));

    // The user's own folder made read-only: refused, and told as what it is.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder the user may not write needs another user";
    makeForeignSignedNewVersion();
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0555), 0);
    EXPECT_EQ(run({}, 60000), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
    const QString userLogs = root() + QStringLiteral("Home/.local/share/Wyrmgate/logs/errors");
    const QStringList written = QDir(userLogs).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << userLogs.toStdString();
    EXPECT_TRUE(getFile(userLogs + u'/' + written.front())
                    .startsWith(QStringLiteral("Updater: Wyrmgate could not be updated: the folder \"%1\" is yours, "
                                               "but read-only").arg(app).toUtf8()))
        << getFile(userLogs + u'/' + written.front()).toStdString();
}

// A swap with rights while another holds the folder's lock (here this test's
// process, which runs no Updater) ends with exit code 6 and its reason,
// touching nothing; once the lock is let go the swap runs. Both take the real
// lock place, root's alone, since nothing from outside moves the Updater's.
TEST_F(Updater, ASwapWhileAnotherRunsEndsWithItsReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a run with rights needs root";
    makeForeignSignedNewVersion();
    ASSERT_EQ(FileOperations::rootLockPlace(), QStringLiteral("/run/wyrmgate"));
    FileOperations holder;
    ASSERT_TRUE(holder.anchor(app, false));
    ASSERT_EQ(holder.lock(app + QStringLiteral("/.Wyrmgate.app.lock")), FileOperations::LockResult::Held);
    struct stat held {};
    ASSERT_EQ(::lstat(QFile::encodeName(rootLockOf(app)).constData(), &held), 0);
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/.Wyrmgate.app.lock")));
    EXPECT_EQ(run({QStringLiteral("--swap"), app}, 30000), 6);
    // This test's process runs no Updater: told as the process it is.
    EXPECT_EQ(errors, QStringLiteral("Updater: a process that is not an update (\"%1\", process %2) holds the update's "
                                     "lock\n")
                          .arg(ProcessTable::commandName(::getpid()))
                          .arg(::getpid())
                          .toUtf8());
    EXPECT_EQ(getFile(app + QStringLiteral("/newversion/Wyrmgate.app/Contents/Resources/version.txt")), "new");
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/.Wyrmgate.app.staging")));
    holder.release();
    EXPECT_EQ(run({QStringLiteral("--swap"), app}, 30000), 4);
    EXPECT_TRUE(errors.startsWith("Updater: the signature does not match")) << errors.toStdString();
}

// Run as root, as pkexec runs it, the Updater builds no window: Qt options
// on its command line and Qt's variables that would load a platform plugin
// from a folder of the caller's are not taken.
TEST_F(Updater, WithRightsItTakesOnlyItsOwnArgumentsAndNoQtOption)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a run with rights needs root";
    const QString plugins = root() + QStringLiteral("plugins");
    putFile(plugins + QStringLiteral("/platforms/libqevil.so"), "not a library");
    QProcessEnvironment steering;
    steering.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("evil"));
    steering.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), plugins + QStringLiteral("/platforms"));
    steering.insert(QStringLiteral("QT_PLUGIN_PATH"), plugins);
    const QStringList qtOptions{QStringLiteral("-platformpluginpath"), plugins + QStringLiteral("/platforms"),
                                QStringLiteral("-platform"), QStringLiteral("evil")};
    // A window would need the "evil" platform, and Qt ends a program whose platform will not load.
    EXPECT_EQ(run(QStringList{QString()} + qtOptions, 30000, steering), 2);
    EXPECT_TRUE(errors.startsWith("usage: Updater")) << errors.toStdString();
    EXPECT_EQ(run(QStringList{QStringLiteral("--swap"), app} + qtOptions, 30000, steering), 2);
    EXPECT_EQ(run(qtOptions, 30000, steering), 2);
    EXPECT_EQ(starts(), 0);
}

// With rights the hand-over form is refused: it would open preferences in
// HOME (leaving root's file in a user's folder) and start the program as
// root. Only the swap and the check run; anything else is the usage line.
TEST_F(Updater, WithRightsTheHandOverIsRefusedAndNothingStarts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a run with rights needs root";
    makeForeignSignedNewVersion();
    const QString home = root() + QStringLiteral("Home");
    QProcessEnvironment kept;
    kept.insert(QStringLiteral("HOME"), home);
    kept.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    const QStringList forms[] = {{}, {QString()}, {QStringLiteral("--swap")}, {QStringLiteral("--check"), app},
                                 {QStringLiteral("--swap"), app, QStringLiteral("--check")}};
    for (const QStringList& arguments : forms) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_EQ(run(arguments, 30000, kept), 2);
        EXPECT_EQ(errors, QByteArray("usage: Updater [\"\"] | --swap FOLDER | --check BUNDLE PUBLIC-KEY-HEX\n"
                                     "With administrator rights only --swap and --check are taken, and no window is "
                                     "shown.\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(home)) << "something was made in HOME";
    EXPECT_EQ(getFile(app + QStringLiteral("/Wyrmgate.app/Contents/Resources/version.txt")), "old");
    EXPECT_EQ(getFile(app + QStringLiteral("/newversion/Wyrmgate.app/Contents/Resources/version.txt")), "new");
    EXPECT_EQ(starts(), 0);
}

// The polkit actions of the two programs pkexec runs, as the install writes
// them for a prefix with characters XML must escape: each its own action id,
// message and program path. pkaction answers only for actions the system has
// installed, so where it knows none of ours the file is checked against
// polkit's own document type with xmllint.
TEST(PolkitPolicy, EachProgramRunWithRightsHasItsOwnAction)
{
    const QString pkaction = QStandardPaths::findExecutable(QStringLiteral("pkaction"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (pkaction.isEmpty() && xmllint.isEmpty())
        GTEST_SKIP() << "neither pkaction nor xmllint is installed";
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/Games & <Wyrmgate>");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(WG_CMAKE_COMMAND),
                  {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"),
                   QStringLiteral(WG_SOURCE_DIR "/cmake/InstallPolkitPolicy.cmake")});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QString policy = prefix + QStringLiteral("/share/polkit-1/actions/org.wyrmgate.policy");
    const QByteArray text = getFile(policy);
    struct Action {
        QByteArray id;
        QByteArray message;
        QByteArray program;
    };
    const Action actions[] = {
        {"org.wyrmgate.replace-file",
         "Authentication is required for Wyrmgate to replace the hosts file or a game's settings file",
         "/lib/wyrmgate/Tools/ReplaceFile"},
        {"org.wyrmgate.update", "Authentication is required to install the downloaded Wyrmgate update",
         "/lib/wyrmgate/Tools/Updater.app/Contents/MacOS/Updater"},
    };
    const QByteArray escapedPrefix = QFile::encodeName(prefix).replace("&", "&amp;").replace("<", "&lt;").replace(
        ">", "&gt;");
    bool probedInstalled = false;
    for (const Action& a : actions) {
        SCOPED_TRACE(a.id.toStdString());
        const qsizetype start = text.indexOf("<action id=\"" + a.id + "\">");
        ASSERT_GE(start, 0);
        const QByteArray action = text.mid(start, text.indexOf("</action>", start) - start);
        EXPECT_TRUE(action.contains("<message>" + a.message + "</message>"));
        EXPECT_TRUE(action.contains("<annotate key=\"org.freedesktop.policykit.exec.path\">" + escapedPrefix +
                                    a.program + "</annotate>"));
        EXPECT_EQ(action.count("auth_admin<"), 3) << "every caller must give an administrator's password";
        if (!pkaction.isEmpty()) {
            QProcess probe;
            probe.start(pkaction, {QStringLiteral("--action-id"), QString::fromLatin1(a.id), QStringLiteral("--verbose")});
            if (probe.waitForFinished(10000) && probe.exitCode() == 0) {
                const QByteArray answer = probe.readAllStandardOutput();
                EXPECT_TRUE(answer.contains(a.message)) << answer.toStdString();
                probedInstalled = true;
            }
        }
    }
    if (probedInstalled || xmllint.isEmpty())
        return;
    QStringList arguments{QStringLiteral("--noout")};
    const QString dtd = QStringLiteral("/usr/share/polkit-1/policyconfig-1.dtd");
    if (QFileInfo::exists(dtd))
        arguments << QStringLiteral("--dtdvalid") << dtd;
    arguments << policy;
    QProcess lint;
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(xmllint, arguments);
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAll().toStdString();
}

} // namespace
} // namespace wg
