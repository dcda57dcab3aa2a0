#include "launch/CrashLogHandOff.h"

#include "platform/Descriptor.h"
#include "platform/RuntimeException.h"
#include "platform/WholeFileSave.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace wg {

QString CrashLogHandOff::crashLogName(const QString& game)
{
    return game == QLatin1String("NWN2") ? QStringLiteral("nwn2_errorlog.txt") : QStringLiteral("nwn_errorlog.txt");
}

QString CrashLogHandOff::copyName(const QString& game, const QDateTime& created)
{
    const QDateTime local = created.toLocalTime();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')).right(2); };
    const QDate date = local.date();
    const QTime time = local.time();
    return game + QString::number(date.year()) + two(date.month()) + two(date.day()) + two(time.hour()) +
           two(time.minute()) + two(time.second()) + QStringLiteral("errorlog.txt");
}

QDateTime CrashLogHandOff::creationTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

QByteArray CrashLogHandOff::readLog(const QString& path)
{
    // The game folder is the user's: the name may be a link (to /dev/zero),
    // a pipe that never answers, or a file of any size. Only a regular file
    // of a crash log's size is read; anything else stays where it is.
    const Descriptor fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        throw NilObjectException(QStringLiteral("The crash log could not be read: ") +
                                 QString::fromLocal8Bit(std::strerror(errno)) + u'.');
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw NilObjectException(QStringLiteral("The crash log %1 is not a regular file; it was left in place.")
                                     .arg(path));
    if (info.st_size > kMaxLogBytes)
        throw NilObjectException(QStringLiteral("The crash log %1 is larger than %2 MB; it was left in place.")
                                     .arg(path)
                                     .arg(kMaxLogBytes >> 20));
    QFile in;
    if (!in.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw NilObjectException(QStringLiteral("The crash log could not be read."));
    // A log that grows while it is read is still read only up to the cap.
    const QByteArray bytes = in.read(kMaxLogBytes + 1);
    if (bytes.size() > kMaxLogBytes)
        throw NilObjectException(QStringLiteral("The crash log %1 is larger than %2 MB; it was left in place.")
                                     .arg(path)
                                     .arg(kMaxLogBytes >> 20));
    return bytes;
}

bool CrashLogHandOff::run(const QString& game, const FolderItem& gameFolder, const FolderItem& programFolder,
                          bool offerReports, const ReportOffer& offer)
{
    if (gameFolder.isNull() || !gameFolder.Exists())
        return false;
    const FolderItem log = gameFolder.Child(crashLogName(game));
    if (log.isNull() || !log.Exists() || log.Directory())
        return false;
    const QByteArray bytes = readLog(log.path());

    if (programFolder.isNull() || !programFolder.Exists())
        return false;
    const FolderItem logs = programFolder.Child(QStringLiteral("logs"));
    if (!logs.Exists())
        logs.CreateAsFolder();
    if (!logs.Exists())
        return false;
    const FolderItem errors = logs.Child(QStringLiteral("errors"));
    if (!errors.Exists())
        errors.CreateAsFolder();
    if (!errors.Exists() || !errors.Directory())
        return false;

    const FolderItem copy = errors.Child(copyName(game, creationTime(log.path())));
    bool written = false;
    if (!copy.Exists()) {
        // The game's log is deleted below only once its copy is whole on disk.
        if (const WholeFileSave::Result saved = WholeFileSave::save(copy.path(), bytes); !saved)
            throw NilObjectException(QStringLiteral("The crash log's copy could not be written. ") + saved.message);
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
