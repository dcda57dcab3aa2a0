#pragma once

#include "platform/MemoryBlock.h"

#include <QByteArray>
#include <QString>

namespace wg {

// A memory block that grows by appending typed values at its end: the block's
// size is the append position, and each append grows it by exactly the
// value's width. Values are written in host byte order, for native records
// (texts, counts and pointers laid out for the privileged start).
class KestinMemoryBlock : public MemoryBlock {
public:
    explicit KestinMemoryBlock(qint32 size = 0);

    // The bytes as they are: no length prefix, no terminating NUL.
    void AppendString(const QByteArray& bytes);
    // The text's UTF-8 bytes, likewise without prefix or NUL.
    void AppendString(const QString& text);
    // The bytes up to the NUL, without it.
    void AppendString(const char* bytes);
    void AppendBoolean(bool value);            ///< 1 byte: 1 or 0
    void AppendCurrency(qint64 currencyValue); ///< the 8-byte currency value (units of 1/10000)
    void AppendDouble(double value);           ///< IEEE 754 double, 8 bytes
    void AppendInt16(qint16 value);
    void AppendInt32(qint32 value);
    void AppendInt64(qint64 value);
    // 4 bytes: the value as a signed 32-bit whole number (not its float bits).
    // The fraction is dropped; values beyond the 32-bit range are clamped to
    // it, and NaN gives 0.
    void AppendSingle(float value);
    void AppendInt8(qint8 value);
    void AppendUInt8(quint8 value);
    void AppendUInt64(quint64 value);
    void AppendUInt32(quint32 value);
    void AppendUInt16(quint16 value);
    // The pointer's value in the platform's pointer width (8 bytes here).
    void AppendPtr(const void* pointer);

private:
    // Grows the block by `width` bytes and returns the old end.
    qint64 grow(qint64 width);
};

} // namespace wg
