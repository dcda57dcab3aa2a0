#include "foundation/KestinMemoryBlock.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace wg {

KestinMemoryBlock::KestinMemoryBlock(qint32 size) : MemoryBlock(qint64(size))
{
    LittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
}

qint64 KestinMemoryBlock::grow(qint64 width)
{
    const qint64 end = Size();
    setSize(end + width);
    return end;
}

void KestinMemoryBlock::AppendString(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    setStringValue(grow(bytes.size()), bytes);
}

void KestinMemoryBlock::AppendString(const QString& text)
{
    AppendString(text.toUtf8());
}

void KestinMemoryBlock::AppendString(const char* bytes)
{
    if (bytes)
        AppendString(QByteArray(bytes));
}

void KestinMemoryBlock::AppendBoolean(bool value)
{
    AppendUInt8(value ? 1 : 0);
}
void KestinMemoryBlock::AppendCurrency(qint64 currencyValue)
{
    AppendInt64(currencyValue);
}
void KestinMemoryBlock::AppendDouble(double value)
{
    setDoubleValue(grow(8), value);
}
void KestinMemoryBlock::AppendInt16(qint16 value)
{
    setInt16Value(grow(2), value);
}
void KestinMemoryBlock::AppendInt32(qint32 value)
{
    setInt32Value(grow(4), value);
}
void KestinMemoryBlock::AppendInt64(qint64 value)
{
    setUInt64Value(grow(8), static_cast<quint64>(value));
}
void KestinMemoryBlock::AppendInt8(qint8 value)
{
    setUInt8Value(grow(1), static_cast<quint8>(value));
}
void KestinMemoryBlock::AppendUInt8(quint8 value)
{
    setUInt8Value(grow(1), value);
}
void KestinMemoryBlock::AppendUInt64(quint64 value)
{
    setUInt64Value(grow(8), value);
}
void KestinMemoryBlock::AppendUInt32(quint32 value)
{
    setUInt32Value(grow(4), value);
}
void KestinMemoryBlock::AppendUInt16(quint16 value)
{
    setUInt16Value(grow(2), value);
}

void KestinMemoryBlock::AppendSingle(float value)
{
    qint32 whole = 0;
    if (std::isnan(value))
        whole = 0;
    else if (value >= 2147483648.0f)
        whole = std::numeric_limits<qint32>::max();
    else if (value <= -2147483648.0f)
        whole = std::numeric_limits<qint32>::min();
    else
        whole = static_cast<qint32>(value); // drops the fraction
    AppendInt32(whole);
}

void KestinMemoryBlock::AppendPtr(const void* pointer)
{
    const auto value = reinterpret_cast<quintptr>(pointer);
    if constexpr (sizeof(quintptr) == 8)
        AppendUInt64(static_cast<quint64>(value));
    else
        AppendUInt32(static_cast<quint32>(value));
}

} // namespace wg
