// The privileged replace on a temporary root: the helper's argument list and
// input, a real run standing for a granted prompt (the tests run as root, as
// pkexec would run the helper), every failure shown to the user, and the
// helper killed or cut off mid-write leaving the old file or the new one whole.
#include "platform/PrivilegedReplace.h"

#include "platform/Services.h"
#include "support/FakePrivilegedRunner.h"
#include "support/ReplaceFileHelper.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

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
    QString helper;
};

TEST_F(PrivilegedReplaceTest, HelperReplacesTheFileWithTheRightsGranted)
{
    const QString path = writeFile(QStringLiteral("system folder/it's $x.ini"), "[A]\nk=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    FakePrivilegedRunner runner;
    runner.setRunsRequests(true);
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);

    const QByteArray text("[A]\r\nk=2\r\n");
    EXPECT_TRUE(PrivilegedReplace::replace(path, text, FileReplace::InPlace::Refused,
                                           PrivilegedReplace::Wait::KeepingEventsRunning));
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(strays(path).isEmpty()) << strays(path).join(u' ').toStdString();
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

} // namespace
} // namespace wg
