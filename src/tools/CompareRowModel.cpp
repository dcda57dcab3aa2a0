#include "tools/CompareRowModel.h"

namespace wg {

CompareRowModel::CompareRowModel(QObject* parent) : QAbstractTableModel(parent) {}

void CompareRowModel::setRows(QList<CompareRow> rows, bool headed)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_headed = headed;
    endResetModel();
}

void CompareRowModel::clear() { setRows({}, false); }

int CompareRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CompareRowModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 8; }

QString CompareRowModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    const CompareRow& r = m_rows.at(row);
    switch (column) {
    case 0: return QString::number(r.line);
    case 1: return r.status;
    case 2: return r.subFolder;
    case 3: return r.fileName;
    case 4: return r.olderFolder;
    case 5: return r.newerFolder;
    case 6: return r.differences;
    case 7: return r.type;
    default: return QString();
    }
}

QVariant CompareRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return cell(index.row(), index.column());
}

QVariant CompareRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kHeadings[] = {"Line",         "Status",       "SubFolder",   "FileName",
                                            "Older Folder", "Newer Folder", "Differences", "Type"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 8)
        return {};
    return QString::fromLatin1(kHeadings[section]);
}

} // namespace wg
