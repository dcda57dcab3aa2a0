#pragma once

#include "foundation/FileContent.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

namespace wg {

class KEY;
namespace ArchiveNames {
class RangeReader;
class SharedReader;
}

// One BIF data file that a KEY index lists. It finds its file from the name
// the KEY stores (relative to the KEY's folder, or the first game's
// application folder when the KEY's file is gone), reads the 20-byte header
// on first use and hands out single variable resources.
//
// BIF layout, little-endian: "BIFF", version, variable resource count, fixed
// resource count, offset of the variable table; then 16-byte variable entries
// (id, data offset, data size, type). Every count and offset is checked
// against the file's size before it is used: a resource that does not lie
// whole inside the file reads as a failure (empty block, size -1).
// Each request opens the file anew; no file stays open between requests,
// except while a bulk operation holds the reader (see KEY::keepFilesOpen).
// Only a regular file is opened (a pipe put in its place is refused, never
// waited on). The file's identity and bytes (FileContent) are recorded the
// first time it is read or listed; every read of a resource checks the file
// before and after (ArchiveNames::readChecked, as an archive entry's read
// does), and once it may no longer hold those bytes (another program rewrote
// or replaced it), every request fails, because the offsets read before would
// pick other bytes out of the new file. A change of its metadata alone (a
// hard link a backup makes, a mode set again) is no change.
class BIF {
public:
    BIF();
    ~BIF();
    BIF(const BIF&) = delete;
    BIF& operator=(const BIF&) = delete;

    [[nodiscard]] qint32 Drive() const { return myDrive; }
    void Drive(qint32 drive) { myDrive = drive; }
    [[nodiscard]] QString FilePath() const { return myFilePath; }
    void FilePath(const QString& path) { myFilePath = path; }
    [[nodiscard]] qint32 FileSize() const { return myFileSize; }
    void FileSize(qint32 size) { myFileSize = size; }
    [[nodiscard]] KEY* KeyParent() const { return myKeyParent; }
    void KeyParent(KEY* key) { myKeyParent = key; }

    [[nodiscard]] QString FileType();
    void FileType(const QString& type);
    [[nodiscard]] QString Version() const;
    void Version(const QString& version);

    // The BIF's file, resolved on first use and remembered; null when it has
    // no KEY, no base folder, or its name would lead outside the base folder.
    [[nodiscard]] FolderItem File();
    // Reads the header from that file; true when one was read.
    [[nodiscard]] bool Read(const FolderItem& file);
    [[nodiscard]] bool Read();

    // The bytes of a variable resource; an empty block on every failure.
    [[nodiscard]] QByteArray Data(qint32 index);
    // Its size as the table lists it; -1 on every failure.
    [[nodiscard]] qint32 DataSize(qint32 index);
    // Every variable resource's size as DataSize gives it, the table read in
    // one go (a list showing a whole index asks for each). Holds only the
    // entries that lie whole inside the file: an index past its end answers -1
    // as DataSize does. Empty when the file or its header cannot be read.
    [[nodiscard]] QList<qint32> DataSizes();

    // The same from a BIF's bytes on a device (which the BIF does not keep),
    // with the header read from it when none is in memory.
    [[nodiscard]] QByteArray Data(qint32 index, QIODevice& device);
    [[nodiscard]] qint32 DataSize(qint32 index, QIODevice& device);

    // True when the file opens, is the one first read or listed, and has a
    // header: what a bulk operation asks once per BIF before its resources.
    [[nodiscard]] bool Readable();
    // Records the file's identity now, unless one is recorded (a list of the
    // BIF's resources calls it as it shows them); nothing for a missing file.
    void recordIdentity();
    // The file as first read or listed, by its identity and bytes; none known
    // before.
    [[nodiscard]] const FileContent& known() const { return m_known; }
    // True once the file may no longer hold the bytes first read or listed (a
    // stat per call; a change of metadata alone is none); false while it
    // does, and for a file never read.
    [[nodiscard]] bool changedOnDisk();
    // "BIF file "…" cannot be opened: it is not a regular file" (or "it is
    // a folder") when the last request found something other than a file
    // where the BIF should be; empty otherwise. Such a file is never opened
    // in a way that waits (a pipe), and every request of it fails. Also
    // "BIF file "…" could not be read: REASON" when the last request's read
    // failed or ended before the bytes the file's size promised.
    [[nodiscard]] const QString& openError() const { return m_openError; }
    // The words of a read of the BIF at `path` that failed for `why`.
    [[nodiscard]] static QString readFailureText(const QString& path, const QString& why);

    // Where a variable resource lies in the file, as Data would read it:
    // false on every failure Data has. A bulk export asks this per resource
    // and then reads the file front to back through heldReader.
    [[nodiscard]] bool Locate(qint32 index, qint64& offset, qint64& size);
    // The reader of the file a bulk operation holds (see KEY::keepFilesOpen);
    // nullptr when the BIF has no file.
    [[nodiscard]] std::shared_ptr<const ArchiveNames::RangeReader> heldReader();

    [[nodiscard]] qint32 VarResourceCount() const { return myVarResourceCount; }
    // The reader that single requests go through; a bulk operation holds it.
    [[nodiscard]] const std::shared_ptr<ArchiveNames::SharedReader>& reader() const { return m_reader; }

private:
    [[nodiscard]] bool ReadHeader(QByteArrayView block);
    [[nodiscard]] bool headerInMemory() const { return myVarResourceCount != 0 || myVariableTableOffset != 0; }
    struct Entry {
        qint64 offset = 0;
        qint64 size = 0;
    };
    // A 16-byte table record's offset and size; false unless the resource lies
    // whole inside a file of `fileSize` bytes.
    [[nodiscard]] static bool decodeEntry(const char* record, qint64 fileSize, Entry& out);
    // Reads the header when needed and the table entry of the index; false on
    // any failure.
    [[nodiscard]] bool entry(qint32 index, QIODevice& device, Entry& out);
    [[nodiscard]] bool entry(qint32 index, const ArchiveNames::RangeReader& in, Entry& out);
    // The same through the reader a bulk operation holds: the table is read
    // whole on the first request and kept while that reader lives.
    [[nodiscard]] bool entry(qint32 index, const std::shared_ptr<const ArchiveNames::RangeReader>& in, Entry& out);
    [[nodiscard]] bool openFile(QFile& file);
    // False when the file at `path` is no longer the one first seen; records
    // its identity on first sight. A look at the file per call.
    [[nodiscard]] bool sameFile(const QString& path);
    // The same for Locate, asked once per reader a bulk operation holds: it
    // hands out no bytes, and the bulk copy checks the file around each block
    // it reads at the places located.
    [[nodiscard]] bool locatedUnchanged(const QString& path,
                                        const std::shared_ptr<const ArchiveNames::RangeReader>& in);
    // The reader of the file for one request; notes in m_openError a file
    // that is there but cannot be read as one.
    [[nodiscard]] std::shared_ptr<const ArchiveNames::RangeReader> open(const QString& path);
    // How many table entries lie whole inside a file of `fileSize` bytes: the
    // header's count is the file's word, and a damaged one sizes nothing.
    [[nodiscard]] qint64 readableEntries(qint64 fileSize) const;

    qint32 myFileSize = 0;
    qint32 myDrive = 0;
    QString myFilePath;
    FolderItem fBifFile;
    QString myFileType;
    QString myVersion;
    qint32 myVarResourceCount = 0;
    qint32 myFixedResourceCount = 0;
    qint32 myVariableTableOffset = 0;
    KEY* myKeyParent = nullptr;
    std::shared_ptr<ArchiveNames::SharedReader> m_reader;
    std::weak_ptr<const ArchiveNames::RangeReader> m_tableReader;  ///< the held reader `m_table` was read through
    QByteArray m_table;  ///< the variable-resource entries that lie whole inside the file
    QString m_tableError;  ///< why `m_table` could not be read through `m_tableReader`; empty when it was
    FileContent m_known;                ///< the file as first read or listed
    bool m_changed = false;             ///< the file may no longer hold those bytes
    std::weak_ptr<const ArchiveNames::RangeReader> m_checkedReader;  ///< the held reader Locate checked
    QString m_openError;  ///< why the last request could not open what the path names, or read it
    // Exactly `count` bytes from the device's position; empty with the
    // failure noted (openError()) when a read fails or ends early.
    [[nodiscard]] QByteArray readPart(QIODevice& device, qint64 count);
    void noteReadFailure(const QString& why);  ///< no-op for an empty reason
    // The words of an open that failed for `why`; empty when it opened or nothing is there.
    [[nodiscard]] QString openRefusal(bool opened, const QString& why) const;
};

} // namespace wg
