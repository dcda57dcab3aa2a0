#pragma once

#include <QByteArray>
#include <QString>

namespace wg {

// A character set of the games' texts, converted through the C library's
// iconv: the East Asian code pages of the second game's languages (Johab,
// code pages 950 and 936, Shift JIS) and Mac Roman are not among Qt's own
// converters. A value type; every call opens its own converter, so one
// object may be used from any thread.
class GameTextEncoding {
public:
    // `iconvName` is the C library's name for the set ("ISO-8859-1", "JOHAB").
    explicit GameTextEncoding(const QByteArray& iconvName);

    [[nodiscard]] static GameTextEncoding Latin1();
    [[nodiscard]] static GameTextEncoding MacRoman();

    [[nodiscard]] QByteArray name() const { return m_name; }
    // Bytes in this set to text; a byte sequence the set does not define
    // becomes U+FFFD and the rest is still read.
    [[nodiscard]] QString decode(const QByteArray& bytes) const;
    // Text to bytes in this set; a character the set lacks becomes "?".
    [[nodiscard]] QByteArray encode(const QString& text) const;

    friend bool operator==(const GameTextEncoding& a, const GameTextEncoding& b) { return a.m_name == b.m_name; }

private:
    QByteArray m_name;
};

} // namespace wg
