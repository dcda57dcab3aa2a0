#include "platform/PrivilegedProgram.h"

#include <QByteArray>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace wg::PrivilegedProgram {

void liftFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &none) == 0)
        return;
    // Without the right to raise the hard limit, the soft one goes up to it.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::optional<uid_t> askingUser()
{
    if (::getuid() != 0)
        return ::getuid();
    const char* text = std::getenv("PKEXEC_UID");
    if (!text)
        return uid_t(0);
    const QByteArray digits(text);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || digits.isEmpty() || digits.front() < '0' || digits.front() > '9' || value >= qulonglong(uid_t(-1)))
        return std::nullopt;
    return uid_t(value);
}

} // namespace wg::PrivilegedProgram
