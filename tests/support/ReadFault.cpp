// The checked forms of the reads are replaced too, so fortified callers meet
// the same fault; this file's own definitions must not be the inline ones.
#undef _FORTIFY_SOURCE

#include "ReadFault.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using ReadvFn = ssize_t (*)(int, const struct iovec*, int);
using PreadvFn = ssize_t (*)(int, const struct iovec*, int, off_t);

template <class Fn>
Fn next(const char* name)
{
    void* found = ::dlsym(RTLD_NEXT, name);
    if (!found)
        std::abort();
    return reinterpret_cast<Fn>(found);
}

ReadFn realRead()
{
    static const ReadFn fn = next<ReadFn>("read");
    return fn;
}
PreadFn realPread()
{
    static const PreadFn fn = next<PreadFn>("pread64");
    return fn;
}

struct Slot {
    bool used = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 at = 0;
    wg::test::ReadFault::Kind kind = wg::test::ReadFault::Error;
    int hits = 0;
};

std::atomic<int> g_active{0};
std::mutex g_lock;
std::array<Slot, 16> g_slots;

// What a read of `count` bytes at `offset` of `fd` may do: the count it may
// ask for, or -1 with `fail` set (EIO) / 0 for an end.
struct Verdict {
    bool touched = false;
    size_t count = 0;
    bool end = false;
    bool fail = false;
};

Verdict judge(int fd, qint64 offset, size_t count)
{
    Verdict verdict;
    verdict.count = count;
    struct stat info {};
    if (count == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return verdict;
    const std::lock_guard hold(g_lock);
    for (Slot& slot : g_slots) {
        if (!slot.used || slot.device != info.st_dev || slot.inode != info.st_ino)
            continue;
        verdict.touched = true;
        if (slot.kind == wg::test::ReadFault::Split) {
            verdict.count = std::min<size_t>(count, size_t(std::max<qint64>(slot.at, 1)));
            if (verdict.count < count)
                ++slot.hits;
        } else if (offset < 0) {
            // A position that cannot be told: nothing to judge.
        } else if (offset >= slot.at) {
            ++slot.hits;
            verdict.end = slot.kind == wg::test::ReadFault::Short;
            verdict.fail = slot.kind == wg::test::ReadFault::Error;
            verdict.count = 0;
        } else {
            verdict.count = std::min<size_t>(count, size_t(slot.at - offset));
        }
        break;
    }
    return verdict;
}

ssize_t faultedPread(int fd, void* into, size_t count, off_t offset)
{
    if (g_active.load(std::memory_order_acquire) == 0)
        return realPread()(fd, into, count, offset);
    const Verdict verdict = judge(fd, offset, count);
    if (verdict.fail) {
        errno = EIO;
        return -1;
    }
    if (verdict.end)
        return 0;
    return realPread()(fd, into, verdict.count, offset);
}

ssize_t faultedRead(int fd, void* into, size_t count)
{
    if (g_active.load(std::memory_order_acquire) == 0)
        return realRead()(fd, into, count);
    const Verdict verdict = judge(fd, ::lseek(fd, 0, SEEK_CUR), count);
    if (verdict.fail) {
        errno = EIO;
        return -1;
    }
    if (verdict.end)
        return 0;
    return realRead()(fd, into, verdict.count);
}

// A vector read as the pieces' reads one after another, each judged alone.
template <class One>
ssize_t piecewise(const struct iovec* pieces, int count, One one)
{
    ssize_t total = 0;
    for (int i = 0; i < count; ++i) {
        const ssize_t n = one(pieces[i].iov_base, pieces[i].iov_len, total);
        if (n < 0)
            return total > 0 ? total : -1;
        total += n;
        if (size_t(n) < pieces[i].iov_len)
            break;
    }
    return total;
}

} // namespace

extern "C" {

ssize_t read(int fd, void* into, size_t count) { return faultedRead(fd, into, count); }

ssize_t __read_chk(int fd, void* into, size_t count, size_t room)
{
    if (count > room)
        std::abort();
    return faultedRead(fd, into, count);
}

ssize_t pread(int fd, void* into, size_t count, off_t offset) { return faultedPread(fd, into, count, offset); }
ssize_t pread64(int fd, void* into, size_t count, off_t offset) { return faultedPread(fd, into, count, offset); }

ssize_t __pread64_chk(int fd, void* into, size_t count, off_t offset, size_t room)
{
    if (count > room)
        std::abort();
    return faultedPread(fd, into, count, offset);
}

ssize_t __pread_chk(int fd, void* into, size_t count, off_t offset, size_t room)
{
    return __pread64_chk(fd, into, count, offset, room);
}

ssize_t readv(int fd, const struct iovec* pieces, int count)
{
    if (g_active.load(std::memory_order_acquire) == 0) {
        static const ReadvFn fn = next<ReadvFn>("readv");
        return fn(fd, pieces, count);
    }
    return piecewise(pieces, count, [fd](void* into, size_t n, ssize_t) { return faultedRead(fd, into, n); });
}

ssize_t preadv(int fd, const struct iovec* pieces, int count, off_t offset)
{
    if (g_active.load(std::memory_order_acquire) == 0) {
        static const PreadvFn fn = next<PreadvFn>("preadv64");
        return fn(fd, pieces, count, offset);
    }
    return piecewise(pieces, count,
                     [fd, offset](void* into, size_t n, ssize_t done) { return faultedPread(fd, into, n, offset + done); });
}

ssize_t preadv64(int fd, const struct iovec* pieces, int count, off_t offset) { return preadv(fd, pieces, count, offset); }

} // extern "C"

namespace wg::test {

ReadFault::ReadFault(const QString& path, qint64 at, Kind kind)
{
    // The reads of the shared libraries (Qt's) must come here, not to the C library.
    if (::dlsym(RTLD_DEFAULT, "read") != reinterpret_cast<void*>(&::read))
        ADD_FAILURE() << "ReadFault: this executable's read does not stand in front of the C library's";
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        ADD_FAILURE() << "ReadFault: no file at " << path.toStdString();
        return;
    }
    const std::lock_guard hold(g_lock);
    for (size_t i = 0; i < g_slots.size(); ++i) {
        if (g_slots[i].used)
            continue;
        g_slots[i] = Slot{true, info.st_dev, info.st_ino, at, kind, 0};
        m_slot = int(i);
        g_active.fetch_add(1, std::memory_order_release);
        return;
    }
    ADD_FAILURE() << "ReadFault: too many faults at once";
}

ReadFault::~ReadFault()
{
    if (m_slot < 0)
        return;
    const std::lock_guard hold(g_lock);
    g_slots[size_t(m_slot)].used = false;
    g_active.fetch_sub(1, std::memory_order_release);
}

int ReadFault::hits() const
{
    if (m_slot < 0)
        return 0;
    const std::lock_guard hold(g_lock);
    return g_slots[size_t(m_slot)].hits;
}

} // namespace wg::test
