#include "platform/MemoryBlock.h"

#include "platform/RuntimeException.h"

#include <QtEndian>

#include <cstring>

namespace wg {

MemoryBlock::MemoryBlock(qint64 size)
{
    setSize(size);
}

void MemoryBlock::setSize(qint64 size)
{
    if (size < 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        throw OutOfBoundsException(QStringLiteral("Memory block size %1 is out of range").arg(size));
    m_data.resize(static_cast<qsizetype>(size), '\0');
}

void MemoryBlock::check(qint64 offset, qint64 length) const
{
    if (offset < 0 || length < 0 || offset > m_data.size() || length > m_data.size() - offset) {
        throw OutOfBoundsException(QStringLiteral("Memory block access at offset %1 of %2 bytes runs past the end (%3 bytes)")
                                       .arg(offset)
                                       .arg(length)
                                       .arg(m_data.size()));
    }
}

template <class T>
T MemoryBlock::read(qint64 offset) const
{
    check(offset, sizeof(T));
    const uchar* p = reinterpret_cast<const uchar*>(m_data.constData()) + offset;
    return LittleEndian ? qFromLittleEndian<T>(p) : qFromBigEndian<T>(p);
}

template <class T>
void MemoryBlock::write(qint64 offset, T value)
{
    check(offset, sizeof(T));
    uchar* p = reinterpret_cast<uchar*>(m_data.data()) + offset;
    if (LittleEndian)
        qToLittleEndian<T>(value, p);
    else
        qToBigEndian<T>(value, p);
}

quint8 MemoryBlock::UInt8Value(qint64 offset) const
{
    check(offset, 1);
    return static_cast<quint8>(m_data.at(static_cast<qsizetype>(offset)));
}
qint8 MemoryBlock::Int8Value(qint64 offset) const { return static_cast<qint8>(UInt8Value(offset)); }
quint16 MemoryBlock::UInt16Value(qint64 offset) const { return read<quint16>(offset); }
qint16 MemoryBlock::Int16Value(qint64 offset) const { return static_cast<qint16>(read<quint16>(offset)); }
quint32 MemoryBlock::UInt32Value(qint64 offset) const { return read<quint32>(offset); }
qint32 MemoryBlock::Int32Value(qint64 offset) const { return static_cast<qint32>(read<quint32>(offset)); }
quint64 MemoryBlock::UInt64Value(qint64 offset) const { return read<quint64>(offset); }
qint64 MemoryBlock::Int64Value(qint64 offset) const { return static_cast<qint64>(read<quint64>(offset)); }

float MemoryBlock::SingleValue(qint64 offset) const
{
    const quint32 bits = read<quint32>(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double MemoryBlock::DoubleValue(qint64 offset) const
{
    const quint64 bits = read<quint64>(offset);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray MemoryBlock::StringValue(qint64 offset, qint64 length) const
{
    check(offset, length);
    return m_data.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
}

QByteArray MemoryBlock::CString(qint64 offset) const
{
    check(offset, 0);
    const qsizetype end = m_data.indexOf('\0', static_cast<qsizetype>(offset));
    return m_data.mid(static_cast<qsizetype>(offset), end < 0 ? -1 : end - static_cast<qsizetype>(offset));
}

QByteArray MemoryBlock::PString(qint64 offset) const
{
    const quint8 length = UInt8Value(offset);
    return StringValue(offset + 1, length);
}

void MemoryBlock::setUInt8Value(qint64 offset, quint8 value)
{
    check(offset, 1);
    m_data[static_cast<qsizetype>(offset)] = static_cast<char>(value);
}
void MemoryBlock::setUInt16Value(qint64 offset, quint16 value) { write<quint16>(offset, value); }
void MemoryBlock::setUInt32Value(qint64 offset, quint32 value) { write<quint32>(offset, value); }
void MemoryBlock::setUInt64Value(qint64 offset, quint64 value) { write<quint64>(offset, value); }

void MemoryBlock::setSingleValue(qint64 offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    write<quint32>(offset, bits);
}

void MemoryBlock::setDoubleValue(qint64 offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    write<quint64>(offset, bits);
}

void MemoryBlock::setStringValue(qint64 offset, const QByteArray& value)
{
    check(offset, value.size());
    std::memcpy(m_data.data() + offset, value.constData(), static_cast<size_t>(value.size()));
}

} // namespace wg
