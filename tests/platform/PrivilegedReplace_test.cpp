// The privileged replace on a temporary root: the helper's argument list and
// input, a real run standing for a granted prompt (the tests run as root, as
// pkexec would run the helper), every failure shown to the user, and the
// helper killed or cut off mid-write leaving the old file or the new one whole.
#include "platform/PrivilegedReplace.h"

#include "platform/Services.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FileSizeLimit.h"
#include "support/ReplaceFileHelper.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPrograms.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

class PrivilegedReplaceTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        helper = installReplaceFileHelper();
        ScriptedDialogService::installed().reset();
    }
    void TearDown() override
    {
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    [[nodiscard]] static QStringList shown()
    {
        QStringList texts;
        for (const auto& q : ScriptedDialogService::installed().asked)
            texts << q.text;
        return texts;
    }
    // Names in the target's folder other than the target.
    [[nodiscard]] static QStringList strays(const QString& path)
    {
        const QFileInfo info(path);
        QStringList names = info.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(info.fileName());
        return names;
    }
    // Runs the installed build of the helper as pkexec runs it after a granted
    // prompt: as this (root) process, with only PKEXEC_UID set, the new
    // content on its standard input. Its exit code (-1 when it did not run to
    // its end) and standard error.
    [[nodiscard]] static std::pair<int, QByteArray> runAsPkexecRunsIt(const QString& path, const QByteArray& next,
                                                                      uid_t asker)
    {
        QProcess child;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PKEXEC_UID"), QString::number(asker));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(WG_REPLACE_FILE_PROGRAM),
                    PrivilegedReplace::arguments(path, next.size(), FileReplace::InPlace::Refused));
        if (!child.waitForStarted(10000))
            return {-1, "not started"};
        child.write(next);
        child.closeWriteChannel();
        if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit)
            return {-1, "did not finish"};
        return {child.exitCode(), child.readAllStandardError()};
    }
    QString helper;
};

TEST_F(PrivilegedReplaceTest, HelperReplacesTheFileWithTheRightsGranted)
{
    const QString path = writeFile(QStringLiteral("system folder/it's $x.ini"), "[A]\nk=1\n");
    writeFile(QStringLiteral("system folder/chitin.key"), "KEY V1  ");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    FakePrivilegedRunner runner;
    runner.setRunsRequests(true);
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);

    const QByteArray text("[A]\r\nk=2\r\n");
    EXPECT_TRUE(PrivilegedReplace::replace(path, text, FileReplace::InPlace::Refused,
                                           PrivilegedReplace::Wait::KeepingEventsRunning));
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_EQ(strays(path), QStringList{QStringLiteral("chitin.key")});
    EXPECT_TRUE(shown().isEmpty());

    // One program with an argument list; the text on its standard input.
    ASSERT_EQ(runner.requests().size(), 1);
    const ProcessRequest request = runner.requests().first();
    EXPECT_EQ(request.program, helper);
    EXPECT_EQ(request.arguments,
              (QStringList{QStringLiteral("--size"), QStringLiteral("10"), QStringLiteral("--"), path}));
    EXPECT_EQ(request.standardInput, text);
    EXPECT_EQ(PrivilegedReplace::arguments(path, 3, FileReplace::InPlace::AllowedBackupExists),
              (QStringList{QStringLiteral("--size"), QStringLiteral("3"), QStringLiteral("--in-place"),
                           QStringLiteral("--"), path}));
}

TEST_F(PrivilegedReplaceTest, EveryFailureIsShownAndLeavesTheFile)
{
    const QString path = writeFile(QStringLiteral("etc/hosts"), "127.0.0.1 localhost\n");
    const QString folder = root() + QStringLiteral("etc/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".ini")));
    ProcessResult dismissed;
    dismissed.started = true;
    dismissed.exitCode = 126;
    ProcessResult diskFull;
    diskFull.started = true;
    diskFull.exitCode = 1;
    diskFull.standardError = "The new content of " + path.toUtf8() + " could not be written: No space left on device\n";
    ProcessResult killed;
    killed.started = true;
    killed.exitCode = -1;
    struct Case {
        const char* name;
        std::optional<ProcessResult> answer;  ///< none: the helper really runs
        QString target;
        QString message;
    };
    const Case cases[] = {
        {"prompt dismissed", dismissed, path, QStringLiteral("User Cancelled it!")},
        {"helper failed", diskFull, path,
         QStringLiteral("The file ") + path + QStringLiteral(" was not replaced.\r\nThe new content of ") + path +
             QStringLiteral(" could not be written: No space left on device")},
        {"helper killed", killed, path,
         QStringLiteral("The file ") + path +
             QStringLiteral(" was not replaced.\r\nthe replacing program ended before it finished")},
        {"helper refuses what is no settings file", std::nullopt, folder,
         QStringLiteral("The file ") + folder + QStringLiteral(" was not replaced.\r\nThe file ") + folder +
             QStringLiteral(" is not replaced with administrator rights: only the hosts file and the settings files "
                            "(.ini) of a game are")},
        {"helper refuses a folder", std::nullopt, folder + QStringLiteral(".ini"),
         QStringLiteral("The file ") + folder + QStringLiteral(".ini was not replaced.\r\nThe file ") + folder +
             QStringLiteral(".ini is not replaced with administrator rights: it is not a regular file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogService::installed().reset();
        FakePrivilegedRunner runner;
        runner.setRunsRequests(true);
        if (c.answer)
            runner.enqueue(*c.answer);
        const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
        EXPECT_FALSE(PrivilegedReplace::replace(c.target, "0.0.0.0\tblocked\n", FileReplace::InPlace::Refused,
                                                PrivilegedReplace::Wait::Blocking));
        EXPECT_EQ(shown(), QStringList{c.message});
        EXPECT_EQ(readFile(path), QByteArray("127.0.0.1 localhost\n"));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral(".ini")).isDir());
    }
}

// The helper is the one writer with administrator rights: killed while the
// new text streams in, or given less than it was promised (its caller
// killed), it leaves the old file whole; a run that ends leaves the new one.
TEST_F(PrivilegedReplaceTest, HelperKilledOrCutOffMidWriteLeavesOneWholeFile)
{
    const QByteArray old = QByteArray("127.0.0.1\tlocalhost\n").repeated(1000);
    const QByteArray next = QByteArray("0.0.0.0\tblocked.example\t# Appended by Wyrmgate\n").repeated(40000);
    const QString path = writeFile(QStringLiteral("etc/hosts"), old);
    const auto start = [&](QProcess& child) {
        child.start(helper, PrivilegedReplace::arguments(path, next.size(), FileReplace::InPlace::Refused));
        return child.waitForStarted(10000);
    };
    const QDeadlineTimer patience(60000);

    for (const qsizetype sent : {qsizetype(1), next.size() / 3, next.size() - 1}) {
        SCOPED_TRACE(sent);
        {
            SCOPED_TRACE("killed");
            QProcess child;
            ASSERT_TRUE(start(child));
            child.write(next.left(sent));
            // Killed once the temporary file beside the target holds part of the text.
            bool writing = false;
            while (!writing && !patience.hasExpired()) {
                child.waitForBytesWritten(100);
                for (const QString& name : strays(path))
                    writing = writing || QFileInfo(QFileInfo(path).dir().filePath(name)).size() > 0;
                if (!writing)
                    QTest::qWait(2);
            }
            ASSERT_TRUE(writing);
            child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            EXPECT_EQ(readFile(path), old);
            // Its temporary file stays beside the target, never the target cut short.
            for (const QString& name : strays(path))
                QFile::remove(QFileInfo(path).dir().filePath(name));
        }
        {
            SCOPED_TRACE("cut off");
            QProcess child;
            ASSERT_TRUE(start(child));
            child.write(next.left(sent));
            child.closeWriteChannel();
            ASSERT_TRUE(child.waitForFinished(30000));
            EXPECT_EQ(child.exitCode(), 1);
            EXPECT_TRUE(child.readAllStandardError().contains(" bytes arrived"));
            EXPECT_EQ(readFile(path), old);
        }
    }
    QProcess child;
    ASSERT_TRUE(start(child));
    child.write(next);
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(path), next);
    EXPECT_TRUE(strays(path).isEmpty());
}

// The caller hands the path over as it is: a settings file reached through a
// link (the link itself, or a linked folder) is refused by the helper, never
// resolved into the file the link leads to.
TEST_F(PrivilegedReplaceTest, LinksOnThePathAreRefusedNotResolved)
{
    const QString real = writeFile(QStringLiteral("game/nwn2.ini"), "[A]\nk=1\n");
    const QString linkedFile = root() + QStringLiteral("game/linked.ini");
    const QString linkedFolder = root() + QStringLiteral("linked game");
    ASSERT_TRUE(QFile::link(real, linkedFile));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("game"), linkedFolder));
    struct Case {
        QString target;
        QString why;
    };
    const Case cases[] = {
        {linkedFile, QStringLiteral("it is a link")},
        {linkedFolder + QStringLiteral("/nwn2.ini"), QStringLiteral("a folder on its path is a link or no folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ScriptedDialogService::installed().reset();
        FakePrivilegedRunner runner;
        runner.setRunsRequests(true);
        const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
        EXPECT_FALSE(PrivilegedReplace::replace(c.target, "[A]\r\nk=2\r\n", FileReplace::InPlace::Refused,
                                                PrivilegedReplace::Wait::Blocking));
        ASSERT_EQ(runner.requests().size(), 1);
        EXPECT_EQ(runner.requests().first().arguments.last(), c.target);
        EXPECT_EQ(shown(), QStringList{QStringLiteral("The file ") + c.target +
                                       QStringLiteral(" was not replaced.\r\nThe file ") + c.target +
                                       QStringLiteral(" is not replaced with administrator rights: ") + c.why});
        EXPECT_EQ(readFile(real), QByteArray("[A]\nk=1\n"));
    }
}

// The installed helper takes the system's hosts file only: a hosts file
// anywhere else, any other system file and a file that does not exist are
// refused before anything is written or made.
TEST_F(PrivilegedReplaceTest, TheInstalledHelperTakesOnlyTheSystemHostsFileAndGameSettings)
{
    const QString hosts = writeFile(QStringLiteral("etc/hosts"), "127.0.0.1 localhost\n");
    const QString passwords = writeFile(QStringLiteral("etc/shadow"), "root:*:1::::::\n");
    const QString game = writeFile(QStringLiteral("game/nwn.ini"), "[A]\n");
    writeFile(QStringLiteral("game/chitin.key"), "KEY V1  ");
    struct Case {
        QString target;
        int exitCode;
        QByteArray why;
    };
    const Case cases[] = {
        {hosts, 1, "only the hosts file and the settings files (.ini) of a game are"},
        {passwords, 1, "only the hosts file and the settings files (.ini) of a game are"},
        {root() + QStringLiteral("etc/new.ini"), 1, "it does not exist, and none is created"},
        {root() + QStringLiteral("game/../etc/x.ini"), 1, "it is not an absolute, clean file path"},
        {game, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        QProcess child;
        child.start(QStringLiteral(WG_REPLACE_FILE_PROGRAM),
                    PrivilegedReplace::arguments(c.target, 4, FileReplace::InPlace::AllowedBackupExists));
        ASSERT_TRUE(child.waitForStarted(10000));
        child.write("[B]\n");
        child.closeWriteChannel();
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), c.exitCode);
        EXPECT_TRUE(child.readAllStandardError().contains(c.why));
    }
    EXPECT_EQ(readFile(hosts), QByteArray("127.0.0.1 localhost\n"));
    EXPECT_EQ(readFile(passwords), QByteArray("root:*:1::::::\n"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("etc/new.ini")));
    EXPECT_EQ(readFile(game), QByteArray("[B]\n"));
    EXPECT_EQ(QDir(root() + QStringLiteral("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("hosts"), QStringLiteral("shadow")}));
}

// As pkexec runs it after one granted prompt (root, PKEXEC_UID the asking
// user's): only a game's settings file of root's or the asker's is written;
// a root settings file of no game and another user's, in their game folder
// or not, are refused and left byte for byte, with nothing made beside them.
TEST_F(PrivilegedReplaceTest, TheHelperWritesOnlyAGameSettingsFileOfRootOrTheAsker)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running the helper as root for another user needs root";
    constexpr uid_t kAsker = 4321;
    constexpr uid_t kOther = 1234;
    const auto give = [this](const QString& relative, uid_t owner) {
        QString path = root() + relative;
        while (path.size() >= root().size()) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
            path = QFileInfo(path).path();
        }
    };
    writeFile(QStringLiteral("opt/nwn/chitin.key"), "KEY V1  ");
    writeFile(QStringLiteral("opt/nwn2/nwn2main.exe"), "MZ");
    writeFile(QStringLiteral("home/other/nwn/chitin.key"), "KEY V1  ");
    writeFile(QStringLiteral("home/other/.config/someapp/settings.ini"), "[Main]\nplugin = /usr/lib/x.so\n");
    writeFile(QStringLiteral("home/other/nwn/nwn.ini"), "[Game Options]\nx=1\n");
    give(QStringLiteral("home/other/.config/someapp/settings.ini"), kOther);
    give(QStringLiteral("home/other/nwn/nwn.ini"), kOther);
    give(QStringLiteral("home/other/nwn/chitin.key"), kOther);
    ASSERT_EQ(::chown(QFile::encodeName(root() + QStringLiteral("home")).constData(), 0, 0), 0);
    struct Case {
        const char* name;
        QString relative;
        QByteArray old;
        bool written;
    };
    const Case cases[] = {
        {"a root settings file of no game", QStringLiteral("etc/php/8.2/cli/php.ini"), "[PHP]\nengine = On\n",
         false},
        {"a settings file in a root folder without a game's files", QStringLiteral("etc/odbcinst.ini"),
         "[ODBC]\nTrace = No\n", false},
        {"another user's settings file in their game folder", QStringLiteral("home/other/nwn/nwn.ini"),
         "[Game Options]\nx=1\n", false},
        {"another user's settings file of no game", QStringLiteral("home/other/.config/someapp/settings.ini"),
         "[Main]\nplugin = /usr/lib/x.so\n", false},
        {"nwn.ini beside the first game's KEY file in root's install", QStringLiteral("opt/nwn/nwn.ini"),
         "[Game Options]\nx=1\n", true},
        {"the server extender's settings in root's second-game folder", QStringLiteral("opt/nwn2/NWNX4/nwnx.ini"),
         "gamespyPort = 5121\n", true},
    };
    const QByteArray next("auto_prepend_file = /home/user/x.php\nDriver = /home/user/libevil.so\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root() + c.relative;
        if (!QFileInfo::exists(path))
            writeFile(c.relative, c.old);
        const QStringList before = QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden);
        const uid_t owner = QFileInfo(path).ownerId();
        const auto [exitCode, errors] = runAsPkexecRunsIt(path, next, kAsker);
        EXPECT_EQ(exitCode, c.written ? 0 : 1) << errors.toStdString();
        EXPECT_EQ(readFile(path), c.written ? next : c.old);
        EXPECT_EQ(QFileInfo(path).ownerId(), owner);
        EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden), before);
        if (!c.written) {
            EXPECT_TRUE(errors.startsWith("The file " + QFile::encodeName(path) +
                                          " is not replaced with administrator rights: "))
                << errors.toStdString();
        }
    }
}

// As pkexec runs it: a root folder whose "data" the asker owns or every
// user may change (any letter case, sticky or not) is no game's, though the
// asker put "nwn_base.key" into it; its settings files and those a folder
// below are refused and left byte for byte. Root's enhanced-edition install
// with root's "data/nwn_base.key" has its "nwn.ini" written.
TEST_F(PrivilegedReplaceTest, TheHelperTakesAGameFolderOnlyByMarkersItsOwnerKeeps)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running the helper as root for another user needs root";
    constexpr uid_t kAsker = 4321;
    struct Case {
        const char* name;
        const char* data;
        uid_t dataOwner;
        mode_t dataMode;
        uid_t markerOwner;
        QStringList files;  ///< relative to the root folder A
        bool written;
    };
    const Case cases[] = {
        {"the asker's data", "data", kAsker, 0755, kAsker,
         {QStringLiteral("etc/sys.ini"), QStringLiteral("top.ini")}, false},
        {"a world-writable Data", "Data", 0, 0777, kAsker,
         {QStringLiteral("etc/sys.ini"), QStringLiteral("top.ini")}, false},
        {"a sticky world-writable DATA", "DATA", 0, 01777, kAsker,
         {QStringLiteral("etc/sys.ini"), QStringLiteral("top.ini")}, false},
        {"root's enhanced edition install", "data", 0, 0755, 0, {QStringLiteral("nwn.ini")}, true},
    };
    const QByteArray old("[Main]\nplugin = /usr/lib/x.so\n");
    const QByteArray next("[Main]\nplugin = /home/user/libevil.so\n");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = QStringLiteral("opt/app%1/").arg(++index);
        const QString marker = writeFile(a + QLatin1String(c.data) + QStringLiteral("/nwn_base.key"), "KEY V1  ");
        const QString data = QFileInfo(marker).path();
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), c.dataOwner, c.dataOwner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.dataMode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), c.markerOwner, c.markerOwner), 0);
        for (const QString& relative : c.files) {
            SCOPED_TRACE(relative.toStdString());
            const QString path = writeFile(a + relative, old);
            const QStringList before = QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden);
            const auto [exitCode, errors] = runAsPkexecRunsIt(path, next, kAsker);
            EXPECT_EQ(exitCode, c.written ? 0 : 1) << errors.toStdString();
            EXPECT_EQ(readFile(path), c.written ? next : old);
            EXPECT_EQ(QFileInfo(path).ownerId(), 0u);
            EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden), before);
            if (!c.written)
                EXPECT_TRUE(errors.contains("it is not in a game's folder")) << errors.toStdString();
        }
    }
}

// A caller's file-size limit ("ulimit -f 1") reaches the helper, which lifts
// it: the new text is written whole, or, where the hard limit cannot be
// raised, the write fails with its reason and the temporary file goes. Never
// a helper killed by SIGXFSZ with its temporary file left beside the target.
TEST_F(PrivilegedReplaceTest, TheHelperLiftsTheCallersFileSizeLimit)
{
    writeFile(QStringLiteral("game/chitin.key"), "KEY V1  ");
    const QByteArray old("[Game Options]\nx=1\n");
    const QString path = writeFile(QStringLiteral("game/nwn.ini"), old);
    const QByteArray next = QByteArray("[Game Options]\r\nPlayer Name=Someone\r\n").repeated(2000);
    struct Case {
        const char* name;
        rlim_t hard;
        bool written;
    };
    const Case cases[] = {
        {"ulimit -S -f 1", RLIM_INFINITY, true},
        {"ulimit -f 1", 1024, mayRaiseHardFileSizeLimit()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(path));
        writeFile(QStringLiteral("game/nwn.ini"), old);
        QProcess child;
        const rlim_t hard = c.hard;
        child.setChildProcessModifier([hard] {
            const rlimit oneBlock{1024, hard};
            ::setrlimit(RLIMIT_FSIZE, &oneBlock);
            ::signal(SIGXFSZ, SIG_DFL);
        });
        child.start(helper, PrivilegedReplace::arguments(path, next.size(), FileReplace::InPlace::Refused));
        ASSERT_TRUE(child.waitForStarted(10000));
        child.write(next);
        child.closeWriteChannel();
        ASSERT_TRUE(child.waitForFinished(30000));
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "killed by a signal";
        const QByteArray errors = child.readAllStandardError();
        EXPECT_EQ(strays(path), QStringList{QStringLiteral("chitin.key")});
        EXPECT_EQ(child.exitCode(), c.written ? 0 : 1) << errors.toStdString();
        EXPECT_EQ(readFile(path), c.written ? next : old);
        if (!c.written) {
            EXPECT_EQ(errors, "The new content of " + QFile::encodeName(path) +
                                  " could not be written: File too large\n");
        }
    }
}

} // namespace
} // namespace wg
