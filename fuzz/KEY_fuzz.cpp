// libFuzzer target for the KEY reader: any bytes are read as an index from
// memory and every key is looked up by position and by name; after a change
// to the keys (which turns the read rows into the keyed map) every row must
// answer as before.
#include "archives/KEY.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <vector>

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
    struct Row {
        QString key;
        QString fullName;
        const KEYItem* item;
        qint32 id;
    };
    std::vector<Row> rows;
    for (qint32 i = 0; i < key.getTotalRows(); ++i) {
        const QString name = key.getResKeyforIndex(i);
        if (!key.hasResRef(name) || key.getResFullNameForIndex(name).isEmpty() || key.item(name) != key.itemAt(i))
            std::abort();
        (void)key.getResDataSizeForIndex(i);  // no BIF can be found: no file
        rows.push_back({name, key.getResFullNameForIndex(i), key.itemAt(i), key.getResIDForIndex(i)});
    }
    // Import and remove a key longer than any read one: the rows must stay.
    if (key.Import(QByteArray(), QStringLiteral("longer-than-any-resref.nss")) != QStringLiteral("longer-than-any-resref.nss"))
        std::abort();
    key.RemoveKey(QStringLiteral("LONGER-than-any-resref.nss"));
    if (key.getTotalRows() != qint32(rows.size()))
        std::abort();
    for (qint32 i = 0; i < key.getTotalRows(); ++i) {
        const Row& r = rows[size_t(i)];
        if (key.getResKeyforIndex(i) != r.key || key.getResFullNameForIndex(i) != r.fullName
            || key.itemAt(i) != r.item || key.item(r.key) != r.item || key.getResIDForIndex(i) != r.id)
            std::abort();
    }
    for (qint32 b = 0; b < key.BifCount(); ++b)
        (void)key.BifFile(b)->FilePath();
    return 0;
}
