#include "archives/KEY.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/ResourceManager.h"
#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace wg {

namespace {

// --- The KEY byte layout --------------------------------------------------------------
constexpr qint64 kHeaderSize = 64;
constexpr qint64 kFileEntrySize = 12;  // BIF size, name offset, name length, drives
constexpr qint64 kKeyEntrySize = 22;   // resref, type, id
constexpr qint64 kResRefSize = 16;
constexpr qint32 kItemsPerBif = 1048576;  // id = BIF index x 2^20 + item index

qint32 le32(const char* p) { return qFromLittleEndian<qint32>(p); }

// The length of a resref field's name: trailing white space goes, then
// trailing NULs; white space before the NULs that fill the field stays.
qsizetype resrefLength(QByteArrayView field)
{
    auto isSpace = [](char byte) {
        const auto b = static_cast<unsigned char>(byte);
        return b < 0x80 ? QChar(b).isSpace() : Windows1252::decode(QByteArrayView(&byte, 1)).at(0).isSpace();
    };
    qsizetype end = field.size();
    while (end > 0 && isSpace(field[end - 1]))
        --end;
    while (end > 0 && field[end - 1] == '\0')
        --end;
    return end;
}

} // namespace

KEY::KEY() = default;

KEY::KEY(const FolderItem& file) { (void)Read(file); }

KEY::~KEY()
{
    // Entries kept past this KEY (by a resource manager) must not reach back.
    for (const auto& bif : myBIFFiles)
        bif->KeyParent(nullptr);
}

// --- Reading ---------------------------------------------------------------------------

bool KEY::Read(const FolderItem& file)
{
    return cascading(QStringLiteral("KEY.Read"), [&] {
        mInited = false;
        if (file.isNull() || !QFileInfo(file.path()).isFile())
            return false;
        QFile in(file.path());
        if (!in.open(QIODevice::ReadOnly))
            return false;
        fKeyFile = file;
        return readAll(in);
    });
}

bool KEY::Read(QIODevice& device)
{
    return cascading(QStringLiteral("KEY.Read"), [&] {
        mInited = false;
        return readAll(device);
    });
}

void KEY::Reset()
{
    for (const auto& bif : myBIFFiles)
        bif->KeyParent(nullptr);
    myBIFFiles.clear();
    myKeyItems.emplace();
}

bool KEY::readAll(QIODevice& device)
{
    Reset();
    const qint64 fileSize = device.size();
    if (!device.seek(0) || !ReadHeader(device.read(kHeaderSize)))
        return false;
    ReadBifFiles(device, fileSize);
    ReadKeys(device, fileSize);
    mInited = true;
    return true;
}

bool KEY::ReadHeader(QByteArrayView block)
{
    return cascading(QStringLiteral("KEY.ReadHeader"), [&] {
        if (block.size() < kHeaderSize)
            return false;
        FileType(QString::fromLatin1(block.sliced(0, 4)));
        Version(QString::fromLatin1(block.sliced(4, 4)));
        myBifCount = le32(block.data() + 8);
        myKeyCount = le32(block.data() + 12);
        myOffsetToFileTable = le32(block.data() + 16);
        myOffsetToKeyTable = le32(block.data() + 20);
        setBuildDateFromHeader(le32(block.data() + 28), le32(block.data() + 24));
        return true;
    });
}

void KEY::ReadBifFiles(QIODevice& device, qint64 fileSize)
{
    // Only the entries that lie whole inside the file are read.
    qint64 count = std::max<qint32>(myBifCount, 0);
    if (myOffsetToFileTable < 0)
        count = 0;
    count = std::min(count, std::max<qint64>(0, (fileSize - myOffsetToFileTable) / kFileEntrySize));
    if (count == 0 || !device.seek(myOffsetToFileTable))
        return;
    const QByteArray table = device.read(count * kFileEntrySize);
    count = table.size() / kFileEntrySize;
    myBIFFiles.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const char* e = table.constData() + i * kFileEntrySize;
        const quint32 size = qFromLittleEndian<quint32>(e);
        const qint64 nameOffset = qFromLittleEndian<quint32>(e + 4);
        const qint64 nameLength = qFromLittleEndian<quint16>(e + 8);
        const quint16 drives = qFromLittleEndian<quint16>(e + 10);
        auto bif = std::make_shared<BIF>();
        bif->KeyParent(this);
        bif->Drive(drives);
        bif->FileSize(qint32(size));
        // A name that does not lie inside the file leaves the BIF nameless,
        // so it finds no file; the positions of the others stay.
        if (nameOffset + nameLength <= fileSize && device.seek(nameOffset))
            bif->FilePath(Windows1252::decode(device.read(nameLength)));
        myBIFFiles.push_back(std::move(bif));
    }
}

void KEY::ReadKeys(QIODevice& device, qint64 fileSize)
{
    cascading(QStringLiteral("KEY.ReadKeys"), [&] {
        qint64 count = std::max<qint32>(myKeyCount, 0);
        if (myOffsetToKeyTable < 0)
            count = 0;
        count = std::min(count, std::max<qint64>(0, (fileSize - myOffsetToKeyTable) / kKeyEntrySize));
        if (count == 0 || !device.seek(myOffsetToKeyTable))
            return;
        const QByteArray table = device.read(count * kKeyEntrySize);
        count = table.size() / kKeyEntrySize;
        // One block holds every entry; each shared entry points into it.
        auto block = std::make_shared<std::vector<KEYItem>>(size_t(count));
        myKeyItems->reserve(myKeyItems->size() + count);
        for (qint64 i = 0; i < count; ++i) {
            const char* e = table.constData() + i * kKeyEntrySize;
            const QByteArrayView field(e, kResRefSize);
            const qsizetype nameLength = resrefLength(field);
            const qint32 type = qFromLittleEndian<quint16>(e + 16);
            const qint32 id = le32(e + 18);
            const qint32 bifIndex = id / kItemsPerBif;
            const QString key = ArchiveNames::resourceKey(field.first(nameLength),
                                                          ArchiveGameLink::extensionForResourceType(type));
            const std::shared_ptr<KEYItem> entry(block, &(*block)[size_t(i)]);
            entry->KeyParent(this);
            if (bifIndex >= 0 && bifIndex < qint64(myBIFFiles.size()))
                entry->BifParent(myBIFFiles[size_t(bifIndex)]);
            entry->KeyIndex(qint32(i));
            entry->BIfIndex(bifIndex);
            entry->BIfItemIndex(id % kItemsPerBif);
            entry->ResRefFromKey(key, nameLength);
            entry->ResType(type);
            entry->ResId(id);
            myKeyItems->insert(key, entry);
            if (oResourceManager)
                oResourceManager->KeyItem(key, entry);
        }
    });
}

// --- Header values -------------------------------------------------------------------------

QString KEY::FileType()
{
    myFileType = myFileType.trimmed().toUpper();
    if (myFileType != u"KEY")
        myFileType = QStringLiteral("KEY");
    return myFileType;
}

void KEY::FileType(const QString& type)
{
    const QString trimmed = type.trimmed();
    myFileType = trimmed.compare(u"KEY", Qt::CaseInsensitive) == 0 ? trimmed : QStringLiteral("KEY");
}

QString KEY::Version() const
{
    return myVersion.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1.1");
}

void KEY::Version(const QString& version)
{
    myVersion = version.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1.1");
}

QDateTime KEY::BuildDate()
{
    if (!myBuildDate)
        myBuildDate = QDateTime::currentDateTime();
    return *myBuildDate;
}

void KEY::BuildDate(qint32 dayOfYear, qint32 year)
{
    QDateTime date(QDate(year, 1, 1), QTime(0, 0));
    myBuildDate = date.addSecs((qint64(dayOfYear) - 1) * 86400);
}

// A header's date counts years from 1900. One outside 1900 to 9999 (a damaged
// header) is no date at all: the date then reads as the current one.
void KEY::setBuildDateFromHeader(qint32 dayOfYear, qint32 yearsSince1900)
{
    const qint64 year = qint64(yearsSince1900) + 1900;
    if (year < 1900 || year > 9999 || dayOfYear < -366 || dayOfYear > 366 * 10) {
        myBuildDate.reset();
        return;
    }
    BuildDate(dayOfYear, qint32(year));
}

BIF* KEY::BifFile(qint32 index) const
{
    return index >= 0 && index < qint64(myBIFFiles.size()) ? myBIFFiles[size_t(index)].get() : nullptr;
}

// --- Lookups ------------------------------------------------------------------------------

KEYItem* KEY::item(const QString& key) const
{
    if (!myKeyItems)
        return nullptr;
    const auto* found = myKeyItems->find(key);
    return found ? found->get() : nullptr;
}

KEYItem* KEY::itemAt(qint32 index) const
{
    if (!myKeyItems || index < 0 || index >= myKeyItems->size())
        return nullptr;
    return myKeyItems->valueAt(index).get();
}

qint32 KEY::getTotalRows() const { return myKeyItems ? qint32(myKeyItems->size()) : 0; }

QString KEY::getResKeyforIndex(qint32 index) const
{
    if (!myKeyItems || index < 0 || index >= myKeyItems->size())
        return QString();
    return myKeyItems->keyAt(index);
}

bool KEY::hasResRef(const QString& key) const { return item(key) != nullptr; }

std::optional<QByteArray> KEY::getResDataForIndex(qint32 index) const
{
    return getResDataForIndex(getResKeyforIndex(index));
}
std::optional<QByteArray> KEY::getResDataForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? std::optional<QByteArray>(e->Data()) : std::nullopt;
}

qint32 KEY::getResDataSizeForIndex(qint32 index) const { return getResDataSizeForIndex(getResKeyforIndex(index)); }
qint32 KEY::getResDataSizeForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->DataSize() : 0;
}

QString KEY::getResFullNameForIndex(qint32 index) const
{
    return getResFullNameForIndex(getResKeyforIndex(index));
}
QString KEY::getResFullNameForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResRef() + u'.' + ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}

qint32 KEY::getResIDForIndex(qint32 index) const { return getResIDForIndex(getResKeyforIndex(index)); }
qint32 KEY::getResIDForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResId() : 0;
}

QString KEY::getResRefForIndex(qint32 index) const { return getResRefForIndex(getResKeyforIndex(index)); }
QString KEY::getResRefForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResRef() : QString();
}

QString KEY::getResTypeForIndex(qint32 index) const { return getResTypeForIndex(getResKeyforIndex(index)); }
QString KEY::getResTypeForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}

qint32 KEY::getResTypeIntegerForIndex(qint32 index) const
{
    return getResTypeIntegerForIndex(getResKeyforIndex(index));
}
qint32 KEY::getResTypeIntegerForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResType() : 0;
}

std::optional<QByteArray> KEY::GetResource(const QString& resRef, qint32 type) const
{
    return getResDataForIndex(resRef + u'.' + ArchiveGameLink::extensionForResourceType(type));
}

qint32 KEY::GetResourceLength(const QString& resRef, qint32 type) const
{
    return getResDataSizeForIndex(resRef + u'.' + ArchiveGameLink::extensionForResourceType(type));
}

// --- Editing and export ----------------------------------------------------------------------

void KEY::Export(const QString& key, const FolderItem& folder) const
{
    ArchiveNames::ExportNames names;
    (void)Export(key, folder, names);
}

QString KEY::Export(const QString& key, const FolderItem& folder, ArchiveNames::ExportNames& names) const
{
    if (folder.isNull() || !ArchiveNames::isFolder(folder.path()))
        return QString();
    const KEYItem* e = item(key);
    if (!e)
        return QString();
    const QString fullName = getResFullNameForIndex(key);
    if (ArchiveNames::safeFileName(fullName).isEmpty())
        return QString();
    const QByteArray bytes = e->Data();
    // An empty block stands for "no bytes" (no BIF, or one that cannot be read)
    // unless the BIF really lists the resource as empty.
    if (bytes.isEmpty() && (!e->BifParent() || e->DataSize() != 0))
        return QString();
    const QString name = names.claim(fullName);
    return ArchiveNames::writeWholeFile(folder.path() + u'/' + name, bytes) ? name : QString();
}

void KEY::Export(qint32 index, const FolderItem& folder) const { Export(getResKeyforIndex(index), folder); }

ArchiveNames::HeldReaders KEY::keepFilesOpen() const
{
    std::vector<std::shared_ptr<ArchiveNames::SharedReader>> readers;
    readers.reserve(myBIFFiles.size());
    for (const auto& bif : myBIFFiles)
        readers.push_back(bif->reader());
    return ArchiveNames::HeldReaders(std::move(readers));
}

void KEY::RemoveKey(const QString& key)
{
    if (myKeyItems)
        myKeyItems->remove(key);
}

void KEY::RemoveKey(qint32 index) { RemoveKey(getResKeyforIndex(index)); }

void KEY::RemoveKeys(const QStringList& keys)
{
    if (!myKeyItems || keys.isEmpty())
        return;
    if (keys.size() == 1) {
        RemoveKey(keys.front());
        return;
    }
    ArchiveNames::removeKeys(*myKeyItems, keys);
}

QString KEY::Import(const FolderItem& file)
{
    if (file.isNull())
        return QString();
    if (file.Directory())
        return QString();
    return importName(file.Name());
}

QString KEY::Import(const QByteArray& /*block*/, const QString& name) { return importName(name); }

QString KEY::importName(const QString& name)
{
    const QString resref = KestinUtilities::GetBeforeLast(name, QStringLiteral("."), false, true);
    const qint32 type = ArchiveGameLink::resourceTypeForExtension(FileUtilities::Extension(name));
    if (type < 0)
        return QString();
    const QString key = resref + u'.' + ArchiveGameLink::extensionForResourceType(type);
    auto entry = std::make_shared<KEYItem>();
    entry->KeyParent(this);
    entry->KeyIndex(-1);
    entry->BIfIndex(-1);
    entry->ResRef(resref);
    entry->ResType(type);
    entry->ResId(0);
    if (!myKeyItems)
        myKeyItems.emplace();
    myKeyItems->insert(key, entry);
    return key;
}

bool KEY::Write(const FolderItem& /*file*/) { return false; }

} // namespace wg
