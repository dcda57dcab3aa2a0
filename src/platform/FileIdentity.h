#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;

namespace wg {

// What tells a file on disk from another one or from itself after a change:
// device, inode, size, modification time and change time (to the nanosecond).
// A document that reads its file lazily keeps the identity it opened and
// saved, and refuses to go on when the file may no longer hold its bytes (see
// FileContent). The change time is the system's own: a program that rewrites
// a file and puts its modification time back ("cp -p", "touch -r") cannot set
// it, so a same-size rewrite is still told apart.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// True when `a` and `b` differ where only other bytes or another file move
// the identity: device, inode, size or modification time. The change time
// moves with metadata alone as well (mode, links, attributes, access time, a
// rename), so a difference there says nothing about the bytes by itself.
[[nodiscard]] bool differsBeyondChangeTime(const FileIdentity& a, const FileIdentity& b);

// The identity in a file status the caller read itself; counted nowhere.
[[nodiscard]] FileIdentity identityFromStat(const struct stat& info);

// The identity of an open descriptor or of the file a path names (links
// followed); none when it cannot be read.
[[nodiscard]] std::optional<FileIdentity> identityOf(int descriptor);
[[nodiscard]] std::optional<FileIdentity> identityOf(const QString& path);
// How many identities (one file-status call each) this process has read so
// far: for tests and benchmarks that count how often a file is checked.
[[nodiscard]] quint64 identityReadCount();

} // namespace wg
