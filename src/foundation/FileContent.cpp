#include "foundation/FileContent.h"

#include "platform/Descriptor.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wg {

namespace {

constexpr qint64 kSlice = qint64(1) << 20;

std::atomic<quint64> g_confirms{0};

struct EvpFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The identity of an open file, read for the digest's own sake: the checks'
// count (identityReadCount) counts only the looks of the documents.
std::optional<FileIdentity> statOf(int fd)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return std::nullopt;
    return identityFromStat(info);
}

// The digest of the file open as `fd` while its identity stays `expected`;
// `goOn` is asked before each slice (a background digest of a file nobody
// knows any more stops).
std::optional<QByteArray> digestWhile(int fd, const FileIdentity& expected, const std::function<bool()>& goOn)
{
    if (statOf(fd) != expected)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, EvpFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::vector<char> slice(size_t(std::min(kSlice, std::max<qint64>(expected.size, 1))));
    for (qint64 at = 0;;) {
        if (goOn && !goOn())
            return std::nullopt;
        const ssize_t got = ::pread(fd, slice.data(), slice.size(), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), slice.data(), size_t(got)) != 1)
            return std::nullopt;
        at += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return std::nullopt;
    // A write during the read moved the change time: what was read is no version of the file.
    if (statOf(fd) != expected)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
}

// The regular file at `path`, opened without waiting (a pipe put in its place
// is never waited on); -1 when there is none.
int openRegular(const QString& path)
{
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return fd.release();
}

std::optional<QByteArray> digestAt(const QString& path, const FileIdentity& expected,
                                   const std::function<bool()>& goOn = {})
{
    const Descriptor fd(openRegular(path));
    if (!fd.valid())
        return std::nullopt;
    return digestWhile(fd.get(), expected, goOn);
}

// One worker for the data files' digests, one file at a time: an index that
// lists many data files at once never reads them all together. The documents
// the user opens have one of their own, so a talk table's digest never waits
// behind a game's data files.
// The worker reads whole files behind the user's back (every data file of a
// game's index), so it gives way to the program's own and other programs'
// reads and work: the lowest best-effort disk priority, not the idle class,
// which a busy disk could starve and leave a look waiting on it.
void yieldToOtherWork()
{
    constexpr int kWhoThread = 1;       // IOPRIO_WHO_PROCESS, which names the calling thread with 0
    constexpr int kBestEffort = 2;      // IOPRIO_CLASS_BE
    constexpr int kLowestLevel = 7;
    constexpr int kClassShift = 13;
    (void)::syscall(SYS_ioprio_set, kWhoThread, 0, (kBestEffort << kClassShift) | kLowestLevel);
    QThread::currentThread()->setPriority(QThread::LowPriority);
}

QThreadPool& digestWorker(FileContent::Digest when)
{
    static QThreadPool pools[2];
    static const bool once = [] {
        for (QThreadPool& pool : pools)
            pool.setMaxThreadCount(1);
        return true;
    }();
    (void)once;
    return pools[when == FileContent::Digest::InBackground ? 0 : 1];
}

} // namespace

struct FileContent::State {
    enum class Known { Waiting, Taking, Taken, None };

    std::mutex mutex;
    std::condition_variable settled;
    QString path;
    FileIdentity identity;  ///< as read or saved, or the change time accepted since
    Known known = Known::Waiting;
    QByteArray digest;      ///< of the known bytes, once taken
    bool changed = false;   ///< the bytes were found other: for good

    void settle(const std::optional<QByteArray>& taken)
    {
        digest = taken.value_or(QByteArray());
        known = taken ? Known::Taken : Known::None;
        settled.notify_all();
    }
};

FileContent::FileContent(const QString& path, const FileIdentity& identity, Digest when)
    : m_state(std::make_shared<State>())
{
    m_state->path = path;
    m_state->identity = identity;
    if (when == Digest::Now || (when == Digest::NowIfSmall && identity.size <= kDigestNowLimit)) {
        m_state->settle(digestAt(path, identity));
        return;
    }
    digestWorker(when).start([weak = std::weak_ptr<State>(m_state)] {
        yieldToOtherWork();
        QString path;
        FileIdentity identity;
        {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            const std::lock_guard lock(state->mutex);
            if (state->known != State::Known::Waiting)
                return;  // a look took it meanwhile
            state->known = State::Known::Taking;
            path = state->path;
            identity = state->identity;
        }
        const std::optional<QByteArray> taken = digestAt(path, identity, [&weak] { return !weak.expired(); });
        if (const std::shared_ptr<State> state = weak.lock()) {
            const std::lock_guard lock(state->mutex);
            state->settle(taken);
        }
    });
}

std::optional<FileIdentity> FileContent::identity() const
{
    if (!m_state)
        return std::nullopt;
    const std::lock_guard lock(m_state->mutex);
    return m_state->identity;
}

FileContent FileContent::sameBytesAs(const FileIdentity& now) const
{
    if (!m_state)
        return {};
    QString path;
    {
        const std::lock_guard lock(m_state->mutex);
        path = m_state->path;
        if (m_state->known == State::Known::Taken && !m_state->changed) {
            FileContent again;
            again.m_state = std::make_shared<State>();
            again.m_state->path = path;
            again.m_state->identity = now;
            again.m_state->settle(m_state->digest);
            return again;
        }
    }
    return FileContent(path, now, Digest::NowIfSmall);
}

bool FileContent::waitForKnown(State& s, std::unique_lock<std::mutex>& lock)
{
    if (s.known == State::Known::Waiting)
        s.settle(digestAt(s.path, s.identity));
    s.settled.wait(lock, [&s] { return s.known == State::Known::Taken || s.known == State::Known::None; });
    return s.known == State::Known::Taken;
}

bool FileContent::hasDigest() const
{
    if (!m_state)
        return false;
    std::unique_lock lock(m_state->mutex);
    return waitForKnown(*m_state, lock);
}

bool FileContent::differs(const QString& path, const std::optional<FileIdentity>& now) const
{
    if (!m_state || !now)
        return true;
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.changed)
        return true;
    if (*now == s.identity)
        return false;
    if (differsBeyondChangeTime(*now, s.identity)) {
        s.changed = true;
        return true;
    }
    // Only the change time moved: the bytes decide.
    if (!waitForKnown(s, lock)) {
        s.changed = true;
        return true;
    }
    // A few tries, should the change time move again while the file is read
    // (a tagger setting several attributes one after another).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Descriptor fd(openRegular(path));
        const std::optional<FileIdentity> seen = statOf(fd.get());
        if (!seen || differsBeyondChangeTime(*seen, s.identity))
            break;
        g_confirms.fetch_add(1, std::memory_order_relaxed);
        const std::optional<QByteArray> digest = digestWhile(fd.get(), *seen, {});
        if (!digest)
            continue;
        if (*digest != s.digest)
            break;
        s.identity = *seen;
        return false;
    }
    s.changed = true;
    return true;
}

quint64 FileContent::confirmCount() { return g_confirms.load(std::memory_order_relaxed); }

} // namespace wg
