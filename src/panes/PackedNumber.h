#pragma once

#include <QString>
#include <QtGlobal>

namespace wg {

// The text of a 2DA cell that packs small fields into one 32-bit number, as
// the games read it: a signed 32-bit decimal. "-n" is the two's-complement
// pattern of -n, and a pattern with bit 31 set is written as its negative
// decimal, so "-5" is 0xFFFFFFFB both ways. Plain data: no widgets.
namespace PackedNumber {

// The pattern a cell holds. "" and "****" are 0; "-n" (n up to 2147483648) is
// -n; a plain decimal (no sign, blank or leading zero) up to 4294967295 is
// itself; "&b" binary and "&h"/"0x" hexadecimal as the raw-integer reader
// takes them; any other text, a larger number among them, is 0.
[[nodiscard]] quint32 read(const QString& cell);
// The cell's text of a pattern: signed decimal, and the empty text for 0.
[[nodiscard]] QString write(quint32 pattern);
// `value` with the bits of `mask` replaced by `bits` (which are not masked).
[[nodiscard]] constexpr quint32 insert(quint32 value, quint32 bits, quint32 mask)
{
    return (value & ~mask) | bits;
}

} // namespace PackedNumber

} // namespace wg
