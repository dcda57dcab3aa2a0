#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sched.h>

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

} // namespace wg::ProcessTable
