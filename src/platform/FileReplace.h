#pragma once

#include "platform/FileIdentity.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace wg {

// Replacing a file whole so that a reader, a crash or a full disk only ever
// leaves the old file or the new one: the new content goes into a temporary
// file created beside the target, is flushed to the disk, gets the target's
// owner, group, mode and access rights, and is renamed over the target.
//
// A user saving a file that others own (a group's shared install) cannot
// give the new file its owner or group; a new file owned by the saving user
// would lock out an owner who is not in the file's group. Such a replace, and
// one where no file can be made beside the target, is refused with
// `inPlaceNeeded`, and the caller may write the target in place instead,
// keeping owner, group, mode and links (WholeFileSave does, after a backup).
//
// The target's folder is reached from "/" one component at a time, by
// handle, and no component may be a link, so a folder the user swaps for a
// link while the replace runs (with administrator rights) is refused rather
// than followed. The target itself must be a regular file or absent.
//
// The new file also gets the old one's access ACL, user.* extended
// attributes and the security.* ones this process may set.
//
// Only when the rename is impossible (EXDEV or EBUSY: a bind-mounted file) or
// would split a file with more than one hard link, and the caller says a
// backup of the old file exists, is the content written into the file in
// place.
namespace FileReplace {

enum class InPlace { Refused, AllowedBackupExists };

// The mode of the new file. A replaced file keeps its own mode unless the
// content is private; a file that did not exist is readable by all (system
// files) or gets what the umask leaves of 0666 (the user's documents).
enum class Access { KeepOrReadableByAll, KeepOrUmask, OwnerOnly };

struct Result {
    bool ok = false;
    int error = 0;      ///< the errno of the failing call or write; 0 on success, for a refused input or a writer's own refusal
    QString message;    ///< what failed, for the user; empty on success
    std::optional<FileIdentity> identity;  ///< the file as written, on success
    /// Refused only because no file could be made beside the existing target,
    /// or the target's owner or group could not be given to the new one; the target
    /// itself is untouched and may still be writable in place.
    bool inPlaceNeeded = false;
    [[nodiscard]] bool permissionDenied() const;
};

// Writes the new content into the open temporary file (the device is that
// file itself, a QFileDevice, whose writes are never short: a write takes
// all its bytes or fails with the system's reason). Returns an empty text
// on success, otherwise what went wrong (the temporary file is then removed,
// as it is when the writer throws; the exception passes on).
using Writer = std::function<QString(QIODevice& out)>;

// `path` must be an absolute, clean path (no "." or ".." components).
[[nodiscard]] Result replace(const QString& path, const Writer& write, InPlace inPlace,
                             Access access = Access::KeepOrReadableByAll);
[[nodiscard]] Result replace(const QString& path, QByteArrayView bytes, InPlace inPlace,
                             Access access = Access::KeepOrReadableByAll);

// The path a caller hands to `replace`: links in the folders and in the
// target resolved as this user sees them now, so the replace itself needs
// to follow none.
[[nodiscard]] QString resolvedTarget(const QString& path);

// The extended attributes of the open file `from` onto the open file `to`:
// the access ACL, user.* attributes, and security.* ones where this process
// may set them (the replace's own, shared with the copies that keep a file).
// 0, or the errno of an attribute that had to be kept and could not be.
[[nodiscard]] int copyAttributes(int from, int to);

} // namespace FileReplace
} // namespace wg
