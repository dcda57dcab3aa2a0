#include "archives/ERF.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"
#include "platform/FileRead.h"
#include "platform/ProgressBar.h"
#include "platform/RuntimeException.h"
#include "platform/WholeFileSave.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

namespace wg {

namespace {

// --- The ERF byte layout ---------------------------------------------------------
constexpr qint64 kHeaderSize = 160;
constexpr qint64 kResourceRecordSize = 8;  // offset, size
constexpr qint64 kMaxOffset = std::numeric_limits<qint32>::max();  // offsets are read as signed 32-bit

const QStringList& knownTypeWords()
{
    static const QStringList words{QStringLiteral("ERF"), QStringLiteral("MOD"), QStringLiteral("SAV"),
                                   QStringLiteral("HAK"), QStringLiteral("NWM")};
    return words;
}

// The type word a write stores: the one the target's extension names
// ("copy.hak" is a HAK; a persistent world's "pwc" is written as an ERF),
// else the archive's own, so that a copy named with another ending
// ("demo.backup") stays what it was.
QString typeWordFor(const QString& fileName, const QString& current)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot > 0 ? fileName.mid(dot + 1).toUpper() : QString();
    if (extension == u"PWC")
        return QStringLiteral("ERF");
    return knownTypeWords().contains(extension) ? extension : current;
}

// The archive's file as the document knows it from now on: an archive is
// edited and saved, so its file is watched for writes from now on, and a
// small one digested at once; a larger one is read whole only where it cannot
// be watched, on a thread of its own, so that opening it waits for no hashing.
ArchiveNames::FileContent knownAs(const QString& path, const std::optional<ArchiveNames::FileIdentity>& identity)
{
    if (!identity)
        return {};
    return ArchiveNames::FileContent(path, *identity, ArchiveNames::FileContent::Digest::NowIfSmall);
}

qint32 le32(QByteArrayView b, qint64 at) { return qFromLittleEndian<qint32>(b.data() + at); }

// Why a header is not one of the ERF family, or the empty text when it is:
// one of the type words (or a blank one, as some second-game archives have)
// and version V1.0 or V1.1.
QString notTheFamily(QByteArrayView header)
{
    const QString word = QString::fromLatin1(header.first(4)).remove(u'\0').trimmed().toUpper();
    const QString version = QString::fromLatin1(header.sliced(4, 4)).toUpper();
    if ((!word.isEmpty() && !knownTypeWords().contains(word) && word != u"PWC")
        || (version != u"V1.0" && version != u"V1.1"))
        return QStringLiteral("Not an ERF file: it begins with neither an archive type word nor version V1.0 or V1.1.");
    return QString();
}

// The length of a resref field's name: the NULs that pad the field go.
qsizetype nameLengthOf(QByteArrayView field)
{
    qsizetype end = field.size();
    while (end > 0 && field[end - 1] == '\0')
        --end;
    return end;
}

using ArchiveNames::keyExtension;

// Why an entry read from the archive is not exported or saved: it yields
// fewer bytes than it lists. One text for every path that refuses it.
QString shortEntry(const QString& key, qint64 yielded, qint64 listed)
{
    return QStringLiteral("Archive entry \"%1\" yields %2 of its %3 bytes: the archive's file is damaged or gone.")
        .arg(key)
        .arg(yielded)
        .arg(listed);
}

QString changedOnDisk(const ArchiveNames::FileContent& known)
{
    return QStringLiteral("the archive %1; reopen it").arg(known.changedOnDiskText());
}

// How often the writer moves its progress bar: every fifth entry for small
// archives, about a hundred or a thousand times for larger ones.
qint32 progressStep(qint32 count)
{
    if (count <= 100)
        return 5;
    if (count <= 10000)
        return count / 100;
    return count / 1000;
}

} // namespace

ERF::ERF() = default;

ERF::ERF(const FolderItem& file)
{
    try {
        (void)Read(file);
    } catch (RuntimeException&) {
        // A read that fails leaves an empty archive; the window reads anew.
    }
}

ERF::~ERF() = default;

// --- Reading ------------------------------------------------------------------------

bool ERF::Read(const FolderItem& file)
{
    return cascading(QStringLiteral("ERF.Read"), [&] {
        m_readError.clear();
        if (file.isNull())
            return false;
        QFile in(file.path());
        m_readError = ArchiveNames::openForReading(in, QStringLiteral("ERF"));
        if (!m_readError.isEmpty())
            return false;
        fErfFile = file;
        // Watched before its identity is read, so that nothing falls between.
        m_fileContent = ArchiveNames::FileContent::ofOpenFile(file.path(), in.handle(),
                                                              ArchiveNames::FileContent::Digest::NowIfSmall);
        return readAll(in, file.path());
    });
}

bool ERF::Read(QIODevice& device)
{
    return cascading(QStringLiteral("ERF.Read"), [&] {
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        return readAll(device, file ? file->fileName() : QString());
    });
}

bool ERF::readAll(QIODevice& device, const QString& path)
{
    m_readError.clear();
    try {
        // Every refusal has its reason, so no window opens or fails in silence.
        const bool read = readWhole(device);
        if (!read && m_readError.isEmpty())
            m_readError = FileRead::unreadableMessage(path, device.errorString());
        return read;
    } catch (const ReadFailure& failure) {
        // A read that failed part-way: no entry list is taken for the archive's.
        m_readError = FileRead::unreadableMessage(path, failure.Message);
        if (myERFItems)
            myERFItems->clear();
        return false;
    }
}

bool ERF::readWhole(QIODevice& device)
{
    const qint64 fileSize = device.size();
    if (!device.seek(0))
        return false;
    if (fileSize < kHeaderSize) {
        m_readError = QStringLiteral("Not an ERF file: it is shorter than an archive's 160-byte header.");
        return false;
    }
    const QByteArray header = FileRead::exactly(device, kHeaderSize);
    m_readError = notTheFamily(header);
    if (m_readError.isEmpty() && le32(header, 16) > 0) {
        for (const qint64 at : {24, 28}) {
            const qint64 offset = quint32(le32(header, at));
            if (offset < kHeaderSize || offset > fileSize)
                m_readError = QStringLiteral("Not an ERF file: its %1 list would begin at byte %2, outside the file "
                                             "of %3 bytes.")
                                  .arg(at == 24 ? QStringLiteral("key") : QStringLiteral("resource"))
                                  .arg(offset)
                                  .arg(fileSize);
        }
    }
    if (!m_readError.isEmpty())
        return false;
    if (!ReadHeader(header))
        return false;
    if (myOffsetToLocalizedString > 0 && myLocalizedStringSize >= 0
        && qint64(myOffsetToLocalizedString) + myLocalizedStringSize <= fileSize
        && device.seek(myOffsetToLocalizedString)) {
        (void)ReadLocalizedStrings(FileRead::exactly(device, myLocalizedStringSize));
    }
    ReadKeys(device, fileSize);
    return true;
}

bool ERF::ReadHeader(QByteArrayView block)
{
    return cascading(QStringLiteral("ERF.ReadHeader"), [&] {
        if (block.size() < kHeaderSize)
            return false;
        FileType(QString::fromLatin1(block.sliced(0, 4)));
        Version(QString::fromLatin1(block.sliced(4, 4)));
        myLanguageCount = le32(block, 8);
        myLocalizedStringSize = le32(block, 12);
        myEntryCount = le32(block, 16);
        myOffsetToLocalizedString = le32(block, 20);
        myOffsetToKeyList = le32(block, 24);
        myOffsetToResourceList = le32(block, 28);
        setBuildDateFromHeader(le32(block, 36), le32(block, 32));
        myDescriptionStrRef = le32(block, 40);
        return true;
    });
}

bool ERF::ReadLocalizedStrings(QByteArrayView block)
{
    return cascading(QStringLiteral("ERF.ReadLocalizedStrings"), [&] {
        if (block.size() < myLocalizedStringSize)
            return false;
        if (!myLocalizedStrings)
            myLocalizedStrings.emplace();
        qint64 p = 0;
        for (qint32 i = 0; i < myLanguageCount; ++i) {
            // A record that does not lie whole inside the list ends the list.
            if (p + 8 > block.size())
                break;
            const qint32 language = le32(block, p);
            const qint64 n = le32(block, p + 4);
            if (n < 0 || p + 8 + n > block.size())
                break;
            QByteArrayView text = block.sliced(p + 8, n);
            if (text.startsWith('\n'))
                text = text.sliced(1);
            if (text.endsWith('\n'))
                text = text.chopped(1);
            myLocalizedStrings->insert(language, Windows1252::decode(text));
            p += 8 + n;
        }
        return true;
    });
}

void ERF::ReadKeys(QIODevice& device, qint64 fileSize)
{
    cascading(QStringLiteral("ERF.ReadKeys"), [&] {
        const qint64 width = resrefWidth();
        const qint64 keySize = width + 8;
        if (!myERFItems)
            myERFItems.emplace();
        // Only the records that lie whole inside the file are read.
        qint64 count = std::max<qint32>(myEntryCount, 0);
        // The format's offsets are unsigned 32-bit: lists past 2 GiB are read there.
        const qint64 keyList = quint32(myOffsetToKeyList);
        const qint64 resourceList = quint32(myOffsetToResourceList);
        count = std::min(count, std::max<qint64>(0, (fileSize - keyList) / keySize));
        count = std::min(count, std::max<qint64>(0, (fileSize - resourceList) / kResourceRecordSize));
        if (count == 0)
            return;
        if (!device.seek(keyList))
            return;
        // Both lists lie whole inside the file: a read that ends early failed.
        const QByteArray keys = FileRead::exactly(device, count * keySize);
        if (!device.seek(resourceList))
            return;
        const QByteArray resources = FileRead::exactly(device, count * kResourceRecordSize);
        // One block holds every entry read; each shared entry points into it.
        auto block = std::make_shared<std::vector<ERFItem>>();
        block->reserve(size_t(count));
        myERFItems->reserve(myERFItems->size() + count);
        for (qint64 i = 0; i < count; ++i) {
            const QByteArrayView record = QByteArrayView(keys).sliced(i * keySize, keySize);
            const qsizetype nameLength = nameLengthOf(record.first(width));
            const qint32 type = qFromLittleEndian<qint16>(record.data() + width + 4);
            const qint32 offset = le32(resources, i * kResourceRecordSize);
            const qint32 size = le32(resources, i * kResourceRecordSize + 4);
            const QString key = ArchiveNames::resourceKey(record.first(nameLength), keyExtension(type));
            ERFItem& entry = block->emplace_back(this, QString(), type, offset, size, qint32(i));
            entry.ResRefFromKey(key, nameLength);
            myERFItems->insert(key, std::shared_ptr<ERFItem>(block, &entry));
        }
    });
}

// --- Header values -------------------------------------------------------------------

QString ERF::FileType()
{
    return cascading(QStringLiteral("ERF.FileType"), [&] {
        myFileType = myFileType.trimmed().toUpper();
        if (!knownTypeWords().contains(myFileType))
            myFileType = QStringLiteral("ERF");
        return myFileType;
    });
}

void ERF::FileType(const QString& word)
{
    const QString trimmed = word.trimmed();
    myFileType = knownTypeWords().contains(trimmed, Qt::CaseInsensitive) ? trimmed : QStringLiteral("ERF");
}

QString ERF::Version() const
{
    return myVersion.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1.1");
}

void ERF::Version(const QString& version)
{
    myVersion = version.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1.1");
}

QDateTime ERF::BuildDate()
{
    if (!myBuildDate)
        myBuildDate = QDateTime::currentDateTime();
    return *myBuildDate;
}

void ERF::BuildDate(const QDateTime& date) { myBuildDate = date; }

void ERF::BuildDate(qint32 dayOfYear, qint32 year)
{
    QDateTime date = QDateTime::currentDateTime();
    date.setDate(QDate(year, 1, 1));
    myBuildDate = date.addSecs((qint64(dayOfYear) - 1) * 86400);
}

// A header's date counts years from 1900. One outside 1900 to 9999 (a damaged
// header) is no date at all: the date then reads as the current one.
void ERF::setBuildDateFromHeader(qint32 dayOfYear, qint32 yearsSince1900)
{
    const qint64 year = qint64(yearsSince1900) + 1900;
    if (year < 1900 || year > 9999 || dayOfYear < -366 || dayOfYear > 366 * 10) {
        myBuildDate.reset();
        return;
    }
    BuildDate(dayOfYear, qint32(year));
}

void ERF::ERFFile(const FolderItem& file)
{
    fErfFile = file;
    m_fileContent =
        file.isNull() ? ArchiveNames::FileContent()
                      : ArchiveNames::FileContent::ofFileNow(file.path(), ArchiveNames::FileContent::Digest::NowIfSmall);
}

bool ERF::fileChanged() const
{
    // One system call in the usual case: an export asks before and after each entry.
    if (fErfFile.isNull())
        return false;
    if (m_fileContent.isKnown())
        return ArchiveNames::changedSince(fErfFile.path(), m_fileContent);
    return QFileInfo(fErfFile.path()).isFile();  // a file never read is not the one its entries describe
}

QString ERF::fileChangedError() const { return fileChanged() ? changedOnDisk(m_fileContent) : QString(); }

qint32 ERF::resrefWidth() const { return Version() == u"V1.1" ? 32 : 16; }

// --- Lookups ---------------------------------------------------------------------------

ERFItem* ERF::item(const QString& key) const
{
    if (!myERFItems)
        return nullptr;
    const auto* found = myERFItems->find(key);
    return found ? found->get() : nullptr;
}

qint32 ERF::getTotalRows() const { return myERFItems ? qint32(myERFItems->size()) : 0; }

QString ERF::getResKeyforIndex(qint32 index) const
{
    if (!myERFItems || index < 0 || index >= myERFItems->size())
        return QString();
    return myERFItems->keyAt(index);
}

bool ERF::hasResRef(const QString& key) const { return item(key) != nullptr; }

QString ERF::getResRefForIndex(qint32 index) const { return getResRefForIndex(getResKeyforIndex(index)); }
QString ERF::getResRefForIndex(const QString& key) const
{
    const ERFItem* e = item(key);
    return e ? e->ResRef() : QString();
}

qint32 ERF::getResIDForIndex(qint32 index) const { return getResIDForIndex(getResKeyforIndex(index)); }
qint32 ERF::getResIDForIndex(const QString& key) const
{
    const ERFItem* e = item(key);
    return e ? e->ResId() : 0;
}

QString ERF::getResTypeForIndex(qint32 index) const { return getResTypeForIndex(getResKeyforIndex(index)); }
QString ERF::getResTypeForIndex(const QString& key) const
{
    const ERFItem* e = item(key);
    return e ? ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}

qint32 ERF::getResTypeIntegerForIndex(qint32 index) const
{
    return getResTypeIntegerForIndex(getResKeyforIndex(index));
}
qint32 ERF::getResTypeIntegerForIndex(const QString& key) const
{
    const ERFItem* e = item(key);
    return e ? e->ResType() : 0;
}

qint32 ERF::getResDataSizeForIndex(qint32 index) const { return getResDataSizeForIndex(getResKeyforIndex(index)); }
qint32 ERF::getResDataSizeForIndex(const QString& key) const
{
    const ERFItem* e = item(key);
    return e ? e->DataSize() : 0;
}

std::optional<QByteArray> ERF::getResDataForIndex(qint32 index) const
{
    return getResDataForIndex(getResKeyforIndex(index));
}
std::optional<QByteArray> ERF::getResDataForIndex(const QString& key) const
{
    return cascading(QStringLiteral("ERF.getResDataForIndex"), [&]() -> std::optional<QByteArray> {
        ERFItem* e = item(key);
        return e ? e->Data(false) : std::nullopt;
    });
}

QString ERF::getResFullNameForIndex(qint32 index) const
{
    return getResFullNameForIndex(getResKeyforIndex(index));
}
QString ERF::getResFullNameForIndex(const QString& key) const
{
    const ERFItem* e = item(key);
    return e ? e->ResRef() + u'.' + ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}

// --- Editing ---------------------------------------------------------------------------

QString ERF::Import(const FolderItem& file)
{
    m_importError.clear();
    if (file.isNull())
        return QString();
    const QString name = file.Name();
    const QString resref = KestinUtilities::GetBeforeLast(name, QStringLiteral("."), false, true);
    const qint32 type = ArchiveGameLink::resourceTypeForExtension(FileUtilities::Extension(file));
    if (type < 0) {
        m_importError = QStringLiteral("\"%1\" has no resource type that an archive can hold.").arg(name);
        return QString();
    }
    // A name the code page cannot store would be written with "?" in its
    // place, and two such names as one.
    if (!Windows1252::canEncode(resref)) {
        m_importError = QStringLiteral("The name \"%1\" holds characters that an archive's Windows-1252 names cannot "
                                       "store.")
                            .arg(resref);
        return QString();
    }
    // A longer name would be cut on writing, and two cut names could collide.
    const qint32 width = resrefWidth();
    if (Windows1252::encode(resref).size() > width) {
        m_importError = QStringLiteral("The name \"%1\" is longer than the %2 characters that a %3 archive allows.")
                            .arg(resref)
                            .arg(width)
                            .arg(Version());
        return QString();
    }
    const QString key = resref + u'.' + ArchiveGameLink::extensionForResourceType(type);
    if (!myERFItems)
        myERFItems.emplace();
    myERFItems->insert(key, std::make_shared<ERFItem>(this, resref, type, file));
    return key;
}

void ERF::Export(const QString& key, const FolderItem& folder) const
{
    ArchiveNames::ExportNames names;
    (void)Export(key, folder, names);
}

QString ERF::Export(const QString& key, const FolderItem& folder, ArchiveNames::ExportNames& names) const
{
    m_exportError.clear();
    if (folder.isNull() || !ArchiveNames::isFolder(folder.path())) {
        m_exportError = QStringLiteral("\"%1\": the folder to export into is gone.").arg(key);
        return QString();
    }
    const ERFItem* e = item(key);
    if (!e) {
        m_exportError = QStringLiteral("\"%1\": the archive no longer holds it.").arg(key);
        return QString();
    }
    const QString fullName = getResFullNameForIndex(key);
    if (ArchiveNames::safeFileName(fullName).isEmpty()) {
        m_exportError = QStringLiteral("\"%1\": its name cannot be a file name.").arg(key);
        return QString();
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = getResDataForIndex(key);
    } catch (const IOException& e) {
        m_exportError = e.Message;  // the archive changed on disk: its offsets describe another file
        return QString();
    }
    if (!bytes) {
        m_exportError = QStringLiteral("Archive entry \"%1\" yields no bytes: its file is gone.").arg(key);
        return QString();
    }
    // An entry read from the archive that yields other than the bytes it
    // lists (its file was cut or damaged) would pass for the resource.
    const bool fromArchive = e->bLoadedERF && !e->bLoadedMemory && !e->bLoadedFolderItem;
    const qint64 listed = fromArchive ? e->listedSize() : qint64(e->DataSize());
    if ((fromArchive && bytes->size() != listed) || (bytes->isEmpty() && listed != 0)) {
        // A pipe or a folder in the archive's place is named as such.
        const QString notRegular = fromArchive && !fErfFile.isNull()
            ? ArchiveNames::notRegularError(fErfFile.path(), QStringLiteral("ERF"))
            : QString();
        m_exportError = notRegular.isEmpty() ? shortEntry(key, bytes->size(), listed) : notRegular;
        return QString();
    }
    const QString name = names.claim(fullName);
    if (!ArchiveNames::writeWholeFile(folder.path() + u'/' + name, *bytes)) {
        m_exportError = QStringLiteral("\"%1\" could not be written into the folder.").arg(name);
        return QString();
    }
    return name;
}

void ERF::Export(qint32 index, const FolderItem& folder) const { Export(getResKeyforIndex(index), folder); }

ERF::Prepared ERF::prepareExport(const QString& key, const ArchiveNames::ExportFolder& folder,
                                 ArchiveNames::ExportNames& names, ExportBatch& batch) const
{
    m_exportError.clear();
    const ERFItem* e = item(key);
    const bool fromArchive = e && e->bLoadedERF && !e->bLoadedMemory && !e->bLoadedFolderItem && e->eERFContainer
        && !fErfFile.isNull();
    bool ascii = fromArchive;
    if (fromArchive) {
        const QStringView resref = e->mResRefLength < 0 ? QStringView(e->mResRef)
                                                        : QStringView(e->mResRef).first(e->mResRefLength);
        batch.name.resize(resref.size());
        char* out = batch.name.data();
        for (qsizetype i = 0; i < resref.size() && ascii; ++i) {
            const char16_t c = resref[i].unicode();
            ascii = c < 0x80;
            out[i] = char(c);
        }
    }
    QByteArray* extension = nullptr;
    if (ascii) {
        auto found = batch.extensions.find(e->mResType);
        if (found == batch.extensions.end())
            found = batch.extensions.insert(e->mResType,
                                            ArchiveGameLink::extensionForResourceType(e->mResType).toLatin1());
        extension = &*found;
    }
    // Anything out of the ordinary goes the one-by-one way, which says why.
    if (!ascii || batch.name.size() + 1 + extension->size() <= 2) {
        const FolderItem target(folder.path());
        return Export(key, target, names).isEmpty() ? Prepared::Failed : Prepared::Written;
    }
    // The rule the one-by-one export holds it to, before the entry takes a
    // name: a name goes only to an entry that is written.
    const qint64 listed = e->listedSize();
    const qint64 yielded = e->yieldFrom(m_reader->get(fErfFile.path())->size());
    if (yielded != listed) {
        m_exportError = shortEntry(key, yielded, listed);
        return Prepared::Failed;
    }
    const QByteArrayView name = names.claimBytes(batch.name, *extension);
    batch.copy.add(0, e->listedOffset(), listed, name);
    batch.keys.append(key);
    return Prepared::Queued;
}

void ERF::ExportBatch::reserve(qsizetype entries)
{
    copy.reserve(0, size_t(entries));
    keys.reserve(entries);
}

bool ERF::writeExports(ExportBatch& batch, const ArchiveNames::ExportFolder& folder,
                       const std::function<void(qint32, const QString&)>& done,
                       const std::function<void()>& progress) const
{
    using Outcome = ArchiveNames::RangeCopy::Outcome;
    m_exportError.clear();
    if (batch.copy.queued() == 0)
        return true;
    const std::shared_ptr<const ArchiveNames::RangeReader> in = m_reader->get(fErfFile.path());
    auto report = [&](qint32 tag, Outcome outcome, QByteArrayView name) {
        const QString& key = batch.keys.at(tag);
        if (outcome == Outcome::Written) {
            done(tag, QString());
        } else if (outcome == Outcome::NotWritten) {
            done(tag, QStringLiteral("\"%1\" could not be written into the folder.")
                          .arg(QFile::decodeName(QByteArray(name.data(), name.size()))));
        } else {
            // A block that could not be read: the system's reason when a read
            // failed, else what a read of the entry alone would have given.
            const ERFItem* e = item(key);
            if (!in->lastReadFailure().isEmpty())
                done(tag, QStringLiteral("\"%1\": %2").arg(key, FileRead::unreadableMessage(fErfFile.path(), in->lastReadFailure())));
            else
                done(tag, shortEntry(key, e && in->isOpen() ? e->yieldFrom(in->size()) : 0, e ? e->listedSize() : 0));
        }
    };
    // The offsets describe the file as read: another program's rewrite would
    // give its bytes under these names.
    const QString path = fErfFile.path();
    const ArchiveNames::RangeCopy::Source source{*in, path, m_fileContent};
    if (batch.copy.write(folder, [&](size_t) { return source; }, report, progress) >= 0) {
        m_exportError = changedOnDisk(m_fileContent);
        return false;
    }
    return true;
}

ArchiveNames::HeldReaders ERF::keepFilesOpen() const { return ArchiveNames::HeldReaders({m_reader}); }

void ERF::RemoveKey(const QString& key)
{
    if (myERFItems)
        myERFItems->remove(key);
}

void ERF::RemoveKey(qint32 index) { RemoveKey(getResKeyforIndex(index)); }

void ERF::RemoveKeys(const QStringList& keys)
{
    if (!myERFItems || keys.isEmpty())
        return;
    if (keys.size() == 1) {
        RemoveKey(keys.front());
        return;
    }
    ArchiveNames::removeKeys(*myERFItems, keys);
}

// --- Writing ------------------------------------------------------------------------------

bool ERF::Write(const FolderItem& file)
{
    return cascading(QStringLiteral("ERF.Write"), [&] {
        m_writeError.clear();
        if (file.isNull() || QFileInfo(file.path()).isDir())
            return false;
        FileType(typeWordFor(file.Name(), myFileType));

        const qint32 width = resrefWidth();
        // What a reader finds: the name field up to its padding, with the
        // type; two entries alike there would read back as one.
        QHash<QString, QString> stored;
        for (qint32 i = 0; i < getTotalRows(); ++i) {
            const ERFItem& e = *myERFItems->valueAt(i);
            const QString resref = e.ResRef();
            if (!Windows1252::canEncode(resref)) {
                m_writeError = QStringLiteral("The archive cannot be saved: the name \"%1\" holds characters that an "
                                              "archive's Windows-1252 names cannot store. Nothing was written.")
                                   .arg(resref);
                return false;
            }
            const QByteArray field = Windows1252::encode(resref);
            if (field.size() > width) {
                m_writeError = QStringLiteral("The name \"%1\" is longer than the %2 characters that a %3 archive "
                                              "allows.")
                                   .arg(resref)
                                   .arg(width)
                                   .arg(Version());
                return false;
            }
            const QString asRead = Windows1252::decode(field.first(nameLengthOf(field)));
            const QString storedAs = asRead + u'.' + keyExtension(qint16(e.ResType()));
            const QString folded = CiMap<int>::fold(storedAs);
            const auto earlier = stored.constFind(folded);
            if (earlier != stored.constEnd()) {
                m_writeError = QStringLiteral("The archive cannot be saved: \"%1\" and \"%2\" would both be stored as "
                                              "\"%3\". Nothing was written.")
                                   .arg(*earlier, myERFItems->keyAt(i),
                                        asRead + u'.' + ArchiveGameLink::extensionForResourceType(qint16(e.ResType())));
                return false;
            }
            stored.insert(folded, myERFItems->keyAt(i));
        }

        QList<std::pair<qint32, qint32>> written;
        bool refused = false;
        const WholeFileSave::Result saved = WholeFileSave::save(file.path(), [&](QIODevice& out) {
            // A refusal leaves its own message; the unfinished file is dropped.
            refused = !Write(out, written);
            return refused ? m_writeError : QString();
        });
        if (!saved) {
            if (!refused || m_writeError.isEmpty())
                m_writeError = QStringLiteral("\"%1\" cannot be written: %2").arg(file.path(), saved.message);
            // Its old content put back, the archive's file holds what the
            // entries' offsets describe again, the bytes known; only its
            // times moved.
            if (const std::optional<ArchiveNames::FileIdentity> held = m_fileContent.identity(); held) {
                if (const auto now = saved.heldAfterFailure(held); now && now != held)
                    m_fileContent = m_fileContent.sameBytesAs(*now);
            }
            return false;
        }
        // Every entry now reads the file just written, imported ones included:
        // that archive is what the document holds, whichever file it was
        // read from (a Save As leaves the old file to others).
        fErfFile = file;
        m_fileContent = knownAs(file.path(), saved.identity);
        for (qint32 i = 0; i < written.size(); ++i) {
            ERFItem& e = *myERFItems->valueAt(i);
            if (e.bLoadedMemory)
                continue;
            e.FileItem(FolderItem());
            e.repoint(written.at(i).first, written.at(i).second);
        }
        return true;
    });
}

bool ERF::Write(QIODevice& out, QList<std::pair<qint32, qint32>>& written)
{
    const qint64 width = resrefWidth();
    const qint64 keySize = width + 8;
    const qint32 n = getTotalRows();

    QByteArray strings;
    qint32 stringCount = 0;
    if (myLocalizedStrings) {
        for (auto it = myLocalizedStrings->cbegin(); it != myLocalizedStrings->cend(); ++it) {
            const QByteArray text = Windows1252::encode(it.value());
            if (text.isEmpty())
                continue;
            char field[8];
            qToLittleEndian<qint32>(it.key(), field);
            qToLittleEndian<qint32>(qint32(text.size() + 2), field + 4);
            strings.append(field, 8);
            strings.append('\n').append(text).append('\n');
            ++stringCount;
        }
    }
    const qint64 keyOffset = kHeaderSize + strings.size();
    const qint64 resourceOffset = keyOffset + n * keySize;
    const qint64 dataOffset = resourceOffset + n * kResourceRecordSize;
    if (dataOffset > kMaxOffset) {
        m_writeError = QStringLiteral("The archive's lists are too large for the format.");
        return false;
    }

    QByteArray keys(n * keySize, '\0');
    QByteArray resources(n * kResourceRecordSize, '\0');
    auto put = [&out](QByteArrayView bytes) {
        // A short write (the disk filled up) is tried again, so the error the
        // system gives for the rest reaches the message.
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 n = out.write(bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                throw IOException(QStringLiteral("The archive cannot be written: %1").arg(out.errorString()));
            done += n;
        }
    };
    put(QByteArray(kHeaderSize, '\0'));
    put(strings);
    put(keys);
    put(resources);

    const qint32 step = progressStep(n);
    if (ProgressBarDisplay) {
        ProgressBarDisplay->setVisible(true);
        ProgressBarDisplay->setMaximum(n);
    }
    // One stream over the archive's own file serves every entry read from it.
    // It must be the file the entries' offsets describe, from the first entry
    // copied to the last: another program may have rewritten or replaced it.
    QFile source;
    if (!fErfFile.isNull() && QFileInfo(fErfFile.path()).isFile()) {
        source.setFileName(fErfFile.path());
        (void)source.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool copiesFromSource = false;
    for (qint32 i = 0; i < n && !fErfFile.isNull() && !copiesFromSource; ++i) {
        const ERFItem& e = *myERFItems->valueAt(i);
        copiesFromSource = e.bLoadedERF && !e.bLoadedMemory;
    }
    auto sourceUnchanged = [&] {
        return source.isOpen() && m_fileContent.isKnown()
            && !m_fileContent.differs(fErfFile.path(), ArchiveNames::identityOf(source.handle()));
    };
    if (copiesFromSource && !sourceUnchanged()) {
        m_writeError = changedOnDisk(m_fileContent);
        return false;
    }
    written.clear();
    written.reserve(n);
    qint64 at = dataOffset;
    for (qint32 i = 0; i < n; ++i) {
        if (ProgressBarDisplay && i % step == 0)
            ProgressBarDisplay->setValue(i);
        const QString key = myERFItems->keyAt(i);
        ERFItem& e = *myERFItems->valueAt(i);
        const bool fromFile = e.bLoadedFolderItem && !e.fFileItem.isNull() && QFileInfo(e.fFileItem.path()).isFile();
        const std::optional<QByteArray> bytes = e.fetch(false, source.isOpen() ? &source : nullptr);
        if (!bytes)
            throw NilObjectException(QStringLiteral("Archive entry \"%1\" yields no bytes: its file is gone.").arg(key));
        if (!e.bLoadedMemory && !fromFile && e.bLoadedERF && bytes->size() != e.listedSize())
            throw IOException(shortEntry(key, bytes->size(), e.listedSize()));
        if (at + bytes->size() > kMaxOffset) {
            m_writeError = QStringLiteral("The archive is too large for the format (2 GiB).");
            return false;
        }
        put(*bytes);
        char* k = keys.data() + i * keySize;
        const QByteArray resref = Windows1252::encode(e.ResRef());
        std::copy(resref.cbegin(), resref.cend(), k);
        qToLittleEndian<qint32>(i, k + width);
        qToLittleEndian<qint16>(qint16(e.ResType()), k + width + 4);
        char* r = resources.data() + i * kResourceRecordSize;
        qToLittleEndian<qint32>(qint32(at), r);
        qToLittleEndian<qint32>(qint32(bytes->size()), r + 4);
        written.append({qint32(at), qint32(bytes->size())});
        at += bytes->size();
    }
    if (ProgressBarDisplay)
        ProgressBarDisplay->setValue(n);
    if (copiesFromSource && !sourceUnchanged()) {
        m_writeError = changedOnDisk(m_fileContent);
        return false;
    }

    QByteArray header(kHeaderSize, '\0');
    const QByteArray type = FileType().toLatin1().leftJustified(4, ' ', true);
    std::copy(type.cbegin(), type.cend(), header.data());
    const QByteArray version = Version().toLatin1();
    std::copy(version.cbegin(), version.cend(), header.data() + 4);
    const QDate today = QDate::currentDate();
    char* h = header.data();
    qToLittleEndian<qint32>(stringCount, h + 8);
    qToLittleEndian<qint32>(qint32(strings.size()), h + 12);
    qToLittleEndian<qint32>(n, h + 16);
    qToLittleEndian<qint32>(qint32(kHeaderSize), h + 20);
    qToLittleEndian<qint32>(qint32(keyOffset), h + 24);
    qToLittleEndian<qint32>(qint32(resourceOffset), h + 28);
    qToLittleEndian<qint32>(today.year() - 1900, h + 32);
    qToLittleEndian<qint32>(today.dayOfYear(), h + 36);
    qToLittleEndian<qint32>(myDescriptionStrRef, h + 40);

    if (!out.seek(0))
        throw IOException(QStringLiteral("The archive cannot be written: %1").arg(out.errorString()));
    put(header);
    if (!out.seek(keyOffset))
        throw IOException(QStringLiteral("The archive cannot be written: %1").arg(out.errorString()));
    put(keys);
    put(resources);

    myEntryCount = n;
    myLanguageCount = stringCount;
    myLocalizedStringSize = qint32(strings.size());
    myOffsetToLocalizedString = qint32(kHeaderSize);
    myOffsetToKeyList = qint32(keyOffset);
    myOffsetToResourceList = qint32(resourceOffset);
    myOffsetToErfData = qint32(dataOffset);
    return true;
}

} // namespace wg
