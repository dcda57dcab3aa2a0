// libFuzzer target for the ERF reader and writer: any bytes are read as an
// archive file, every entry's bytes are fetched, and an archive that reads is
// written and read back, which must give the same keys and bytes.
#include "archives/ERF.h"
#include "platform/RuntimeException.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace wg;

namespace {

const QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/erf-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/erf-fuzz-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = folder().filePath(QStringLiteral("input.mod"));
    const QString output = folder().filePath(QStringLiteral("output.mod"));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ERF erf;
    if (!erf.Read(FolderItem(input)))
        return 0;
    for (qint32 i = 0; i < erf.getTotalRows(); ++i) {
        const std::optional<QByteArray> bytes = erf.getResDataForIndex(i);
        if (bytes && bytes->size() > erf.getResDataSizeForIndex(i) && erf.getResDataSizeForIndex(i) >= 0)
            std::abort();  // never more than the entry lists
    }
    try {
        if (!erf.Write(FolderItem(output)))
            return 0;
    } catch (const RuntimeException&) {
        return 0;  // an entry that cannot deliver its bytes ends the write
    }
    ERF back;
    if (!back.Read(FolderItem(output)) || back.getTotalRows() != erf.getTotalRows()) {
        std::fprintf(stderr, "written archive does not read back whole\n");
        std::abort();
    }
    for (qint32 i = 0; i < erf.getTotalRows(); ++i) {
        if (back.getResKeyforIndex(i) != erf.getResKeyforIndex(i)
            || back.getResDataForIndex(i) != erf.getResDataForIndex(i)) {
            std::fprintf(stderr, "entry %d differs after a round trip\n", i);
            std::abort();
        }
    }
    return 0;
}
