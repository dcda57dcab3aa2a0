/*
 * Resolves an upload part's byte range against the file's present length and reads exactly that
 * range. The readers meet in readInto, which appends to the caller's buffer and returns a reason,
 * empty on success. appendTo reduces that reason to a bool, ToMemBlock to an empty array, and
 * CalcSHA1 throws it.
 */
#include "web/KestinHttpPostedFile.h"

#include "platform/FileRead.h"

#include <QCryptographicHash>
#include <QFile>

namespace wg {

KestinHttpPostedFile::KestinHttpPostedFile(const FolderItem& file) : FolderItem(file) {}

qint64 KestinHttpPostedFile::BeginByte() const
{
    const qint64 length = Length();
    // In a file of 100 bytes, a stored begin of 50 and end of 20 give 19 here and 20 from EndByte:
    // one byte.
    if (iEndByte < iBeginByte && iEndByte > 0 && iEndByte < length - 1)
        return iEndByte - 1;
    // The last byte is a valid begin: a file one byte longer than a whole
    // number of segments ends in a one-byte segment.
    if (iBeginByte >= 0 && iBeginByte < length)
        return iBeginByte;
    return 0;
}

qint64 KestinHttpPostedFile::EndByte() const
{
    const qint64 length = Length();
    if (iEndByte >= 0 && iEndByte < length)
        return iEndByte;
    // Reached by an unset end (-1) and by one at or past the file's length.
    return length;
}

QString KestinHttpPostedFile::UploadName() const
{
    return sName.isEmpty() ? Name() : sName;
}

void KestinHttpPostedFile::setUploadName(const QString& name)
{
    if (!name.isEmpty())
        sName = name;
}

bool KestinHttpPostedFile::appendTo(QByteArray& out) const
{
    return readInto(out).isEmpty();
}

QString KestinHttpPostedFile::readInto(QByteArray& out) const
{
    // Tested before the range, because a count of zero or less returns as success.
    if (isNull() || !Exists())
        return QStringLiteral("there is no such file");
    if (Directory())
        return QStringLiteral("it is a folder");
    const qint64 begin = BeginByte();
    const qint64 count = EndByte() - begin;
    // An empty file gives 0 - 0 and ends here, unopened and without a reason.
    if (count <= 0)
        return {};
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(begin))
        return file.errorString();
    // The buffer may already hold earlier parts, so the read starts behind them and a failure cuts
    // back to this size.
    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>(count));
    // Every byte of the range, or none: part of a file is never sent as it.
    if (QString reason = FileRead::readExactly(file, out.data() + start, count); !reason.isEmpty()) {
        out.truncate(start);
        return reason;
    }
    return {};
}

QByteArray KestinHttpPostedFile::ToMemBlock() const
{
    QByteArray bytes;
    if (!appendTo(bytes))
        return {};
    return bytes;
}

QString KestinHttpPostedFile::sha1Of(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

QString KestinHttpPostedFile::CalcSHA1() const
{
    QByteArray bytes;
    if (const QString reason = readInto(bytes); !reason.isEmpty())
        throw ReadFailure(FileRead::unreadableMessage(path(), reason));
    return sha1Of(bytes);
}

} // namespace wg
