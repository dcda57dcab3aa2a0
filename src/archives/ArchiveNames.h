#pragma once

#include "platform/CiMap.h"
#include "foundation/FileContent.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <type_traits>
#include <vector>

namespace wg {

// Names that come from inside archives and indexes, made safe for the file
// system, and the one way the archive classes write a file.
namespace ArchiveNames {

// The name reduced to one safe file-name component: separators and control
// characters become "_"; "", "." and ".." give the empty text (no file).
[[nodiscard]] QString safeFileName(const QString& name);

// A name field of an archive or index (Windows-1252, padding already cut) as
// text, followed by "." and `extension`: the resource key, made in one
// allocation. The name part keeps one character per byte.
[[nodiscard]] QString resourceKey(QByteArrayView name, const QString& extension);

// The extension part of a resource key for a type number. A type the table
// lacks shows as "???" but keeps its number in the key ("dup.???2000"), so
// two such entries of one name stay two entries.
[[nodiscard]] QString keyExtension(qint32 type);

// A random number drawn once per process and mixed into the archive classes'
// own hash tables, so names in a file cannot be chosen to fall on one slot
// and turn a table's lookups into a walk over all of it.
[[nodiscard]] quint64 hashSeed();

// Writes the bytes into a new file that replaces `path` only once it is
// complete, with the mode of the regular file it replaces; a new file, and one
// that replaces anything else (a link is replaced, never written through),
// gets 0666 less the umask. False when the file cannot be created or written.
[[nodiscard]] bool writeWholeFile(const QString& path, const QByteArray& bytes);

// The file names one export has handed out. Two resources whose names reduce
// to the same safe name ("a/b.txt" and "a_b.txt") get two files, the later one
// the first free "a_b-2.txt", "a_b-3.txt"...; letter case is ignored, so the
// files stay apart on a folder that ignores it too. A file that was in the
// folder before the export is still replaced.
//
// The names taken are kept folded, in UTF-8, in one packed buffer with an
// open-addressed table over it: an export of a whole index claims a hundred
// thousand names without an allocation per name.
class ExportNames {
public:
    ExportNames();
    // The safe name for `name`, free within this export, and now taken; empty
    // when the name reduces to nothing.
    [[nodiscard]] QString claim(const QString& name);
    // The same for "stem.extension" given as bytes: the file name's bytes as
    // the file system takes them, valid until the next claim; empty when the
    // name reduces to nothing. Stems that are not ASCII are decoded from
    // Windows-1252 as a name field is.
    [[nodiscard]] QByteArrayView claimBytes(QByteArrayView stem, QByteArrayView extension);
    // Room for `names` more names of a resref's length, so an export that
    // knows its size grows no table while it names its files.
    void reserve(size_t names);

private:
    [[nodiscard]] bool take(QByteArrayView folded);
    [[nodiscard]] quint32 slotOf(QByteArrayView folded) const;
    void grow();

    std::string m_folded;            ///< every name taken, folded, each ended by a NUL
    std::vector<quint32> m_slots;    ///< start in m_folded + 1 by hash; 0 is free
    qsizetype m_count = 0;
    QHash<QString, int> m_next;      ///< folded name -> the next number to try
    QByteArray m_name;               ///< the bytes claimBytes last gave
    QByteArray m_fold;               ///< scratch for a folded name
};

// One export's target folder, opened once: every file is made relative to it,
// so neither the folder's path nor its existence is looked up again per file.
class ExportFolder {
public:
    explicit ExportFolder(const QString& path);
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    // False when the path names no folder that can be opened.
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] const QString& path() const { return m_path; }
    // Writes the bytes as the file `name` (one safe component, as the file
    // system takes it) as writeWholeFile does: a new name is written in place
    // with one open, write and close; an existing file is replaced only by a
    // complete one, keeping its mode.
    [[nodiscard]] bool write(QByteArrayView name, const char* data, qint64 count) const;

private:
    QString m_path;
    int m_fd = -1;
};

// The platform's file identity (device, inode, size, modification and change
// time), and a file as known by its identity and bytes, under the names the
// archive classes use.
using FileIdentity = wg::FileIdentity;
using FileContent = wg::FileContent;
using wg::identityOf;

// Opens `path` for reading without ever waiting in the open: the open does
// not block (a named pipe would wait for a writer), and only a regular file is
// kept, then read as usual. The descriptor, or -1 with `why` (when given)
// saying why: "there is no such file", "it is a folder", "it is not a regular
// file" or the system's reason; `notRegular` (when given) true for the two
// refusals of something that is there.
[[nodiscard]] int openRegularFile(const QString& path, QString* why = nullptr, bool* notRegular = nullptr);

// "<kind> file <path> cannot be opened: it is not a regular file" (or "it is
// a folder") when something other than a regular file stands at `path` (links
// followed); empty for a regular file and for nothing at all. One stat, so a
// window may ask before each export or preview.
[[nodiscard]] QString notRegularError(const QString& path, const QString& kind);

// Opens an archive or index file for reading: empty when `in` is open, else
// why not, as "<kind> file <path> cannot be opened: <reason>". A folder or a
// special file is refused (openRegularFile).
[[nodiscard]] QString openForReading(QFile& in, const QString& kind);

// True when `path` names a regular file that may no longer hold the bytes of
// `known` (another program rewrote or replaced it): offsets read from that
// file no longer describe it. One stat while the identity is the known one; a
// change of metadata alone, which moves only the change time, is confirmed by
// the bytes once (FileContent) and is then no change. A path that names
// nothing, or no regular file, is no change: what is read through a file
// already open is still the file listed. No file known is a change.
[[nodiscard]] bool changedSince(const QString& path, const FileContent& known);

// True when `path` names a folder (links followed): the check an export makes
// before each of its many files, kept to one system call.
[[nodiscard]] bool isFolder(const QString& path);

// A whole-file reader for the many small reads of a bulk export: the file is
// opened once per request and closed with the object, with no buffering layer.
// Only a regular file is opened (openRegularFile), so a pipe or a device put
// in an archive's place is refused, never waited on.
class RangeReader {
public:
    explicit RangeReader(const QString& path);
    ~RangeReader();
    RangeReader(const RangeReader&) = delete;
    RangeReader& operator=(const RangeReader&) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // The file's size; -1 when it could not be opened.
    [[nodiscard]] qint64 size() const { return m_size; }
    // Exactly `count` bytes from `offset`; false when they lie outside the
    // file, or when the read fails or ends before (`why`, when given, then
    // says the system's reason; it stays empty for a range outside the file).
    [[nodiscard]] bool read(qint64 offset, char* into, qint64 count, QString* why = nullptr) const;
    // True when the path names something other than a regular file (a
    // folder, a pipe, a device): refused, not missing.
    [[nodiscard]] bool notRegular() const { return m_notRegular; }
    // Why the file could not be opened; empty when it is open.
    [[nodiscard]] const QString& error() const { return m_error; }
    // The system's reason the last read failed or ended early; empty after
    // one that gave every byte, or asked outside the file.
    [[nodiscard]] const QString& lastReadFailure() const { return m_lastReadFailure; }

private:
    int m_fd = -1;
    mutable QString m_lastReadFailure;
    qint64 m_size = -1;
    bool m_notRegular = false;
    QString m_error;
};

// How a checked read of a resource's bytes ended.
enum class CheckedRead {
    Read,     ///< every byte read, the file unchanged before and after
    Unread,   ///< the file is not open, ends before the range, or its read failed (`why`)
    Changed,  ///< the file at the path may no longer hold the known bytes
};
// The one read of a resource's bytes out of an archive's or a BIF's file, for
// every request (held readers or not): the file at `path` is checked against
// `known` (changedSince) before the bytes are read and again after, so
// neither a change before the read nor one during it hands out another file's
// bytes under the resource's name. The bulk copy (RangeCopy) holds its blocks
// to the same two checks.
[[nodiscard]] CheckedRead readChecked(const RangeReader& in, const QString& path, const FileContent& known,
                                      qint64 offset, char* into, qint64 count, QString* why = nullptr);
// Test seam: called with the path after the bytes of each checked read are in
// and before the file is checked again, so a test can change the file during
// a read. Unset in the program; an empty function unsets it.
void setReadCheckHook(std::function<void(const QString& path)> hook);

// The reader an archive or BIF reads its resources through. Outside a bulk
// operation each request opens the file for itself and closes it again, so
// nothing stays open between a user's requests. While a bulk operation holds
// it (an export of many resources), the file is opened once, on the first
// request, and every request reads from that one descriptor; a file that
// cannot be opened is tried once, not once per resource.
class SharedReader {
public:
    // The reader of `path` for one request (closed when the last holder of the
    // pointer lets it go).
    [[nodiscard]] std::shared_ptr<const RangeReader> get(const QString& path);
    void hold() { ++m_holds; }
    void release();
    [[nodiscard]] bool held() const { return m_holds > 0; }

private:
    int m_holds = 0;
    QString m_path;
    std::shared_ptr<const RangeReader> m_kept;
};

// Copies byte ranges of one file into files of an export folder, reading the
// file front to back in large blocks instead of once per range: the ranges are
// sorted by offset and each block holds as many as fit in 1 MiB (a larger
// range is read alone); an empty range needs no read. Each block is read
// through readChecked against the file the offsets were read from; once
// the file changed, the copy stops. Ranges the file
// does not hold whole, or a block that cannot be read, are handed to `done`
// as Unread, nothing written.
class RangeCopy {
public:
    struct Range {
        qint64 offset = 0;
        qint64 size = 0;
        quint32 nameAt = 0;   ///< where its file name starts in the names buffer
        quint32 nameSize = 0;
        qint32 tag = 0;       ///< the caller's number for the range
    };
    // The file the ranges lie in: read through `reader` (a closed one reads
    // nothing), checked at `path` against `known`.
    struct Source {
        const RangeReader& reader;
        const QString& path;
        const FileContent& known;
    };
    // Room for `ranges` ranges with names of a resref's length, so a large
    // export grows no list while it names its files.
    void reserve(size_t ranges);
    // The file name's bytes are kept here until the copy.
    void add(qint64 offset, qint64 size, QByteArrayView name, qint32 tag);
    [[nodiscard]] bool isEmpty() const { return m_ranges.empty(); }
    enum class Outcome { Written, NotWritten, Unread };
    // Copies every range; `done(tag, outcome, fileName)` for each one handled, and
    // `progress()` after each. False when the source's file changed on disk
    // (the ranges not yet handled are then not reported).
    template <typename Done, typename Progress>
    bool run(const Source& source, const ExportFolder& folder, Done done, Progress progress);

private:
    [[nodiscard]] QByteArrayView nameOf(const Range& r) const { return {m_names.data() + r.nameAt, r.nameSize}; }

    std::vector<Range> m_ranges;
    std::string m_names;
    std::vector<char> m_block;
};

// The one write step of the bulk exports (an archive's, a KEY's): the ranges
// queued from one or more source files (an archive, the BIFs of an index),
// each named when it was queued, copied source by source through RangeCopy
// with its change check, each source's part let go once it is written.
class ExportBatch {
public:
    // Room for `ranges` more ranges of `source`.
    void reserve(size_t source, size_t ranges);
    // Queues a range of `source`; its tag is queued() before the call.
    void add(size_t source, qint64 offset, qint64 size, QByteArrayView name);
    [[nodiscard]] qint32 queued() const { return m_queued; }
    // Writes the queued ranges, source by source in their numbers' order;
    // `source(n)` gives the RangeCopy::Source of a source with ranges when its
    // turn comes (it must stay valid until the next call). `done(tag,
    // outcome, fileName)` and `progress()` as RangeCopy gives them. Gives the
    // source whose file changed on disk, where the copy stopped, or -1 when
    // every range was handled.
    template <typename SourceOf, typename Done, typename Progress>
    qint64 write(const ExportFolder& folder, SourceOf source, Done done, Progress progress);

private:
    [[nodiscard]] RangeCopy& copyOf(size_t source);

    std::vector<RangeCopy> m_copies;
    qint32 m_queued = 0;
};

// Holds a set of shared readers for its lifetime: the files of one bulk
// operation stay open until it ends.
class [[nodiscard]] HeldReaders {
public:
    HeldReaders() = default;
    explicit HeldReaders(std::vector<std::shared_ptr<SharedReader>> readers);
    ~HeldReaders();
    HeldReaders(HeldReaders&& other) noexcept = default;
    HeldReaders& operator=(HeldReaders&& other) noexcept;
    HeldReaders(const HeldReaders&) = delete;
    HeldReaders& operator=(const HeldReaders&) = delete;

private:
    std::vector<std::shared_ptr<SharedReader>> m_readers;
};

template <typename Done, typename Progress>
bool RangeCopy::run(const Source& source, const ExportFolder& folder, Done done, Progress progress)
{
    constexpr qint64 kBlock = 1 << 20;
    const RangeReader& in = source.reader;
    std::stable_sort(m_ranges.begin(), m_ranges.end(),
                     [](const Range& a, const Range& b) { return a.offset < b.offset; });
    const qint64 fileSize = in.size();
    size_t next = 0;
    while (next < m_ranges.size()) {
        const Range& first = m_ranges[next];
        // An empty range is an empty file wherever its offset points: no
        // byte of the source goes into it.
        if (first.size == 0) {
            done(first.tag, folder.write(nameOf(first), nullptr, 0) ? Outcome::Written : Outcome::NotWritten,
                 nameOf(first));
            progress();
            ++next;
            continue;
        }
        if (first.offset < 0 || first.size < 0 || first.offset > fileSize || first.size > fileSize - first.offset) {
            done(first.tag, Outcome::Unread, nameOf(first));
            progress();
            ++next;
            continue;
        }
        // The block: ranges from `next` that lie whole inside the file and
        // end within 1 MiB of the first one's start (or the first alone).
        qint64 end = first.offset + first.size;
        size_t last = next + 1;
        for (; last < m_ranges.size(); ++last) {
            const Range& r = m_ranges[last];
            if (r.size <= 0 || r.size > fileSize - r.offset)
                break;
            const qint64 rangeEnd = r.offset + r.size;
            if (std::max(end, rangeEnd) - first.offset > kBlock)
                break;
            end = std::max(end, rangeEnd);
        }
        const qint64 length = end - first.offset;
        if (qint64(m_block.size()) < length)
            m_block.resize(size_t(length));
        const CheckedRead outcome = readChecked(in, source.path, source.known, first.offset, m_block.data(), length);
        if (outcome == CheckedRead::Changed)
            return false;
        const bool read = outcome == CheckedRead::Read;
        for (size_t i = next; i < last; ++i) {
            const Range& r = m_ranges[i];
            if (!read) {
                done(r.tag, Outcome::Unread, nameOf(r));
            } else {
                const bool ok = folder.write(nameOf(r), m_block.data() + (r.offset - first.offset), r.size);
                done(r.tag, ok ? Outcome::Written : Outcome::NotWritten, nameOf(r));
            }
            progress();
        }
        next = last;
    }
    return true;
}

template <typename SourceOf, typename Done, typename Progress>
qint64 ExportBatch::write(const ExportFolder& folder, SourceOf source, Done done, Progress progress)
{
    for (size_t n = 0; n < m_copies.size(); ++n) {
        RangeCopy& copy = m_copies[n];
        if (copy.isEmpty())
            continue;
        if (!copy.run(source(n), folder, done, progress))
            return qint64(n);
        copy = RangeCopy();
    }
    return -1;
}

// Drops the entries of an ordered key table whose keys `keys` names (letter
// case ignored) in one pass, keeping the order of the rest: removing many rows
// one by one would rebuild the table once per row.
template <typename Table>
void removeKeys(Table& table, const QStringList& keys)
{
    QSet<QString> gone;
    gone.reserve(keys.size());
    for (const QString& key : keys)
        gone.insert(CiMap<int>::fold(key));
    Table kept;
    kept.reserve(table.size());
    for (const auto& [key, value] : table) {
        if (!gone.contains(CiMap<int>::fold(key)))
            kept.insert(key, value);
    }
    table = std::move(kept);
}

// A relative name as an index stores it ("data\\x.bif", perhaps with a
// trailing NUL) resolved inside `baseFolder`: "\\" read as "/", each component
// found exactly or ignoring letter case. Empty when the name is absolute, has
// an empty, "." or ".." component, or holds a NUL before its end, so the result
// never lies outside the base folder. A component not found keeps its spelling.
[[nodiscard]] QString resolveInside(const QString& baseFolder, QString relativeName);

} // namespace ArchiveNames

} // namespace wg
