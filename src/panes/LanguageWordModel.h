#pragma once

#include <QAbstractTableModel>

namespace wg {

class LanguageTable;

// The word list of a language table as a two-column grid ("Original",
// "Translation") over the table's word rows; no cell is copied. Cells are
// editable, but the list opens an editor only where its holder asks. An edit
// changes the row's cells only; filing the row in the dictionary is the
// holder's (LanguageTable::storeRow). The row's stored key is Qt::UserRole of
// column 0.
//
// The table outlives the model.
class LanguageWordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LanguageWordModel(LanguageTable& table, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The table's rows were replaced as a whole.
    void reload();
    // Inserts a row holding `source` at `at`; returns its index.
    int insertWord(int at, const QString& source);
    void removeWord(int row);

private:
    LanguageTable& m_table;
};

} // namespace wg
