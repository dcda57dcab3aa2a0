/*
 * Checks a growing byte buffer: bytes and text are added at the end, and getString gives back all
 * of it joined. The tests pin the content, the byte count and the block size, which starts at
 * 100000 and grows when the content no longer fits. Each test builds its own buffer, so no state
 * passes between them.
 */
#include "foundation/MemBlockString.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(MemBlockString, NewBufferIsEmptyWithFullStep)
{
    const MemBlockString buffer;
    EXPECT_EQ(buffer.getString(), QByteArray());
    EXPECT_EQ(buffer.blockSize(), 100000);
}

TEST(MemBlockString, AppendsKeepOrderWithoutSeparators)
{
    MemBlockString buffer;
    buffer.appendString(QByteArray("2DA V2.0"));
    buffer.appendString("\r\n");
    buffer.appendString(QByteArray());
    buffer.appendString(QStringLiteral("Label"));
    // The length is given because the piece holds a zero byte, where a plain C string would end.
    // The total is 8 + 2 + 0 + 5 + 2 = 17.
    buffer.appendString(QByteArray("\0\xff", 2));
    EXPECT_EQ(buffer.getString(), QByteArray("2DA V2.0\r\nLabel\0\xff", 17));
    EXPECT_EQ(buffer.byteLength(), 17);
}

TEST(MemBlockString, TextIsAppendedAsUtf8)
{
    MemBlockString buffer;
    buffer.appendString(QStringLiteral("\u00e9\u00e8\u00ea")); // three characters, six bytes
    EXPECT_EQ(buffer.byteLength(), 6);
    EXPECT_EQ(buffer.getString(), QByteArray("\xc3\xa9\xc3\xa8\xc3\xaa"));
}

TEST(MemBlockString, GrowsToNeedPlusStep)
{
    struct Case {
        qint64 firstBytes;
        qint64 secondBytes;
        qint64 blockAfter;
    };
    const Case cases[] = {
        {99999, 1, 100000},  // exactly full: no growth
        {100000, 1, 200001}, // one past: need plus 100000
        {0, 250000, 350000}, // a single large append
        {100000, 0, 100000}, // empty append never grows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstBytes << " + " << c.secondBytes);
        MemBlockString buffer;
        // Two different letters let the counts below show that growth kept the first piece and
        // added the second.
        buffer.appendString(QByteArray(c.firstBytes, 'a'));
        buffer.appendString(QByteArray(c.secondBytes, 'b'));
        EXPECT_EQ(buffer.blockSize(), c.blockAfter);
        const QByteArray all = buffer.getString();
        ASSERT_EQ(all.size(), c.firstBytes + c.secondBytes);
        EXPECT_EQ(all.count('a'), c.firstBytes);
        EXPECT_EQ(all.count('b'), c.secondBytes);
    }
}

TEST(MemBlockString, GetStringDoesNotEmpty)
{
    MemBlockString buffer;
    buffer.appendString(QByteArray("ab"));
    EXPECT_EQ(buffer.getString(), QByteArray("ab"));
    buffer.appendString(QByteArray("c"));
    EXPECT_EQ(buffer.getString(), QByteArray("abc"));
}

TEST(MemBlockString, ManySmallAppendsAcrossSteps)
{
    MemBlockString buffer;
    QByteArray expected;
    // The pieces come to 238890 digits and 50000 tabs, 288890 bytes in all, so the buffer has to
    // grow more than once on the way.
    for (int i = 0; i < 50000; ++i) {
        const QByteArray piece = QByteArray::number(i) + '\t';
        buffer.appendString(piece);
        expected += piece;
    }
    EXPECT_EQ(buffer.getString(), expected);
    EXPECT_GE(buffer.blockSize(), expected.size());
}
