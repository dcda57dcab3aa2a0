#pragma once

#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

namespace wg {

// Copies for the merge and compare tools: a file or a folder tree copied into
// a folder under its own name, replacing an item of that name there. A file
// is written beside its target first, synced, and renamed over it, so an
// earlier copy stays whole until the new one is complete. Links inside a
// copied tree are copied as links, never followed; a source that is no
// regular file (a pipe) is refused, never waited on.
//
// And the installers' placing of an item in a game's folder (installOver):
// the new item is made whole beside the old one on that disk and only then
// put in its place.
namespace FileCopy {

// What a copy left undone. Marked so that no caller can drop it unread.
struct [[nodiscard]] Result {
    QStringList failures;  ///< one line per file not copied: ""NAME" could not be copied into FOLDER: REASON"
    int error = 0;         ///< the system's error number of the first failure, when it gave one
    qsizetype unreadableNames = 0;  ///< how many failures are names that are no text, passed over
    // The disk took no more (full, over quota or over the file-size limit):
    // every later copy onto it would fail the same way.
    [[nodiscard]] bool diskFull() const;
    // Every failure is a name that is no text: what else the copy met was
    // copied, and the caller may go on.
    [[nodiscard]] bool onlyUnreadableNames() const;
    explicit operator bool() const { return failures.isEmpty(); }
};

// The system's error number says the disk takes no more (full, over quota or
// over the file-size limit).
[[nodiscard]] bool isDiskFullError(int error);

// Complete when no failure is listed. No source, a missing source, a missing
// folder or a name that is no plain file name copies nothing and is a failure
// that says so.
// The item itself, when it is a link: copied as a link, or (for a walk that
// follows links, as the merge's) as the file it names, under its own name.
enum class TopLink { Copied, FollowedToAFile };
Result copyInto(const FolderItem& item, const FolderItem& folder, TopLink link = TopLink::Copied);

// Puts `source` (a file or a folder tree, taken: moved when it lies on the
// target's disk, else copied there and then removed) at `target`, replacing
// what is there. The new item is first made whole beside the target under a
// hidden temporary name, then renamed over it in one step (a folder, or an
// item of another kind, is exchanged with it), and the old item is removed
// only after. Empty on success; otherwise why, with `target` as it was and
// nothing of the new item left beside it. An item holding a name that is no
// text, a folder that cannot be listed or folders nested deeper than 64 is
// refused, each named by its path below the item (the first ten, and how
// many more).
[[nodiscard]] QString installOver(const FolderItem& source, const FolderItem& target);

} // namespace FileCopy
} // namespace wg
