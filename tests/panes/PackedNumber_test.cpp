/*
 * Pins down how cell text turns into a 32-bit pattern and back. Reading yields 0 for text it
 * refuses, so a refused cell and an empty one look the same to the caller. Writing gives signed
 * decimals, with an empty string for 0, and the round trips check that the written text reads back
 * as the same pattern.
 */
#include "panes/PackedNumber.h"

#include <gtest/gtest.h>

namespace wg {

TEST(PackedNumber, ReadsCellsAsSignedDecimalsAndRawNotations)
{
    struct Case {
        QString cell;
        quint32 pattern;
    };
    const Case cases[] = {
        {"", 0u},
        {"****", 0u},
        {"5", 5u},
        {"-5", 0xFFFFFFFBu},
        {"-1", 0xFFFFFFFFu},
        {"-2147483648", 0x80000000u},
        {"-2147483649", 0u},  // past 32 bits: unreadable
        {"-", 0u},
        {"-0", 0u},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0u},
        {"&h10", 16u},
        {"0xC003", 0xC003u},
        {"0XFFFFFFFF", 0xFFFFFFFFu},
        {"&b101", 5u},
        {"07", 0u},
        {" 7", 0u},
        {"+7", 0u},
        {"1.5", 0u},
        {"abc", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(PackedNumber::read(c.cell), c.pattern);
    }
}

TEST(PackedNumber, WritesSignedDecimalsThatReadBack)
{
    EXPECT_EQ(PackedNumber::write(0), "");
    EXPECT_EQ(PackedNumber::write(5), "5");
    EXPECT_EQ(PackedNumber::write(0xFFFFFFFBu), "-5");
    EXPECT_EQ(PackedNumber::write(0x80000000u), "-2147483648");
    EXPECT_EQ(PackedNumber::write(0x7FFFFFFFu), "2147483647");
    // Every bit alone, every pattern of one byte in each position, and a walk over the whole range.
    for (quint32 bit = 0; bit < 32; ++bit)
        EXPECT_EQ(PackedNumber::read(PackedNumber::write(1u << bit)), 1u << bit);
    for (quint32 shift = 0; shift <= 24; shift += 8)
        for (quint32 byte = 0; byte < 256; ++byte)
            ASSERT_EQ(PackedNumber::read(PackedNumber::write(byte << shift)), byte << shift);
    // The counter has 64 bits because a 32-bit one would wrap round and never pass the limit.
    for (quint64 pattern = 0; pattern <= 0xFFFFFFFFull; pattern += 65521)
        ASSERT_EQ(PackedNumber::read(PackedNumber::write(static_cast<quint32>(pattern))), pattern);
    // The mask 0xF0 picks the bits to replace: 0xFFFFFFFB loses the F in that place and takes the
    // 1 of 0x10, giving 0xFFFFFF1B.
    EXPECT_EQ(PackedNumber::insert(0xFFFFFFFBu, 0x10u, 0xF0u), 0xFFFFFF1Bu);
}

} // namespace wg
