/*
 * Checks number cells, texts in decimal, hexadecimal or binary notation that stand for a 32-bit
 * pattern. In decimal the top bit is the sign and the lower 31 bits are the size, so "-12" is
 * 0x8000000C and not the usual two's complement. Tables cover reading, saving, naming the
 * notation, binary digits and changes to single bits, and a sweep confirms that a saved pattern
 * reads back unchanged. Text that cannot be read gives 0 instead of an error.
 */
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"

#include <gtest/gtest.h>

using namespace wg;
namespace KU = wg::KestinUtilities;

namespace {
std::string str(const QString& text) { return text.toStdString(); }
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
// Builds the pattern of a negative cell: bit32(12) is 0x8000000C, which as a qint32 is
// -2147483636.
constexpr qint32 bit32(quint32 low) { return static_cast<qint32>(0x80000000u | low); }
} // namespace

TEST(KestinNumberCells, GetRawIntegerTable)
{
    struct Case { const char* cell; qint32 pattern; };
    // "-2147483647" sets the sign bit and all 31 lower bits, which is 0xFFFFFFFF and so -1.
    // "4294967296" needs a 33rd bit, and its lowest 32 are zero. A leading zero makes "007" read
    // as 0, not 7.
    const Case cases[] = {
        {"", 0}, {"****", 0},
        {"12", 12}, {"-12", bit32(12)}, {"-", bit32(0)},
        {"0x1f", 31}, {"0X1F", 31}, {"&h1F", 31}, {"&H1f", 31}, {"&b101", 5}, {"&B101", 5},
        {"0", 0}, {"007", 0}, {"1.5", 0}, {" 12", 0}, {"abc", 0},
        {"-0x10", bit32(0)},              // "0x" is not read after "-"
        {"-&h10", bit32(16)}, {"-&b11", bit32(3)},
        {"&hFFFFFFFF", -1},               // bit 32 set: read as the 32-bit pattern
        {"0x80000000", bit32(0)},
        {"&h", 0}, {"&hZZ", 0}, {"0xG1", 0},
        {"2147483647", 2147483647},
        {"4294967295", -1},               // beyond 31 bits: the lowest 32 bits
        {"4294967296", 0},
        {"-2147483647", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(KU::GetRawInteger(q(c.cell)), c.pattern);
    }
}

TEST(KestinNumberCells, SaveRawIntegerTable)
{
    struct Case { qint32 pattern; const char* cell; };
    // Zero is saved as an empty cell and the sign bit alone as "-", so the reader has to accept
    // both for the round trip to hold.
    const Case cases[] = {
        {0, ""}, {12, "12"}, {bit32(12), "-12"}, {bit32(0), "-"}, {-1, "-2147483647"}, {2147483647, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(str(KU::SaveRawInteger(c.pattern)), c.cell);
    }
}

TEST(KestinNumberCells, EveryPatternSurvivesSaveAndRead)
{
    const qint32 patterns[] = {0, 1, 12, 255, 65536, 2147483647, bit32(0), bit32(1), bit32(12), -1, -2, bit32(0x12345678)};
    for (const qint32 p : patterns) {
        SCOPED_TRACE(p);
        EXPECT_EQ(KU::GetRawInteger(KU::SaveRawInteger(p)), p);
    }
    // A sweep across the bit patterns, bit 32 included.
    for (quint32 v = 1; v != 0; v <<= 1) {
        // For v = 8 these are 8, 7, 0x80000008 and 0xFFFFFFF7. The unsigned shift drops the last
        // bit after 32 rounds, which makes v zero and ends the sweep.
        for (const quint32 p : {v, v - 1, v | 0x80000000u, ~v}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(KU::GetRawInteger(KU::SaveRawInteger(static_cast<qint32>(p))), static_cast<qint32>(p));
        }
    }
}

TEST(KestinNumberCells, GetStringNumericTypeTable)
{
    struct Case { const char* cell; const char* type; };
    // An empty cell counts as "Int", but "0" and "-" have no notation, although GetRawInteger
    // reads both.
    const Case cases[] = {
        {"12", "Int"}, {"-12", "Int"}, {"", "Int"}, {"0", ""}, {"****", ""}, {"0x0A", "Hex"}, {"0X0a", "Hex"},
        {"&h0A", "Hex"}, {"&B11", "Bin"}, {"abc", ""}, {"-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(str(KU::GetStringNumericType(q(c.cell))), c.type);
    }
}

TEST(KestinNumberCells, GetRawBinaryStringTable)
{
    struct Case { const char* cell; const char* digits; };
    // Leading zeros are dropped, but zero keeps one digit. "-1" shows the sign bit and the lowest
    // bit, not 32 ones.
    const Case cases[] = {
        {"", "0"}, {"5", "101"}, {"0x1f", "11111"}, {"-", "10000000000000000000000000000000"},
        {"-1", "10000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(str(KU::GetRawBinaryString(q(c.cell))), c.digits);
    }
}

TEST(KestinNumberCells, GetBinaryConvertedTable)
{
    struct Case { const char* digits; const char* notation; const char* cell; };
    // Hexadecimal digits are padded to an even count, so 256 becomes "0x0100". Zero is "0x00" in
    // Hex but an empty cell in Int, and a notation of "Bin" gives an empty result.
    const Case cases[] = {
        {"101", "Hex", "0x05"}, {"100000000", "Hex", "0x0100"}, {"11111111", "hex", "0xFF"}, {"0", "Hex", "0x00"},
        {"101", "Int", "5"}, {"0", "Int", ""}, {"101", "Bin", ""}, {"101", "", ""},
        {"10000000000000000000000000000001", "Int", "-1"}, {"10000000000000000000000000000001", "Hex", "0x80000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.digits) + " as " + c.notation);
        EXPECT_EQ(str(KU::getBinaryConverted(q(c.digits), q(c.notation))), c.cell);
    }
}

TEST(KestinNumberCells, GetLastBitsTable)
{
    struct Case { const char* cell; qint32 count; const char* notation; const char* result; };
    // The low 8 bits of 0x1234 are 0x34, which is 52. For 0x1200 they are zero, hence the empty
    // Int cell; taking no bits gives the same.
    const Case cases[] = {
        {"0x1234", 8, "Int", "52"},
        {"0x1234", 8, "Hex", "0x34"},
        {"0x1234", 100, "Int", "4660"},   // more than there are: all of them
        {"0x1200", 8, "Int", ""},
        {"5", 0, "Int", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(str(KU::GetLastBits(q(c.cell), c.count, q(c.notation))), c.result);
    }
}

TEST(KestinBitFields, SwapBitValueInStringTable)
{
    struct Case { qint32 bit; bool value; const char* cell; const char* notation; const char* result; };
    // Bits are counted from 1 at the low end: setting bit 3 of 0x01 adds 4 and gives 0x05. Bit 32
    // is the sign, so setting it turns "1" into "-1". With an empty notation the cell's own is
    // used, and "0" has none, so it stays.
    const Case cases[] = {
        {3, true, "0x01", "Hex", "0x05"},
        {1, true, "4", "Int", "5"},
        {1, false, "1", "Int", ""},
        {2, true, "****", "Int", "2"},
        {2, true, "****", "Hex", "0x02"},
        {32, true, "1", "Int", "-1"},
        {32, true, "1", "Hex", "0x80000001"},
        {32, false, "-1", "Int", "1"},
        {5, true, "0", "", "0"},          // notation unknown: unchanged
        {1, true, "&b1", "", "&b1"},      // binary cells are never changed
        {3, true, "&h1", "Hex", "0x05"},  // "&h" comes back as "0x"
        {1, true, "&b1", "Bin", "&b1"},
        {4, true, "12", "", "12"},        // the cell's own notation: Int
        {1, true, "0x04", "", "0x05"},
        {1, true, "4", "int", "5"},       // notation letter case does not matter
        {8, true, "", "Hex", "0x80"},
        {0, true, "4", "Int", "4"},       // no bit 0: unchanged
        {-3, true, "4", "Int", "4"},
        {65, true, "4", "Int", "4"},      // beyond the 63 zeros available: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bit) + " " + c.cell + " " + c.notation);
        EXPECT_EQ(str(KU::SwapBitValueInString(c.bit, c.value, q(c.cell), q(c.notation))), c.result);
    }
}

TEST(KestinBitFields, InsertUsingMaskTable)
{
    struct Case { qint32 value; qint32 bits; qint32 mask; qint32 result; };
    // The mask clears bits of the value before the new ones are added: 0x1234 without 0xFF is
    // 0x1200, and with 0x56 it becomes 0x1256.
    const Case cases[] = {
        {0x1234, 0x56, 255, 0x1256},
        {0, 256, 255, 256},               // bits outside the mask are set too
        {-1, 0, 255, static_cast<qint32>(0xFFFFFF00u)},
        {0x00FF, 0x0F, 0x00F0, 0x000F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(KU::insertUsingMask(c.value, c.bits, c.mask), c.result);
    }
    // Value and mask may come straight from cells; zeros after the "&h" prefix do not change the
    // mask of 255.
    EXPECT_EQ(KU::insertUsingMask(KU::GetRawInteger(QStringLiteral("0x1234")), 0x56,
                                  KU::GetRawInteger(QStringLiteral("&h000000FF"))),
              0x1256);
}
