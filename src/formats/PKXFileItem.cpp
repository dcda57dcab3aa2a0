/*
 * Fills one manifest entry from a file on disk or from text, and turns its stored install path
 * into a real folder. File() gathers name, dates and size, takes the checksums from checksumsOf
 * and keeps the install path as text. InstallFolderItem resolves that text only when asked, so the
 * result follows the machine it runs on. The checksum and number helpers are static because PKX
 * uses them for the package's own fields too.
 */
#include "formats/PKXFileItem.h"

#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Clock.h"
#include "platform/FileRead.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "foundation/LeadingNumber.h"

#include <QCryptographicHash>
#include <QFile>

#include <limits>
#include <zlib.h>

namespace wg {

namespace {

// Takes the optional by reference so that the moment is stored in the member itself.
QDateTime fixedNow(std::optional<QDateTime>& date)
{
    if (!date)
        date = Services::clock().now();
    return *date;
}

} // namespace

QDateTime PKXFileItem::Created() { return fixedNow(dCreated); }
QDateTime PKXFileItem::Modified() { return fixedNow(dModified); }
void PKXFileItem::Created(const QString& text) { dCreated = KestinUtilities::GuessDateFromString(text); }
void PKXFileItem::Modified(const QString& text) { dModified = KestinUtilities::GuessDateFromString(text); }
void PKXFileItem::Size(const QString& text) { iSize = leadingNumber(text); }

qint64 PKXFileItem::leadingNumber(const QString& text)
{
    // A number too large for 64 bits stays at the largest value.
    return LeadingNumber::wholeOr0(text, {.held = std::numeric_limits<qint64>::max()});
}

// Without padding the text can be shorter than eight digits: 0x0000ABCD gives "ABCD".
QString PKXFileItem::hex32(quint32 value) { return QString::number(value, 16).toUpper(); }

PKXFileItem::Checksums PKXFileItem::checksumsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Can't open \"%1\" for reading: %2").arg(path, file.errorString()));
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // With a null buffer zlib returns the starting values, 0 for CRC-32 and 1 for Adler-32. An
    // empty file therefore gives "0" and "1".
    uLong crc = crc32_z(0, nullptr, 0);
    uLong adler = adler32_z(0, nullptr, 0);
    // One buffer, reused: the whole pass takes the same memory for any size.
    constexpr qint64 kSlice = 1 << 20;
    QByteArray buffer(kSlice, Qt::Uninitialized);
    // Taken before reading starts, so a file that shrinks meanwhile is noticed at its early end,
    // while one that grows is read to its new end.
    const qint64 promised = file.size();
    qint64 read = 0;
    for (;;) {
        // A read may return less than a full slice, so only the first got bytes of the buffer are
        // used and only 0 means the end. A file of 2.5 MiB can arrive as 1048576, 1048576 and
        // 524288 bytes, then 0.
        const qint64 got = file.read(buffer.data(), kSlice);
        if (got < 0)
            throw IOException(QStringLiteral("Can't read \"%1\": %2").arg(path, file.errorString()));
        if (got == 0) {
            // A file that ends before its size was not read whole: no checksum of part of it.
            if (read < promised)
                throw IOException(QStringLiteral("Can't read \"%1\": %2").arg(path, FileRead::shortReadReason()));
            break;
        }
        read += got;
        const QByteArrayView slice(buffer.constData(), got);
        md5.addData(slice);
        sha1.addData(slice);
        const auto* bytes = reinterpret_cast<const Bytef*>(slice.data());
        // The running value goes back in with each slice, so the result does not depend on where
        // the slices are cut.
        crc = crc32_z(crc, bytes, static_cast<z_size_t>(got));
        adler = adler32_z(adler, bytes, static_cast<z_size_t>(got));
    }
    return {QString::fromLatin1(md5.result().toHex().toUpper()), QString::fromLatin1(sha1.result().toHex().toUpper()),
            hex32(static_cast<quint32>(crc)), hex32(static_cast<quint32>(adler))};
}

void PKXFileItem::File(const FolderItem& file) { File(file, QStringLiteral("/"), QString()); }

void PKXFileItem::File(const FolderItem& file, const QString& folder, const QString& install)
{
    if (file.isNull())
        return;
    fFile = file;
    if (!file.Exists())
        return;
    const bool isFolder = file.Directory();
    // Read before any field changes, so a failed read leaves them as they were.
    std::optional<Checksums> sums;
    if (!isFolder)
        sums = checksumsOf(file.path());
    sFileName = file.Name();
    // Derived from the name set just above, so the order matters.
    sType = FileUtilities::Extension(sFileName);
    dCreated = file.CreationDate();
    dModified = file.ModificationDate();
    sFolder = folder;
    iSize = file.Length();
    if (sums) {
        sAdler32 = sums->adler32;
        sSHA1 = sums->sha1;
        sMD5 = sums->md5;
        sCRC32 = sums->crc32;
    }
    // This stays text, placeholders included, and is not turned into a real path here.
    sInstallPath = !install.isEmpty()
                       ? install
                       : NeverwinterFunctions::getTargetedInstallFolder(file,
                                                                        NeverwinterFunctions::GetSelectedNWNGameVersion());
}

std::optional<FolderItem> PKXFileItem::InstallFolderItem() const
{
    const QString resolved = NeverwinterFunctions::getTargetedInstallFolderResolved(sInstallPath);
    if (resolved.isEmpty())
        return std::nullopt;
    const QString real = KestinUtilities::ConvertStoredPathToRealPath(resolved);
    // Accepts absolute paths only. A text whose placeholder was left in place, still starting with
    // "%", gives none.
    if (!real.startsWith(u'/'))
        return std::nullopt;
    return FolderItem(real);
}

} // namespace wg
