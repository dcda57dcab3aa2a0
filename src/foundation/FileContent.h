#pragma once

#include "platform/FileIdentity.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace wg {

// A file that a document reads lazily, as the document knows it: the identity
// it read or last saved the file with, and a SHA-256 digest of its bytes.
//
// A look at the file (one stat) decides in the usual case: another device,
// inode, size or modification time means other bytes, the same identity the
// same bytes. When only the change time moved, the bytes decide: a change of
// metadata alone (a mode set to what it was, a hard link a backup makes, an
// extended attribute, an access time put back, a rename away and back) moves
// it, and so does a rewrite whose times were put back ("cp -p", "touch -r").
// The file is then digested once, and when it still holds the known bytes the
// new change time is accepted, so every later look costs one stat again; when
// it does not, the file counts as changed from then on. A look never digests
// more than once per change time it meets.
//
// The digest of the known bytes is taken when the file becomes known, read in
// 1 MiB slices: at once for a small file (up to 4 MiB: some 3 ms), else on a
// worker thread, so that opening a document waits for no hashing (a talk
// table of 30 MB would wait some 20 ms, a large archive far longer). Data
// files that an index browses (BIFs, so that listing one reads no data file
// whole) share one worker, one file at a time; the documents the user opens
// (archives, talk tables) have a worker of their own, so theirs never waits
// behind a whole game's data files. A look that needs a digest still waiting
// takes it itself. A file whose identity moved before or while its digest was
// taken has none, and any later change time counts as a change, as before
// this check existed: for a file digested on a worker, a change of its
// metadata alone in the moment after it became known may still be refused,
// never a change of its bytes accepted.
//
// Copies share one state; every member may be called from any thread.
class FileContent {
public:
    enum class Digest {
        Now,           ///< in the constructor
        InBackground,  ///< on the data files' worker
        NowIfSmall,    ///< in the constructor up to kDigestNowLimit bytes, else on the documents' worker
    };
    static constexpr qint64 kDigestNowLimit = qint64(4) << 20;

    FileContent() = default;  ///< knows no file: isKnown() is false
    FileContent(const QString& path, const FileIdentity& identity, Digest when);

    [[nodiscard]] bool isKnown() const { return m_state != nullptr; }
    // The identity the file is known by now: as read or saved, or the last
    // change time accepted since; none when no file is known.
    [[nodiscard]] std::optional<FileIdentity> identity() const;
    // True when `now`, an identity just read of the file at `path` (through
    // the path or a descriptor of it), may hold other bytes than the known
    // ones: none (the file is gone) or no file known counts as other bytes.
    [[nodiscard]] bool differs(const QString& path, const std::optional<FileIdentity>& now) const;

    // The known bytes under the identity the file has now, after a write that
    // put them back byte for byte (a failed save's old content): the digest
    // is kept, the file not read again. Without a digest yet, the file is
    // digested anew as NowIfSmall.
    [[nodiscard]] FileContent sameBytesAs(const FileIdentity& now) const;

    // Waits until the digest of the known bytes is taken (taking it here if
    // the worker has not come to it); false when there is none.
    [[nodiscard]] bool hasDigest() const;

    // How many times this process has read a file whole to confirm a change
    // of its change time: for tests that count the cost of the checks.
    [[nodiscard]] static quint64 confirmCount();

private:
    struct State;
    // Waits (the lock held by the caller) for the known bytes' digest.
    [[nodiscard]] static bool waitForKnown(State& s, std::unique_lock<std::mutex>& lock);

    std::shared_ptr<State> m_state;
};

} // namespace wg
