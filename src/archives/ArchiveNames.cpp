#include "archives/ArchiveNames.h"

#include "foundation/Windows1252.h"
#include "platform/Descriptor.h"
#include "platform/FolderItem.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // A new name is written in place: nothing of the user's can be lost. An
    // export writes many thousands of files, so this is the plain system
    // calls, not a buffered file object.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const bool written = writeAll(fd, bytes.constData(), bytes.size());
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return true;
        ::unlink(native.constData());
        return false;
    }
    if (errno != EEXIST)
        return false;
    // An existing file is replaced only by a complete one: a temporary file
    // beside it, renamed over it. Unlike a save, an export is not synced to
    // disk file by file; exporting a whole archive writes many thousands.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    // The temporary file is private (0600); the file it replaces keeps its mode.
    struct stat old {};
    if (::stat(native.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(temp.handle(), old.st_mode & 07777) != 0)
        return false;
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

QString ExportNames::claim(const QString& name)
{
    const QString safe = safeFileName(name);
    if (safe.isEmpty())
        return safe;
    const QString folded = safe.toCaseFolded();
    if (!m_taken.contains(folded)) {
        m_taken.insert(folded);
        return safe;
    }
    // "a_b.txt" -> "a_b-2.txt"; a name without an extension takes the number at its end.
    const qsizetype dot = safe.lastIndexOf(u'.');
    const QString stem = dot > 0 ? safe.left(dot) : safe;
    const QString extension = dot > 0 ? safe.mid(dot) : QString();
    int& next = m_next[folded];
    for (int n = std::max(next, 2);; ++n) {
        const QString candidate = stem + u'-' + QString::number(n) + extension;
        const QString foldedCandidate = candidate.toCaseFolded();
        if (!m_taken.contains(foldedCandidate)) {
            m_taken.insert(foldedCandidate);
            next = n + 1;
            return candidate;
        }
    }
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

RangeReader::RangeReader(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    struct stat info {};
    // Only a regular file is read: a folder or a device is no archive.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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

bool RangeReader::read(qint64 offset, char* into, qint64 count) const
{
    if (m_fd < 0 || offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
        return false;
    while (count > 0) {
        const ssize_t n = ::pread(m_fd, into, size_t(count), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        offset += n;
        count -= n;
    }
    return true;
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
