// The lock holders and process facts /proc gives, read as the Updater reads
// them to tell another update from a process that only holds its lock.
#include "platform/ProcessTable.h"

#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wg {
namespace {

class ProcessTableTest : public TempRootTest {};

// A child that holds a flock on a file is named as its holder, by device and
// inode, with its short name and a start time; once it ends, no one holds it.
TEST_F(ProcessTableTest, FlockHoldersNameTheProcessThatHoldsTheLock)
{
    const QByteArray path = QFile::encodeName(root() + QStringLiteral("held.lock"));
    const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(made, &st), 0);
    ::close(made);
    EXPECT_TRUE(ProcessTable::flockHolders(st.st_dev, st.st_ino).isEmpty());
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)::prctl(PR_SET_NAME, "heldlock");
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'h' : 'n';
        (void)!::write(toParent[1], &byte, 1);
        (void)!::read(toChild[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'h');
    EXPECT_EQ(ProcessTable::flockHolders(st.st_dev, st.st_ino), QList<qint64>{child});
    EXPECT_EQ(ProcessTable::commandName(child), QStringLiteral("heldlock"));
    const std::optional<quint64> started = ProcessTable::startTime(child);
    ASSERT_TRUE(started.has_value());
    EXPECT_GE(*started, ProcessTable::startTime(::getpid()).value_or(0));
    (void)!::write(toChild[1], &byte, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(ProcessTable::flockHolders(st.st_dev, st.st_ino).isEmpty());
    EXPECT_FALSE(ProcessTable::startTime(child).has_value());
    EXPECT_TRUE(ProcessTable::commandName(child).isEmpty());
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

// A process's effective user and the file it runs, by device and inode: a
// forked child runs this very program, one that started another runs that
// one; a gone process has neither.
TEST_F(ProcessTableTest, AProcessTellsItsUserAndTheFileItRuns)
{
    const std::optional<ProcessTable::Executable> own = ProcessTable::ownExecutable();
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(ProcessTable::executable(::getpid()), own);
    EXPECT_EQ(ProcessTable::effectiveUser(::getpid()), std::optional<quint32>(::geteuid()));
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Says "x" once it runs the shell, then waits for a line.
        ::dup2(toParent[1], 1);
        ::dup2(toChild[0], 0);
        ::execl("/bin/sh", "sh", "-c", "echo x; read y", static_cast<char*>(nullptr));
        ::_exit(100);
    }
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    struct stat shell {};
    ASSERT_EQ(::stat("/bin/sh", &shell), 0);
    EXPECT_EQ(ProcessTable::executable(child),
              std::optional<ProcessTable::Executable>({quint64(shell.st_dev), quint64(shell.st_ino)}));
    EXPECT_NE(ProcessTable::executable(child), own);
    EXPECT_EQ(ProcessTable::effectiveUser(child), std::optional<quint32>(::geteuid()));
    (void)!::write(toChild[1], "\n", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(ProcessTable::executable(child).has_value());
    EXPECT_FALSE(ProcessTable::effectiveUser(child).has_value());
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

// The file an open descriptor names is held by the process whose own
// descriptor holds its lock: /proc/locks names it, its fdinfo shows it, and
// the look through every process finds it; this process, which has the file
// open without the lock, is none of them. Once it ends, none holds it.
TEST_F(ProcessTableTest, TheHolderOfAnOpenFileIsTheProcessWhoseDescriptorHoldsTheLock)
{
    const QByteArray path = QFile::encodeName(root() + QStringLiteral("held.lock"));
    const int probe = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(probe, 0);
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe2(toParent, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'h' : 'n';
        (void)!::write(toParent[1], &byte, 1);
        (void)!::read(toChild[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'h');
    const ProcessTable::FlockHolders listed = ProcessTable::flockHolders(probe);
    EXPECT_EQ(listed.pids, QList<qint64>{child});
    EXPECT_FALSE(listed.unseen);
    EXPECT_EQ(ProcessTable::holdsFlock(child, probe), std::optional<bool>(true));
    EXPECT_EQ(ProcessTable::holdsFlock(::getpid(), probe), std::optional<bool>(false));
    EXPECT_EQ(ProcessTable::flockHoldersByDescriptor(probe, 65536, 60000), QList<qint64>{child});
    (void)!::write(toChild[1], &byte, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(ProcessTable::flockHolders(probe).pids.isEmpty());
    EXPECT_FALSE(ProcessTable::holdsFlock(child, probe).has_value());
    EXPECT_TRUE(ProcessTable::flockHoldersByDescriptor(probe, 65536, 60000).isEmpty());
    for (const int fd : {probe, toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

// A holder whose descriptors cannot be read in full is not taken for one
// that does not hold the lock: a process whose leader ended before its
// thread (the leader shows no descriptors; the thread's table holds the lock,
// and the thread tells what it runs), and one with more descriptors than the
// bound, the lock past it (unknown, or seen).
TEST_F(ProcessTableTest, AHolderWhoseDescriptorsCannotBeReadInFullIsNotToldAsNone)
{
    struct Case {
        const char* name;
        bool leaderEnds;  // else it opens more descriptors than the bound before the lock
    };
    constexpr int kDescriptors = 4200;
    for (const Case& c : {Case{"a leader that ended before its thread", true},
                          Case{"more descriptors than the bound", false}}) {
        SCOPED_TRACE(c.name);
        rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (!c.leaderEnds && limit.rlim_max < rlim_t(kDescriptors + 64))
            GTEST_SKIP() << "too few descriptors allowed";
        const QByteArray path = QFile::encodeName(root() + QStringLiteral("held.lock"));
        const int probe = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(probe, 0);
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(::pipe2(toParent, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!c.leaderEnds) {
                limit.rlim_cur = limit.rlim_max;
                (void)::setrlimit(RLIMIT_NOFILE, &limit);
                for (int i = 0; i < kDescriptors; ++i)
                    (void)::open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            static int s_toParent = toParent[1];
            static int s_toChild = toChild[0];
            s_toParent = toParent[1];
            s_toChild = toChild[0];
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            static char s_byte = 'n';
            s_byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'h' : 'n';
            const auto told = [](void*) -> void* {
                (void)!::write(s_toParent, &s_byte, 1);
                (void)!::read(s_toChild, &s_byte, 1);
                ::_exit(0);
            };
            if (!c.leaderEnds)
                told(nullptr);
            pthread_t thread {};
            if (::pthread_create(&thread, nullptr, told, nullptr) != 0)
                ::_exit(1);
            ::syscall(SYS_exit, 0);  // the leader alone ends
        }
        char byte = 0;
        ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'h');
        if (c.leaderEnds) {
            // Told after the leader's end: its thread wrote only once it ran, the leader may still be ending.
            QByteArray state;
            while (!state.contains("State:\tZ")) {
                QFile status(QStringLiteral("/proc/%1/status").arg(child));
                ASSERT_TRUE(status.open(QIODevice::ReadOnly));
                state = status.readAll();
                ::sched_yield();
            }
            EXPECT_EQ(ProcessTable::holdsFlock(child, probe), std::optional<bool>(true));
            EXPECT_EQ(ProcessTable::executable(child), ProcessTable::ownExecutable());
        } else {
            EXPECT_NE(ProcessTable::holdsFlock(child, probe), std::optional<bool>(false));
        }
        (void)!::write(toChild[1], &byte, 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (const int fd : {probe, toParent[0], toParent[1], toChild[0], toChild[1]})
            ::close(fd);
    }
}

// Every user of a process, as /proc tells them; a process gone has none.
TEST_F(ProcessTableTest, UsersAreRealEffectiveSavedAndFileSystem)
{
    const std::optional<ProcessTable::Users> own = ProcessTable::users(::getpid());
    ASSERT_TRUE(own.has_value());
    uid_t real = 0;
    uid_t effective = 0;
    uid_t saved = 0;
    ASSERT_EQ(::getresuid(&real, &effective, &saved), 0);
    EXPECT_EQ(own->real, real);
    EXPECT_EQ(own->effective, effective);
    EXPECT_EQ(own->saved, saved);
    struct Case {
        ProcessTable::Users users;
        quint32 notRoot;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0}, {{1003, 0, 0, 0}, 1003}, {{0, 1003, 1003, 1003}, 1003},
        {{0, 0, 1003, 0}, 1003}, {{0, 0, 0, 1003}, 1003}, {{1003, 1004, 0, 0}, 1003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.users.notRoot(), c.notRoot) << c.users.real << ' ' << c.users.effective << ' ' << c.users.saved;
}

} // namespace
} // namespace wg
