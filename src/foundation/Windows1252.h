#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wg {

// Windows code page 1252, the first game's text encoding, as our own table so
// that it is lossless for all 256 byte values: the five bytes the code page
// leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 controls of the same
// number and back. Characters with no byte in the code page encode as "?".
namespace Windows1252 {
[[nodiscard]] QString decode(QByteArrayView bytes);
[[nodiscard]] QByteArray encode(const QString& text);
// True when every character of the text has a byte in the code page.
[[nodiscard]] bool canEncode(const QString& text);
} // namespace Windows1252

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
[[nodiscard]] bool isValidUtf8(QByteArrayView bytes);
// True when no byte has its high bit set; checked eight bytes at a time,
// because most game tables are plain ASCII.
[[nodiscard]] bool isAscii(QByteArrayView bytes);
// UTF-16 units of well-formed UTF-8 bytes: what QString::size() of the decoded
// text would give, without decoding.
[[nodiscard]] qint32 utf16LengthOfUtf8(QByteArrayView utf8);

} // namespace wg
