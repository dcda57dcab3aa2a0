/*
 * Turns code page 1252 bytes into UTF-16 and back, and examines raw bytes as UTF-8 or ASCII. Both
 * directions rest on one table, kHigh: decoding indexes it by byte, while encoding and canEncode
 * go through byteFor, which searches a reverse map built from it. The UTF-8 and ASCII functions
 * keep no state, and utf16LengthOfUtf8 checks nothing itself, so its count holds only for bytes
 * that isValidUtf8 would accept.
 */
#include "foundation/Windows1252.h"

#include <QHash>

#include <array>
#include <cstring>

namespace wg {

namespace {
// Code points of bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Built from kHigh on the first call and kept, so the two directions cannot disagree.
const QHash<char16_t, char>& reverseHigh()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHigh[static_cast<size_t>(i)], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

// Gives 0 to 255, or -1 for no byte. The cast matters: U+20AC is stored as 0x80, which a signed
// char would return as -128, and callers take any negative as missing.
int byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const auto& t = reverseHigh();
    const auto it = t.constFind(c);
    return it == t.constEnd() ? -1 : static_cast<unsigned char>(*it);
}
} // namespace

namespace Windows1252 {

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encode(const QString& text)
{
    // One byte per UTF-16 unit is the most needed; each surrogate pair leaves one spare, cut off
    // at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;  // one "?" for the whole pair
        const int b = byteFor(c);
        out[n++] = b < 0 ? '?' : static_cast<char>(b);
    }
    out.truncate(n);
    return out;
}

bool canEncode(const QString& text)
{
    for (const QChar ch : text) {
        if (byteFor(ch.unicode()) < 0)
            return false;
    }
    return true;
}

} // namespace Windows1252

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead and its `extra` bytes must all remain: E2 82 at the end has 2 left and needs 3.
        if (n - i <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // E0 80 80 gives 0 and ED A0 80 gives 0xD800; both are refused here. Two-byte forms need
        // no test, as C2 already starts at 0x80.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        // Copied because `p` may not be aligned for a 64-bit read.
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

qint32 utf16LengthOfUtf8(QByteArrayView utf8)
{
    qint32 n = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            ++n;
        // F0 9F 98 80 adds one as a lead byte and one here, so 2.
        if (b >= 0xF0)
            ++n;  // a surrogate pair
    }
    return n;
}

} // namespace wg
