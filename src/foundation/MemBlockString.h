#pragma once

#include "platform/MemoryBlock.h"

#include <QByteArray>
#include <QString>

namespace wg {

// An append-only byte buffer for building a large text piece by piece (the
// 2DA writer's lines, multipart request bodies). The block starts at 100000
// bytes and, when an append does not fit, grows to the new total plus 100000.
// getString does not empty it; build each text in a new buffer.
class MemBlockString {
public:
    MemBlockString();

    // Appends the bytes as they are, without a separator or a change of encoding.
    void appendString(const QByteArray& bytes);
    // Appends the text's UTF-8 bytes.
    void appendString(const QString& text);
    // Appends the bytes up to the NUL (so a literal such as "\r\n" picks no
    // side between the two forms above).
    void appendString(const char* bytes);

    // All bytes appended so far, in order.
    [[nodiscard]] QByteArray getString() const;

    [[nodiscard]] qint64 byteLength() const { return length; }   ///< bytes in use
    [[nodiscard]] qint64 blockSize() const { return mb.Size(); } ///< bytes allocated for use

private:
    void appendBytes(const char* data, qint64 n);

    MemoryBlock mb;
    // 64-bit counts, so a buffer past 2 GiB
    // cannot wrap round and write before its start.
    qint64 length = 0;
    qint64 totalLength;
    qint64 bufferSize = 100000;
};

} // namespace wg
