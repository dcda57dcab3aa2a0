#include "archives/gui/WindDocKEY.h"

#include "ui_WindDocKEY.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/KEY.h"
#include "documents/FileTypes.h"
#include "foundation/BugReporterModule.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/Services.h"
#include "platform/gui/ControlAnchor.h"

#include <QGuiApplication>
#include <QScopeGuard>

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
    Services::dialogs().messageBox(KEY::writeError());
    return true;
}

bool WindDocKEY::OpenKEY(const QString& file)
{
    return cascading(QStringLiteral("WindDocKEY.OpenKEY"), [&] {
        m_bifSizes.clear();
        m_key = std::make_unique<KEY>();
        const FolderItem item(file);
        if (file.isEmpty() || !item.Exists() || item.Directory() || !m_key->Read(item))
            return false;
        DisplayKey();
        return true;
    });
}

void WindDocKEY::DisplayKey()
{
    cascading(QStringLiteral("WindDocKEY.DisplayKey"), [&] {
        if (!m_key)
            return;
        m_bifSizes.clear();
        ui->PopupBIFSelect->clear();
        for (qint32 i = 0; i < m_key->BifCount(); ++i) {
            BIF* bif = m_key->BifFile(i);
            ui->PopupBIFSelect->addItem(bif ? bif->FilePath() : QString());
        }
        fillList();
    });
}

QString WindDocKEY::openPrompt() const { return QStringLiteral("Select a KEY file to Open"); }

QString WindDocKEY::openFilter() const { return FileTypes::DocumentKey().dialogFilter(); }

void WindDocKEY::ensureContainer()
{
    if (!m_key)
        m_key = std::make_unique<KEY>();
}

qint32 WindDocKEY::containerCount() const { return m_key ? m_key->getTotalRows() : 0; }

ResourceListModel::Row WindDocKEY::containerRow(qint32 index) const
{
    if (!m_key)
        return {};
    const KEYItem* entry = m_key->itemAt(index);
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

ResourceListModel::Row WindDocKEY::rowOf(const KEYItem& entry) const
{
    ResourceListModel::Row row;
    row.resref = entry.ResRef();
    row.type = ArchiveGameLink::extensionForResourceType(entry.ResType());
    row.key = row.resref + u'.' + row.type;
    const qint32 size = sizeOf(entry);
    // A missing or unreadable BIF gives -1: shown as such, not as an empty resource.
    row.size = std::max(size, 0);
    row.bifMissing = size < 0;
    return row;
}

qint32 WindDocKEY::sizeOf(const KEYItem& entry) const
{
    const BIF* bif = entry.BifParent();
    if (!bif)
        return entry.DataSize();
    auto it = m_bifSizes.find(bif);
    if (it == m_bifSizes.end())
        it = m_bifSizes.insert(bif, entry.BifParent()->DataSizes());
    const qint32 index = entry.BIfItemIndex();
    return index >= 0 && index < it->size() ? it->at(index) : -1;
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
    const std::optional<QByteArray> data = m_key->getResDataForIndex(key);
    if (!data || data->isEmpty()) {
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
    }
    const QString name = m_key->Export(key, folder, names);
    if (name.isEmpty())
        m_exportError = m_key->exportError();
    return name;
}

std::optional<QByteArray> WindDocKEY::containerData(const QString& key) const
{
    return m_key ? m_key->getResDataForIndex(key) : std::nullopt;
}

QString WindDocKEY::containerType(const QString& key) const { return m_key ? m_key->getResTypeForIndex(key) : QString(); }

} // namespace wg
