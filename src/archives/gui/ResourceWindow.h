#pragma once

#include "archives/ArchiveNames.h"
#include "archives/gui/ResourceListModel.h"
#include "documents/DocumentWindow.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QMimeData;
class QPushButton;
class QTemporaryDir;
class QTimer;

namespace wg {

class ListBoxWPaste;

// What the archive window and the KEY window share: a resource list over a
// container of resources (an archive or a KEY index), its preview, removal,
// export, import with the duplicate question, drops of files and folders, and
// drags of resources out to the file manager.
//
// A drag out carries file URLs. The files are written only when the drop
// target asks for the data, under their safe names, into a private temporary
// folder that is removed with the window; the file manager copies them from
// there to where the user dropped them.
class ResourceWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit ResourceWindow(QWidget* parent = nullptr);
    ~ResourceWindow() override;

    [[nodiscard]] ListBoxWPaste* resourceList() const { return m_list; }
    [[nodiscard]] ResourceListModel* resourceModel() const { return m_model; }

    // --- operations -------------------------------------------------------------
    void PreviewCellOnClick(int row);
    void EnableInterfaceButtons();
    void RemoveSelected();
    void ExportSelected(const FolderItem& folder);
    // One file or folder, without the duplicate question.
    void ImportFile(const FolderItem& file, bool unused = false);
    // A list of files, asking which duplicates to replace.
    void ImportFile(const QList<FolderItem>& files, bool unused = false);
    // Writes the entry at a position, or of a key, into a list row (-1 appends).
    void DisplayRow(qint32 index, int row);
    void DisplayRow(const QString& key, int row);

    // Imports the files and folders of a drop; what carries no file changes nothing.
    void DocData_DropObject(const QMimeData& data);
    // The data of a drag of the selected resources out of the window.
    [[nodiscard]] QMimeData* DocData_DragRow();
    // The private folder that drags out write into (created on first use).
    [[nodiscard]] QString dragFolder();

    bool bCreateNewSelection = false;

    // --- button handlers shared by both windows ----------------------------------
    void Button_Open_Action();
    void Button_New_Action();
    void Button_Import_Action();
    void Button_Export_Action();
    void Button_Remove_Action();
    void Button_Save_Action();
    void Button_SaveAs_Action();
    void Button_Close_Action();
    void Button_Exit_Action();
    void DocData_CellClick(int row);
    void DocData_RowSelected(int row);
    void Timer1_Action();

protected:
    struct Controls {
        ListBoxWPaste* list = nullptr;
        QLabel* preview = nullptr;
        QPushButton* open = nullptr;
        QPushButton* newDocument = nullptr;
        QPushButton* import = nullptr;
        QPushButton* exportButton = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* save = nullptr;
        QPushButton* saveAs = nullptr;
        QPushButton* close = nullptr;
        QPushButton* exit = nullptr;
    };
    // The shared controls of a form that names them alike (both windows' forms do).
    template <typename Form>
    [[nodiscard]] static Controls controlsOf(const Form& form)
    {
        return Controls{form.DocData,       form.imagePreview,  form.Button_Open, form.Button_New,
                        form.Button_Import, form.Button_Export, form.Button_Remove, form.Button_Save,
                        form.Button_SaveAs, form.Button_Close,  form.Button_Exit};
    }
    // Called once by the subclass after its form is set up.
    void attachControls(const Controls& controls);
    // Rebuilds the list from every entry of the container, keeping the scroll position.
    void fillList();

    // The class name used in the error chain ("WindDocERF").
    [[nodiscard]] virtual QString windowClass() const = 0;
    [[nodiscard]] virtual QString openPrompt() const = 0;
    [[nodiscard]] virtual QString openFilter() const = 0;
    [[nodiscard]] virtual bool hasContainer() const = 0;
    virtual void ensureContainer() = 0;
    [[nodiscard]] virtual qint32 containerCount() const = 0;
    // The container's rows for the list to show in place, or nullptr: the list
    // then holds one row per entry, made through containerRow.
    [[nodiscard]] virtual std::shared_ptr<const ResourceListModel::RowSource> containerRowSource() const
    {
        return nullptr;
    }
    [[nodiscard]] virtual ResourceListModel::Row containerRow(qint32 index) const = 0;
    [[nodiscard]] virtual ResourceListModel::Row containerRow(const QString& key) const = 0;
    [[nodiscard]] virtual bool containerHas(const QString& key) const = 0;
    // The key the import gave, or empty with `error` saying why when it has a reason.
    [[nodiscard]] virtual QString containerImport(const FolderItem& file, QString& error) = 0;
    virtual void containerRemove(const QString& key) = 0;
    // Many keys at once; the default removes them one by one.
    virtual void containerRemove(const QStringList& keys);
    // Writes one resource of an export into the folder under a name that
    // `names` has not handed out in this export; gives the name, or empty.
    [[nodiscard]] virtual QString containerExport(const QString& key, const FolderItem& folder,
                                                  ArchiveNames::ExportNames& names) const = 0;
    // What an export of many rows did: the entries it tried and wrote, the
    // reasons for the rest (one line may stand for many entries), or why it
    // refused to write anything at all.
    struct ExportOutcome {
        qsizetype tried = 0;
        qsizetype written = 0;
        QStringList unwritten;
        QString refused;
    };
    // How a container runs a bulk export of many rows through the one export
    // loop (containerExportRows): rows are named first, in the order they are
    // visited, then what was queued is written. Any step may be left unset.
    enum class Step { Queued, Written, Failed, Skipped, Stopped };
    struct BulkSteps {
        // Once the container's files are held open, before any row: sizes the
        // export for these rows; a refusal ends it with nothing written.
        std::function<QString(const QList<int>& rows, ArchiveNames::ExportNames& names)> begin;
        // Queues one list row or writes it at once; the reason of a row
        // Failed, or of an export Stopped, goes into `why`. Unset: each row is
        // written at once through containerExport.
        std::function<Step(int row, ArchiveNames::ExportNames& names, QString& why)> prepare;
        // Writes the queued rows, each told through `done(tag, error)` with
        // tags in queueing order from 0; gives why it stopped, or empty.
        std::function<QString(const std::function<void(qint32, const QString&)>& done)> write;
        // Adds the container's own lines about rows it left out (Skipped).
        std::function<void(ExportOutcome&)> finish;
    };
    [[nodiscard]] virtual BulkSteps containerBulkSteps(const FolderItem& folder);
    // The one export loop of both windows, for Export and for a drag out:
    // writes the list's rows (ascending; visited last first) into the folder,
    // which the caller has checked, through the container's steps. A container
    // whose files changed on disk is refused before anything is written; a
    // change met midway stops the export with "The export wrote N of M
    // entries and stopped: …". With `writtenNames` (a drag, which hands over
    // the files by name) every row is written at once through
    // containerExport, and the name of each file written is added there.
    [[nodiscard]] ExportOutcome containerExportRows(const QList<int>& rows, const FolderItem& folder,
                                                    QStringList* writtenNames = nullptr);
    // Tells the user what an export left out or why it refused, with a
    // warning: the one report of Export and of a drag out.
    void tellExportOutcome(const ExportOutcome& outcome);
    // Why the last containerExport wrote nothing.
    [[nodiscard]] virtual QString containerExportError() const { return {}; }
    // Why the container's files can no longer be read (changed on disk since
    // they were read, or no longer regular files), or empty: exports, drags
    // and previews then refuse with it.
    [[nodiscard]] virtual QString containerChangedOnDisk() const { return {}; }
    // Keeps the container's files open while an export of many entries runs.
    [[nodiscard]] virtual ArchiveNames::HeldReaders containerKeepFilesOpen() const { return {}; }
    [[nodiscard]] virtual std::optional<QByteArray> containerData(const QString& key) const = 0;
    [[nodiscard]] virtual QString containerType(const QString& key) const = 0;
    // Extra button states of a subclass (Strip Module).
    virtual void enableOwnButtons() {}

    void EnableMenuItems() override { EnableInterfaceButtons(); }

    QTimer* Timer1 = nullptr;

private:
    static void setEnabledIfChanged(QPushButton* button, bool enabled);
    [[nodiscard]] QString keyForFile(const FolderItem& file) const;
    void collectFiles(const FolderItem& item, QList<FolderItem>& files) const;
    [[nodiscard]] QList<int> selectedRows() const;

    Controls m_controls;
    ListBoxWPaste* m_list = nullptr;
    ResourceListModel* m_model = nullptr;
    std::unique_ptr<QTemporaryDir> m_dragFolder;
    QStringList m_importErrors;
    int m_importDepth = 0;
    bool m_toldChangedOnDisk = false;  ///< a preview refused for a change on disk said so once
};

} // namespace wg
