#include "foundation/FileContent.h"

#include "platform/Descriptor.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wg {

namespace {

constexpr qint64 kSlice = qint64(1) << 20;

std::atomic<quint64> g_confirms{0};
std::atomic<quint64> g_digested{0};
std::atomic<bool> g_watching{true};

// Never destroyed: a worker may still look for the hook as the process ends.
std::mutex g_hookMutex;
std::function<void(const QString&)>& digestStartHook()
{
    static auto* hook = new std::function<void(const QString&)>;
    return *hook;
}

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
        g_digested.fetch_add(quint64(got), std::memory_order_relaxed);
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

// --- Watches -----------------------------------------------------------------

// The file systems whose watches see every write to a file: local ones, where
// every write passes through this system's kernel. A network share's other
// clients write where no watch sees it.
bool watchSeesEveryWrite(int fd)
{
    constexpr quint32 kExt = 0xEF53;  // ext2, ext3, ext4
    constexpr quint32 kBtrfs = 0x9123683E;
    constexpr quint32 kXfs = 0x58465342;
    constexpr quint32 kTmpfs = 0x01021994;
    constexpr quint32 kOverlay = 0x794C7630;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    switch (quint32(info.f_type)) {
    case kExt:
    case kBtrfs:
    case kXfs:
    case kTmpfs:
    case kOverlay:
        return true;
    default:
        return false;
    }
}

// One inotify instance for the process, read whenever a look needs it (no
// thread of its own). The system hands one watch per inode to an instance,
// so the files that share an inode (hard links, a document opened twice, a
// file saved in place) share its entry; each file known remembers the counts
// it saw when it became known.
class Watches {
public:
    struct Ticket {
        int watch = -1;
        quint64 writes = 0;
        quint64 losses = 0;
    };
    enum class Seen { Nothing, Written, Lost };

    // Never destroyed: files known in static objects still let go of their
    // watches at exit.
    static Watches& instance()
    {
        static Watches* watches = new Watches;
        return *watches;
    }

    // A watch on the file at `path` while it still has `identity`; none where
    // it could not answer for every write.
    std::optional<Ticket> watch(const QString& path, const FileIdentity& identity)
    {
        if (!g_watching.load())
            return std::nullopt;
        const Descriptor file(openRegular(path));
        if (!file.valid() || statOf(file.get()) != identity || !watchSeesEveryWrite(file.get()))
            return std::nullopt;
        const std::lock_guard lock(m_mutex);
        if (!m_tried) {
            m_tried = true;
            m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        }
        if (m_fd < 0)
            return std::nullopt;
        // Through the open descriptor, so the watch is on the inode read
        // whatever the path names by now. Fails at the watch limit.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
        const int watch = ::inotify_add_watch(m_fd, self.constData(), IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF);
        if (watch < 0)
            return std::nullopt;
        // Writes from before are read now and not counted against this file;
        // a write between here and the look below is, as are all later ones.
        drain();
        Entry& entry = m_entries[watch];
        ++entry.users;
        const Ticket ticket{watch, entry.writes, entry.losses};
        // A write before the watch was set would have moved the identity.
        if (statOf(file.get()) != identity) {
            releaseLocked(watch);
            return std::nullopt;
        }
        return ticket;
    }

    // What happened to the file since it became known.
    Seen since(const Ticket& ticket)
    {
        const std::lock_guard lock(m_mutex);
        drain();
        const auto it = m_entries.find(ticket.watch);
        if (it == m_entries.end() || it->second.gone || it->second.losses != ticket.losses)
            return Seen::Lost;
        return it->second.writes != ticket.writes ? Seen::Written : Seen::Nothing;
    }

    void release(const Ticket& ticket)
    {
        const std::lock_guard lock(m_mutex);
        releaseLocked(ticket.watch);
    }

private:
    struct Entry {
        quint64 writes = 0;  ///< writes and closes after writing seen
        quint64 losses = 0;  ///< times its events may have been missed
        int users = 0;
        bool gone = false;   ///< the system removed the watch
    };

    void releaseLocked(int watch)
    {
        const auto it = m_entries.find(watch);
        if (it == m_entries.end() || --it->second.users > 0)
            return;
        if (!it->second.gone)
            (void)::inotify_rm_watch(m_fd, watch);
        m_entries.erase(it);
    }

    void drain()
    {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;  // EAGAIN: nothing more queued
            for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
                struct inotify_event event {};
                std::memcpy(&event, buffer + at, sizeof event);
                at += ssize_t(sizeof event) + ssize_t(event.len);
                if (event.mask & IN_Q_OVERFLOW) {
                    for (auto& [watch, entry] : m_entries)
                        ++entry.losses;
                    continue;
                }
                const auto it = m_entries.find(event.wd);
                if (it == m_entries.end())
                    continue;  // a watch let go of
                Entry& entry = it->second;
                if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE))
                    ++entry.writes;
                // Deleted (its inode number may come back with a new file
                // at the path) or unmounted: nothing is seen any more.
                if (event.mask & (IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED))
                    ++entry.losses;
                if (event.mask & IN_IGNORED)
                    entry.gone = true;
            }
        }
    }

    std::mutex m_mutex;
    bool m_tried = false;
    int m_fd = -1;
    std::unordered_map<int, Entry> m_entries;
};

// --- Digest workers ------------------------------------------------------------

// The data files' digests run one file at a time: an index that lists many
// data files at once never reads them all together. They read whole files
// behind the user's back, so they give way to the program's own and other
// programs' reads and work: the lowest best-effort disk priority, not the
// idle class, which a busy disk could starve and leave a look waiting on it.
void yieldToOtherWork()
{
    constexpr int kWhoThread = 1;       // IOPRIO_WHO_PROCESS, which names the calling thread with 0
    constexpr int kBestEffort = 2;      // IOPRIO_CLASS_BE
    constexpr int kLowestLevel = 7;
    constexpr int kClassShift = 13;
    (void)::syscall(SYS_ioprio_set, kWhoThread, 0, (kBestEffort << kClassShift) | kLowestLevel);
    QThread::currentThread()->setPriority(QThread::LowPriority);
}

void stopWorkers();

// The documents the user opens start their digests at once, each on a thread
// of its own: a document's file is settled before the work queued for other
// files, and never waits behind a whole game's data files.
struct Workers {
    static constexpr int kDocumentThreads = 64;

    Workers()
    {
        // The crypto library registers its exit handlers when it is first set
        // up: set up before this object is, they run after its destructor,
        // which stops every digest, and never under a running one.
        (void)OPENSSL_init_crypto(0, nullptr);
        data.setMaxThreadCount(1);
        documents.setMaxThreadCount(kDocumentThreads);
        // Quitting stops them with the application, whatever windows are left.
        if (QCoreApplication::instance())
            qAddPostRoutine(&stopWorkers);
    }
    ~Workers() { stop(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Running digests end at their next slice, queued ones never start, and
    // none is started from now on.
    void stop()
    {
        stopping.store(true);
        for (QThreadPool* pool : {&data, &documents}) {
            pool->clear();
            pool->waitForDone();
        }
    }

    std::atomic<bool> stopping{false};
    QThreadPool data;
    QThreadPool documents;
};

Workers& workers()
{
    static Workers all;
    return all;
}

void stopWorkers() { workers().stop(); }

} // namespace

struct FileContent::State {
    enum class Known { Waiting, Taking, Taken, None };

    ~State()
    {
        if (watch)
            Watches::instance().release(*watch);
    }

    std::mutex mutex;
    std::condition_variable settled;
    QString path;
    FileIdentity identity;  ///< as read or saved, or the change time accepted since
    std::optional<Watches::Ticket> watch;  ///< while the file is watched
    Known known = Known::Waiting;
    QByteArray digest;      ///< of the known bytes, once taken
    bool changed = false;   ///< the bytes were found other: for good
    bool unchecked = false; ///< changed only as the attributes moved before the bytes could be checked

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
    start(when, std::nullopt);
}

void FileContent::start(Digest when, const std::optional<QByteArray>& digest)
{
    State& s = *m_state;
    s.watch = Watches::instance().watch(s.path, s.identity);
    if (digest) {
        s.settle(digest);
        return;
    }
    // A small file is digested even while watched: a write that put the same
    // bytes back is then confirmed as before, and the digest answers should
    // the watch be lost.
    if (when == Digest::Now || (when == Digest::NowIfSmall && s.identity.size <= kDigestNowLimit)) {
        s.settle(digestAt(s.path, s.identity));
        return;
    }
    if (s.watch) {
        s.settle(std::nullopt);  // the watch answers: no file is read whole
        return;
    }
    Workers& all = workers();
    if (all.stopping.load())
        return;  // a look takes it itself
    QThreadPool& pool = when == Digest::InBackground ? all.data : all.documents;
    pool.start([weak = std::weak_ptr<State>(m_state), lowly = when == Digest::InBackground, &all] {
        if (lowly)
            yieldToOtherWork();
        QString path;
        FileIdentity identity;
        {
            const std::shared_ptr<State> state = weak.lock();
            if (!state || all.stopping.load())
                return;
            const std::lock_guard lock(state->mutex);
            if (state->known != State::Known::Waiting)
                return;  // a look took it meanwhile
            state->known = State::Known::Taking;
            path = state->path;
            identity = state->identity;
        }
        std::function<void(const QString&)> hook;
        {
            const std::lock_guard lock(g_hookMutex);
            hook = digestStartHook();
        }
        if (hook)
            hook(path);
        const std::optional<QByteArray> taken =
            digestAt(path, identity, [&weak, &all] { return !weak.expired() && !all.stopping.load(); });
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
    FileContent again;
    again.m_state = std::make_shared<State>();
    again.m_state->identity = now;
    std::optional<QByteArray> digest;
    {
        const std::lock_guard lock(m_state->mutex);
        again.m_state->path = m_state->path;
        if (m_state->known == State::Known::Taken && !m_state->changed)
            digest = m_state->digest;
    }
    again.start(Digest::NowIfSmall, digest);
    return again;
}

bool FileContent::waitForKnown(State& s, std::unique_lock<std::mutex>& lock)
{
    if (s.known == State::Known::Waiting)
        s.settle(digestAt(s.path, s.identity));
    s.settled.wait(lock, [&s] { return s.known == State::Known::Taken || s.known == State::Known::None; });
    return s.known == State::Known::Taken;
}

bool FileContent::isSettled() const
{
    if (!m_state)
        return false;
    std::unique_lock lock(m_state->mutex);
    return m_state->watch || waitForKnown(*m_state, lock);
}

bool FileContent::isWatched() const
{
    if (!m_state)
        return false;
    const std::lock_guard lock(m_state->mutex);
    return m_state->watch.has_value();
}

bool FileContent::uncheckedChange() const
{
    if (!m_state)
        return false;
    const std::lock_guard lock(m_state->mutex);
    return m_state->changed && m_state->unchecked;
}

QString FileContent::changedOnDiskText() const
{
    return uncheckedChange() ? QStringLiteral("changed on disk (its attributes changed before they could be checked)")
                             : QStringLiteral("changed on disk");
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
    // Only the change time moved. With no write seen since the file became
    // known, it is a change of metadata alone.
    if (s.watch) {
        switch (Watches::instance().since(*s.watch)) {
        case Watches::Seen::Nothing:
            s.identity = *now;
            return false;
        case Watches::Seen::Written:
            if (s.known != State::Known::Taken) {
                s.changed = true;
                return true;
            }
            break;  // the digest decides
        case Watches::Seen::Lost:
            Watches::instance().release(*s.watch);
            s.watch.reset();
            break;
        }
    }
    // The bytes decide.
    if (!waitForKnown(s, lock)) {
        s.changed = true;
        s.unchecked = true;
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

quint64 FileContent::digestedBytes() { return g_digested.load(std::memory_order_relaxed); }

void FileContent::setWatching(bool on) { g_watching.store(on); }

void FileContent::setDigestStartHook(std::function<void(const QString& path)> hook)
{
    const std::lock_guard lock(g_hookMutex);
    digestStartHook() = std::move(hook);
}

} // namespace wg
