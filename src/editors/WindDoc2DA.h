#pragma once

#include "documents/DocumentWindow.h"

#include <QHash>

#include <memory>

class QLabel;
class QModelIndex;
class QPushButton;

namespace Ui {
class WindDoc2DA;
}

namespace wg {

class ContainerPane;
class Dialogger;
class ListBoxWPaste;
class ProgressBar;
class TwoDayer;
class TwoDayerModel;

// The document window of one 2DA table: the table (owned) in a grid over a
// model that copies no cell, an optional comparison with a reference version
// of the same table, in-place cell editing and the row operations the update
// scripts call. Tables the program knows get a row-form pane type, chosen
// from the file name when the table loads; such a table opens in list mode.
class WindDoc2DA : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDoc2DA(QWidget* parent = nullptr);
    ~WindDoc2DA() override;

    // Talk-table references above this name entries of the custom talk table.
    static constexpr qint32 kCustomTlkOffset = 16777216;

    // The pane type of a 2DA file name ("" for a table without a row form).
    [[nodiscard]] static QString paneTypeFor(const QString& fileName);

    [[nodiscard]] TwoDayer* getController() const override { return Base2DA.get(); }
    [[nodiscard]] bool EnableCompareMenus() const override { return true; }
    void CompareMenuSelect(const QString& versionFolder) override;
    void CompareMenuUnSelect() override;

    // Both read the whole table before it replaces the one held, so a read
    // that fails leaves the window as it was; `why` (when given) then says
    // why, as the user is told it (TwoDayer::ReadForUser).
    bool openBase2DA(const QString& file, ProgressBar* progress = nullptr, QString* why = nullptr);
    bool openComparedTo2DA(const QString& file, QString* why = nullptr);

    void Display2DA();
    void DisplayCompare2DA();
    void reloadRow(qint32 row);
    void reloadCell(qint32 row, qint32 column);
    QString Compare2Strings(const QString& reference, const QString& current);

    // Grid events.
    void DocData_CellLostFocus(qint32 row, qint32 column, const QString& text);
    bool DocData_CellClick(qint32 row, qint32 column);
    bool DocData_CopyRows();
    bool DocData_CutRows();
    bool DocData_PasteRows();
    void ButtonRowEditor1_Action();
    bool DocData_HeaderPressed();

    // Menu actions.
    bool _EditInsertRow_Action();
    bool _EditVoidRow_Action();
    bool _EditPadToRow_Action();
    bool _CompareExtractDiff_Action();
    bool _CompareExtractSQL_Action();
    bool _EditFixLineNumber_Action();
    bool _EditSaveTLKValues_Action();
    bool _EditToggleCustomTLK_Action();
    // The window's own menu items first, then the base's.
    bool menuCommand(const QString& itemName);

    // Row-form pane host. The window keeps at most one pane per pane class,
    // created on first need and kept until the window closes.
    void ToggleDataList();
    void ToggleDataShowRow(qint32 row);
    [[nodiscard]] qint32 GetSelectedRow() const;
    void ToggleDataSaveRow();
    void ToggleDataReload();
    void RefreshDocdataView();
    // The pane of a pane type, nullptr until it exists.
    [[nodiscard]] ContainerPane* pane(const QString& typeName) const;

    // Talk tables. Each opens the table its preference names anew (every
    // redraw does); one that is there but cannot be read is told once per
    // document and per table named, not at each redraw.
    void OpenTLK();
    void OpenCustomTLK();
    // The talk-table text of a reference; empty when no table holds it. A
    // lookup the table refuses (its file can no longer be read, or changed on
    // disk) gives the empty text and, in `refusal` when given, what to tell.
    [[nodiscard]] QString viewOffset(qint32 reference, QString* refusal = nullptr) const;
    [[nodiscard]] static qint32 ConvertOffset(qint32 value, const QString& kind);
    // Writes the talk-table texts the row's "Name", "SpellDesc" and
    // "AltMessage" cells name into the desktop's "updatingscripts/tlkdata".
    void ExtractTlkDataToFile(qint32 row);

    // Script interface.
    void setValue(const QString& rowName, const QString& columnName, const QString& value);
    void PadToRow(qint32 n);
    // Pads to a row given as a plain number ("5"); any other text does nothing.
    void PadToRow(const QString& row);
    void addColumn(const QString& name);
    qint32 AppendRow();
    void fixLineNumbers();
    // Sets the column to `value` in every row (raw; cells equal but for letter
    // case keep their text).
    void fillColumn(const QString& column, const QString& value);
    // Raw cell reads: "****" reads as "****", anything outside the table as "".
    [[nodiscard]] QString getValue(const QString& rowLabel, const QString& column) const;
    [[nodiscard]] QString getValue(qint32 row, const QString& column) const;
    [[nodiscard]] QString getValue(qint32 row, qint32 column) const;
    // Voids the existing rows of the range; rows past the end stay absent.
    void VoidRows(qint32 first, qint32 last);
    // Pads up to row n, voiding row n itself; the long loops yield through
    // EventYield. PadToRow and AddRows do nothing from UpdateInterpreter::kMaxRows on.
    void AddRows(qint32 n);

    [[nodiscard]] ListBoxWPaste* grid() const;
    [[nodiscard]] TwoDayerModel* gridModel() const { return m_model; }
    [[nodiscard]] QLabel* statusText() const;
    [[nodiscard]] QPushButton* flipButton() const;

    std::unique_ptr<TwoDayer> Base2DA;
    std::unique_ptr<TwoDayer> ComparedTo2DA;
    bool ComparisonResult = false;
    bool DataExpanded = true;
    QString strDataColumnWidths;
    QString strDataColumnHidden;
    QString toggledContainerType;
    qint32 maxColumns = 60;
    qint32 iToggledShownRow = -1;
    std::unique_ptr<Dialogger> DialogObject;
    qint32 intMaxTLKValue = 0;
    std::unique_ptr<Dialogger> DialogCustomObject;
    qint32 intMaxCustomTLKValue = 0;
    // What was last told of the game's [0] and the custom [1] talk table;
    // empty once it opens again.
    QString m_talkTableTold[2];

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tells the failure of talk table `which` (0 the game's, 1 the custom)
    // unless it was told last; an empty failure forgets what was told.
    void tellTalkTable(int which, const QString& failure);
    void connectHandlers();
    void AddMenuHandlers();
    void applyLayout();
    // Lays the grid and its buttons out in the content area.
    void layoutContent();
    // Sizes the window (and its minimum) for the row-form pane shown beside
    // the list, or the plain grid when `pane` is null, within the screen.
    void fitToPane(const ContainerPane* pane);
    // Creates and embeds the pane of `typeName` (a registered type) when it
    // does not exist yet, at `top`, growing the window to hold it.
    ContainerPane* ensurePane(const QString& typeName, int top, bool bindTable);
    // The rows Copy, Cut and Void work on.
    [[nodiscard]] QList<qint32> targetRows() const;
    [[nodiscard]] qint32 labelColumn() const;
    // The table, or NilObjectException naming `operation`.
    [[nodiscard]] TwoDayer& table(const char* operation) const;
    // Brings the grid up to rows appended to the table from `firstNew` on.
    void showAppendedRows(qint32 firstNew);
    // Shows the rows appended from firstNew on and marks the document edited,
    // when there are any; run also when a row is refused part way, so the
    // grid always shows every row the table holds.
    void rowsAppended(qint32 firstNew);
    // Shows the talk-table text of the last clicked cell's current value
    // beside "Flip" (TalkTextPreview), reopening the talk tables when asked;
    // a lookup the table refuses shows why there instead.
    void refreshTalkText(bool reopen);
    void gridDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void gridReset();

    std::unique_ptr<Ui::WindDoc2DA> ui;
    TwoDayerModel* m_model;  // child of this window
    QHash<QString, ContainerPane*> m_panes;  // by registered type name; children of this window
    qint32 m_talkRow = -1;     // the cell whose talk-table text shows, -1 for none
    qint32 m_talkColumn = -1;
};

} // namespace wg
