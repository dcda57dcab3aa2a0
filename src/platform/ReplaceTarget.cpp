#include "platform/ReplaceTarget.h"

#include "platform/Descriptor.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace wg::ReplaceTarget {

namespace {

Verdict refused(const QString& path, const QString& why)
{
    return {Kind::Refused, QStringLiteral("The file ") + path + QStringLiteral(" is not replaced with administrator "
                                                                              "rights: ") + why};
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

Verdict check(const QString& path, const HostsFileRule& isHostsFile)
{
    if (!path.startsWith(u'/') || QDir::cleanPath(path) != path || path == QStringLiteral("/"))
        return refused(path, QStringLiteral("it is not an absolute, clean file path"));
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const QString fileName = parts.takeLast();
    const bool hosts = isHostsFile && isHostsFile(path);
    if (!hosts && !fileName.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        return refused(path, QStringLiteral("only the hosts file and the settings files (.ini) of a game are"));

    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const QString& part : std::as_const(parts)) {
        if (!folder.valid())
            break;
        folder.reset(::openat(folder.get(), QFile::encodeName(part).constData(),
                              O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder.valid()) {
        const int error = errno;
        return refused(path, error == ELOOP || error == ENOTDIR
                                 ? QStringLiteral("a folder on its path is a link or no folder")
                                 : QStringLiteral("its folder cannot be opened (") + systemError(error) + u')');
    }
    struct stat holder {};
    struct stat file {};
    if (::fstat(folder.get(), &holder) != 0)
        return refused(path, QStringLiteral("its folder cannot be examined (") + systemError(errno) + u')');
    if (::fstatat(folder.get(), QFile::encodeName(fileName).constData(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(path, errno == ENOENT ? QStringLiteral("it does not exist, and none is created")
                                             : QStringLiteral("it cannot be examined (") + systemError(errno) + u')');
    if (S_ISLNK(file.st_mode))
        return refused(path, QStringLiteral("it is a link"));
    if (!S_ISREG(file.st_mode))
        return refused(path, QStringLiteral("it is not a regular file"));
    if (hosts)
        return {Kind::HostsFile, QString()};
    // A file that is not its folder owner's was put there (moved or linked) by
    // someone else; the game's own files belong to whoever owns the game.
    if (file.st_uid != holder.st_uid)
        return refused(path, QStringLiteral("it does not belong to the owner of its folder"));
    return {Kind::GameSettings, QString()};
}

} // namespace wg::ReplaceTarget
