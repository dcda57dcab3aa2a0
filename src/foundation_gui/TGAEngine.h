#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace wg {

class MemoryBlock;

// Reads TGA (Truevision TARGA) images for the resource previews: true-colour
// images, uncompressed (type 2) or run-length encoded (type 10), of 16, 24 or
// 32 bits per pixel, stored top-down or bottom-up; a colour map is skipped.
// Every other kind gives no picture (a null image). The picture is opaque
// 32-bit RGB; 5-bit channels are widened by repeating their top bits.
//
// A read past the end of the data raises OutOfBoundsException and never
// touches a byte outside it. The pixel count is checked against what the
// remaining bytes can hold before the picture is made, so a small file cannot
// ask for gigabytes.
//
// The header of the image being read is module state, as the pixel readers
// share it: main thread only, one conversion at a time.
namespace TGAEngine {

// The header fields of the last conversion.
struct Header {
    qint32 mIdentificationFieldLength = 0;
    qint32 mColorMapType = 0;
    qint32 mImageTypeCode = 0;
    qint32 mColorMapOrigin = 0;
    qint32 mColorMapLength = 0;
    qint32 mColorMapEntrySize = 0;
    qint32 mImageXOrigin = 0;
    qint32 mImageYOrigin = 0;
    qint32 mImageWidth = 0;
    qint32 mImageHeight = 0;
    qint32 mImagePixelSize = 0;
    qint32 mImageDescriptorByte = 0;
    QString mImageIdentification;
};
[[nodiscard]] const Header& lastHeader();

// Switches the block to little-endian and converts its bytes.
[[nodiscard]] QImage TGAEngine_ConvertMemoryBlockToPicture(MemoryBlock& block);
[[nodiscard]] QImage TGAEngine_ConvertMemoryBlockToPicture(QByteArrayView bytes);

[[nodiscard]] qint32 UnsignedByte(QByteArrayView bytes, qint32& position);
[[nodiscard]] qint32 UnsignedShort(QByteArrayView bytes, qint32& position);
[[nodiscard]] QImage PictureForUnmappedRGBImage(QByteArrayView bytes, qint32& position);
[[nodiscard]] QImage PictureForRunLengthEncodedRGBImage(QByteArrayView bytes, qint32& position);
// Colour-mapped images are not read: always no picture.
[[nodiscard]] QImage PictureForColorMappedImage(QByteArrayView bytes, qint32& position);
[[nodiscard]] QImage PictureForRunLengthEncodedColorMappedImage(QByteArrayView bytes, qint32& position);

} // namespace TGAEngine
} // namespace wg
