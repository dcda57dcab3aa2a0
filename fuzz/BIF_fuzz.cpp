// libFuzzer target for the BIF reader: any bytes are written as the BIF that a
// small KEY names, and resources are asked for at, around and past its count.
#include "archives/ArchiveGameLink.h"
#include "archives/BIF.h"
#include "archives/KEY.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace wg;

namespace {

const QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/bif-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/bif-fuzz-XXXXXX"));
    return dir;
}

// A KEY naming one BIF, "data\fuzz.bif", read from memory (so the BIF is
// looked for in the game folder, which is the fuzz folder).
QByteArray keyBytes()
{
    QByteArray header(64, '\0');
    const QByteArray name = "data\\fuzz.bif";
    std::memcpy(header.data(), "KEY V1  ", 8);
    qToLittleEndian<qint32>(1, header.data() + 8);
    qToLittleEndian<qint32>(0, header.data() + 12);
    qToLittleEndian<qint32>(64, header.data() + 16);
    qToLittleEndian<qint32>(64 + 12 + qint32(name.size()), header.data() + 20);
    QByteArray table(12, '\0');
    qToLittleEndian<qint32>(64 + 12, table.data() + 4);
    qToLittleEndian<quint16>(quint16(name.size()), table.data() + 8);
    return header + table + name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        QDir(folder().path()).mkpath(QStringLiteral("data"));
        ArchiveGameLink::setNWN1Folders(folder().path(), QString());
        return true;
    }();
    (void)ready;
    {
        QFile f(folder().filePath(QStringLiteral("data/fuzz.bif")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QByteArray bytes = keyBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    KEY key;
    if (!key.Read(buffer) || key.BifCount() != 1)
        std::abort();
    BIF* bif = key.BifFile(0);
    const qint32 count = size >= 12 ? qFromLittleEndian<qint32>(data + 8) : 0;
    const qint32 probes[] = {-1, 0, 1, 2, count - 1, count, count + 1, 1048575};
    for (qint32 index : probes) {
        const qint32 listed = bif->DataSize(index);
        const QByteArray block = bif->Data(index);
        if (listed < 0 ? !block.isEmpty() : block.size() != listed)
            std::abort();
        if (qint64(block.size()) > qint64(size))
            std::abort();
    }
    return 0;
}
