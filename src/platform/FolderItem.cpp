#include "platform/FolderItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {

FolderItem::FolderItem(const QString& posixPath)
{
    if (posixPath.isEmpty())
        return;
    QString p = QDir::cleanPath(posixPath);
    m_path = p;
}

QString FolderItem::NativePath() const
{
    if (m_path.isEmpty())
        return {};
    if (m_path != u"/" && Directory())
        return m_path + u'/';
    return m_path;
}

QString FolderItem::Name() const
{
    if (m_path == u"/")
        return {};
    return m_path.mid(m_path.lastIndexOf(u'/') + 1);
}

bool FolderItem::Exists() const { return !m_path.isEmpty() && QFileInfo::exists(m_path); }

bool FolderItem::Directory() const { return !m_path.isEmpty() && QFileInfo(m_path).isDir(); }

bool FolderItem::IsReadable() const { return !m_path.isEmpty() && QFileInfo(m_path).isReadable(); }

bool FolderItem::IsWriteable() const { return !m_path.isEmpty() && QFileInfo(m_path).isWritable(); }

qint64 FolderItem::Length() const { return m_path.isEmpty() ? 0 : QFileInfo(m_path).size(); }

QDateTime FolderItem::CreationDate() const
{
    const QFileInfo info(m_path);
    QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.metadataChangeTime();
}

QDateTime FolderItem::ModificationDate() const { return QFileInfo(m_path).lastModified(); }

quint64 FolderItem::Volume() const
{
    struct stat st {};
    if (m_path.isEmpty() || ::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return 0;
    return static_cast<quint64>(st.st_dev);
}

FolderItem FolderItem::Parent() const
{
    if (m_path.isEmpty() || m_path == u"/")
        return {};
    const qsizetype slash = m_path.lastIndexOf(u'/');
    if (slash <= 0)
        return FolderItem(QStringLiteral("/"));
    return FolderItem(m_path.left(slash));
}

FolderItem FolderItem::Child(const QString& name) const
{
    // Names often come from outside (archives, servers, settings): only one
    // plain component may be taken, never a way out of the folder.
    if (m_path.isEmpty() || !isSafeChildName(name))
        return {};
    const QString found = findChildName(m_path, name);
    const QString base = m_path == u"/" ? QString() : m_path;
    return FolderItem(base + u'/' + (found.isEmpty() ? name : found));
}

QList<FolderItem> FolderItem::Items() const
{
    QList<FolderItem> items;
    if (!Directory())
        return items;
    QStringList names = QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    const QString base = m_path == u"/" ? QString() : m_path;
    items.reserve(names.size());
    for (const QString& n : std::as_const(names))
        items.append(FolderItem(base + u'/' + n));
    return items;
}

int FolderItem::Count() const
{
    if (!Directory())
        return 0;
    return static_cast<int>(QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::NoSort).size());
}

FolderItem FolderItem::Item(int index) const
{
    const QList<FolderItem> items = Items();
    if (index < 1 || index > items.size())
        return {};
    return items.at(index - 1);
}

bool FolderItem::CreateAsFolder() const { return !m_path.isEmpty() && QDir().mkpath(m_path); }

QString FolderItem::MakeFolder() const
{
    if (m_path.isEmpty())
        return QStringLiteral("no folder was named");
    // One level at a time from the first that is missing, so the reason is
    // the system's own for the folder that failed.
    const QString absolute = QDir::cleanPath(QFileInfo(m_path).absoluteFilePath());
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (const QString& part : parts) {
        at += u'/' + part;
        const QByteArray name = QFile::encodeName(at);
        // What stands in the way is named at its own level: the folder asked
        // for, or the part of its path that is no folder.
        const auto inTheWay = [&] {
            struct stat link {};
            struct stat target {};
            const bool dangling = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)
                && ::stat(name.constData(), &target) != 0;
            if (at == absolute)
                return dangling ? QStringLiteral("a link to nothing has that name")
                                : QStringLiteral("something that is no folder has that name");
            return dangling ? QStringLiteral("%1 is a link to nothing").arg(at) : QStringLiteral("%1 is no folder").arg(at);
        };
        struct stat st {};
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return inTheWay();
            continue;
        }
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (!QFileInfo(at).isDir())
            return inTheWay();
    }
    return {};
}

bool FolderItem::Delete() const
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    if (info.isDir() && !info.isSymLink())
        return QDir().rmdir(m_path);
    return QFile::remove(m_path);
}

bool isUnreadableName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/', path.endsWith(u'/') ? -2 : -1);
    if (!path.mid(slash + 1).contains(QChar::ReplacementCharacter))
        return false;
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0;
}

QStringList unreadableNamesIn(const QString& folder, qsizetype limit)
{
    QStringList names;
    QList<QByteArray> entries;
    (void)entryNamesIn(QFile::encodeName(folder), entries);
    for (const QByteArray& raw : std::as_const(entries)) {
        if (names.size() >= limit)
            break;
        const QString shown = QFile::decodeName(raw);
        if (QFile::encodeName(shown) != raw)
            names << shown;
    }
    std::sort(names.begin(), names.end());
    return names;
}

int entryNamesIn(const QByteArray& folder, QList<QByteArray>& names)
{
    names.clear();
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    if (error != 0) {
        names.clear();
        return error;
    }
    std::sort(names.begin(), names.end());
    return 0;
}

QByteArray freshRunName(const QByteArray& prefix, const QByteArray& suffix)
{
    return prefix + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 36) + suffix;
}

QList<QByteArray> killedRunsLitter(const QByteArray& folder, const QByteArray& prefix, const QByteArray& suffix)
{
    QList<QByteArray> names;
    QList<QByteArray> litter;
    if (entryNamesIn(folder, names) != 0)
        return litter;
    for (const QByteArray& name : std::as_const(names)) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() <= prefix.size() + suffix.size())
            continue;
        const QByteArray middle = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        const qsizetype dash = middle.indexOf('-');
        if (dash <= 0 || dash == middle.size() - 1)
            continue;
        bool number = false;
        const qint64 pid = middle.left(dash).toLongLong(&number);
        if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        const QByteArray random = middle.mid(dash + 1);
        if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        // A process that still runs (or one the system will not tell of) keeps its items.
        if (pid_t(pid) != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            litter << name;
    }
    return litter;
}

QString unlistableFolderReason(int error)
{
    return QStringLiteral("its contents cannot be listed (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString unreadableNameReason() { return QStringLiteral("its name cannot be read as text"); }

bool isSafeChildName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QString findChildName(const QString& folderPath, const QString& name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    const QDir dir(folderPath);
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    for (const QString& n : std::as_const(names)) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

} // namespace wg
