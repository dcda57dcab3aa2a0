#pragma once

#include "platform/Descriptor.h"

#include <QString>

#include <optional>

namespace wg {

// The journal of unfinished saves: what lets a file written in place survive
// a save that is killed, crashes or loses power part-way.
//
// Before the whole-file save writes a file in place it records here which
// file it is about to write and keeps a whole copy of the old content, both
// in "Save backups" in the user's data folder: a record "NAME.ID.unfinished"
// (four lines of text: a header, the file's path, its device and inode, the
// copy's name) and the copy "NAME.ID.bak", each written whole through
// FileReplace, the record first. Once the file is written, flushed and
// checked, the copy goes and then the record, so a record outliving its save
// means the file may be half old and half new. While a save runs it holds a
// lock (flock) on its record, taken before the record's name appears, so no
// other instance of the program takes a running save for an unfinished one.
//
// When the program next opens that file, or at its next start, the user is
// asked whether to put the copy back; yes restores it byte for byte, no keeps
// the file as it is, and either way the copy and record go. A record whose
// file no longer exists (or is another file now) is kept for `kKeepDays`,
// then removed with its copy; so is anything else left in the folder.
namespace SaveJournal {

// Days a copy is kept when its file is gone, counted from when it was made.
inline constexpr int kKeepDays = 30;

// One save in progress. Dropping it without `finish` (or a successful
// `restoreInto`) leaves the record and copy on disk, to be offered later.
class Entry {
public:
    Entry(Descriptor lock, QString record, QString copy)
        : m_lock(std::move(lock)), m_record(std::move(record)), m_copy(std::move(copy))
    {
    }
    Entry(Entry&&) noexcept = default;
    Entry& operator=(Entry&&) noexcept = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    [[nodiscard]] const QString& copyPath() const { return m_copy; }
    // Puts the copy back over `file` (open for writing, the file this entry
    // was made for), byte for byte and synced, then removes copy and record.
    // 0, or the errno of the failing call (the copy and record then stay).
    [[nodiscard]] int restoreInto(int file);
    // The file is whole: the copy goes, then the record.
    void finish();

private:
    Descriptor m_lock;  ///< the record, locked while the save runs
    QString m_record;
    QString m_copy;
};

struct Started {
    std::optional<Entry> entry;
    QString problem;  ///< why nothing was started, to follow "but " in a message
};

// Records the save of `target` (an absolute path with links resolved) and
// copies its old content. Nothing is written to `target`.
[[nodiscard]] Started begin(const QString& target);

// Offers the copy of an unfinished save of `file`, if there is one, through
// the dialog service. A copy that cannot be put back is kept, and the user
// is told why and where it is.
void offerUnfinished(const QString& file);
// The same for every unfinished save, at start-up; also removes what is kept
// for files that are gone (after `kKeepDays`) and what no record names.
void offerAllUnfinished();

} // namespace SaveJournal
} // namespace wg
