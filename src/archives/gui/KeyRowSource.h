#pragma once

#include "archives/gui/ResourceListModel.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace wg {

class KEY;

// The rows of a KEY's key table as read, for the KEY window's list to show in
// place: names, types and keys come from the table's bytes, sizes from each
// BIF's table, read once when the first of its rows is asked for. Shares the
// KEY, so a list still showing an index keeps it alive; read from the GUI
// thread only.
class KeyRowSource final : public ResourceListModel::RowSource {
public:
    explicit KeyRowSource(std::shared_ptr<KEY> key);

    [[nodiscard]] int count() const override;
    [[nodiscard]] QString key(int index) const override;
    [[nodiscard]] QString resref(int index) const override;
    [[nodiscard]] QString type(int index) const override;
    [[nodiscard]] int indexOfKey(const QString& key) const override;
    [[nodiscard]] qint64 size(int index) const override;

private:
    std::shared_ptr<KEY> m_key;
    mutable std::vector<std::optional<QList<qint32>>> m_sizes;  ///< by BIF position, read when first needed
};

} // namespace wg
