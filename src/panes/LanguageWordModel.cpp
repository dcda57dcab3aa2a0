/*
 * Presents a LanguageTable's rows to Qt views without keeping any state besides the reference to
 * the table. Reads go straight to the table's rows, and an edit goes back through setRowCells,
 * followed by a change signal. Insertion and removal wrap the table's own calls in the begin/end
 * notices that Qt needs to keep views and indexes in step. Rows changed behind the model's back
 * need reload().
 */
#include "panes/LanguageWordModel.h"

#include "formats/LanguageTable.h"

namespace wg {

LanguageWordModel::LanguageWordModel(LanguageTable& table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

int LanguageWordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.rows().size());
}

int LanguageWordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant LanguageWordModel::data(const QModelIndex& index, int role) const
{
    // An index can outlast the row it was made for, so the row is checked against the table's
    // present size before at() is called.
    if (!index.isValid() || index.row() >= m_table.rows().size())
        return {};
    const LanguageTable::WordRow& row = m_table.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == 0 ? row.source : row.translation;
    case Qt::UserRole:
        return index.column() == 0 ? QVariant(row.storedKey) : QVariant();
    default:
        return {};
    }
}

QVariant LanguageWordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Original");
    if (section == 1)
        return QStringLiteral("Translation");
    return {};
}

Qt::ItemFlags LanguageWordModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool LanguageWordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_table.rows().size())
        return false;
    const LanguageTable::WordRow& row = m_table.rows().at(index.row());
    const QString text = value.toString();
    // setRowCells takes both cells, so the one not being edited is passed back as it stands.
    if (index.column() == 0)
        m_table.setRowCells(index.row(), text, row.translation);
    else
        m_table.setRowCells(index.row(), row.source, text);
    emit dataChanged(index, index);
    return true;
}

void LanguageWordModel::reload()
{
    // The table has already changed by now; the empty reset makes views ask for counts and cells
    // again and drops the indexes they hold.
    beginResetModel();
    endResetModel();
}

int LanguageWordModel::insertWord(int at, const QString& source)
{
    // The position is clamped: with 4 rows, -1 inserts at 0 and 9 appends at 4. Callers need the
    // returned row, which may differ from `at`.
    const int row = qBound(0, at, int(m_table.rows().size()));
    beginInsertRows(QModelIndex(), row, row);
    m_table.insertRow(row, source);
    endInsertRows();
    return row;
}

void LanguageWordModel::removeWord(int row)
{
    if (row < 0 || row >= m_table.rows().size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_table.removeRow(row);
    endRemoveRows();
}

} // namespace wg
