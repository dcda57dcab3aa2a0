#pragma once

#include "filesystem/FolderComparison.h"
#include "platform/FolderItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class WindCompareFolders;
}

namespace wg {

class CompareRowModel;

// The folder compare window ("Compare Folders"): an older, a newer and a
// result folder; the compare button lists what "diff" finds between the two
// trees, one row per changed, added or removed item. A clicked row offers the
// actions that fit it: reveal either file, open both in a two-file compare
// tool, edit either file, show a 2DA or talk-table difference; "Save" writes
// added items, update scripts and talk-table entry files into the result
// folder. At most one exists; its rows live until the next comparison.
// Main thread only.
class WindCompareFolders : public QWidget {
    Q_OBJECT
public:
    static WindCompareFolders* showSingle();
    [[nodiscard]] static WindCompareFolders* instance();

    explicit WindCompareFolders(QWidget* parent = nullptr);
    ~WindCompareFolders() override;

    qint32 CurRow = -1;    ///< the row last clicked; -1 for none
    qint32 TotalRows = 0;  ///< index of the last row of the last run

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void Event_Open();
    void ButtonOlderFolder_Action();
    void ButtonNewerFolder_Action();
    void ButtonResultFolder_Action();
    void BtnCompareFolders_Action();
    void DocData_CellClick(int row, int column);
    void BtnRevealOlder_Action() { RevealOlderFile(); }
    void BtnRevealNewer_Action() { RevealNewerFile(); }
    void BtnFileMergeCompare_Action() { OpenInFileMerge(); }
    void BtnEditNewer_Action() { EditNewerFile(); }
    void BtnEditOlder_Action() { EditOlderFile(); }
    void BtnFileDifferences_Action() { RunDiffableFile(); }
    void BtnFileSaveDiffs_Action();

    void ShowOpeningStatus(qint32 value, qint32 maximum, const QString& message);
    void DisableButtons();
    void EnableButtons();

    // The comparison, with the three fields' stored paths.
    void CompareContent(const QString& older, const QString& newer, const QString& result);
    void CompareContent(const FolderItem& older, const FolderItem& newer, const FolderItem& result);

    // The current row's accessors; none or "" without a current row.
    [[nodiscard]] std::optional<FolderItem> GetOlderFileFromDocData() const;
    [[nodiscard]] std::optional<FolderItem> GetNewerFileFromDocData() const;
    [[nodiscard]] QString GetFileStatus() const;
    [[nodiscard]] QString GetFileName() const;
    [[nodiscard]] QString GetFileType() const;
    [[nodiscard]] bool GetIsEditableFileType() const;
    [[nodiscard]] bool GetIsDiffableFileType() const;

    // Row actions.
    void RevealOlderFile();
    void RevealNewerFile();
    void OpenInFileMerge();
    void EditOlderFile();
    void EditNewerFile();
    void OpenDocument(const FolderItem& file, const QString& type);
    void RunDiffableFile();
    void SaveDiffsToOutPutFolder(const FolderItem& folder);

    // The two-file compare tools tried, in order, by their program names.
    [[nodiscard]] static QStringList compareTools();

    [[nodiscard]] CompareRowModel* rowModel() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectHandlers();
    void chooseInto(QLineEdit* field, const QString& title, const QString& prompt);
    static FolderItem resolveField(const QString& text);
    [[nodiscard]] const CompareRow* currentRow() const;
    void reveal(const std::optional<FolderItem>& file, const QString& sideFolder);
    // True, after telling why, when the current row's name reaches no file.
    bool toldUnreachable() const;

    std::unique_ptr<Ui::WindCompareFolders> ui;
    CompareRowModel* m_model = nullptr;
    bool m_opened = false;
    static QPointer<WindCompareFolders> s_instance;
};

} // namespace wg
