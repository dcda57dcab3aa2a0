#pragma once

#include <QPointer>
#include <QStringList>
#include <QTreeView>
#include <QVariant>

class QMimeData;

#include <functional>

namespace wg {

class ListBoxRowModel;

// The program's list box: a view over a Qt item model. Small lists keep their
// rows in the built-in row model (ListBoxRowModel) and fill it through AddRow,
// Cell and friends; a window with a big grid hands the list a model over its
// own document object with setModel, and the list then never copies a cell.
//
// Rows are counted in display order from 0 (a folder's children follow it
// while it is expanded); -1 means "no row". With an outside model the rows are
// that model's top-level rows.
//
// Column widths come as one text, an entry per column separated by commas: a
// number of pixels, "*" for a share of the width left over (missing entries
// count as "*"), or 0 for a hidden column: "520,40,0,0".
//
// Events. Those that answer something are handler members the holder sets
// (CompareRows, CellClick, KeyDown); the others are signals (Change,
// CellAction, ExpandRow, CollapseRow, DoubleClick, MouseEnter, MouseExit). An
// exception thrown by a handler goes to the error sink, and the event then
// counts as not handled.
class ListBox : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(int columnCount READ ColumnCount WRITE setColumnCount)
    Q_PROPERTY(QString columnWidths READ ColumnWidths WRITE setColumnWidths)
    Q_PROPERTY(bool hasHeading READ HasHeading WRITE setHasHeading)
    Q_PROPERTY(bool hierarchical READ Hierarchical WRITE setHierarchical)
    Q_PROPERTY(bool columnsResizable READ ColumnsResizable WRITE setColumnsResizable)
public:
    enum class ColumnType { Default, CheckBox, Editable };
    enum class SelectionKind { Single, Multiple };

    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    // --- model ----------------------------------------------------------------
    // Shows an outside model instead of the built-in rows (nullptr goes back to
    // them). The model is not owned and must outlive its use here.
    void setModel(QAbstractItemModel* model) override;
    [[nodiscard]] ListBoxRowModel& rowModel() { return *m_rows; }
    [[nodiscard]] bool usesRowModel() const;

    // --- columns ----------------------------------------------------------------
    [[nodiscard]] int ColumnCount() const;
    void setColumnCount(int count);
    [[nodiscard]] QString ColumnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QString& widths);
    // The pixel widths the width text gives for a list `available` pixels wide.
    [[nodiscard]] static QList<int> columnPixelWidths(const QString& widths, int columns, int available);
    [[nodiscard]] bool HasHeading() const { return m_hasHeading; }
    void setHasHeading(bool on);
    [[nodiscard]] QString Heading(int column) const;
    void setHeading(int column, const QString& text);
    // Kinds of the built-in rows' columns; an outside model says it through its item flags.
    [[nodiscard]] ColumnType columnType(int column) const;
    void setColumnType(int column, ColumnType type);
    [[nodiscard]] bool ColumnsResizable() const { return m_columnsResizable; }
    void setColumnsResizable(bool on);

    // --- rows (built-in rows only, unless noted) ---------------------------------
    [[nodiscard]] int ListCount() const;  ///< any model
    [[nodiscard]] int LastIndex() const { return m_lastIndex; }
    void AddRow(const QStringList& cells);
    void AddRow(const QString& text) { AddRow(QStringList{text}); }
    void AddFolder(const QString& text);
    void InsertRow(int row, const QString& text);
    void InsertFolder(int row, const QString& text);
    void RemoveRow(int row);
    void DeleteAllRows();
    [[nodiscard]] QString Cell(int row, int column) const;  ///< any model
    void setCell(int row, int column, const QString& text);
    [[nodiscard]] bool CellCheck(int row, int column) const;  ///< any model
    void setCellCheck(int row, int column, bool checked);
    [[nodiscard]] bool CellBold(int row, int column) const;
    void setCellBold(int row, int column, bool bold);
    [[nodiscard]] QVariant RowTag(int row) const;  ///< any model: Qt::UserRole of column 0
    void setRowTag(int row, const QVariant& tag);
    [[nodiscard]] int RowDepth(int row) const;
    [[nodiscard]] bool RowIsFolder(int row) const;

    // --- hierarchy ------------------------------------------------------------------
    [[nodiscard]] bool Hierarchical() const { return m_hierarchical; }
    void setHierarchical(bool on);
    [[nodiscard]] bool Expanded(int row) const;
    // Expanding raises ExpandRow, whose handler adds the children; collapsing
    // raises CollapseRow and then drops them.
    void setExpanded(int row, bool expanded);

    // --- selection ------------------------------------------------------------------
    [[nodiscard]] SelectionKind SelectionType() const { return m_selectionKind; }
    void setSelectionType(SelectionKind kind);
    // The first selected row, -1 when none; setting -1 clears the selection.
    [[nodiscard]] int ListIndex() const;
    void setListIndex(int row);
    [[nodiscard]] bool Selected(int row) const;
    void setSelected(int row, bool selected);
    [[nodiscard]] int SelCount() const;
    void ScrollToRow(int row);

    // --- sorting ---------------------------------------------------------------------
    // Column sorted by, -1 for none; 1 ascending, -1 descending.
    [[nodiscard]] int SortedColumn() const { return m_sortedColumn; }
    void setSortedColumn(int column);
    [[nodiscard]] int ColumnSortDirection(int column) const;
    void setColumnSortDirection(int column, int direction);
    // Sorts the built-in rows by the sorted column, asking CompareRows first
    // for each pair; an outside model is asked to sort itself.
    void Sort();

    // Opens the editor of one cell, also in a column that is not editable.
    void EditCell(int row, int column);
    using QTreeView::edit;

    // --- reordering by dragging (built-in rows of a flat list) -----------------------------
    // When on, the user drags a row to another place in the same list; drops
    // from anywhere else are handled as before.
    [[nodiscard]] bool RowsDraggable() const { return m_rowsDraggable; }
    void setRowsDraggable(bool on);
    // Moves a row so that it lands before the row now at `before` (ListCount()
    // or more: to the end). Selection and check marks travel with the row.
    void MoveRow(int row, int before);
    // The drag data a row drag carries: this list's identity and the row.
    [[nodiscard]] QMimeData* rowDragData(int row) const;
    [[nodiscard]] static QString rowDragMimeType() { return QStringLiteral("application/x-wyrmgate-listbox-row"); }

    // --- handlers ---------------------------------------------------------------------
    // Rows are the positions before sorting; set `result` to -1, 0 or 1 and
    // return true, or return false for the default text order (letter case ignored).
    std::function<bool(int row1, int row2, int column, int& result)> CompareRows;
    // x and y count from the cell's top-left corner; true: handled, no selection change.
    std::function<bool(int row, int column, int x, int y)> CellClick;
    // The key as the framework gives it: the arrows are characters 28 to 31,
    // return 13, enter 3, delete 127, backspace 8, tab 9, escape 27.
    std::function<bool(const QString& key)> KeyDown;

    // The framework's text of a key event (see KeyDown).
    [[nodiscard]] static QString keyText(const QKeyEvent& event);

signals:
    void Change();
    void CellAction(int row, int column);
    void ExpandRow(int row);
    void CollapseRow(int row);
    void DoubleClick();
    void MouseEnter();
    void MouseExit();
    // A cell's in-place editor closed (its text, if committed, is in the model).
    void CellLostFocus(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

    // Runs before the holder's KeyDown: true consumes the key (subclasses).
    virtual bool keyDownEvent(const QString& key);

    [[nodiscard]] QModelIndex indexForRow(int row, int column = 0) const;
    [[nodiscard]] int rowForIndex(const QModelIndex& index) const;

private:
    friend class ListBoxDelegate;
    void cellEditedByUser(const QModelIndex& index);
    void applyColumnWidths();
    void attachSelectionModel();
    void onExpanded(const QModelIndex& index);
    void onCollapsed(const QModelIndex& index);
    void onHeaderClicked(int section);
    void requireRowModel(const char* operation) const;
    // The row a drag carries when it comes from this very list, else -1.
    [[nodiscard]] int ownDraggedRow(const QMimeData* data) const;
    // Where a drop at `pos` puts a row: before the row it lands on.
    [[nodiscard]] int dropPosition(const QPoint& pos) const;

    ListBoxRowModel* m_rows;  // owned through QObject parent
    QPointer<QAbstractItemModel> m_outside;
    QString m_columnWidths;
    bool m_hasHeading = false;
    bool m_hierarchical = false;
    bool m_columnsResizable = true;
    bool m_inExpand = false;
    int m_expandingRow = -1;  // rows added while ExpandRow runs become its children
    int m_lastIndex = -1;
    QPersistentModelIndex m_editing;  // the cell whose editor is open
    int m_sortedColumn = -1;
    QList<int> m_sortDirections;
    SelectionKind m_selectionKind = SelectionKind::Single;
    bool m_rowsDraggable = false;
    int m_dragRow = -1;  // row pressed while rows are draggable
    QPoint m_dragStart;
};

} // namespace wg
