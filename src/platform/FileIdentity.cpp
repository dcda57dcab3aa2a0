/*
 * Both identityOf overloads fill a stat, by descriptor or by path, and hand it to
 * identityFromStat, so identities read either way can be compared with each other; a failed read
 * gives nullopt.
 */
#include "platform/FileIdentity.h"

#include <QFile>

#include <atomic>

#include <sys/stat.h>

namespace wg {

namespace {
// Relaxed order is enough: the count guards no other data.
std::atomic<quint64> g_identityReads{0};
} // namespace

FileIdentity identityFromStat(const struct stat& info)
{
    FileIdentity id;
    id.device = quint64(info.st_dev);
    id.inode = quint64(info.st_ino);
    id.size = qint64(info.st_size);
    id.modifiedSeconds = qint64(info.st_mtim.tv_sec);
    id.modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    id.changedSeconds = qint64(info.st_ctim.tv_sec);
    id.changedNanoseconds = qint64(info.st_ctim.tv_nsec);
    return id;
}

bool differsBeyondChangeTime(const FileIdentity& a, const FileIdentity& b)
{
    // After a chmod alone, operator== reports a change and this does not.
    return a.device != b.device || a.inode != b.inode || a.size != b.size || a.modifiedSeconds != b.modifiedSeconds
        || a.modifiedNanoseconds != b.modifiedNanoseconds;
}

std::optional<FileIdentity> identityOf(int descriptor)
{
    g_identityReads.fetch_add(1, std::memory_order_relaxed);
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return identityFromStat(info);
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    g_identityReads.fetch_add(1, std::memory_order_relaxed);
    struct stat info {};
    // The encoded name is a temporary that lives until stat returns, so its pointer stays valid.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return identityFromStat(info);
}

quint64 identityReadCount() { return g_identityReads.load(std::memory_order_relaxed); }

} // namespace wg
