#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace wg {

// The built-in row model of ListBox, for the small lists that keep their rows
// in the control itself (module lists, file lists, server lists). Rows hold
// their texts, check states, bold flags and a tag; folder rows can be
// expanded, and their children exist only while they are expanded, as in the
// framework's hierarchical list: collapsing drops them and the next expand
// lists them anew.
//
// Rows are addressed by their position in display order ("flat" rows: a
// folder's children follow it while it is expanded), which is how the list's
// callers count. Big grids do not use this model: they hand ListBox a model
// over their own document object.
class ListBoxRowModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class ColumnKind { Default, CheckBox, Editable };

    explicit ListBoxRowModel(QObject* parent = nullptr);
    ~ListBoxRowModel() override;

    // --- structure --------------------------------------------------------
    [[nodiscard]] int columns() const { return m_columnCount; }
    void setColumns(int count);
    [[nodiscard]] int flatCount() const;
    // Appends a row under `parentFlat` (-1: at the top level) and returns its flat row.
    int appendRow(int parentFlat, const QStringList& cells, bool folder);
    // Inserts a top-level row before the top-level row that holds flat row `beforeFlat`,
    // or a child before that row when it is a child.
    int insertRowAt(int beforeFlat, const QStringList& cells, bool folder);
    void removeFlatRow(int flat);
    void removeAll();
    // Drops the children of a folder row (after a collapse).
    void removeChildren(int flat);

    [[nodiscard]] int depth(int flat) const;
    [[nodiscard]] bool isFolder(int flat) const;
    [[nodiscard]] bool isExpanded(int flat) const;
    void setExpandedFlag(int flat, bool expanded);

    // --- cells ------------------------------------------------------------
    [[nodiscard]] QString cell(int flat, int column) const;
    void setCell(int flat, int column, const QString& text);
    [[nodiscard]] Qt::CheckState cellCheck(int flat, int column) const;
    void setCellCheck(int flat, int column, Qt::CheckState state);
    [[nodiscard]] bool cellBold(int flat, int column) const;
    void setCellBold(int flat, int column, bool bold);
    [[nodiscard]] QVariant rowTag(int flat) const;
    void setRowTag(int flat, const QVariant& tag);

    [[nodiscard]] ColumnKind columnKind(int column) const;
    void setColumnKind(int column, ColumnKind kind);
    // Marks one cell editable for one edit (the list's EditCell).
    void setEditableOnce(int flat, int column);
    void clearEditableOnce();

    [[nodiscard]] QString heading(int column) const;
    void setHeading(int column, const QString& text);

    // --- mapping ----------------------------------------------------------
    [[nodiscard]] QModelIndex indexForFlat(int flat, int column = 0) const;
    [[nodiscard]] int flatForIndex(const QModelIndex& index) const;

    // Reorders the top-level rows: order[i] is the old top-level position of
    // the row that goes to position i. Children move with their folder.
    void reorderTopLevel(const std::vector<int>& order);
    // Old flat row of each top-level row, in top-level order.
    [[nodiscard]] std::vector<int> topLevelFlatRows() const;

    // --- QAbstractItemModel ---------------------------------------------------
    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Cell {
        QString text;
        Qt::CheckState check = Qt::Unchecked;
        bool bold = false;
    };
    struct Row {
        std::vector<Cell> cells;
        QVariant tag;
        bool folder = false;
        bool expanded = false;
        int position = 0;  ///< index among its siblings, kept current by every change
        Row* parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
    };

    [[nodiscard]] Row* rowAt(int flat) const;
    [[nodiscard]] int positionInParent(const Row* row) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Row>>& siblings(const Row* parent) const;
    [[nodiscard]] std::vector<std::unique_ptr<Row>>& siblings(Row* parent);
    [[nodiscard]] QModelIndex indexOf(const Row* row, int column) const;
    Cell& cellRef(int flat, int column);
    void invalidate() const { m_flatValid = false; }
    void rebuildFlat() const;
    [[nodiscard]] static int subtreeSize(const Row* row);
    static void renumber(std::vector<std::unique_ptr<Row>>& list, size_t from = 0);
    void emitCellChanged(int flat, int column, const QList<int>& roles);

    int m_columnCount = 1;
    std::vector<std::unique_ptr<Row>> m_rows;
    std::vector<ColumnKind> m_kinds;
    QStringList m_headings;
    int m_childRows = 0;  // rows below the top level; while 0, a top-level row's flat row is its position
    Row* m_editableRow = nullptr;
    int m_editableColumn = -1;

    mutable std::vector<Row*> m_flat;
    mutable bool m_flatValid = true;
};

} // namespace wg
