#pragma once

#include "archives/ArchiveNames.h"
#include "archives/BIF.h"
#include "archives/KEYItem.h"
#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace wg {

class ProgressBar;
class ResourceManager;

// A KEY index of the first game: the BIF files that hold the resources and
// every resource by resref and type with the BIF and the item inside it.
//
// Layout, little-endian: a 64-byte header ("KEY ", version, BIF count, key
// count, offsets of the file table and the key table, build year - 1900,
// build day); 12-byte file-table entries (BIF size, name offset, name length,
// drives word) with the names they point at; 22-byte key entries (16-byte
// resref, 16-bit type, id = BIF index x 2^20 + item index).
//
// Reading touches the header, the two tables and the BIF names; no BIF is
// opened until a resource is asked for. Counts and offsets are checked against
// the file's size in 64-bit arithmetic, so a damaged header gives the entries
// that lie whole inside the file. Keys keep the order in which they were read.
// The KEY owns its BIF and KEYItem objects; the entries are shared with an
// attached resource manager, which keeps the KEY alive as long as it uses them.
// Without a manager, the entries are made when first asked for (lookups of a
// const KEY may make them), so one KEY is used by one thread at a time.
class KEY {
public:
    KEY();
    explicit KEY(const FolderItem& file);
    ~KEY();
    KEY(const KEY&) = delete;
    KEY& operator=(const KEY&) = delete;

    // True when the file's 64-byte header and its tables were read. A file
    // that cannot be opened, or does not begin with the signature "KEY V1",
    // is refused: false, and readError() says why, naming the file.
    [[nodiscard]] bool Read(const FolderItem& file);
    // The same from the rest of a device; the KEY then has no file.
    [[nodiscard]] bool Read(QIODevice& device);
    // Why the last read refused its input; empty after a read that succeeded.
    [[nodiscard]] QString readError() const { return m_readError; }
    [[nodiscard]] bool IsInited() const { return mInited; }
    [[nodiscard]] FolderItem File() const { return fKeyFile; }
    // Set before Read: the manager is handed every key as it is read.
    void setResourceManager(ResourceManager* manager) { oResourceManager = manager; }
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }

    [[nodiscard]] QString FileType();
    void FileType(const QString& type);
    [[nodiscard]] QString Version() const;
    void Version(const QString& version);
    [[nodiscard]] QDateTime BuildDate();
    void BuildDate(const QDateTime& date) { myBuildDate = date; }
    void BuildDate(qint32 dayOfYear, qint32 year);

    [[nodiscard]] qint32 BifCount() const { return qint32(myBIFFiles.size()); }
    // The BIF of a file-table position, or nullptr.
    [[nodiscard]] BIF* BifFile(qint32 index) const;

    [[nodiscard]] qint32 getTotalRows() const;
    [[nodiscard]] QString getResKeyforIndex(qint32 index) const;
    [[nodiscard]] bool hasResRef(const QString& key) const;
    [[nodiscard]] std::optional<QByteArray> getResDataForIndex(qint32 index) const;
    [[nodiscard]] std::optional<QByteArray> getResDataForIndex(const QString& key) const;
    [[nodiscard]] qint32 getResDataSizeForIndex(qint32 index) const;
    [[nodiscard]] qint32 getResDataSizeForIndex(const QString& key) const;
    [[nodiscard]] QString getResFullNameForIndex(qint32 index) const;
    [[nodiscard]] QString getResFullNameForIndex(const QString& key) const;
    [[nodiscard]] qint32 getResIDForIndex(qint32 index) const;
    [[nodiscard]] qint32 getResIDForIndex(const QString& key) const;
    [[nodiscard]] QString getResRefForIndex(qint32 index) const;
    [[nodiscard]] QString getResRefForIndex(const QString& key) const;
    [[nodiscard]] QString getResTypeForIndex(qint32 index) const;
    [[nodiscard]] QString getResTypeForIndex(const QString& key) const;
    [[nodiscard]] qint32 getResTypeIntegerForIndex(qint32 index) const;
    [[nodiscard]] qint32 getResTypeIntegerForIndex(const QString& key) const;

    [[nodiscard]] std::optional<QByteArray> GetResource(const QString& resRef, qint32 type) const;
    [[nodiscard]] qint32 GetResourceLength(const QString& resRef, qint32 type) const;

    // Writes the resource into `folder` as "resref.ext" (one safe file name);
    // nothing when the folder or key is missing or no bytes can be read.
    void Export(const QString& key, const FolderItem& folder) const;
    // The same as one file of a larger export: the name is one that `names`
    // has not handed out yet. Gives the name written, or empty for none.
    QString Export(const QString& key, const FolderItem& folder, ArchiveNames::ExportNames& names) const;
    void Export(qint32 index, const FolderItem& folder) const;
    // Why the last Export wrote nothing (a missing BIF among the reasons).
    [[nodiscard]] QString exportError() const { return m_exportError; }
    // Keeps every BIF open for as long as the answer lives: a bulk operation
    // (an export of many resources) then opens each BIF once, and tries a
    // missing one once, instead of once per resource.
    [[nodiscard]] ArchiveNames::HeldReaders keepFilesOpen() const;
    void RemoveKey(const QString& key);
    void RemoveKey(qint32 index);
    // Removes many keys at once, in one pass over the table.
    void RemoveKeys(const QStringList& keys);
    // Adds a key for the file's name (its contents are not read); the empty
    // text when its extension has no resource type.
    QString Import(const FolderItem& file);
    QString Import(const QByteArray& block, const QString& name);

    // KEY files are never written: always false, and the file is not touched.
    [[nodiscard]] bool Write(const FolderItem& file);
    [[nodiscard]] static QString writeError() { return QStringLiteral("KEY files cannot be saved."); }

    // --- The key table as read ------------------------------------------------
    // Rows of the key table as read keep their numbers for the life of the
    // KEY, whatever is removed or imported since, so a list shows a whole
    // index from the table's bytes without an entry object per row. A KEY
    // read for a resource manager, or never read, lists 0 rows.
    [[nodiscard]] qint32 listedCount() const;
    [[nodiscard]] QString listedResRef(qint32 row) const;
    [[nodiscard]] QString listedExtension(qint32 row) const;
    // "resref.ext" as the row's own entry spells it.
    [[nodiscard]] QString listedKey(qint32 row) const;
    // The BIF's file-table position and the item inside it; -1 past the rows.
    [[nodiscard]] qint32 listedBifIndex(qint32 row) const;
    [[nodiscard]] qint32 listedBifItem(qint32 row) const;
    // Both at once, for a list that asks for every row's size.
    struct ListedPlace {
        qint32 bif = -1;
        qint32 item = -1;
    };
    [[nodiscard]] ListedPlace listedPlace(qint32 row) const;
    // The row of a key (letter case ignored), or -1.
    [[nodiscard]] qint32 listedRow(const QString& key) const;
    // Writes a listed row's resource into the folder, which the caller has
    // checked; no lookup by name. Gives the name written, or empty with
    // exportError saying why.
    QString ExportListed(qint32 row, const QString& folderPath, ArchiveNames::ExportNames& names) const;

    // --- Bulk export of listed rows ------------------------------------------------
    // The rows an export writes together: each named in the order they were
    // prepared (as one-by-one exports would name them), then written BIF by
    // BIF in the order their bytes lie, each BIF read front to back once,
    // through the bulk exports' one write step (ArchiveNames::ExportBatch)
    // with its change check around every block.
    struct ListedBatch {
        ArchiveNames::ExportBatch copy;  ///< sources by BIF position
        std::vector<qint32> rows;        ///< tag -> listed row
        // Room for the rows of each BIF (by position) that will be queued;
        // gives their number.
        size_t reserve(const std::vector<qint32>& rowsOfBif);
    };
    enum class Prepared { Queued, Written, Failed };
    // Queues a listed row's resource under the name it claims now (its tag is
    // the batch's row count before the call). A row that cannot be queued is
    // exported at once the one-by-one way: Written, or Failed with
    // exportError saying why. The BIFs must be held open (keepFilesOpen).
    [[nodiscard]] Prepared prepareListed(qint32 row, const ArchiveNames::ExportFolder& folder,
                                         ArchiveNames::ExportNames& names, ListedBatch& batch) const;
    // Writes the queued rows; `done(tag, error)` for each, the error empty for
    // a file written, and `progress()` after each. Each BIF's part of the
    // batch is let go once it is written. Gives -1, or the position of the
    // BIF that another program rewrote or replaced while its rows were
    // copied: the export stopped there, and exportError names the BIF.
    [[nodiscard]] qint32 writeListed(ListedBatch& batch, const ArchiveNames::ExportFolder& folder,
                                     const std::function<void(qint32, const QString&)>& done,
                                     const std::function<void()>& progress) const;
    // "the BIF file "…" changed on disk; reopen the KEY".
    [[nodiscard]] static QString bifChangedError(const BIF& bif);

    // The entry of a key, or nullptr.
    [[nodiscard]] KEYItem* item(const QString& key) const;
    // The entry at a position in reading order, or nullptr: a whole index is
    // walked through here without a lookup per entry.
    [[nodiscard]] KEYItem* itemAt(qint32 index) const;

    qint32 myBifCount = 0;
    qint32 myKeyCount = 0;
    qint32 myOffsetToFileTable = 0;
    qint32 myOffsetToKeyTable = 0;

private:
    struct ReadTable;
    mutable QString m_exportError;
    QString m_readError;
    // readAll: readWhole, with a read that fails part-way (ReadFailure) made
    // the read error: nothing is listed.
    [[nodiscard]] bool readAll(QIODevice& device);
    [[nodiscard]] bool readWhole(QIODevice& device);
    [[nodiscard]] bool ReadHeader(QByteArrayView block);
    void setBuildDateFromHeader(qint32 dayOfYear, qint32 yearsSince1900);
    void ReadBifFiles(QIODevice& device, qint64 fileSize);
    void ReadKeys(QIODevice& device, qint64 fileSize);
    void Reset();
    QString importName(const QString& name);
    // Turns the keys as read into the keyed map, for a change to the keys.
    void takeKeysIntoMap();
    // The keys as read while they are the KEY's keys; nullptr once changed.
    [[nodiscard]] ReadTable* readKeys() const;
    [[nodiscard]] qint32 listedEntry(qint32 row) const;
    [[nodiscard]] QString exportResource(const QString& key, const QString& fullName, BIF* bif, qint32 item,
                                         const QString& folderPath, ArchiveNames::ExportNames& names) const;
    [[nodiscard]] qint32 rowCount() const;
    // Why a resource of a BIF gave no bytes, as exports say it.
    // `readReason`: the system's reason a bulk copy's read of the bytes failed.
    [[nodiscard]] static QString readFailure(const QString& key, BIF& bif, qint32 item,
                                             const QString& readReason = QString());

    // The keys as read: the key table's bytes with a hash of their folded
    // names; entries are made when first asked for.
    std::unique_ptr<ReadTable> myReadKeys;
    bool myKeysChanged = false;  ///< keys removed or imported: the map holds them

    FolderItem fKeyFile;
    std::optional<QDateTime> myBuildDate;
    std::optional<CiMap<std::shared_ptr<KEYItem>>> myKeyItems;
    QString myVersion;
    QString myFileType;
    std::vector<std::shared_ptr<BIF>> myBIFFiles;
    ProgressBar* ProgressBarDisplay = nullptr;
    bool mInited = false;
    ResourceManager* oResourceManager = nullptr;
};

} // namespace wg
