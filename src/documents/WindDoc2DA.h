#pragma once

#include "documents/DocumentWindow.h"

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class WindDoc2DA;
}

namespace wg {

class ListBoxWPaste;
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

    // The pane type of a 2DA file name ("" for a table without a row form).
    [[nodiscard]] static QString paneTypeFor(const QString& fileName);

    [[nodiscard]] TwoDayer* getController() const override { return Base2DA.get(); }
    [[nodiscard]] bool EnableCompareMenus() const override { return true; }
    void CompareMenuSelect(const QString& versionFolder) override;
    void CompareMenuUnSelect() override;

    bool openBase2DA(const QString& file);
    bool openComparedTo2DA(const QString& file);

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

    // Menu actions.
    bool _EditInsertRow_Action();
    bool _EditVoidRow_Action();
    bool _EditPadToRow_Action();
    bool _CompareExtractDiff_Action();
    bool _CompareExtractSQL_Action();
    // The window's own menu items first, then the base's.
    bool menuCommand(const QString& itemName);

    // Script interface.
    void setValue(const QString& rowName, const QString& columnName, const QString& value);
    void PadToRow(qint32 n);
    void VoidRows(qint32 first, qint32 last);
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

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectHandlers();
    void ToggleDataList();
    void applyLayout();
    void RefreshDocdataView();
    // The rows Copy, Cut and Void work on.
    [[nodiscard]] QList<qint32> targetRows() const;
    [[nodiscard]] qint32 labelColumn() const;

    std::unique_ptr<Ui::WindDoc2DA> ui;
    TwoDayerModel* m_model;  // child of this window
};

} // namespace wg
