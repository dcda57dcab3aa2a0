#include "archives/ERFItem.h"

#include "archives/ArchiveNames.h"
#include "archives/ERF.h"
#include "foundation/BugReporterModule.h"
#include "platform/FileRead.h"
#include "platform/RuntimeException.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace wg {

ERFItem::ERFItem(ERF* archive, const QString& resRef, qint32 resType, qint32 offset, qint32 size, qint32 resId)
{
    setERFContainer(archive);
    ResRef(resRef);
    OffsetToResource(offset);
    DataSize(size);
    ResId(resId);
    ResType(resType);
    // An entry of no bytes is an empty resource wherever its offset points.
    bLoadedERF = quint32(offset) > 0 || size == 0;
}

ERFItem::ERFItem(ERF* archive, const QString& resRef, qint32 resType, const wg::FolderItem& file) try {
    setERFContainer(archive);
    ResRef(resRef);
    ResType(resType);
    OffsetToResource(-1);
    if (file.isNull())
        throw NilObjectException(QStringLiteral("An imported archive entry needs a file."));
    DataSize(static_cast<qint32>(static_cast<quint32>(file.Length())));
    fFileItem = file;
    bLoadedFolderItem = true;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("ERFItem.Constructor"));
}

void ERFItem::setERFContainer(ERF* archive) { eERFContainer = archive; }
ERF* ERFItem::getERFContainer() const { return eERFContainer; }

std::optional<QByteArray> ERFItem::Data(bool keep) try {
    return fetch(keep, nullptr);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("ERFItem.Data"));
}

void ERFItem::Data(const QByteArray& block)
{
    mData = block;
    DataSize(static_cast<qint32>(block.size()));
    bLoadedMemory = true;
}

std::optional<QByteArray> ERFItem::fetch(bool keep, QFile* archive)
{
    if (bLoadedMemory)
        return mData;
    if (bLoadedFolderItem && !fFileItem.isNull() && QFileInfo(fFileItem.path()).isFile()) {
        FileRead::Whole in = FileRead::readWhole(fFileItem.path());
        // An imported file that cannot be read whole is never taken for its content.
        if (!in && !in.missing && !in.notRegular)
            throw IOException(FileRead::unreadableMessage(fFileItem.path(), in.error));
        if (in) {
            QByteArray block = std::move(in.bytes);
            if (keep) {
                mData = block;
                DataSize(static_cast<qint32>(block.size()));
            }
            return block;
        }
    }
    if (!bLoadedERF)
        return std::nullopt;
    if (!eERFContainer)
        return std::nullopt;
    if (archive && archive->isOpen()) {
        QByteArray block = readArchive(*archive);
        if (keep) {
            mData = block;
            bLoadedMemory = true;
        }
        return block;
    }
    // Opening fails for a missing file and for a folder alike.
    const wg::FolderItem file = eERFContainer->ERFFile();
    if (file.isNull())
        return QByteArray();
    // One entry read on its own (as a bulk export does, entry by entry):
    // plain reads, no buffered file object, through the archive's one open
    // file while a bulk operation holds it.
    //
    // The recorded offsets describe the file as read: another program's
    // rewrite or replacement would give its bytes under this entry's name.
    // Checked before and after the read (the one checked read of the archive
    // classes, ArchiveNames::readChecked), so a rewrite during it is caught too.
    if (const QString why = eERFContainer->fileChangedError(); !why.isEmpty())
        throw IOException(why);
    std::optional<QByteArray> block = readArchive(file.path());
    if (!block)
        return QByteArray();  // nothing kept
    if (keep) {
        mData = *block;
        bLoadedMemory = true;
    }
    return block;
}

std::optional<QByteArray> ERFItem::readArchive(const QString& path) const
{
    const std::shared_ptr<const ArchiveNames::RangeReader> reader = eERFContainer->reader().get(path);
    const ArchiveNames::RangeReader& in = *reader;
    if (!in.isOpen())
        return std::nullopt;  // gone, or no regular file (a pipe is refused, never waited on)
    const ArchiveNames::FileContent& known = eERFContainer->fileContent();
    if (!known.isKnown())
        return std::nullopt;
    // An entry that runs past the end gives the bytes that are there.
    const qint64 count = yieldFrom(in.size());
    if (count <= 0)
        return std::nullopt;
    QByteArray block(count, Qt::Uninitialized);
    QString why;
    switch (ArchiveNames::readChecked(in, path, known, listedOffset(), block.data(), count, &why)) {
    case ArchiveNames::CheckedRead::Read:
        return block;
    case ArchiveNames::CheckedRead::Changed:
        throw IOException(eERFContainer->fileChangedError());
    case ArchiveNames::CheckedRead::Unread:
        if (!why.isEmpty())
            throw IOException(FileRead::unreadableMessage(path, why));
        break;
    }
    return std::nullopt;
}

QByteArray ERFItem::readArchive(QFile& file) const
{
    const qint64 count = yieldFrom(file.size());
    if (count <= 0 || !file.seek(listedOffset()))
        return QByteArray();
    // The bytes lie inside the file: a read that fails or ends early refuses the save.
    QByteArray block(count, Qt::Uninitialized);
    if (const QString why = FileRead::readExactly(file, block.data(), count); !why.isEmpty())
        throw IOException(FileRead::unreadableMessage(file.fileName(), why));
    return block;
}

qint64 ERFItem::yieldFrom(qint64 fileSize) const
{
    const qint64 offset = listedOffset();
    if (fileSize < 0 || offset >= fileSize)
        return 0;
    return std::min(listedSize(), fileSize - offset);
}

void ERFItem::repoint(qint32 offset, qint32 size)
{
    mOffsetToResource = offset;
    mResourceSize = size;
    bLoadedERF = quint32(offset) > 0 || size == 0;
}

void ERFItem::OffsetToResource(qint32 offset) { mOffsetToResource = offset; }
qint32 ERFItem::OffsetToResource() const { return mOffsetToResource; }
void ERFItem::ResId(qint32 id) { mResID = id; }
qint32 ERFItem::ResId() const { return mResID; }
void ERFItem::ResRef(const QString& resRef)
{
    mResRef = resRef;
    mResRefLength = -1;
}
QString ERFItem::ResRef() const { return mResRefLength < 0 ? mResRef : mResRef.left(mResRefLength); }
void ERFItem::ResRefFromKey(const QString& key, qsizetype length)
{
    mResRef = key;
    mResRefLength = length;
}
void ERFItem::DataSize(qint32 size) { mResourceSize = size; }
qint32 ERFItem::DataSize() const { return mResourceSize; }
void ERFItem::ResType(qint32 type) { mResType = type; }
qint32 ERFItem::ResType() const { return mResType; }

void ERFItem::FileItem(const wg::FolderItem& file)
{
    if (file.isNull()) {
        fFileItem = wg::FolderItem();
        bLoadedFolderItem = false;
        return;
    }
    fFileItem = file;
}

wg::FolderItem ERFItem::FileItem() const { return fFileItem; }

} // namespace wg
