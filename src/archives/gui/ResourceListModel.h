#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace wg {

// The resource list of the archive and KEY windows: one row per resource with
// the columns "Filename", "Type", "Size" and a hidden column holding the size
// in bytes as decimal text; the row tag (Qt::UserRole of column 0) is the
// resource key "resref.ext".
//
// Rows hold their texts and size, so the view never asks the archive again
// while it paints or sorts. A key -> row map (letter case ignored) answers row
// lookups without scanning; it is rebuilt lazily after rows move.
class ResourceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString key;
        QString resref;
        QString type;
        qint64 size = 0;
        bool bifMissing = false;  ///< a KEY's resource whose BIF cannot be read: no size at all
    };

    explicit ResourceListModel(QObject* parent = nullptr);

    // Replaces every row at once.
    void setRows(std::vector<Row> rows);
    void clear() { setRows({}); }
    // Appends a row and gives its index.
    int appendRow(Row row);
    void setRow(int index, Row row);
    [[nodiscard]] const Row& row(int index) const { return m_rows[size_t(index)]; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    // The row whose key equals `key` (letter case ignored), or -1.
    [[nodiscard]] int rowOfKey(const QString& key) const;
    // Removes the rows (any order, repeats allowed) in one change of the view.
    void removeRowList(std::vector<int> rows);

    // Size orders by byte count, equal sizes keeping their order; the other
    // columns by their text, letter case ignored. The sort is stable.
    void sort(int column, Qt::SortOrder order) override;

    [[nodiscard]] static QString sizeText(qint64 size);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The window's drag and drop: the data of a drag of the selected rows, and
    // what a drop of files does. Unset: no drag, no drop.
    std::function<QMimeData*()> dragData;
    std::function<void(const QMimeData&)> dropped;

private:
    [[nodiscard]] static QString fold(const QString& key) { return key.toLower(); }
    void ensureMap() const;

    std::vector<Row> m_rows;
    mutable QHash<QString, int> m_keyRows;
    mutable bool m_mapValid = true;
};

} // namespace wg
