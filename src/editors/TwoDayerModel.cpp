#include "editors/TwoDayerModel.h"

#include "formats/TwoDayer.h"

#include <QColor>
#include <QFont>
#include <QRegularExpression>

namespace wg {

namespace {

// The number a text starts with, 0 when it starts with none ("007" is 7, "8 -> 7" is 8).
double leadingValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

} // namespace

bool TwoDayerModel::rowNumberMismatch(const QString& text, int row)
{
    if (leadingValue(text) == row)
        return false;
    const QString arrow = QStringLiteral(" -> ");
    if (!text.contains(arrow))
        return true;
    // a label in comparison form matches when either side does
    const QStringList parts = text.split(arrow);
    return leadingValue(parts.at(0)) != row && leadingValue(parts.at(1)) != row;
}

TwoDayerModel::TwoDayerModel(QObject* parent) : QAbstractTableModel(parent) {}

void TwoDayerModel::reset(TwoDayer* table, int columns)
{
    beginResetModel();
    m_table = table;
    m_rows = table ? table->getTotalRows() : 0;
    m_columns = table ? qMax(columns, 0) : 1;
    m_headings = QStringList(m_columns, QString());
    m_marked.clear();
    endResetModel();
}

void TwoDayerModel::setHeading(int column, const QString& text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_headings[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TwoDayerModel::appendRow()
{
    beginInsertRows({}, m_rows, m_rows);
    ++m_rows;
    endInsertRows();
}

void TwoDayerModel::growTo(int rows, int columns)
{
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        m_headings.resize(columns);
        endInsertColumns();
    }
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void TwoDayerModel::setPlain(int row, int column)
{
    m_marked.remove(key(row, column));
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

void TwoDayerModel::setMarked(int row, int column, const QString& text)
{
    m_marked.insert(key(row, column), text);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

void TwoDayerModel::setAllMarked(QHash<qint64, QString> marks)
{
    beginResetModel();
    m_marked = std::move(marks);
    endResetModel();
}

bool TwoDayerModel::isBold(int row, int column) const { return m_marked.contains(key(row, column)); }

void TwoDayerModel::rowChanged(int row)
{
    if (row >= 0 && row < m_rows && m_columns > 0)
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

int TwoDayerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TwoDayerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant TwoDayerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_table)
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const auto marked = m_marked.constFind(key(row, column));
        if (marked != m_marked.cend() && role == Qt::DisplayRole)
            return *marked;
        return m_table->getValue(row, column, false);
    }
    case Qt::FontRole:
        if (isBold(row, column)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        // a row label that is not the row's own number shows in red
        if (column == 0 && row < m_rows && rowNumberMismatch(data(index, Qt::DisplayRole).toString(), row))
            return QColor(255, 0, 0);
        return {};
    case Qt::BackgroundRole:
        // differing cells stand out in the comparison view
        return isBold(row, column) ? QVariant(QColor(158, 238, 255)) : QVariant();
    default:
        return {};
    }
}

QVariant TwoDayerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headings.size())
        return {};
    return m_headings.at(section);
}

bool TwoDayerModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return false;
    setHeading(section, value.toString());
    return true;
}

Qt::ItemFlags TwoDayerModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // the row label is never edited in the grid
    if (m_editable && index.isValid() && index.column() >= 1)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TwoDayerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_table)
        return false;
    if (cellCommitted)
        cellCommitted(index.row(), index.column(), value.toString());
    return true;
}

} // namespace wg
