#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace wg {

// Sequential typed reads from bytes in memory, with an explicit byte order.
// A read past the end raises EndOfFileException naming the offset and the
// sizes, so a truncated file fails loudly instead of turning into garbage.
class ByteReader {
public:
    // The bytes must outlive the reader.
    explicit ByteReader(QByteArrayView bytes, bool littleEndian = true)
        : m_bytes(bytes), m_littleEndian(littleEndian) {}

    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 size() const { return m_bytes.size(); }
    [[nodiscard]] qint64 remaining() const { return m_bytes.size() - m_position; }
    [[nodiscard]] bool atEnd() const { return m_position >= m_bytes.size(); }
    void seek(qint64 position);  ///< raises when outside 0..size
    void skip(qint64 count);

    [[nodiscard]] quint8 readUInt8();
    [[nodiscard]] quint16 readUInt16();
    [[nodiscard]] quint32 readUInt32();
    [[nodiscard]] quint64 readUInt64();
    [[nodiscard]] qint32 readInt32() { return static_cast<qint32>(readUInt32()); }
    [[nodiscard]] float readSingle();
    [[nodiscard]] double readDouble();
    [[nodiscard]] QByteArrayView readBytes(qint64 count);
    [[nodiscard]] QByteArray readPString();  ///< length byte, then the bytes

private:
    void need(qint64 count) const;

    QByteArrayView m_bytes;
    qint64 m_position = 0;
    bool m_littleEndian;
};

// Typed writes onto a QIODevice (a whole-file save, a QBuffer) with an explicit byte
// order. A short write raises IOException.
class ByteWriter {
public:
    // The device must outlive the writer.
    explicit ByteWriter(QIODevice& device, bool littleEndian = true)
        : m_device(device), m_littleEndian(littleEndian) {}

    void writeUInt8(quint8 value);
    void writeUInt16(quint16 value);
    void writeUInt32(quint32 value);
    void writeUInt64(quint64 value);
    void writeInt32(qint32 value) { writeUInt32(static_cast<quint32>(value)); }
    void writeSingle(float value);
    void writeDouble(double value);
    void writeBytes(QByteArrayView bytes);
    void writePString(QByteArrayView bytes);  ///< raises above 255 bytes

private:
    QIODevice& m_device;
    bool m_littleEndian;
};

// Typed reads from a QIODevice; a short read raises EndOfFileException.
class DeviceReader {
public:
    explicit DeviceReader(QIODevice& device, bool littleEndian = true)
        : m_device(device), m_littleEndian(littleEndian) {}

    [[nodiscard]] quint8 readUInt8();
    [[nodiscard]] quint16 readUInt16();
    [[nodiscard]] quint32 readUInt32();
    [[nodiscard]] quint64 readUInt64();
    [[nodiscard]] qint32 readInt32() { return static_cast<qint32>(readUInt32()); }
    [[nodiscard]] double readDouble();
    [[nodiscard]] QByteArray readBytes(qint64 count);
    [[nodiscard]] QByteArray readPString();

private:
    QIODevice& m_device;
    bool m_littleEndian;
};

} // namespace wg
