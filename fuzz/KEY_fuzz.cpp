// libFuzzer target for the KEY reader: any bytes are read as an index from
// memory and every key is looked up by position and by name.
#include "archives/KEY.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace wg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    KEY key;
    if (!key.Read(buffer))
        return 0;
    for (qint32 i = 0; i < key.getTotalRows(); ++i) {
        const QString name = key.getResKeyforIndex(i);
        if (!key.hasResRef(name) || key.getResFullNameForIndex(name).isEmpty())
            std::abort();
        (void)key.getResDataSizeForIndex(i);  // no BIF can be found: no file
    }
    for (qint32 b = 0; b < key.BifCount(); ++b)
        (void)key.BifFile(b)->FilePath();
    return 0;
}
