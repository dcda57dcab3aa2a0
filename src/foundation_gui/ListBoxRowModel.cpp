/*
 * Keeps a list's rows as a tree of heap-allocated Row objects and shows it in two ways: to Qt as
 * an item model, and to callers as flat row numbers. A QModelIndex carries the address of its Row,
 * while a flat number is looked up in m_flat, a pre-order cache rebuilt on demand after
 * invalidate(). Methods that insert or remove rows make the change between Qt's begin and end
 * calls, and bring the sibling positions, m_childRows and the cache up to date before the end call
 * lets views ask again. Cell vectors grow when written to, so a row may hold fewer cells than
 * there are columns.
 */
#include "foundation_gui/ListBoxRowModel.h"

#include "platform/RuntimeException.h"

#include <QFont>

#include <algorithm>
#include <functional>

namespace wg {

ListBoxRowModel::ListBoxRowModel(QObject* parent) : QAbstractItemModel(parent) {}

ListBoxRowModel::~ListBoxRowModel() = default;

// A count below 1 is raised to 1. The ranges given to Qt are inclusive: going from 1 column to 3
// inserts columns 1 to 2, and going back removes 1 to 2.
void ListBoxRowModel::setColumns(int count)
{
    count = std::max(count, 1);
    if (count == m_columnCount)
        return;
    // Cells beyond the new count are kept, as the framework keeps them; they
    // show again when the count grows.
    if (count > m_columnCount) {
        beginInsertColumns({}, m_columnCount, count - 1);
        m_columnCount = count;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, count, m_columnCount - 1);
        m_columnCount = count;
        endRemoveColumns();
    }
}

// Const because m_flat and m_flatValid are mutable cache state. The expanded flag is not
// consulted: children that exist are listed, which matches the display because a collapse is meant
// to drop them through removeChildren.
void ListBoxRowModel::rebuildFlat() const
{
    if (m_flatValid)
        return;
    m_flat.clear();
    // Pre-order walk: a folder's children follow it.
    std::function<void(const std::vector<std::unique_ptr<Row>>&)> walk =
        [&](const std::vector<std::unique_ptr<Row>>& rows) {
            for (const auto& row : rows) {
                m_flat.push_back(row.get());
                walk(row->children);
            }
        };
    walk(m_rows);
    m_flatValid = true;
}

int ListBoxRowModel::flatCount() const
{
    rebuildFlat();
    return static_cast<int>(m_flat.size());
}

// Turns a flat number into its Row and throws for a number outside 0 to flatCount() - 1. Methods
// that take a flat row rely on this as their range check.
ListBoxRowModel::Row* ListBoxRowModel::rowAt(int flat) const
{
    rebuildFlat();
    if (flat < 0 || flat >= static_cast<int>(m_flat.size()))
        throw OutOfBoundsException(QStringLiteral("List row %1 does not exist (the list has %2 rows)")
                                       .arg(flat)
                                       .arg(m_flat.size()));
    return m_flat[static_cast<size_t>(flat)];
}

// A null parent stands for the top level, so callers handle top-level and child rows with the same
// code.
const std::vector<std::unique_ptr<ListBoxRowModel::Row>>& ListBoxRowModel::siblings(const Row* parent) const
{
    return parent ? parent->children : m_rows;
}

std::vector<std::unique_ptr<ListBoxRowModel::Row>>& ListBoxRowModel::siblings(Row* parent)
{
    return parent ? parent->children : m_rows;
}

// Counts the row itself plus its descendants at any depth: a folder with two childless rows gives
// 3.
int ListBoxRowModel::subtreeSize(const Row* row)
{
    int size = 1;
    for (const auto& child : row->children)
        size += subtreeSize(child.get());
    return size;
}

int ListBoxRowModel::positionInParent(const Row* row) const { return row->position; }

// Rows before `from` keep their numbers, so after an insert or erase at position p it is enough to
// start at p. Skipping this would leave stale positions, and indexOf would then build indexes for
// the wrong row.
void ListBoxRowModel::renumber(std::vector<std::unique_ptr<Row>>& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        list[i]->position = static_cast<int>(i);
}

// The null row stands for the top level and gives the invalid index, which is how Qt names the
// root. The Row address goes into the index, so a Row must stay at the same address while it
// lives; holding rows by unique_ptr ensures that when the vectors grow or are reordered.
QModelIndex ListBoxRowModel::indexOf(const Row* row, int column) const
{
    if (!row)
        return {};
    return createIndex(positionInParent(row), column, const_cast<Row*>(row));
}

// With folder A (flat 0), its child B (1) and top-level C (2), appending under flat 0 puts the new
// row at position 1 in A and returns 2, and C moves to flat 3. Appending with -1 instead returns
// 3.
int ListBoxRowModel::appendRow(int parentFlat, const QStringList& cells, bool folder)
{
    Row* parent = parentFlat < 0 ? nullptr : rowAt(parentFlat);
    auto row = std::make_unique<Row>();
    row->folder = folder;
    row->parent = parent;
    for (const QString& text : cells)
        row->cells.push_back(Cell{text});
    auto& list = siblings(parent);
    const int position = static_cast<int>(list.size());
    row->position = position;
    // The raw pointer outlives the move into the list and is used below to find the row's flat
    // number.
    Row* raw = row.get();
    beginInsertRows(indexOf(parent, 0), position, position);
    list.push_back(std::move(row));
    if (parent)
        ++m_childRows;
    // The cache is brought up to date or marked stale before endInsertRows, because its signal
    // reaches views that may ask for flat rows at once.
    if (!parent && m_flatValid)
        m_flat.push_back(raw);  // a new last top-level row is also the last flat row
    else
        invalidate();
    endInsertRows();
    rebuildFlat();
    if (!parent)
        return static_cast<int>(m_flat.size()) - 1;
    return static_cast<int>(std::find(m_flat.begin(), m_flat.end(), raw) - m_flat.begin());
}

// A number at or past the end appends at the top level, and in a list with rows a negative one
// counts as 0. With folder A (0), child B (1) and top-level C (2), inserting before 1 makes a
// child of A at position 0 and returns 1; inserting before 2 makes a top-level row at position 1
// and returns 2.
int ListBoxRowModel::insertRowAt(int beforeFlat, const QStringList& cells, bool folder)
{
    if (beforeFlat >= flatCount())
        return appendRow(-1, cells, folder);
    Row* before = rowAt(std::max(beforeFlat, 0));
    Row* parent = before->parent;
    auto row = std::make_unique<Row>();
    row->folder = folder;
    row->parent = parent;
    for (const QString& text : cells)
        row->cells.push_back(Cell{text});
    Row* raw = row.get();
    auto& list = siblings(parent);
    // Taken before the insert, since renumber then shifts `before` one place down.
    const int position = positionInParent(before);
    beginInsertRows(indexOf(parent, 0), position, position);
    list.insert(list.begin() + position, std::move(row));
    renumber(list, static_cast<size_t>(position));
    if (parent)
        ++m_childRows;
    invalidate();
    endInsertRows();
    rebuildFlat();
    return static_cast<int>(std::find(m_flat.begin(), m_flat.end(), raw) - m_flat.begin());
}

// Removes the row with its whole subtree, as erasing the unique_ptr destroys the children too. The
// position and the sibling list are fetched first because `row` dangles after the erase.
void ListBoxRowModel::removeFlatRow(int flat)
{
    Row* row = rowAt(flat);
    auto& list = siblings(row->parent);
    const int position = positionInParent(row);
    // The marked cell may lie in the subtree about to be freed, so the mark is dropped rather than
    // left pointing at a destroyed Row.
    m_editableRow = nullptr;
    // The row and its descendants go; all of them are child rows but a top-level row itself.
    m_childRows -= subtreeSize(row) - (row->parent ? 0 : 1);
    beginRemoveRows(indexOf(row->parent, 0), position, position);
    list.erase(list.begin() + position);
    renumber(list, static_cast<size_t>(position));
    invalidate();
    endRemoveRows();
}

// Clears the rows under a model reset; column count, column kinds and headings stay.
void ListBoxRowModel::removeAll()
{
    beginResetModel();
    m_rows.clear();
    m_childRows = 0;
    m_flat.clear();
    // An empty cache is the correct one for an empty list, so it is marked valid instead of stale.
    m_flatValid = true;
    m_editableRow = nullptr;
    endResetModel();
}

// The folder row itself stays, and its expanded flag is left as it was; setExpandedFlag changes
// that separately. A row without children returns early, since Qt must not be given the empty
// range 0 to -1.
void ListBoxRowModel::removeChildren(int flat)
{
    Row* row = rowAt(flat);
    if (row->children.empty())
        return;
    m_editableRow = nullptr;
    beginRemoveRows(indexOf(row, 0), 0, static_cast<int>(row->children.size()) - 1);
    // The folder is counted by subtreeSize but remains in the list, hence the minus 1.
    m_childRows -= subtreeSize(row) - 1;
    row->children.clear();
    invalidate();
    endRemoveRows();
}

// Counts the ancestors: 0 for a top-level row, 1 for a child of a top-level folder.
int ListBoxRowModel::depth(int flat) const
{
    int level = 0;
    for (const Row* r = rowAt(flat)->parent; r; r = r->parent)
        ++level;
    return level;
}

bool ListBoxRowModel::isFolder(int flat) const { return rowAt(flat)->folder; }

bool ListBoxRowModel::isExpanded(int flat) const { return rowAt(flat)->expanded; }

void ListBoxRowModel::setExpandedFlag(int flat, bool expanded) { rowAt(flat)->expanded = expanded; }

// A column without a stored cell reads as empty text, while a bad row throws in rowAt. cellCheck
// and cellBold treat missing cells the same way, as unchecked and not bold.
QString ListBoxRowModel::cell(int flat, int column) const
{
    const Row* row = rowAt(flat);
    if (column < 0 || column >= static_cast<int>(row->cells.size()))
        return {};
    return row->cells[static_cast<size_t>(column)].text;
}

// Access for writing: missing cells up to `column` are created with default values. The reference
// is good until the row's cell vector next grows, so use it at once.
ListBoxRowModel::Cell& ListBoxRowModel::cellRef(int flat, int column)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("List column %1 does not exist").arg(column));
    Row* row = rowAt(flat);
    if (column >= static_cast<int>(row->cells.size()))
        row->cells.resize(static_cast<size_t>(column) + 1);
    return row->cells[static_cast<size_t>(column)];
}

// A cell may be written beyond the current column count. It is stored, but there is no valid index
// to announce, so no signal goes out.
void ListBoxRowModel::emitCellChanged(int flat, int column, const QList<int>& roles)
{
    if (column >= m_columnCount)
        return;
    const QModelIndex index = indexForFlat(flat, column);
    emit dataChanged(index, index, roles);
}

void ListBoxRowModel::setCell(int flat, int column, const QString& text)
{
    cellRef(flat, column).text = text;
    // Both roles are named because data() answers both from the same text.
    emitCellChanged(flat, column, {Qt::DisplayRole, Qt::EditRole});
}

Qt::CheckState ListBoxRowModel::cellCheck(int flat, int column) const
{
    const Row* row = rowAt(flat);
    if (column < 0 || column >= static_cast<int>(row->cells.size()))
        return Qt::Unchecked;
    return row->cells[static_cast<size_t>(column)].check;
}

void ListBoxRowModel::setCellCheck(int flat, int column, Qt::CheckState state)
{
    cellRef(flat, column).check = state;
    emitCellChanged(flat, column, {Qt::CheckStateRole});
}

bool ListBoxRowModel::cellBold(int flat, int column) const
{
    const Row* row = rowAt(flat);
    if (column < 0 || column >= static_cast<int>(row->cells.size()))
        return false;
    return row->cells[static_cast<size_t>(column)].bold;
}

void ListBoxRowModel::setCellBold(int flat, int column, bool bold)
{
    cellRef(flat, column).bold = bold;
    emitCellChanged(flat, column, {Qt::FontRole});
}

QVariant ListBoxRowModel::rowTag(int flat) const { return rowAt(flat)->tag; }

void ListBoxRowModel::setRowTag(int flat, const QVariant& tag) { rowAt(flat)->tag = tag; }

ListBoxRowModel::ColumnKind ListBoxRowModel::columnKind(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_kinds.size()))
        return ColumnKind::Default;
    return m_kinds[static_cast<size_t>(column)];
}

// Kinds may be set for columns that do not exist yet; they are stored and apply once the column
// count reaches them.
void ListBoxRowModel::setColumnKind(int column, ColumnKind kind)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("List column %1 does not exist").arg(column));
    if (column >= static_cast<int>(m_kinds.size()))
        m_kinds.resize(static_cast<size_t>(column) + 1, ColumnKind::Default);
    m_kinds[static_cast<size_t>(column)] = kind;
    // A changed kind alters check boxes and flags, so views are told. The test keeps index() from
    // returning invalid corners when the list is empty or the column is not shown.
    if (!m_rows.empty() && column < m_columnCount)
        emit dataChanged(index(0, column), index(static_cast<int>(m_rows.size()) - 1, column));
}

// The Row pointer is kept instead of the flat number, so the mark stays on its row when others are
// inserted above it. It lasts until clearEditableOnce, another call here or a row removal. A bad
// row throws before the old mark is touched.
void ListBoxRowModel::setEditableOnce(int flat, int column)
{
    m_editableRow = rowAt(flat);
    m_editableColumn = column;
}

void ListBoxRowModel::clearEditableOnce()
{
    m_editableRow = nullptr;
    m_editableColumn = -1;
}

QString ListBoxRowModel::heading(int column) const { return m_headings.value(column); }

void ListBoxRowModel::setHeading(int column, const QString& text)
{
    if (column < 0)
        return;
    // Gaps are filled with empty headings: setting column 3 on an empty list of headings first
    // appends four empty texts.
    while (m_headings.size() <= column)
        m_headings.append(QString());
    m_headings[column] = text;
    if (column < m_columnCount)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QModelIndex ListBoxRowModel::indexForFlat(int flat, int column) const { return indexOf(rowAt(flat), column); }

// Gives -1 for an invalid index or one of another model, such as an index from a proxy.
int ListBoxRowModel::flatForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const Row* row = static_cast<const Row*>(index.internalPointer());
    // Without child rows the flat number equals the position, so flat lists avoid the linear
    // search below. This depends on m_childRows being exact.
    if (!row->parent && m_childRows == 0)
        return row->position;
    rebuildFlat();
    const auto it = std::find(m_flat.begin(), m_flat.end(), row);
    return it == m_flat.end() ? -1 : static_cast<int>(it - m_flat.begin());
}

// With folder A, its child B and top-level C the result is 0, 2.
std::vector<int> ListBoxRowModel::topLevelFlatRows() const
{
    rebuildFlat();
    std::vector<int> result;
    result.reserve(m_rows.size());
    for (size_t i = 0; i < m_flat.size(); ++i)
        if (!m_flat[i]->parent)
            result.push_back(static_cast<int>(i));
    return result;
}

// `order` must name each old position exactly once, because its row is moved out of m_rows; just
// its length is tested here, and a wrong length leaves the list unchanged. For rows A, B, C the
// order 2, 0, 1 gives C, A, B.
void ListBoxRowModel::reorderTopLevel(const std::vector<int>& order)
{
    if (order.size() != m_rows.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, since views may create persistent indexes in response to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::unique_ptr<Row>> sorted;
    sorted.reserve(m_rows.size());
    for (int old : order)
        sorted.push_back(std::move(m_rows[static_cast<size_t>(old)]));
    m_rows = std::move(sorted);
    renumber(m_rows);
    invalidate();
    QModelIndexList after;
    after.reserve(before.size());
    // The Row objects have not moved in memory, so the old indexes still lead to them and indexOf
    // supplies their new positions. This keeps selection and current row on the same rows after
    // the reorder.
    for (const QModelIndex& index : before)
        after.append(indexOf(static_cast<const Row*>(index.internalPointer()), index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex ListBoxRowModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= m_columnCount || row < 0)
        return {};
    const Row* parentRow = parent.isValid() ? static_cast<const Row*>(parent.internalPointer()) : nullptr;
    const auto& list = siblings(parentRow);
    if (row >= static_cast<int>(list.size()))
        return {};
    return createIndex(row, column, list[static_cast<size_t>(row)].get());
}

QModelIndex ListBoxRowModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const Row* row = static_cast<const Row*>(child.internalPointer());
    return indexOf(row->parent, 0);
}

int ListBoxRowModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_rows.size());
    // By Qt's convention children hang under column 0, so indexes in other columns report none;
    // hasChildren follows the same rule.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(static_cast<const Row*>(parent.internalPointer())->children.size());
}

int ListBoxRowModel::columnCount(const QModelIndex&) const { return m_columnCount; }

bool ListBoxRowModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_rows.empty();
    if (parent.column() != 0)
        return false;
    const Row* row = static_cast<const Row*>(parent.internalPointer());
    // A folder reports children even while it has none loaded, so the tree view offers to expand
    // it and its children can then be added.
    return row->folder || !row->children.empty();
}

QVariant ListBoxRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row* row = static_cast<const Row*>(index.internalPointer());
    const int column = index.column();
    // Null when the row has no stored cell for this column; the cases below then fall back to
    // empty text, unchecked and not bold.
    const Cell* cell = column < static_cast<int>(row->cells.size()) ? &row->cells[static_cast<size_t>(column)] : nullptr;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell ? cell->text : QString();
    case Qt::CheckStateRole:
        // An empty variant, unlike Unchecked, tells the view to draw no check box, so a stored
        // check state stays hidden in columns of another kind.
        if (columnKind(column) != ColumnKind::CheckBox)
            return {};
        return cell ? cell->check : Qt::Unchecked;
    case Qt::FontRole:
        if (cell && cell->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::UserRole:
        return column == 0 ? row->tag : QVariant();
    default:
        return {};
    }
}

bool ListBoxRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    Row* row = static_cast<Row*>(index.internalPointer());
    const int column = index.column();
    if (column >= static_cast<int>(row->cells.size()))
        row->cells.resize(static_cast<size_t>(column) + 1);
    // Taken after the resize, which may relocate the cells.
    Cell& cell = row->cells[static_cast<size_t>(column)];
    switch (role) {
    case Qt::EditRole:
        cell.text = value.toString();
        break;
    case Qt::CheckStateRole:
        cell.check = static_cast<Qt::CheckState>(value.toInt());
        break;
    // The tag belongs to the row and is reached through column 0, as in data().
    case Qt::UserRole:
        if (column != 0)
            return false;
        row->tag = value;
        return true;
    default:
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ListBoxRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Row* row = static_cast<const Row*>(index.internalPointer());
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Lets the view skip asking for the children of plain rows.
    if (!row->folder)
        result |= Qt::ItemNeverHasChildren;
    const ColumnKind kind = columnKind(index.column());
    if (kind == ColumnKind::CheckBox)
        result |= Qt::ItemIsUserCheckable;
    // The one-time mark set by setEditableOnce opens a single cell in a column whose kind does not
    // allow editing. Once the mark is cleared m_editableRow is null and matches no row.
    if (kind == ColumnKind::Editable || (row == m_editableRow && index.column() == m_editableColumn))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant ListBoxRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // A section without a stored heading gives an empty text.
    return m_headings.value(section);
}

} // namespace wg
