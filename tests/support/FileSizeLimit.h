#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wg {

// Lowers the process's file-size limit while it lives, as a full disk would
// stop the writes: a write past `bytes` fails with EFBIG instead of killing
// the process (SIGXFSZ is ignored meanwhile). The old limit and handler come
// back with the guard; check results after it is gone, so the test's own
// output is never cut.
class [[nodiscard]] FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Whether this process may raise a hard file-size limit it lowered (root with
// the right to exceed resource limits, which containers often withhold); a
// child tries, so this process's own limits stay as they are.
inline bool mayRaiseHardFileSizeLimit()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit low{1024, 1024};
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        ::_exit(::setrlimit(RLIMIT_FSIZE, &low) == 0 && ::setrlimit(RLIMIT_FSIZE, &none) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace wg
