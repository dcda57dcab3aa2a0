/*
 * Answers questions about processors, memory, clock and kernel through system calls and by parsing
 * kernel text files. Nothing is cached, so each query asks anew. The file readers share a path
 * prefix, kept under a lock and changed by setFileRoot(); queries through uname, sched_getaffinity
 * and sysconf do not look at it.
 */
#include "platform/SystemInfo.h"

#include <QFile>
#include <QMutex>

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace wg {

namespace {

QMutex g_rootLock;
QString g_root;

QByteArray readKernelFile(const char* path)
{
    // The root is copied so that the lock is not held while the file is read.
    QString root;
    {
        const QMutexLocker lock(&g_rootLock);
        root = g_root;
    }
    QFile file(root + QLatin1StringView(path));
    // Kernel files report a size of 0, so read until the end.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The value of one "Key:   12345 kB" line of /proc/meminfo, in bytes.
quint64 meminfoBytes(const QByteArray& key)
{
    const QByteArray text = readKernelFile("/proc/meminfo");
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != key)
            continue;
        // "   16384 kB" becomes the fields "16384" and "kB", which gives 16777216. Without a unit,
        // value(1) is empty and the number is taken as bytes.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = fields.value(0).toULongLong(&ok);
        if (!ok)
            return 0;
        const QByteArray unit = fields.value(1).toLower();
        if (unit == "kb")
            return value * 1024;
        if (unit == "mb")
            return value * 1024 * 1024;
        return value;
    }
    return 0;
}

utsname unameOf()
{
    utsname name{};
    if (::uname(&name) != 0)
        return utsname{};
    return name;
}

} // namespace

namespace SystemInfo {

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

int onlineProcessors()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

quint64 physicalMemory() { return meminfoBytes("MemTotal"); }

quint64 availableMemory() { return meminfoBytes("MemAvailable"); }

quint64 cpuFrequency()
{
    bool ok = false;
    // cpufreq counts in kHz, hence the factor 1000 below.
    const quint64 kHz =
        readKernelFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").trimmed().toULongLong(&ok);
    if (ok && kHz > 0)
        return kHz * 1000;
    for (const QByteArray& line : readKernelFile("/proc/cpuinfo").split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "cpu MHz")
            continue;
        // 2400.5 becomes 2400500000; adding 0.5 rounds to the nearest hertz, where the cast alone
        // would cut off.
        const double mhz = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok && mhz > 0)
            return static_cast<quint64>(mhz * 1e6 + 0.5);
    }
    return 0;
}

QString machine() { return QString::fromUtf8(unameOf().machine); }

QString kernelRelease() { return QString::fromUtf8(unameOf().release); }

// "x86_64", "aarch64" and "ppc64le" carry the digits; s390x does not and is asked for by name.
bool kernel64Bit()
{
    // A 32-bit program on a 64-bit kernel still sees the kernel's machine here.
    return machine().contains(u"64") || machine() == u"s390x";
}

void setFileRoot(const QString& root)
{
    const QMutexLocker lock(&g_rootLock);
    g_root = root;
}

} // namespace SystemInfo
} // namespace wg
