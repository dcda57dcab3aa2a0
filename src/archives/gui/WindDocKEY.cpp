#include "archives/gui/WindDocKEY.h"

#include "ui_WindDocKEY.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/KEY.h"
#include "archives/gui/KeyRowSource.h"
#include "documents/FileTypes.h"
#include "foundation/BugReporterModule.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/Services.h"
#include "platform/gui/ControlAnchor.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

namespace wg {

WindDocKEY::WindDocKEY(QWidget* parent) : ResourceWindow(parent), ui(std::make_unique<Ui::WindDocKEY>())
{
    ui->setupUi(this);
    resize(515, 485);
    centralWidget()->resize(515, 485);
    ControlAnchor::anchor(ui->DocData, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    ControlAnchor::anchor(ui->imagePreview, Qt::TopEdge | Qt::BottomEdge);
    attachControls(controlsOf(*ui));
}

WindDocKEY::~WindDocKEY() = default;

bool WindDocKEY::Event_LoadDocument(const QString& file) { return !OpenKEY(file); }

bool WindDocKEY::Event_SaveDocument(const QString& file)
{
    if (!m_key)
        return true;
    if (m_key->Write(FolderItem(file)))
        return false;
    // Imports and removals live only in this window; the index file is never rewritten.
    Services::dialogs().fileFailureBox(file, KEY::writeError());
    return true;
}

bool WindDocKEY::OpenKEY(const QString& file)
{
    return cascading(QStringLiteral("WindDocKEY.OpenKEY"), [&] {
        if (file.isEmpty()) {
            m_rows.reset();
            m_key = std::make_shared<KEY>();
            return false;
        }
        // Read whole before it replaces the index shown, so a revert whose
        // read fails leaves the window as it was.
        auto key = std::make_shared<KEY>();
        if (!key->Read(FolderItem(file))) {
            Services::dialogs().fileFailureBox(file, key->readError());
            return false;
        }
        m_rows.reset();
        m_key = std::move(key);
        DisplayKey();
        return true;
    });
}

void WindDocKEY::DisplayKey()
{
    cascading(QStringLiteral("WindDocKEY.DisplayKey"), [&] {
        if (!m_key)
            return;
        m_rows.reset();
        ui->PopupBIFSelect->clear();
        for (qint32 i = 0; i < m_key->BifCount(); ++i) {
            BIF* bif = m_key->BifFile(i);
            ui->PopupBIFSelect->addItem(bif ? bif->FilePath() : QString());
            // What the list shows is what these files hold now.
            if (bif)
                bif->recordIdentity();
        }
        fillList();
    });
}

QString WindDocKEY::openPrompt() const { return QStringLiteral("Select a KEY file to Open"); }

QString WindDocKEY::openFilter() const { return FileTypes::DocumentKey().dialogFilter(); }

void WindDocKEY::ensureContainer()
{
    if (!m_key)
        m_key = std::make_shared<KEY>();
}

qint32 WindDocKEY::containerCount() const { return m_key ? m_key->getTotalRows() : 0; }

std::shared_ptr<const ResourceListModel::RowSource> WindDocKEY::containerRowSource() const
{
    // A KEY read without its table (never read) lists its entries one by one.
    if (!m_key || m_key->listedCount() != m_key->getTotalRows() || m_key->listedCount() == 0)
        return nullptr;
    if (!m_rows)
        m_rows = std::make_shared<KeyRowSource>(m_key);
    return m_rows;
}

ResourceListModel::Row WindDocKEY::containerRow(qint32 index) const
{
    const KEYItem* entry = m_key ? m_key->itemAt(index) : nullptr;
    return entry ? rowOf(*entry) : ResourceListModel::Row{};
}

ResourceListModel::Row WindDocKEY::containerRow(const QString& key) const
{
    ResourceListModel::Row row;
    if (!m_key)
        return row;
    const KEYItem* entry = m_key->item(key);
    if (!entry) {
        row.key = key;
        return row;
    }
    return rowOf(*entry);
}

ResourceListModel::Row WindDocKEY::rowOf(const KEYItem& entry)
{
    ResourceListModel::Row row;
    row.resref = entry.ResRef();
    row.type = ArchiveGameLink::extensionForResourceType(entry.ResType());
    row.key = row.resref + u'.' + ArchiveNames::keyExtension(entry.ResType());
    // A missing or unreadable BIF gives -1: shown as such, not as an empty resource.
    const qint32 size = entry.DataSize();
    row.size = std::max(size, 0);
    row.bifMissing = size < 0;
    return row;
}

bool WindDocKEY::containerHas(const QString& key) const { return m_key && m_key->hasResRef(key); }

QString WindDocKEY::containerImport(const FolderItem& file, QString&)
{
    ensureContainer();
    return m_key->Import(file);
}

void WindDocKEY::containerRemove(const QString& key)
{
    if (m_key)
        m_key->RemoveKey(key);
}

void WindDocKEY::containerRemove(const QStringList& keys)
{
    if (m_key)
        m_key->RemoveKeys(keys);
}

ArchiveNames::HeldReaders WindDocKEY::containerKeepFilesOpen() const
{
    return m_key ? m_key->keepFilesOpen() : ArchiveNames::HeldReaders();
}

QString WindDocKEY::containerExport(const QString& key, const FolderItem& folder,
                                    ArchiveNames::ExportNames& names) const
{
    m_exportError.clear();
    if (!m_key)
        return QString();
    // An imported key has no bytes: its export is an empty file of its name.
    const KEYItem* entry = m_key->item(key);
    if (entry && entry->BIfIndex() < 0) {
        const QString fullName = m_key->getResFullNameForIndex(key);
        const QString name = ArchiveNames::safeFileName(fullName).isEmpty() || !folder.Directory()
            ? QString()
            : names.claim(fullName);
        if (name.isEmpty() || !ArchiveNames::writeWholeFile(folder.path() + u'/' + name, QByteArray())) {
            m_exportError = QStringLiteral("\"%1\" could not be written into the folder.").arg(fullName);
            return QString();
        }
        return name;
    }
    const QString name = m_key->Export(key, folder, names);
    if (name.isEmpty())
        m_exportError = m_key->exportError();
    return name;
}

// The rows shown from the key table are written straight from their row: the
// folder is opened once, each BIF is asked once whether it can be read, and
// the rows of a BIF that cannot are left out together, said in one line. The
// rows are named in the order they are visited, then written BIF by BIF in
// the order their bytes lie, each BIF read front to back in large blocks and
// checked for a change around each. Rows the list holds itself (imports) go
// through containerExport.
ResourceWindow::BulkSteps WindDocKEY::containerBulkSteps(const FolderItem& folder)
{
    struct State {
        explicit State(const QString& path) : target(path) {}
        ArchiveNames::ExportFolder target;
        KEY::ListedBatch batch;
        std::vector<char> unreadable;  ///< by BIF position
        std::vector<QString> unreadableWhy;  ///< by BIF position: the failed read's words, taken when it failed
        std::vector<qsizetype> skipped;
    };
    if (!m_key)
        return {};
    auto state = std::make_shared<State>(folder.path());
    BulkSteps steps;
    steps.begin = [this, state](const QList<int>& rows, ArchiveNames::ExportNames& names) {
        const ResourceListModel& model = *resourceModel();
        const qint32 bifCount = m_key->BifCount();
        // A BIF rewritten since the list read it would hand out other bytes
        // under the old names: the export is refused before anything is
        // written. The listed rows of each BIF are counted too: the batch is
        // sized once.
        std::vector<char> used(size_t(bifCount), 0);
        std::vector<qint32> listedOfBif(size_t(bifCount), 0);
        for (const int row : rows) {
            if (row < 0 || row >= model.count())
                continue;
            const int listed = model.sourceIndex(row);
            const KEYItem* entry = listed < 0 ? m_key->item(model.keyAt(row)) : nullptr;
            const qint32 bifIndex = listed >= 0 ? m_key->listedBifIndex(listed) : (entry ? entry->BIfIndex() : -1);
            if (bifIndex >= 0 && bifIndex < bifCount) {
                used[size_t(bifIndex)] = 1;
                if (listed >= 0)
                    ++listedOfBif[size_t(bifIndex)];
            }
        }
        for (qint32 b = 0; b < bifCount; ++b) {
            BIF* bif = m_key->BifFile(b);
            if (used[size_t(b)] && bif && bif->changedOnDisk())
                return KEY::bifChangedError(*bif);
        }
        // Each BIF with rows here is asked once whether it can be read; rows
        // of one that cannot are never queued, so their room is not taken.
        state->unreadable.assign(size_t(bifCount), 0);
        state->unreadableWhy.assign(size_t(bifCount), QString());
        state->skipped.assign(size_t(bifCount), 0);
        for (qint32 b = 0; b < bifCount; ++b) {
            BIF* bif = m_key->BifFile(b);
            if (listedOfBif[size_t(b)] > 0 && bif) {
                state->unreadable[size_t(b)] = bif->Readable() ? 0 : 1;
                if (state->unreadable[size_t(b)])
                    state->unreadableWhy[size_t(b)] = bif->openError();
                if (state->unreadable[size_t(b)])
                    listedOfBif[size_t(b)] = 0;
            }
        }
        names.reserve(state->batch.reserve(listedOfBif));
        return QString();
    };
    steps.prepare = [this, state, folder](int row, ArchiveNames::ExportNames& names, QString& why) {
        const ResourceListModel& model = *resourceModel();
        const int listed = model.sourceIndex(row);
        if (listed < 0) {
            if (!containerExport(model.keyAt(row), folder, names).isEmpty())
                return Step::Written;
            why = containerExportError();
            return Step::Failed;
        }
        const qint32 bifIndex = m_key->listedBifIndex(listed);
        if (m_key->BifFile(bifIndex) && state->unreadable[size_t(bifIndex)]) {
            ++state->skipped[size_t(bifIndex)];
            return Step::Skipped;
        }
        switch (m_key->prepareListed(listed, state->target, names, state->batch)) {
        case KEY::Prepared::Queued:
            return Step::Queued;
        case KEY::Prepared::Written:
            return Step::Written;
        case KEY::Prepared::Failed:
            break;
        }
        why = m_key->exportError();
        return Step::Failed;
    };
    steps.write = [this, state](const std::function<void(qint32, const QString&)>& done) {
        const qint32 stopped = m_key->writeListed(state->batch, state->target, done, [] { EventYield::yieldNow(); });
        return stopped < 0 ? QString() : m_key->exportError();
    };
    steps.finish = [this, state](ExportOutcome& outcome) {
        for (qint32 b = 0; b < qint32(state->skipped.size()); ++b) {
            if (state->skipped[size_t(b)] == 0)
                continue;
            BIF* bif = m_key->BifFile(b);
            const QString entries = state->skipped[size_t(b)] == 1
                ? QStringLiteral("1 entry")
                : QStringLiteral("%1 entries").arg(state->skipped[size_t(b)]);
            // Changed while the export ran: said as such, with what it left out.
            if (bif && bif->changedOnDisk())
                outcome.unwritten << KEY::bifChangedError(*bif) + QStringLiteral(": %1 not written.").arg(entries);
            else if (!state->unreadableWhy[size_t(b)].isEmpty())
                outcome.unwritten << state->unreadableWhy[size_t(b)] + QStringLiteral(": %1 not written.").arg(entries);
            else if (bif && !bif->openError().isEmpty())
                outcome.unwritten << bif->openError() + QStringLiteral(": %1 not written.").arg(entries);
            else
                outcome.unwritten << QStringLiteral("BIF file \"%1\" is missing or damaged: %2 not written.")
                                         .arg(bif ? bif->FilePath() : QString(), entries);
        }
    };
    return steps;
}

std::optional<QByteArray> WindDocKEY::containerData(const QString& key) const
{
    if (!m_key)
        return std::nullopt;
    const KEYItem* entry = m_key->item(key);
    BIF* bif = entry ? entry->BifParent() : nullptr;
    if (bif && bif->changedOnDisk()) {
        // Bytes at the offsets read before would be another file's.
        Services::dialogs().failureBox(KEY::bifChangedError(*bif));
        return std::nullopt;
    }
    std::optional<QByteArray> data = m_key->getResDataForIndex(key);
    // Refused by the read itself: changed during it, or no file to read.
    if (bif && data && data->isEmpty()) {
        if (bif->changedOnDisk())
            Services::dialogs().failureBox(KEY::bifChangedError(*bif));
        else if (!bif->openError().isEmpty())
            Services::dialogs().failureBox(bif->openError());
    }
    return data;
}

QString WindDocKEY::containerType(const QString& key) const { return m_key ? m_key->getResTypeForIndex(key) : QString(); }

} // namespace wg
