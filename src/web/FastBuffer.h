#pragma once

#include <QByteArray>

namespace wg {

// A growable byte buffer: `data` is the storage, whose size is the capacity,
// and the first `binaryLength` bytes of it are the content. The storage grows
// by doubling and never shrinks, so one buffer reused for many short texts
// keeps the largest capacity any of them needed and appends in amortised
// constant time. The JSON parser collects each string and number in one.
class FastBuffer {
public:
    // New storage of `capacity` bytes; length 0.
    explicit FastBuffer(qint32 capacity);
    // Storage of exactly the text's bytes, holding them.
    explicit FastBuffer(const QByteArray& text);

    // Assignment from a text: a buffer without storage first gets 255 bytes,
    // otherwise its length becomes 0; then the text is appended.
    FastBuffer& operator=(const QByteArray& text);

    // Appends the first byte of the text (nothing for an empty text).
    void AppendByte(const QByteArray& text);
    void AppendByte(quint8 byte)
    {
        if (binaryLength >= data.size())
            grow(1);
        data.data()[binaryLength++] = static_cast<char>(byte);
    }
    void AppendString(const QByteArray& text) { AppendBytes(text.constData(), text.size()); }
    void AppendBytes(const char* bytes, qsizetype count);

    // The content, as bytes with no declared character set.
    [[nodiscard]] QByteArray StringValue() const { return QByteArray(data.constData(), binaryLength); }
    [[nodiscard]] qint32 LenB() const { return binaryLength; }
    explicit operator QByteArray() const { return StringValue(); }

    qint32 binaryLength = 0;  ///< bytes in use, from the start of `data`
    QByteArray data;          ///< the storage; its size is the capacity

private:
    void grow(qsizetype count);
};

} // namespace wg
