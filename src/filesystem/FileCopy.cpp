#include "filesystem/FileCopy.h"

#include "foundation/FileUtilities.h"
#include "platform/Descriptor.h"
#include "platform/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    QString firstFolder;  ///< the folder the first failure names
    int error = 0;
    qsizetype unreadable = 0;  ///< how many lines are names that are no text

    void addUnreadable(const QString& name, const QString& folder)
    {
        add(name, folder, unreadableNameReason());
        ++unreadable;
    }

    void add(const QString& name, const QString& folder, const QString& reason, int systemError = 0)
    {
        lines << QStringLiteral("\"%1\" could not be copied into %2: %3").arg(name, QDir::toNativeSeparators(folder), reason);
        if (firstReason.isEmpty()) {
            firstReason = reason;
            firstFolder = folder;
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
        const QString name =
            folder + u'/' + QFile::decodeName(freshRunName(QByteArrayLiteral(".") + tag + QByteArrayLiteral("-")));
        if (!present(name))
            return name;
    }
}

void removeItem(const QString& path)
{
    if (present(path))
        FileUtilities::DeleteFolderOrFile(FolderItem(path));
}

// What killed copies and installs left beside `target` (a new item made
// there but never put in place) goes at the next run. An old item a run put
// aside (".old-") is kept: a run killed before its new item took the place
// leaves the old one only there.
void clearLitterBeside(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (const char* tag : {".install-", ".copy-"}) {
        for (const QByteArray& name : killedRunsLitter(QFile::encodeName(folder), QByteArray(tag)))
            removeItem(folder + u'/' + QFile::decodeName(name));
    }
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

// The bytes a link holds, as they are: a relative target stays relative, so
// a tree copied elsewhere keeps its links within itself. 0, or the system's
// error number.
int linkTarget(const QByteArray& link, qint64 size, QByteArray& target)
{
    // The size lstat gave may be short by the time of the read (a link made
    // anew): a read that fills the buffer is tried again larger.
    for (qint64 room = std::max<qint64>(size, 255) + 1; room <= (1 << 16); room *= 2) {
        target.resize(room);
        const ssize_t n = ::readlink(link.constData(), target.data(), size_t(room));
        if (n < 0)
            return errno;
        if (n < room) {
            target.truncate(n);
            return 0;
        }
    }
    return ENAMETOOLONG;
}

// A new item at `made` (which must not exist) copied from `source`: a link
// as a link with its own target, a file checked whole, a folder with
// everything in it. What could not be copied is listed; a file, link or
// folder that could not be listed leaves nothing at `made`.
void copyNew(const QString& source, const QString& made, const QString& shownFolder, Failures& failures,
             bool followLink = false)
{
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    int error = 0;
    if (isUnreadableName(source)) {
        failures.addUnreadable(name, shownFolder);
        return;
    }
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(made);
    struct stat info {};
    if ((followLink ? ::stat(from.constData(), &info) : ::lstat(from.constData(), &info)) != 0) {
        failures.add(name, shownFolder, systemReason(errno), errno);
        return;
    }
    if (S_ISLNK(info.st_mode)) {
        QByteArray target;
        if (const int code = linkTarget(from, qint64(info.st_size), target); code != 0)
            failures.add(name, shownFolder, systemReason(code), code);
        else if (::symlink(target.constData(), to.constData()) != 0)
            failures.add(name, shownFolder, systemReason(errno), errno);
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (const QString why = copyFileTo(source, made, error); !why.isEmpty())
            failures.add(name, shownFolder, why, error);
        return;
    }
    QList<QByteArray> names;
    if (const int code = entryNamesIn(from, names); code != 0) {
        failures.add(name, shownFolder, unlistableFolderReason(code), code);
        return;
    }
    if (::mkdir(to.constData(), 0755) != 0) {
        failures.add(name, shownFolder, systemReason(errno), errno);
        return;
    }
    const QString inside = shownFolder + u'/' + name;
    for (const QByteArray& entry : std::as_const(names)) {
        const QString entryName = QFile::decodeName(entry);
        // A name that is no text has no path the program could copy it by.
        if (QFile::encodeName(entryName) != entry)
            failures.addUnreadable(entryName, inside);
        else
            copyNew(source + u'/' + entryName, made + u'/' + entryName, inside, failures);
    }
}

bool isRealFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// `source` copied to `target`, replacing what is there: a folder into a
// folder merges; anything else is made whole beside the target and then put
// in its place.
void copyTree(const QString& source, const QString& target, Failures& failures, bool followLink = false)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (isRealFolder(source) && isRealFolder(target)) {
        QList<QByteArray> names;
        if (const int code = entryNamesIn(QFile::encodeName(source), names); code != 0) {
            failures.add(source.mid(source.lastIndexOf(u'/') + 1), folder, unlistableFolderReason(code), code);
            return;
        }
        for (const QByteArray& entry : std::as_const(names)) {
            const QString entryName = QFile::decodeName(entry);
            if (QFile::encodeName(entryName) != entry)
                failures.addUnreadable(entryName, target);
            else
                copyTree(source + u'/' + entryName, target + u'/' + entryName, failures);
        }
        return;
    }
    const QString made = hiddenNameBeside(target, "copy");
    const qsizetype before = failures.lines.size();
    copyNew(source, made, folder, failures, followLink);
    if (failures.lines.size() > before) {
        // A folder keeps what did copy: each failure inside it is listed.
        if (!isRealFolder(made)) {
            removeItem(made);
            return;
        }
    }
    int error = 0;
    if (const QString why = putInPlace(made, target, error); !why.isEmpty()) {
        removeItem(made);
        failures.add(source.mid(source.lastIndexOf(u'/') + 1), folder, why, error);
    }
}

// What refuses an unpacked tree below `folder` (hostile, so bounded in depth
// and count, links not followed), each as a line naming its path below the
// item as the program shows it, in name order: a name that is no text, a
// folder that cannot be listed (what it holds is unknown) and a folder
// deeper than the walk goes (the same).
void refusalsBelow(const QByteArray& folder, const QString& shownSelf, const QString& shownBelow, int depth,
                   QStringList& found)
{
    constexpr qsizetype limit = 1000;
    constexpr int deepest = 64;
    if (found.size() >= limit)
        return;
    if (depth > deepest) {
        found << QStringLiteral("\"%1\": it lies more than %2 folders deep").arg(shownSelf).arg(deepest);
        return;
    }
    QList<QByteArray> names;
    if (const int code = entryNamesIn(folder, names); code != 0) {
        found << QStringLiteral("\"%1\": %2").arg(shownSelf, unlistableFolderReason(code));
        return;
    }
    for (const QByteArray& name : std::as_const(names)) {
        const QString shown = shownBelow + QFile::decodeName(name);
        if (QFile::encodeName(QFile::decodeName(name)) != name) {
            found << QStringLiteral("\"%1\": %2").arg(shown, unreadableNameReason());
            if (found.size() >= limit)
                return;
            continue;
        }
        struct stat info {};
        const QByteArray path = folder + '/' + name;
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            refusalsBelow(path, shown, shown + u'/', depth + 1, found);
    }
}

// Lines for one message box: the first few, and how many more there are.
QString boundedList(const QStringList& lines)
{
    constexpr qsizetype shown = 10;
    if (lines.size() <= shown)
        return lines.join(QStringLiteral("; "));
    return lines.first(shown).join(QStringLiteral("; ")) + QStringLiteral("; and %1 more").arg(lines.size() - shown);
}

Result resultOf(const Failures& failures) { return Result{failures.lines, failures.error, failures.unreadable}; }

} // namespace

bool isDiskFullError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool Result::diskFull() const { return isDiskFullError(error); }

bool Result::onlyUnreadableNames() const { return !failures.isEmpty() && unreadableNames == failures.size(); }

Result copyInto(const FolderItem& item, const FolderItem& folder, TopLink link)
{
    Failures failures;
    if (item.isNull() || folder.isNull()) {
        failures.add(item.isNull() ? QString() : item.Name(), folder.isNull() ? QString() : folder.path(),
                     QStringLiteral("no file or folder was given"));
        return resultOf(failures);
    }
    const QString name = item.Name();
    if (isUnreadableName(item.path())) {
        failures.addUnreadable(name, folder.path());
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
    clearLitterBeside(base + u'/' + name);
    copyTree(QDir::cleanPath(item.path()), base + u'/' + name, failures, link == TopLink::FollowedToAFile);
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
    // not either, and each such file is named. So does a folder inside whose
    // names are unknown (it cannot be listed, or lies too deep to look).
    QStringList refusals;
    if (isRealFolder(from))
        refusalsBelow(QFile::encodeName(from), source.Name(), QString(), 0, refusals);
    if (!refusals.isEmpty())
        return boundedList(refusals);
    clearLitterBeside(to);
    const QString staged = hiddenNameBeside(to, "install");
    // On the target's disk the item itself moves beside the target; from
    // another disk it is copied there whole first.
    bool moved = ::rename(QFile::encodeName(from).constData(), QFile::encodeName(staged).constData()) == 0;
    if (!moved) {
        if (errno != EXDEV)
            return systemReason(errno);
        Failures failures;
        const QString folder = QFileInfo(to).absolutePath();
        copyNew(from, staged, folder, failures);
        if (!failures.lines.isEmpty()) {
            removeItem(staged);
            // The item's own failure is told by its reason; one inside it by its line.
            return failures.lines.size() == 1 && failures.firstFolder == folder ? failures.firstReason
                                                                          : boundedList(failures.lines);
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
