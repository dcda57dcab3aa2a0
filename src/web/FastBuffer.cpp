/*
 * Holds the out-of-line parts of a byte buffer: appends check the room, let grow() enlarge the
 * storage when it is short, and copy the new bytes behind those in use.
 */
#include "web/FastBuffer.h"

#include <cstring>
#include <limits>

namespace wg {

FastBuffer::FastBuffer(qint32 capacity)
    : data(qMax(capacity, 0), Qt::Uninitialized)
{
}

FastBuffer::FastBuffer(const QByteArray& text)
    : binaryLength(static_cast<qint32>(text.size()))
    , data(text)
{
}

FastBuffer& FastBuffer::operator=(const QByteArray& text)
{
    if (data.isEmpty())
        data = QByteArray(255, Qt::Uninitialized);
    binaryLength = 0;
    AppendString(text);
    return *this;
}

void FastBuffer::AppendByte(const QByteArray& text)
{
    if (!text.isEmpty())
        AppendByte(static_cast<quint8>(text.front()));
}

void FastBuffer::AppendBytes(const char* bytes, qsizetype count)
{
    if (count <= 0)
        return;
    if (binaryLength + count > data.size())
        grow(count);
    // data() detaches, so storage still shared with the text given to the constructor is copied
    // before it is written.
    std::memcpy(data.data() + binaryLength, bytes, static_cast<size_t>(count));
    binaryLength += static_cast<qint32>(count);
}

void FastBuffer::grow(qsizetype count)
{
    const qsizetype needed = qsizetype(binaryLength) + count;
    if (needed > std::numeric_limits<qint32>::max())
        throw std::bad_alloc();
    // Doubling cannot grow an empty storage, so it starts from one byte.
    qsizetype capacity = qMax<qsizetype>(data.size(), 1);
    // With 512 bytes of storage, 510 in use and 5 to add, 515 are needed and the capacity becomes
    // 1024.
    while (capacity < needed)
        capacity *= 2;
    data.resize(capacity);
}

} // namespace wg
