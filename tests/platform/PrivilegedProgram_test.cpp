// What the programs run as root do first: lift the caller's file-size limit
// and find the user who asked.
#include "platform/PrivilegedProgram.h"

#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wg {
namespace {

class PrivilegedProgramTest : public TempRootTest {};

// A child under "ulimit -f 1" with SIGXFSZ at its default (death) lifts the
// limit and writes 64 KiB: it ends normally, having written them all, or,
// where the hard limit cannot be raised, with the write refused.
TEST_F(PrivilegedProgramTest, AWriteOverTheCallersFileSizeLimitIsNoLongerFatal)
{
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
        const QByteArray path = QFile::encodeName(root() + QStringLiteral("big.dat"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        static char block[64 * 1024];
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit oneBlock{1024, c.hard};
            ::setrlimit(RLIMIT_FSIZE, &oneBlock);
            ::signal(SIGXFSZ, SIG_DFL);
            PrivilegedProgram::liftFileSizeLimit();
            ::_exit(::write(fd, block, sizeof block) == ssize_t(sizeof block) ? 0 : 1);
        }
        ::close(fd);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
    }
}

// Run as root, the asker is pkexec's PKEXEC_UID (root when there is none);
// anything else is no account. Without rights the variable counts for nothing.
TEST_F(PrivilegedProgramTest, TheAskerIsPkexecsUserWhenRunAsRoot)
{
    const QByteArray saved = qgetenv("PKEXEC_UID");
    const bool had = qEnvironmentVariableIsSet("PKEXEC_UID");
    struct Case {
        const char* value;  ///< nullptr: unset
        std::optional<uid_t> asRoot;
    };
    const Case cases[] = {
        {nullptr, uid_t(0)}, {"4321", uid_t(4321)}, {"0", uid_t(0)}, {"", std::nullopt},
        {"-1", std::nullopt}, {"+5", std::nullopt}, {"12x", std::nullopt}, {"4294967295", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            ::setenv("PKEXEC_UID", c.value, 1);
        else
            ::unsetenv("PKEXEC_UID");
        EXPECT_EQ(PrivilegedProgram::askingUser(), ::getuid() == 0 ? c.asRoot : std::optional<uid_t>(::getuid()));
    }
    if (had)
        ::setenv("PKEXEC_UID", saved.constData(), 1);
    else
        ::unsetenv("PKEXEC_UID");
}

} // namespace
} // namespace wg
