// libFuzzer target for the BIF reader: any bytes are read as a BIF from
// memory, and resources are asked for at, around and past its count.
#include "archives/BIF.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace wg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    BIF bif;
    // Around the header's count, kept inside the 32-bit range the reader takes.
    const qint64 count = size >= 12 ? qFromLittleEndian<qint32>(data + 8) : 0;
    auto near = [count](qint64 step) {
        return static_cast<qint32>(std::clamp<qint64>(count + step, std::numeric_limits<qint32>::min(),
                                                      std::numeric_limits<qint32>::max()));
    };
    const qint32 probes[] = {-1, 0, 1, 2, near(-1), near(0), near(1), 1048575};
    for (qint32 index : probes) {
        const qint32 listed = bif.DataSize(index, buffer);
        const QByteArray block = bif.Data(index, buffer);
        if (listed < 0 ? !block.isEmpty() : block.size() != listed)
            std::abort();  // the size and the bytes disagree
        if (qint64(block.size()) > qint64(size))
            std::abort();  // bytes from outside the input
    }
    return 0;
}
