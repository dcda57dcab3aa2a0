#include "platform/ReplaceTarget.h"

#include "platform/Descriptor.h"
#include "platform/GameMarkers.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace wg::ReplaceTarget {

namespace {

// No real path is deeper; a deeper one is refused rather than walked.
constexpr qsizetype kMaxComponents = 256;
// A folder holding more entries than this is no game's.
constexpr int kMaxListed = 65536;

Verdict refused(const QString& path, const QString& why)
{
    return {Kind::Refused, QStringLiteral("The file ") + path + QStringLiteral(" is not replaced with administrator "
                                                                              "rights: ") + why};
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool ownedByAllowed(const struct stat& st, uid_t asker) { return st.st_uid == 0 || st.st_uid == asker; }

// The name of `folder`'s child called `name`: the exact name when it exists,
// else the first name that matches ignoring letter case; empty when none.
QByteArray childName(int folder, const QString& name)
{
    const QByteArray exact = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(folder, exact.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return exact;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return {};
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return {};
    }
    QByteArray found;
    int seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxListed)
            break;
        if (QFile::decodeName(entry->d_name).compare(name, Qt::CaseInsensitive) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Why an item on the way to a marker is not as sound as the game folder
// itself, or empty when it is: it must be its owner's (`owner`, the level
// folder's owner), changeable by no one else (a group or every user could put
// a marker there), and no link. `name` is the item's path below that folder,
// `folderPath` the folder's.
QString unsoundBelow(const struct stat& st, uid_t owner, const QString& name, const QString& folderPath)
{
    if (S_ISLNK(st.st_mode))
        return name + QStringLiteral(" is a link");
    if (st.st_uid != owner)
        return name + QStringLiteral(" belongs to another user than ") + folderPath;
    if ((st.st_mode & S_IWOTH) != 0)
        return name + QStringLiteral(" may be changed by every user");
    if ((st.st_mode & S_IWGRP) != 0)
        return name + QStringLiteral(" may be changed by its group");
    return {};
}

// What a look for one marker found: whether it counts, and when a marker is
// there but does not count, its path and why.
struct MarkerLook {
    bool counts = false;
    QString found;  ///< the marker's path as it lies (names as found), when it is there
    QString why;    ///< why it does not count
};

// Whether `folder` (whose path is `folderPath`) holds the marker file `path`
// as a regular file, reached without a link, where the marker and every
// folder between it and `folder` are sound (unsoundBelow) for `folder`'s
// owner. Root's or the asker's is not enough: the asker's own "data" would
// make a root folder a game's.
MarkerLook lookForMarker(int folder, const QString& folderPath, const QStringList& path)
{
    struct stat top {};
    if (::fstat(folder, &top) != 0)
        return {};
    const uid_t owner = top.st_uid;
    Descriptor held(::dup(folder));
    QStringList names;
    QString fault;  // the first unsound item on the way; the walk goes on to see whether the marker is there
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QByteArray name = childName(held.get(), path[i]);
        if (name.isEmpty())
            return {};
        names << QFile::decodeName(name);
        const QString shown = names.join(u'/');
        struct stat st {};
        if (::fstatat(held.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        if (fault.isEmpty())
            fault = unsoundBelow(st, owner, shown, folderPath);
        const QString found = (folderPath.endsWith(u'/') ? folderPath : folderPath + u'/') + shown;
        if (i + 1 == path.size()) {
            if (fault.isEmpty() && !S_ISREG(st.st_mode))
                fault = shown + QStringLiteral(" is not a regular file");
            return fault.isEmpty() ? MarkerLook{true, {}, {}} : MarkerLook{false, found, fault};
        }
        // A linked folder is followed only to see whether the marker is there.
        const bool link = S_ISLNK(st.st_mode);
        held.reset(::openat(held.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
        struct stat opened {};
        if (!held.valid() || ::fstat(held.get(), &opened) != 0)
            return {};
        // Changed between the look and the open: taken as not there.
        if (!link && (opened.st_ino != st.st_ino || opened.st_dev != st.st_dev))
            return {};
    }
    return {};
}

// Whether the folder holds a marker that counts; else the first marker there
// that does not count, with why.
MarkerLook lookForAnyMarker(int folder, const QString& folderPath)
{
    MarkerLook first;
    for (const QStringList& marker : GameMarkers::settingsFolderMarkers()) {
        MarkerLook look = lookForMarker(folder, folderPath, marker);
        if (look.counts)
            return look;
        if (first.found.isEmpty())
            first = std::move(look);
    }
    return first;
}

QString markerList()
{
    QStringList names;
    for (const QStringList& marker : GameMarkers::settingsFolderMarkers())
        names << marker.join(u'/');
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

Verdict check(const QString& path, const HostsFileRule& isHostsFile, uid_t asker)
{
    if (!path.startsWith(u'/') || QDir::cleanPath(path) != path || path == QStringLiteral("/"))
        return refused(path, QStringLiteral("it is not an absolute, clean file path"));
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() > kMaxComponents)
        return refused(path, QStringLiteral("its path is too deep"));
    const QString fileName = parts.takeLast();
    const bool hosts = isHostsFile && isHostsFile(path);
    if (!hosts && !fileName.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        return refused(path, QStringLiteral("only the hosts file and the settings files (.ini) of a game are"));

    // Every folder from "/" down to the file's, held open: the markers are
    // looked for in the very folders walked, not by path again.
    std::vector<Descriptor> folders;
    folders.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const QString& part : std::as_const(parts)) {
        if (!folders.back().valid())
            break;
        folders.emplace_back(::openat(folders.back().get(), QFile::encodeName(part).constData(),
                                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folders.back().valid()) {
        const int error = errno;
        return refused(path, error == ELOOP || error == ENOTDIR
                                 ? QStringLiteral("a folder on its path is a link or no folder")
                                 : QStringLiteral("its folder cannot be opened (") + systemError(error) + u')');
    }
    const int holder = folders.back().get();
    struct stat file {};
    if (::fstatat(holder, QFile::encodeName(fileName).constData(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(path, errno == ENOENT ? QStringLiteral("it does not exist, and none is created")
                                             : QStringLiteral("it cannot be examined (") + systemError(errno) + u')');
    if (S_ISLNK(file.st_mode))
        return refused(path, QStringLiteral("it is a link"));
    if (!S_ISREG(file.st_mode))
        return refused(path, QStringLiteral("it is not a regular file"));
    if (hosts)
        return {Kind::HostsFile, QString()};
    // Root's or the asker's own: another account's file is that account's to change.
    if (!ownedByAllowed(file, asker))
        return refused(path, QStringLiteral("it belongs to another user"));
    // A second name may lie outside any game (a system file linked in); no
    // game's settings file has one.
    if (file.st_nlink > 1)
        return refused(path, QStringLiteral("it has more than one name (a hard link)"));

    MarkerLook uncounted;
    // Up from the file's folder, while the folders are root's or the asker's
    // and not open to everyone (such a folder is no installation, and anyone
    // could put a game's file into it), to the first that holds a game's file.
    for (int level = 0; level <= kLevelsAbove && level + 1 < int(folders.size()); ++level) {
        const int folder = folders[folders.size() - 1 - size_t(level)].get();
        struct stat st {};
        if (::fstat(folder, &st) != 0)
            return refused(path, QStringLiteral("its folder cannot be examined (") + systemError(errno) + u')');
        if (!ownedByAllowed(st, asker) || (st.st_mode & S_IWOTH) != 0) {
            if (level == 0)
                return refused(path, ownedByAllowed(st, asker)
                                         ? QStringLiteral("every user may change its folder")
                                         : QStringLiteral("its folder belongs to another user"));
            break;
        }
        const QString folderPath = u'/' + parts.mid(0, parts.size() - level).join(u'/');
        MarkerLook look = lookForAnyMarker(folder, folderPath);
        if (look.counts)
            return {Kind::GameSettings, QString()};
        if (uncounted.found.isEmpty())
            uncounted = std::move(look);
    }
    // A marker that is there but does not count is named with its fault, so
    // the user knows what to change (a group-writable install of their own is
    // the common case).
    if (!uncounted.found.isEmpty())
        return refused(path, QStringLiteral("it is not in a game's folder: %1 is there but does not count, as %2")
                                 .arg(uncounted.found, uncounted.why));
    return refused(path, QStringLiteral("it is not in a game's folder (neither its folder nor one of the %1 above it "
                                        "holds %2)")
                             .arg(kLevelsAbove)
                             .arg(markerList()));
}

} // namespace wg::ReplaceTarget
