#include "archives/gui/KeyRowSource.h"

#include "archives/BIF.h"
#include "archives/KEY.h"

namespace wg {

KeyRowSource::KeyRowSource(std::shared_ptr<KEY> key) : m_key(std::move(key)), m_sizes(size_t(m_key->BifCount())) {}

int KeyRowSource::count() const { return m_key->listedCount(); }
QString KeyRowSource::key(int index) const { return m_key->listedKey(index); }
QString KeyRowSource::resref(int index) const { return m_key->listedResRef(index); }
QString KeyRowSource::type(int index) const { return m_key->listedExtension(index); }
int KeyRowSource::indexOfKey(const QString& key) const { return m_key->listedRow(key); }

qint64 KeyRowSource::size(int index) const
{
    const qint32 bifIndex = m_key->listedBifIndex(index);
    BIF* bif = m_key->BifFile(bifIndex);
    // A key naming no BIF of the index has no bytes: an empty resource.
    if (!bif)
        return 0;
    std::optional<QList<qint32>>& sizes = m_sizes[size_t(bifIndex)];
    if (!sizes)
        sizes = bif->DataSizes();
    const qint32 item = m_key->listedBifItem(index);
    // A missing or unreadable BIF gives -1: shown as such, not as an empty resource.
    return item >= 0 && item < sizes->size() ? sizes->at(item) : -1;
}

} // namespace wg
