#pragma once

#include "foundation/FileContent.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace wg::test {

// While it lives, files that become known are not watched for writes, as on
// a network share or past the system's watch limit: their digests decide.
struct UnwatchedFiles {
    UnwatchedFiles() { FileContent::setWatching(false); }
    ~UnwatchedFiles() { FileContent::setWatching(true); }
    UnwatchedFiles(const UnwatchedFiles&) = delete;
    UnwatchedFiles& operator=(const UnwatchedFiles&) = delete;
};

// True when a file at `path` is watched where it lies (a local file system):
// tests of the watch skip where it is not.
[[nodiscard]] inline bool watchedWhereItLies(const QString& path)
{
    const std::optional<FileIdentity> identity = identityOf(path);
    return identity && FileContent(path, *identity, FileContent::Digest::InBackground).isWatched();
}

// While it lives, the process has no inotify instance, as when other
// programs hold every one the system allows: every watch set before is lost,
// and files that become known are not watched. Once it ends, the next look
// that wants a watch asks again.
struct NoWatchInstances {
    NoWatchInstances() { FileContent::setInstancesRefused(true); }
    ~NoWatchInstances() { FileContent::setInstancesRefused(false); }
    NoWatchInstances(const NoWatchInstances&) = delete;
    NoWatchInstances& operator=(const NoWatchInstances&) = delete;
};

// Overflows the process's inotify queue for real, so that every watch loses
// its events: writes to two files of its own in `folder`, watched, in turn
// (one after another on the same file would be merged into one event), one
// more than the queue holds. False when that could not be done.
[[nodiscard]] inline bool overflowWatchQueue(const QString& folder)
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (!limit.open(QIODevice::ReadOnly))
        return false;
    const qint64 queued = limit.readAll().trimmed().toLongLong();
    if (queued <= 0)
        return false;
    QString paths[2];
    int fds[2] = {-1, -1};
    std::optional<FileContent> busy[2];
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        paths[i] = folder + QStringLiteral("/queue-filler%1.bin").arg(i);
        QFile file(paths[i]);
        ok = ok && file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1;
        file.close();
        const std::optional<FileIdentity> identity = identityOf(paths[i]);
        ok = ok && identity;
        if (ok)
            busy[i].emplace(paths[i], *identity, FileContent::Digest::Now);
        ok = ok && busy[i]->isWatched();
        fds[i] = ok ? ::open(QFile::encodeName(paths[i]).constData(), O_WRONLY | O_CLOEXEC) : -1;
        ok = ok && fds[i] >= 0;
    }
    for (qint64 i = 0; ok && i <= queued + 2; ++i)
        ok = ::pwrite(fds[i % 2], "x", 1, 0) == 1;
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            ::close(fds[i]);
        busy[i].reset();
        QFile::remove(paths[i]);
    }
    return ok;
}

// Holds the digest worker as it starts on a file whose path holds `part`,
// until let go of (or the gate ends): a test then changes the file at a
// known moment between its becoming known and its digest. The hook is taken
// off as the gate ends.
class DigestGate {
public:
    explicit DigestGate(const QString& part) : m_shared(std::make_shared<Shared>())
    {
        FileContent::setDigestStartHook([shared = m_shared, part](const QString& path) {
            if (!path.contains(part))
                return;
            std::unique_lock lock(shared->mutex);
            shared->started = true;
            shared->changed.notify_all();
            shared->changed.wait(lock, [&] { return shared->released; });
        });
    }
    ~DigestGate()
    {
        letGo();
        FileContent::setDigestStartHook({});
    }
    DigestGate(const DigestGate&) = delete;
    DigestGate& operator=(const DigestGate&) = delete;

    // Waits until a digest is held at the gate.
    [[nodiscard]] bool waitUntilHeld()
    {
        std::unique_lock lock(m_shared->mutex);
        return m_shared->changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_shared->started; });
    }
    void letGo()
    {
        {
            const std::lock_guard lock(m_shared->mutex);
            m_shared->released = true;
        }
        m_shared->changed.notify_all();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool released = false;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace wg::test
