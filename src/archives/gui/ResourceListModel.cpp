#include "archives/gui/ResourceListModel.h"

#include "foundation/KestinUtilities.h"

#include <QMimeData>

#include <algorithm>

namespace wg {

ResourceListModel::ResourceListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResourceListModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_mapValid = false;
    endResetModel();
}

int ResourceListModel::appendRow(Row row)
{
    const int index = count();
    beginInsertRows({}, index, index);
    if (m_mapValid)
        m_keyRows.insert(fold(row.key), index);
    m_rows.push_back(std::move(row));
    endInsertRows();
    return index;
}

void ResourceListModel::setRow(int index, Row row)
{
    if (index < 0 || index >= count())
        return;
    if (m_mapValid) {
        m_keyRows.remove(fold(m_rows[size_t(index)].key));
        m_keyRows.insert(fold(row.key), index);
    }
    m_rows[size_t(index)] = std::move(row);
    emit dataChanged(this->index(index, 0), this->index(index, 3));
}

void ResourceListModel::ensureMap() const
{
    if (m_mapValid)
        return;
    m_keyRows.clear();
    m_keyRows.reserve(qsizetype(m_rows.size()));
    // Later rows win, as the bottom-up search of a list by tag would find them.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_keyRows.insert(fold(m_rows[i].key), int(i));
    m_mapValid = true;
}

int ResourceListModel::rowOfKey(const QString& key) const
{
    ensureMap();
    return m_keyRows.value(fold(key), -1);
}

void ResourceListModel::removeRowList(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }),
               rows.end());
    if (rows.empty())
        return;
    if (rows.size() == 1) {
        beginRemoveRows({}, rows.front(), rows.front());
        m_rows.erase(m_rows.begin() + rows.front());
        m_mapValid = false;
        endRemoveRows();
        return;
    }
    // Many rows: one pass and one reset, not one shift of the table per row.
    beginResetModel();
    std::vector<Row> kept;
    kept.reserve(m_rows.size() - rows.size());
    size_t next = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (next < rows.size() && size_t(rows[next]) == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    m_mapValid = false;
    endResetModel();
}

void ResourceListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column > 3)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> positions(m_rows.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = int(i);
    const bool descending = order == Qt::DescendingOrder;
    const auto less = [&](int a, int b) {
        const Row& x = m_rows[size_t(a)];
        const Row& y = m_rows[size_t(b)];
        int result = 0;
        if (column >= 2)
            result = x.size < y.size ? -1 : (x.size > y.size ? 1 : 0);
        else
            result = QString::compare(column == 0 ? x.resref : x.type, column == 0 ? y.resref : y.type,
                                      Qt::CaseInsensitive);
        return descending ? result > 0 : result < 0;
    };
    // Equal sizes compare equal: a strict weak order, so the sort is sound.
    std::stable_sort(positions.begin(), positions.end(), less);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        newRowOf[size_t(positions[i])] = int(i);
        sorted.push_back(std::move(m_rows[size_t(positions[i])]));
    }
    m_rows = std::move(sorted);
    m_mapValid = false;
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newRowOf[size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ResourceListModel::sizeText(qint64 size)
{
    return KestinUtilities::BytesToHumanReadable(quint64(std::max<qint64>(size, 0)));
}

int ResourceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int ResourceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ResourceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    if (role == Qt::UserRole && index.column() == 0)
        return r.key;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case 0:
        return r.resref;
    case 1:
        return r.type;
    case 2:
        return r.bifMissing ? QStringLiteral("BIF missing") : sizeText(r.size);
    case 3:
        return r.bifMissing ? QStringLiteral("-1") : QString::number(r.size);
    default:
        return {};
    }
}

QVariant ResourceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("Filename");
    case 1:
        return QStringLiteral("Type");
    case 2:
        return QStringLiteral("Size");
    default:
        return QString();
    }
}

Qt::ItemFlags ResourceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ResourceListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* ResourceListModel::mimeData(const QModelIndexList&) const { return dragData ? dragData() : nullptr; }

bool ResourceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    // The window's own drag is refused: dropping it back would import its copies.
    return dropped && data && data->hasUrls() && !data->property("wgResourceDrag").toBool();
}

bool ResourceListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    dropped(*data);
    return true;  // a copy: the view removes nothing
}

} // namespace wg
