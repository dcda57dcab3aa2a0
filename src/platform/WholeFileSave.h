#pragma once

#include "platform/FileIdentity.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace wg {

// The one way the program saves a file the user keeps: the new content is
// written whole into a temporary file beside the target, flushed and checked,
// synced to the disk, and only then renamed over the target (FileReplace). A
// full disk, a write error or a writer that gives up leaves the old file byte
// for byte and is reported with its reason; nothing is ever truncated first.
//
// The writer gets a buffered device: many small writes cost one system call
// per buffer, and the whole save one sync. The device can seek (writers that
// fill in a header last). Links in the path are followed as the user sees
// them, so a saved link keeps pointing at the file it named.
//
// A file the user may write but not replace (its folder takes no new file, or
// a new file could not keep its owner or group) is written in place, as
// editors do: the save is first recorded in the journal of unfinished saves
// with a whole copy of the file ("Save backups" in the user's data folder,
// SaveJournal). The writer then fills a new file in the journal, so it may
// read the file it saves (an archive copies its entries from it) and a writer
// that fails or throws leaves the file untouched; only that new content, made
// whole and synced, is copied into the file. A failed copy puts the old
// content back (the Result then tells the file's identity as it is now, so a
// document that read it can save it again), and the journal's files go once
// the file is written and synced. A save cut off part-way leaves them, and the copy is offered when
// the file is next opened while the file is as that save can have left it. A
// save that finishes, by either route, retires every older record of its
// file. A file the user may not write is refused; the privileged route is the
// caller's.
namespace WholeFileSave {

struct Result {
    bool ok = false;
    QString message;                       ///< what failed and why, for the user; empty on success
    std::optional<FileIdentity> identity;  ///< the file as written, on success
    /// After a failed in-place write whose old content was put back byte for
    /// byte: the file as it was before the save, and as it is now (the same
    /// bytes, but written, so with other times).
    struct PutBack {
        FileIdentity before;
        FileIdentity after;
    };
    std::optional<PutBack> putBack{};
    explicit operator bool() const { return ok; }

    // The identity a reader of the file holds after this failed save, given
    // the one it held: the file as it is now when the old content was put
    // back over the very file it held; otherwise `held` itself.
    [[nodiscard]] std::optional<FileIdentity> heldAfterFailure(const std::optional<FileIdentity>& held) const
    {
        return putBack && held == putBack->before ? std::optional<FileIdentity>(putBack->after) : held;
    }
};

enum class Access {
    KeepOrUmask,  ///< a replaced file keeps its mode; a new one gets 0666 less the umask
    OwnerOnly,    ///< 0600 whatever the old file had (private caches)
};

// Writes the content into `out`. Returns an empty text on success, otherwise
// what went wrong; the save is then abandoned (and reported with the system's
// reason when a write failed). An exception from the writer
// abandons it too and passes on.
using Writer = std::function<QString(QIODevice& out)>;

[[nodiscard]] Result save(const QString& path, const Writer& write, Access access = Access::KeepOrUmask);
[[nodiscard]] Result save(const QString& path, QByteArrayView bytes, Access access = Access::KeepOrUmask);

// `from` copied to the name `to` while it is free, through the checked read,
// no more open than `from` (a copy of a private file stays private): its
// group where this user may give it, its access ACL and extended attributes
// as the replace keeps them, and its mode bits, less the group's and others'
// rights when the group or the ACL cannot be kept. The bytes are written and
// synced beside `to` under a hidden temporary name (made owner-only, its
// name cut to fit), which then takes `to` only if nothing has it. Empty on
// success, else why, with nothing left beside `to`; `taken` tells that `to`
// was there first (held by anything: the caller judges what). The one copy
// routine of settings moves and backups.
[[nodiscard]] QString copyToFreeName(const QString& from, const QString& to, bool& taken);

} // namespace WholeFileSave
} // namespace wg
