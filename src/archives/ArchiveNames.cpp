#include "archives/ArchiveNames.h"

#include "archives/ArchiveGameLink.h"
#include "foundation/Windows1252.h"
#include "platform/Descriptor.h"
#include "platform/FileRead.h"
#include "platform/FolderItem.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
#include <QStringList>

namespace wg::ArchiveNames {

QString safeFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString();
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F)
            c = u'_';
    }
    return out;
}

QString resourceKey(QByteArrayView name, const QString& extension)
{
    QString key(name.size() + 1 + extension.size(), Qt::Uninitialized);
    QChar* out = key.data();
    bool ascii = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        ascii = ascii && b < 0x80;
        out[i] = QChar(b);
    }
    if (!ascii) {
        const QString decoded = Windows1252::decode(name);
        std::copy(decoded.cbegin(), decoded.cend(), out);
    }
    out[name.size()] = u'.';
    std::copy(extension.cbegin(), extension.cend(), out + name.size() + 1);
    return key;
}

namespace {

// Writes the bytes as the file `name` inside the open folder `folder`. A new
// name is written in place with one open, write and close: nothing of the
// user's can be lost. An existing name is replaced only by a complete file: a
// temporary file beside it, renamed over it, which takes the mode of the
// regular file it replaces. Whatever else held the name (a link, dangling or
// not, to a file or a folder) is replaced, never written through, and the new
// file gets the mode any new file gets: 0666 less the umask. Unlike a save,
// an export is not synced to disk file by file; it writes many thousands.
bool writeInFolder(int folder, const char* name, const char* data, qint64 count)
{
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        const bool written = writeAll(fd, data, count);
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return true;
        ::unlinkat(folder, name, 0);
        return false;
    }
    if (errno != EEXIST)
        return false;
    struct stat old {};
    if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(old.st_mode))
        return false;  // a folder in the way is not replaced
    // The temporary file is made as any new file is, so its mode is the one
    // every exported file gets; a regular file replaced hands on its own.
    char temp[32];
    int out = -1;
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        std::snprintf(temp, sizeof temp, ".wg-export-%016llx",
                      static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
        out = ::openat(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (out < 0 && errno != EEXIST)
            return false;
    }
    if (out < 0)
        return false;
    bool ok = writeAll(out, data, count);
    if (ok && S_ISREG(old.st_mode))
        ok = ::fchmod(out, old.st_mode & 07777) == 0;
    ok = ::close(out) == 0 && ok;
    if (ok && ::renameat(folder, temp, folder, name) == 0)
        return true;
    ::unlinkat(folder, temp, 0);
    return false;
}

// The name as a C string; file names are short, so usually no allocation.
class CName {
public:
    explicit CName(QByteArrayView name)
    {
        if (name.size() < qsizetype(sizeof(m_short))) {
            std::memcpy(m_short, name.data(), size_t(name.size()));
            m_short[name.size()] = '\0';
        } else {
            m_long.assign(name.data(), size_t(name.size()));
            m_text = m_long.c_str();
        }
    }
    CName(const CName&) = delete;
    CName& operator=(const CName&) = delete;
    [[nodiscard]] const char* get() const { return m_text; }

private:
    char m_short[256];
    std::string m_long;
    const char* m_text = m_short;
};

} // namespace

QString keyExtension(qint32 type)
{
    QString extension = ArchiveGameLink::extensionForResourceType(type);
    if (extension == u"???")
        extension += QString::number(quint16(type));  // the number as the file stores it
    return extension;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QByteArray name = QFile::encodeName(target.fileName());
    if (name.isEmpty())
        return false;
    const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool written = writeInFolder(folder, name.constData(), bytes.constData(), bytes.size());
    ::close(folder);
    return written;
}

bool changedSince(const QString& path, const FileContent& known)
{
    // One stat in the usual case: an export asks around every block. The
    // same identity still goes through the file's own look, which keeps it
    // watched (a watch lost or never set is set again there).
    const std::optional<FileIdentity> now = identityOf(path);
    if (!now)
        return false;
    if (now != known.identity()) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
    }
    return known.differs(path, now);
}

namespace {

// Room a file name of an export is given up front: a 16-byte resref, a dot,
// an extension and a closing NUL. Longer names only grow the buffer.
constexpr size_t kNameBytes = 24;

} // namespace

quint64 hashSeed()
{
    static const quint64 seed = QRandomGenerator::system()->generate64();
    return seed;
}

namespace {

quint64 hashBytes(QByteArrayView bytes)
{
    quint64 h = 0xcbf29ce484222325ull ^ hashSeed();
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

// A byte a file name cannot hold as it is: separators and control characters.
bool unsafeByte(unsigned char b) { return b == '/' || b == '\\' || b < 0x20 || b == 0x7F; }

} // namespace

ExportNames::ExportNames() : m_slots(1024, 0) {}

quint32 ExportNames::slotOf(QByteArrayView folded) const
{
    const size_t mask = m_slots.size() - 1;
    size_t at = size_t(hashBytes(folded)) & mask;
    for (; m_slots[at] != 0; at = (at + 1) & mask) {
        const char* held = m_folded.data() + (m_slots[at] - 1);
        if (QByteArrayView(held, qsizetype(std::strlen(held))) == folded)
            break;
    }
    return quint32(at);
}

void ExportNames::grow()
{
    std::vector<quint32> old(m_slots.size() * 2, 0);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const quint32 start : old) {
        if (start == 0)
            continue;
        const char* held = m_folded.data() + (start - 1);
        size_t at = size_t(hashBytes(QByteArrayView(held, qsizetype(std::strlen(held))))) & mask;
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        m_slots[at] = start;
    }
}

void ExportNames::reserve(size_t names)
{
    m_folded.reserve(m_folded.size() + names * kNameBytes);
    while ((size_t(m_count) + names) * 2 > m_slots.size())
        grow();
}

bool ExportNames::take(QByteArrayView folded)
{
    const quint32 at = slotOf(folded);
    if (m_slots[at] != 0)
        return false;
    m_slots[at] = quint32(m_folded.size() + 1);
    m_folded.append(folded.data(), size_t(folded.size()));
    m_folded.push_back('\0');
    if (++m_count * 2 > qsizetype(m_slots.size()))
        grow();
    return true;
}

QString ExportNames::claim(const QString& name)
{
    const QString safe = safeFileName(name);
    if (safe.isEmpty())
        return safe;
    const QString folded = safe.toCaseFolded();
    if (take(folded.toUtf8()))
        return safe;
    // "a_b.txt" -> "a_b-2.txt"; a name without an extension takes the number at its end.
    const qsizetype dot = safe.lastIndexOf(u'.');
    const QString stem = dot > 0 ? safe.left(dot) : safe;
    const QString extension = dot > 0 ? safe.mid(dot) : QString();
    int& next = m_next[folded];
    for (int n = std::max(next, 2);; ++n) {
        const QString candidate = stem + u'-' + QString::number(n) + extension;
        if (take(candidate.toCaseFolded().toUtf8())) {
            next = n + 1;
            return candidate;
        }
    }
}

QByteArrayView ExportNames::claimBytes(QByteArrayView stem, QByteArrayView extension)
{
    const qsizetype size = stem.size() + 1 + extension.size();
    m_name.resize(size);
    m_fold.resize(size);
    char* out = m_name.data();
    char* fold = m_fold.data();
    bool ascii = true;
    auto put = [&](QByteArrayView part, qsizetype at) {
        for (qsizetype i = 0; i < part.size(); ++i) {
            auto b = static_cast<unsigned char>(part[i]);
            ascii = ascii && b < 0x80;
            if (unsafeByte(b))
                b = '_';
            out[at + i] = char(b);
            fold[at + i] = char(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        }
    };
    put(stem, 0);
    out[stem.size()] = fold[stem.size()] = '.';
    put(extension, stem.size() + 1);
    // Names beyond ASCII, and names already taken, go the way of text.
    if (!ascii || size <= 2 || !take(m_fold)) {
        const QString name = claim(resourceKey(stem, QString::fromLatin1(extension)));
        m_name = QFile::encodeName(name);
    }
    return m_name;
}

ExportFolder::ExportFolder(const QString& path) : m_path(path)
{
    if (!path.isEmpty())
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ExportFolder::~ExportFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ExportFolder::write(QByteArrayView name, const char* data, qint64 count) const
{
    if (m_fd < 0 || name.isEmpty())
        return false;
    const CName cName(name);
    return writeInFolder(m_fd, cName.get(), data, count);
}

void RangeCopy::reserve(size_t ranges)
{
    m_ranges.reserve(ranges);
    m_names.reserve(ranges * kNameBytes);
}

void RangeCopy::add(qint64 offset, qint64 size, QByteArrayView name, qint32 tag)
{
    m_ranges.push_back({offset, size, quint32(m_names.size()), quint32(name.size()), tag});
    m_names.append(name.data(), size_t(name.size()));
}

int openRegularFile(const QString& path, QString* why, bool* notRegular)
{
    return FileRead::openRegular(path, why, notRegular);
}

QString notRegularError(const QString& path, const QString& kind)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return QStringLiteral("%1 file %2 cannot be opened: %3")
        .arg(kind, path,
             S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file"));
}

QString openForReading(QFile& in, const QString& kind)
{
    QString reason;
    const int fd = openRegularFile(in.fileName(), &reason);
    if (fd >= 0) {
        if (in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return {};
        reason = in.errorString();
        ::close(fd);
    }
    return QStringLiteral("%1 file %2 cannot be opened: %3").arg(kind, in.fileName(), reason);
}

namespace {
std::function<void(const QString&)>& readCheckHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void setReadCheckHook(std::function<void(const QString& path)> hook) { readCheckHook() = std::move(hook); }

CheckedRead readChecked(const RangeReader& in, const QString& path, const FileContent& known, qint64 offset,
                        char* into, qint64 count, QString* why)
{
    if (why)
        why->clear();
    if (changedSince(path, known))
        return CheckedRead::Changed;
    if (!in.isOpen() || !in.read(offset, into, count, why))
        return CheckedRead::Unread;
    if (const auto& hook = readCheckHook())
        hook(path);
    return changedSince(path, known) ? CheckedRead::Changed : CheckedRead::Read;
}

RangeCopy& ExportBatch::copyOf(size_t source)
{
    if (m_copies.size() <= source)
        m_copies.resize(source + 1);
    return m_copies[source];
}

void ExportBatch::reserve(size_t source, size_t ranges) { copyOf(source).reserve(ranges); }

void ExportBatch::add(size_t source, qint64 offset, qint64 size, QByteArrayView name)
{
    copyOf(source).add(offset, size, name, m_queued++);
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

RangeReader::RangeReader(const QString& path)
{
    if (path.isEmpty())
        return;
    // Only a regular file is read: a folder, a pipe or a device is no archive.
    m_fd = openRegularFile(path, &m_error, &m_notRegular);
    if (m_fd < 0)
        return;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = info.st_size;
}

RangeReader::~RangeReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RangeReader::read(qint64 offset, char* into, qint64 count, QString* why) const
{
    if (why)
        why->clear();
    m_lastReadFailure.clear();
    if (m_fd < 0 || offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
        return false;
    m_lastReadFailure = FileRead::readAt(m_fd, offset, into, count);
    if (why)
        *why = m_lastReadFailure;
    return m_lastReadFailure.isEmpty();
}

std::shared_ptr<const RangeReader> SharedReader::get(const QString& path)
{
    if (m_holds == 0)
        return std::make_shared<const RangeReader>(path);
    if (!m_kept || m_path != path) {
        m_kept = std::make_shared<const RangeReader>(path);
        m_path = path;
    }
    return m_kept;
}

void SharedReader::release()
{
    if (m_holds > 0 && --m_holds == 0) {
        m_kept.reset();
        m_path.clear();
    }
}

HeldReaders::HeldReaders(std::vector<std::shared_ptr<SharedReader>> readers) : m_readers(std::move(readers))
{
    for (const auto& reader : m_readers)
        reader->hold();
}

HeldReaders::~HeldReaders()
{
    for (const auto& reader : m_readers)
        reader->release();
}

HeldReaders& HeldReaders::operator=(HeldReaders&& other) noexcept
{
    if (this != &other) {
        for (const auto& reader : m_readers)
            reader->release();
        m_readers = std::move(other.m_readers);
        other.m_readers.clear();
    }
    return *this;
}

QString resolveInside(const QString& baseFolder, QString relativeName)
{
    relativeName.replace(u'\\', u'/');
    while (relativeName.endsWith(QChar(0)))
        relativeName.chop(1);
    if (relativeName.isEmpty() || relativeName.startsWith(u'/') || relativeName.contains(QChar(0)))
        return QString();
    const QStringList parts = relativeName.split(u'/');
    QString path = baseFolder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/")
        path.clear();
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return QString();
        const QString onDisk = findChildName(path, part);
        path += u'/' + (onDisk.isEmpty() ? part : onDisk);
    }
    return path;
}

} // namespace wg::ArchiveNames
