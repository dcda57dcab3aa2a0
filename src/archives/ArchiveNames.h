#pragma once

#include "platform/CiMap.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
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

// Writes the bytes into a new file that replaces `path` only once it is
// complete, with the mode of the file it replaces (a new file: 0666 less the
// umask). False when the file cannot be created or written.
[[nodiscard]] bool writeWholeFile(const QString& path, const QByteArray& bytes);

// The file names one export has handed out. Two resources whose names reduce
// to the same safe name ("a/b.txt" and "a_b.txt") get two files, the later one
// the first free "a_b-2.txt", "a_b-3.txt"...; letter case is ignored, so the
// files stay apart on a folder that ignores it too. A file that was in the
// folder before the export is still replaced.
class ExportNames {
public:
    // The safe name for `name`, free within this export, and now taken; empty
    // when the name reduces to nothing.
    [[nodiscard]] QString claim(const QString& name);

private:
    QSet<QString> m_taken;       ///< folded names handed out
    QHash<QString, int> m_next;  ///< folded name -> the next number to try
};

// The platform's file identity (device, inode, size, modification time),
// under the name the archive classes use.
using FileIdentity = wg::FileIdentity;
using wg::identityOf;

// True when `path` names a folder (links followed): the check an export makes
// before each of its many files, kept to one system call.
[[nodiscard]] bool isFolder(const QString& path);

// A whole-file reader for the many small reads of a bulk export: the file is
// opened once per request and closed with the object, with no buffering layer.
class RangeReader {
public:
    explicit RangeReader(const QString& path);
    ~RangeReader();
    RangeReader(const RangeReader&) = delete;
    RangeReader& operator=(const RangeReader&) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // The file's size; -1 when it could not be opened.
    [[nodiscard]] qint64 size() const { return m_size; }
    // Exactly `count` bytes from `offset`; false when the file ends before.
    [[nodiscard]] bool read(qint64 offset, char* into, qint64 count) const;

private:
    int m_fd = -1;
    qint64 m_size = -1;
};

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
