#include "filesystem/FileCopy.h"

#include "foundation/FileUtilities.h"
#include "platform/Descriptor.h"
#include "platform/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace FileCopy {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What a tree copy met: the lines for the user, and the first bare reason.
struct Failures {
    QStringList lines;
    QString firstReason;
    int error = 0;

    void add(const QString& name, const QString& folder, const QString& reason, int systemError = 0)
    {
        lines << QStringLiteral("\"%1\" could not be copied into %2: %3").arg(name, QDir::toNativeSeparators(folder), reason);
        if (firstReason.isEmpty()) {
            firstReason = reason;
            error = systemError;
        }
    }
};

bool present(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A name in the target's folder that nothing has: the new item is made there
// whole, on the target's own disk, before it takes the target's place.
QString hiddenNameBeside(const QString& target, const char* tag)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (;;) {
        const QString name = folder + QStringLiteral("/.") + QLatin1String(tag) + u'-' +
                             QString::number(QRandomGenerator::global()->generate64(), 36);
        if (!present(name))
            return name;
    }
}

void removeItem(const QString& path)
{
    if (present(path))
        FileUtilities::DeleteFolderOrFile(FolderItem(path));
}

// Puts the complete item at `made` in place of `target`. Two files (or
// links) take one rename; a folder on either side is exchanged with the other
// in one step and the old item, now at `made`, is removed after. Empty on
// success, else why, with `target` as it was.
QString putInPlace(const QString& made, const QString& target, int& error)
{
    const QByteArray from = QFile::encodeName(made);
    const QByteArray to = QFile::encodeName(target);
    struct stat old {};
    struct stat fresh {};
    const bool replacing = ::lstat(to.constData(), &old) == 0;
    if (::lstat(from.constData(), &fresh) != 0) {
        error = errno;
        return systemReason(error);
    }
    if (!replacing || (!S_ISDIR(old.st_mode) && !S_ISDIR(fresh.st_mode))) {
        if (::rename(from.constData(), to.constData()) == 0)
            return {};
        error = errno;
        return systemReason(error);
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        removeItem(made);
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return systemReason(error);
    }
    // No exchange on this file system: the old item steps aside, and comes
    // back when the new one cannot take its place.
    const QString aside = hiddenNameBeside(target, "old");
    const QByteArray asideName = QFile::encodeName(aside);
    if (::rename(to.constData(), asideName.constData()) != 0) {
        error = errno;
        return systemReason(error);
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        error = errno;
        (void)::rename(asideName.constData(), to.constData());
        return systemReason(error);
    }
    removeItem(aside);
    return {};
}

int writeAll(int fd, const char* data, qint64 count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        count -= n;
    }
    return 0;
}

// The file's bytes into a new file at `made`, which must not exist: every
// byte its size promised, written and synced. Empty on success, else why
// (the new file is then gone).
QString copyFileTo(const QString& source, const QString& made, int& error)
{
    QString why;
    const Descriptor in(FileRead::openRegular(source, &why));
    if (!in.valid())
        return why;
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) {
        error = errno;
        return systemReason(error);
    }
    const QByteArray name = QFile::encodeName(made);
    const Descriptor out(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) {
        error = errno;
        return systemReason(error);
    }
    const auto failed = [&](int code, const QString& reason) {
        error = code;
        ::unlink(name.constData());
        return reason;
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    const qint64 size = qint64(info.st_size);
    for (qint64 at = 0; at < size;) {
        const qint64 piece = std::min<qint64>(buffer.size(), size - at);
        // A read that fails, or ends before the size the file had, is no copy.
        if (const QString reason = FileRead::readAt(in.get(), at, buffer.data(), piece); !reason.isEmpty())
            return failed(0, reason);
        if (const int code = writeAll(out.get(), buffer.constData(), piece); code != 0)
            return failed(code, systemReason(code));
        at += piece;
    }
    (void)::fchmod(out.get(), info.st_mode & 0777);
    // A disk that takes the bytes into its cache may still refuse them here.
    if (::fsync(out.get()) != 0)
        return failed(errno, systemReason(errno));
    return {};
}

// The entries of `folder` that the listing passed over, as their names are
// no text: each is a file not copied.
void addUnreadable(const QString& folder, const QString& shownFolder, Failures& failures)
{
    for (const QString& name : unreadableNamesIn(folder))
        failures.add(name, shownFolder, unreadableNameReason());
}

// A new item at `made` (which must not exist) copied from `source`: a link
// as a link, a file checked whole, a folder with everything in it. What could
// not be copied is listed; a file or link that failed leaves nothing at `made`.
void copyNew(const QFileInfo& source, const QString& made, const QString& shownFolder, Failures& failures)
{
    const QString name = source.fileName();
    int error = 0;
    if (isUnreadableName(source.absoluteFilePath())) {
        failures.add(name, shownFolder, unreadableNameReason());
        return;
    }
    if (source.isSymLink()) {
        if (::symlink(QFile::encodeName(source.symLinkTarget()).constData(), QFile::encodeName(made).constData()) != 0)
            failures.add(name, shownFolder, systemReason(errno), errno);
        return;
    }
    if (!source.isDir()) {
        if (const QString why = copyFileTo(source.absoluteFilePath(), made, error); !why.isEmpty())
            failures.add(name, shownFolder, why, error);
        return;
    }
    if (::mkdir(QFile::encodeName(made).constData(), 0755) != 0) {
        failures.add(name, shownFolder, systemReason(errno), errno);
        return;
    }
    const QString inside = shownFolder + u'/' + name;
    const QFileInfoList entries =
        QDir(source.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        copyNew(entry, made + u'/' + entry.fileName(), inside, failures);
    addUnreadable(source.absoluteFilePath(), inside, failures);
}

// `source` copied to `target`, replacing what is there: a folder into a
// folder merges; anything else is made whole beside the target and then put
// in its place.
void copyTree(const QFileInfo& source, const QString& target, Failures& failures)
{
    const QString folder = QFileInfo(target).absolutePath();
    const QFileInfo existing(target);
    if (source.isDir() && !source.isSymLink() && existing.isDir() && !existing.isSymLink()) {
        const QFileInfoList entries = QDir(source.absoluteFilePath())
                                          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries)
            copyTree(entry, target + u'/' + entry.fileName(), failures);
        addUnreadable(source.absoluteFilePath(), target, failures);
        return;
    }
    const QString made = hiddenNameBeside(target, "copy");
    const qsizetype before = failures.lines.size();
    copyNew(source, made, folder, failures);
    if (failures.lines.size() > before) {
        // A folder keeps what did copy: each failure inside it is listed.
        if (!source.isDir() || source.isSymLink() || !present(made)) {
            removeItem(made);
            return;
        }
    }
    int error = 0;
    if (const QString why = putInPlace(made, target, error); !why.isEmpty()) {
        removeItem(made);
        failures.add(source.fileName(), folder, why, error);
    }
}

// The paths below `folder` (a tree an installer unpacked: hostile, so
// bounded in depth and count, links not followed) whose names are no text,
// as the program shows them, in name order.
void unreadableBelow(const QByteArray& folder, const QString& shownBelow, int depth, QStringList& found)
{
    constexpr qsizetype limit = 1000;
    if (depth > 64 || found.size() >= limit)
        return;
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : std::as_const(names)) {
        const QString shown = shownBelow + QFile::decodeName(name);
        if (QFile::encodeName(QFile::decodeName(name)) != name) {
            found << shown;
            if (found.size() >= limit)
                return;
            continue;
        }
        struct stat info {};
        const QByteArray path = folder + '/' + name;
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            unreadableBelow(path, shown + u'/', depth + 1, found);
    }
}

Result resultOf(const Failures& failures) { return Result{failures.lines, failures.error}; }

} // namespace

bool isDiskFullError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool Result::diskFull() const { return isDiskFullError(error); }

Result copyInto(const FolderItem& item, const FolderItem& folder)
{
    Failures failures;
    if (item.isNull() || folder.isNull()) {
        failures.add(item.isNull() ? QString() : item.Name(), folder.isNull() ? QString() : folder.path(),
                     QStringLiteral("no file or folder was given"));
        return resultOf(failures);
    }
    const QString name = item.Name();
    if (isUnreadableName(item.path())) {
        failures.add(name, folder.path(), unreadableNameReason());
        return resultOf(failures);
    }
    if (!item.Exists()) {
        failures.add(name, folder.path(), QStringLiteral("there is no such file"), ENOENT);
        return resultOf(failures);
    }
    if (!folder.Directory()) {
        failures.add(name, folder.path(), QStringLiteral("the folder is not there"), ENOENT);
        return resultOf(failures);
    }
    if (!isSafeChildName(name)) {
        failures.add(name, folder.path(), QStringLiteral("it is no plain file name"));
        return resultOf(failures);
    }
    QString base = folder.path();
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    copyTree(QFileInfo(item.path()), base + u'/' + name, failures);
    return resultOf(failures);
}

QString installOver(const FolderItem& source, const FolderItem& target)
{
    if (source.isNull() || target.isNull())
        return QStringLiteral("no item was given");
    const QString from = source.path();
    const QString to = target.path();
    if (!present(from))
        return QStringLiteral("the unpacked item is not there");
    // A name that is no text inside the item refuses it whichever disk the
    // item was unpacked on: a copy could not take that file, so a move must
    // not either, and each such file is named.
    QStringList unreadable;
    struct stat fromInfo {};
    if (::lstat(QFile::encodeName(from).constData(), &fromInfo) == 0 && S_ISDIR(fromInfo.st_mode))
        unreadableBelow(QFile::encodeName(from), QString(), 0, unreadable);
    if (!unreadable.isEmpty()) {
        QStringList lines;
        for (const QString& name : std::as_const(unreadable))
            lines << QStringLiteral("\"%1\": %2").arg(name, unreadableNameReason());
        return lines.join(QStringLiteral("; "));
    }
    const QString staged = hiddenNameBeside(to, "install");
    // On the target's disk the item itself moves beside the target; from
    // another disk it is copied there whole first.
    bool moved = ::rename(QFile::encodeName(from).constData(), QFile::encodeName(staged).constData()) == 0;
    if (!moved) {
        if (errno != EXDEV)
            return systemReason(errno);
        Failures failures;
        copyNew(QFileInfo(from), staged, QFileInfo(to).absolutePath(), failures);
        if (!failures.lines.isEmpty()) {
            removeItem(staged);
            return failures.lines.size() == 1 ? failures.firstReason : failures.lines.join(QStringLiteral("; "));
        }
    }
    int error = 0;
    if (const QString why = putInPlace(staged, to, error); !why.isEmpty()) {
        if (!moved || ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(from).constData()) != 0)
            removeItem(staged);
        return why;
    }
    if (!moved)
        removeItem(from);
    return {};
}

} // namespace FileCopy
} // namespace wg
