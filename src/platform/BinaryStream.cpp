/*
 * Turns numbers and byte strings into binary data and back, in the byte order chosen when a reader
 * or writer is constructed. ByteReader checks each read with need() before it moves its position,
 * while ByteWriter and DeviceReader send all their traffic through their own writeBytes() and
 * readBytes(), where failures are raised. Floating-point values travel as unsigned integers of the
 * same width, so byte order is handled in one place.
 */
#include "platform/BinaryStream.h"

#include "platform/RuntimeException.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace wg {

namespace {
template <class T>
T decode(const char* p, bool little)
{
    return little ? qFromLittleEndian<T>(p) : qFromBigEndian<T>(p);
}

template <class T>
QByteArray encode(T value, bool little)
{
    QByteArray out(sizeof(T), '\0');
    if (little)
        qToLittleEndian<T>(value, out.data());
    else
        qToBigEndian<T>(value, out.data());
    return out;
}
} // namespace

void ByteReader::need(qint64 count) const
{
    // Subtracting keeps a huge count from overflowing, as position plus count could. With 10 bytes
    // and position 8, a count of 2 passes and 3 raises; a count of 0 passes even at the end.
    if (count < 0 || count > m_bytes.size() - m_position) {
        throw EndOfFileException(QStringLiteral("Read of %1 bytes at offset %2 runs past the end (%3 bytes)")
                                     .arg(count)
                                     .arg(m_position)
                                     .arg(m_bytes.size()));
    }
}

void ByteReader::seek(qint64 position)
{
    // The size itself is a valid position: it is the end, where the next one-byte read raises.
    if (position < 0 || position > m_bytes.size())
        throw EndOfFileException(QStringLiteral("Seek to offset %1 is outside the data (%2 bytes)").arg(position).arg(m_bytes.size()));
    m_position = position;
}

void ByteReader::skip(qint64 count)
{
    need(count);
    m_position += count;
}

quint8 ByteReader::readUInt8()
{
    need(1);
    return static_cast<quint8>(m_bytes[m_position++]);
}

// Expands to a whole function body, including the return. The position moves only after need() has
// passed, so a failed read leaves it where it was.
#define WG_READ(T)                                          \
    need(sizeof(T));                                        \
    const T v = decode<T>(m_bytes.data() + m_position, m_littleEndian); \
    m_position += sizeof(T);                                \
    return v;

quint16 ByteReader::readUInt16() { WG_READ(quint16) }
quint32 ByteReader::readUInt32() { WG_READ(quint32) }
quint64 ByteReader::readUInt64() { WG_READ(quint64) }
#undef WG_READ

float ByteReader::readSingle()
{
    const quint32 bits = readUInt32();
    float f;
    // Copies the bit pattern; a cast would convert the number instead. Bits 0x3F800000 become 1.0,
    // not 1065353216.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double ByteReader::readDouble()
{
    const quint64 bits = readUInt64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArrayView ByteReader::readBytes(qint64 count)
{
    need(count);
    // The view shares the caller's bytes without copying them, so it must not outlive them.
    const QByteArrayView v = m_bytes.sliced(m_position, count);
    m_position += count;
    return v;
}

QByteArray ByteReader::readPString()
{
    const quint8 length = readUInt8();
    // Copies the bytes, so the result stands apart from the source. If they run short, the length
    // byte has already been consumed.
    return readBytes(length).toByteArray();
}

void ByteWriter::writeBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // A partial write also raises, but the bytes the device took before that are not withdrawn.
    if (m_device.write(bytes.data(), bytes.size()) != bytes.size())
        throw IOException(QStringLiteral("Could not write %1 bytes: %2").arg(bytes.size()).arg(m_device.errorString()));
}

void ByteWriter::writeUInt8(quint8 value)
{
    const char c = static_cast<char>(value);
    writeBytes(QByteArrayView(&c, 1));
}
// encode() takes its width from the parameter's type, so 0x0102 is written as 02 01 in
// little-endian order.
void ByteWriter::writeUInt16(quint16 value) { writeBytes(encode(value, m_littleEndian)); }
void ByteWriter::writeUInt32(quint32 value) { writeBytes(encode(value, m_littleEndian)); }
void ByteWriter::writeUInt64(quint64 value) { writeBytes(encode(value, m_littleEndian)); }

void ByteWriter::writeSingle(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeUInt32(bits);
}

void ByteWriter::writeDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeUInt64(bits);
}

void ByteWriter::writePString(QByteArrayView bytes)
{
    // Checked before the length byte goes out, so an oversized string writes nothing; 256 would
    // otherwise wrap to a length of 0.
    if (bytes.size() > 255)
        throw OutOfBoundsException(QStringLiteral("A Pascal string holds at most 255 bytes, not %1").arg(bytes.size()));
    writeUInt8(static_cast<quint8>(bytes.size()));
    writeBytes(bytes);
}

QByteArray DeviceReader::readBytes(qint64 count)
{
    if (count < 0)
        throw EndOfFileException(QStringLiteral("Negative read length %1").arg(count));
    const qint64 at = m_device.pos();
    const qint64 available = m_device.isSequential() ? m_device.bytesAvailable() : m_device.size() - at;
    // A random-access device knows its size, so an excessive count is refused before anything is
    // consumed. A sequential one can only be judged by what read() returns, and by then those
    // bytes are gone.
    if (!m_device.isSequential() && count > available) {
        throw EndOfFileException(QStringLiteral("Read of %1 bytes at offset %2 runs past the end (%3 bytes)")
                                     .arg(count).arg(at).arg(m_device.size()));
    }
    QByteArray out = m_device.read(count);
    if (out.size() != count) {
        throw EndOfFileException(QStringLiteral("Read of %1 bytes at offset %2 got only %3")
                                     .arg(count).arg(at).arg(out.size()));
    }
    return out;
}

quint8 DeviceReader::readUInt8() { return static_cast<quint8>(readBytes(1).at(0)); }
// The temporary array lives until the full expression ends, so the pointer stays valid while
// decode() reads from it.
quint16 DeviceReader::readUInt16() { return decode<quint16>(readBytes(2).constData(), m_littleEndian); }
quint32 DeviceReader::readUInt32() { return decode<quint32>(readBytes(4).constData(), m_littleEndian); }
quint64 DeviceReader::readUInt64() { return decode<quint64>(readBytes(8).constData(), m_littleEndian); }

double DeviceReader::readDouble()
{
    const quint64 bits = readUInt64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray DeviceReader::readPString()
{
    const quint8 length = readUInt8();
    return readBytes(length);
}

} // namespace wg
