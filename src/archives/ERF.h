#pragma once

#include "archives/ArchiveNames.h"
#include "archives/ERFItem.h"
#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace wg {

class ProgressBar;

// One archive of the ERF family (type words "ERF", "MOD", "HAK", "SAV", "NWM";
// versions "V1.0" with 16-byte resrefs and "V1.1" with 32-byte ones).
//
// Layout, little-endian throughout: a 160-byte header (type word, version,
// localized-string count and size, entry count, offsets of the localized
// strings, key list and resource list, build year - 1900, build day, the
// description's string reference), the localized strings (language id, size,
// Windows-1252 text), the key list (resref padded with NULs, id, 16-bit type,
// 16 unused bits), the resource list (offset and size per entry) and the data.
//
// Opening reads the header and the three lists; each entry reads its bytes
// from the file when asked. Nothing in the file is trusted: every count and
// offset is checked against the file's size in 64-bit arithmetic, so a damaged
// header gives the entries and strings that lie whole inside the file.
//
// Entries are kept by resource key "resref.ext" (letter case ignored) in the
// order they were read or imported; positions follow that order, and the
// writer writes it, so an unchanged archive written again keeps its order.
// Format code only: no widgets, no event loop; progress goes to a ProgressBar.
class ERF {
public:
    ERF();
    explicit ERF(const FolderItem& file);
    ~ERF();
    ERF(const ERF&) = delete;
    ERF& operator=(const ERF&) = delete;

    // --- Reading ------------------------------------------------------------------
    // True when the file's 160-byte header was read. Adds to the tables the
    // object already has. A file whose type word and version are not those of
    // the ERF family (ERF, MOD, SAV, HAK, NWM, PWC or a blank word; V1.0 or
    // V1.1), or whose key or resource list begins outside the file, is
    // refused: false, and readError() says why.
    [[nodiscard]] bool Read(const FolderItem& file);
    // The same from the rest of a device (the entries then have no file).
    [[nodiscard]] bool Read(QIODevice& device);
    [[nodiscard]] QString readError() const { return m_readError; }

    [[nodiscard]] QString FileType();
    void FileType(const QString& word);
    [[nodiscard]] QString Version() const;
    void Version(const QString& version);
    [[nodiscard]] QDateTime BuildDate();
    void BuildDate(const QDateTime& date);
    void BuildDate(qint32 dayOfYear, qint32 year);
    [[nodiscard]] FolderItem ERFFile() const { return fErfFile; }
    // The entries read their bytes from this file as it is now.
    void ERFFile(const FolderItem& file);
    // True when the archive's path names a regular file that may no longer
    // hold the bytes read or last written (another file, size or modification
    // time; a change time moved with other bytes): the entries' offsets no
    // longer describe it. A change of metadata alone is no change. A path
    // naming no file is no change; its entries read as gone.
    [[nodiscard]] bool fileChanged() const;
    // "the archive changed on disk; reopen it" when fileChanged(), else empty.
    [[nodiscard]] QString fileChangedError() const;
    // The archive's file as the entries know it; none known before a read.
    [[nodiscard]] const ArchiveNames::FileContent& fileContent() const { return m_fileContent; }
    [[nodiscard]] qint32 DescriptionStrRef() const { return myDescriptionStrRef; }
    void DescriptionStrRef(qint32 reference) { myDescriptionStrRef = reference; }

    // --- Lookups by position (from 0) and by resource key ------------------------
    [[nodiscard]] qint32 getTotalRows() const;
    [[nodiscard]] QString getResKeyforIndex(qint32 index) const;
    [[nodiscard]] bool hasResRef(const QString& key) const;

    [[nodiscard]] QString getResRefForIndex(qint32 index) const;
    [[nodiscard]] QString getResRefForIndex(const QString& key) const;
    [[nodiscard]] qint32 getResIDForIndex(qint32 index) const;
    [[nodiscard]] qint32 getResIDForIndex(const QString& key) const;
    [[nodiscard]] QString getResTypeForIndex(qint32 index) const;
    [[nodiscard]] QString getResTypeForIndex(const QString& key) const;
    [[nodiscard]] qint32 getResTypeIntegerForIndex(qint32 index) const;
    [[nodiscard]] qint32 getResTypeIntegerForIndex(const QString& key) const;
    [[nodiscard]] qint32 getResDataSizeForIndex(qint32 index) const;
    [[nodiscard]] qint32 getResDataSizeForIndex(const QString& key) const;
    [[nodiscard]] std::optional<QByteArray> getResDataForIndex(qint32 index) const;
    [[nodiscard]] std::optional<QByteArray> getResDataForIndex(const QString& key) const;
    [[nodiscard]] QString getResFullNameForIndex(qint32 index) const;
    [[nodiscard]] QString getResFullNameForIndex(const QString& key) const;

    // --- Editing --------------------------------------------------------------------
    // Adds a file as a resource and gives its key; the empty text, nothing
    // changed and importError() saying why, when the extension has no resource
    // type, or the name is longer than this version's resref width or holds a
    // character that Windows-1252 lacks.
    [[nodiscard]] QString Import(const FolderItem& file);
    [[nodiscard]] QString importError() const { return m_importError; }
    // Writes the resource into `folder` as "resref.ext", the name reduced to one
    // safe file name; nothing when the folder or the key is missing or the
    // entry yields no bytes.
    void Export(const QString& key, const FolderItem& folder) const;
    // The same as one file of a larger export: the name is one that `names`
    // has not handed out yet. Gives the name written, or empty for none with
    // exportError() saying why. An entry read from the archive that yields
    // fewer or more bytes than it lists is not written, nor one whose archive
    // changed on disk (exportError() is then fileChangedError()'s text).
    QString Export(const QString& key, const FolderItem& folder, ArchiveNames::ExportNames& names) const;
    void Export(qint32 index, const FolderItem& folder) const;
    [[nodiscard]] QString exportError() const { return m_exportError; }
    // --- Bulk export ------------------------------------------------------------------
    // The entries an export writes together: each named in the order it was
    // prepared (as one-by-one exports would name them), then written in the
    // order their bytes lie in the archive through the bulk exports' one write
    // step (ArchiveNames::ExportBatch), the file read front to back in large
    // blocks with its identity checked around each block.
    struct ExportBatch {
        ArchiveNames::ExportBatch copy;
        QStringList keys;  ///< tag -> key
        QByteArray name;   ///< scratch for a resref's bytes
        QHash<qint32, QByteArray> extensions;  ///< type -> extension bytes
        // Room for `entries` entries, so a large export grows no list.
        void reserve(qsizetype entries);
    };
    enum class Prepared { Queued, Written, Failed };
    // Queues an entry read from the archive's file under the name it claims
    // now (its tag is the batch's key count before the call). An entry that
    // yields fewer bytes than it lists is refused as the one-by-one export
    // refuses it (Failed, exportError saying why), before it takes a name.
    // Any other entry (held bytes, an imported file, a name beyond ASCII) is
    // exported at once the one-by-one way: Written, or Failed with
    // exportError saying why. The archive's file must be held open
    // (keepFilesOpen).
    [[nodiscard]] Prepared prepareExport(const QString& key, const ArchiveNames::ExportFolder& folder,
                                         ArchiveNames::ExportNames& names, ExportBatch& batch) const;
    // Writes the queued entries; `done(tag, error)` for each, the error empty
    // for a file written, and `progress()` after each. False when the
    // archive's file changed on disk: the export stopped and exportError says
    // so.
    [[nodiscard]] bool writeExports(ExportBatch& batch, const ArchiveNames::ExportFolder& folder,
                                    const std::function<void(qint32, const QString&)>& done,
                                    const std::function<void()>& progress) const;
    // Keeps the archive's file open for as long as the answer lives: a bulk
    // operation (an export of many entries) then opens it once instead of
    // once per entry.
    [[nodiscard]] ArchiveNames::HeldReaders keepFilesOpen() const;
    // The reader that entries read their bytes through.
    [[nodiscard]] ArchiveNames::SharedReader& reader() const { return *m_reader; }
    void RemoveKey(const QString& key);
    void RemoveKey(qint32 index);
    // Removes many keys at once, in one pass over the table.
    void RemoveKeys(const QStringList& keys);

    // --- Writing -------------------------------------------------------------------
    // Writes the whole archive so that the file holds it; the type word follows
    // the file's extension where it names one of the family, else stays. The file is replaced only once the new archive is
    // complete. False (writeError() says why) for a null item or a folder, a
    // file that cannot be created, a name too long for the version or holding
    // a character Windows-1252 lacks, two entries stored under one name and
    // type, an archive past the format's 2 GiB, or an archive file that is no
    // longer the one read (replaced or changed on disk since). An entry that
    // yields no bytes, or fewer than it lists, ends the write with an
    // exception; the file stays as it was. After a successful write every
    // entry reads the file just written, whatever file that is.
    [[nodiscard]] bool Write(const FolderItem& file);
    [[nodiscard]] QString writeError() const { return m_writeError; }

    // The bar is not owned; it must outlive its use or be unset.
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }

    // The localized descriptions by language id; absent until a read.
    std::optional<QMap<qint32, QString>> myLocalizedStrings;

    // Header values as last read or written.
    qint32 myLanguageCount = 0;
    qint32 myLocalizedStringSize = 0;
    qint32 myEntryCount = 0;
    qint32 myOffsetToLocalizedString = 0;
    qint32 myOffsetToKeyList = 0;
    qint32 myOffsetToResourceList = 0;
    qint32 myOffsetToErfData = 0;  ///< where the data began in the archive last written

    // The entry of a key, or nullptr (valid until the table changes).
    [[nodiscard]] ERFItem* item(const QString& key) const;

private:
    // readAll: readWhole, with a read that fails part-way (ReadFailure) made
    // the read error: no entry is kept.
    [[nodiscard]] bool readAll(QIODevice& device, const QString& path);
    [[nodiscard]] bool readWhole(QIODevice& device);
    [[nodiscard]] bool ReadHeader(QByteArrayView block);
    void setBuildDateFromHeader(qint32 dayOfYear, qint32 yearsSince1900);
    bool ReadLocalizedStrings(QByteArrayView block);
    void ReadKeys(QIODevice& device, qint64 fileSize);
    // Writes the archive into an open, empty, seekable device; fills `written`
    // with each entry's offset and size.
    [[nodiscard]] bool Write(QIODevice& out, QList<std::pair<qint32, qint32>>& written);
    [[nodiscard]] qint32 resrefWidth() const;

    QString myFileType;
    QString myVersion;
    std::optional<QDateTime> myBuildDate;
    qint32 myDescriptionStrRef = 0;
    std::optional<CiMap<std::shared_ptr<ERFItem>>> myERFItems;
    FolderItem fErfFile;
    // fErfFile as the entries know it, its digest taken when it was read or
    // written; a write that would copy from a file that no longer holds those
    // bytes is refused.
    ArchiveNames::FileContent m_fileContent;
    ProgressBar* ProgressBarDisplay = nullptr;
    QString m_importError;
    QString m_writeError;
    QString m_readError;
    mutable QString m_exportError;
    std::shared_ptr<ArchiveNames::SharedReader> m_reader = std::make_shared<ArchiveNames::SharedReader>();
};

} // namespace wg
