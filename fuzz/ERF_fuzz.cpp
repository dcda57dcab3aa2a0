// libFuzzer target for the ERF reader: any bytes are read as an archive from
// memory, and every entry is looked up by position and by key.
#include "archives/ArchiveGameLink.h"
#include "archives/ERF.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace wg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    ERF erf;
    if (!erf.Read(buffer)) {
        if (size >= 160 && erf.readError().isEmpty())
            std::abort();  // a whole header refused without a reason
        return 0;
    }
    if (!erf.readError().isEmpty())
        std::abort();
    if (erf.getTotalRows() > std::max<qint32>(erf.myEntryCount, 0))
        std::abort();  // more entries than the header declares
    for (qint32 i = 0; i < erf.getTotalRows(); ++i) {
        const QString key = erf.getResKeyforIndex(i);
        // The key is the full name, except that a type the table lacks keeps
        // its number after the "???" the full name shows.
        QString expected = erf.getResFullNameForIndex(key);
        if (ArchiveGameLink::extensionForResourceType(erf.getResTypeIntegerForIndex(key)) == u"???")
            expected += QString::number(quint16(erf.getResTypeIntegerForIndex(key)));
        if (!erf.hasResRef(key) || expected.compare(key, Qt::CaseInsensitive) != 0)
            std::abort();
        (void)erf.getResDataSizeForIndex(i);
        (void)erf.getResDataForIndex(i);  // no file: an empty block
    }
    (void)erf.FileType();
    (void)erf.Version();
    return 0;
}
