#pragma once

#include "platform/FileIdentity.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wg {

// A file that a document reads lazily, as the document knows it: the identity
// it read or last saved the file with, and whether its bytes were written
// since.
//
// A look at the file (one stat) decides in the usual case: another device,
// inode, size or modification time means other bytes, the same identity the
// same bytes. When only the change time moved, it may be a change of metadata
// alone (a mode set to what it was, a hard link a backup makes, an extended
// attribute, an access time put back, a rename away and back) or a rewrite
// whose times were put back ("cp -p", "touch -r").
//
// The file is watched (inotify, on its inode) from the moment it becomes
// known, on every file system but those that other machines or servers write
// to as well (network shares, cluster and network FUSE file systems). Where
// the file has a digest of its known bytes, a change time that moved alone is
// still confirmed against it: writes through a shared mapping raise no event.
// For a watched file without one (a large one), a change time that moved with
// no write seen since (a change of its bytes, its size or its allocation; a file opened for
// writing and closed wrote nothing by that alone) is a change of metadata
// alone, whenever it came, and costs no read; a write seen is a change. The
// watch answers for the writes of every process and every name of the inode,
// except through a shared mapping or native asynchronous I/O (io_submit);
// where it cannot (a network share, the system's watch limit reached), the
// file's digest decides alone. A watch lost (its events dropped, its file
// system unmounted), or not set for want of an inotify instance or a watch
// from the system, is set again by the next look that finds the identity
// unchanged (or a change time confirmed by the digest), whatever kind of
// file it is; a digest not yet begun is then not taken.
//
// The SHA-256 digest of the known bytes is taken, read in 1 MiB slices, at
// once for a small file (up to 4 MiB: some 3 ms); a larger one is digested in
// the background only when it is not watched: documents the user opens each
// at once on a thread of their own, data files that an index browses (BIFs)
// one at a time on one low-priority worker, so that listing a game's index
// reads no data file whole. A look that needs a digest still waiting takes it
// itself. An unwatched file whose identity moved before or while its digest
// was taken has none, and a later change time counts as a change
// (uncheckedChange() then says why). The workers stop with the application
// and at exit, before the crypto library's own exit handlers.
//
// Copies share one state; every member may be called from any thread.
class FileContent {
public:
    enum class Digest {
        Now,           ///< in the constructor
        InBackground,  ///< on the data files' worker, when unwatched
        NowIfSmall,    ///< in the constructor up to kDigestNowLimit bytes, else when unwatched on a thread of its own
    };
    static constexpr qint64 kDigestNowLimit = qint64(4) << 20;

    FileContent() = default;  ///< knows no file: isKnown() is false
    FileContent(const QString& path, const FileIdentity& identity, Digest when);
    // The file at `path` as it is now: watched first, then known by the
    // identity it has once watched, so that no change falls between the two.
    // Knows no file when there is none.
    [[nodiscard]] static FileContent ofFileNow(const QString& path, Digest when);
    // The same for the file at `path` open as `descriptor`, before its bytes
    // are read from it.
    [[nodiscard]] static FileContent ofOpenFile(const QString& path, int descriptor, Digest when);

    [[nodiscard]] bool isKnown() const { return m_state != nullptr; }
    // The identity the file is known by now: as read or saved, or the last
    // change time accepted since; none when no file is known.
    [[nodiscard]] std::optional<FileIdentity> identity() const;
    // True when `now`, an identity just read of the file at `path` (through
    // the path or a descriptor of it), may hold other bytes than the known
    // ones: none (the file is gone) or no file known counts as other bytes.
    [[nodiscard]] bool differs(const QString& path, const std::optional<FileIdentity>& now) const;

    // The known bytes under the identity the file has now, after a write that
    // put them back byte for byte (a failed save's old content): the file is
    // watched anew from now, the digest kept, the file not read again.
    // Without a digest yet, the file is digested anew as NowIfSmall.
    [[nodiscard]] FileContent sameBytesAs(const FileIdentity& now) const;

    // True once a change of the file's metadata alone can be told from a
    // change of its bytes: at once while the file is watched, else once the
    // digest of the known bytes is taken (taking it here if the worker has
    // not come to it); false when it never can.
    [[nodiscard]] bool isSettled() const;
    // True while the file is watched for writes.
    [[nodiscard]] bool isWatched() const;

    // True when differs() counted the file as changed only because its change
    // time moved before its bytes could be checked (an unwatched file, its
    // attributes changed before its digest was taken).
    [[nodiscard]] bool uncheckedChange() const;
    // "changed on disk", with the reason when the change is unchecked: the
    // words of every refusal a change of the file makes.
    [[nodiscard]] QString changedOnDiskText() const;

    // How many times this process has read a file whole to confirm a change
    // of its change time: for tests that count the cost of the checks.
    [[nodiscard]] static quint64 confirmCount();
    // How many bytes every digest of this process has read so far.
    [[nodiscard]] static quint64 digestedBytes();

    // Whether a watch sees every write to a file on a file system of this
    // type (statfs's f_type), backed by a local block device or not.
    [[nodiscard]] static bool watchSeesEveryWriteOn(quint64 fileSystemType, bool onBlockDevice);

    // Test seams. Off: no file is watched from then on, as on a network share.
    static void setWatching(bool on);
    // On: the process's inotify instance is closed (every watch it held is
    // lost) and none is had, as when other programs hold every instance the
    // system allows; off: the next look that wants one asks again.
    static void setInstancesRefused(bool refused);
    // Called on a worker as it starts a background digest, with the path.
    static void setDigestStartHook(std::function<void(const QString& path)> hook);

private:
    struct State;
    // Waits (the lock held by the caller) for the known bytes' digest.
    [[nodiscard]] static bool waitForKnown(State& s, std::unique_lock<std::mutex>& lock);

    void start(Digest when, const std::optional<QByteArray>& digest);
    void settleFrom(Digest when, const std::optional<QByteArray>& digest);

    std::shared_ptr<State> m_state;
};

} // namespace wg
