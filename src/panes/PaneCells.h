#pragma once

#include <QString>
#include <QtGlobal>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace wg {

// What the binding engine of a row form needs of its pane: the loading flag,
// the cells of the row on display and the writes into it. A row-form pane
// answers these from its table and window; tests answer them from a table.
class PaneCells {
public:
    virtual ~PaneCells() = default;

    // The pane's loading flag; the engine sets it while it fills the controls.
    [[nodiscard]] virtual bool& loadingFlag() = 0;
    // The cell of the row on display, "****" read as empty; "" for a column
    // the table lacks or a row outside it.
    [[nodiscard]] virtual QString cell(const QString& column) const = 0;
    // The row's label cell (column 0), "****" read as empty.
    [[nodiscard]] virtual QString rowLabel() const = 0;
    // Whether an edit of `column` would reach the table.
    [[nodiscard]] virtual bool hasColumn(const QString& column) const = 0;

    virtual void writeText(const QString& column, const QString& value) = 0;
    // A flag column: "1" ticked, "0" cleared, a blank cell kept blank.
    virtual void writeFlag(const QString& column, bool value) = 0;
    // Shows the row on display again in the window's grid.
    virtual void refreshGridRow() = 0;
    // Converts the talk-table reference of `field` to its custom or plain form.
    virtual void toggleTalkTable(QLineEdit* field, bool custom) = 0;
    // Sets the custom box and the preview from the reference in `field`.
    virtual void updateTalkTable(QLineEdit* field, QCheckBox* box, QLabel* preview) = 0;
    // The cell of any row of the table, "****" read as empty when asked; ""
    // for a row or column the table lacks.
    [[nodiscard]] virtual QString cellOfRow(qint32 row, const QString& column, bool starsAsEmpty) const
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
        Q_UNUSED(starsAsEmpty);
        return {};
    }
    // Asks the window to show another row of the table in this pane.
    virtual void showRow(qint32 row) { Q_UNUSED(row); }
};

} // namespace wg
