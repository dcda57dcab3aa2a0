#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wg {

// One upload part: a file, a byte range of it and the name it is uploaded
// under. The range runs from BeginByte up to, not including, EndByte; either
// bound left unset (-1) falls back to the start or the end of the file. The
// bounds are read against the file's length at the moment they are asked
// for, so a range always refers to the file as it is then. The bytes
// themselves are read only when the request body is built.
class KestinHttpPostedFile : public FolderItem {
public:
    KestinHttpPostedFile() = default;
    explicit KestinHttpPostedFile(const FolderItem& file);

    // The stored begin when it lies inside the file; the byte before a stored
    // end that lies before it; else 0.
    [[nodiscard]] qint64 BeginByte() const;
    void setBeginByte(qint64 value) { iBeginByte = value; }
    // The stored end when it lies inside the file; else the file's length.
    [[nodiscard]] qint64 EndByte() const;
    void setEndByte(qint64 value) { iEndByte = value; }
    // The stored name, or the file's own name when none was stored.
    [[nodiscard]] QString UploadName() const;
    // An empty name keeps the one set before.
    void setUploadName(const QString& name);

    // The range's bytes; empty for a folder, a missing or unreadable file, or
    // an empty or reversed range.
    [[nodiscard]] QByteArray ToMemBlock() const;
    // Appends the range's bytes to `out` without an intermediate copy; false
    // when the file could not be read (nothing is then appended).
    bool appendTo(QByteArray& out) const;
    // The same, saying why not: empty when every byte of the range came, else
    // the reason ("there is no such file", the system's read error).
    [[nodiscard]] QString readInto(QByteArray& out) const;
    [[nodiscard]] qint64 UploadLength() const { return EndByte() - BeginByte(); }
    // SHA-1 of the range's bytes as 40 upper-case hexadecimal digits. A range
    // that cannot be read whole raises ReadFailure: the digest of no bytes
    // would vouch for a part that was never read.
    [[nodiscard]] QString CalcSHA1() const;
    // The digest of bytes already read, in the same form.
    [[nodiscard]] static QString sha1Of(QByteArrayView bytes);

private:
    qint64 iBeginByte = -1;
    qint64 iEndByte = -1;
    QString sName;
};

} // namespace wg
