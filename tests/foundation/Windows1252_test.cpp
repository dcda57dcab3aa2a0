/*
 * Checks Windows-1252 conversion in both directions and the test for valid UTF-8, using all 256
 * byte values and small tables of known characters and byte runs.
 */
#include "foundation/Windows1252.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(Windows1252, EveryByteRoundTrips)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString text = Windows1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Windows1252::encode(text), all);
    EXPECT_TRUE(Windows1252::canEncode(text));
}

TEST(Windows1252, KnownCharacters)
{
    struct Case { const char* bytes; char16_t ch; };
    // 0x81 has no character of its own in the code page; it maps to U+0081 so that the round trip
    // loses nothing.
    const Case cases[] = {{"\x80", 0x20AC}, {"\x92", 0x2019}, {"\x9F", 0x0178}, {"\xE9", 0x00E9}, {"\x81", 0x0081}, {"A", u'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Windows1252::decode(QByteArrayView(c.bytes)), QString(QChar(c.ch)));
        EXPECT_EQ(Windows1252::encode(QString(QChar(c.ch))), QByteArray(c.bytes));
    }
    EXPECT_EQ(Windows1252::encode(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_FALSE(Windows1252::canEncode(QStringLiteral("\u4E2D")));
}

TEST(Utf8Validity, AcceptsWellFormedRejectsTheRest)
{
    struct Case { QByteArray bytes; bool valid; };
    // The refused runs are a lone Latin-1 byte, overlong forms (C0 AF, E0 80 AF), a surrogate (ED
    // A0 80), U+110000 just past the last code point, a cut sequence and a stray continuation
    // byte.
    const Case cases[] = {
        {"", true}, {"plain", true}, {"caf\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
        {"caf\xE9", false}, {"\xC0\xAF", false}, {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false}, {"\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}
