#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace wg {

class ERF;

// One resource of an ERF-family archive: its name, type and id, and where its
// bytes come from. The bytes are read only when asked for, from one of three
// sources tried in this order: a block the entry holds itself, the whole of an
// imported file, or the archive's file at the entry's offset and size.
//
// `Data` tells "no block at all" (no source, or an imported file that is gone)
// apart from an empty block (the archive's file is gone or unreadable).
// The container is borrowed: the archive owns its entries and outlives them.
class ERFItem {
public:
    ERFItem() = default;
    // An entry read from an archive; it has the archive source when offset > 0.
    ERFItem(ERF* archive, const QString& resRef, qint32 resType, qint32 offset, qint32 size, qint32 resId);
    // An entry for an imported file; a null file raises NilObjectException.
    ERFItem(ERF* archive, const QString& resRef, qint32 resType, const FolderItem& file);

    void setERFContainer(ERF* archive);
    [[nodiscard]] ERF* getERFContainer() const;

    // The bytes, or none when the entry has no usable source. With keep on an
    // archive entry holds its bytes from then on; an imported entry refreshes
    // DataSize from the file's current length. An entry that reads the
    // archive's file raises IOException ("the archive changed on disk; reopen
    // it") when the file changed before or during the read (ERF::fileChanged).
    [[nodiscard]] std::optional<QByteArray> Data(bool keep);
    // Makes the entry hold these bytes; DataSize becomes their size.
    void Data(const QByteArray& block);

    void OffsetToResource(qint32 offset);
    [[nodiscard]] qint32 OffsetToResource() const;
    void ResId(qint32 id);
    [[nodiscard]] qint32 ResId() const;
    void ResRef(const QString& resRef);
    [[nodiscard]] QString ResRef() const;
    // The resref as the first `length` characters of the resource key, which
    // a large archive then stores once instead of twice.
    void ResRefFromKey(const QString& key, qsizetype length);
    void DataSize(qint32 size);
    [[nodiscard]] qint32 DataSize() const;
    // The size as the archive's resource list stores it (an unsigned 32-bit
    // field): a size of 2^31 or more is that many bytes, not none.
    [[nodiscard]] qint64 listedSize() const { return quint32(mResourceSize); }
    // The listed offset as the format stores it, unsigned 32-bit: an entry past 2 GiB is still there.
    [[nodiscard]] qint64 listedOffset() const { return quint32(mOffsetToResource); }
    // How many of its listed bytes a read of this archive entry alone yields
    // from a file of `fileSize` bytes (-1: no file): those up to the file's
    // end, none when its offset lies at or past the end. Every export and
    // save of the entry holds it to this one rule.
    [[nodiscard]] qint64 yieldFrom(qint64 fileSize) const;
    void ResType(qint32 type);
    [[nodiscard]] qint32 ResType() const;
    // A present file replaces the imported file and keeps the flags; a null
    // item ends the file source.
    void FileItem(const wg::FolderItem& file);
    [[nodiscard]] wg::FolderItem FileItem() const;

protected:
    bool bLoadedMemory = false;      ///< the bytes are held in mData
    bool bLoadedERF = false;         ///< the bytes lie in the archive's file
    bool bLoadedFolderItem = false;  ///< the bytes are the whole imported file

private:
    friend class ERF;
    // Data without keep, reading the archive source from `archive` when it is
    // given and open (the writer keeps one stream for the whole archive).
    [[nodiscard]] std::optional<QByteArray> fetch(bool keep, QFile* archive);
    // The archive's bytes at this entry's offset and size, cut at the end of
    // the file; an empty block when the offset lies at or past the end.
    [[nodiscard]] QByteArray readArchive(QFile& file) const;
    // The same through the archive's shared reader of `path`, checked against
    // the archive's identity before and after; none when the file does not
    // open (gone, or no regular file) or the offset lies at or past its end.
    // Raises IOException when the file changed before or during the read.
    [[nodiscard]] std::optional<QByteArray> readArchive(const QString& path) const;
    // Points an archive entry at a new place in its archive's file.
    void repoint(qint32 offset, qint32 size);

    QByteArray mData;
    qint32 mOffsetToResource = 0;
    qint32 mResourceSize = 0;
    qint32 mResID = 0;
    QString mResRef;
    qsizetype mResRefLength = -1;  ///< -1: mResRef is the resref; else its length in the key held
    qint32 mResType = 0;
    ERF* eERFContainer = nullptr;
    wg::FolderItem fFileItem;
};

} // namespace wg
