#include "preferences/PreferencesFolder.h"

#include "platform/DialogService.h"
#include "platform/FileRead.h"
#include "platform/ShellQuote.h"
#include "platform/SpecialFolders.h"
#include "platform/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg::PreferencesFolder {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a name could not leave or enter its folder: the folder the user may not
// write when that is so, else the system's word.
QString whyNotMoved(int error, const QString& oldFolder, const QString& newFolder)
{
    if (error == EACCES || error == EPERM || error == EROFS) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(oldFolder).constData(), W_OK, AT_EACCESS) != 0)
            return QStringLiteral("its folder %1 cannot be written (%2)").arg(oldFolder, systemError(errno));
        if (::faccessat(AT_FDCWD, QFile::encodeName(newFolder).constData(), W_OK, AT_EACCESS) != 0)
            return QStringLiteral("the folder %1 cannot be written (%2)").arg(newFolder, systemError(errno));
    }
    return systemError(error);
}

// The file `path` reaches, every link followed; empty when it reaches none
// (a link whose file is away or lies in a folder the user cannot enter).
QString reachedFile(const QString& path)
{
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString file = QFile::decodeName(resolved);
    std::free(resolved);
    return file;
}

// The text a link holds; empty when it is none or cannot be read.
QString linkText(const QString& link)
{
    QByteArray raw(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), raw.data(), size_t(raw.size()));
    if (length <= 0 || length >= raw.size())
        return {};
    raw.truncate(length);
    return QFile::decodeName(raw);
}

// A relative link target, as the system reads it from `folder` (the folder
// the link really lies in), written relative to `newFolder` instead.
QString relativeFrom(const QString& target, const QString& folder, const QString& newFolder)
{
    const QString from = QFileInfo(folder).canonicalFilePath();
    const QString to = QFileInfo(newFolder).canonicalFilePath();
    if (from.isEmpty() || to.isEmpty())
        return {};
    return QDir(to).relativeFilePath(QDir::cleanPath(from + u'/' + target));
}

// The text a link at `to` needs to reach what the link `from` reaches: an
// absolute target stays as it is; a relative one is made relative to the
// new folder, so the link does not dangle one folder deeper.
QString targetFromNewFolder(const QString& from, const QString& newFolder)
{
    const QString target = linkText(from);
    if (target.isEmpty() || target.startsWith(u'/'))
        return target;
    return relativeFrom(target, QFileInfo(from).absolutePath(), newFolder);
}

// A relative link that an earlier move took along unchanged dangles in the
// Preferences folder; read from the old folder it still reaches the user's
// file, and it is pointed there again.
void mendMovedLink(const QString& to, const QString& oldFolder, const QString& newFolder)
{
    const QFileInfo link(to);
    if (!link.isSymLink() || link.exists())
        return;
    const QString target = linkText(to);
    if (target.isEmpty() || target.startsWith(u'/') ||
        !QFileInfo(QFileInfo(oldFolder).canonicalFilePath() + u'/' + target).isFile())
        return;
    const QString mended = relativeFrom(target, oldFolder, newFolder);
    const QByteArray aside = QFile::encodeName(to + QStringLiteral(".mended"));
    (void)::unlink(aside.constData());
    if (mended.isEmpty() || ::symlink(QFile::encodeName(mended).constData(), aside.constData()) != 0)
        return;
    if (::rename(aside.constData(), QFile::encodeName(to).constData()) != 0)
        (void)::unlink(aside.constData());
}

bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The old file's name is removed; a failure keeps the name (and says why).
// A name already gone was removed by another copy of the program.
std::optional<QString> removeOld(const QString& from, const QString& oldFolder, const QString& newFolder)
{
    if (::unlink(QFile::encodeName(from).constData()) == 0 || errno == ENOENT)
        return std::nullopt;
    return whyNotMoved(errno, oldFolder, newFolder);
}

std::optional<Unmoved> moveLink(const QString& from, const QString& to, const QString& oldFolder,
                                const QString& newFolder)
{
    // Empty while the link's file cannot be reached: the link then moves with
    // its text made to read from the new folder, and reaches the file again
    // once it is back.
    const QString reached = reachedFile(from);
    QString target = targetFromNewFolder(from, newFolder);
    if (target.isEmpty())
        target = reached;
    if (target.isEmpty() && !present(from))
        return std::nullopt;  // another copy of the program moved it a moment ago
    if (target.isEmpty())
        return Unmoved{from, QStringLiteral("the link cannot be read"), Outcome::ReadInPlace};
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(to).constData()) != 0) {
        if (errno == EEXIST)
            return std::nullopt;  // another copy of the program moved it a moment ago
        return Unmoved{from, whyNotMoved(errno, oldFolder, newFolder), Outcome::ReadInPlace};
    }
    // A path through other links may read differently from the new folder:
    // the canonical file then is named outright.
    if (!reached.isEmpty() && reachedFile(to) != reached) {
        (void)::unlink(QFile::encodeName(to).constData());
        if (::symlink(QFile::encodeName(reached).constData(), QFile::encodeName(to).constData()) != 0 &&
            errno != EEXIST)
            return Unmoved{from, whyNotMoved(errno, oldFolder, newFolder), Outcome::ReadInPlace};
    }
    if (const std::optional<QString> kept = removeOld(from, oldFolder, newFolder))
        return Unmoved{from, *kept, Outcome::Copied};
    return std::nullopt;
}

std::optional<Unmoved> moveFile(const QString& from, const QString& to, const QString& oldFolder,
                                const QString& newFolder)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return std::nullopt;
    int error = errno;
    // A file system without RENAME_NOREPLACE: the name was free a moment ago.
    if (error == EINVAL) {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return std::nullopt;
        error = errno;
    }
    if (error == EEXIST)
        return std::nullopt;  // the Preferences folder's own is the newer
    // The old file went and the new one is there: another copy of the
    // program, started at the same moment, made the move.
    if (error == ENOENT && !present(from) && present(to))
        return std::nullopt;
    // Another file system, or a folder the file may not leave: the settings
    // are copied so that they are read, whatever becomes of the old name.
    bool taken = false;
    if (const QString why = WholeFileSave::copyToFreeName(from, to, taken); !why.isEmpty()) {
        if (taken || present(to))
            return std::nullopt;  // the other copy of the program made the copy, and tells of it
        return Unmoved{from, whyNotMoved(error, oldFolder, newFolder) + QStringLiteral("; copying it failed too: ") + why,
                       Outcome::ReadInPlace};
    }
    if (error == EXDEV) {
        if (const std::optional<QString> kept = removeOld(from, oldFolder, newFolder))
            return Unmoved{from, *kept, Outcome::Copied};
        return std::nullopt;
    }
    return Unmoved{from, whyNotMoved(error, oldFolder, newFolder), Outcome::Copied};
}

// Why nothing can go into the Preferences folder: it is no folder and cannot
// be made. None when it is a folder.
std::optional<QString> folderFault(const QString& newFolder)
{
    if (QFileInfo(newFolder).isDir())
        return std::nullopt;
    // SpecialFolders::Preferences() tried to make it; a second try gives the system's reason.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(newFolder));
    if (::mkdir(path.constData(), 0700) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == EEXIST && QFileInfo(newFolder).isDir())
        return std::nullopt;  // another copy of the program made it a moment ago
    if (error == EEXIST)
        return QStringLiteral("the folder %1 cannot be made: a file has its name").arg(newFolder);
    return QStringLiteral("the folder %1 cannot be made (%2)").arg(newFolder, systemError(error));
}

// Why the file a link names cannot be reached; none when it can, or when
// `path` is no link.
std::optional<QString> unreachableTarget(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || ::stat(encoded.constData(), &st) == 0)
        return std::nullopt;
    return QStringLiteral("it is a link to %1, which cannot be reached (%2)").arg(linkText(path), systemError(errno));
}

// A file left where it is is read there; whether a change can be saved
// there too is told with it. The checked save refuses a file the user may
// not write and writes one in a folder that takes no new file in place, so
// the file's own write right decides (a read-only file system takes it away).
void markIfReadOnly(Unmoved& file)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(file.file).constData(), W_OK, AT_EACCESS) == 0)
        return;
    file.reason += QStringLiteral("; it cannot be written (%1)").arg(systemError(errno));
    file.outcome = Outcome::ReadOnly;
}

// A moved settings file is the user's own as it was: one they own that
// they may not write (a copy keeps the old file's bits, an unpacking tool
// may have dropped write) is made writable by them, as a settings file the
// program makes is. One that still cannot be written (another's file, one
// behind a link) is told, so the user learns why no change is kept.
std::optional<Unmoved> markIfMovedReadOnly(const QString& to)
{
    const QByteArray path = QFile::encodeName(to);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))
            (void)::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
        ::close(fd);
    }
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return std::nullopt;
    return Unmoved{to, QStringLiteral("it cannot be written (%1)").arg(systemError(errno)), Outcome::MovedReadOnly};
}

} // namespace

std::optional<QString> whyUnreadable(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    const int error = errno;
    if (error == ENOENT || isWaitingLink(path))
        return std::nullopt;
    struct stat st {};
    if (error != EACCES && error != EPERM)
        return QStringLiteral("it cannot be read (%1)").arg(systemError(error));
    const uid_t me = ::geteuid();
    const passwd* user = ::getpwuid(me);
    // A name with anything but plain characters is given as the number, so the advice pastes as it reads.
    QString myName = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    if (myName.isEmpty() || !std::all_of(myName.cbegin(), myName.cend(), [](QChar c) {
            return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' || c == u'.';
        }))
        myName = QString::number(me);
    if (::stat(encoded.constData(), &st) == 0 && st.st_uid == me)
        return QStringLiteral("you may not read it (%1); give yourself the right to read and write it: chmod u+rw "
                              "%2")
            .arg(systemError(error), ShellQuote::quoted(path));
    const auto ownerOf = [](uid_t uid) {
        const passwd* theirs = ::getpwuid(uid);
        return uid == 0 ? QStringLiteral("root")
                        : theirs ? QString::fromLocal8Bit(theirs->pw_name) : QString::number(uid);
    };
    // Running the program as root (sudo with the user's home) leaves root's
    // files there, and the folder too when root made it.
    if (::stat(encoded.constData(), &st) != 0) {
        const QString folder = QFileInfo(path).absolutePath();
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && st.st_uid != me)
            return QStringLiteral("its folder %1 belongs to %2 and you may not open it (%3); to get these settings "
                                  "back, give it back to you: sudo chown -R %4: %5")
                .arg(folder, ownerOf(st.st_uid), systemError(error), myName, ShellQuote::quoted(folder));
        return QStringLiteral("it cannot be read (%1)").arg(systemError(error));
    }
    return QStringLiteral("it belongs to %1 and you may not read it (%2); to get these settings back, give it back "
                          "to you: sudo chown %3: %4")
        .arg(ownerOf(st.st_uid), systemError(error), myName, ShellQuote::quoted(path));
}

QString pathOf(const QString& name)
{
    const QString moved = SpecialFolders::Preferences() + name;
    if (present(moved))
        return moved;
    const QString old = SpecialFolders::ConfigHome() + name;
    return present(old) ? old : moved;
}

bool isWaitingLink(const QString& path)
{
    return unreachableTarget(path).has_value();
}

QList<Unmoved> moveFromOldPlace()
{
    const QString oldFolder = SpecialFolders::ConfigHome();
    const QString newFolder = SpecialFolders::Preferences();
    const QString settings = QString::fromLatin1(kPreferencesFileName);
    const QString recent = QString::fromLatin1(kRecentItemsFileName);
    QList<Unmoved> unmoved;
    if (QFileInfo(oldFolder).canonicalFilePath() != QFileInfo(newFolder).canonicalFilePath()) {
        QStringList names{settings, recent};
        // The damaged copies the store keeps beside the file (".damaged", ".damaged.2"...).
        names += QDir(oldFolder).entryList({settings + QStringLiteral(".damaged*")}, QDir::Files | QDir::Hidden,
                                           QDir::Name);
        const std::optional<QString> noFolder = folderFault(newFolder);
        for (const QString& name : std::as_const(names)) {
            const QString from = oldFolder + name;
            const QString to = newFolder + name;
            if (!present(from)) {
                mendMovedLink(to, oldFolder, newFolder);
                continue;
            }
            // The new folder's is the newer; a folder or the like of that name is not ours.
            const QFileInfo old(from);
            if (present(to) || (!old.isSymLink() && !old.isFile()))
                continue;
            std::optional<Unmoved> kept;
            if (noFolder)
                kept = Unmoved{from, *noFolder, Outcome::ReadInPlace};
            else
                kept = old.isSymLink() ? moveLink(from, to, oldFolder, newFolder) : moveFile(from, to, oldFolder, newFolder);
            if (kept && kept->outcome == Outcome::ReadInPlace)
                markIfReadOnly(*kept);
            if (kept)
                unmoved.append(*kept);
            // What is read from now on: the moved file or link, or the copy.
            if ((!kept || kept->outcome == Outcome::Copied) && (name == settings || name == recent)) {
                if (std::optional<Unmoved> readOnly = markIfMovedReadOnly(to))
                    unmoved.append(*readOnly);
            }
        }
    }
    // Wherever they are read from, settings behind a link that reaches nothing now.
    for (const QString& name : {settings, recent}) {
        const QString path = pathOf(name);
        if (const std::optional<QString> why = unreachableTarget(path))
            unmoved.append(Unmoved{path, *why, Outcome::LinkWaits});
    }
    // A settings file that cannot be read is not read, wherever it is, and
    // nothing said of it above holds; the recent items tell their own.
    const QString read = pathOf(settings);
    if (const std::optional<QString> why = whyUnreadable(read)) {
        unmoved.removeIf([&](const Unmoved& file) { return file.file == read; });
        unmoved.append(Unmoved{read, *why, Outcome::Unreadable});
    }
    return unmoved;
}

QString describe(const QList<Unmoved>& unmoved)
{
    QString copied;
    QString inPlace;
    QString readOnly;
    QString waiting;
    QString movedReadOnly;
    QString unreadable;
    for (const Unmoved& file : unmoved) {
        QString& list = file.outcome == Outcome::Copied          ? copied
                        : file.outcome == Outcome::ReadInPlace   ? inPlace
                        : file.outcome == Outcome::ReadOnly      ? readOnly
                        : file.outcome == Outcome::MovedReadOnly ? movedReadOnly
                        : file.outcome == Outcome::Unreadable    ? unreadable
                                                                 : waiting;
        list += QStringLiteral("\n%1: %2").arg(file.file, file.reason);
    }
    QStringList parts;
    if (!copied.isEmpty())
        parts << QStringLiteral("These settings files could not be moved to %1 and stay where they are; a copy of "
                                "each in %1 is read and changed from now on, not the file left behind:")
                         .arg(SpecialFolders::Preferences()) +
                     copied;
    if (!inPlace.isEmpty())
        parts << QStringLiteral("These settings files could not be moved to %1 and are read and changed where they "
                                "are:")
                         .arg(SpecialFolders::Preferences()) +
                     inPlace;
    if (!readOnly.isEmpty())
        parts << QStringLiteral("These settings files could not be moved to %1 and are read where they are, but no "
                                "change to the settings is saved, as they cannot be written there either:")
                         .arg(SpecialFolders::Preferences()) +
                     readOnly;
    if (!movedReadOnly.isEmpty())
        parts << QStringLiteral("These settings files were moved to %1 and are read there, but no change to the "
                                "settings is saved until they can be written:")
                         .arg(SpecialFolders::Preferences()) +
                     movedReadOnly;
    // Each start finds them again: the user learns what ends the notice.
    if (!inPlace.isEmpty() || !readOnly.isEmpty())
        parts << QStringLiteral("This is told at every start until they can be moved to %1.")
                     .arg(SpecialFolders::Preferences());
    if (!unreadable.isEmpty())
        parts << QStringLiteral("These settings files cannot be read, so they are not read: default settings are used "
                                "and no change to the settings is saved until they can be read again. This is told "
                                "at every start until then:") +
                     unreadable;
    if (!waiting.isEmpty())
        parts << QStringLiteral("These settings files are links to files that cannot be reached now; default settings "
                                "are used and no change is saved to them until their files are back, and then they "
                                "are read again:") +
                     waiting;
    return parts.join(QStringLiteral("\n\n"));
}

void moveFromOldPlace(DialogService& dialogs, Mover mover)
{
    QList<Unmoved> told = moveFromOldPlace();
    // What every start finds again is the program's to tell: the Updater starts it next.
    if (mover == Mover::Updater)
        told.removeIf([](const Unmoved& file) {
            return file.outcome != Outcome::Copied && file.outcome != Outcome::MovedReadOnly;
        });
    if (const QString message = describe(told); !message.isEmpty())
        dialogs.failureBox(message);
}

} // namespace wg::PreferencesFolder
