#pragma once

#include "platform/FolderItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wg {

// One file entry of a package manifest: the file's name, its folder relative
// to what was indexed, type, size, dates, four checksums and the folder of a
// game installation it belongs in. Filled from a file on disk (File) or field
// by field from manifest text (the text setters, which store what they are
// given). Sizes are 64-bit, and the four checksums come from one streamed
// pass over the file, so memory stays constant for any size.
//
// Checksum text forms: MD5 and SHA-1 as 32 and 40 upper-case hexadecimal
// digits; CRC-32 and Adler-32 in upper-case hexadecimal without leading zeros
// ("0" for zero). A value type, used on the main thread.
class PKXFileItem {
public:
    // Never none: a missing date is fixed to the clock's current moment at the
    // first read, and later reads return that same moment.
    [[nodiscard]] QDateTime Created();
    void Created(const std::optional<QDateTime>& date) { dCreated = date; }
    // KestinUtilities::GuessDateFromString of the text; the empty text stores none.
    void Created(const QString& text);
    [[nodiscard]] QDateTime Modified();
    void Modified(const std::optional<QDateTime>& date) { dModified = date; }
    void Modified(const QString& text);

    [[nodiscard]] QString Adler32() const { return sAdler32; }
    void Adler32(const QString& text) { sAdler32 = text; }
    [[nodiscard]] QString CRC32() const { return sCRC32; }
    void CRC32(const QString& text) { sCRC32 = text; }
    [[nodiscard]] QString MD5() const { return sMD5; }
    void MD5(const QString& text) { sMD5 = text; }
    [[nodiscard]] QString SHA1() const { return sSHA1; }
    void SHA1(const QString& text) { sSHA1 = text; }
    [[nodiscard]] QString Folder() const { return sFolder; }
    void Folder(const QString& text) { sFolder = text; }
    [[nodiscard]] QString InstallPath() const { return sInstallPath; }
    void InstallPath(const QString& text) { sInstallPath = text; }
    [[nodiscard]] QString Type() const { return sType; }
    void Type(const QString& text) { sType = text; }
    [[nodiscard]] QString FileName() const { return sFileName; }
    void FileName(const QString& text) { sFileName = text; }

    [[nodiscard]] qint64 Size() const { return iSize; }
    void Size(qint64 size) { iSize = size; }
    // The decimal number the text begins with ("12abc" gives 12, a fraction is
    // dropped); 0 when it does not begin with one.
    void Size(const QString& text);

    [[nodiscard]] FolderItem File() const { return fFile; }
    // File(file, "/", "").
    void File(const FolderItem& file);
    // Fills the item from the file. No file changes nothing; a missing file
    // only becomes fFile. A folder (a bundle such as "Tool.app") gets every
    // field but the checksums, which keep their values. A non-empty install
    // text wins over the target computed from the file's kind for the game
    // selected now. A file that can't be read raises IOException, leaving the
    // fields after fFile as they were.
    void File(const FolderItem& file, const QString& folder, const QString& install);

    // The folder the install path names on this machine (need not exist);
    // none for "-" or a path without a placeholder that applies here.
    [[nodiscard]] std::optional<FolderItem> InstallFolderItem() const;

    FolderItem fFile;  ///< the file last filled from; null for items read from text

    // The four checksums of a file in one streamed pass, in the text forms above.
    struct Checksums {
        QString md5, sha1, crc32, adler32;
    };
    // Raises IOException when the file can't be opened or read.
    [[nodiscard]] static Checksums checksumsOf(const QString& path);

    // Upper-case hexadecimal without leading zeros ("0", "FF").
    [[nodiscard]] static QString hex32(quint32 value);
    // The number a text begins with, as the Size setters read it.
    [[nodiscard]] static qint64 leadingNumber(const QString& text);

protected:
    QString sFileName;
    QString sFolder;
    QString sType;
    qint64 iSize = 0;
    std::optional<QDateTime> dCreated;
    std::optional<QDateTime> dModified;
    QString sMD5;
    QString sSHA1;
    QString sCRC32;
    QString sAdler32;
    QString sInstallPath;
};

} // namespace wg
