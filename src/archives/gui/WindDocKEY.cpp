#include "archives/gui/WindDocKEY.h"

#include "ui_WindDocKEY.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/KEY.h"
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

namespace {

QString changedOnDisk(const BIF& bif)
{
    return QStringLiteral("the BIF file \"%1\" changed on disk; reopen the KEY").arg(bif.FilePath());
}

} // namespace

// The rows of the key table as read, for the list to show in place. Sizes
// come from each BIF's table, read once when the first of its rows is shown.
class WindDocKEY::KeyRows final : public ResourceListModel::RowSource {
public:
    explicit KeyRows(std::shared_ptr<KEY> key) : m_key(std::move(key)), m_sizes(size_t(m_key->BifCount())) {}

    int count() const override { return m_key->listedCount(); }
    QString key(int index) const override { return m_key->listedKey(index); }
    QString resref(int index) const override { return m_key->listedResRef(index); }
    QString type(int index) const override { return m_key->listedExtension(index); }
    int indexOfKey(const QString& key) const override { return m_key->listedRow(key); }
    qint64 size(int index) const override
    {
        const qint32 bifIndex = m_key->listedBifIndex(index);
        BIF* bif = m_key->BifFile(bifIndex);
        // A key naming no BIF of the index has no bytes: an empty resource.
        if (!bif)
            return 0;
        std::optional<QList<qint32>>& sizes = m_sizes[size_t(bifIndex)];
        if (!sizes)
            sizes = bif->DataSizes();
        const qint32 item = m_key->listedBifItem(index);
        // A missing or unreadable BIF gives -1: shown as such, not as an empty resource.
        return item >= 0 && item < sizes->size() ? sizes->at(item) : -1;
    }

private:
    std::shared_ptr<KEY> m_key;
    mutable std::vector<std::optional<QList<qint32>>> m_sizes;  ///< by BIF position, read when first needed
};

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
        m_rows.reset();
        m_key = std::make_shared<KEY>();
        if (file.isEmpty())
            return false;
        if (!m_key->Read(FolderItem(file))) {
            Services::dialogs().fileFailureBox(file, m_key->readError());
            return false;
        }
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
        m_rows = std::make_shared<KeyRows>(m_key);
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
    row.key = row.resref + u'.' + row.type;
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
// the order their bytes lie, each BIF read front to back in large blocks.
// Rows the list holds itself (imports) go through containerExport.
ResourceWindow::ExportOutcome WindDocKEY::containerExportRows(const QList<int>& rows, const FolderItem& folder)
{
    ExportOutcome outcome;
    if (!m_key)
        return outcome;
    const ResourceListModel& model = *resourceModel();
    const qint32 bifCount = m_key->BifCount();
    // A BIF rewritten since the list read it would hand out other bytes under
    // the old names: the export is refused before anything is written.
    // The listed rows of each BIF are counted too: the batch is sized once.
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
        if (used[size_t(b)] && bif && bif->changedOnDisk()) {
            outcome.refused = changedOnDisk(*bif);
            return outcome;
        }
    }

    const ArchiveNames::HeldReaders open = m_key->keepFilesOpen();
    ArchiveNames::ExportNames names;
    const ArchiveNames::ExportFolder target(folder.path());
    std::vector<char> unreadable(size_t(bifCount), 0);
    std::vector<qsizetype> skipped(size_t(bifCount), 0);
    // Each BIF with rows here is asked once whether it can be read; rows of
    // one that cannot are never queued, so their room is not taken.
    for (qint32 b = 0; b < bifCount; ++b) {
        BIF* bif = m_key->BifFile(b);
        if (listedOfBif[size_t(b)] > 0 && bif) {
            unreadable[size_t(b)] = bif->Readable() ? 0 : 1;
            if (unreadable[size_t(b)])
                listedOfBif[size_t(b)] = 0;
        }
    }
    KEY::ListedBatch batch;
    const size_t queueable = batch.reserve(listedOfBif);
    names.reserve(queueable);
    ExportLedger ledger{qsizetype(queueable)};
    qsizetype position = 0;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it, ++position) {
        if (*it < 0 || *it >= model.count())
            continue;
        ++outcome.tried;
        const int listed = model.sourceIndex(*it);
        if (listed < 0) {
            if (containerExport(model.keyAt(*it), folder, names).isEmpty())
                ledger.failed(position, containerExportError());
            else
                ++outcome.written;
            EventYield::yieldNow();
            continue;
        }
        const qint32 bifIndex = m_key->listedBifIndex(listed);
        if (m_key->BifFile(bifIndex) && unreadable[size_t(bifIndex)]) {
            ++skipped[size_t(bifIndex)];
            continue;
        }
        switch (m_key->prepareListed(listed, target, names, batch)) {
        case KEY::Prepared::Queued:
            ledger.queued(position);
            break;
        case KEY::Prepared::Written:
            ++outcome.written;
            break;
        case KEY::Prepared::Failed:
            ledger.failed(position, m_key->exportError());
            break;
        }
    }
    m_key->writeListed(
        batch, target,
        [&](qint32 tag, const QString& error) { ledger.written(outcome, tag, error); },
        [] { EventYield::yieldNow(); });
    for (qint32 b = 0; b < bifCount; ++b) {
        if (skipped[size_t(b)] > 0) {
            BIF* bif = m_key->BifFile(b);
            const QString entries = skipped[size_t(b)] == 1 ? QStringLiteral("1 entry")
                                                              : QStringLiteral("%1 entries").arg(skipped[size_t(b)]);
            // Changed while the export ran: said as such, with what it left out.
            if (bif && bif->changedOnDisk())
                outcome.unwritten << changedOnDisk(*bif) + QStringLiteral(": %1 not written.").arg(entries);
            else
                outcome.unwritten << QStringLiteral("BIF file \"%1\" is missing or damaged: %2 not written.")
                                         .arg(bif ? bif->FilePath() : QString(), entries);
        }
    }
    ledger.close(outcome);
    return outcome;
}

std::optional<QByteArray> WindDocKEY::containerData(const QString& key) const
{
    if (!m_key)
        return std::nullopt;
    const KEYItem* entry = m_key->item(key);
    if (entry && entry->BifParent() && entry->BifParent()->changedOnDisk()) {
        // Bytes at the offsets read before would be another file's.
        Services::dialogs().failureBox(changedOnDisk(*entry->BifParent()));
        return std::nullopt;
    }
    return m_key->getResDataForIndex(key);
}

QString WindDocKEY::containerType(const QString& key) const { return m_key ? m_key->getResTypeForIndex(key) : QString(); }

} // namespace wg
