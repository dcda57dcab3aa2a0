#pragma once

#include "platform/Descriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileReplace.h"

#include <QString>

#include <functional>
#include <optional>

namespace wg {

// The journal of unfinished saves: what lets a file written in place survive
// a save that is killed, crashes or loses power part-way.
//
// Before the whole-file save writes a file in place it records here which
// file it is about to write and keeps a whole copy of the old content, both
// in "Save backups" in the user's data folder: a record "NAME.ID.unfinished"
// (five lines of text: a header, the file's path, its device and inode, the
// copy's name, the new content's name) and the copy "NAME.ID.bak", each
// written whole through FileReplace, the record first. NAME is the file's
// name cut to at most `kNameBytes` bytes, so any file name fits. The new
// content is then made whole in "NAME.ID.new" before the first byte of the
// file is written, so a writer that copies from the file it saves reads it as
// it was, and only then copied into the file. Once the file is written,
// flushed and checked, the copy goes, then the new content, then the record,
// so a record outliving its save means the file may be half old and half new.
// While a save runs it holds a lock (flock) on its record, taken before the
// record's name appears, so no other instance of the program takes a running
// save for an unfinished one. A save of a file that finishes, by either
// route, retires every record of that file no running save holds.
//
// When the program next opens that file, or at its next start, the user is
// asked whether to put the copy back, but only while the file its path names
// is as the cut-off save can have left it: each 4 KiB page of it the new
// content up to some byte and the old after it (a kill stops the copy at one
// byte, a lost power keeps any set of pages), its size between the old and
// the new. The bytes decide, not the recorded device and inode: a disk that
// comes back under another device number brings the same file. Yes restores
// the copy byte for byte, no keeps the file, and either way the copy and
// record go. A record the folder cannot lose (a disk the system made
// read-only) is asked about once a run, and the user told with the answer
// that the question comes back at the next start and what to do. A file written since (the recorded file, written by another
// program, an editor, a copy of this program) is not offered a repair: the
// copy is moved to "Kept" in that folder and the user told where it is. A
// record whose file is missing (or another file) is kept for `kKeepDays`, as
// its disk may come back; then its copy is moved to "Kept" and the user told
// where. Files no record names (an earlier version's copies) are moved to
// "Kept" and named once (the records are listed again first, so a save that
// began while the folder was listed keeps its files); only a replace's own
// temporary files (".*.tmp") left by a killed save go after `kKeepDays`.
// Nothing in "Kept" is ever removed.
//
// The journal's folder is reached with its links resolved, as a save
// resolves its target, so a data folder linked to another disk works; a
// failure to write there names the folder and the reason, and for a full
// disk says that an in-place save needs room there.
namespace SaveJournal {

// Days a copy is kept when its file is gone, counted from when it was made.
inline constexpr int kKeepDays = 30;
// The most bytes of the file's name that the journal's own names keep.
inline constexpr int kNameBytes = 100;

// One save in progress. Dropping it without `finish` (or a successful
// `restoreInto`) leaves the record and copy on disk, to be offered later.
class Entry {
public:
    Entry(Descriptor lock, QString record, QString copy, QString fresh, std::optional<FileIdentity> copiedFrom)
        : m_lock(std::move(lock)), m_record(std::move(record)), m_copy(std::move(copy)), m_new(std::move(fresh)),
          m_copiedFrom(copiedFrom)
    {
    }
    Entry(Entry&&) noexcept = default;
    Entry& operator=(Entry&&) noexcept = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    [[nodiscard]] const QString& copyPath() const { return m_copy; }
    // The file's identity while its copy was made, when nothing wrote it
    // meanwhile: a reader that held it holds the copy's bytes.
    [[nodiscard]] const std::optional<FileIdentity>& copiedFrom() const { return m_copiedFrom; }
    // Makes the new content whole, synced, in the journal (FileReplace into
    // the new content's name); the file itself is not touched. A failure of
    // the journal's own file says so, with the journal's folder.
    [[nodiscard]] FileReplace::Result stage(const FileReplace::Writer& write);
    // Copies the staged new content over `file` (open for writing, the file
    // this entry was made for) from its start, cuts it after it and syncs it.
    // 0, or the errno of the failing call.
    [[nodiscard]] int writeInto(int file);
    // Puts the copy back over `file` (open for writing, the file this entry
    // was made for), byte for byte and synced, then removes copy and record.
    // 0, or the errno of the failing call (the copy and record then stay).
    [[nodiscard]] int restoreInto(int file);
    // The file is whole: the copy goes, then the new content and the record.
    void finish();

private:
    Descriptor m_lock;  ///< the record, locked while the save runs
    QString m_record;
    QString m_copy;
    QString m_new;
    std::optional<FileIdentity> m_copiedFrom;
};

struct Started {
    std::optional<Entry> entry;
    QString problem;  ///< why nothing was started, to follow "but " in a message
};

// Records the save of `target` (an absolute path with links resolved) and
// copies its old content. Nothing is written to `target`.
[[nodiscard]] Started begin(const QString& target);

// A save of `target` (an absolute path with links resolved) has finished:
// every record of it (by path, or by another name of it that has its device
// and inode) that no running save holds goes, with its copy; the file holds
// content newer than any of them.
void retire(const QString& target);

// Offers the copy of an unfinished save of `file`, if there is one, through
// the dialog service. A copy that cannot be put back is kept, and the user
// is told why and where it is.
void offerUnfinished(const QString& file);
// The same for every unfinished save, at start-up; also removes what is kept
// for files that are gone (after `kKeepDays`) and names once what no record
// names.
void offerAllUnfinished();

// For tests that cut a save off part-way: hears, after each block `writeInto`
// copied into a file, how many bytes of the new content it holds. Empty by
// default; the process's one hook.
void setCopyProgress(std::function<void(qint64)> progress);

} // namespace SaveJournal
} // namespace wg
