#include "preferences/PreferencesFolder.h"

#include "platform/DialogService.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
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

// The old file's name is removed; a failure keeps the name (and says why).
std::optional<QString> removeOld(const QString& from, const QString& oldFolder, const QString& newFolder)
{
    if (::unlink(QFile::encodeName(from).constData()) == 0)
        return std::nullopt;
    return whyNotMoved(errno, oldFolder, newFolder);
}

std::optional<Unmoved> moveLink(const QString& from, const QString& to, const QString& oldFolder,
                                const QString& newFolder)
{
    const QString reached = QFileInfo(from).canonicalFilePath();
    QString target = targetFromNewFolder(from, newFolder);
    if (target.isEmpty())
        target = reached;
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(to).constData()) != 0)
        return Unmoved{from, whyNotMoved(errno, oldFolder, newFolder), false};
    // A path through other links may read differently from the new folder:
    // the canonical file then is named outright.
    if (QFileInfo(to).canonicalFilePath() != reached) {
        (void)::unlink(QFile::encodeName(to).constData());
        if (::symlink(QFile::encodeName(reached).constData(), QFile::encodeName(to).constData()) != 0)
            return Unmoved{from, whyNotMoved(errno, oldFolder, newFolder), false};
    }
    if (const std::optional<QString> kept = removeOld(from, oldFolder, newFolder))
        return Unmoved{from, *kept, true};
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
    // Another file system, or a folder the file may not leave: the settings
    // are copied so that they are read, whatever becomes of the old name.
    QFile old(from);
    if (!old.copy(to))
        return Unmoved{from, whyNotMoved(error, oldFolder, newFolder) + QStringLiteral("; copying it failed too: ") +
                                 old.errorString(),
                       false};
    if (error == EXDEV) {
        if (const std::optional<QString> kept = removeOld(from, oldFolder, newFolder))
            return Unmoved{from, *kept, true};
        return std::nullopt;
    }
    return Unmoved{from, whyNotMoved(error, oldFolder, newFolder), true};
}

} // namespace

QList<Unmoved> moveFromOldPlace()
{
    const QString oldFolder = SpecialFolders::ConfigHome();
    const QString newFolder = SpecialFolders::Preferences();
    if (QFileInfo(oldFolder).canonicalFilePath() == QFileInfo(newFolder).canonicalFilePath())
        return {};
    const QString settings = QString::fromLatin1(kPreferencesFileName);
    QStringList names{settings, QString::fromLatin1(kRecentItemsFileName)};
    // The damaged copies the store keeps beside the file (".damaged", ".damaged.2"...).
    names += QDir(oldFolder).entryList({settings + QStringLiteral(".damaged*")}, QDir::Files | QDir::Hidden, QDir::Name);

    QList<Unmoved> unmoved;
    for (const QString& name : std::as_const(names)) {
        const QString from = oldFolder + name;
        const QString to = newFolder + name;
        if (!QFileInfo::exists(from))
            mendMovedLink(to, oldFolder, newFolder);
        const QFileInfo old(from);
        // A link that reaches no file is left as it is: there is nothing to read.
        if (!old.isFile() || QFileInfo(to).exists() || QFileInfo(to).isSymLink())
            continue;
        const std::optional<Unmoved> kept =
            old.isSymLink() ? moveLink(from, to, oldFolder, newFolder) : moveFile(from, to, oldFolder, newFolder);
        if (kept)
            unmoved.append(*kept);
    }
    return unmoved;
}

QString describe(const QList<Unmoved>& unmoved)
{
    QString copied;
    QString unread;
    for (const Unmoved& file : unmoved)
        (file.copied ? copied : unread) += QStringLiteral("\n%1: %2").arg(file.file, file.reason);
    QStringList parts;
    if (!copied.isEmpty())
        parts << QStringLiteral("These settings files could not be moved to %1 and stay where they are; a copy of "
                                "each in %1 is read and changed from now on, not the file left behind:")
                         .arg(SpecialFolders::Preferences()) +
                     copied;
    if (!unread.isEmpty())
        parts << QStringLiteral("These settings files could not be moved to %1 and are not read from where they are:")
                         .arg(SpecialFolders::Preferences()) +
                     unread;
    return parts.join(QStringLiteral("\n\n"));
}

void moveFromOldPlace(DialogService& dialogs)
{
    if (const QString message = describe(moveFromOldPlace()); !message.isEmpty())
        dialogs.failureBox(message);
}

} // namespace wg::PreferencesFolder
