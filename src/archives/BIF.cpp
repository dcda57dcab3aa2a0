#include "archives/BIF.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/KEY.h"
#include "foundation/BugReporterModule.h"
#include "platform/FileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include <unistd.h>

namespace wg {

namespace {

// --- The BIF byte layout ------------------------------------------------------------
constexpr qint64 kHeaderSize = 20;
constexpr qint64 kVariableEntrySize = 16;  // id, data offset, data size, type

} // namespace

BIF::BIF() : m_reader(std::make_shared<ArchiveNames::SharedReader>()) {}

BIF::~BIF() = default;

QString BIF::FileType()
{
    myFileType = myFileType.trimmed().toUpper();
    if (myFileType != u"BIFF")
        myFileType = QStringLiteral("BIFF");
    return myFileType;
}

void BIF::FileType(const QString& type)
{
    const QString trimmed = type.trimmed();
    myFileType = trimmed.compare(u"BIFF", Qt::CaseInsensitive) == 0 ? trimmed : QStringLiteral("BIFF");
}

QString BIF::Version() const
{
    return myVersion.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1");
}

void BIF::Version(const QString& version)
{
    myVersion = version.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1");
}

FolderItem BIF::File()
{
    if (!fBifFile.isNull())
        return fBifFile;
    if (!myKeyParent)
        return {};
    FolderItem base;
    const FolderItem keyFile = myKeyParent->File();
    if (!keyFile.isNull() && keyFile.Exists() && keyFile.Parent().Exists())
        base = keyFile.Parent();
    else
        base = ArchiveGameLink::nwn1AppFolder();
    if (base.isNull())
        return {};
    QString path = ArchiveNames::resolveInside(base.path(), myFilePath);
    // The Enhanced Edition keeps its KEY in "data" and names its BIFs
    // "data\..." from the installation folder above it.
    if (!path.isEmpty() && !QFileInfo::exists(path) && !keyFile.isNull() && keyFile.Exists()) {
        const FolderItem above = base.Parent();
        const QString fromAbove = above.isNull() ? QString() : ArchiveNames::resolveInside(above.path(), myFilePath);
        if (!fromAbove.isEmpty() && QFileInfo::exists(fromAbove))
            path = fromAbove;
    }
    if (path.isEmpty())
        return {};
    fBifFile = FolderItem(path);
    return fBifFile;
}

bool BIF::Read(const FolderItem& file)
{
    return cascading(QStringLiteral("BIF.Read"), [&] {
        if (file.isNull())
            return false;
        QFile in(file.path());
        if (!ArchiveNames::openForReading(in, QStringLiteral("BIF")).isEmpty())
            return false;
        fBifFile = file;
        return ReadHeader(readPart(in, std::min<qint64>(in.size(), kHeaderSize)));
    });
}

bool BIF::Read()
{
    const FolderItem file = File();
    return !file.isNull() && Read(file);
}

bool BIF::ReadHeader(QByteArrayView block)
{
    return cascading(QStringLiteral("BIF.ReadHeader"), [&] {
        if (block.size() < kHeaderSize)
            return false;
        FileType(QString::fromLatin1(block.sliced(0, 4)));
        Version(QString::fromLatin1(block.sliced(4, 4)));
        myVarResourceCount = qFromLittleEndian<qint32>(block.data() + 8);
        myFixedResourceCount = qFromLittleEndian<qint32>(block.data() + 12);
        myVariableTableOffset = qFromLittleEndian<qint32>(block.data() + 16);
        return true;
    });
}

bool BIF::decodeEntry(const char* record, qint64 fileSize, Entry& out)
{
    out.offset = qFromLittleEndian<quint32>(record + 4);
    out.size = qFromLittleEndian<quint32>(record + 8);
    // A resource that does not lie whole inside the file is not handed out.
    return out.offset + out.size <= fileSize && out.size <= std::numeric_limits<qint32>::max();
}

QByteArray BIF::readPart(QIODevice& device, qint64 count)
{
    QByteArray bytes(qsizetype(std::max<qint64>(count, 0)), Qt::Uninitialized);
    if (const QString why = FileRead::readExactly(device, bytes.data(), bytes.size()); !why.isEmpty()) {
        noteReadFailure(why);
        return {};
    }
    return bytes;
}

QString BIF::readFailureText(const QString& path, const QString& why)
{
    return QStringLiteral("BIF file \"%1\" could not be read: %2").arg(path, why);
}

QString BIF::openRefusal(bool opened, const QString& why) const
{
    // What is there but cannot be opened (a pipe, a folder, a file the user
    // may not read) says why; a missing BIF says so in its own words.
    if (opened || why.isEmpty() || why == QStringLiteral("there is no such file"))
        return {};
    return QStringLiteral("BIF file \"%1\" cannot be opened: %2").arg(myFilePath, why);
}

void BIF::noteReadFailure(const QString& why)
{
    if (!why.isEmpty())
        m_openError = readFailureText(myFilePath, why);
}

bool BIF::entry(qint32 index, QIODevice& device, Entry& out)
{
    const qint64 fileSize = device.size();
    if (!headerInMemory() && (!device.seek(0) || !ReadHeader(readPart(device, std::min<qint64>(fileSize, kHeaderSize)))))
        return false;
    if (index < 0 || index >= myVarResourceCount || myVariableTableOffset < 0)
        return false;
    const qint64 at = qint64(myVariableTableOffset) + kVariableEntrySize * index;
    if (at + kVariableEntrySize > fileSize || !device.seek(at))
        return false;
    const QByteArray record = readPart(device, kVariableEntrySize);
    if (record.size() != kVariableEntrySize)
        return false;
    return decodeEntry(record.constData(), fileSize, out);
}

bool BIF::entry(qint32 index, const ArchiveNames::RangeReader& in, Entry& out)
{
    const qint64 fileSize = in.size();
    QString why;
    const auto failed = [&] {
        noteReadFailure(why);
        return false;
    };
    if (!headerInMemory()) {
        char header[kHeaderSize];
        if (!in.read(0, header, kHeaderSize, &why) || !ReadHeader(QByteArrayView(header, kHeaderSize)))
            return failed();
    }
    if (index < 0 || index >= myVarResourceCount || myVariableTableOffset < 0)
        return false;
    const qint64 at = qint64(myVariableTableOffset) + kVariableEntrySize * index;
    char record[kVariableEntrySize];
    if (at + kVariableEntrySize > fileSize || !in.read(at, record, kVariableEntrySize, &why))
        return failed();
    return decodeEntry(record, fileSize, out);
}

qint64 BIF::readableEntries(qint64 fileSize) const
{
    const qint64 available = std::max<qint64>(0, (fileSize - myVariableTableOffset) / kVariableEntrySize);
    return std::min<qint64>(myVarResourceCount, available);
}

bool BIF::entry(qint32 index, const std::shared_ptr<const ArchiveNames::RangeReader>& in, Entry& out)
{
    if (!m_reader->held())
        return entry(index, *in, out);
    if (m_tableReader.lock() != in) {
        // One read of the table instead of one per resource; only entries that
        // lie whole inside the file are kept, so a damaged count sizes nothing.
        m_table.clear();
        m_tableError.clear();
        m_tableReader = in;
        const qint64 fileSize = in->size();
        if (!headerInMemory()) {
            char header[kHeaderSize];
            if (!in->read(0, header, kHeaderSize, &m_tableError) || !ReadHeader(QByteArrayView(header, kHeaderSize))) {
                // Not kept as read: the next request reads the header again.
                m_tableReader.reset();
                noteReadFailure(m_tableError);
                return false;
            }
        }
        if (myVarResourceCount > 0 && myVariableTableOffset >= 0) {
            const qint64 readable = readableEntries(fileSize);
            if (readable > 0) {
                m_table.resize(readable * kVariableEntrySize);
                if (!in->read(myVariableTableOffset, m_table.data(), m_table.size(), &m_tableError))
                    m_table.clear();
            }
        }
    }
    // A table that could not be read says why at every request of it, since
    // each request's open forgets the reason of the one before.
    if (!m_tableError.isEmpty()) {
        noteReadFailure(m_tableError);
        return false;
    }
    if (index < 0 || index >= myVarResourceCount || qint64(index) * kVariableEntrySize >= m_table.size())
        return false;
    const char* record = m_table.constData() + qint64(index) * kVariableEntrySize;
    return decodeEntry(record, in->size(), out);
}

bool BIF::sameFile(const QString& path)
{
    if (m_changed)
        return false;
    // A file gone since it was opened still reads as it was: the open file is
    // the one listed. A missing file fails on its own.
    // An index records all its BIFs when it is shown: each is watched for
    // writes, and only where it cannot be is it digested, on the shared
    // worker, as reading them whole here would hold up the window.
    if (!m_known.isKnown()) {
        m_known = ArchiveNames::FileContent::ofFileNow(path, ArchiveNames::FileContent::Digest::InBackground);
    } else if (ArchiveNames::changedSince(path, m_known)) {
        m_changed = true;
    }
    return !m_changed;
}

bool BIF::locatedUnchanged(const QString& path, const std::shared_ptr<const ArchiveNames::RangeReader>& in)
{
    if (m_changed)
        return false;
    if (m_reader->held() && m_checkedReader.lock() == in)
        return true;
    const bool same = sameFile(path);
    if (m_reader->held())
        m_checkedReader = in;
    return same;
}

std::shared_ptr<const ArchiveNames::RangeReader> BIF::open(const QString& path)
{
    std::shared_ptr<const ArchiveNames::RangeReader> in = m_reader->get(path);
    m_openError = openRefusal(in->isOpen(), in->error());
    return in;
}

bool BIF::Readable()
{
    const FolderItem item = File();
    if (item.isNull())
        return false;
    const std::shared_ptr<const ArchiveNames::RangeReader> in = open(item.path());
    if (!in->isOpen() || !sameFile(item.path()))
        return false;
    if (headerInMemory())
        return true;
    char header[kHeaderSize];
    QString why;
    if (!in->read(0, header, kHeaderSize, &why)) {
        noteReadFailure(why);
        return false;
    }
    return ReadHeader(QByteArrayView(header, kHeaderSize));
}

void BIF::recordIdentity()
{
    const FolderItem item = File();
    if (!m_known.isKnown() && !item.isNull())
        (void)sameFile(item.path());
}

bool BIF::changedOnDisk()
{
    if (m_changed)
        return true;
    if (!m_known.isKnown())
        return false;
    const FolderItem item = File();
    return !item.isNull() && !sameFile(item.path());
}

// Single requests (an export asks for every resource in turn) read with plain
// system calls: open, positioned reads, close; the open is shared by every
// request of a bulk operation. Every request looks at the file, held reader
// or not, and the bytes are read through the one checked read of the archive
// classes, so a rewrite before or during the read hands out nothing.
QByteArray BIF::Data(qint32 index)
{
    const FolderItem item = File();
    if (item.isNull())
        return QByteArray();
    const std::shared_ptr<const ArchiveNames::RangeReader> in = open(item.path());
    // The identity is recorded on first sight; after that the checked read
    // looks before the bytes are read, which also covers the table entry.
    if (!m_known.isKnown())
        (void)sameFile(item.path());
    Entry e;
    if (m_changed || !m_known.isKnown() || !in->isOpen() || !entry(index, in, e))
        return QByteArray();
    QByteArray block(e.size, Qt::Uninitialized);
    QString why;
    switch (ArchiveNames::readChecked(*in, item.path(), m_known, e.offset, block.data(), e.size, &why)) {
    case ArchiveNames::CheckedRead::Read:
        return block;
    case ArchiveNames::CheckedRead::Changed:
        m_changed = true;  // every later request fails too
        break;
    case ArchiveNames::CheckedRead::Unread:
        noteReadFailure(why);
        break;
    }
    return QByteArray();
}

qint32 BIF::DataSize(qint32 index)
{
    const FolderItem item = File();
    if (item.isNull())
        return -1;
    const std::shared_ptr<const ArchiveNames::RangeReader> in = open(item.path());
    Entry e;
    return in->isOpen() && sameFile(item.path()) && entry(index, in, e) ? qint32(e.size) : -1;
}

bool BIF::Locate(qint32 index, qint64& offset, qint64& size)
{
    const FolderItem item = File();
    if (item.isNull())
        return false;
    const std::shared_ptr<const ArchiveNames::RangeReader> in = open(item.path());
    Entry e;
    if (!in->isOpen() || !locatedUnchanged(item.path(), in) || !entry(index, in, e))
        return false;
    offset = e.offset;
    size = e.size;
    return true;
}

std::shared_ptr<const ArchiveNames::RangeReader> BIF::heldReader()
{
    const FolderItem item = File();
    return item.isNull() ? nullptr : m_reader->get(item.path());
}

QByteArray BIF::Data(qint32 index, QIODevice& device)
{
    Entry e;
    if (!entry(index, device, e) || !device.seek(e.offset))
        return QByteArray();
    return readPart(device, e.size);
}

bool BIF::openFile(QFile& file)
{
    // Opening fails for a missing file, a folder and a pipe alike, and never waits.
    const FolderItem item = File();
    if (item.isNull())
        return false;
    file.setFileName(item.path());
    bool notRegular = false;
    QString why;
    const int fd = ArchiveNames::openRegularFile(item.path(), &why, &notRegular);
    m_openError = openRefusal(fd >= 0, why);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

QList<qint32> BIF::DataSizes()
{
    QFile file;
    if (!openFile(file) || !sameFile(file.fileName()))
        return {};
    const qint64 fileSize = file.size();
    if (!headerInMemory() && (!file.seek(0) || !ReadHeader(readPart(file, std::min<qint64>(fileSize, kHeaderSize)))))
        return {};
    if (myVarResourceCount <= 0 || myVariableTableOffset < 0)
        return {};
    // Only the entries that lie whole inside the file are read, and only they
    // get a place in the list: the header's count is the file's word, and a
    // damaged one would otherwise size the list far beyond the file.
    const qint64 readable = readableEntries(fileSize);
    if (readable <= 0 || !file.seek(myVariableTableOffset))
        return {};
    // The entries lie whole inside the file: a read that ends early failed,
    // and no list is made of part of the table.
    const QByteArray table = readPart(file, readable * kVariableEntrySize);
    const qint64 whole = table.size() / kVariableEntrySize;
    QList<qint32> sizes(whole, -1);
    for (qint64 i = 0; i < whole; ++i) {
        Entry e;
        if (decodeEntry(table.constData() + i * kVariableEntrySize, fileSize, e))
            sizes[i] = qint32(e.size);
    }
    return sizes;
}

qint32 BIF::DataSize(qint32 index, QIODevice& device)
{
    Entry e;
    return entry(index, device, e) ? qint32(e.size) : -1;
}

} // namespace wg
