#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace wg {

// The resource list of the archive and KEY windows: one row per resource with
// the columns "Filename", "Type", "Size" and a hidden column holding the size
// in bytes as decimal text; the row tag (Qt::UserRole of column 0) is the
// resource key "resref.ext".
//
// Rows come from two places. An archive's rows hold their texts and size, so
// the view never asks the archive again while it paints or sorts. A large
// index shows its rows in place from a RowSource (the KEY window's key table):
// such a row costs the list one number, and its texts are made only when the
// view asks for them. Rows set or appended later hold their own texts. Lookups
// by key (letter case ignored) go to the source's own index and to a key -> row
// map of the held rows, built when first asked for and again after rows move.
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

    // Rows shown in place: numbered from 0, each number keeping its row for
    // as long as the source is shown; the count is asked for once, when the
    // source is set. Read from the GUI thread only.
    class RowSource {
    public:
        virtual ~RowSource() = default;
        [[nodiscard]] virtual int count() const = 0;
        [[nodiscard]] virtual QString key(int index) const = 0;
        [[nodiscard]] virtual QString resref(int index) const = 0;
        [[nodiscard]] virtual QString type(int index) const = 0;
        // The size in bytes; -1 when there is none to give (a KEY's resource
        // whose BIF cannot be read).
        [[nodiscard]] virtual qint64 size(int index) const = 0;
        // The number of the row of a key (letter case ignored), or -1.
        [[nodiscard]] virtual int indexOfKey(const QString& key) const = 0;
    };

    explicit ResourceListModel(QObject* parent = nullptr);

    // Replaces every row at once.
    void setRows(std::vector<Row> rows);
    // Shows every row of `source` in its order, replacing every row.
    void setSource(std::shared_ptr<const RowSource> source);
    void clear() { setRows({}); }
    // Appends a row and gives its index.
    int appendRow(Row row);
    void setRow(int index, Row row);
    [[nodiscard]] Row row(int index) const;
    // The key of a row, without the rest of it.
    [[nodiscard]] QString keyAt(int index) const;
    // The source's number of a row shown in place, or -1 for a held row.
    [[nodiscard]] int sourceIndex(int index) const;
    [[nodiscard]] int count() const { return m_inOrder ? baseCount() : int(m_refs.size()); }
    // The row whose key equals `key` (letter case ignored), or -1.
    [[nodiscard]] int rowOfKey(const QString& key) const;
    // Removes the rows (any order, repeats allowed) in one change of the view.
    void removeRowList(std::vector<int> rows);

    // Size orders by byte count, equal sizes keeping their order; the other
    // columns by their text, letter case ignored. The sort is stable.
    void sort(int column, Qt::SortOrder order) override;

    [[nodiscard]] static QString sizeText(qint64 size);

    // A flat table's index: the bounds are checked here, without the two
    // virtual counts the base class asks for on every cell a view paints.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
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
    static constexpr int kColumns = 4;  ///< name, type, size text, size in bytes
    [[nodiscard]] static QString fold(const QString& key) { return key.toLower(); }
    // A row is a number: >= 0 a row of the source, < 0 the held row -(n + 1).
    [[nodiscard]] int baseCount() const { return m_source ? m_sourceCount : int(m_held.size()); }
    [[nodiscard]] int refAt(int index) const
    {
        if (!m_inOrder)
            return m_refs[size_t(index)];
        return m_source ? index : -(index + 1);
    }
    // Turns the rows in order into a list of numbers, before rows move.
    void spellOut();
    void rowsMoved();
    void ensureMap() const;
    [[nodiscard]] qint64 sizeOf(int ref) const;
    [[nodiscard]] QString resrefOf(int ref) const;
    [[nodiscard]] QString typeOf(int ref) const;

    // sizeText of a size, kept for the sizes shown last: a list of a hundred
    // thousand rows shows few distinct sizes, and a kept text is shared, not
    // made again. Slots by size; made when first needed.
    [[nodiscard]] QString sizeTextKept(qint64 size) const;
    // The text a cell shows, of the row at `ref` (a source row, or a held one below 0).
    [[nodiscard]] QString cellText(int ref, int column) const;
    struct KeptSizeText {
        qint64 size = -1;
        QString text;
    };
    static constexpr size_t kKeptSizeTexts = 2048;
    mutable std::vector<KeptSizeText> m_sizeTexts;

    std::shared_ptr<const RowSource> m_source;
    int m_sourceCount = 0;  ///< the source's count, asked for when it was set
    std::vector<Row> m_held;
    bool m_inOrder = true;     ///< rows are the source's (or the held rows) in order, m_refs unused
    std::vector<int> m_refs;   ///< the rows by number, once they have moved
    mutable QHash<QString, int> m_keyRows;   ///< folded key -> row, held rows only
    mutable std::vector<int> m_rowOfSource;  ///< source number -> row or -1, once rows moved
    mutable bool m_mapValid = false;
};

} // namespace wg
