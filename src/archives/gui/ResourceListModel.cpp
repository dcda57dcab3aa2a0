#include "archives/gui/ResourceListModel.h"

#include "foundation/KestinUtilities.h"
#include "platform/gui/PlainText.h"

#include <QMimeData>

#include <algorithm>

namespace wg {

ResourceListModel::ResourceListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResourceListModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_source.reset();
    m_held = std::move(rows);
    m_inOrder = true;
    m_refs.clear();
    m_mapValid = false;
    endResetModel();
}

void ResourceListModel::setSource(std::shared_ptr<const RowSource> source)
{
    beginResetModel();
    m_source = std::move(source);
    m_sourceCount = m_source ? m_source->count() : 0;
    m_held.clear();
    m_inOrder = true;
    m_refs.clear();
    m_mapValid = false;
    endResetModel();
}

void ResourceListModel::spellOut()
{
    if (!m_inOrder)
        return;
    const int n = baseCount();
    m_refs.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_refs[size_t(i)] = m_source ? i : -(i + 1);
    m_inOrder = false;
    // The source's rows now need a row number each: built again when asked.
    m_mapValid = false;
}

void ResourceListModel::rowsMoved()
{
    // Held rows alone, in their new order, need no list of numbers.
    if (!m_source && !m_inOrder) {
        std::vector<Row> held;
        held.reserve(m_refs.size());
        for (const int ref : m_refs)
            held.push_back(std::move(m_held[size_t(-ref - 1)]));
        m_held = std::move(held);
        m_refs.clear();
        m_inOrder = true;
    }
    m_mapValid = false;
}

ResourceListModel::Row ResourceListModel::row(int index) const
{
    const int ref = refAt(index);
    if (ref < 0)
        return m_held[size_t(-ref - 1)];
    Row r;
    r.key = m_source->key(ref);
    r.resref = m_source->resref(ref);
    r.type = m_source->type(ref);
    const qint64 size = m_source->size(ref);
    r.size = std::max<qint64>(size, 0);
    r.bifMissing = size < 0;
    return r;
}

QString ResourceListModel::keyAt(int index) const
{
    const int ref = refAt(index);
    return ref < 0 ? m_held[size_t(-ref - 1)].key : m_source->key(ref);
}

int ResourceListModel::sourceIndex(int index) const
{
    const int ref = refAt(index);
    return ref < 0 ? -1 : ref;
}

qint64 ResourceListModel::sizeOf(int ref) const
{
    return ref < 0 ? m_held[size_t(-ref - 1)].size : std::max<qint64>(m_source->size(ref), 0);
}

QString ResourceListModel::resrefOf(int ref) const
{
    return ref < 0 ? m_held[size_t(-ref - 1)].resref : m_source->resref(ref);
}

QString ResourceListModel::typeOf(int ref) const
{
    return ref < 0 ? m_held[size_t(-ref - 1)].type : m_source->type(ref);
}

int ResourceListModel::appendRow(Row row)
{
    const int index = count();
    beginInsertRows({}, index, index);
    const QString folded = fold(row.key);
    m_held.push_back(std::move(row));
    if (!m_inOrder || m_source) {
        spellOut();
        m_refs.push_back(-int(m_held.size()));
    }
    if (m_mapValid)
        m_keyRows.insert(folded, index);
    endInsertRows();
    return index;
}

void ResourceListModel::setRow(int index, Row row)
{
    if (index < 0 || index >= count())
        return;
    const int ref = refAt(index);
    if (ref < 0) {
        Row& held = m_held[size_t(-ref - 1)];
        if (m_mapValid) {
            m_keyRows.remove(fold(held.key));
            m_keyRows.insert(fold(row.key), index);
        }
        held = std::move(row);
    } else {
        // A row of the source becomes a held row with the new values.
        spellOut();
        m_held.push_back(std::move(row));
        m_refs[size_t(index)] = -int(m_held.size());
        m_mapValid = false;
    }
    emit dataChanged(this->index(index, 0), this->index(index, 3));
}

void ResourceListModel::ensureMap() const
{
    if (m_mapValid)
        return;
    m_keyRows.clear();
    m_rowOfSource.clear();
    const int n = count();
    if (m_source && !m_inOrder)
        m_rowOfSource.assign(size_t(m_source->count()), -1);
    // Later rows win, as the bottom-up search of a list by tag would find them.
    for (int i = 0; i < n; ++i) {
        const int ref = refAt(i);
        if (ref < 0)
            m_keyRows.insert(fold(m_held[size_t(-ref - 1)].key), i);
        else if (!m_inOrder)
            m_rowOfSource[size_t(ref)] = i;
        else
            break;  // the source's rows in order: their numbers are their rows
    }
    m_mapValid = true;
}

int ResourceListModel::rowOfKey(const QString& key) const
{
    ensureMap();
    int found = m_keyRows.value(fold(key), -1);
    if (m_source) {
        const int index = m_source->indexOfKey(key);
        if (index >= 0 && index < m_source->count()) {
            const int shown = m_inOrder ? index : m_rowOfSource[size_t(index)];
            found = std::max(found, shown);
        }
    }
    return found;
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
        spellOut();
        m_refs.erase(m_refs.begin() + rows.front());
        rowsMoved();
        endRemoveRows();
        return;
    }
    // Many rows: one pass and one reset, not one shift of the table per row.
    beginResetModel();
    spellOut();
    std::vector<int> kept;
    kept.reserve(m_refs.size() - rows.size());
    size_t next = 0;
    for (size_t i = 0; i < m_refs.size(); ++i) {
        if (next < rows.size() && size_t(rows[next]) == i) {
            ++next;
            continue;
        }
        kept.push_back(m_refs[i]);
    }
    m_refs = std::move(kept);
    rowsMoved();
    endResetModel();
}

void ResourceListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column > 3)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    spellOut();
    const size_t n = m_refs.size();
    std::vector<int> positions(n);
    for (size_t i = 0; i < n; ++i)
        positions[i] = int(i);
    // Each row's sort value is made once, not once per comparison.
    std::vector<qint64> sizes;
    std::vector<QString> texts;
    if (column >= 2) {
        sizes.resize(n);
        for (size_t i = 0; i < n; ++i)
            sizes[i] = sizeOf(m_refs[i]);
    } else {
        texts.resize(n);
        for (size_t i = 0; i < n; ++i)
            texts[i] = column == 0 ? resrefOf(m_refs[i]) : typeOf(m_refs[i]);
    }
    const bool descending = order == Qt::DescendingOrder;
    const auto less = [&](int a, int b) {
        int result = 0;
        if (column >= 2)
            result = sizes[size_t(a)] < sizes[size_t(b)] ? -1 : (sizes[size_t(a)] > sizes[size_t(b)] ? 1 : 0);
        else
            result = QString::compare(texts[size_t(a)], texts[size_t(b)], Qt::CaseInsensitive);
        return descending ? result > 0 : result < 0;
    };
    // Equal sizes compare equal: a strict weak order, so the sort is sound.
    std::stable_sort(positions.begin(), positions.end(), less);
    std::vector<int> sorted(n);
    std::vector<int> newRowOf(n);
    for (size_t i = 0; i < n; ++i) {
        newRowOf[size_t(positions[i])] = int(i);
        sorted[i] = m_refs[size_t(positions[i])];
    }
    m_refs = std::move(sorted);
    rowsMoved();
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

QString ResourceListModel::sizeTextKept(qint64 size) const
{
    if (m_sizeTexts.empty())
        m_sizeTexts.resize(kKeptSizeTexts);
    KeptSizeText& kept = m_sizeTexts[size_t(size) % kKeptSizeTexts];
    if (kept.size != size) {
        kept.text = sizeText(size);
        kept.size = size;
    }
    return kept.text;
}

QModelIndex ResourceListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= kColumns || row >= count() || parent.isValid())
        return {};
    return createIndex(row, column);
}

int ResourceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int ResourceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ResourceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int ref = refAt(index.row());
    if (role == Qt::UserRole && index.column() == 0)
        return ref < 0 ? m_held[size_t(-ref - 1)].key : m_source->key(ref);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(ref, index.column());
    // An entry's name is outside text: its tip shows it as written, never as markup.
    if (role == Qt::ToolTipRole)
        return PlainText::toolTip(cellText(ref, index.column()));
    return {};
}

QString ResourceListModel::cellText(int ref, int column) const
{
    if (ref >= 0) {
        switch (column) {
        case 0:
            return m_source->resref(ref);
        case 1:
            return m_source->type(ref);
        case 2: {
            const qint64 size = m_source->size(ref);
            return size < 0 ? QStringLiteral("BIF missing") : sizeTextKept(size);
        }
        case 3: {
            const qint64 size = m_source->size(ref);
            return size < 0 ? QStringLiteral("-1") : QString::number(size);
        }
        default:
            return {};
        }
    }
    const Row& r = m_held[size_t(-ref - 1)];
    switch (column) {
    case 0:
        return r.resref;
    case 1:
        return r.type;
    case 2:
        return r.bifMissing ? QStringLiteral("BIF missing") : sizeTextKept(std::max<qint64>(r.size, 0));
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
