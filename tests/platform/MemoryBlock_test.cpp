/*
 * Checks number and string access on raw bytes, first in a MemoryBlock at given offsets, then
 * through readers and a writer that move along the data. Both byte orders are covered, and so are
 * the edges: the last valid position, one past it and offsets near the integer limit. Access
 * outside the data must raise an exception, OutOfBoundsException for blocks and EndOfFileException
 * for readers.
 */
#include "platform/BinaryStream.h"
#include "platform/MemoryBlock.h"
#include "platform/RuntimeException.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace wg;

TEST(MemoryBlock, ReadsAndWritesBothByteOrders)
{
    MemoryBlock block(QByteArray::fromHex("0102030405060708"));
    EXPECT_EQ(block.UInt16Value(0), 0x0201);
    EXPECT_EQ(block.UInt32Value(0), 0x04030201u);
    EXPECT_EQ(block.UInt64Value(0), 0x0807060504030201ull);
    // The flag changes how later calls read and write; the stored bytes stay as they are, so 01 02
    // now reads as 0x0102.
    block.LittleEndian = false;
    EXPECT_EQ(block.UInt16Value(0), 0x0102);
    EXPECT_EQ(block.UInt32Value(4), 0x05060708u);
    block.setUInt32Value(0, 0xA1B2C3D4u);
    EXPECT_EQ(block.bytes().left(4), QByteArray::fromHex("A1B2C3D4"));
    block.LittleEndian = true;
    block.setUInt16Value(6, 0x1234);
    EXPECT_EQ(block.bytes().mid(6), QByteArray::fromHex("3412"));
    block.setDoubleValue(0, 1.5);
    EXPECT_EQ(block.DoubleValue(0), 1.5);
    // 1.5 is 0x3FF8000000000000, so in little-endian order its low four bytes, all zero, come
    // first.
    EXPECT_EQ(block.Int32Value(0), 0);
}

TEST(MemoryBlock, AccessPastTheEndRaises)
{
    MemoryBlock block(4);
    struct Case { qint64 offset; int width; };
    // On four bytes, offset 1 with width 4 ends at 5, one too far. In the last case offset plus
    // width exceeds the qint64 range, so a bounds check that simply adds them would overflow.
    const Case cases[] = {{1, 4}, {4, 1}, {-1, 1}, {3, 2}, {std::numeric_limits<qint64>::max() - 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        if (c.width == 4) {
            EXPECT_THROW((void)block.UInt32Value(c.offset), OutOfBoundsException);
            EXPECT_THROW(block.setUInt32Value(c.offset, 1), OutOfBoundsException);
        } else if (c.width == 2) {
            EXPECT_THROW((void)block.UInt16Value(c.offset), OutOfBoundsException);
        } else {
            EXPECT_THROW((void)block.UInt8Value(c.offset), OutOfBoundsException);
        }
    }
    EXPECT_THROW((void)block.StringValue(2, 3), OutOfBoundsException);
    // An empty string at the very end touches no byte and is allowed.
    EXPECT_EQ(block.StringValue(4, 0), QByteArray());
    EXPECT_THROW(block.setSize(-1), OutOfBoundsException);
}

TEST(MemoryBlock, CStringAndPString)
{
    // The literal is split because "abcd" are hex digits and would be drawn into the \x03 escape.
    // The 8 leaves out the closing NUL, so "ef" ends at the end of the block.
    const MemoryBlock block(QByteArray("\x03" "abcd\0ef", 8));
    EXPECT_EQ(block.PString(0), QByteArray("abc"));
    EXPECT_EQ(block.CString(1), QByteArray("abcd"));
    EXPECT_EQ(block.CString(6), QByteArray("ef"));
    // The length byte promises nine bytes but two follow.
    const MemoryBlock shortP(QByteArray("\x09" "ab"));
    EXPECT_THROW((void)shortP.PString(0), OutOfBoundsException);
}

TEST(ByteReader, ReadsBothOrdersAndStopsAtTheEnd)
{
    const QByteArray bytes = QByteArray::fromHex("00000016") + QByteArray::fromHex("1600");
    ByteReader big(bytes, false);
    EXPECT_EQ(big.readUInt32(), 22u);
    ByteReader little(bytes, true);
    little.seek(4);
    EXPECT_EQ(little.readUInt16(), 22);
    EXPECT_TRUE(little.atEnd());
    EXPECT_THROW((void)little.readUInt8(), EndOfFileException);
    ByteReader r(bytes);
    EXPECT_THROW((void)r.readBytes(7), EndOfFileException);
    EXPECT_EQ(r.position(), 0);  // a failed read moves nothing
    EXPECT_THROW(r.seek(7), EndOfFileException);
}

TEST(ByteWriter, RoundTripsThroughADevice)
{
    QByteArray out;
    QBuffer buffer(&out);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    ByteWriter w(buffer, false);
    w.writeUInt32(0x01020304u);
    w.writeUInt16(0x0506);
    w.writePString("hi");
    w.writeDouble(-2.25);
    // The length is stored in one byte, so 255 is the limit. The refused string leaves nothing
    // behind, as the end-of-file check after the last read shows.
    EXPECT_THROW(w.writePString(QByteArray(256, 'x')), OutOfBoundsException);
    EXPECT_EQ(out.left(9), QByteArray::fromHex("010203040506026869"));

    // Writer and reader share the buffer's position, which stands at the end after writing.
    buffer.seek(0);
    DeviceReader r(buffer, false);
    EXPECT_EQ(r.readUInt32(), 0x01020304u);
    EXPECT_EQ(r.readUInt16(), 0x0506);
    EXPECT_EQ(r.readPString(), QByteArray("hi"));
    EXPECT_EQ(r.readDouble(), -2.25);
    EXPECT_THROW((void)r.readUInt8(), EndOfFileException);
}
