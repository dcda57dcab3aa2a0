#include "platform/ProcessTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace wg::ProcessTable {

namespace {
QByteArray readSmall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}
} // namespace

QList<ProcessEntry> list()
{
    QList<ProcessEntry> result;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString base = QStringLiteral("/proc/") + entry;
        const QByteArray comm = readSmall(base + QStringLiteral("/comm"));
        if (comm.isEmpty())
            continue;  // gone meanwhile
        ProcessEntry process;
        process.pid = pid;
        process.commandName = QString::fromUtf8(comm).trimmed();
        process.executablePath = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        const QByteArray cmdline = readSmall(base + QStringLiteral("/cmdline"));
        process.firstArgument = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
        result.append(process);
    }
    return result;
}

bool setAffinity(qint64 pid, quint64 mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (quint64(1) << cpu))
            CPU_SET(cpu, &set);
    return sched_setaffinity(static_cast<pid_t>(pid), sizeof(set), &set) == 0;
}

std::optional<quint64> affinity(qint64 pid)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(static_cast<pid_t>(pid), sizeof(set), &set) != 0)
        return std::nullopt;
    quint64 mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= quint64(1) << cpu;
    return mask;
}

namespace {
// A file of /proc read whole with read(2): /proc shows its files as empty,
// so a size or an end test would read nothing. At most `limit` bytes.
QByteArray readProc(const QByteArray& path, qsizetype limit)
{
    QByteArray text;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}

// How a lock table names a file: "08:02:131090" (device in hex, inode).
struct LockKey {
    QByteArray exact;
    QByteArray inodeOnly;  ///< ":131090", where the device is not known to be the kernel's
    [[nodiscard]] bool matches(const QByteArray& file) const
    {
        return file == exact || (!inodeOnly.isEmpty() && file.endsWith(inodeOnly));
    }
};

QByteArray deviceText(quint64 major, quint64 minor)
{
    return QByteArray::number(major, 16).rightJustified(2, '0') + ':' +
           QByteArray::number(minor, 16).rightJustified(2, '0');
}

// The file a lock line names and its process; false for a waiter's line
// ("1: -> FLOCK ...") and any other kind of lock.
bool flockLine(const QByteArray& line, qint64& pid, QByteArray& file)
{
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF"
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields[1] != "FLOCK")
        return false;
    bool ok = false;
    pid = fields[4].toLongLong(&ok);
    file = fields[5];
    return ok;
}

// The key of the file open at `fd`, by the device of its mount as
// /proc/self/mountinfo shows it: the one the lock tables print. Where that
// cannot be read, stat's device, with the inode alone as the fallback.
std::optional<LockKey> keyOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    const QByteArray inode = QByteArray::number(quint64(st.st_ino));
    QByteArray mount;
    for (const QByteArray& line : readProc("/proc/self/fdinfo/" + QByteArray::number(fd), 4096).split('\n'))
        if (line.startsWith("mnt_id:"))
            mount = line.mid(7).trimmed();
    if (!mount.isEmpty()) {
        // "36 35 98:0 /mnt1 /mnt2 rw ...": the third field, in decimal.
        for (const QByteArray& line : readProc("/proc/self/mountinfo", qsizetype(4) << 20).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 3 || fields[0] != mount)
                continue;
            const QList<QByteArray> numbers = fields[2].split(':');
            bool majorOk = false;
            bool minorOk = false;
            const quint64 major = numbers.value(0).toULongLong(&majorOk);
            const quint64 minor = numbers.value(1).toULongLong(&minorOk);
            if (numbers.size() == 2 && majorOk && minorOk)
                return LockKey{deviceText(major, minor) + ':' + inode, {}};
        }
    }
    return LockKey{deviceText(::major(st.st_dev), ::minor(st.st_dev)) + ':' + inode, ':' + inode};
}

// Whether the descriptor table `folder` (a /proc fdinfo folder) holds a
// `flock` on `key`'s file; none when it cannot be read, or not in full
// within the bound. `empty` tells that it lists no descriptor.
std::optional<bool> tableHolds(const QByteArray& folder, const LockKey& key, bool& empty)
{
    empty = true;
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return std::nullopt;
    constexpr int kDescriptorLimit = 4096;
    std::optional<bool> holds = false;
    int seen = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        empty = false;
        if (++seen > kDescriptorLimit) {
            holds = std::nullopt;  // not seen in full: unknown, not "does not hold"
            break;
        }
        // "lock:\t1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF": only
        // the locks taken through this very descriptor's open file.
        for (const QByteArray& line : readProc(folder + '/' + entry->d_name, 4096).split('\n')) {
            qint64 taker = 0;
            QByteArray file;
            if (line.startsWith("lock:") && flockLine(line.mid(5), taker, file) && key.matches(file)) {
                holds = true;
                break;
            }
        }
        if (holds.value_or(false))
            break;
    }
    ::closedir(listing);
    return holds;
}

std::optional<bool> holdsWith(qint64 pid, const LockKey& key)
{
    const QByteArray base = "/proc/" + QByteArray::number(pid);
    bool empty = true;
    const std::optional<bool> leader = tableHolds(base + "/fdinfo", key, empty);
    if (!leader || *leader || !empty)
        return leader;
    // A leader that ended before its threads shows no descriptors; the
    // threads' tables still hold what the process holds.
    DIR* tasks = ::opendir((base + "/task").constData());
    if (!tasks)
        return std::nullopt;
    constexpr int kTaskLimit = 256;
    std::optional<bool> holds = false;
    int seen = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        bool ok = false;
        const qint64 task = QByteArray(entry->d_name).toLongLong(&ok);
        if (!ok || task == pid)
            continue;
        if (++seen > kTaskLimit) {
            holds = std::nullopt;
            break;
        }
        bool taskEmpty = true;
        const std::optional<bool> held = tableHolds(base + "/task/" + entry->d_name + "/fdinfo", key, taskEmpty);
        if (held.value_or(false)) {
            holds = true;
            break;
        }
        if (!held)
            holds = std::nullopt;
    }
    ::closedir(tasks);
    return holds;
}
} // namespace

QList<qint64> flockHolders(quint64 device, quint64 inode)
{
    // Bounded at a few MiB.
    const QByteArray table = readProc("/proc/locks", qsizetype(4) << 20);
    const QByteArray exact = deviceText(::major(device), ::minor(device)) + ':' + QByteArray::number(inode);
    const QByteArray inodeOnly = ':' + QByteArray::number(inode);
    QList<qint64> exactHolders;
    QList<qint64> inodeHolders;
    for (const QByteArray& line : table.split('\n')) {
        qint64 pid = 0;
        QByteArray file;
        if (!flockLine(line, pid, file) || pid <= 0)
            continue;
        if (file == exact)
            exactHolders << pid;
        else if (file.endsWith(inodeOnly))
            inodeHolders << pid;
    }
    return exactHolders.isEmpty() ? inodeHolders : exactHolders;
}

FlockHolders flockHolders(int fd)
{
    FlockHolders found;
    const std::optional<LockKey> key = keyOf(fd);
    if (!key)
        return found;
    if (!key->inodeOnly.isEmpty()) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            found.pids = flockHolders(quint64(st.st_dev), quint64(st.st_ino));
        return found;
    }
    for (const QByteArray& line : readProc("/proc/locks", qsizetype(4) << 20).split('\n')) {
        qint64 pid = 0;
        QByteArray file;
        if (!flockLine(line, pid, file) || file != key->exact)
            continue;
        if (pid > 0)
            found.pids << pid;
        else
            found.unseen = true;
    }
    return found;
}

std::optional<bool> holdsFlock(qint64 pid, int fd)
{
    const std::optional<LockKey> key = keyOf(fd);
    return key ? holdsWith(pid, *key) : std::nullopt;
}

QList<qint64> flockHoldersByDescriptor(int fd, qsizetype processLimit, int withinMilliseconds)
{
    QList<qint64> found;
    const std::optional<LockKey> key = keyOf(fd);
    DIR* listing = key ? ::opendir("/proc") : nullptr;
    if (!listing)
        return found;
    QElapsedTimer clock;
    clock.start();
    const qint64 self = ::getpid();
    qsizetype seen = 0;
    while (const dirent* entry = ::readdir(listing)) {
        bool ok = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == self)
            continue;
        if (++seen > processLimit || clock.hasExpired(withinMilliseconds))
            break;
        if (holdsWith(pid, *key).value_or(false))
            found << pid;
    }
    ::closedir(listing);
    return found;
}

QString commandName(qint64 pid)
{
    return QString::fromUtf8(readSmall(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

std::optional<quint64> startTime(qint64 pid)
{
    // Field 22 of /proc/PID/stat; the name in field 2 may hold spaces and ")".
    const QByteArray stat = readSmall(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields[19].toULongLong(&ok);
    return ok ? std::optional<quint64>(ticks) : std::nullopt;
}

std::optional<quint32> effectiveUser(qint64 pid)
{
    const std::optional<Users> ids = users(pid);
    return ids ? std::optional<quint32>(ids->effective) : std::nullopt;
}

std::optional<Users> users(qint64 pid)
{
    // "Uid:\treal\teffective\tsaved\tfs".
    const QByteArray status = readSmall(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        if (fields.size() != 4)
            return std::nullopt;
        quint32 ids[4] = {};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            ids[i] = fields[i].toUInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        return Users{ids[0], ids[1], ids[2], ids[3]};
    }
    return std::nullopt;
}

namespace {
std::optional<Executable> executableAt(const QByteArray& link)
{
    struct stat st {};
    if (::stat(link.constData(), &st) != 0)
        return std::nullopt;
    return Executable{quint64(st.st_dev), quint64(st.st_ino)};
}
} // namespace

std::optional<Executable> executable(qint64 pid)
{
    const QByteArray base = "/proc/" + QByteArray::number(pid);
    if (const std::optional<Executable> exe = executableAt(base + "/exe"))
        return exe;
    // A leader that ended before its threads: what a thread runs.
    DIR* tasks = ::opendir((base + "/task").constData());
    if (!tasks)
        return std::nullopt;
    std::optional<Executable> found;
    int seen = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        bool ok = false;
        const qint64 task = QByteArray(entry->d_name).toLongLong(&ok);
        if (!ok || task == pid)
            continue;
        if (++seen > 256)
            break;
        found = executableAt(base + "/task/" + entry->d_name + "/exe");
        if (found)
            break;
    }
    ::closedir(tasks);
    return found;
}

std::optional<Executable> ownExecutable() { return executableAt("/proc/self/exe"); }

} // namespace wg::ProcessTable
