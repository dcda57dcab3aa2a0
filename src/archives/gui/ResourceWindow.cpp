/*
 * Runs the window behind an archive's resource list: it fills the list from the container, keeps
 * the buttons current, previews images, and handles removal, export, import and drag and drop. The
 * container is reached through the container... hooks, and the list shows their answers by way of
 * ResourceListModel, so a change goes to the container first and to the model after it. Nearly
 * everything here relies on attachControls having run, since it supplies the list and the buttons.
 * Imports, whether dropped or chosen, meet in the list form of ImportFile. The Export button and a
 * drag both end in containerExportRows. Long loops yield to the event loop between items, so rows
 * and container may change while one is under way.
 */
#include "archives/gui/ResourceWindow.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/gui/ResourceDragData.h"
#include "archives/gui/frmResolveDuplicates.h"
#include "documents/DocumentController.h"
#include "documents/FileTypes.h"
#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "foundation_gui/ImageWellExtender.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "foundation_gui/TGAEngine.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/MenuItem.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace wg {

ResourceWindow::ResourceWindow(QWidget* parent) : DocumentWindow(parent)
{
    m_model = new ResourceListModel(this);
    Timer1 = new QTimer(this);
    // Set up here but started in attachControls, because its tick works on buttons that are not
    // known before then.
    Timer1->setInterval(1000);
}

ResourceWindow::~ResourceWindow() = default;

// Call once the widgets exist: it hands the model to the list, wires the handlers and starts the
// timer.
void ResourceWindow::attachControls(const Controls& controls)
{
    m_controls = controls;
    m_list = controls.list;
    ListBoxWPaste* list = m_list;
    list->setModel(m_model);
    list->setHasHeading(true);
    // The fourth column, the size in bytes as text, gets width 0 and so stays out of sight; the
    // first takes the space left over.
    list->setColumnWidths(QStringLiteral("*,50,100,0"));
    list->setColumnsResizable(false);
    list->setSelectionType(ListBox::SelectionKind::Multiple);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformRowHeights(true);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDropIndicatorShown(false);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::CopyAction);
    m_model->dragData = [this] { return DocData_DragRow(); };
    // The model calls this directly and not through connectHandler, so the handler is wrapped in
    // runHandlerOf here.
    m_model->dropped = [this](const QMimeData& data) { runHandlerOf(this, [&] { DocData_DropObject(data); }); };
    list->CellClick = [this](int row, int, int, int) {
        DocData_CellClick(row);
        return false;
    };
    connectHandler(list, &ListBoxWPaste::RowSelected, this, &ResourceWindow::DocData_RowSelected);

    connectHandler(controls.open, &QPushButton::clicked, this, &ResourceWindow::Button_Open_Action);
    connectHandler(controls.newDocument, &QPushButton::clicked, this, &ResourceWindow::Button_New_Action);
    connectHandler(controls.import, &QPushButton::clicked, this, &ResourceWindow::Button_Import_Action);
    connectHandler(controls.exportButton, &QPushButton::clicked, this, &ResourceWindow::Button_Export_Action);
    connectHandler(controls.remove, &QPushButton::clicked, this, &ResourceWindow::Button_Remove_Action);
    connectHandler(controls.save, &QPushButton::clicked, this, &ResourceWindow::Button_Save_Action);
    connectHandler(controls.saveAs, &QPushButton::clicked, this, &ResourceWindow::Button_SaveAs_Action);
    connectHandler(controls.close, &QPushButton::clicked, this, &ResourceWindow::Button_Close_Action);
    connectHandler(controls.exit, &QPushButton::clicked, this, &ResourceWindow::Button_Exit_Action);
    connectHandler(Timer1, &QTimer::timeout, this, &ResourceWindow::Timer1_Action);
    Timer1->start();
}

// --- the list -------------------------------------------------------------------------

void ResourceWindow::fillList()
{
    // Read before the rows are replaced, since a model reset can move the scroll bar.
    const int scrolled = m_list->verticalScrollBar()->value();
    // A null source, from a container that offers none or from having no container, leads to the
    // branch that copies each row into the model.
    std::shared_ptr<const ResourceListModel::RowSource> source = hasContainer() ? containerRowSource() : nullptr;
    if (source) {
        m_model->setSource(std::move(source));
    } else {
        const qint32 entries = hasContainer() ? containerCount() : 0;
        std::vector<ResourceListModel::Row> rows;
        // The clamp matters: a negative count cast to size_t would ask for an enormous
        // reservation.
        rows.reserve(size_t(std::max(entries, 0)));
        for (qint32 i = 0; i < entries; ++i)
            rows.push_back(containerRow(i));
        m_model->setRows(std::move(rows));
    }
    const int count = m_model->count();
    // New rows arrive in the container's order, so a sort the user had chosen is applied again. A
    // negative column means no sort is in force.
    if (m_list->SortedColumn() >= 0)
        m_list->Sort();
    // Scroll back only while that place still exists; otherwise start at the top.
    if (scrolled < count)
        m_list->verticalScrollBar()->setValue(scrolled);
    else
        m_list->scrollToTop();
}

// Shows one container entry in the list. The index is the container's number for the entry, while
// row is its place in the list; the two differ once the list is sorted. A negative row appends,
// any other overwrites the row there.
void ResourceWindow::DisplayRow(qint32 index, int row)
{
    cascading(windowClass() + QStringLiteral(".DisplayRow"), [&] {
        ResourceListModel::Row values = containerRow(index);
        if (row < 0)
            row = m_model->appendRow(std::move(values));
        else
            m_model->setRow(row, std::move(values));
        // Set during an import by drop or button, after the old selection was cleared, so that the
        // imported rows end up as the new selection.
        if (bCreateNewSelection)
            m_list->setSelected(row, true);
    });
}

// The same for an entry known by its key. ImportFile passes the result of rowOfKey straight in, so
// its -1 for a key not yet listed becomes an append.
void ResourceWindow::DisplayRow(const QString& key, int row)
{
    cascading(windowClass() + QStringLiteral(".DisplayRow"), [&] {
        ResourceListModel::Row values = containerRow(key);
        if (row < 0)
            row = m_model->appendRow(std::move(values));
        else
            m_model->setRow(row, std::move(values));
        if (bCreateNewSelection)
            m_list->setSelected(row, true);
    });
}

// Gives the selected rows in ascending order, each once. Callers depend on that: RemoveSelected
// takes the first as the topmost row, and the export walks the list backwards to go from bottom to
// top.
QList<int> ResourceWindow::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    std::sort(rows.begin(), rows.end());
    // Selection ranges are made of cells, so two ranges over different columns can name the same
    // row. Ranges 2-4 and 4-5 give 2, 3, 4, 4, 5, and this leaves 2, 3, 4, 5. unique only drops
    // neighbours, hence the sort first.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// --- button states and preview ---------------------------------------------------------

void ResourceWindow::setEnabledIfChanged(QPushButton* button, bool enabled)
{
    if (button && button->isEnabled() != enabled) {
        button->setEnabled(enabled);
        button->update();
    }
}

void ResourceWindow::EnableInterfaceButtons()
{
    // No list means attachControls has not run, so there are no buttons to set either.
    if (!m_list)
        return;
    const bool selected = m_list->selectionModel() && m_list->selectionModel()->hasSelection();
    m_controls.open->setEnabled(true);
    setEnabledIfChanged(m_controls.newDocument, true);
    setEnabledIfChanged(m_controls.import, true);
    setEnabledIfChanged(m_controls.exportButton, selected);
    setEnabledIfChanged(m_controls.remove, selected);
    setEnabledIfChanged(m_controls.save, IsDocumentEdited());
    setEnabledIfChanged(m_controls.saveAs, true);
    setEnabledIfChanged(m_controls.close, true);
    setEnabledIfChanged(m_controls.exit, true);
    enableOwnButtons();
}

// Shows the picture of an image resource, or hides the well for any other type, a row outside the
// list, empty data or a picture that cannot be read. Each way out also refreshes the buttons.
void ResourceWindow::PreviewCellOnClick(int row)
{
    QLabel* well = m_controls.preview;
    // Emptied first, because the null pixmap test further down is what tells a fresh picture from
    // none; an old one left in place would pass for the new row's.
    well->clear();
    try {
        if (hasContainer() && row >= 0 && row < m_model->count()) {
            const QString key = m_model->keyAt(row);
            const QString type = containerType(key).toLower();
            const bool image = type == u"bmp" || type == u"tga" || type == u"dds" || type == u"jpg";
            // Asked for images only, as no other type has its data read here.
            const QString changed = image ? containerChangedOnDisk() : QString();
            if (!changed.isEmpty()) {
                // Said once: every later row would only repeat it.
                if (!std::exchange(m_toldChangedOnDisk, true))
                    Services::dialogs().failureBox(changed);
            } else if (image) {
                // The files match again, so a later change on disk is worth telling once more.
                m_toldChangedOnDisk = false;
                const std::optional<QByteArray> data = containerData(key);
                if (data && !data->isEmpty()) {
                    QImage picture;
                    try {
                        // TGA goes through the program's own decoder; for the other types Qt works
                        // out the format from the bytes and gives a null image when it cannot.
                        picture = type == u"tga" ? TGAEngine::TGAEngine_ConvertMemoryBlockToPicture(*data)
                                                 : QImage::fromData(*data);
                    } catch (const RuntimeException&) {
                        // Damaged image data is the file's fault: no picture, no error report.
                        picture = QImage();
                    }
                    ImageWellExtender::FitPicture(well, picture, 0, 0);
                    if (!well->pixmap().isNull()) {
                        well->setVisible(true);
                        EnableInterfaceButtons();
                        return;
                    }
                }
            }
        }
    } catch (...) {
        // Hides the well before passing the error on, so that a failed preview leaves no half-set
        // picture on show.
        well->setVisible(false);
        EnableInterfaceButtons();
        throw;
    }
    well->setVisible(false);
    EnableInterfaceButtons();
}

// --- removal and export -----------------------------------------------------------------

void ResourceWindow::RemoveSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        m_list->setListIndex(m_model->count() > 0 ? 0 : -1);
        return;
    }
    if (hasContainer()) {
        // From the last selected row to the first, as the rows are visited,
        // removed from the container in one pass.
        QStringList keys;
        keys.reserve(rows.size());
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            keys.append(m_model->keyAt(*it));
        // The keys had to be gathered before this point, while the model still holds the rows they
        // are read from.
        containerRemove(keys);
        EventYield::yieldNow();
    }
    m_list->selectionModel()->clearSelection();
    m_model->removeRowList(std::vector<int>(rows.begin(), rows.end()));
    SetDocumentEdited(true);
    // Selects the row that moved up into the first gap, or the last row if the gap was at the end.
    // Removing rows 1 and 2 of 6 leaves 4 and selects 1; removing 4 and 5 of 6 selects min(4, 3) =
    // 3; removing all gives -1, no selection.
    const int target = std::min(std::max(0, rows.front()), m_model->count() - 1);
    m_list->setListIndex(target);
    EnableInterfaceButtons();
}

// Removes the keys one at a time, in the order given, through the single-key form.
void ResourceWindow::containerRemove(const QStringList& keys)
{
    for (const QString& key : keys)
        containerRemove(key);
}

void ResourceWindow::ExportSelected(const FolderItem& folder)
{
    if (!hasContainer() || folder.isNull() || !folder.Directory())
        return;
    tellExportOutcome(containerExportRows(selectedRows(), folder));
}

// Tells the user how an export went. A refusal is shown alone and hides the list of unwritten
// entries; a complete export says nothing.
void ResourceWindow::tellExportOutcome(const ExportOutcome& outcome)
{
    if (!outcome.refused.isEmpty()) {
        Services::dialogs().failureBox(outcome.refused);
        return;
    }
    if (outcome.unwritten.isEmpty())
        return;
    // Said once at the end, with each reason: an export that left entries out
    // must not pass for a whole one.
    constexpr qsizetype kShown = 40;
    QStringList shown = outcome.unwritten.mid(0, kShown);
    // With 45 reasons the box shows 40 lines and "... and 5 more", which keeps it from outgrowing
    // the screen.
    if (outcome.unwritten.size() > kShown)
        shown << QStringLiteral("... and %1 more").arg(outcome.unwritten.size() - kShown);
    // The reasons are joined on after the arg calls, so a percent sign in a file name is not taken
    // for a placeholder.
    Services::dialogs().failureBox(QStringLiteral("The export wrote %1 of %2 entries; these it could not write:")
                                       .arg(outcome.written)
                                       .arg(outcome.tried)
                                   + u'\r' + shown.join(u'\r'));
}

namespace {

// The account a bulk export keeps while it names its rows first (from the
// last to the first) and writes them later in another order: each queued
// row by its tag, and the reasons for rows not written by their row, so they
// read in the list's row order, as the user sees the rows.
class ExportLedger {
public:
    explicit ExportLedger(qsizetype rows) { m_rowOfTag.reserve(size_t(rows)); }
    // The next tag is this row's.
    void queued(qsizetype row) { m_rowOfTag.push_back(row); }
    // Takes failures from both phases in whatever order they come; reasons() sorts them.
    void failed(qsizetype row, const QString& reason) { m_reasons.emplace_back(row, reason); }
    // The reasons, in row order.
    [[nodiscard]] QStringList reasons()
    {
        // Stable, so several reasons for one row keep the order in which they were reported.
        std::stable_sort(m_reasons.begin(), m_reasons.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList out;
        out.reserve(qsizetype(m_reasons.size()));
        for (const auto& reason : m_reasons)
            out << reason.second;
        return out;
    }
    // Tags count from 0 in queueing order, not list order. With rows 2, 5 and 9 visited backwards,
    // tag 0 is row 9, tag 1 is row 5 and tag 2 is row 2. The tag must be one that was queued, as
    // there is no bounds check.
    [[nodiscard]] qsizetype rowOf(qint32 tag) const { return m_rowOfTag[size_t(tag)]; }

private:
    std::vector<qsizetype> m_rowOfTag;
    std::vector<std::pair<qsizetype, QString>> m_reasons;
};

// The reason is filled in last, so a placeholder-like text inside it stays as it is.
QString stoppedText(qsizetype written, qsizetype rows, const QString& why)
{
    return QStringLiteral("The export wrote %1 of %2 entries and stopped: %3").arg(written).arg(rows).arg(why);
}

} // namespace

// With no step set, containerExportRows falls back to exporting each row by itself through
// containerExport.
ResourceWindow::BulkSteps ResourceWindow::containerBulkSteps(const FolderItem&) { return {}; }

// Exports the rows in two phases. Each row is first prepared, from the last to the first, and is
// either written at once or queued; a write step, if there is one, then writes the queued rows and
// reports each by tag. Written rows are counted in both phases. A non-empty refused in the result
// means the export did not run to its end, and then unwritten is not filled from the ledger.
ResourceWindow::ExportOutcome ResourceWindow::containerExportRows(const QList<int>& rows, const FolderItem& folder,
                                                                  QStringList* writtenNames)
{
    ExportOutcome outcome;
    if (!hasContainer())
        return outcome;
    // Files changed on disk hold other bytes at the listed places: nothing is
    // exported under the old names.
    if (const QString changed = containerChangedOnDisk(); !changed.isEmpty()) {
        outcome.refused = changed;
        return outcome;
    }
    // Not used by name again, but it must live until the function returns: it holds the
    // container's readers for the whole run.
    const ArchiveNames::HeldReaders open = containerKeepFilesOpen();
    ArchiveNames::ExportNames names;
    // A caller that needs the names written goes the one-by-one way.
    BulkSteps steps = writtenNames ? BulkSteps{} : containerBulkSteps(folder);
    if (steps.begin) {
        // Gets the same set of names as the prepare step, before any row is visited.
        if (const QString refusal = steps.begin(rows, names); !refusal.isEmpty()) {
            outcome.refused = refusal;
            return outcome;
        }
    }
    if (!steps.prepare) {
        // The one-by-one step writes at once and never queues. Capturing folder by reference is
        // fine because the step is used only within this call.
        steps.prepare = [this, &folder, writtenNames](int row, ArchiveNames::ExportNames& taken, QString& why) {
            if (const QString name = containerExport(m_model->keyAt(row), folder, taken); !name.isEmpty()) {
                if (writtenNames)
                    writtenNames->append(name);
                return Step::Written;
            }
            why = containerExportError();
            return Step::Failed;
        };
    }
    ExportLedger ledger(rows.size());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // Checked for every row, since the yield at the end of each round can let the list shrink.
        // A row passed over here does not count as tried.
        if (*it < 0 || *it >= m_model->count())
            continue;
        ++outcome.tried;
        QString why;
        switch (steps.prepare(*it, names, why)) {
        case Step::Queued:
            ledger.queued(*it);
            break;
        case Step::Written:
            ++outcome.written;
            break;
        case Step::Failed:
            // A row refused because the files changed ends the export.
            if (const QString stoppedBy = containerChangedOnDisk(); !stoppedBy.isEmpty()) {
                // Counts against all rows asked for, not those tried so far: "wrote 3 of 10
                // entries and stopped".
                outcome.refused = stoppedText(outcome.written, rows.size(), stoppedBy);
                return outcome;
            }
            ledger.failed(*it, why);
            break;
        case Step::Skipped:
            // Neither written nor failed, though it was already counted in tried.
            break;
        case Step::Stopped:
            outcome.refused = stoppedText(outcome.written, rows.size(), why);
            return outcome;
        }
        EventYield::yieldNow();
    }
    if (steps.write) {
        // An empty error for a tag means that row was written. The returned text is separate: it
        // is non-empty when the writing as a whole stopped.
        const QString stoppedBy = steps.write([&](qint32 tag, const QString& error) {
            if (error.isEmpty())
                ++outcome.written;
            else
                ledger.failed(ledger.rowOf(tag), error);
        });
        if (!stoppedBy.isEmpty()) {
            outcome.refused = stoppedText(outcome.written, rows.size(), stoppedBy);
            return outcome;
        }
    }
    // Reached only by an export that was not refused or stopped. It runs before the ledger's
    // reasons are added, so reasons it puts into unwritten itself come first.
    if (steps.finish)
        steps.finish(outcome);
    outcome.unwritten << ledger.reasons();
    return outcome;
}

// --- import -------------------------------------------------------------------------------

QString ResourceWindow::keyForFile(const FolderItem& file) const
{
    const QString name = file.Name();
    const QString base = KestinUtilities::GetBeforeLast(name, QStringLiteral("."), false, true);
    if (base.isEmpty())
        return {};
    const qint32 type = ArchiveGameLink::resourceTypeForExtension(FileUtilities::Extension(name));
    QString extension = ArchiveGameLink::extensionForResourceType(type);
    if (type < 0 || extension.isEmpty())
        extension = QStringLiteral("???");
    return base + u'.' + extension;
}

// Imports one file, or each file found in a folder, and updates its row. It does not ask about
// duplicates; the list form does that beforehand.
void ResourceWindow::ImportFile(const FolderItem& file, bool unused)
{
    cascading(windowClass() + QStringLiteral(".ImportFile"), [&] {
        if (file.isNull() || !file.Exists())
            return;
        ensureContainer();
        if (file.Directory()) {
            const QList<FolderItem> files =
                FileUtilities::Fi_FolderItems_getAll(file, QStringLiteral("files"), true, false);
            for (const FolderItem& each : files) {
                ImportFile(each, unused);
                EventYield::yieldNow();
            }
            return;
        }
        // Files of an unrecognised type are passed over without a message.
        if (ArchiveGameLink::resourceTypeForExtension(FileUtilities::Extension(file.Name())) < 0)
            return;
        QString error;
        const QString key = containerImport(file, error);
        if (key.isEmpty()) {
            // Kept rather than shown, so that a list import can tell all failures in one box when
            // it ends.
            if (!error.isEmpty())
                m_importErrors.append(error);
            return;
        }
        SetDocumentEdited(true);
        // A key already listed has its row overwritten, so replacing a resource does not add a
        // second row.
        DisplayRow(key, m_model->rowOfKey(key));
    });
}

void ResourceWindow::ImportFile(const QList<FolderItem>& files, bool unused)
{
    // Another import can start while this one yields. The count lets only the outermost show the
    // collected errors, so they come in one box.
    ++m_importDepth;
    QList<FolderItem> duplicates;
    QList<FolderItem> fresh;
    for (const FolderItem& file : files) {
        const QString key = keyForFile(file);
        if (!key.isEmpty()) {
            // Looks at the container as it is before this import. With no container yet every file
            // is fresh, and two files in the list with the same key are both fresh.
            if (hasContainer() && containerHas(key))
                duplicates.append(file);
            else
                fresh.append(file);
        }
        EventYield::yieldNow();
    }
    if (!duplicates.isEmpty()) {
        const QString cr = KestinUtilities::CR();
        const QString message = QStringLiteral("There are ") + QString::number(duplicates.size()) +
                                QStringLiteral(" items with the same name which already exist in this container.") +
                                cr + QStringLiteral("Please checkmark all you wish to replace.") + cr +
                                QStringLiteral("( Only those checked will be replaced )");
        // The answer takes the place of the list, so only the duplicates it returns are imported.
        // Fresh files go in whatever the answer was.
        duplicates = frmResolveDuplicates::ask(QStringLiteral("Resolve Duplicates"), duplicates, message,
                                               QStringLiteral("Replace"), QStringLiteral("Cancel"),
                                               QStringLiteral("Add"), this);
    }
    for (const FolderItem& file : std::as_const(duplicates)) {
        ImportFile(file, unused);
        EventYield::yieldNow();
    }
    for (const FolderItem& file : std::as_const(fresh)) {
        ImportFile(file, unused);
        EventYield::yieldNow();
    }
    --m_importDepth;
    if (m_importDepth == 0 && !m_importErrors.isEmpty()) {
        // The files that could be imported are; say once why the others were not.
        const QStringList errors = std::exchange(m_importErrors, {});
        // The errors were moved out first, so the member is already empty while the box is open
        // and a later import starts with none.
        Services::dialogs().failureBox(errors.join(u'\n'));
    }
    EnableInterfaceButtons();
}

// Adds a file, or the files found in a folder, to the list; a missing item adds nothing.
void ResourceWindow::collectFiles(const FolderItem& item, QList<FolderItem>& files) const
{
    if (item.isNull() || !item.Exists())
        return;
    if (item.Directory())
        FileUtilities::Fi_FolderItems_getAll(item, files, QStringLiteral("files"), true, false);
    else
        files.append(item);
}

void ResourceWindow::DocData_DropObject(const QMimeData& data)
{
    cascading(windowClass() + QStringLiteral(".DocData.DropObject"), [&] {
        if (!data.hasUrls())
            return;
        QList<FolderItem> files;
        bool any = false;
        for (const QUrl& url : data.urls()) {
            if (!url.isLocalFile())
                continue;
            any = true;
            try {
                collectFiles(FolderItem(url.toLocalFile()), files);
            } catch (const RuntimeException&) {
                // One item that cannot be taken drops that item only.
            }
            EventYield::yieldNow();
        }
        // A drop without any local file, such as a web link, leaves the present selection alone.
        if (!any)
            return;
        m_list->selectionModel()->clearSelection();
        bCreateNewSelection = true;
        // Resets the flag on every way out, exceptions included; left set, later calls of
        // DisplayRow would go on adding to the selection.
        const auto clear = qScopeGuard([this] { bCreateNewSelection = false; });
        if (!files.isEmpty())
            ImportFile(files, false);
    });
}

// One temporary folder serves all drags of this window and is made at the first. It is deleted
// with the object that holds it, along with the folders made inside it for each drag. If it cannot
// be made the result is empty, and the next drag tries again.
QString ResourceWindow::dragFolder()
{
    if (!m_dragFolder) {
        m_dragFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wyrmgate-drag-XXXXXX"));
        if (!m_dragFolder->isValid())
            m_dragFolder.reset();
    }
    return m_dragFolder ? m_dragFolder->path() : QString();
}

// Records only row numbers and keys; the files are written when the function given to
// ResourceDragData runs. By then the window may be gone, hence the guarded pointer. A null result
// means there is nothing to drag.
QMimeData* ResourceWindow::DocData_DragRow()
{
    return cascading(windowClass() + QStringLiteral(".DocData.DragRow"), [&]() -> QMimeData* {
        std::vector<std::pair<int, QString>> dragged;
        for (int row : selectedRows())
            dragged.emplace_back(row, m_model->keyAt(row));
        if (dragged.empty())
            return nullptr;
        QPointer<ResourceWindow> self(this);
        return new ResourceDragData([self, dragged]() {
            QList<QUrl> urls;
            if (!self || !self->hasContainer())
                return urls;
            const QString base = self->dragFolder();
            if (base.isEmpty())
                return urls;
            // A folder of its own per drag, so that names of an earlier drag do not mix in.
            QTemporaryDir holder(base + QStringLiteral("/d-XXXXXX"));
            // The dropped files are read after this function returns, so the folder must outlive
            // holder.
            holder.setAutoRemove(false);
            // The rows as the list holds them now; a row that moved is found by its key.
            QList<int> rows;
            for (const auto& [row, key] : dragged) {
                // If row 7 was dragged and two rows above it have since gone, the key at 7 no
                // longer matches and rowOfKey gives 5. A key no longer listed gives -1 and is left
                // out.
                const int now = row < self->m_model->count() && self->m_model->keyAt(row) == key
                    ? row
                    : self->m_model->rowOfKey(key);
                if (now >= 0)
                    rows.append(now);
            }
            std::sort(rows.begin(), rows.end());
            // Two recorded entries can now lead to the same row. The ascending order also matters:
            // it is what makes the reversed names below come out in row order.
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            // The export's own loop, checks and account: only what it wrote is
            // handed over, and what it could not write is told as Export tells
            // it, once the drop has its data (a dialog must not hold the drop).
            QStringList written;
            // Asking for the written names forces the one-by-one way, which is the one that
            // records them.
            const ExportOutcome outcome = self->containerExportRows(rows, FolderItem(holder.path()), &written);
            // Written from the last row to the first; handed over in row order.
            for (auto name = written.crbegin(); name != written.crend(); ++name)
                urls.append(QUrl::fromLocalFile(holder.path() + u'/' + *name));
            if (!outcome.refused.isEmpty() || !outcome.unwritten.isEmpty())
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, outcome] {
                        // Checked again, because the window can close between queueing this call
                        // and running it.
                        if (self)
                            runHandlerOf(self.data(), [&] { self->tellExportOutcome(outcome); });
                    },
                    Qt::QueuedConnection);
            return urls;
        });
    });
}

// --- buttons ------------------------------------------------------------------------------

void ResourceWindow::Button_Open_Action()
{
    FileDialogRequest request;
    request.title = openPrompt();
    request.filter = openFilter();
    if (!file().isEmpty())
        request.startFolder = QFileInfo(file()).absolutePath();
    const std::optional<QString> chosen = Services::dialogs().chooseOpenFile(request);
    if (chosen)
        DocumentController::OpenDocument(*chosen, false);
}

void ResourceWindow::Button_New_Action()
{
    // New makes a document of this one type, whichever kind of window the button sits in.
    DocumentController::NewDocument(QStringLiteral("document/hak"), QString(), QString());
}

void ResourceWindow::Button_Import_Action()
{
    FileDialogRequest request;
    request.chooser = QStringLiteral("ResourceImport");
    const std::optional<QString> chosen = Services::dialogs().chooseOpenFile(request);
    if (!chosen)
        return;
    // Done only after a file was chosen, so cancelling the dialog keeps the selection.
    m_list->selectionModel()->clearSelection();
    bCreateNewSelection = true;
    const auto clear = qScopeGuard([this] { bCreateNewSelection = false; });
    QList<FolderItem> files;
    collectFiles(FolderItem(*chosen), files);
    if (!files.isEmpty())
        ImportFile(files, false);
}

void ResourceWindow::Button_Export_Action()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Enter Location to Export To");
    const std::optional<QString> chosen = Services::dialogs().chooseFolder(request);
    if (!chosen)
        return;
    const FolderItem folder(*chosen);
    if (folder.Exists() && folder.Directory())
        ExportSelected(folder);
}

void ResourceWindow::Button_Remove_Action() { RemoveSelected(); }
void ResourceWindow::Button_Save_Action() { SaveDocument(); }
void ResourceWindow::Button_SaveAs_Action() { SaveDocumentAs(); }
void ResourceWindow::Button_Close_Action() { close(); }
void ResourceWindow::Button_Exit_Action() { MenuBar::runQuitAction(); }

void ResourceWindow::DocData_CellClick(int row)
{
    EnableInterfaceButtons();
    PreviewCellOnClick(row);
}

void ResourceWindow::DocData_RowSelected(int row)
{
    EnableInterfaceButtons();
    PreviewCellOnClick(row);
}

// Refreshes the buttons every second, so that Save follows the edited state even when it changes
// without a click in the list.
void ResourceWindow::Timer1_Action() { EnableInterfaceButtons(); }

} // namespace wg
