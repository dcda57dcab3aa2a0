#include "foundation/FileContent.h"

#include "platform/Descriptor.h"
#include "platform/FileRead.h"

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
#include <sys/sysmacros.h>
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

std::optional<QByteArray> digestAt(const QString& path, const FileIdentity& expected,
                                   const std::function<bool()>& goOn = {})
{
    const Descriptor fd(FileRead::openRegular(path));
    if (!fd.valid())
        return std::nullopt;
    return digestWhile(fd.get(), expected, goOn);
}

// --- Watches -----------------------------------------------------------------

// Whether a watch on a file of a file system of `type` (statfs's f_type)
// sees every write to it: a watch sees every write made through this
// system's kernel, on any local file system; it misses only the writes made
// elsewhere, by a network share's other clients, a cluster's other nodes or
// a user-space file system's server. FUSE stands for both kinds: one backed
// by a local block device (an NTFS partition) is local.
bool watchSeesEveryWriteOnType(quint64 type, bool onBlockDevice)
{
    switch (quint32(type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x01021997:  // 9P
    case 0x73757245:  // CODA
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x00C36400:  // CEPH
    case 0x01161970:  // GFS2
    case 0x7461636F:  // OCFS2
    case 0x0BD00BD0:  // Lustre
    case 0x47504653:  // GPFS
    case 0x20030528:  // OrangeFS
    case 0x564C:      // NCP
        return false;
    case 0x65735546:  // FUSE
        return onBlockDevice;
    default:
        return true;
    }
}

bool watchSeesEveryWrite(int fd)
{
    struct statfs info {};
    struct stat file {};
    if (::fstatfs(fd, &info) != 0 || ::fstat(fd, &file) != 0)
        return false;
    // A FUSE file system on a block device carries that device's number; one
    // served from elsewhere an anonymous one (major 0).
    return watchSeesEveryWriteOnType(quint64(info.f_type), major(file.st_dev) != 0);
}

std::atomic<bool> g_instancesRefused{false};

// The process's inotify instance, opened as inotify_init1 does: refused as
// at the system's limit of instances while the test seam says so.
int openInstance()
{
    if (g_instancesRefused.load()) {
        errno = EMFILE;
        return -1;
    }
    return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

// One inotify instance for the process, read whenever a look needs it (no
// thread of its own). The system hands one watch per inode to an instance,
// so the files that share an inode (hard links, a document opened twice, a
// file saved in place) share its entry; each file known remembers the counts
// it saw when it became known. An instance the system refused (every one the
// user may have taken by other programs) is asked for again by each later
// look that wants one.
class Watches {
public:
    struct Ticket {
        quint64 instance = 0;  ///< which of the process's instances set it
        int watch = -1;
        quint64 writes = 0;
        quint64 losses = 0;
    };
    enum class Seen { Nothing, Written, Lost };
    // A watch set, or none: `again` when a later look may set it (the
    // system's limits reached, the file not there as known), not where no
    // watch can answer for every write (a shared file system, watching off).
    struct Armed {
        std::optional<Ticket> ticket;
        bool again = false;
    };

    // Never destroyed: files known in static objects still let go of their
    // watches at exit.
    static Watches& instance()
    {
        static Watches* watches = new Watches;
        return *watches;
    }

    // A watch on the file at `path`, with the identity it has once watched:
    // `expected` when given, which the file must still have. None where it
    // could not answer for every write. The watch is set before the identity
    // is read, so that no write falls between them: a write before it moved
    // the identity, every later one is seen.
    Armed watch(const QString& path, const std::optional<FileIdentity>& expected, FileIdentity* seen = nullptr)
    {
        if (!g_watching.load())
            return {};
        {
            // No file is opened while the system gives no instance.
            const std::lock_guard lock(m_mutex);
            if (!haveInstance())
                return {std::nullopt, true};
        }
        const Descriptor file(FileRead::openRegular(path));
        if (!file.valid())
            return {std::nullopt, true};
        return watchOpen(file.get(), expected, seen);
    }

    // The same for the file open as `fd`.
    Armed watchOpen(int fd, const std::optional<FileIdentity>& expected, FileIdentity* seen)
    {
        struct stat info {};
        if (!g_watching.load() || fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
            || !watchSeesEveryWrite(fd))
            return {};
        const std::lock_guard lock(m_mutex);
        if (!haveInstance())
            return {std::nullopt, true};
        // Through the open descriptor, so the watch is on the inode read
        // whatever the path names by now. Fails at the watch limit. A write
        // is a change of bytes (IN_MODIFY: writes, truncation, allocation,
        // copies and splices into it); a file opened for writing and closed
        // wrote nothing by that alone.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int watch = ::inotify_add_watch(m_fd, self.constData(), IN_MODIFY | IN_DELETE_SELF);
        if (watch < 0)
            return {std::nullopt, errno == ENOSPC || errno == ENOMEM};
        // Writes from before are read now and not counted against this file;
        // a write between here and the look below is, as are all later ones.
        drain();
        Entry& entry = m_entries[watch];
        ++entry.users;
        const Ticket ticket{m_generation, watch, entry.writes, entry.losses};
        const std::optional<FileIdentity> now = statOf(fd);
        if (!now || (expected && *now != *expected)) {
            releaseLocked(ticket);
            return {std::nullopt, true};
        }
        if (seen)
            *seen = *now;
        return {ticket, false};
    }

    // What happened to the file since it became known.
    Seen since(const Ticket& ticket)
    {
        const std::lock_guard lock(m_mutex);
        if (ticket.instance != m_generation || m_fd < 0)
            return Seen::Lost;
        drain();
        const auto it = m_entries.find(ticket.watch);
        if (it == m_entries.end() || it->second.gone || it->second.losses != ticket.losses)
            return Seen::Lost;
        return it->second.writes != ticket.writes ? Seen::Written : Seen::Nothing;
    }

    void release(const Ticket& ticket)
    {
        const std::lock_guard lock(m_mutex);
        releaseLocked(ticket);
    }

    // The test seam's refusal: the instance is let go of, so that every watch
    // it held is lost, and none is had until the refusal ends.
    void refuseInstances(bool refused)
    {
        const std::lock_guard lock(m_mutex);
        g_instancesRefused.store(refused);
        if (refused && m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            m_entries.clear();
        }
    }

private:
    struct Entry {
        quint64 writes = 0;  ///< changes of its bytes seen
        quint64 losses = 0;  ///< times its events may have been missed
        int users = 0;
        bool gone = false;   ///< the system removed the watch
    };

    // The lock held: an instance, opened now if there is none yet.
    bool haveInstance()
    {
        if (m_fd < 0) {
            m_fd = openInstance();
            if (m_fd >= 0)
                ++m_generation;
        }
        return m_fd >= 0;
    }

    void releaseLocked(const Ticket& ticket)
    {
        if (ticket.instance != m_generation || m_fd < 0)
            return;  // its instance is gone, and every watch with it
        const auto it = m_entries.find(ticket.watch);
        if (it == m_entries.end() || --it->second.users > 0)
            return;
        if (!it->second.gone)
            (void)::inotify_rm_watch(m_fd, ticket.watch);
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
                if (event.mask & IN_MODIFY)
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
    int m_fd = -1;
    quint64 m_generation = 0;  ///< counts the instances opened; a ticket names its own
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
    bool watchLost = false; ///< its watch was lost (events dropped, unmounted) and not set again
    bool watchWanted = false; ///< unwatched where a watch can answer: a later look sets it

    void settle(const std::optional<QByteArray>& taken)
    {
        digest = taken.value_or(QByteArray());
        known = taken ? Known::Taken : Known::None;
        settled.notify_all();
    }

    // The watch as set (or not) when the file became known, or again.
    void take(Watches::Armed armed)
    {
        watch = armed.ticket;
        watchWanted = !watch && armed.again;
    }

    // A watch whose events may have been missed answers for nothing any more:
    // it is let go of, and wanted again. True when it was.
    bool dropIfLost()
    {
        if (!watch || Watches::instance().since(*watch) != Watches::Seen::Lost)
            return false;
        Watches::instance().release(*watch);
        watch.reset();
        watchLost = true;
        watchWanted = true;
        return true;
    }

    // The one place every look at a file known with the identity it has now
    // (the mutex held) keeps it watched: a watch lost (its events dropped,
    // its file system unmounted) or never set for want of what the system
    // had to give (an inotify instance, a watch) is set again from here, for
    // every kind of file known: no write came since the identity was
    // known, or it would have moved.
    void keepWatched(const QString& at)
    {
        (void)dropIfLost();
        if (watch || !watchWanted)
            return;
        take(Watches::instance().watch(at, identity));
        if (!watch)
            return;
        watchLost = false;
        // The watch answers from now: a digest not yet begun is not needed.
        if (known == Known::Waiting)
            settle(std::nullopt);
    }
};

FileContent::FileContent(const QString& path, const FileIdentity& identity, Digest when)
    : m_state(std::make_shared<State>())
{
    m_state->path = path;
    m_state->identity = identity;
    start(when, std::nullopt);
}

FileContent FileContent::ofFileNow(const QString& path, Digest when)
{
    const Descriptor fd(FileRead::openRegular(path));
    if (!fd.valid())
        return {};
    return ofOpenFile(path, fd.get(), when);
}

FileContent FileContent::ofOpenFile(const QString& path, int descriptor, Digest when)
{
    FileContent known;
    known.m_state = std::make_shared<State>();
    State& s = *known.m_state;
    s.path = path;
    s.take(Watches::instance().watchOpen(descriptor, std::nullopt, &s.identity));
    if (!s.watch) {
        const std::optional<FileIdentity> now = identityOf(descriptor);
        if (!now)
            return {};
        s.identity = *now;
    }
    known.settleFrom(when, std::nullopt);
    return known;
}

void FileContent::start(Digest when, const std::optional<QByteArray>& digest)
{
    m_state->take(Watches::instance().watch(m_state->path, m_state->identity));
    settleFrom(when, digest);
}

void FileContent::settleFrom(Digest when, const std::optional<QByteArray>& digest)
{
    State& s = *m_state;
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
    if (!uncheckedChange())
        return QStringLiteral("changed on disk");
    bool lost = false;
    {
        const std::lock_guard lock(m_state->mutex);
        lost = m_state->watchLost;
    }
    return lost ? QStringLiteral("changed on disk (its attributes changed after the system stopped reporting its writes)")
                : QStringLiteral("changed on disk (its attributes changed before they could be checked)");
}

bool FileContent::differs(const QString& path, const std::optional<FileIdentity>& now) const
{
    if (!m_state || !now)
        return true;
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.changed)
        return true;
    if (*now == s.identity) {
        s.keepWatched(path);
        return false;
    }
    if (differsBeyondChangeTime(*now, s.identity)) {
        s.changed = true;
        return true;
    }
    // Only the change time moved. Where the known bytes have a digest, it
    // decides: a write through a shared mapping raises no event a watch sees.
    // Without one, a watched file with no write seen since it became known
    // changed its metadata alone.
    if (!s.dropIfLost() && s.watch && s.known != State::Known::Taken) {
        if (Watches::instance().since(*s.watch) == Watches::Seen::Nothing) {
            s.identity = *now;
            return false;
        }
        s.changed = true;
        return true;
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
        const Descriptor fd(FileRead::openRegular(path));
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
        s.keepWatched(path);
        return false;
    }
    s.changed = true;
    return true;
}

bool FileContent::watchSeesEveryWriteOn(quint64 fileSystemType, bool onBlockDevice)
{
    return watchSeesEveryWriteOnType(fileSystemType, onBlockDevice);
}

quint64 FileContent::confirmCount() { return g_confirms.load(std::memory_order_relaxed); }

quint64 FileContent::digestedBytes() { return g_digested.load(std::memory_order_relaxed); }

void FileContent::setWatching(bool on) { g_watching.store(on); }

void FileContent::setInstancesRefused(bool refused) { Watches::instance().refuseInstances(refused); }

void FileContent::setDigestStartHook(std::function<void(const QString& path)> hook)
{
    const std::lock_guard lock(g_hookMutex);
    digestStartHook() = std::move(hook);
}

} // namespace wg
