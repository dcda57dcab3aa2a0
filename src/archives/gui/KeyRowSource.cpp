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
    const KEY::ListedPlace place = m_key->listedPlace(index);
    // A key naming no BIF of the index has no bytes: an empty resource.
    if (place.bif < 0 || size_t(place.bif) >= m_sizes.size())
        return 0;
    std::optional<QList<qint32>>& sizes = m_sizes[size_t(place.bif)];
    if (!sizes) {
        BIF* bif = m_key->BifFile(place.bif);
        if (!bif)
            return 0;
        sizes = bif->DataSizes();
    }
    // A missing or unreadable BIF gives -1: shown as such, not as an empty resource.
    return place.item >= 0 && place.item < sizes->size() ? sizes->at(place.item) : -1;
}

} // namespace wg
