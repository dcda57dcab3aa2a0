#pragma once

#include <QByteArray>
#include <QString>

namespace wg {

// A block of bytes with typed reads and writes at byte offsets, the program's
// common buffer for binary formats. Byte order is little-endian unless
// LittleEndian is set to false. Every access is bounds-checked in 64-bit
// arithmetic: a read or write outside the block raises OutOfBoundsException
// and never touches memory outside it.
class MemoryBlock {
public:
    MemoryBlock() = default;
    explicit MemoryBlock(qint64 size);
    explicit MemoryBlock(QByteArray bytes) : m_data(std::move(bytes)) {}

    bool LittleEndian = true;

    [[nodiscard]] qint64 Size() const { return m_data.size(); }
    void setSize(qint64 size);  ///< grows with zero bytes, or cuts

    [[nodiscard]] const QByteArray& bytes() const { return m_data; }
    [[nodiscard]] QByteArray& bytes() { return m_data; }

    [[nodiscard]] quint8 UInt8Value(qint64 offset) const;
    [[nodiscard]] qint8 Int8Value(qint64 offset) const;
    [[nodiscard]] quint16 UInt16Value(qint64 offset) const;
    [[nodiscard]] qint16 Int16Value(qint64 offset) const;
    [[nodiscard]] quint32 UInt32Value(qint64 offset) const;
    [[nodiscard]] qint32 Int32Value(qint64 offset) const;
    [[nodiscard]] quint64 UInt64Value(qint64 offset) const;
    [[nodiscard]] qint64 Int64Value(qint64 offset) const;
    [[nodiscard]] float SingleValue(qint64 offset) const;
    [[nodiscard]] double DoubleValue(qint64 offset) const;
    [[nodiscard]] QByteArray StringValue(qint64 offset, qint64 length) const;
    // Bytes up to the first NUL (or the end of the block).
    [[nodiscard]] QByteArray CString(qint64 offset) const;
    // A length byte followed by that many bytes.
    [[nodiscard]] QByteArray PString(qint64 offset) const;

    void setUInt8Value(qint64 offset, quint8 value);
    void setUInt16Value(qint64 offset, quint16 value);
    void setUInt32Value(qint64 offset, quint32 value);
    void setUInt64Value(qint64 offset, quint64 value);
    void setInt32Value(qint64 offset, qint32 value) { setUInt32Value(offset, static_cast<quint32>(value)); }
    void setInt16Value(qint64 offset, qint16 value) { setUInt16Value(offset, static_cast<quint16>(value)); }
    void setSingleValue(qint64 offset, float value);
    void setDoubleValue(qint64 offset, double value);
    void setStringValue(qint64 offset, const QByteArray& value);

    friend bool operator==(const MemoryBlock& a, const MemoryBlock& b) { return a.m_data == b.m_data; }

private:
    void check(qint64 offset, qint64 length) const;
    template <class T> [[nodiscard]] T read(qint64 offset) const;
    template <class T> void write(qint64 offset, T value);

    QByteArray m_data;
};

} // namespace wg
