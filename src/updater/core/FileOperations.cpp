#include "updater/core/FileOperations.h"

#include "platform/Descriptor.h"
#include "platform/EventYield.h"
#include "platform/ProcessTable.h"
#include "platform/UpdateLockPlace.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace wg {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in an open folder, sorted; "." and ".." left out.
std::optional<QList<QByteArray>> namesIn(int folderFd)
{
    const int copy = ::dup(folderFd);
    if (copy < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return std::nullopt;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

using updatelock::onlyRootMayChange;

// A folder made inside an open folder gets its mode on its own descriptor,
// whatever the umask, never by name, so a link put in its place meanwhile is
// not followed. The open folder, or none.
Descriptor makeFolderAt(int parentFd, const QByteArray& name, mode_t mode)
{
    if (::mkdirat(parentFd, name.constData(), 0700) != 0)
        return Descriptor();
    Descriptor made(::openat(parentFd, name.constData(), kFolderFlags));
    if (!made.valid() || ::fchmod(made.get(), mode) != 0)
        return Descriptor();
    return made;
}

} // namespace

// The folder that holds an entry, open, and the entry's own name in it.
struct FileOperations::Parent {
    Descriptor fd;
    QByteArray name;
};

FileOperations::FileOperations() = default;

FileOperations::~FileOperations() { release(); }

void FileOperations::release()
{
    if (m_anchor >= 0)
        ::close(m_anchor);
    m_anchor = -1;
    m_anchorPath.clear();
    m_protected = false;
    if (m_lock >= 0)
        ::close(m_lock);  // ends the lock
    m_lock = -1;
}

namespace {
// Takes the lock on `fd`: Held, Busy, or Failed with errno set.
FileOperations::LockResult flockNow(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? FileOperations::LockResult::Busy : FileOperations::LockResult::Failed;
    }
    return FileOperations::LockResult::Held;
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
} // namespace

namespace {
// What a run writes into the lock file once it holds it: its process and
// when that started, so a run that finds the lock held can tell another
// update from a process that only holds the file.
QByteArray holderMark()
{
    const qint64 pid = ::getpid();
    return "Wyrmgate update " + QByteArray::number(pid) + ' ' +
           QByteArray::number(ProcessTable::startTime(pid).value_or(0)) + '\n';
}

void writeMark(int fd)
{
    const QByteArray mark = holderMark();
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, mark.constData(), size_t(mark.size()), 0);
}

enum class Holder {
    Update,   ///< marked by the process that holds it
    Other,    ///< a process that /proc shows running another program
    Foreign,  ///< with rights: another user's process holds root's lock
    Unknown,  ///< gone, hidden, or this program not yet marked: it may be an update
};

// Who holds a lock file, as far as /proc tells.
struct HolderFound {
    Holder kind = Holder::Unknown;
    // /proc shows no holder that still runs: it may have let the lock go
    // since it was tried (or be hidden, or gone with a child holding on).
    bool noneShown = false;
    qint64 pid = 0;  ///< the process named for Other and Foreign
    QString name;
    quint32 user = 0;  ///< the user named for Foreign: its first that is not root
};

struct Mark {
    bool valid = false;
    qint64 pid = 0;
    quint64 start = 0;
};

Mark markIn(int fd)
{
    char text[96] = {};
    const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
    const QList<QByteArray> fields = QByteArray(text, n > 0 ? n : 0).trimmed().split(' ');
    Mark mark;
    if (fields.size() != 4 || fields[0] != "Wyrmgate" || fields[1] != "update")
        return mark;
    bool pidOk = false;
    bool startOk = false;
    mark.pid = fields[2].toLongLong(&pidOk);
    mark.start = fields[3].toULongLong(&startOk);
    mark.valid = pidOk && startOk && mark.pid > 0;
    return mark;
}

// Who holds the lock on the open lock file `fd`. Without rights a holder the
// file's mark names (its process and start time) is an update, and an
// unmarked one running this program may be one, between its lock and its
// mark. With rights the lock is root's alone and only the swap takes it: a
// root process of this very program (its executable's device and inode) is
// an update, marked or not; any other root process is named as what it is,
// and a process with any user but root (real, effective or saved: a set-user
// program a user started is one) is never taken for an update (it could
// only have opened the file while an administrator had opened its folder),
// only named. The process /proc/locks names is the one that took the lock:
// it may have left it to a child and ended or let go, its number may be
// another's now, or be this very process's; it counts only while it still
// holds the lock through a descriptor of its own (where its descriptors can
// be read). With rights, when none it names is such, the holder is looked
// for among the descriptors of every other process. A holder
// /proc no longer shows (gone, or hidden from this user) is not named, and
// one whose program this user may not see (another user's) may be an update.
HolderFound holderOf(int fd, bool withRights)
{
    // Bounds of the look through every process's descriptors.
    constexpr qsizetype kProcessLimit = 65536;
    constexpr int kLookMilliseconds = 2000;
    HolderFound found;
    const Mark mark = markIn(fd);
    const std::optional<ProcessTable::Executable> own = ProcessTable::ownExecutable();
    const ProcessTable::FlockHolders listed = ProcessTable::flockHolders(fd);
    QList<qint64> holders;
    bool notHolding = listed.unseen;
    for (const qint64 pid : listed.pids) {
        const std::optional<bool> holds = ProcessTable::holdsFlock(pid, fd);
        // One whose descriptors could not be read in full is kept: named,
        // as far as known, by its users; only "does not hold" drops it.
        if ((holds && !*holds) || (!holds && !ProcessTable::startTime(pid))) {  // or gone
            notHolding = true;
            continue;
        }
        holders << pid;
    }
    if (withRights && holders.isEmpty() && notHolding)
        holders = ProcessTable::flockHoldersByDescriptor(fd, kProcessLimit, kLookMilliseconds);
    bool sawUnseen = false;
    HolderFound other;
    HolderFound foreign;
    found.noneShown = true;
    for (const qint64 pid : std::as_const(holders)) {
        const std::optional<quint64> start = ProcessTable::startTime(pid);
        if (!start)
            continue;  // gone, or hidden: not named
        found.noneShown = false;
        if (withRights) {
            const std::optional<ProcessTable::Users> users = ProcessTable::users(pid);
            if (!users)
                continue;  // gone meanwhile
            if (users->notRoot() != 0) {
                if (foreign.pid == 0) {
                    foreign.pid = pid;
                    foreign.user = users->notRoot();
                }
                continue;
            }
        }
        const bool marked = mark.valid && mark.pid == pid && mark.start == *start;
        const std::optional<ProcessTable::Executable> exe = ProcessTable::executable(pid);
        const bool ours = exe && own && *exe == *own;
        if (withRights ? ours : marked || ours) {
            found.kind = marked || withRights ? Holder::Update : Holder::Unknown;
            return found;
        }
        if (!exe) {
            sawUnseen = true;
            continue;
        }
        if (other.pid == 0)
            other.pid = pid;
    }
    if (sawUnseen)
        return found;
    if (other.pid != 0) {
        found.kind = Holder::Other;
        found.pid = other.pid;
    } else if (foreign.pid != 0) {
        found.kind = Holder::Foreign;
        found.pid = foreign.pid;
        found.user = foreign.user;
    } else {
        return found;
    }
    found.name = ProcessTable::commandName(found.pid);
    return found;
}

// The busy reason for `holder` of the lock file `lockPath`, in the words the
// removal tells too.
QString reasonFor(const HolderFound& holder, const QString& lockPath)
{
    const updatelock::HolderKind kind = holder.kind == Holder::Update ? updatelock::HolderKind::Update
        : holder.kind == Holder::Other                              ? updatelock::HolderKind::Other
        : holder.kind == Holder::Foreign                            ? updatelock::HolderKind::Foreign
                                                                    : updatelock::HolderKind::Unknown;
    return QString::fromStdString(updatelock::holderWords(kind, holder.name.toStdString(), holder.pid, holder.user,
                                                          native(lockPath).toStdString(), "update again"));
}

// Whether `suffix` is what a fresh lock's name adds: up to 16 hex digits.
bool isFreshSuffix(const QByteArray& suffix)
{
    if (suffix.isEmpty() || suffix.size() > 16)
        return false;
    return std::all_of(suffix.cbegin(), suffix.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// What an entry is, in words.
QString kindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a file");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

QString modeText(mode_t mode) { return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')); }

QString gRootLockPlace = QStringLiteral("/run/wyrmgate");
} // namespace

void FileOperations::setRootLockPlace(const QString& folder) { gRootLockPlace = folder; }

QString FileOperations::rootLockPlace() { return gRootLockPlace; }

FileOperations::LockResult FileOperations::lock(const QString& path)
{
    m_lockError = 0;
    m_lockRefusal.clear();
    m_busyReason.clear();
    const Parent parent = parentOf(path);
    if (!parent.fd.valid() || parent.name.isEmpty()) {
        m_lockError = errno != 0 ? errno : ENOENT;
        return LockResult::Failed;
    }
    // Without rights, or with them in a folder others may change, the lock
    // is the folder's own file, which every user of the folder may take.
    if (::geteuid() != 0 || !anchorIsProtected())
        return lockAt(parent.fd.get(), parent.name, path, false);
    // With rights in a folder only root may change, the lock lives where only
    // root may open it, one per application folder (its device and inode), so
    // no user can hold it and whatever happens to the folder's own files two
    // updates exclude each other. The folder's lock file is never opened.
    const QString place = gRootLockPlace;
    const Descriptor lockFolder = openRootLockPlace(place);
    if (!lockFolder.valid())
        return LockResult::Failed;
    struct stat app {};
    if (::fstat(m_anchor, &app) != 0) {
        m_lockError = errno;
        return LockResult::Failed;
    }
    const QByteArray name = QByteArray::fromStdString(updatelock::rootLockName(app.st_dev, app.st_ino));
    const LockResult result = lockAt(lockFolder.get(), name, place + u'/' + QFile::decodeName(name), true);
    if (result == LockResult::Failed && m_lockRefusal.isEmpty())
        m_lockRefusal = QStringLiteral("the update's lock could not be taken in %1: %2")
                            .arg(place, QString::fromLocal8Bit(std::strerror(m_lockError)));
    if (result == LockResult::Held)
        tidyFreshLitter(parent.fd.get(), path.left(path.lastIndexOf(u'/')), parent.name);
    return result;
}

Descriptor FileOperations::openRootLockPlace(const QString& place)
{
    updatelock::Place opened = updatelock::openPlace(native(place).toStdString());
    if (opened.fd >= 0)
        return Descriptor(opened.fd);
    m_lockError = opened.error;
    m_lockRefusal = opened.refusal.empty()
        ? QStringLiteral("the update's lock could not be taken in %1: %2")
              .arg(place, QString::fromLocal8Bit(std::strerror(m_lockError)))
        : QStringLiteral("the folder of the updates' locks %1 %2, then update again")
              .arg(place, QString::fromStdString(opened.refusal));
    return Descriptor();
}

FileOperations::LockResult FileOperations::lockAt(int folder, const QByteArray& name, const QString& path,
                                                  bool withRights)
{
    const auto failed = [this](int error) {
        m_lockError = error != 0 ? error : EIO;
        return LockResult::Failed;
    };
    // A user's lock file is open to whoever may write the folder, so the users
    // of one shared install exclude each other. Root's is root's alone.
    struct stat folderStat {};
    if (::fstat(folder, &folderStat) != 0)
        return failed(errno);
    const mode_t fileMode = withRights
        ? 0600
        : 0600 | ((folderStat.st_mode & S_IWGRP) != 0 ? 0060 : 0) | ((folderStat.st_mode & S_IWOTH) != 0 ? 0006 : 0);
    const QString asRoot = withRights ? QStringLiteral(" as root (sudo rm -r '%1')").arg(path) : QString();
    constexpr int kTries = 16;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        struct stat found {};
        if (::fstatat(folder, name.constData(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return failed(errno);
            Descriptor made(::openat(folder, name.constData(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
            if (!made.valid()) {
                if (errno == EEXIST)
                    continue;  // another run made it meanwhile
                return failed(errno);
            }
            // The mode whatever the umask; the folder's group for a shared install.
            if (::fchmod(made.get(), fileMode) != 0)
                return failed(errno);
            if (!withRights) {
                if (folderStat.st_gid != ::getegid())
                    (void)::fchown(made.get(), static_cast<uid_t>(-1), folderStat.st_gid);
                if (!giveAway(made.get()))
                    return failed(errno);
            }
            continue;  // taken as every run takes it, below
        }
        visiting(path);
        if (!S_ISREG(found.st_mode)) {
            // A link is never followed, a folder or pipe never opened: the
            // user learns what holds the name.
            m_lockRefusal = QStringLiteral("the update's lock %1 is %2, not a file; remove it%3, then update again")
                                .arg(path, kindOf(found), asRoot);
            return failed(S_ISDIR(found.st_mode) ? EISDIR : EINVAL);
        }
        // O_NONBLOCK: a pipe put in its place must not hold the run. A lock
        // file the user may only read, or one on a read-only file system,
        // still takes a lock (its mark is then not written).
        Descriptor fd(::openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid() && ((errno == EACCES && !withRights) || errno == EROFS))
            fd = Descriptor(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            if (errno == ENOENT)
                continue;
            return failed(errno);
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0)
            return failed(errno);
        if (!sameEntry(opened, found))
            continue;  // replaced between the look and the open
        const LockResult result = flockNow(fd.get());
        if (result == LockResult::Failed)
            return failed(errno);
        if (result == LockResult::Busy) {
            // Whoever holds it is told, also where the file is not as it
            // should be: an update under way is never told to remove it.
            const HolderFound holder = holderOf(fd.get(), withRights);
            if (holder.noneShown && attempt + 1 < kTries)
                continue;  // perhaps let go meanwhile: tried again, a few times at most
            m_busyReason = reasonFor(holder, path);
            return LockResult::Busy;
        }
        struct stat now {};
        if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, opened))
            continue;  // removed or replaced meanwhile: the file at the name is the lock
        // Root's lock is a plain file of root's that no one else may open,
        // with no name elsewhere through which another could open it; any
        // other is let go unchanged, its mark not written.
        if (withRights && (::fstat(fd.get(), &opened) != 0 || opened.st_uid != 0 || (opened.st_mode & 077) != 0
                           || opened.st_nlink != 1)) {
            const QString why = opened.st_uid != 0
                ? QStringLiteral("belongs to user %1, not to root").arg(opened.st_uid)
                : (opened.st_mode & 077) != 0
                ? QStringLiteral("is open to others (mode %1)").arg(modeText(opened.st_mode))
                : QStringLiteral("has %1 names (a hard link elsewhere)").arg(opened.st_nlink);
            m_lockRefusal = QStringLiteral("the update's lock %1 %2; remove it as root (sudo rm '%1'), then update "
                                           "again")
                                .arg(path, why);
            return failed(EPERM);
        }
        writeMark(fd.get());
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = fd.release();
        return LockResult::Held;
    }
    return failed(EAGAIN);
}

void FileOperations::tidyFreshLitter(int folder, const QString& folderPath, const QByteArray& name)
{
    // Earlier runs with rights kept their lock in the application folder and
    // left files (or what they exchanged out) under fresh names when killed.
    // Only root may make names in this folder, and no update of it runs
    // beside this one: whatever is there is litter, removed unopened, a link
    // unfollowed, a folder by handles, never waited on.
    const QByteArray prefix = name + ".new-";
    const std::optional<QList<QByteArray>> names = namesIn(folder);
    if (!names)
        return;
    for (const QByteArray& entry : *names) {
        if (!entry.startsWith(prefix) || !isFreshSuffix(entry.mid(prefix.size())))
            continue;
        struct stat st {};
        if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            emptyFolder(folderPath + u'/' + QFile::decodeName(entry));
            (void)::unlinkat(folder, entry.constData(), AT_REMOVEDIR);
            continue;
        }
        (void)::unlinkat(folder, entry.constData(), 0);
    }
}

std::optional<FileOperations::Identity> FileOperations::identity(const QString& path)
{
    const Parent parent = parentOf(path);
    struct stat st {};
    if (!parent.fd.valid() || parent.name.isEmpty()
        || ::fstatat(parent.fd.get(), parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

bool FileOperations::anchorIsProtected() const { return m_anchor >= 0 && m_protected; }

bool FileOperations::isProtectedFolder(const QString& folder)
{
    const Descriptor fd(::open(native(folder).constData(), kFolderFlags));
    return fd.valid() && onlyRootMayChange(fd.get());
}

bool FileOperations::anchor(const QString& folder, bool followLink)
{
    release();
    const int fd = ::open(native(folder).constData(),
                          followLink ? O_RDONLY | O_DIRECTORY | O_CLOEXEC : kFolderFlags);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    m_anchor = fd;
    m_anchorPath = folder;
    m_owner = st.st_uid;
    m_group = st.st_gid;
    m_protected = onlyRootMayChange(fd);
    return true;
}

FileOperations::Parent FileOperations::parentOf(const QString& path) const
{
    Parent parent;
    if (m_anchor >= 0 && path.startsWith(m_anchorPath + u'/')) {
        QStringList parts = path.mid(m_anchorPath.size() + 1).split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return parent;
        parent.name = native(parts.takeLast());
        Descriptor current(::dup(m_anchor));
        for (const QString& part : parts) {
            if (!current.valid() || part == u"..")
                return parent;
            current = Descriptor(::openat(current.get(), native(part).constData(), kFolderFlags));
        }
        parent.fd = std::move(current);
        return parent;
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return parent;
    parent.name = native(path.mid(slash + 1));
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    parent.fd = Descriptor(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent;
}

int FileOperations::openFolder(const QString& path) const
{
    const Parent parent = parentOf(path);
    if (!parent.fd.valid() || parent.name.isEmpty())
        return -1;
    return ::openat(parent.fd.get(), parent.name.constData(), kFolderFlags);
}

void FileOperations::giveAway(int folderFd, const QByteArray& name) const
{
    // Only a process with rights changes owners; the user's own run keeps its own.
    if (m_anchor >= 0 && ::geteuid() == 0)
        (void)::fchownat(folderFd, name.constData(), m_owner, m_group, AT_SYMLINK_NOFOLLOW);
}

bool FileOperations::giveAway(int fd) const
{
    return m_anchor < 0 || ::geteuid() != 0 || ::fchown(fd, m_owner, m_group) == 0;
}

bool FileOperations::exists(const QString& path)
{
    const Parent parent = parentOf(path);
    struct stat st {};
    return parent.fd.valid() && !parent.name.isEmpty()
        && ::fstatat(parent.fd.get(), parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FileOperations::isFolder(const QString& path)
{
    const Parent parent = parentOf(path);
    struct stat st {};
    return parent.fd.valid() && !parent.name.isEmpty()
        && ::fstatat(parent.fd.get(), parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(st.st_mode);
}

bool FileOperations::canWrite(const QString& folder)
{
    // The effective ids decide, as for every change the swap makes.
    return ::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool FileOperations::canExecute(const QString& path)
{
    const Parent parent = parentOf(path);
    return parent.fd.valid() && !parent.name.isEmpty()
        && ::faccessat(parent.fd.get(), parent.name.constData(), X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool FileOperations::rename(const QString& from, const QString& to)
{
    const Parent source = parentOf(from);
    const Parent target = parentOf(to);
    if (!source.fd.valid() || !target.fd.valid() || source.name.isEmpty() || target.name.isEmpty())
        return false;
    // rename(2) would replace an empty folder or a file at `to`; a move never does.
    if (::renameat2(source.fd.get(), source.name.constData(), target.fd.get(), target.name.constData(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: check, then move.
    struct stat st {};
    if (::fstatat(target.fd.get(), target.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    return ::renameat(source.fd.get(), source.name.constData(), target.fd.get(), target.name.constData()) == 0;
}

bool FileOperations::remove(const QString& path)
{
    const Parent parent = parentOf(path);
    if (!parent.fd.valid() || parent.name.isEmpty())
        return false;
    struct stat st {};
    if (::fstatat(parent.fd.get(), parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return ::unlinkat(parent.fd.get(), parent.name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

bool FileOperations::makeFolder(const QString& path)
{
    const Parent parent = parentOf(path);
    if (!parent.fd.valid() || parent.name.isEmpty())
        return false;
    const Descriptor made = makeFolderAt(parent.fd.get(), parent.name, 0755);
    return made.valid() && giveAway(made.get());
}

void FileOperations::emptyFolder(const QString& folder)
{
    struct Frame {
        Descriptor fd;
        QByteArray name;  ///< in the folder below it on the stack
        QString path;
        QList<QByteArray> names;
    };
    Descriptor top(openFolder(folder));
    if (!top.valid())
        return;
    QList<QByteArray> topNames = namesIn(top.get()).value_or(QList<QByteArray>());
    std::vector<Frame> stack;
    stack.push_back({std::move(top), {}, folder, std::move(topNames)});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.names.isEmpty()) {
            const QByteArray name = frame.name;
            stack.pop_back();
            if (!stack.empty())
                (void)::unlinkat(stack.back().fd.get(), name.constData(), AT_REMOVEDIR);
            EventYield::yieldNow();
            continue;
        }
        // From the last entry to the first.
        const QByteArray name = frame.names.takeLast();
        const QString path = frame.path + u'/' + QFile::decodeName(name);
        struct stat st {};
        if (::fstatat(frame.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        visiting(path);
        if (S_ISDIR(st.st_mode)) {
            if (stack.size() > static_cast<size_t>(kDepthLimit))
                continue;
            Descriptor child(::openat(frame.fd.get(), name.constData(), kFolderFlags));
            if (child.valid()) {
                QList<QByteArray> names = namesIn(child.get()).value_or(QList<QByteArray>());
                stack.push_back({std::move(child), name, path, std::move(names)});
                continue;
            }
            // Swapped for something else since it was looked at: delete that, unfollowed.
        }
        (void)::unlinkat(frame.fd.get(), name.constData(), 0);
        EventYield::yieldNow();
    }
}

FileOperations::CopyResult FileOperations::copyBundle(const QString& from, const QString& to,
                                                      const UpdateSignature::Listed& listed,
                                                      UpdateSignature::Contents& contents)
{
    contents = UpdateSignature::Contents();
    m_writeError = 0;
    m_copied.reset();
    m_refusal.clear();
    // Why the bundle is refused, as the user's own check would say it.
    const auto refused = [this](const QString& why) {
        m_refusal = why;
        return CopyResult::Refused;
    };
    const QSet<QString> named = UpdateSignature::namedFolders(listed);
    // A failure to write into the copy: the disk, not the bundle, is at fault.
    const auto writeFailed = [this] {
        m_writeError = errno != 0 ? errno : EIO;
        return CopyResult::WriteFailed;
    };
    Descriptor sourceRoot(openFolder(from));
    if (!sourceRoot.valid())
        return refused(QStringLiteral("the bundle is not a folder"));
    const Parent target = parentOf(to);
    if (!target.fd.valid() || target.name.isEmpty())
        return writeFailed();
    // Out of everyone's reach until the copy is whole.
    Descriptor targetRoot = makeFolderAt(target.fd.get(), target.name, 0700);
    if (!targetRoot.valid())
        return writeFailed();
    const Descriptor staging(::dup(targetRoot.get()));
    struct stat made {};
    if (!staging.valid() || ::fstat(staging.get(), &made) != 0)
        return writeFailed();
    m_copied = Identity{made.st_dev, made.st_ino};

    struct Frame {
        Descriptor source;
        Descriptor target;
        QString relative;  ///< empty for the bundle itself
        QList<QByteArray> names;
    };
    std::vector<Frame> stack;
    {
        std::optional<QList<QByteArray>> names = namesIn(sourceRoot.get());
        if (!names)
            return refused(QStringLiteral("the bundle cannot be read"));
        stack.push_back({std::move(sourceRoot), std::move(targetRoot), QString(), std::move(*names)});
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.names.isEmpty()) {
            stack.pop_back();
            continue;
        }
        const QByteArray name = frame.names.takeFirst();
        const QString relative =
            frame.relative.isEmpty() ? QFile::decodeName(name) : frame.relative + u'/' + QFile::decodeName(name);
        if (++contents.entries > UpdateSignature::kEntryLimit)
            return refused(QStringLiteral("the bundle holds too many entries"));
        struct stat st {};
        if (::fstatat(frame.source.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return refused(QStringLiteral("an entry changed during the copy: %1").arg(relative));
        visiting(from + u'/' + relative);
        if (S_ISLNK(st.st_mode)) {
            QByteArray text(4096, '\0');
            const ssize_t n = ::readlinkat(frame.source.get(), name.constData(), text.data(),
                                           static_cast<size_t>(text.size()));
            if (n <= 0 || n >= text.size())
                return refused(QStringLiteral("a link that cannot be read: %1").arg(relative));
            text.truncate(n);
            if (::symlinkat(text.constData(), frame.target.get(), name.constData()) != 0)
                return writeFailed();
            giveAway(frame.target.get(), name);
            contents.links.insert(relative, text);
        } else if (S_ISDIR(st.st_mode)) {
            if (stack.size() > static_cast<size_t>(kDepthLimit) || !named.contains(relative))
                return refused(QStringLiteral("a folder the file list does not name: %1").arg(relative));
            Descriptor source(::openat(frame.source.get(), name.constData(), kFolderFlags));
            std::optional<QList<QByteArray>> names = source.valid() ? namesIn(source.get()) : std::nullopt;
            if (!names)
                return refused(QStringLiteral("a folder that cannot be read: %1").arg(relative));
            Descriptor copy = makeFolderAt(frame.target.get(), name, 0755);
            if (!copy.valid() || !giveAway(copy.get()))
                return writeFailed();
            contents.folders.insert(relative);
            stack.push_back({std::move(source), std::move(copy), relative, std::move(*names)});
        } else if (S_ISREG(st.st_mode)) {
            // Only what the signed list names is copied, and no more of it than
            // the list says: a file it does not name, or one grown past its
            // size, ends the copy before it can fill the disk.
            const bool small = relative == UpdateSignature::kListName || relative == UpdateSignature::kSignatureName;
            const auto promised = listed.constFind(relative);
            if (!small && promised == listed.cend())
                return refused(QStringLiteral("an unlisted file: %1").arg(relative));
            const qint64 limit = small ? UpdateSignature::kListLimit : promised->size;
            // O_NONBLOCK: a file swapped for a pipe must not hold the copy.
            Descriptor in(
                ::openat(frame.source.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened {};
            if (!in.valid() || ::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
                return refused(QStringLiteral("a file that cannot be read: %1").arg(relative));
            Descriptor out(::openat(frame.target.get(), name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!out.valid())
                return writeFailed();
            QByteArray kept;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            qint64 size = 0;
            for (;;) {
                // One byte past the limit shows a file longer than promised.
                const qint64 want = std::min<qint64>(buffer.size(), limit - size + 1);
                const ssize_t n = ::read(in.get(), buffer.data(), static_cast<size_t>(want));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return refused(QStringLiteral("a file that cannot be read: %1").arg(relative));
                if (n == 0)
                    break;
                if (size + n > limit)
                    return refused(QStringLiteral("a file of the wrong size: %1").arg(relative));
                if (!writeAll(out.get(), buffer.constData(), n))
                    return writeFailed();
                hash.addData(QByteArrayView(buffer.constData(), n));
                size += n;
                if (small)
                    kept.append(buffer.constData(), n);
            }
            // Executable bits stay; set-id bits and group/other write do not.
            const mode_t mode = (opened.st_mode & 0111) != 0 ? 0755 : 0644;
            if (::fchmod(out.get(), mode) != 0 || ::fsync(out.get()) != 0 || !giveAway(out.get()))
                return writeFailed();
            if (relative == UpdateSignature::kListName)
                contents.list = kept;
            else if (relative == UpdateSignature::kSignatureName)
                contents.signature = kept;
            else
                contents.files.insert(relative, {size, hash.result().toHex()});
            if (mode == 0755)
                contents.executables.insert(relative);
        } else {
            // Pipes, devices and sockets are not copied; the check refuses them by name.
            contents.others << relative;
        }
    }
    // On the descriptor made above: whatever now has that name is not touched.
    if (::fchmod(staging.get(), 0755) != 0 || !giveAway(staging.get()))
        return writeFailed();
    return CopyResult::Copied;
}

std::optional<QByteArray> FileOperations::readFile(const QString& path, qint64 limit)
{
    const Parent parent = parentOf(path);
    if (!parent.fd.valid() || parent.name.isEmpty())
        return std::nullopt;
    Descriptor in(::openat(parent.fd.get(), parent.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(in.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace wg
