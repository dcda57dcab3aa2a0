#pragma once

#include "filesystem/FolderComparison.h"

#include <QAbstractTableModel>
#include <QList>

namespace wg {

// The folder compare list's rows as a table model: eight text columns
// ("Line", "Status", "SubFolder", "FileName", "Older Folder", "Newer Folder",
// "Differences", "Type"). A whole comparison's rows arrive at once, so a
// report of tens of thousands of lines shows in one reset.
class CompareRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CompareRowModel(QObject* parent = nullptr);

    // Shows the headings only once a comparison has listed (possibly no rows).
    void setRows(QList<CompareRow> rows, bool headed);
    void clear();
    [[nodiscard]] const QList<CompareRow>& rows() const { return m_rows; }
    [[nodiscard]] bool headed() const { return m_headed; }
    // The cell text of a row and column; empty outside the table.
    [[nodiscard]] QString cell(int row, int column) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CompareRow> m_rows;
    bool m_headed = false;
};

} // namespace wg
