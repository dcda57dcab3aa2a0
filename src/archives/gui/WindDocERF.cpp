/*
 * Runs the window of one ERF archive by answering the base window's container calls from a single
 * ERF object, m_erf. Opening reads into a fresh object and swaps it in only on success, then
 * refills the version box and the list; saving, import, removal and export all go to that same
 * object. Until it exists the container methods answer with empty values, while an import creates
 * it first. Entries are addressed by archive key rather than list position, so rows and archive
 * can be handled separately. The load and save events return true when they did not succeed.
 */
#include "archives/gui/WindDocERF.h"

#include "ui_WindDocERF.h"

#include "archives/ERF.h"
#include "documents/FileTypes.h"
#include "foundation/BugReporterModule.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/ControlAnchor.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

namespace wg {

WindDocERF::WindDocERF(QWidget* parent) : ResourceWindow(parent), ui(std::make_unique<Ui::WindDocERF>())
{
    ui->setupUi(this);
    resize(515, 485);
    centralWidget()->resize(515, 485);
    ControlAnchor::anchor(ui->ProgressLoading, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    ControlAnchor::anchor(ui->StaticStatusMessage, Qt::LeftEdge | Qt::BottomEdge);
    ControlAnchor::anchor(ui->DocData, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    ControlAnchor::anchor(ui->imagePreview, Qt::TopEdge | Qt::BottomEdge);
    // controlsOf copies widget pointers out of the form, and setupUi is what fills them in, so
    // this has to stay after setupUi.
    attachControls(controlsOf(*ui));
    connectHandlers();
}

// Defined here and not in the header because the unique_ptr members can only delete the form and
// the archive where both types are complete.
WindDocERF::~WindDocERF() = default;

// Connects just the three controls that have no place in the Controls struct; the base window has
// no pointer to them.
void WindDocERF::connectHandlers()
{
    connectHandler(ui->Button_ImportWater, &QPushButton::clicked, this, &WindDocERF::Button_ImportWater_Action);
    connectHandler(ui->Button_StripModule, &QPushButton::clicked, this, &WindDocERF::Button_StripModule_Action);
    connectHandler(ui->CBVersion, &QCheckBox::toggled, this, &WindDocERF::CBVersion_Action);
}

// --- document events -------------------------------------------------------------------

bool WindDocERF::Event_LoadDocument(const QString& file) { return !OpenERF(file); }

// Returns false once the archive is written and true otherwise, the reverse of what Write gives.
// With no archive there is nothing to write, and that also counts as not saved.
bool WindDocERF::Event_SaveDocument(const QString& file)
{
    if (!m_erf)
        return true;
    bool written = false;
    try {
        written = m_erf->Write(FolderItem(file));
    } catch (const RuntimeException& e) {
        // A full disk, an archive file that can no longer be read, an imported
        // file deleted before the save: the file is as it was, and the user is
        // told here. Anything else is a fault for the error report.
        if (!dynamic_cast<const IOException*>(&e) && !dynamic_cast<const NilObjectException*>(&e))
            throw;
        Services::dialogs().fileFailureBox(file, e.Message);
        return true;
    }
    // Write can also fail by returning false instead of throwing. A box appears only if the
    // archive gives a reason, but the save is reported as failed either way.
    if (!written && !m_erf->writeError().isEmpty())
        Services::dialogs().fileFailureBox(file, m_erf->writeError());
    return !written;
}

// Gives true only when an archive was read from the file and shown. An empty path installs a new,
// empty archive and gives false without going through DisplayERF.
bool WindDocERF::OpenERF(const QString& file)
{
    return cascading(QStringLiteral("WindDocERF.OpenERF"), [&] {
        if (file.isEmpty()) {
            m_erf = std::make_unique<ERF>();
            return false;
        }
        // Read whole before it replaces the archive shown, so a revert whose
        // read fails leaves the user's imports and removals.
        auto erf = std::make_unique<ERF>();
        if (!erf->Read(FolderItem(file))) {
            Services::dialogs().fileFailureBox(file, erf->readError());
            return false;
        }
        m_erf = std::move(erf);
        DisplayERF();
        return true;
    });
}

// Brings the version box and the list in line with m_erf. Call it after m_erf has been replaced,
// since the rows are built from the archive as it is now.
void WindDocERF::DisplayERF()
{
    cascading(QStringLiteral("WindDocERF.DisplayERF"), [&] {
        // setChecked fires toggled when the state changes, which lands in CBVersion_Action. While
        // this flag is set that handler changes only the caption, so showing an archive never
        // writes a version back into it. The scope guard clears the flag on the early return and
        // on an exception too.
        bLoading = true;
        const auto done = qScopeGuard([this] { bLoading = false; });
        if (!m_erf)
            return;
        ui->CBVersion->setChecked(m_erf->Version() == u"V1.1");
        CBVersion_Action(ui->CBVersion->isChecked());  // the caption, also when the state did not change
        fillList();
    });
}

// Runs both for a user's click and from DisplayERF. Only a change made outside loading reaches the
// archive: ticking the box then sets "V1.1", unticking it sets "V1.0".
void WindDocERF::CBVersion_Action(bool ticked)
{
    ui->CBVersion->setText(ticked ? QStringLiteral("as v1.1 NWN2") : QStringLiteral("as v1.0 NWN1"));
    if (!bLoading && m_erf)
        m_erf->Version(ticked ? QStringLiteral("V1.1") : QStringLiteral("V1.0"));
}

// --- buttons ------------------------------------------------------------------------------

QString WindDocERF::openPrompt() const { return QStringLiteral("Select a Hak, Module, Erf or Save file to Open"); }

QString WindDocERF::openFilter() const
{
    // The two archive types list the same extensions: one "Archives" filter, then every file.
    return FileTypes::DocumentErf().dialogFilter() + QStringLiteral(";;All Files (*)");
}

void WindDocERF::Button_StripModule_Action()
{
    MessageDialogRequest request;
    request.icon = DialogIcon::Caution;
    request.message = QStringLiteral("Are you sure you want to strip this module");
    request.explanation = QStringLiteral(
        "This optimizes the module for use on the server, by removing resources needed for the toolset. The "
        "resulting file loads faster, but you HAVE to maintain an original copy prior to doing this.");
    request.actionCaption = QStringLiteral("Strip");
    request.cancelCaption = QStringLiteral("Cancel");
    // Stripping needs a deliberate choice: cancel is the default button, and any answer other than
    // Action leaves the module as it was.
    request.cancelIsDefault = true;
    aboutThisDocument(request);
    if (Services::dialogs().showMessage(request) == DialogButton::Action)
        RemoveStrip();
}

// Drops every entry of type trn or nwm, in either letter case, from the archive and then from the
// list. A missing archive or no match leaves the edited state alone.
void WindDocERF::RemoveStrip()
{
    std::vector<int> rows;
    if (m_erf) {
        // The model is not touched inside this loop, so the row numbers collected stay valid. With
        // five rows and matches at 1 and 3, the walk from row 4 down to 0 collects 3, then 1.
        for (int row = resourceModel()->count() - 1; row >= 0; --row) {
            const QString key = resourceModel()->row(row).key;
            const QString type = m_erf->getResTypeForIndex(key).toLower();
            if (type == u"trn" || type == u"nwm") {
                m_erf->RemoveKey(key);
                rows.push_back(row);
            }
        }
    }
    if (!rows.empty()) {
        // The selection is cleared before the rows go, so that it does not refer to rows about to
        // be removed.
        resourceList()->selectionModel()->clearSelection();
        resourceModel()->removeRowList(rows);
        SetDocumentEdited(true);
    }
    // The list goes to its first row, or to -1 (no row) when it is empty; the buttons are
    // refreshed after that so they see the final state.
    resourceList()->setListIndex(resourceModel()->count() > 0 ? 0 : -1);
    EnableInterfaceButtons();
}

void WindDocERF::enableOwnButtons()
{
    ui->Button_ImportWater->setVisible(false);
    // Only the last four characters of the document name count, in any case: "Castle.MOD" gives
    // ".mod" and enables stripping, "Castle.hak" does not.
    const bool isModule = DocumentName().right(4).toLower() == u".mod";
    if (ui->Button_StripModule->isEnabled() != isModule)
        ui->Button_StripModule->setEnabled(isModule);
}

// --- the archive ----------------------------------------------------------------------------

void WindDocERF::ensureContainer()
{
    if (!m_erf)
        m_erf = std::make_unique<ERF>();
}

qint32 WindDocERF::containerCount() const { return m_erf ? m_erf->getTotalRows() : 0; }

// Turns the position into the archive's key and builds the row from that, so rows made either way
// are the same.
ResourceListModel::Row WindDocERF::containerRow(qint32 index) const
{
    ResourceListModel::Row row;
    if (!m_erf)
        return row;
    const QString key = m_erf->getResKeyforIndex(index);
    return containerRow(key);
}

ResourceListModel::Row WindDocERF::containerRow(const QString& key) const
{
    ResourceListModel::Row row;
    if (!m_erf)
        return row;
    const ERFItem* entry = m_erf->item(key);
    // The archive's own key: two entries of one name whose types the table
    // lacks share the full name "name.???" but not the key.
    row.key = key;
    row.resref = m_erf->getResRefForIndex(key);
    row.type = m_erf->getResTypeForIndex(key);
    if (row.type.isEmpty())
        row.type = QStringLiteral("???");
    // A key without an entry gets size 0 instead of a size lookup; the row still carries the key
    // it was asked for.
    row.size = entry ? m_erf->getResDataSizeForIndex(key) : 0;
    return row;
}

bool WindDocERF::containerHas(const QString& key) const { return m_erf && m_erf->hasResRef(key); }

// The error text is set only when the import gave no key, so a caller should test the returned key
// and not the text.
QString WindDocERF::containerImport(const FolderItem& file, QString& error)
{
    ensureContainer();
    const QString key = m_erf->Import(file);
    if (key.isEmpty())
        error = m_erf->importError();
    return key;
}

void WindDocERF::containerRemove(const QString& key)
{
    if (m_erf)
        m_erf->RemoveKey(key);
}

// Hands the whole list to the archive in one call, in place of the base window's removal key by
// key.
void WindDocERF::containerRemove(const QStringList& keys)
{
    if (m_erf)
        m_erf->RemoveKeys(keys);
}

ArchiveNames::HeldReaders WindDocERF::containerKeepFilesOpen() const
{
    return m_erf ? m_erf->keepFilesOpen() : ArchiveNames::HeldReaders();
}

QString WindDocERF::containerExport(const QString& key, const FolderItem& folder,
                                    ArchiveNames::ExportNames& names) const
{
    return m_erf ? m_erf->Export(key, folder, names) : QString();
}

// The entries are named in the order the rows are visited (last selected
// first), then written in the order their bytes lie in the archive, its file
// read front to back in large blocks and checked for a change around each.
ResourceWindow::BulkSteps WindDocERF::containerBulkSteps(const FolderItem& folder)
{
    struct State {
        explicit State(const QString& path) : target(path) {}
        ArchiveNames::ExportFolder target;
        ERF::ExportBatch batch;
    };
    if (!m_erf)
        return {};
    // The three steps share this state, which lives as long as any of them does. They also hold
    // the window by plain pointer, so the steps must not outlive it.
    auto state = std::make_shared<State>(folder.path());
    BulkSteps steps;
    // Sized once for every row: a large export grows no list as it goes.
    steps.begin = [state](const QList<int>& rows, ArchiveNames::ExportNames& names) {
        names.reserve(size_t(rows.size()));
        state->batch.reserve(rows.size());
        return QString();
    };
    // Queued entries wait in the batch for the write step, while Written ones are already done.
    // Failed leaves the switch to fetch the archive's reason. No row is ever Skipped here, so the
    // finish step stays unset.
    steps.prepare = [this, state](int row, ArchiveNames::ExportNames& names, QString& why) {
        switch (m_erf->prepareExport(resourceModel()->keyAt(row), state->target, names, state->batch)) {
        case ERF::Prepared::Queued:
            return Step::Queued;
        case ERF::Prepared::Written:
            return Step::Written;
        case ERF::Prepared::Failed:
            break;
        }
        why = m_erf->exportError();
        return Step::Failed;
    };
    steps.write = [this, state](const std::function<void(qint32, const QString&)>& done) {
        const bool whole = m_erf->writeExports(state->batch, state->target, done, [] { EventYield::yieldNow(); });
        return whole ? QString() : m_erf->exportError();
    };
    return steps;
}

QString WindDocERF::containerExportError() const { return m_erf ? m_erf->exportError() : QString(); }

// Asks the archive about a change first, then checks what now lies at its path. An archive with no
// file behind it has nothing to compare and gives an empty text.
QString WindDocERF::containerChangedOnDisk() const
{
    if (!m_erf)
        return {};
    if (QString changed = m_erf->fileChangedError(); !changed.isEmpty())
        return changed;
    // A pipe or a folder put in the archive's place is refused, never opened.
    const FolderItem file = m_erf->ERFFile();
    return file.isNull() ? QString() : ArchiveNames::notRegularError(file.path(), QStringLiteral("ERF"));
}

std::optional<QByteArray> WindDocERF::containerData(const QString& key) const
{
    return m_erf ? m_erf->getResDataForIndex(key) : std::nullopt;
}

QString WindDocERF::containerType(const QString& key) const { return m_erf ? m_erf->getResTypeForIndex(key) : QString(); }

} // namespace wg
