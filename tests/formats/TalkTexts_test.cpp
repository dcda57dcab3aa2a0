// The talk table's value stores: texts kept encoded or as given, and the
// entry-indexed map of sound values.
#include "formats/TalkTexts.h"

#include <gtest/gtest.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;

// A text stored from the file's bytes reads back decoded in the encoding it
// was stored with, every line end made CR, and hands the writer the bytes
// with CR line ends.
TEST(TalkTextsTest, EncodedTextsDecodeWithCrLineEnds)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool utf8;
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {"AsciiLineEnds", "a\r\nb\nc\rd\n", true, u"a\rb\rc\rd\r"_s, "a\rb\rc\rd\r"},
        {"LeadingLfAndDoubleCrLf", "\n\r\n\r\nx", true, u"\r\r\rx"_s, "\r\r\rx"},
        {"Utf8", "caf\xC3\xA9 \xE2\x80\x94", true, u"caf\u00E9 \u2014"_s, "caf\xC3\xA9 \xE2\x80\x94"},
        {"Windows1252", "caf\xE9\r\n\x80\x81", false, u"caf\u00E9\r\u20AC\u0081"_s, "caf\xE9\r\x80\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TalkTexts texts;
        texts.insertEncoded(3, c.bytes, c.utf8);
        texts.insertEncoded(4, "after", c.utf8);
        EXPECT_EQ(texts.value(3), c.text);
        const TalkTexts::Entry e = texts.entry(3);
        EXPECT_TRUE(e.present);
        EXPECT_EQ(e.text, nullptr);
        EXPECT_EQ(e.encoded, QByteArrayView(c.encoded));
        EXPECT_EQ(texts.encodedUtf8(), c.utf8);
        EXPECT_EQ(texts.value(4), u"after"_s);
        EXPECT_EQ(texts.size(), 2);
    }
}

// Edits and file texts replace each other under one index, which counts
// once; indexes far past the table, negative ones included, are kept too.
TEST(TalkTextsTest, EditsReplaceFileTextsAndFarIndexesAreKept)
{
    TalkTexts texts;
    texts.reserve(100, 1000);
    texts.insertEncoded(5, "from file", true);
    texts.insert(5, u"edited"_s);
    EXPECT_EQ(texts.value(5), u"edited"_s);
    ASSERT_NE(texts.entry(5).text, nullptr);
    EXPECT_EQ(*texts.entry(5).text, u"edited"_s);
    texts.insertEncoded(5, "read again", true);
    EXPECT_EQ(texts.value(5), u"read again"_s);
    EXPECT_EQ(texts.entry(5).text, nullptr);
    EXPECT_EQ(texts.size(), 1);

    for (const qint32 far : {16777217, -1, 99999999}) {
        SCOPED_TRACE(far);
        EXPECT_FALSE(texts.contains(far));
        texts.insert(far, u"far"_s);
        EXPECT_TRUE(texts.contains(far));
        EXPECT_EQ(texts.value(far), u"far"_s);
    }
    EXPECT_EQ(texts.size(), 4);
    EXPECT_FALSE(texts.contains(6));
    EXPECT_EQ(texts.value(6), QString());
    EXPECT_FALSE(texts.entry(6).present);

    texts.clear();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_FALSE(texts.contains(5));
    EXPECT_FALSE(texts.contains(16777217));
    texts.insertEncoded(99, "again", true);
    EXPECT_EQ(texts.value(99), u"again"_s);
}

// One store holds one encoding: a text of the other one is kept decoded.
TEST(TalkTextsTest, TextOfTheOtherEncodingIsHeldDecoded)
{
    TalkTexts texts;
    texts.insertEncoded(1, "\xC3\xA9", true);
    texts.insertEncoded(2, "\xE9\n", false);
    EXPECT_TRUE(texts.encodedUtf8());
    EXPECT_EQ(texts.value(1), u"\u00E9"_s);
    EXPECT_EQ(texts.value(2), u"\u00E9\r"_s);
    ASSERT_NE(texts.entry(2).text, nullptr);
}

TEST(TalkEntryMapTest, AnswersLikeAHashOverNearAndFarIndexes)
{
    TalkEntryMap<double> lengths;
    lengths.reserve(10);
    for (const qint32 index : {0, 9, 10, 70000, 16777217, -5}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(lengths.contains(index));
        EXPECT_EQ(lengths.value(index, -1.0), -1.0);
        lengths.insert(index, 1.5);
        lengths.insert(index, 2.5);
        EXPECT_TRUE(lengths.contains(index));
        EXPECT_EQ(lengths.value(index), 2.5);
        ASSERT_NE(lengths.find(index), nullptr);
    }
    EXPECT_EQ(lengths.size(), 6);
    EXPECT_FALSE(lengths.contains(5));
    lengths.clear();
    EXPECT_TRUE(lengths.isEmpty());
    EXPECT_FALSE(lengths.contains(9));
    EXPECT_EQ(lengths.find(70000), nullptr);
}

// Values stored past the first limit before a table's size is known stay
// reachable once the pages grow over them, in the map and in the texts.
TEST(TalkEntryMapTest, ValuesStoredBeforeReserveStayReachable)
{
    TalkEntryMap<double> lengths;
    TalkTexts texts;
    for (const qint32 index : {500, 66000, 69999, 80000, -3}) {
        lengths.insert(index, index + 0.5);
        texts.insert(index, QString::number(index));
    }
    lengths.reserve(70000);
    texts.reserve(70000, 1000);
    lengths.reserve(10);
    for (const qint32 index : {500, 66000, 69999, 80000, -3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(lengths.value(index), index + 0.5);
        EXPECT_EQ(texts.value(index), QString::number(index));
        lengths.insert(index, 1.0);
    }
    EXPECT_EQ(lengths.size(), 5);
    EXPECT_EQ(texts.size(), 5);
    EXPECT_FALSE(lengths.contains(65999));
}

} // namespace
} // namespace wg
