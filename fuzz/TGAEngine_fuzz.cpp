// libFuzzer target for the TGA reader: any bytes either give a picture of the
// size the header names, no picture, or OutOfBoundsException; nothing else
// may escape, and no byte outside the data may be read.
#include "foundation_gui/TGAEngine.h"

#include "platform/RuntimeException.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace wg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input, so AddressSanitizer sees any read past its end.
    auto* copy = static_cast<char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    try {
        const QImage picture = TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(
            QByteArrayView(copy, static_cast<qsizetype>(size)));
        if (!picture.isNull()) {
            const TGAEngine::Header& header = TGAEngine::lastHeader();
            if (picture.width() != header.mImageWidth || picture.height() != header.mImageHeight) {
                std::fprintf(stderr, "picture %dx%d for a header of %dx%d\n", picture.width(), picture.height(),
                             header.mImageWidth, header.mImageHeight);
                std::abort();
            }
        }
    } catch (const OutOfBoundsException&) {
        // data shorter than its header announces
    }
    std::free(copy);
    return 0;
}
