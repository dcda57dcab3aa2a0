#include "foundation/MemBlockString.h"

#include "platform/RuntimeException.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace wg {

MemBlockString::MemBlockString() : mb(qint64(100000)), totalLength(100000) {}

void MemBlockString::appendString(const QByteArray& bytes)
{
    appendBytes(bytes.constData(), bytes.size());
}

void MemBlockString::appendString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    appendBytes(bytes.constData(), bytes.size());
}

void MemBlockString::appendString(const char* bytes)
{
    if (bytes)
        appendBytes(bytes, static_cast<qint64>(std::strlen(bytes)));
}

void MemBlockString::appendBytes(const char* data, qint64 n)
{
    if (n <= 0)
        return;
    const qint64 need = length + n;
    const auto retry = [&] {
        // One retry at a tighter size; it never drops the bytes in use.
        totalLength += bufferSize + n;
        mb.setSize(std::max(totalLength, need));
    };
    try {
        if (mb.Size() < need) {
            // The block's size follows the fixed 100000-byte step, but the
            // storage behind it doubles, so a long run of appends stays linear.
            QByteArray& store = mb.bytes();
            if (need + bufferSize > store.capacity())
                store.reserve(std::max<qint64>(need + bufferSize, store.capacity() * 2));
            mb.setSize(need + bufferSize);
        }
    } catch (const std::bad_alloc&) {
        retry();
    } catch (const RuntimeException&) {
        retry();
    }
    std::memcpy(mb.bytes().data() + length, data, static_cast<size_t>(n));
    length = need;
}

QByteArray MemBlockString::getString() const
{
    return mb.bytes().left(length);
}

} // namespace wg
