#include "platform/FileReplace.h"

#include "platform/Descriptor.h"
#include "platform/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wg::FileReplace {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Result failure(int error, const QString& what)
{
    Result result;
    result.error = error;
    result.message = error != 0 ? what + QStringLiteral(": ") + systemError(error) : what;
    return result;
}

// Opens the folder `parts` names under "/" without following any link.
int openFolder(const QStringList& parts, int& error)
{
    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        error = errno;
        return -1;
    }
    for (const QString& part : parts) {
        const QByteArray name = QFile::encodeName(part);
        const int next = ::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            error = errno;
            return -1;
        }
        folder.reset(next);
    }
    return folder.release();
}

// The temporary file as the writer gets it. A write the disk cuts off
// part-way is carried on until the system refuses the rest, so no writer
// ever sees a short count without a reason; the errno of that refusal is
// kept for the caller.
class WholeWritesFile final : public QFile {
public:
    [[nodiscard]] int writeError() const { return m_writeError; }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!writeAll(handle(), data, size)) {
            m_writeError = errno;
            setErrorString(systemError(m_writeError));
            return -1;
        }
        return size;
    }

private:
    int m_writeError = 0;
};

QByteArray temporaryName(const QByteArray& target)
{
    return '.' + target.left(200) + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
           QByteArrayLiteral(".tmp");
}

// Writes `bytes` from the start of `fd` and cuts the file after them.
int writeInPlace(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

} // namespace

bool Result::permissionDenied() const { return error == EACCES || error == EPERM || error == EROFS; }

// Copies the extended attributes of `from` onto `to`: the access ACL (so a
// file's named entries and its group's own rights survive: the mode alone
// carries only the ACL's mask), user.* attributes, and security.* ones where
// this process may set them. 0, or the errno of an attribute that had to be
// kept and could not be.
int copyAttributes(int from, int to)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? 0 : errno;
    QByteArray names(size, '\0');
    size = ::flistxattr(from, names.data(), size_t(names.size()));
    if (size < 0)
        return errno;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        const bool acl = name == "system.posix_acl_access";
        const bool security = name.startsWith("security.");
        if (!acl && !security && !name.startsWith("user."))
            continue;
        const ssize_t length = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (length < 0)
            continue;  // gone meanwhile
        QByteArray value(length, '\0');
        const ssize_t read = ::fgetxattr(from, name.constData(), value.data(), size_t(value.size()));
        if (read < 0)
            continue;
        value.truncate(read);
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) == 0)
            continue;
        if (acl || (!security && errno != ENOTSUP))
            return errno;
        // security.* the system keeps to itself (a label, capabilities) stays its business.
    }
    return 0;
}


QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir::cleanPath(folder + u'/' + info.fileName());
}

Result replace(const QString& path, QByteArrayView bytes, InPlace inPlace, Access access)
{
    return replace(
        path,
        [bytes](QIODevice& out) {
            if (out.write(bytes.data(), bytes.size()) != bytes.size())
                return out.errorString();
            return QString();
        },
        inPlace, access);
}

Result replace(const QString& path, const Writer& write, InPlace inPlace, Access access)
{
    if (!path.startsWith(u'/') || QDir::cleanPath(path) != path || path == QStringLiteral("/"))
        return failure(0, QStringLiteral("Not an absolute, clean file path: ") + path);
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const QByteArray name = QFile::encodeName(parts.takeLast());
    if (parts.contains(QStringLiteral("..")) || name == "..")
        return failure(0, QStringLiteral("Not an absolute, clean file path: ") + path);

    int error = 0;
    const Descriptor folder(openFolder(parts, error));
    if (folder.get() < 0)
        return failure(error, QStringLiteral("The folder of ") + path + QStringLiteral(" could not be opened"));

    struct stat old {};
    bool existed = true;
    if (::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return failure(errno, QStringLiteral("The file ") + path + QStringLiteral(" could not be examined"));
        existed = false;
    } else if (!S_ISREG(old.st_mode)) {
        return failure(0, QStringLiteral("The file ") + path + QStringLiteral(" is not a regular file"));
    }

    QByteArray tempName;
    Descriptor temp;
    for (int attempt = 0; attempt < 16 && temp.get() < 0; ++attempt) {
        tempName = temporaryName(name);
        // A new user's file gets what the umask leaves; the others get their
        // mode set below, before anything is written.
        const mode_t created = !existed && access == Access::KeepOrUmask ? 0666 : 0600;
        temp.reset(::openat(folder.get(), tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            created));
        if (temp.get() < 0 && errno != EEXIST)
            break;
    }
    if (temp.get() < 0) {
        const int createError = errno;
        Result refused = failure(createError, QStringLiteral("No temporary file could be created beside ") + path);
        refused.inPlaceNeeded = existed && (createError == EACCES || createError == EPERM);
        return refused;
    }
    bool renamed = false;
    bool removed = false;
    const auto removeTemp = [&] {
        if (!renamed && !removed)
            ::unlinkat(folder.get(), tempName.constData(), 0);
        removed = true;
    };
    // A writer that throws leaves no temporary file either.
    const auto removeOnThrow = qScopeGuard(removeTemp);

    // The owner first, so a file that cannot keep it costs no write.
    if (existed) {
        struct stat made {};
        if (::fstat(temp.get(), &made) != 0) {
            const int statError = errno;
            removeTemp();
            return failure(statError, QStringLiteral("The temporary file beside ") + path +
                                          QStringLiteral(" could not be examined"));
        }
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(temp.get(), old.st_uid, old.st_gid) != 0) {
            const int chownError = errno;
            // Only the administrator gives a file away. A new file owned by
            // the saving user would lock the old owner out of their own file
            // whenever that owner is not in its group; the old file written
            // in place keeps owner, group, mode and links instead.
            removeTemp();
            Result refused = failure(chownError, QStringLiteral("The owner and group of ") + path +
                                                     QStringLiteral(" could not be kept"));
            refused.inPlaceNeeded = chownError == EPERM;
            return refused;
        }
    }

    {
        WholeWritesFile out;
        if (!out.open(temp.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            removeTemp();
            return failure(0, QStringLiteral("The temporary file beside ") + path + QStringLiteral(" could not be used"));
        }
        const QString problem = write(out);
        if (!problem.isEmpty()) {
            removeTemp();
            Result failed = failure(0, QStringLiteral("The new content of ") + path +
                                           QStringLiteral(" could not be written: ") + problem);
            // The problem already says it in words.
            failed.error = out.writeError();
            return failed;
        }
    }
    // The owner and mode of the file it replaces; a new file is readable by all.
    const bool setMode = access == Access::OwnerOnly || existed || access == Access::KeepOrReadableByAll;
    const mode_t mode = access == Access::OwnerOnly ? 0600 : existed ? (old.st_mode & 07777) : 0644;
    if (setMode && ::fchmod(temp.get(), mode) != 0) {
        const int modeError = errno;
        removeTemp();
        return failure(modeError, QStringLiteral("The mode of ") + path + QStringLiteral(" could not be kept"));
    }
    if (existed && access != Access::OwnerOnly) {
        const Descriptor previous(
            ::openat(folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        // A file this process cannot open for reading keeps its mode only.
        if (const int attributeError = previous.get() >= 0 ? copyAttributes(previous.get(), temp.get()) : 0;
            attributeError != 0) {
            removeTemp();
            return failure(attributeError, QStringLiteral("The access rights of ") + path +
                                               QStringLiteral(" could not be kept"));
        }
    }
    if (::fsync(temp.get()) != 0) {
        const int syncError = errno;
        removeTemp();
        return failure(syncError, QStringLiteral("The new content of ") + path +
                                      QStringLiteral(" could not be written to the disk"));
    }
    // The file as written is known only after the rename, which sets its
    // change time: a second descriptor of it outlives the close, whose error
    // is still checked.
    const Descriptor written(::dup(temp.get()));
    if (::close(temp.release()) != 0) {
        const int closeError = errno;
        removeTemp();
        return failure(closeError, QStringLiteral("The new content of ") + path +
                                       QStringLiteral(" could not be written to the disk"));
    }

    // A file with more than one name keeps them all only when written in
    // place, which is done only once a backup of it exists.
    const bool sharedLinks = existed && old.st_nlink > 1 && inPlace == InPlace::AllowedBackupExists;
    int renameError = 0;
    if (!sharedLinks) {
        if (::renameat(folder.get(), tempName.constData(), folder.get(), name.constData()) == 0) {
            renamed = true;
            // The rename itself reaches the disk with the folder.
            const Descriptor readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (readable.get() >= 0)
                (void)::fsync(readable.get());
            return Result{true, 0, QString(), identityOf(written.get())};
        }
        renameError = errno;
        if (renameError != EXDEV && renameError != EBUSY) {
            removeTemp();
            return failure(renameError, QStringLiteral("The file ") + path + QStringLiteral(" could not be replaced"));
        }
    }
    if (!sharedLinks && (inPlace != InPlace::AllowedBackupExists || !existed)) {
        removeTemp();
        return failure(renameError, QStringLiteral("The file ") + path +
                                        QStringLiteral(" cannot be replaced by a rename, and without a backup of it "
                                                       "it is not rewritten in place"));
    }
    // Last resort: the written temporary file is the content to copy in.
    QByteArray content;
    {
        const Descriptor reread(::openat(folder.get(), tempName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        QFile in;
        if (reread.get() < 0 || !in.open(reread.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            removeTemp();
            return failure(errno, QStringLiteral("The new content of ") + path + QStringLiteral(" could not be read"));
        }
        // Every byte written, or nothing is copied in.
        if (const QString why = FileRead::readRest(in, content); !why.isEmpty()) {
            removeTemp();
            Result failed = failure(EIO, QStringLiteral("The new content of ") + path + QStringLiteral(" could not be read"));
            failed.message = QStringLiteral("The new content of ") + path + QStringLiteral(" could not be read: ") + why;
            return failed;
        }
    }
    removeTemp();
    const Descriptor target(::openat(folder.get(), name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (target.get() < 0)
        return failure(errno, QStringLiteral("The file ") + path + QStringLiteral(" could not be opened for writing"));
    if (const int inPlaceError = writeInPlace(target.get(), content); inPlaceError != 0)
        return failure(inPlaceError, QStringLiteral("The file ") + path + QStringLiteral(" could not be rewritten"));
    return Result{true, 0, QString(), identityOf(target.get())};
}

} // namespace wg::FileReplace
