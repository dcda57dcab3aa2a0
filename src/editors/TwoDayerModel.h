#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>

namespace wg {

class TwoDayer;

// The 2DA window's grid model: a view over the window's table that copies no
// cell. Grid row r is table row r and grid column c table column c. The only
// per-cell state it keeps is the comparison view's: a cell's shown text while
// it differs from the reference, and its bold mark.
//
// The table is not owned; the window that owns both resets the model before it
// replaces or drops the table.
class TwoDayerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TwoDayerModel(QObject* parent = nullptr);

    // Shows `table` with `columns` grid columns and one grid row per table row;
    // forgets every comparison mark and heading.
    void reset(TwoDayer* table, int columns);
    [[nodiscard]] TwoDayer* table() const { return m_table; }

    void setHeading(int column, const QString& text);
    // Appends one grid row (shown empty while the table has no such row).
    void appendRow();
    // Grows the grid to at least that many rows and columns.
    void growTo(int rows, int columns);
    // The cell's shown text changes to the table's again, or to `marked` in bold.
    void setPlain(int row, int column);
    void setMarked(int row, int column, const QString& text);
    // Marks many cells at once (the comparison view), with one reset of the view.
    void setAllMarked(QHash<qint64, QString> marks);
    [[nodiscard]] static qint64 key(int row, int column) { return (qint64(row) << 32) | quint32(column); }
    [[nodiscard]] bool isBold(int row, int column) const;
    // Tells the view that the cells of a row changed.
    void rowChanged(int row);
    // Whether cells past column 0 may be edited in place.
    void setEditable(bool on) { m_editable = on; }

    // Whether a row label differs from its row's number, so that it shows in
    // red: the number the text starts with must be `row`; a label in
    // comparison form ("8 -> 7") matches when either side does.
    [[nodiscard]] static bool rowNumberMismatch(const QString& text, int row);

    // Called with the edited text when an in-place edit ends.
    std::function<void(int row, int column, const QString& text)> cellCommitted;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    TwoDayer* m_table = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    bool m_editable = true;
    QStringList m_headings;
    QHash<qint64, QString> m_marked;  ///< comparison text of the bold cells
};

} // namespace wg
