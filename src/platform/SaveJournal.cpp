#include "platform/SaveJournal.h"

#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/FileReplace.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg::SaveJournal {

namespace {

constexpr QByteArrayView kHeader = "Wyrmgate unfinished save 1";
constexpr qint64 kRecordLimit = 64 * 1024;  ///< a record holds a path and three short lines

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString folder() { return SpecialFolders::UserData() + QStringLiteral("Save backups"); }

bool isRecord(const QString& name) { return name.endsWith(QStringLiteral(".unfinished")); }

struct Record {
    QString target;
    dev_t device = 0;
    ino_t inode = 0;
    QString copy;  ///< a plain file name in the folder
};

QByteArray recordBytes(const Record& record)
{
    return kHeader.toByteArray() + "\nfile " + QFile::encodeName(record.target).toPercentEncoding() +
           "\nidentity " + QByteArray::number(quint64(record.device)) + ' ' + QByteArray::number(quint64(record.inode)) +
           "\ncopy " + QFile::encodeName(record.copy).toPercentEncoding() + '\n';
}

// The record in `bytes`, or nothing for a damaged one (it names no usable copy).
std::optional<Record> parseRecord(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 5 || lines[0] != kHeader || !lines[4].isEmpty() || !lines[1].startsWith("file ") ||
        !lines[2].startsWith("identity ") || !lines[3].startsWith("copy "))
        return std::nullopt;
    Record record;
    record.target = QFile::decodeName(QByteArray::fromPercentEncoding(lines[1].mid(5)));
    const QList<QByteArray> identity = lines[2].mid(9).split(' ');
    bool deviceOk = false;
    bool inodeOk = false;
    if (identity.size() == 2) {
        record.device = dev_t(identity[0].toULongLong(&deviceOk));
        record.inode = ino_t(identity[1].toULongLong(&inodeOk));
    }
    record.copy = QFile::decodeName(QByteArray::fromPercentEncoding(lines[3].mid(5)));
    if (!record.target.startsWith(u'/') || !deviceOk || !inodeOk || record.copy.isEmpty() || record.copy.contains(u'/') ||
        record.copy == QStringLiteral(".") || record.copy == QStringLiteral("..") || isRecord(record.copy))
        return std::nullopt;
    return record;
}

// Copies all of `from` over the start of `to` and cuts `to` after it, synced.
// 0, or the errno of the failing call.
int copyOver(int from, int to)
{
    QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, chunk.constData() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
        at += n;
    }
    if (::ftruncate(to, at) != 0 || ::fsync(to) != 0)
        return errno;
    return 0;
}

// Puts the copy back over `file`: 0, or the errno of the failing call.
int putBack(const QString& copy, int file)
{
    const Descriptor saved(::open(QFile::encodeName(copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!saved.valid())
        return errno;
    return copyOver(saved.get(), file);
}

// The copy first: a record without its copy offers nothing and is removed.
void removeBoth(const QString& record, const QString& copy)
{
    ::unlink(QFile::encodeName(copy).constData());
    ::unlink(QFile::encodeName(record).constData());
}

bool olderThanKept(const QString& path)
{
    const QDateTime made = QFileInfo(path).lastModified();
    return made.isValid() && made.secsTo(Services::clock().now()) > qint64(kKeepDays) * 24 * 60 * 60;
}

// Asks about one unfinished save of an existing file and does what the user
// says. The record is locked by the caller.
void offer(const QString& recordPath, const Record& record, const QString& copyPath)
{
    if (!Services::dialogs().askYesNo(QStringLiteral("The last save of ") + record.target +
                                      QStringLiteral(" did not finish. Restore the copy kept before that save?"))) {
        removeBoth(recordPath, copyPath);
        return;
    }
    const QString failed = QStringLiteral("The copy kept before the last save of ") + record.target +
                           QStringLiteral(" could not be put back: ");
    const Descriptor file(
        ::open(QFile::encodeName(record.target).constData(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    int error = 0;
    if (!file.valid() || ::fstat(file.get(), &info) != 0)
        error = errno;
    else if (info.st_dev != record.device || info.st_ino != record.inode)
        error = ESTALE;  // replaced since it was asked about
    else
        error = putBack(copyPath, file.get());
    if (error != 0) {
        Services::dialogs().messageBox(failed + systemError(error) + QStringLiteral(". It is kept in ") + copyPath +
                                       u'.');
        return;
    }
    removeBoth(recordPath, copyPath);
}

// Goes through the records: offers those of `onlyFor` (every file when
// empty), and removes records that name no copy, and what is kept for files
// that are gone; a full pass also removes old files no record names.
void visit(const QString& onlyFor)
{
    const QString dir = folder();
    const QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty())
        return;
    const QString wanted =
        onlyFor.isEmpty() ? QString() : FileReplace::resolvedTarget(QFileInfo(onlyFor).absoluteFilePath());
    QSet<QString> named;
    for (const QString& name : names) {
        if (!isRecord(name))
            continue;
        const QString recordPath = dir + u'/' + name;
        const Descriptor lock(::open(QFile::encodeName(recordPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!lock.valid())
            continue;
        QFile in;
        if (!in.open(lock.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            continue;
        const std::optional<Record> record = parseRecord(in.read(kRecordLimit + 1));
        if (record)
            named.insert(record->copy);
        // A save still running holds its record.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat own {};
        if (::fstat(lock.get(), &own) != 0 || own.st_nlink == 0)
            continue;  // finished meanwhile
        if (!record) {
            ::unlink(QFile::encodeName(recordPath).constData());
            continue;
        }
        const QString copyPath = dir + u'/' + record->copy;
        if (!QFileInfo::exists(copyPath)) {
            ::unlink(QFile::encodeName(recordPath).constData());
            continue;
        }
        struct stat target {};
        const bool sameFile = ::stat(QFile::encodeName(record->target).constData(), &target) == 0 &&
                              S_ISREG(target.st_mode) && target.st_dev == record->device &&
                              target.st_ino == record->inode;
        if (!sameFile) {
            if (olderThanKept(recordPath))
                removeBoth(recordPath, copyPath);
            continue;
        }
        if (onlyFor.isEmpty() || record->target == wanted)
            offer(recordPath, *record, copyPath);
    }
    if (!onlyFor.isEmpty())
        return;
    for (const QString& name : names) {
        const QString path = dir + u'/' + name;
        if (!isRecord(name) && !named.contains(name) && QFileInfo::exists(path) && olderThanKept(path))
            ::unlink(QFile::encodeName(path).constData());
    }
}

} // namespace

int Entry::restoreInto(int file)
{
    if (const int error = putBack(m_copy, file); error != 0)
        return error;
    finish();
    return 0;
}

void Entry::finish()
{
    removeBoth(m_record, m_copy);
    m_lock.reset();
}

Started begin(const QString& target)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return {std::nullopt, QStringLiteral("no backup of it could be made in ") + dir};
    const QByteArray name = QFile::encodeName(target);
    const Descriptor old(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!old.valid() || ::fstat(old.get(), &info) != 0)
        return {std::nullopt, QStringLiteral("it cannot be read for a backup: ") + systemError(errno)};

    const QString stem = QFileInfo(target).fileName().left(100) + u'.' +
                         QString::number(QRandomGenerator::system()->generate64(), 36);
    const Record record{target, info.st_dev, info.st_ino, stem + QStringLiteral(".bak")};
    const QString recordPath = dir + u'/' + stem + QStringLiteral(".unfinished");
    const QString copyPath = dir + u'/' + record.copy;

    // The record is locked while still a temporary file (the lock stays with
    // it through the rename), so it never shows as a save nobody runs.
    Descriptor lock;
    const FileReplace::Result recorded = FileReplace::replace(
        recordPath,
        [&](QIODevice& out) -> QString {
            auto* file = qobject_cast<QFileDevice*>(&out);
            if (!file)
                return QStringLiteral("the record cannot be locked");
            lock.reset(::dup(file->handle()));
            if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
                return systemError(errno);
            const QByteArray bytes = recordBytes(record);
            if (out.write(bytes) != bytes.size())
                return out.errorString();
            return QString();
        },
        FileReplace::InPlace::Refused, FileReplace::Access::OwnerOnly);
    if (!recorded.ok)
        return {std::nullopt, QStringLiteral("no record of the save could be written. ") + recorded.message};

    const FileReplace::Result copied = FileReplace::replace(
        copyPath,
        [&old](QIODevice& out) -> QString {
            QFile in;
            if (!in.open(old.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                return in.errorString();
            while (!in.atEnd()) {
                const QByteArray chunk = in.read(qint64(1) << 20);
                if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                    return in.errorString();
                if (out.write(chunk) != chunk.size())
                    return out.errorString();
            }
            return QString();
        },
        FileReplace::InPlace::Refused, FileReplace::Access::OwnerOnly);
    if (!copied.ok) {
        ::unlink(QFile::encodeName(recordPath).constData());
        return {std::nullopt, QStringLiteral("its backup failed. ") + copied.message};
    }
    return {Entry(std::move(lock), recordPath, copyPath), QString()};
}

void offerUnfinished(const QString& file)
{
    if (!file.isEmpty())
        visit(file);
}

void offerAllUnfinished() { visit(QString()); }

} // namespace wg::SaveJournal
