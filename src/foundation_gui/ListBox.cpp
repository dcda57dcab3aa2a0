/*
 * Puts an interface of numbered rows on a tree view. Calls go to the list's own ListBoxRowModel
 * or, when setModel() was given one, to an outside model; adding, removing and moving rows needs
 * the own model and throws otherwise. User actions come out as signals, or are first offered to
 * handlers that may claim the event before the view acts on it. A folder gets its children while
 * ExpandRow is being emitted and loses them when it closes. Column widths are kept as text and
 * worked out again whenever the model, the column count or the size changes.
 */
#include "foundation_gui/ListBox.h"

#include "foundation_gui/ListBoxRowModel.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace wg {

namespace {

// Asks a holder's handler; an exception counts as "not handled" after it has
// gone to the error sink.
template <class F>
bool ask(F&& handler)
{
    bool result = false;
    runGuarded([&] { result = handler(); });
    return result;
}

ListBoxRowModel::ColumnKind kindOf(ListBox::ColumnType type)
{
    switch (type) {
    case ListBox::ColumnType::CheckBox:
        return ListBoxRowModel::ColumnKind::CheckBox;
    case ListBox::ColumnType::Editable:
        return ListBoxRowModel::ColumnKind::Editable;
    case ListBox::ColumnType::Default:
        break;
    }
    return ListBoxRowModel::ColumnKind::Default;
}

} // namespace

// Tells the list when the user, not code, changed a cell: a ticked box or a
// finished edit raises CellAction, whichever model the list shows.
class ListBoxDelegate final : public QStyledItemDelegate {
public:
    explicit ListBoxDelegate(ListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Read before the base class acts, because that call may flip the box. It also returns
        // true for a mere press on a box, so the two states are compared to tell a real change; a
        // cell without a box has no valid state and raises nothing.
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        if (handled && before.isValid() && index.data(Qt::CheckStateRole) != before)
            m_list->cellEditedByUser(index);
        return handled;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The new text is stored first, so a CellAction handler reads the edited value. The signal
        // follows a finished edit even if the text stayed the same.
        QStyledItemDelegate::setModelData(editor, model, index);
        m_list->cellEditedByUser(index);
    }

private:
    ListBox* m_list;  // the parent
};

ListBox::ListBox(QWidget* parent) : QTreeView(parent), m_rows(new ListBoxRowModel(this))
{
    setUniformRowHeights(true);  // keeps big models cheap to lay out
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    setItemDelegate(new ListBoxDelegate(this));
    // Null stands for the list's own rows, so this shows m_rows and makes the first selection
    // connection.
    setModel(nullptr);
    // These two signals also fire when code expands or collapses a row; the row's expanded flag
    // tells the slots which case it is.
    connect(this, &QTreeView::expanded, this, &ListBox::onExpanded);
    connect(this, &QTreeView::collapsed, this, &ListBox::onCollapsed);
    connect(header(), &QHeaderView::sectionClicked, this, &ListBox::onHeaderClicked);
}

ListBox::~ListBox() = default;

void ListBox::setModel(QAbstractItemModel* model)
{
    m_outside = model;
    QTreeView::setModel(model ? model : m_rows);
    // The view makes a new selection model with each new model, so the Change connection has to be
    // made again, and after the call above.
    attachSelectionModel();
    applyColumnWidths();
}

bool ListBox::usesRowModel() const { return model() == m_rows; }

void ListBox::attachSelectionModel()
{
    if (QItemSelectionModel* selection = selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { emit Change(); });
}

void ListBox::requireRowModel(const char* operation) const
{
    if (!usesRowModel())
        throw UnsupportedOperationException(
            QStringLiteral("%1 changes the list's own rows; this list shows another model")
                .arg(QLatin1StringView(operation)));
}

// --- columns ---------------------------------------------------------------------

int ListBox::ColumnCount() const { return model() ? model()->columnCount() : 0; }

void ListBox::setColumnCount(int count)
{
    if (!usesRowModel())
        return;  // an outside model decides its own columns
    m_rows->setColumns(count);
    applyColumnWidths();
}

void ListBox::setColumnWidths(const QString& widths)
{
    m_columnWidths = widths;
    applyColumnWidths();
}

// Turns the width text into pixels in two passes: fixed and percentage columns first, then the
// star columns share what is left by weight. For "100,25%,*,2*" with 4 columns and 400 pixels, the
// fixed part is 100 + 100, the rest is 200, the shares are cut to 66 and 133, and the missing
// pixel goes to the last one: 100, 100, 66, 134.
QList<int> ListBox::columnPixelWidths(const QString& widths, int columns, int available)
{
    QList<int> result(std::max(columns, 0), 0);
    QList<double> stars(result.size(), 0.0);
    const QStringList entries = widths.trimmed().isEmpty() ? QStringList() : widths.split(u',');
    int fixed = 0;
    double starTotal = 0;
    for (int i = 0; i < result.size(); ++i) {
        const QString entry = i < entries.size() ? entries[i].trimmed() : QString();
        // A column with no entry, or an empty one, counts as a single star, so empty text gives
        // equal columns. Entries beyond the column count are ignored.
        if (entry.isEmpty() || entry.endsWith(u'*')) {
            bool ok = false;
            const double weight = entry.size() > 1 ? entry.chopped(1).toDouble(&ok) : 1.0;
            // A weight that is zero, negative or not a number falls back to 1, which also keeps
            // starTotal above 0 for the division below.
            stars[i] = entry.size() > 1 ? (ok && weight > 0 ? weight : 1.0) : 1.0;
            starTotal += stars[i];
        } else if (entry.endsWith(u'%')) {
            result[i] = std::max(0, static_cast<int>(entry.chopped(1).toDouble() * available / 100.0));
            fixed += result[i];
        } else {
            result[i] = std::max(0, entry.toInt());
            fixed += result[i];
        }
    }
    // When the fixed columns already fill the width, the star columns get 0 pixels rather than a
    // negative share.
    const int rest = std::max(0, available - fixed);
    int given = 0;
    int lastStar = -1;
    for (int i = 0; i < result.size(); ++i) {
        if (stars[i] > 0) {
            result[i] = static_cast<int>(rest * stars[i] / starTotal);
            given += result[i];
            lastStar = i;
        }
    }
    if (lastStar >= 0)
        result[lastStar] += rest - given;  // rounding goes to the last share
    return result;
}

void ListBox::applyColumnWidths()
{
    const int columns = ColumnCount();
    if (columns <= 0)
        return;
    const int available = viewport()->width();
    const QList<int> pixels = columnPixelWidths(m_columnWidths, columns, available);
    const QStringList entries = m_columnWidths.split(u',');
    for (int i = 0; i < columns; ++i) {
        // Only a written 0 hides a column; a share that comes out at 0 pixels stays a column.
        const bool hidden = i < entries.size() && entries[i].trimmed() == u"0";
        // Set for shown columns too, so that new text can bring back a column an earlier text had
        // hidden.
        setColumnHidden(i, hidden);
        if (!hidden)
            header()->resizeSection(i, pixels[i]);
    }
}

void ListBox::setHasHeading(bool on)
{
    m_hasHeading = on;
    setHeaderHidden(!on);
}

QString ListBox::Heading(int column) const
{
    if (usesRowModel())
        return m_rows->heading(column);
    return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void ListBox::setHeading(int column, const QString& text)
{
    if (usesRowModel())
        m_rows->setHeading(column, text);
    else
        model()->setHeaderData(column, Qt::Horizontal, text, Qt::DisplayRole);
}

ListBox::ColumnType ListBox::columnType(int column) const
{
    // The kinds live in the list's own row model, and are read and set there even while an outside
    // model is shown.
    switch (m_rows->columnKind(column)) {
    case ListBoxRowModel::ColumnKind::CheckBox:
        return ColumnType::CheckBox;
    case ListBoxRowModel::ColumnKind::Editable:
        return ColumnType::Editable;
    case ListBoxRowModel::ColumnKind::Default:
        break;
    }
    return ColumnType::Default;
}

void ListBox::setColumnType(int column, ColumnType type) { m_rows->setColumnKind(column, kindOf(type)); }

void ListBox::setColumnsResizable(bool on)
{
    m_columnsResizable = on;
    header()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// --- rows ------------------------------------------------------------------------

QModelIndex ListBox::indexForRow(int row, int column) const
{
    if (usesRowModel())
        return m_rows->indexForFlat(row, column);
    // Qt would answer a bad row with an invalid index that reads as empty data, so the range is
    // checked here and the caller gets an exception. For an outside model the row numbers cover
    // its top level.
    if (row < 0 || row >= model()->rowCount())
        throw OutOfBoundsException(QStringLiteral("List row %1 does not exist (the list has %2 rows)")
                                       .arg(row)
                                       .arg(model()->rowCount()));
    return model()->index(row, column);
}

int ListBox::rowForIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    if (usesRowModel())
        return m_rows->flatForIndex(index);
    // A child row in an outside model has no row number here. Callers take -1 as "no such row" and
    // raise no signal for it.
    return index.parent().isValid() ? -1 : index.row();
}

int ListBox::ListCount() const { return usesRowModel() ? m_rows->flatCount() : model()->rowCount(); }

void ListBox::AddRow(const QStringList& cells)
{
    requireRowModel("AddRow");
    // While ExpandRow is being emitted, m_expandingRow names the folder that is opening, so a
    // handler's new rows become its children without being told where to go. AddFolder() works the
    // same way.
    m_lastIndex = m_rows->appendRow(m_expandingRow, cells, false);
}

void ListBox::AddFolder(const QString& text)
{
    requireRowModel("AddFolder");
    // The folder flag follows m_hierarchical, so in a flat list this adds a plain row that cannot
    // be opened.
    m_lastIndex = m_rows->appendRow(m_expandingRow, {text}, m_hierarchical);
}

void ListBox::InsertRow(int row, const QString& text)
{
    requireRowModel("InsertRow");
    m_lastIndex = m_rows->insertRowAt(row, {text}, false);
}

void ListBox::InsertFolder(int row, const QString& text)
{
    requireRowModel("InsertFolder");
    m_lastIndex = m_rows->insertRowAt(row, {text}, m_hierarchical);
}

void ListBox::RemoveRow(int row)
{
    requireRowModel("RemoveRow");
    m_rows->removeFlatRow(row);
}

void ListBox::DeleteAllRows()
{
    requireRowModel("DeleteAllRows");
    // Asked before the rows go, since afterwards there is no selection left to find. An empty
    // selection means no Change is emitted here.
    const bool hadSelection = ListIndex() >= 0;
    m_rows->removeAll();
    m_lastIndex = -1;
    if (hadSelection)
        emit Change();
}

QString ListBox::Cell(int row, int column) const
{
    if (usesRowModel())
        return m_rows->cell(row, column);
    return indexForRow(row, column).data(Qt::DisplayRole).toString();
}

void ListBox::setCell(int row, int column, const QString& text)
{
    if (usesRowModel())
        m_rows->setCell(row, column, text);
    else
        model()->setData(indexForRow(row, column), text, Qt::EditRole);
}

bool ListBox::CellCheck(int row, int column) const
{
    // A partially checked cell counts as not ticked.
    if (usesRowModel())
        return m_rows->cellCheck(row, column) == Qt::Checked;
    return indexForRow(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void ListBox::setCellCheck(int row, int column, bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    if (usesRowModel())
        m_rows->setCellCheck(row, column, state);
    else
        model()->setData(indexForRow(row, column), state, Qt::CheckStateRole);
}

bool ListBox::CellBold(int row, int column) const
{
    if (usesRowModel())
        return m_rows->cellBold(row, column);
    return indexForRow(row, column).data(Qt::FontRole).value<QFont>().bold();
}

void ListBox::setCellBold(int row, int column, bool bold)
{
    requireRowModel("CellBold");
    m_rows->setCellBold(row, column, bold);
}

QVariant ListBox::RowTag(int row) const
{
    if (usesRowModel())
        return m_rows->rowTag(row);
    return indexForRow(row, 0).data(Qt::UserRole);
}

void ListBox::setRowTag(int row, const QVariant& tag)
{
    if (usesRowModel())
        m_rows->setRowTag(row, tag);
    else
        model()->setData(indexForRow(row, 0), tag, Qt::UserRole);
}

int ListBox::RowDepth(int row) const { return usesRowModel() ? m_rows->depth(row) : 0; }

bool ListBox::RowIsFolder(int row) const { return usesRowModel() && m_rows->isFolder(row); }

// --- hierarchy -----------------------------------------------------------------------

void ListBox::setHierarchical(bool on)
{
    m_hierarchical = on;
    setRootIsDecorated(on);
    setItemsExpandable(on);
}

bool ListBox::Expanded(int row) const
{
    if (usesRowModel())
        return m_rows->isExpanded(row);
    return isExpanded(indexForRow(row));
}

void ListBox::setExpanded(int row, bool expanded)
{
    if (!usesRowModel()) {
        // For an outside model this is purely a matter of the view: onExpanded() and onCollapsed()
        // return early, so ExpandRow and CollapseRow are not raised.
        QTreeView::setExpanded(indexForRow(row), expanded);
        return;
    }
    // Plain rows and rows already in the wanted state are left alone, so repeating a call does not
    // raise the event again.
    if (!m_rows->isFolder(row) || m_rows->isExpanded(row) == expanded)
        return;
    // The flag must change before the view does. Expanding or collapsing the view calls
    // onExpanded() or onCollapsed(), which see the flag already set to the new state and return,
    // so the holder gets one event and not two.
    m_rows->setExpandedFlag(row, expanded);
    if (expanded) {
        {
            // Puts the previous value back at the end of the block, also after an exception or
            // when a handler expands another row in turn.
            const QScopedValueRollback expanding(m_expandingRow, row);
            emit ExpandRow(row);
        }
        // The index is looked up after the handler has run, because a model index must not be kept
        // across the insertion of rows.
        QTreeView::setExpanded(m_rows->indexForFlat(row), true);
    } else {
        // The holder hears of the collapse before the children are removed. They are not kept for
        // later, so the next ExpandRow has to supply them again.
        emit CollapseRow(row);
        m_rows->removeChildren(row);
        QTreeView::setExpanded(m_rows->indexForFlat(row), false);
    }
}

void ListBox::onExpanded(const QModelIndex& index)
{
    // The user opened a folder: the view has already expanded it, so only the
    // holder's event and the flag remain.
    if (!usesRowModel())
        return;
    const int row = rowForIndex(index);
    // Ends here when setExpanded() caused the signal, as it has set the flag by then and raises
    // ExpandRow itself.
    if (row < 0 || m_rows->isExpanded(row))
        return;
    // Set before the event, so that a handler asking Expanded() gets true.
    m_rows->setExpandedFlag(row, true);
    const QScopedValueRollback expanding(m_expandingRow, row);
    emit ExpandRow(row);
}

void ListBox::onCollapsed(const QModelIndex& index)
{
    if (!usesRowModel())
        return;
    const int row = rowForIndex(index);
    if (row < 0 || !m_rows->isExpanded(row))
        return;
    m_rows->setExpandedFlag(row, false);
    emit CollapseRow(row);
    // Dropping the children makes the holder list them afresh at the next opening; FileLister
    // reads the folder from disk again then. Keeping them would show each item twice.
    m_rows->removeChildren(row);
}

// --- selection -------------------------------------------------------------------------

void ListBox::setSelectionType(SelectionKind kind)
{
    m_selectionKind = kind;
    setSelectionMode(kind == SelectionKind::Single ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
}

// Gives the lowest selected row, or -1 for none. Selection ranges come in no fixed row order, so
// all of them are searched: with rows 7 and 2 to 4 selected the answer is 2.
int ListBox::ListIndex() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return -1;
    int first = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        for (int i = range.top(); i <= range.bottom(); ++i) {
            const int row = rowForIndex(model()->index(i, 0, range.parent()));
            if (row >= 0 && (first < 0 || row < first))
                first = row;
        }
    }
    return first;
}

void ListBox::setListIndex(int row)
{
    if (row < 0) {
        selectionModel()->clearSelection();
        return;
    }
    // Moves the current row along with the selection, so the arrow keys go on from the row that
    // was set.
    selectionModel()->setCurrentIndex(indexForRow(row),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The selection model wants a row counted within its parent, which differs from the list's row
// number for children of an open folder; hence the way through the index.
bool ListBox::Selected(int row) const { return selectionModel()->isRowSelected(indexForRow(row).row(), indexForRow(row).parent()); }

void ListBox::setSelected(int row, bool selected)
{
    const QModelIndex index = indexForRow(row);
    // The selection model does not itself hold to the view's single mode, so selecting here would
    // add a second row. setListIndex() clears the others first.
    if (selected && m_selectionKind == SelectionKind::Single) {
        setListIndex(row);
        return;
    }
    selectionModel()->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
}

int ListBox::SelCount() const
{
    int count = 0;
    // Selection goes by whole rows, so a range's height is its number of rows: rows 2 to 4 and row
    // 7 give 3 + 1 = 4.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        count += range.height();
    return count;
}

void ListBox::ScrollToRow(int row) { scrollTo(indexForRow(row)); }

// --- sorting ----------------------------------------------------------------------------

void ListBox::setSortedColumn(int column)
{
    // Marks the column and its arrow but moves no rows; Sort() does that. A negative column hides
    // the arrow and makes Sort() do nothing.
    m_sortedColumn = column;
    header()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header()->setSortIndicator(column, ColumnSortDirection(column) < 0 ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder);
}

int ListBox::ColumnSortDirection(int column) const
{
    // A column whose direction was not set counts as ascending, and so does a stored 0.
    const int direction = m_sortDirections.value(column, 1);
    return direction < 0 ? -1 : 1;
}

void ListBox::setColumnSortDirection(int column, int direction)
{
    if (column < 0)
        return;
    // Fills the gap with ascending entries: setting column 3 on an empty list first makes four
    // entries of 1.
    while (m_sortDirections.size() <= column)
        m_sortDirections.append(1);
    m_sortDirections[column] = direction < 0 ? -1 : 1;
    // Draws the arrow again if it belongs to this column. The rows keep their order until Sort()
    // is called.
    if (column == m_sortedColumn)
        setSortedColumn(column);
}

void ListBox::onHeaderClicked(int section)
{
    // The first click on a column sorts it in the direction it had last; another click on the same
    // column turns it round. Three clicks on a fresh column give 1, -1, 1.
    if (section == m_sortedColumn)
        setColumnSortDirection(section, -ColumnSortDirection(section));
    setSortedColumn(section);
    Sort();
}

void ListBox::Sort()
{
    const int column = m_sortedColumn;
    if (column < 0)
        return;
    const int direction = ColumnSortDirection(column);
    if (!usesRowModel()) {
        model()->sort(column, direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    // Top-level rows alone are ordered. With an open folder at row 0 holding two children and a
    // file at row 3, flatRows is {0, 3} and order starts as {0, 1}: order holds positions in
    // flatRows, while cells and CompareRows need the row numbers.
    const std::vector<int> flatRows = m_rows->topLevelFlatRows();
    std::vector<int> order(flatRows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto compare = [&](int a, int b) {
        const int row1 = flatRows[static_cast<size_t>(a)];
        const int row2 = flatRows[static_cast<size_t>(b)];
        int result = 0;
        // The text comparison steps in when there is no handler, when it declines by returning
        // false, and when it throws. It overwrites whatever the handler left in result.
        if (!CompareRows || !ask([&] { return CompareRows(row1, row2, column, result); }))
            result = QString::compare(m_rows->cell(row1, column), m_rows->cell(row2, column), Qt::CaseInsensitive);
        // Both directions use a strict comparison, as std::stable_sort requires, so equal rows
        // keep their present order whether sorting up or down.
        return direction < 0 ? result > 0 : result < 0;
    };
    std::stable_sort(order.begin(), order.end(), compare);
    m_rows->reorderTopLevel(order);
}

void ListBox::EditCell(int row, int column)
{
    const QModelIndex index = indexForRow(row, column);
    // Must come before edit(), because the view asks the model whether the cell may be edited.
    // closeEditor() withdraws the permission, so it holds for this one edit.
    if (usesRowModel())
        m_rows->setEditableOnce(row, column);
    setCurrentIndex(index);
    edit(index);
}

void ListBox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Copied and cleared before the base call, since closing with a hint such as "edit the next
    // item" can open another editor inside it, and edit() then stores the new cell in m_editing.
    // Clearing afterwards would lose that cell.
    const QPersistentModelIndex edited = m_editing;
    m_editing = QPersistentModelIndex();
    QTreeView::closeEditor(editor, hint);
    m_rows->clearEditableOnce();
    // A persistent index follows its cell when rows move and turns invalid when the row is
    // removed; in that case no CellLostFocus is sent.
    if (edited.isValid()) {
        const int row = rowForIndex(edited);
        if (row >= 0)
            emit CellLostFocus(row, edited.column());
    }
}

bool ListBox::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTreeView::edit(index, trigger, event);
    // The base call also returns true when the delegate merely handled the event, as with a click
    // on a check box, so the state tells whether an editor really opened.
    if (opened && state() == QAbstractItemView::EditingState)
        m_editing = index;
    return opened;
}

void ListBox::cellEditedByUser(const QModelIndex& index)
{
    const int row = rowForIndex(index);
    if (row >= 0)
        emit CellAction(row, index.column());
}

// --- events ------------------------------------------------------------------------------

QString ListBox::keyText(const QKeyEvent& event)
{
    // Arrow keys and the like carry no text in Qt, so each gets one control character here; Left
    // becomes character 28. Return (13) and the keypad's Enter (3) stay distinct. Other keys give
    // their own text, which is empty for a bare Shift.
    switch (event.key()) {
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Return:
        return QString(QChar(13));
    case Qt::Key_Enter:
        return QString(QChar(3));
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Delete:
        return QString(QChar(127));
    case Qt::Key_Tab:
        return QString(QChar(9));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Home:
        return QString(QChar(1));
    case Qt::Key_End:
        return QString(QChar(4));
    case Qt::Key_PageUp:
        return QString(QChar(11));
    case Qt::Key_PageDown:
        return QString(QChar(12));
    default:
        return event.text();
    }
}

bool ListBox::keyDownEvent(const QString&) { return false; }

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const QString key = keyText(*event);
    if (!key.isEmpty()) {
        // keyDownEvent() is asked first and the KeyDown handler after it; the first to say true
        // ends the matter. Otherwise the tree view does its usual navigation and editing.
        if (keyDownEvent(key) || (KeyDown && ask([&] { return KeyDown(key); }))) {
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Noted before the click handler runs: a handled click may still start a drag.
    m_dragRow = m_rowsDraggable && event->button() == Qt::LeftButton && index.isValid() ? rowForIndex(index) : -1;
    m_dragStart = pos;
    if (CellClick && index.isValid()) {
        const int row = rowForIndex(index);
        const QRect cell = visualRect(index);
        // The handler gets the position within the cell: a press at x 530 in a cell starting at
        // 520 arrives as 10. If it returns true the view does not see the press, so nothing is
        // selected or edited.
        if (row >= 0 && ask([&] { return CellClick(row, index.column(), pos.x() - cell.x(), pos.y() - cell.y()); })) {
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = m_dragRow;
        // Cleared before exec(), which runs until the drop and may swallow the button's release. A
        // row left here would start a second drag at the next move.
        m_dragRow = -1;
        auto* drag = new QDrag(this);
        drag->setMimeData(rowDragData(row));
        // The result is not needed: a drop on this list has already moved the row in dropEvent()
        // by the time exec() returns.
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragRow = -1;
    QTreeView::mouseReleaseEvent(event);
}

// --- reordering by dragging ------------------------------------------------------------

void ListBox::setRowsDraggable(bool on)
{
    m_rowsDraggable = on;
    // Switching dragging off leaves drops switched on; ownDraggedRow() then returns -1 and the
    // view decides about them.
    if (on)
        setAcceptDrops(true);
}

QMimeData* ListBox::rowDragData(int row) const
{
    auto* data = new QMimeData;
    // Written as the list's address, a space and the row, for example "94210 3". The address is
    // compared as a number on the way back and is not used as a pointer.
    data->setData(rowDragMimeType(), QByteArray::number(quintptr(this)) + ' ' + QByteArray::number(row));
    return data;
}

int ListBox::ownDraggedRow(const QMimeData* data) const
{
    // Gives the row if the data came from this very list, else -1. Rows dragged from another list,
    // malformed data and an outside model all end up as -1, which sends the event on to the tree
    // view.
    if (!m_rowsDraggable || !usesRowModel() || !data || !data->hasFormat(rowDragMimeType()))
        return -1;
    const QList<QByteArray> parts = data->data(rowDragMimeType()).split(' ');
    bool sameList = false;
    bool ok = false;
    if (parts.size() == 2)
        sameList = parts[0].toULongLong(&ok) == quintptr(this) && ok;
    const int row = sameList ? parts[1].toInt(&ok) : -1;
    // The count is checked again because rows may have gone since the drag began.
    return ok && row >= 0 && row < ListCount() ? row : -1;
}

// Gives the row to insert before, from 0 to ListCount(). If row 3 covers y 60 to 79, a drop at 62
// gives 3 and one at 75 gives 4; below the last row it is the end.
int ListBox::dropPosition(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return ListCount();
    const int row = rowForIndex(index);
    return pos.y() < visualRect(index).center().y() ? row : row + 1;
}

void ListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (ownDraggedRow(event->mimeData()) < 0) {
        QTreeView::dragEnterEvent(event);
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (ownDraggedRow(event->mimeData()) < 0) {
        QTreeView::dragMoveEvent(event);
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ListBox::dropEvent(QDropEvent* event)
{
    const int row = ownDraggedRow(event->mimeData());
    if (row < 0) {
        QTreeView::dropEvent(event);
        return;
    }
    MoveRow(row, dropPosition(event->position().toPoint()));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ListBox::MoveRow(int row, int before)
{
    requireRowModel("MoveRow");
    const int count = ListCount();
    // In a hierarchical list the row numbers include the children of open folders and do not match
    // top-level positions, so nothing is moved there.
    if (m_hierarchical || row < 0 || row >= count)
        return;
    before = std::clamp(before, 0, count);
    // Taking the row out shifts later rows up by one. With 5 rows, moving row 1 before row 4 gives
    // target 3 and the order 0, 2, 3, 1, 4. Dropping a row just before or after itself gives its
    // own place and changes nothing.
    const int target = before > row ? before - 1 : before;
    if (target == row)
        return;
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + row);
    order.insert(order.begin() + target, row);
    m_rows->reorderTopLevel(order);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view goes first, so a DoubleClick handler finds the selection up to date. The signal
    // also comes for a double-click on the empty area, where no row need be selected.
    QTreeView::mouseDoubleClickEvent(event);
    emit DoubleClick();
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Percentages and stars depend on the width. Widths the user has dragged are replaced by those
    // of the text here.
    applyColumnWidths();
}

void ListBox::enterEvent(QEnterEvent* event)
{
    QTreeView::enterEvent(event);
    emit MouseEnter();
}

void ListBox::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    emit MouseExit();
}

} // namespace wg
