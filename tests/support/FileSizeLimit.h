#pragma once

#include <csignal>
#include <sys/resource.h>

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

} // namespace wg
