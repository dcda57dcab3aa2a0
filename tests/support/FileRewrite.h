#pragma once

// Rewrites of a file by "another program", for the tests of the change checks.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg::test {

// Overwrites the file's bytes from its start in place (same inode) and puts
// its access and modification times back, as "cp -p" or "touch -r" do: only
// the change time, which no program can set, tells the rewrite. When the
// system clock has not moved on since the file was last changed, the times are
// put back again until the change time differs (a bounded number of calls).
// False when the file cannot be rewritten.
inline bool rewriteKeepingTimes(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    for (int attempt = 0; ok && attempt < 1000000; ++attempt) {
        ok = ::futimens(fd, times) == 0 && ::fstat(fd, &after) == 0;
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
    }
    ok = ::close(fd) == 0 && ok;
    return ok && after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec
        && after.st_size == before.st_size;
}

} // namespace wg::test
