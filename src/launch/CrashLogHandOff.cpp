#include "launch/CrashLogHandOff.h"

#include "platform/Descriptor.h"
#include "platform/NewFileName.h"
#include "platform/RuntimeException.h"
#include "platform/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace wg {

QString CrashLogHandOff::crashLogName(const QString& game)
{
    return game == QLatin1String("NWN2") ? QStringLiteral("nwn2_errorlog.txt") : QStringLiteral("nwn_errorlog.txt");
}

QString CrashLogHandOff::copyStem(const QString& game, const QDateTime& created)
{
    const QDateTime local = created.toLocalTime();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')).right(2); };
    const QDate date = local.date();
    const QTime time = local.time();
    return game + QString::number(date.year()) + two(date.month()) + two(date.day()) + two(time.hour()) +
           two(time.minute()) + two(time.second());
}

QString CrashLogHandOff::copyName(const QString& game, const QDateTime& created, int n)
{
    return NewFileName::nth(copyStem(game, created), kCopySuffix(), n);
}

QDateTime CrashLogHandOff::creationTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

bool CrashLogHandOff::sameBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(bytes.size() + 1) == bytes;
}

std::optional<QByteArray> CrashLogHandOff::readLog(const QString& path, QString& problem)
{
    // The game folder is the user's: the name may be a link (to /dev/zero),
    // a pipe that never answers, or a file of any size. Only a regular file
    // of a crash log's size is read.
    const Descriptor fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        problem = errno == ELOOP ? QStringLiteral("The crash log %1 is a link.").arg(path)
                                 : QStringLiteral("The crash log %1 could not be read: %2.")
                                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = QStringLiteral("The crash log %1 is not a regular file.").arg(path);
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("The crash log %1 is larger than %2 MB.").arg(path).arg(kMaxLogBytes >> 20);
    if (info.st_size > kMaxLogBytes) {
        problem = tooLarge;
        return std::nullopt;
    }
    QFile in;
    if (!in.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        problem = QStringLiteral("The crash log %1 could not be read.").arg(path);
        return std::nullopt;
    }
    // A log that grows while it is read is still read only up to the cap.
    QByteArray bytes = in.read(kMaxLogBytes + 1);
    if (bytes.size() > kMaxLogBytes) {
        problem = tooLarge;
        return std::nullopt;
    }
    return bytes;
}

QString CrashLogHandOff::setAside(const QString& path, const QString& problem)
{
    const QByteArray name = QFile::encodeName(path);
    // Renamed, never opened: a link moves as a link, a pipe as a pipe.
    for (int attempt = 1; attempt <= 20; ++attempt) {
        const QString aside =
            path + (attempt == 1 ? QStringLiteral(".unread") : QStringLiteral(".unread%1").arg(attempt));
        if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                        RENAME_NOREPLACE) == 0)
            return problem + QStringLiteral(" It was renamed to %1 and is not read.").arg(QFileInfo(aside).fileName());
        if (errno != EEXIST)
            break;
    }
    // A folder the user may not change (a system install): the log is told
    // about once while the program runs, known by what it is on the disk.
    static std::set<std::tuple<dev_t, ino_t, off_t, time_t, long>> told;
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return QString();  // gone meanwhile
    if (!told.insert({info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec}).second)
        return QString();
    return problem + QStringLiteral(" It was left in place and is not read while the program runs.");
}

bool CrashLogHandOff::run(const QString& game, const FolderItem& gameFolder, const QString& copiesFolder,
                          bool offerReports, const ReportOffer& offer, const Notice& notice)
{
    if (gameFolder.isNull() || !gameFolder.Exists())
        return false;
    const FolderItem log = gameFolder.Child(crashLogName(game));
    if (log.isNull() || !log.Exists() || log.Directory())
        return false;
    QString problem;
    const std::optional<QByteArray> read = readLog(log.path(), problem);
    if (!read) {
        if (const QString message = setAside(log.path(), problem); !message.isEmpty() && notice)
            notice(message);
        return false;
    }
    const QByteArray& bytes = *read;

    const QString fail = QStringLiteral("The crash log's copy could not be written. ");
    if (!QDir().mkpath(copiesFolder) || !QFileInfo(copiesFolder).isDir())
        throw NilObjectException(fail + QStringLiteral("The folder %1 could not be made.").arg(copiesFolder));

    // Copies are named by the second the log was made in; two logs of one
    // second (or of the hour repeated when summer time ends) take the next
    // free name. A copy of these very bytes under one of the names is this
    // log kept before, whose deletion failed: it is not copied again.
    const QDateTime created = creationTime(log.path());
    bool kept = false;
    for (int n = 1; n <= NewFileName::kMaxInSeries && !kept; ++n) {
        const QFileInfo taken(QDir(copiesFolder).filePath(copyName(game, created, n)));
        if (!taken.exists() && !taken.isSymLink())
            break;
        kept = taken.isFile() && !taken.isSymLink() && taken.size() == bytes.size() &&
               sameBytes(taken.filePath(), bytes);
    }
    bool written = false;
    if (!kept) {
        // The name is taken exclusively first, so no other file is replaced.
        QFile reserved;
        if (!NewFileName::createFirstFree(reserved, copiesFolder, copyStem(game, created), kCopySuffix()))
            throw NilObjectException(fail + QStringLiteral("No new file can be made in %1.").arg(copiesFolder));
        reserved.close();
        const QString copy = reserved.fileName();
        const WholeFileSave::Result saved = WholeFileSave::save(copy, bytes);
        // The game's log is deleted below only once its copy is whole on disk and reads back the same.
        if (!saved || !sameBytes(copy, bytes)) {
            QFile::remove(copy);
            throw NilObjectException(fail + (saved ? QStringLiteral("%1 does not read back as written.").arg(copy)
                                                   : saved.message));
        }
        written = true;
    }
    (void)log.Delete();
    if (written && offerReports && offer)
        offer(game + QStringLiteral(" Error Log"), QString::fromUtf8(bytes),
              QStringLiteral("The ") + game +
                  QStringLiteral(" program has previously crashed, and has a saved error log showing the reason. "
                                 "Please email me this information so i can relay it to others who can fix it. ( A "
                                 "copy of this file is being put in your log folder as well )."));
    return written;
}

} // namespace wg
