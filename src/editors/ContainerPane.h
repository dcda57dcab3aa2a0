#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace wg {

class TwoDayer;
class WindDoc2DA;

// The base of every row-form pane: a panel that shows one row of the table
// open in a 2DA window and writes each edit of its controls straight into that
// row. The window creates the pane of its table on first need, binds it to
// itself and to its table (SetBase2da), embeds it beside the grid and asks it
// to load a row (LoadDataRows) or to show the edited row again in the grid
// (SaveDataRows).
//
// A derived pane overrides only LoadDataRows. Its control handlers do nothing
// while bLoading is true and otherwise call Save2daValue, ToggleTLKCheckBox,
// UpdateCustomTLKFields or FlagDocumentDirty.
//
// The pane borrows the table and the window; it never frees either.
class ContainerPane : public QWidget {
    Q_OBJECT
public:
    explicit ContainerPane(QWidget* parent = nullptr);
    ~ContainerPane() override;

    // Fills the pane from row `row`; the base fills nothing.
    virtual void LoadDataRows(qint32 row);
    // Shows the current row again in the window's grid (every edit is already in
    // the table); nothing before a row was loaded.
    virtual void SaveDataRows();
    virtual void SetBase2da(TwoDayer* table, WindDoc2DA* window);
    virtual void FlagDocumentDirty();
    // Writes `value` into column `column` of the current row, "****" for the
    // empty text; marks the document edited when the text changed, letter case
    // counted. A column the table lacks (and that is not a column number) is
    // written nowhere and marks nothing.
    virtual void Save2daValue(const QString& column, const QString& value);
    // A flag column: "1" or "0"; a blank cell stays blank when cleared.
    virtual void Save2daValue(const QString& column, bool value);
    // Turns the talk-table reference in `field` into its custom (`custom` true)
    // or plain form; texts that are not whole numbers stay as they are.
    virtual void ToggleTLKCheckBox(QLineEdit* field, bool custom);
    // Ticks `box` for a custom reference and shows the reference's text in
    // `label` (when given), as plain text with its line breaks.
    virtual void UpdateCustomTLKFields(QLineEdit* field, QCheckBox* box, QLabel* label);

    TwoDayer* Base2DA = nullptr;
    qint32 iCurentRow = -1;
    bool bLoading = true;
    QPointer<WindDoc2DA> dParentWindow;
    bool bSwappingTLK = false;

protected:
    // The window, or NilObjectException naming `operation`.
    [[nodiscard]] WindDoc2DA& parentWindow(const char* operation) const;
    // Whether `column` names a column of `table` (by name, else as a column number).
    [[nodiscard]] static bool writableColumn(const TwoDayer& table, const QString& column);
};

} // namespace wg
