#include "foundation_gui/TGAEngine.h"

#include "platform/MemoryBlock.h"
#include "platform/RuntimeException.h"

namespace wg::TGAEngine {

namespace {

Header g_header;

[[noreturn]] void pastEnd(qint64 position, qint64 wanted, qint64 size)
{
    throw OutOfBoundsException(QStringLiteral("TGA data: %1 bytes at offset %2 run past the end (%3 bytes)")
                                   .arg(wanted)
                                   .arg(position)
                                   .arg(size));
}

void require(QByteArrayView bytes, qint32 position, qint64 count)
{
    if (position < 0 || qint64(position) + count > bytes.size())
        pastEnd(position, count, bytes.size());
}

int bytesPerPixel() { return (g_header.mImagePixelSize + 7) / 8; }

// 5 bits to 8: the top bits repeat below, so 0 stays 0 and 31 becomes 255.
int widen5(int v) { return (v << 3) | (v >> 2); }

QRgb readPixel(QByteArrayView bytes, qint32& position)
{
    if (g_header.mImagePixelSize == 16) {
        const int v = UnsignedShort(bytes, position);
        return qRgb(widen5((v & 0x7C00) >> 10), widen5((v & 0x3E0) >> 5), widen5(v & 0x1F));
    }
    require(bytes, position, bytesPerPixel());
    const auto* p = reinterpret_cast<const uchar*>(bytes.data()) + position;
    position += bytesPerPixel();  // a 32-bit pixel's fourth byte is passed over
    return qRgb(p[2], p[1], p[0]);
}

// Skips the colour map, checks the size and makes the picture; a null image
// when the header asks for nothing this reader gives.
QImage startTrueColour(QByteArrayView bytes, qint32& position, bool runLength)
{
    if (g_header.mColorMapType != 0) {
        const qint64 entryBytes = (qint64(g_header.mColorMapEntrySize) + 7) / 8;
        const qint64 skip = qint64(g_header.mColorMapLength) * entryBytes;
        require(bytes, position, skip);
        position += static_cast<qint32>(skip);
    }
    if (g_header.mImageWidth <= 0 || g_header.mImageHeight <= 0)
        return {};
    const int size = g_header.mImagePixelSize;
    if (size != 16 && size != 24 && size != 32)
        return {};
    // Before anything is allocated: can the rest of the data hold this many
    // pixels? Stored pixels take their full size; run-length packets give at
    // most 128 pixels for one header byte and one pixel.
    const qint64 pixels = qint64(g_header.mImageWidth) * g_header.mImageHeight;
    const qint64 remaining = bytes.size() - position;
    const qint64 pixelBytes = bytesPerPixel();
    if (runLength) {
        if (pixels > remaining / (1 + pixelBytes) * 128)
            pastEnd(position, (pixels + 127) / 128 * (1 + pixelBytes), bytes.size());
    } else {
        require(bytes, position, pixels * pixelBytes);
    }
    QImage picture(g_header.mImageWidth, g_header.mImageHeight, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    return picture;
}

bool topDown() { return (g_header.mImageDescriptorByte & 0x20) != 0; }

} // namespace

const Header& lastHeader() { return g_header; }

qint32 UnsignedByte(QByteArrayView bytes, qint32& position)
{
    require(bytes, position, 1);
    return static_cast<uchar>(bytes[position++]);
}

qint32 UnsignedShort(QByteArrayView bytes, qint32& position)
{
    require(bytes, position, 2);
    const auto* p = reinterpret_cast<const uchar*>(bytes.data()) + position;
    position += 2;
    return p[0] | (p[1] << 8);
}

QImage TGAEngine_ConvertMemoryBlockToPicture(MemoryBlock& block)
{
    block.LittleEndian = true;
    return TGAEngine_ConvertMemoryBlockToPicture(QByteArrayView(block.bytes()));
}

QImage TGAEngine_ConvertMemoryBlockToPicture(QByteArrayView bytes)
{
    qint32 position = 0;
    Header header;
    g_header = header;
    header.mIdentificationFieldLength = UnsignedByte(bytes, position);
    header.mColorMapType = UnsignedByte(bytes, position);
    header.mImageTypeCode = UnsignedByte(bytes, position);
    header.mColorMapOrigin = UnsignedShort(bytes, position);
    header.mColorMapLength = UnsignedShort(bytes, position);
    header.mColorMapEntrySize = UnsignedByte(bytes, position);
    header.mImageXOrigin = UnsignedShort(bytes, position);
    header.mImageYOrigin = UnsignedShort(bytes, position);
    header.mImageWidth = UnsignedShort(bytes, position);
    header.mImageHeight = UnsignedShort(bytes, position);
    header.mImagePixelSize = UnsignedByte(bytes, position);
    header.mImageDescriptorByte = UnsignedByte(bytes, position);
    if (header.mIdentificationFieldLength != 0) {
        require(bytes, position, header.mIdentificationFieldLength);
        // The field's bytes unchanged, one character each.
        header.mImageIdentification =
            QString::fromLatin1(bytes.sliced(position, header.mIdentificationFieldLength));
        position += header.mIdentificationFieldLength;
    }
    g_header = header;

    const int mapType = header.mColorMapType;
    switch (header.mImageTypeCode) {
    case 1:
        return mapType == 1 ? PictureForColorMappedImage(bytes, position) : QImage();
    case 2:
        return mapType == 0 || mapType == 1 ? PictureForUnmappedRGBImage(bytes, position) : QImage();
    case 9:
        return mapType == 1 ? PictureForRunLengthEncodedColorMappedImage(bytes, position) : QImage();
    case 10:
        return mapType == 0 || mapType == 1 ? PictureForRunLengthEncodedRGBImage(bytes, position) : QImage();
    default:
        return {};
    }
}

QImage PictureForUnmappedRGBImage(QByteArrayView bytes, qint32& position)
{
    QImage picture = startTrueColour(bytes, position, false);
    if (picture.isNull())
        return {};
    const int width = g_header.mImageWidth;
    const int height = g_header.mImageHeight;
    for (int i = 0; i < height; ++i) {
        const int y = topDown() ? i : height - 1 - i;
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = readPixel(bytes, position);
    }
    return picture;
}

QImage PictureForRunLengthEncodedRGBImage(QByteArrayView bytes, qint32& position)
{
    QImage picture = startTrueColour(bytes, position, true);
    if (picture.isNull())
        return {};
    const int width = g_header.mImageWidth;
    const int height = g_header.mImageHeight;
    const bool down = topDown();
    int x = 0;
    int y = down ? 0 : height - 1;
    const auto inside = [&] { return down ? y < height : y >= 0; };
    const auto store = [&](QRgb colour) {
        if (!inside())
            return;  // a packet that runs past the last row
        reinterpret_cast<QRgb*>(picture.scanLine(y))[x] = colour;
        if (++x == width) {
            x = 0;
            y += down ? 1 : -1;
        }
    };
    while (inside()) {
        const int packet = UnsignedByte(bytes, position);
        const int count = (packet & 0x7F) + 1;
        if (packet & 0x80) {
            const QRgb colour = readPixel(bytes, position);
            for (int i = 0; i < count; ++i)
                store(colour);
        } else {
            for (int i = 0; i < count; ++i)
                store(readPixel(bytes, position));
        }
    }
    return picture;
}

QImage PictureForColorMappedImage(QByteArrayView, qint32&) { return {}; }

QImage PictureForRunLengthEncodedColorMappedImage(QByteArrayView, qint32&) { return {}; }

} // namespace wg::TGAEngine
