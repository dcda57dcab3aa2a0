#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

QList<qint64> flockHolders(quint64 device, quint64 inode)
{
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF"; a waiter's line has "->" after the number.
    // Read whole with read(2): /proc shows the file as empty, so a size or an
    // end test would read nothing. Bounded at a few MiB.
    QByteArray table;
    {
        const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        char buffer[65536];
        while (table.size() < (qsizetype(4) << 20)) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            table.append(buffer, n);
        }
        ::close(fd);
    }
    const QByteArray exact = QByteArray::number(::major(device), 16).rightJustified(2, '0') + ':' +
                             QByteArray::number(::minor(device), 16).rightJustified(2, '0') + ':' +
                             QByteArray::number(inode);
    const QByteArray inodeOnly = ':' + QByteArray::number(inode);
    QList<qint64> exactHolders;
    QList<qint64> inodeHolders;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK")
            continue;
        bool ok = false;
        const qint64 pid = fields[4].toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        if (fields[5] == exact)
            exactHolders << pid;
        else if (fields[5].endsWith(inodeOnly))
            inodeHolders << pid;
    }
    return exactHolders.isEmpty() ? inodeHolders : exactHolders;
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
    // "Uid:\treal\teffective\tsaved\tfs".
    const QByteArray status = readSmall(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const quint32 uid = fields.value(1).toUInt(&ok);
        return ok ? std::optional<quint32>(uid) : std::nullopt;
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
    return executableAt("/proc/" + QByteArray::number(pid) + "/exe");
}

std::optional<Executable> ownExecutable() { return executableAt("/proc/self/exe"); }

} // namespace wg::ProcessTable
