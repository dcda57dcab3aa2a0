#pragma once

#include "documents/DocumentWindow.h"
#include "platform/FolderItem.h"
#include "web/TransferStop.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTextEdit;

namespace Ui {
class WindDocPRJ;
}

namespace wg {

class JSONItem;
class ProgressBarAdapter;
class ProjectDownload;
class ProjectItem;

// The document window of one vault project entry (".prj"): a header above
// the tabs "Description", "Tags" (empty), "Categories", "Files" and "Usage
// Rights", and a column of unfinished fields beyond the window's initial
// bounds that store nothing. Every edit goes straight into the project entry
// `oProject`; the form buffers nothing, so saving, printing and the upload
// read the entry alone. Filling the form sets `bLoading`, which turns the
// handlers into no-ops.
//
// The entry is the window's own when it was read from a file or a text, and
// shared with the caller when it was handed over (the main window's vault
// list sees every edit at once). The "Files" tab shows the entry's downloads;
// dropped files become downloads, uploaded to the file storage when it lacks
// them. Files are UTF-8 JSON with CR LF line ends and no final line end,
// written atomically. Main thread only.
class WindDocPRJ : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDocPRJ(QWidget* parent = nullptr);
    ~WindDocPRJ() override;

    // ---- Contents ---------------------------------------------------------------------
    void setContents(const QString& contents) override;
    void setContents(const JSONItem& json);
    // Shares the entry with the caller; it is not copied.
    void setContents(const std::shared_ptr<ProjectItem>& project);
    [[nodiscard]] QString getContents() const override;
    [[nodiscard]] const std::shared_ptr<ProjectItem>& project() const { return oProject; }
    // The plain text that printing lays out: the entry's fields, one per line.
    [[nodiscard]] QString printText() const;

    // ---- Display --------------------------------------------------------------------------
    void DisplayProjectItemData();
    void DisplayFileList();
    // -1 shows the row shown last again.
    void DisplaySelectedFile(qint32 row);
    void LockDownloadFields(bool lock);
    // A new download: empty, or filled from the file (and uploaded when the
    // file storage lacks it).
    void AppendFileList(const std::optional<FolderItem>& file);
    [[nodiscard]] const std::shared_ptr<ProjectDownload>& selectedDownload() const { return oProjectDownload; }
    [[nodiscard]] qint32 selectedRow() const { return iSelectedRow; }
    [[nodiscard]] bool loading() const { return bLoading; }

    // ---- Handlers with logic of their own (the plain ones are table rows) -------------------
    void TFDescription_TextChange();
    void TADownloadDescription_TextChange();
    void TFSubmitted_LostFocus();
    void TFModified_LostFocus();
    void PMCategory_Change();
    void PMVaultCategory_Change();
    void BTNSaveToAPI_Open();
    void BTNSaveToAPI_Action();
    bool ListBoxFiles_CellClick(int row, int column, int x, int y);
    void BevelButton5_Action();
    void BevelButton6_Action();
    void ImageWell1_Open();
    void ImageWell2_Open();
    // The dropped items in order: local files and folders by URL.
    void ImageWell1_DropObject(const QList<QUrl>& items);
    void ImageWell2_DropObject(const QList<QUrl>& items);
    void BevelButton3_Action();
    void BTNDownloadShow_Action();
    void BTLockDownloadFields_Action();
    bool _EditFind_Action();
    bool _EditFindAgain_Action();

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A close the document accepted ends the download the window waits on.
    void closeEvent(QCloseEvent* event) override;

private:
    // Fills the download from the file and uploads it when the storage lacks
    // it (adding a file and dropping one on a download both come here); a
    // file the storage did not take is told with why. False when the window
    // went away meanwhile.
    bool takeFile(ProjectDownload& download, const FolderItem& file);
    void connectHandlers();
    void AddMenuHandlers();
    // The common guard of every handler that stores: no entry, or the form is being filled.
    [[nodiscard]] bool storing() const { return oProject && !bLoading; }
    void fillDownloadFields(ProjectDownload& download);
    [[nodiscard]] QString freeDownloadKey(qint32 row) const;

    std::unique_ptr<Ui::WindDocPRJ> ui;
    std::unique_ptr<ProgressBarAdapter> m_progress;  ///< over ProgressWorking; handed to uploads

    std::shared_ptr<ProjectItem> oProject;             ///< the entry edited; none until contents arrive
    bool bLoading = false;                             ///< the form is being filled from oProject
    std::shared_ptr<ProjectDownload> oProjectDownload; ///< the download the "Files" tab shows
    qint32 iSelectedRow = -1;                          ///< its row in ListBoxFiles, -1 when none
    TransferStop m_transfers;                          ///< stopped when the window closes
};

} // namespace wg
