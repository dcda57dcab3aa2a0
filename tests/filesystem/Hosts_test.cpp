// The hosts file editor on hosts files under a temporary root: line forms,
// matching, the written bytes, the one backup, unreadable files and the
// privileged copy. No test here may reach the system's hosts file: the
// fixture fails unless the path lies under its own temporary root.
#include "filesystem/Hosts.h"

#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "support/FakePrivilegedRunner.h"
#include "support/ReadFault.h"
#include "support/ReplaceFileHelper.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace wg {
namespace {

// SetUp takes both paths from SpecialFolders, so the tests look where Hosts itself writes. It also
// clears the dialog service, which the whole process shares and which would otherwise carry one
// test's messages into the next.
class HostsTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        hostsPath = SpecialFolders::HostsFile();
        // CI runs as root: a path outside the root would be the real file.
        ASSERT_TRUE(hostsPath.startsWith(root())) << hostsPath.toStdString();
        // The prefix check alone would pass with an empty root or "/", as such a prefix fits any
        // absolute path. A fatal failure in SetUp makes GoogleTest skip the test body, so nothing
        // gets written.
        ASSERT_NE(hostsPath, QStringLiteral("/etc/hosts"));
        backupPath = SpecialFolders::UserData() + QStringLiteral("backup/hosts");
        ScriptedDialogService::installed().reset();
    }
    void TearDown() override
    {
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    // Opened without the Text flag, so CR LF and odd bytes reach the disk unchanged. The file is
    // closed when the helper returns, before any Load. A failed assertion here ends only the
    // helper, not the calling test.
    void writeHosts(const QByteArray& bytes)
    {
        QFile file(hostsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString hostsPath;
    QString backupPath;
};

// Hosts with the privileged route forced, as for a user who may not write the file.
class ProtectedHosts : public Hosts {
protected:
    // False for any path, so that Save takes the privileged route even when the tests run as root
    // and could write the file directly.
    [[nodiscard]] bool hosts_MayWrite(const QString&) const override { return false; }
};

TEST_F(HostsTest, SetRewritesMatchingLinesAndAppendsMissingHosts)
{
    struct Case {
        const char* name;
        QByteArray file;
        const char* ip;
        const char* host;
        QByteArray written;
        // Tells whether an address changed or a line was added, not whether the bytes differ: a
        // line that only gets its white space tidied leaves this false.
        bool modified;
    };
    // A file with a final line end splits into its lines plus one empty last line. An added line
    // goes after that, and joining with LF turns the empty line into the blank one. Without a
    // final line end there is no blank, as in the alias-only case.
    const Case cases[] = {
        {"final line end gives a blank line before the added host", "127.0.0.1\tlocalhost\n", "0.0.0.0",
         "nwn.master.gamespy.com", "127.0.0.1\tlocalhost\n\n0.0.0.0\tnwn.master.gamespy.com\t# Appended by Wyrmgate", true},
        {"CR LF and CR become LF", "a b\r\nc d\re f\r\n", "1.1.1.1", "x",
         "a b\nc d\ne f\n\n1.1.1.1\tx\t# Appended by Wyrmgate", true},
        {"matching line gets single TABs; same address leaves it unmodified",
         "1.2.3.4   nwn.master.gamespy.com  alias1 \t alias2   # mine\nother line", "1.2.3.4", "NWN.Master.GameSpy.com",
         "1.2.3.4\tnwn.master.gamespy.com\talias1\talias2\t# mine\nother line", false},
        {"address compared ignoring case", "FE80::A host", "fe80::a", "host", "FE80::A\thost", false},
        {"a final # is lost", "1.2.3.4 host #", "1.2.3.4", "host", "1.2.3.4\thost", false},
        {"a new address takes the caller's case", "1.1.1.1 HOST # keep", "2.2.2.2", "host", "2.2.2.2\thost\t# keep", true},
        {"alias-only host gets a line of its own", "1.2.3.4 other host", "5.5.5.5", "host",
         "1.2.3.4 other host\n5.5.5.5\thost\t# Appended by Wyrmgate", true},
        {"an empty address writes 127.0.0.1 and always counts as a change", "1.2.3.4 host", "", "host",
         "127.0.0.1\thost", true},
        {"an empty address on an added line", "", "", "host", "127.0.0.1\thost\t# Appended by Wyrmgate", true},
        {"commented-out entry never matches", "#1.2.3.4 host", "1.2.3.4", "host",
         "#1.2.3.4 host\n1.2.3.4\thost\t# Appended by Wyrmgate", true},
        {"both lines naming the host change", "1.1.1.1 host\n1.1.1.2 host", "3.3.3.3", "host",
         "3.3.3.3\thost\n3.3.3.3\thost", true},
        {"Latin-1 bytes and odd lines stay byte for byte",
         QByteArray("\xe9t\xe9 10.0.0.1 caf\xe9\n\x01\x02\xff\n1.1.1.1 host"), "2.2.2.2", "host",
         QByteArray("\xe9t\xe9 10.0.0.1 caf\xe9\n\x01\x02\xff\n2.2.2.2\thost"), true},
        {"a long line and no final line end", QByteArray(100000, 'z') + "\n9.9.9.9 host", "9.9.9.9", "host",
         QByteArray(100000, 'z') + "\n9.9.9.9\thost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeHosts(c.file);
        Hosts hosts;
        hosts.Load();
        hosts.Set(QString::fromUtf8(c.ip), QString::fromUtf8(c.host), QStringLiteral("# Appended by Wyrmgate"));
        EXPECT_EQ(hosts.text().toStdString(), c.written.toStdString());
        EXPECT_EQ(hosts.GetModified(), c.modified);
    }
}

// A hosts file whose read fails part-way is never taken for the lines that
// came: a Save after it changes nothing and says why.
TEST_F(HostsTest, FileThatCannotBeReadWholeIsLeftAsItIs)
{
    QByteArray bytes;
    // The lines add up to 38,010 bytes, so the fault below is set at 19,005, with many complete
    // lines before it that could be mistaken for the whole file.
    for (int i = 0; i < 2000; ++i)
        bytes += "10.0.0." + QByteArray::number(i % 250) + "\thost" + QByteArray::number(i) + "\n";
    writeHosts(bytes);
    // Both kinds must give the same message, so a read that ends early is also reported with the
    // text of EIO.
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        const test::ReadFault fault(hostsPath, bytes.size() / 2, kind);
        Hosts hosts;
        hosts.Load();
        // Load does not throw; it leaves the editor empty and the failure comes out at Save. Set
        // still works in between, so the list then holds one line, which would replace all 2000 if
        // Save wrote it.
        EXPECT_TRUE(hosts.text().isEmpty());
        hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("a.example"), QStringLiteral("# c"));
        try {
            hosts.Save();
            ADD_FAILURE() << "saved over a file read in part";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message, QStringLiteral("The hosts file ") + hostsPath
                                     + QStringLiteral(" exists but could not be read; it is left as it is: ")
                                     + QString::fromLocal8Bit(std::strerror(EIO)));
        }
    }
    EXPECT_EQ(readFile(hostsPath), bytes);
}

// The first host goes after the empty line left by the final line end, the second after a line
// with text, so only one blank line appears. The localhost line keeps its space because no Set
// matched it.
TEST_F(HostsTest, SecondAddedHostFollowsOnTheNextLine)
{
    writeHosts("127.0.0.1 localhost\n");
    Hosts hosts;
    hosts.Load();
    hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("a.example"), QStringLiteral("# c"));
    hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("b.example"), QStringLiteral("# c"));
    hosts.Save();
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n\n0.0.0.0\ta.example\t# c\n0.0.0.0\tb.example\t# c"));
}

TEST_F(HostsTest, RemoveAndFind)
{
    writeHosts("1.1.1.1 host\n2.2.2.2\tHOST # twice\n3.3.3.3 other host\n#4.4.4.4 host\n5.5.5.5 keep\n");
    Hosts hosts;
    hosts.Load();
    // Two lines match without regard to case; the first one in the file wins.
    EXPECT_EQ(hosts.FindIPForHost(QStringLiteral("Host")), QStringLiteral("1.1.1.1"));
    EXPECT_EQ(hosts.FindIPForHost(QStringLiteral("missing")), QString());
    hosts.Remove(QStringLiteral("missing"));
    EXPECT_FALSE(hosts.GetModified());
    // Takes out both lines whose first name is the host. The line with host as an alias stays,
    // since deleting it would also drop "other", and so does the commented-out one.
    hosts.Remove(QStringLiteral("host"));
    EXPECT_TRUE(hosts.GetModified());
    EXPECT_EQ(hosts.text(), QByteArray("3.3.3.3 other host\n#4.4.4.4 host\n5.5.5.5 keep\n"));
    EXPECT_EQ(hosts.FindIPForHost(QStringLiteral("host")), QString());
}

TEST_F(HostsTest, SplitLines)
{
    // An empty file has no lines at all rather than one empty line; that is why a host added to it
    // has no blank line before it.
    EXPECT_TRUE(Hosts::splitLines(QByteArray()).isEmpty());
    EXPECT_EQ(Hosts::splitLines("a"), (QList<QByteArray>{"a"}));
    EXPECT_EQ(Hosts::splitLines("a\n"), (QList<QByteArray>{"a", ""}));
    // CR LF counts as one end, the CR after it ends an empty line, and the two LFs enclose
    // another: five lines in all.
    EXPECT_EQ(Hosts::splitLines("a\r\n\rb\n\nc"), (QList<QByteArray>{"a", "", "b", "", "c"}));
}

TEST_F(HostsTest, RefusesFieldsThatWouldSplitTheLine)
{
    writeHosts("1.1.1.1 host\n");
    // The resolver splits fields on every kind of white space: a vertical tab
    // would block an unrelated host.
    for (const char* ip : {"0.0.0.0 #x", "1.1.1.1\tevil", "1.2.3.4\nevil", "a#b", "0.0.0.0\vwww.bank.example",
                           "0.0.0.0\fwww.bank.example", "0.0.0.0\rwww.bank.example", " 0.0.0.0", "0.0.0.0\xc2\xa0x",
                           "0.0.0.0\x01", "127.1", "1.2.3.4.5", "256.0.0.1", "localhost", "::1%lo"}) {
        SCOPED_TRACE(ip);
        // Set must refuse what this check refuses, so both get the same text. Short forms such as
        // 127.1, names and scope suffixes such as %lo fail as well as white space. The bytes c2 a0
        // are UTF-8 for one no-break space.
        EXPECT_FALSE(Hosts::IsValidAddress(QString::fromUtf8(ip)));
        Hosts hosts;
        hosts.Load();
        EXPECT_THROW(hosts.Set(QString::fromUtf8(ip), QStringLiteral("host"), QStringLiteral("# c")),
                     UnsupportedFormatException);
        // The exception has to come before any line is touched, or a later Save would write a
        // half-made change.
        EXPECT_FALSE(hosts.GetModified());
    }
    for (const char* host : {"", "a b", "a\vb", "www.bank.example\x0b", "a#b", "-lead.example", "a..b", ".",
                             "caf\xc3\xa9.example", "a/b"}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(Hosts::IsValidHostName(QString::fromUtf8(host)));
        Hosts hosts;
        hosts.Load();
        EXPECT_THROW(hosts.Set(QStringLiteral("0.0.0.0"), QString::fromUtf8(host), QStringLiteral("# c")),
                     UnsupportedFormatException);
    }
    // A DNS label holds at most 63 characters; this one has 64.
    EXPECT_FALSE(Hosts::IsValidHostName(QString(64, u'a') + QStringLiteral(".example")));
    EXPECT_EQ(readFile(hostsPath), QByteArray("1.1.1.1 host\n"));
    for (const char* ip : {"", "0.0.0.0", "127.0.0.1", "255.255.255.255", "::1", "FE80::A", "::ffff:1.2.3.4"})
        EXPECT_TRUE(Hosts::IsValidAddress(QString::fromUtf8(ip))) << ip;
    for (const char* host : {"nwn.master.gamespy.com", "NWN2.Master.GameSpy.com", "localhost", "my_host-1.example"})
        EXPECT_TRUE(Hosts::IsValidHostName(QString::fromUtf8(host))) << host;
}

TEST_F(HostsTest, SaveKeepsOneBackupAndTheFileMode)
{
    writeHosts("127.0.0.1 localhost\r\n");
    // This is mode 0644, in Qt's flags 0x6044. The mask used further down drops the 0x0700 bits,
    // which report the rights of whoever runs the test and so differ between root and other users.
    QFile::setPermissions(hostsPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        Hosts hosts;
        hosts.Load();
        hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("h1"), QStringLiteral("# c"));
        hosts.Save();
    }
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n\n0.0.0.0\th1\t# c"));
    EXPECT_EQ(readFile(backupPath), QByteArray("127.0.0.1 localhost\r\n"));
    EXPECT_EQ(QFile::permissions(hostsPath) & 0x7077,  // owner, group, other (not the "user" bits)
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        Hosts hosts;
        hosts.Load();
        // Taking out h1 leaves the localhost line and the empty line, which join to a single final
        // LF, so adding and removing a host piles up no blank lines. The CR LF does not come back.
        hosts.Remove(QStringLiteral("h1"));
        hosts.Save();
    }
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
    // The backup keeps the file from before the first write.
    EXPECT_EQ(readFile(backupPath), QByteArray("127.0.0.1 localhost\r\n"));
}

TEST_F(HostsTest, MissingFileGetsOnlyTheAddedLines)
{
    ASSERT_FALSE(QFileInfo::exists(hostsPath));
    Hosts hosts;
    hosts.Load();
    EXPECT_TRUE(hosts.lines().isEmpty());
    hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("h"), QStringLiteral("# c"));
    hosts.Save();
    EXPECT_EQ(readFile(hostsPath), QByteArray("0.0.0.0\th\t# c"));
}

TEST_F(HostsTest, UnreadableFileIsNeverWritten)
{
    // Root reads any file: a folder at the hosts path is what cannot be read.
    ASSERT_TRUE(QDir().mkpath(hostsPath));
    QFile marker(hostsPath + QStringLiteral("/inside"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    Hosts hosts;
    hosts.Load();
    // The list is empty just as for a missing file, where Save goes ahead. Hosts has to remember
    // which of the two it met, or it would treat this path as a new file.
    EXPECT_TRUE(hosts.lines().isEmpty());
    hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("h"), QStringLiteral("# c"));
    EXPECT_THROW(hosts.Save(), IOException);
    EXPECT_TRUE(QFileInfo(hostsPath).isDir());
    EXPECT_TRUE(QFileInfo::exists(hostsPath + QStringLiteral("/inside")));
    // The refusal comes before the backup step as well.
    EXPECT_FALSE(QFileInfo::exists(backupPath));
}

TEST_F(HostsTest, PrivilegedRouteRunsTheReplaceHelperWithAnArgumentList)
{
    writeHosts("127.0.0.1 localhost\n");
    // Declared before the guard, so that it is destroyed after it and stays alive for as long as
    // it is installed.
    FakePrivilegedRunner runner;
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
    ProtectedHosts hosts;
    hosts.Load();
    hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("h"), QStringLiteral("# c"));
    hosts.Save();
    ASSERT_EQ(runner.requests().size(), 1);
    const ProcessRequest request = runner.requests().first();
    EXPECT_EQ(request.program, SpecialFolders::ApplicationFolder() + QStringLiteral("Tools/ReplaceFile"));
    // The backup was made first, so a bind-mounted file may be rewritten in place.
    const QByteArray text("127.0.0.1 localhost\n\n0.0.0.0\th\t# c");
    // --size carries the byte count of the text on standard input, here 20 + 1 + 13 = 34. The --
    // ends the options, so the path cannot be taken for one.
    EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("--size"), QString::number(text.size()),
                                              QStringLiteral("--in-place"), QStringLiteral("--"), hostsPath}));
    EXPECT_EQ(request.standardInput, text);
    // The fake replaced nothing, so the file is as it was.
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
    EXPECT_EQ(readFile(backupPath), QByteArray("127.0.0.1 localhost\n"));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

TEST_F(HostsTest, PrivilegedRouteReplacesTheFileKeepingOwnerAndMode)
{
    installReplaceFileHelper();
    writeHosts("127.0.0.1 localhost\n");
    QFile::setPermissions(hostsPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Only root can give a file to a group it chooses. A group unlike the one a new file would get
    // shows whether the replacement copied it; for other users that part is left out.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(hostsPath).constData(), 0, 4321), 0);
    }
    FakePrivilegedRunner runner;
    runner.setRunsRequests(true);
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
    ProtectedHosts hosts;
    hosts.Load();
    hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("h"), QStringLiteral("# c"));
    hosts.Save();
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n\n0.0.0.0\th\t# c"));
    EXPECT_EQ(QFile::permissions(hostsPath) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (asRoot) {
        EXPECT_EQ(QFileInfo(hostsPath).groupId(), 4321u);
    }
    // Hidden names count too, so a temporary file left beside hosts makes this fail.
    EXPECT_EQ(QDir(root() + QStringLiteral("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("hosts")});
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

// A full disk stops the new text before it replaces anything: the old file
// stays whole, and it is never rewritten in place instead.
TEST_F(HostsTest, DirectRouteOnAFullDiskKeepsTheOldFile)
{
    // The old file has 50 lines of 20 bytes, 1000 in all, so its backup fits under the 4096-byte
    // limit below. The 400 added hosts bring the new text to 13,290 bytes, so the failure falls on
    // the new text and not on the backup.
    const QByteArray old = QByteArray("127.0.0.1 localhost\n").repeated(50);
    writeHosts(old);
    Hosts hosts;
    hosts.Load();
    for (int i = 0; i < 400; ++i)
        hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("blocked%1.example").arg(i), QStringLiteral("# c"));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead and Save can report it.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // Only the soft limit is lowered; an ordinary user could not raise a lowered hard limit again.
    full.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &full);
    EXPECT_THROW(hosts.Save(), IOException);
    // Limit and signal handler belong to the whole process, so both go back before anything else
    // is checked. EXPECT_THROW does not leave the test on failure, so these lines are reached.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(readFile(hostsPath), old);
    EXPECT_EQ(readFile(backupPath), old);
}

// In an install the user may not write (root's), the backup goes to the
// user's own data folder and the change is made; when no backup can be made
// anywhere, the file is left as it is and the user learns why.
TEST_F(HostsTest, TheBackupLivesInTheUsersDataFolderAndAFailedBackupSaysWhy)
{
    const QString application = SpecialFolders::ApplicationFolder();
    const auto setWritable = [&](bool writable) {
        // Root passes over mode bits, so for root the folder gets the immutable attribute; for
        // others, dropping the write bit is enough.
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {writable ? QStringLiteral("-i") : QStringLiteral("+i"),
                                                         application});
        else
            QFile::setPermissions(application, writable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        : QFile::ReadOwner | QFile::ExeOwner);
    };
    writeHosts("127.0.0.1 localhost\n");
    setWritable(false);
    {
        Hosts hosts;
        hosts.Load();
        hosts.Set(QStringLiteral("0.0.0.0"), QStringLiteral("h"), QStringLiteral("# c"));
        // An exception is caught here rather than passed on, so the test still reaches the line
        // that makes the folder writable again.
        EXPECT_NO_THROW(hosts.Save());
    }
    const bool madeInTheInstall = QFileInfo::exists(application + QStringLiteral("backup"));
    setWritable(true);
    EXPECT_FALSE(madeInTheInstall);
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n\n0.0.0.0\th\t# c"));
    EXPECT_EQ(readFile(backupPath), QByteArray("127.0.0.1 localhost\n"));

    // A file where the backup folder should be: nothing can be made there.
    ASSERT_TRUE(QFile::remove(backupPath));
    ASSERT_TRUE(QDir(SpecialFolders::UserData()).rmdir(QStringLiteral("backup")));
    // writeFile wants a path relative to the root: cutting the 6 characters of /hosts leaves the
    // folder's path, and mid() drops the root in front.
    writeFile(backupPath.chopped(QStringLiteral("/hosts").size()).mid(root().size()), "in the way");
    Hosts hosts;
    hosts.Load();
    hosts.Remove(QStringLiteral("h"));
    try {
        hosts.Save();
        ADD_FAILURE() << "the save went on without a backup";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("The hosts file was not changed: the folder for its backup "
                                                        "copy, ") + SpecialFolders::UserData() +
                                         QStringLiteral("backup/, could not be made: ")))
            << e.Message.toStdString();
    }
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n\n0.0.0.0\th\t# c"));
}

TEST_F(HostsTest, CancelledPrivilegedCopyLeavesTheFileAndSaysSo)
{
    writeHosts("127.0.0.1 localhost\n");
    FakePrivilegedRunner runner;
    ProcessResult dismissed;
    dismissed.started = true;
    // The program started but ended with 126, which Save must take as the user's refusal: it shows
    // a message and does not throw, unlike the failed saves above.
    dismissed.exitCode = 126;
    runner.enqueue(dismissed);
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
    ProtectedHosts hosts;
    hosts.Load();
    hosts.Remove(QStringLiteral("localhost"));
    hosts.Save();
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.first().text, QStringLiteral("User Cancelled it!"));
}

} // namespace
} // namespace wg
