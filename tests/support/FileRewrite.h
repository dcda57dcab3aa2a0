#pragma once

// Changes of a file by "another program" (rewrites, metadata alone), for the
// tests of the change checks.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Changes of a file's metadata alone, as a backup, a tagger or a user make
// them: each moves the change time and leaves every byte, the size and the
// modification time as they were.
enum class MetadataChange { SameMode, HardLink, Attribute, AccessTimeReset, RenameAwayAndBack };

struct MetadataChangeCase {
    MetadataChange change;
    const char* name;
};
inline constexpr MetadataChangeCase kMetadataChanges[] = {
    {MetadataChange::SameMode, "chmod to the mode it has"},
    {MetadataChange::HardLink, "a hard link beside it (cp -al, rsnapshot)"},
    {MetadataChange::Attribute, "an extended attribute set"},
    {MetadataChange::AccessTimeReset, "its access time put back (tar --atime-preserve=replace)"},
    {MetadataChange::RenameAwayAndBack, "renamed away and back"},
};

// Makes the change and checks that only the change time moved. The change
// is made once the system's coarse clock, which the change time is taken
// from, has passed the file's change time, so it always moves it. False when
// the change could not be made or moved anything else.
inline bool changeMetadataOnly(const QString& path, MetadataChange change)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return false;
    for (int spin = 0; spin < 10000000; ++spin) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > before.st_ctim.tv_sec
            || (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec > before.st_ctim.tv_nsec))
            break;
    }
    bool made = false;
    switch (change) {
    case MetadataChange::SameMode:
        made = ::chmod(name.constData(), before.st_mode & 07777) == 0;
        break;
    case MetadataChange::HardLink:
        // A fresh name each time, as each backup run makes its own link.
        for (int n = 1; !made && n < 1000; ++n)
            made = ::link(name.constData(), (name + ".snapshot" + QByteArray::number(n)).constData()) == 0;
        break;
    case MetadataChange::Attribute: {
        // A value of its own each time: setting the value an attribute has
        // may change nothing at all.
        static int tags = 0;
        const QByteArray value = QByteArray::number(++tags);
        made = ::setxattr(name.constData(), "user.tagged", value.constData(), size_t(value.size()), 0) == 0;
        break;
    }
    case MetadataChange::AccessTimeReset: {
        const struct timespec times[2] = {before.st_atim, {0, UTIME_OMIT}};
        made = ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
        break;
    }
    case MetadataChange::RenameAwayAndBack:
        made = std::rename(name.constData(), (name + ".away").constData()) == 0
            && std::rename((name + ".away").constData(), name.constData()) == 0;
        break;
    }
    struct stat after {};
    return made && ::stat(name.constData(), &after) == 0 && after.st_ino == before.st_ino
        && after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec
        && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec
        && (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
}

// The rows of a test of a change check: each change of metadata alone
// (nothing refused), then a same-size rewrite to `rewritten` with its times
// put back (refused). A change that cannot be made fails the test.
struct DiskChangeCase {
    std::string name;
    std::function<void(const QString& path)> change;
    bool refused;
};
inline std::vector<DiskChangeCase> metadataChangesThenRewrite(const QByteArray& rewritten)
{
    std::vector<DiskChangeCase> cases;
    for (const MetadataChangeCase& m : kMetadataChanges)
        cases.push_back({m.name, [m](const QString& path) { EXPECT_TRUE(changeMetadataOnly(path, m.change)); }, false});
    cases.push_back({"rewritten to the same size, its times put back",
                     [rewritten](const QString& path) { EXPECT_TRUE(rewriteKeepingTimes(path, rewritten)); }, true});
    return cases;
}

} // namespace wg::test
