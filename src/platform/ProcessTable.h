#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace wg {

// One running process as /proc shows it.
struct ProcessEntry {
    qint64 pid = 0;
    QString commandName;     ///< the kernel's short name (at most 15 characters)
    QString executablePath;  ///< the executable's path; empty when not readable
    QString firstArgument;   ///< argv[0] as the process was started
};

// The machine's processes and their processor affinity, through /proc and
// sched_setaffinity. Any thread.
namespace ProcessTable {
// Every process whose /proc entry can be read, in /proc's order.
[[nodiscard]] QList<ProcessEntry> list();
// Sets the processors the process may run on (bit n: processor n). False when
// the kernel refuses (no such process, not ours, no usable processor in the mask).
[[nodiscard]] bool setAffinity(qint64 pid, quint64 mask);
// The process's current mask of the first 64 processors.
[[nodiscard]] std::optional<quint64> affinity(qint64 pid);
// The processes holding a `flock` lock on the file of this device and inode,
// as /proc/locks names them (waiting ones left out); a lock taken through
// an open file description shared with another process names the one that
// took it. The inode alone decides where the device numbers differ (a file
// system whose subvolumes stat shows as devices of their own).
[[nodiscard]] QList<qint64> flockHolders(quint64 device, quint64 inode);
// The same for the file open at `fd`, named by the device the kernel's lock
// tables use (its mount's, which a file system with subvolumes does not show
// in stat), so no other file is taken for it. `unseen` tells that a holder
// shows as no process: one of another process namespace.
struct FlockHolders {
    QList<qint64> pids;
    bool unseen = false;
};
[[nodiscard]] FlockHolders flockHolders(int fd);
// Whether the process holds a `flock` on the file open at `fd` through a
// descriptor of its own (its /proc fdinfo, or its threads' where a leader
// that ended before them shows none); none when its descriptors cannot be
// read in full (gone, another user's to a process without rights, more than
// 4096 of them): unknown, never "does not hold".
[[nodiscard]] std::optional<bool> holdsFlock(qint64 pid, int fd);
// The processes, this one left out, that hold a `flock` on the file open at
// `fd` through a descriptor of their own, as far as their descriptors can be
// read: found where /proc/locks names none that still holds it (its taker
// gone, the lock left to a child). At most `processLimit` processes and 4096
// descriptors each are looked at, and none once `within` has passed.
[[nodiscard]] QList<qint64> flockHoldersByDescriptor(int fd, qsizetype processLimit, int withinMilliseconds);
// The kernel's short name of a process; empty when it is gone.
[[nodiscard]] QString commandName(qint64 pid);
// When the process started, in clock ticks since boot; none when it is gone.
// With the process id it names one process, whatever reused the id later.
[[nodiscard]] std::optional<quint64> startTime(qint64 pid);
// The effective user of a process; none when it is gone or hidden.
[[nodiscard]] std::optional<quint32> effectiveUser(qint64 pid);
// Every user of a process: real, effective, saved and file-system; none when
// it is gone or hidden. A set-user program a user started is root's only in
// its effective (and saved) user.
struct Users {
    quint32 real = 0;
    quint32 effective = 0;
    quint32 saved = 0;
    quint32 fileSystem = 0;
    // The first that is not root's (the real one first), or 0 when all are root's.
    [[nodiscard]] quint32 notRoot() const { return real != 0 ? real : effective != 0 ? effective : saved != 0 ? saved : fileSystem; }
};
[[nodiscard]] std::optional<Users> users(qint64 pid);
// The device and inode of the file a process runs (its /proc exe, followed);
// none when it is gone or this process may not look (another user's).
struct Executable {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Executable&) const = default;
};
[[nodiscard]] std::optional<Executable> executable(qint64 pid);
// The same for this process.
[[nodiscard]] std::optional<Executable> ownExecutable();
} // namespace ProcessTable

} // namespace wg
