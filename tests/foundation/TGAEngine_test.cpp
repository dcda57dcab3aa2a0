/*
 * Checks a reader that turns TGA bytes into a QImage. Fixture files are decoded and compared pixel
 * by pixel with reference pictures, and small files built in memory from a header and a few hex
 * bytes test one rule at a time: row order, channel order, skipped blocks and run-length packets.
 * Two kinds of failure are kept apart: a kind of image that is not read gives a null picture,
 * while data that ends too early raises OutOfBoundsException. The reader also keeps the header of
 * its last conversion, so lastHeader must be asked before the next one.
 */
#include "foundation_gui/TGAEngine.h"

#include "platform/MemoryBlock.h"
#include "platform/RuntimeException.h"

#include "TestPaths.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// An 18-byte TGA header.
QByteArray header(int type, int width, int height, int bits, int descriptor, int idLength = 0, int mapType = 0,
                  int mapLength = 0, int mapEntryBits = 0)
{
    // Two-byte values are stored low byte first: a map length of 256 becomes 00 01 in bytes 5 and
    // 6. Bytes 3, 4 and 8 to 11 stay zero, which are the first map entry and the image origin.
    QByteArray h(18, '\0');
    h[0] = char(idLength);
    h[1] = char(mapType);
    h[2] = char(type);
    h[5] = char(mapLength & 0xFF);
    h[6] = char(mapLength >> 8);
    h[7] = char(mapEntryBits);
    h[12] = char(width & 0xFF);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xFF);
    h[15] = char(height >> 8);
    h[16] = char(bits);
    h[17] = char(descriptor);
    return h;
}

QByteArray readFixture(const QString& name)
{
    QFile file(QStringLiteral(WG_FIXTURES_DIR "/tga/") + name);
    // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// A binary PPM fixture: the picture the 24- and 32-bit files were made from
// ("reference.ppm"), or ImageMagick's own reading of its 16-bit files
// ("reference_16.ppm"), whose 5-bit values the reader must give back.
QImage referencePicture(const QString& name)
{
    const QByteArray ppm = readFixture(name);
    // Pixel bytes that happen to equal a newline are split too, which does no harm because only
    // the first three lines are used.
    const QList<QByteArray> lines = ppm.split('\n');
    const QList<QByteArray> size = lines.value(1).split(' ');
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    // The 3 counts the newlines that split removed. A header of "P6", "7 5" and "255" gives 2 + 3
    // + 3 + 3 = 11. This relies on a header of exactly three lines, with no comment line.
    const qsizetype start = lines[0].size() + lines[1].size() + lines[2].size() + 3;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel, rows from the top: with width 7, pixel (2, 1) lies (7 + 2) *
            // 3 = 27 bytes after the start.
            const auto* p = reinterpret_cast<const uchar*>(ppm.constData()) + start + (y * width + x) * 3;
            picture.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return picture;
}

} // namespace

TEST(TGAEngineRead, ImageMagickFixturesDecodePixelEqual)
{
    const QImage reference = referencePicture(QStringLiteral("reference.ppm"));
    const QImage reference16 = referencePicture(QStringLiteral("reference_16.ppm"));
    // The loops below run over a fixed 7 x 5, so both references must have that size.
    ASSERT_EQ(reference.size(), QSize(7, 5));
    ASSERT_EQ(reference16.size(), QSize(7, 5));
    // Two encodings, three depths and two row orders make twelve files, and all must give the same
    // picture.
    for (const char* kind : {"raw", "rle"})
        for (const char* bits : {"16", "24", "32"})
            for (const char* rows : {"top", "bottom"}) {
                const QString name = QStringLiteral("%1_%2_%3.tga").arg(QLatin1StringView(kind), QLatin1StringView(bits),
                                                                         QLatin1StringView(rows));
                SCOPED_TRACE(name.toStdString());
                MemoryBlock block(readFixture(name));
                // Set to the wrong byte order on purpose: the check after the call shows that the
                // reader sets it itself on the caller's block.
                block.LittleEndian = false;
                const QImage picture = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(block);
                EXPECT_TRUE(block.LittleEndian);
                ASSERT_FALSE(picture.isNull());
                ASSERT_EQ(picture.size(), reference.size());
                EXPECT_EQ(TGAEngine::lastHeader().mImageTypeCode, QByteArray(kind) == "raw" ? 2 : 10);
                const bool sixteen = QByteArray(bits) == "16";
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 7; ++x) {
                        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                        const QRgb got = picture.pixel(x, y);
                        // Holds for the 32-bit files too, so their fourth byte does not reach the
                        // alpha channel.
                        ASSERT_EQ(qAlpha(got), 255);
                        if (!sixteen) {
                            ASSERT_EQ(got & 0xFFFFFF, reference.pixel(x, y) & 0xFFFFFF);
                            continue;
                        }
                        // The 5-bit values of a 16-bit pixel come through unchanged.
                        const QRgb want = reference16.pixel(x, y);
                        // Only the top five bits are compared, because programs may widen 5 bits
                        // to 8 differently. A stored 3 can become 24 or 25, and both give 3 again
                        // after the shift.
                        ASSERT_EQ(qRed(got) >> 3, qRed(want) >> 3);
                        ASSERT_EQ(qGreen(got) >> 3, qGreen(want) >> 3);
                        ASSERT_EQ(qBlue(got) >> 3, qBlue(want) >> 3);
                    }
            }
}

TEST(TGAEngineRead, RowOrderFollowsDescriptorBit)
{
    // 2 x 2, 24 bits: the first three stored bytes are the first pixel stored.
    const QByteArray pixels = QByteArray::fromHex("0000ff" "00ff00" "ff0000" "ffffff");
    // The stored pixels are red, green, blue and white, each as blue, green, red bytes. With bit
    // 0x20 clear the first stored row is the bottom one, so red and green land in row 1, and the
    // last pixel, white, ends up at the top right.
    const QImage bottomUp = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(header(2, 2, 2, 24, 0x00) + pixels);
    ASSERT_FALSE(bottomUp.isNull());
    EXPECT_EQ(bottomUp.pixel(0, 1), qRgb(0xFF, 0, 0));  // bottom-left
    EXPECT_EQ(bottomUp.pixel(1, 0), qRgb(0xFF, 0xFF, 0xFF));
    const QImage topDown = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(header(2, 2, 2, 24, 0x20) + pixels);
    EXPECT_EQ(topDown.pixel(0, 0), qRgb(0xFF, 0, 0));  // top-left
    EXPECT_EQ(topDown.pixel(1, 1), qRgb(0xFF, 0xFF, 0xFF));
}

TEST(TGAEngineRead, PixelValues)
{
    // A 32-bit pixel 10 20 30 80: blue, green, red, and a fourth byte that is ignored.
    const QImage wide = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(header(2, 1, 1, 32, 0x20) +
                                                                         QByteArray::fromHex("10203080"));
    EXPECT_EQ(wide.pixel(0, 0), qRgba(0x30, 0x20, 0x10, 0xFF));
    // 16 bits, little-endian: bit 15 ignored, 5 bits each of red, green and blue.
    struct Case {
        const char* bytes;
        QRgb colour;
    };
    // The bytes stand in file order, so "e003" is 0x03E0: green 31 and the others 0. A full 31
    // must become 255 and not the 248 of a bare shift by three, while 1 becomes 8.
    const Case cases[] = {
        {"0000", qRgb(0, 0, 0)},          {"ff7f", qRgb(255, 255, 255)}, {"ffff", qRgb(255, 255, 255)},
        {"007c", qRgb(255, 0, 0)},        {"e003", qRgb(0, 255, 0)},     {"1f00", qRgb(0, 0, 255)},
        {"2184", qRgb(8, 8, 8)},  // 0x8421: one in each channel, bit 15 set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QImage picture = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(
            header(2, 1, 1, 16, 0x20) + QByteArray::fromHex(c.bytes));
        EXPECT_EQ(picture.pixel(0, 0), c.colour);
    }
}

TEST(TGAEngineRead, IdentificationAndColourMapAreSkipped)
{
    const QByteArray pixel = QByteArray::fromHex("112233");
    const QImage withId = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(header(2, 1, 1, 24, 0, 5) + "Hello" + pixel);
    EXPECT_EQ(withId.pixel(0, 0), qRgb(0x33, 0x22, 0x11));  // pixel data started at byte 23
    EXPECT_EQ(TGAEngine::lastHeader().mImageIdentification, QStringLiteral("Hello"));

    // A true-colour picture has no use for the map, but its 256 * 3 = 768 bytes must still be
    // stepped over, so the pixel is at byte 18 + 768 = 786. The fill value differs from the pixel,
    // so a wrong offset would be noticed.
    const QByteArray map(768, '\x7f');  // 256 entries of 24 bits
    const QImage mapped =
        TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(header(2, 1, 1, 24, 0, 0, 1, 256, 24) + map + pixel);
    EXPECT_EQ(mapped.pixel(0, 0), qRgb(0x33, 0x22, 0x11));
    struct Case {
        int entryBits;
        int bytesPerEntry;
    };
    // Entry sizes round up to whole bytes: 15 bits take 2, so three entries fill 6 bytes and the
    // pixel starts at byte 24.
    for (const Case& c : {Case{8, 1}, Case{15, 2}, Case{16, 2}, Case{32, 4}}) {
        SCOPED_TRACE(c.entryBits);
        const QImage picture = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(
            header(2, 1, 1, 24, 0, 0, 1, 3, c.entryBits) + QByteArray(3 * c.bytesPerEntry, '\0') + pixel);
        EXPECT_EQ(picture.pixel(0, 0), qRgb(0x33, 0x22, 0x11));
    }
}

TEST(TGAEngineRead, RunLengthPacketsCrossRows)
{
    // Width 3, top-down: a run of 5 fills the first row and two pixels of the next;
    // a raw packet 0x02 carries three pixels.
    const QByteArray data = header(10, 3, 3, 24, 0x20) + QByteArray::fromHex("84" "0000ff") +
                            QByteArray::fromHex("02" "00ff00" "ff0000" "ffffff") +
                            QByteArray::fromHex("80" "000000");
    const QImage picture = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(data);
    ASSERT_FALSE(picture.isNull());
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    const QRgb expected[3][3] = {{red, red, red}, {red, red, green}, {blue, white, qRgb(0, 0, 0)}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(picture.pixel(x, y), expected[y][x]) << x << "," << y;

    // A run that carries pixels beyond the last row stores only what fits.
    const QImage over = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(header(10, 2, 1, 24, 0) +
                                                                         QByteArray::fromHex("8a" "102030"));
    ASSERT_FALSE(over.isNull());
    EXPECT_EQ(over.pixel(1, 0), qRgb(0x30, 0x20, 0x10));
}

TEST(TGAEngineRead, KindsItDoesNotReadGiveNoPicture)
{
    // More than any case here needs, the largest being 2 * 2 * 3 = 12 bytes, so a null picture
    // comes from the kind or the size and not from missing data.
    const QByteArray pixels(64, '\0');
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"type 1 colour-mapped", header(1, 2, 2, 8, 0, 0, 1, 2, 24) + pixels},
        {"type 3 grey", header(3, 2, 2, 8, 0) + pixels},
        {"type 9 run-length colour-mapped", header(9, 2, 2, 8, 0, 0, 1, 2, 24) + pixels},
        {"type 11 run-length grey", header(11, 2, 2, 8, 0) + pixels},
        {"type 2 with 8 bits", header(2, 2, 2, 8, 0) + pixels},
        {"type 2 with colour-map type 2", header(2, 2, 2, 24, 0, 0, 2) + pixels},
        {"zero width", header(2, 0, 2, 24, 0) + pixels},
        {"zero height", header(10, 2, 0, 24, 0) + pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(c.data).isNull());
    }
}

TEST(TGAEngineDamaged, ShortDataRaisesOutOfBounds)
{
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Each case claims more than it holds: 200 identification bytes against 3, 12 pixel bytes
    // against 11, a map of 1000 * 4 = 4000 bytes against 3, and a run of 4 pixels for a picture of
    // 16. The raw huge claim needs about 17 billion bytes, a figure that does not fit in 32 bits.
    // In the run-length one, 12 bytes hold at most four 3-byte packets of 128 pixels, 512 in all.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header cut short", header(2, 1, 1, 24, 0).left(17)},
        {"identification past the end", header(2, 1, 1, 24, 0, 200) + "abc"},
        {"pixels cut short", header(2, 2, 2, 24, 0) + QByteArray(11, '\0')},
        {"colour map past the end", header(2, 1, 1, 24, 0, 0, 1, 1000, 32) + QByteArray(3, '\0')},
        {"run-length data ends early", header(10, 4, 4, 24, 0) + QByteArray::fromHex("83" "000000")},
        // A 30-byte file that claims 65535 x 65535 pixels is refused before any picture is made.
        {"huge claim, raw", header(2, 65535, 65535, 32, 0) + QByteArray(12, '\0')},
        {"huge claim, run-length", header(10, 65535, 65535, 16, 0) + QByteArray::fromHex("ff0000") + QByteArray(9, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast to void drops the returned picture openly, since only the exception matters.
        EXPECT_THROW(static_cast<void>(TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(c.data)),
                     OutOfBoundsException);
    }
}

TEST(TGAEngineRead, ReadersOfUnsignedValues)
{
    const QByteArray bytes = QByteArray::fromHex("fe3412");
    qint32 position = 0;
    EXPECT_EQ(TGAEngine::UnsignedByte(bytes, position), 0xFE);
    EXPECT_EQ(position, 1);
    // The reader moves the position on by what it took, here from 1 to 3, and puts the low byte
    // first: 34 12 becomes 0x1234.
    EXPECT_EQ(TGAEngine::UnsignedShort(bytes, position), 0x1234);
    EXPECT_EQ(position, 3);
    EXPECT_THROW(static_cast<void>(TGAEngine::UnsignedByte(bytes, position)), OutOfBoundsException);
    // One byte is left at position 2, which is not enough for a two-byte value.
    position = 2;
    EXPECT_THROW(static_cast<void>(TGAEngine::UnsignedShort(bytes, position)), OutOfBoundsException);
    position = 0;
    // Called directly, the two colour-mapped readers give a null picture as well, in line with
    // types 1 and 9 above.
    EXPECT_TRUE(TGAEngine::PictureForColorMappedImage(bytes, position).isNull());
    EXPECT_TRUE(TGAEngine::PictureForRunLengthEncodedColorMappedImage(bytes, position).isNull());
}
