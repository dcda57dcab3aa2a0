/*
 * Checks a byte buffer that grows by appending values, comparing its raw bytes with expected ones
 * written in hex. The block starts with the size given, and each append adds its bytes at the end.
 * The expected numbers have their low byte first, so these tests hold on little-endian machines.
 */
#include "foundation/KestinMemoryBlock.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using namespace wg;

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
} // namespace

TEST(KestinMemoryBlock, EachAppendAddsItsWidthInHostOrder)
{
    struct Case {
        const char* name;
        std::function<void(KestinMemoryBlock&)> append;
        QByteArray bytes;
    };
    // Text goes in without length or closing NUL, and a NUL inside is kept when the length is
    // given. Currency takes units of a ten-thousandth: 1.5 is 15000, hex 3a98, stored as 98 3a.
    // Single is stored as a 32-bit whole number: -2.75 becomes -2 where rounding would give -3,
    // and 1e20 stops at the largest value, ff ff ff 7f.
    const Case cases[] = {
        {"UInt32 1 then UInt16 2",
         [](KestinMemoryBlock& b) {
             b.AppendUInt32(1);
             b.AppendUInt16(2);
         },
         hex("010000000200")},
        {"empty text", [](KestinMemoryBlock& b) { b.AppendString(QByteArray()); }, QByteArray()},
        {"text bytes as they are", [](KestinMemoryBlock& b) { b.AppendString(QByteArray("ab\0c", 4)); },
         QByteArray("ab\0c", 4)},
        {"literal without its NUL", [](KestinMemoryBlock& b) { b.AppendString("nwn2"); }, QByteArray("nwn2")},
        {"text as UTF-8", [](KestinMemoryBlock& b) { b.AppendString(QStringLiteral("\u00e9")); }, hex("c3a9")},
        {"Int8 -1", [](KestinMemoryBlock& b) { b.AppendInt8(-1); }, hex("ff")},
        {"UInt8 200", [](KestinMemoryBlock& b) { b.AppendUInt8(200); }, hex("c8")},
        {"booleans",
         [](KestinMemoryBlock& b) {
             b.AppendBoolean(true);
             b.AppendBoolean(false);
         },
         hex("0100")},
        {"Int16 -2", [](KestinMemoryBlock& b) { b.AppendInt16(-2); }, hex("feff")},
        {"Int32 -2", [](KestinMemoryBlock& b) { b.AppendInt32(-2); }, hex("feffffff")},
        {"Int64 -2", [](KestinMemoryBlock& b) { b.AppendInt64(-2); }, hex("feffffffffffffff")},
        {"UInt64", [](KestinMemoryBlock& b) { b.AppendUInt64(0x0102030405060708ull); }, hex("0807060504030201")},
        {"Double 1.0", [](KestinMemoryBlock& b) { b.AppendDouble(1.0); }, hex("000000000000f03f")},
        {"Currency 1.5 (15000 units)", [](KestinMemoryBlock& b) { b.AppendCurrency(15000); }, hex("983a000000000000")},
        {"Single 2.0 as a whole number", [](KestinMemoryBlock& b) { b.AppendSingle(2.0f); }, hex("02000000")},
        {"Single -2.75 drops the fraction", [](KestinMemoryBlock& b) { b.AppendSingle(-2.75f); }, hex("feffffff")},
        {"Single beyond range is clamped", [](KestinMemoryBlock& b) { b.AppendSingle(1e20f); }, hex("ffffff7f")},
        {"Single below range is clamped", [](KestinMemoryBlock& b) { b.AppendSingle(-1e20f); }, hex("00000080")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new, empty block for each case, so its bytes come from that case alone.
        KestinMemoryBlock block(0);
        c.append(block);
        EXPECT_EQ(block.bytes(), c.bytes);
        EXPECT_EQ(block.Size(), c.bytes.size());
    }
}

TEST(KestinMemoryBlock, AppendsGoAfterTheStartingSize)
{
    // The starting bytes are zero and count as content: three of them, then 07.
    KestinMemoryBlock block(3);
    block.AppendUInt8(7);
    EXPECT_EQ(block.bytes(), hex("00000007"));
}

TEST(KestinMemoryBlock, PointerTakesThePlatformWidth)
{
    KestinMemoryBlock target(4);
    KestinMemoryBlock record(0);
    // What is stored is the address, not the four bytes it points to. target is left unchanged
    // until the end, so its address can be compared again.
    record.AppendPtr(target.bytes().constData());
    ASSERT_EQ(record.Size(), qint64(sizeof(void*)));
    quintptr stored = 0;
    // Copied out byte by byte, since the buffer need not be aligned for a pointer.
    std::memcpy(&stored, record.bytes().constData(), sizeof stored);
    EXPECT_EQ(stored, reinterpret_cast<quintptr>(target.bytes().constData()));
}
