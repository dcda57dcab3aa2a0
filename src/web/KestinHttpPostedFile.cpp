#include "web/KestinHttpPostedFile.h"

#include "platform/FileRead.h"

#include <QCryptographicHash>
#include <QFile>

namespace wg {

KestinHttpPostedFile::KestinHttpPostedFile(const FolderItem& file) : FolderItem(file) {}

qint64 KestinHttpPostedFile::BeginByte() const
{
    const qint64 length = Length();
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
    if (isNull() || Directory() || !Exists())
        return false;
    const qint64 begin = BeginByte();
    const qint64 count = EndByte() - begin;
    if (count <= 0)
        return true;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(begin))
        return false;
    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>(count));
    // Every byte of the range, or none: part of a file is never sent as it.
    if (!FileRead::readExactly(file, out.data() + start, count).isEmpty()) {
        out.truncate(start);
        return false;
    }
    return true;
}

QByteArray KestinHttpPostedFile::ToMemBlock() const
{
    QByteArray bytes;
    if (!appendTo(bytes))
        return {};
    return bytes;
}

QString KestinHttpPostedFile::CalcSHA1() const
{
    return QString::fromLatin1(QCryptographicHash::hash(ToMemBlock(), QCryptographicHash::Sha1).toHex().toUpper());
}

} // namespace wg
