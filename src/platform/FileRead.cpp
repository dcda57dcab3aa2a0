#include "platform/FileRead.h"

#include "platform/Descriptor.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace wg::FileRead {

namespace {
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a device's read failed: its own error when it has one, else the EIO text.
QString deviceReason(const QIODevice& device)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device); file && file->error() != QFileDevice::NoError)
        return file->errorString();
    return shortReadReason();
}

constexpr qint64 kPiece = 1 << 20;

// A kernel's pseudo file (proc, sysfs) gives a size that promises nothing: it
// gives 0, or a page, and fewer bytes come. Those are read to their end.
bool pseudoFile(int fd)
{
    struct statfs fs {};
    return fd >= 0 && ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
}
} // namespace

QString shortReadReason() { return systemReason(EIO); }

QString unreadableMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("The file \"") + QFileInfo(path).fileName() + QStringLiteral("\" could not be read: ") + reason
           + u'.';
}

QString readAt(int fd, qint64 offset, char* into, qint64 count)
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, size_t(std::min(count, kPiece * 64)), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return systemReason(errno);
        if (n == 0)
            return shortReadReason();
        into += n;
        offset += n;
        count -= n;
    }
    return {};
}

QString readExactly(QIODevice& device, char* into, qint64 count)
{
    while (count > 0) {
        // Qt hands back the bytes before an error without a word; the next
        // read meets the error again and says it.
        const qint64 n = device.read(into, count);
        if (n < 0)
            return deviceReason(device);
        if (n == 0)
            return shortReadReason();
        into += n;
        count -= n;
    }
    return {};
}

QByteArray exactly(QIODevice& device, qint64 count)
{
    QByteArray out(qsizetype(std::max<qint64>(count, 0)), Qt::Uninitialized);
    if (const QString reason = readExactly(device, out.data(), out.size()); !reason.isEmpty())
        throw ReadFailure(reason);
    return out;
}

QString readRest(QIODevice& device, QByteArray& out, qint64 limit, bool* tooBig)
{
    out.clear();
    if (tooBig)
        *tooBig = false;
    const bool sequential = device.isSequential();
    const auto* asFile = qobject_cast<const QFileDevice*>(&device);
    const bool pseudo = asFile && pseudoFile(asFile->handle());
    const qint64 promised = sequential || pseudo ? 0 : std::max<qint64>(device.size() - device.pos(), 0);
    if (promised > limit) {
        if (tooBig)
            *tooBig = true;
        return {};
    }
    out.reserve(qsizetype(promised));
    char chunk[65536];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        if (n < 0) {
            // A sequential device ends with -1; a file that fails says why.
            const auto* file = qobject_cast<const QFileDevice*>(&device);
            if (sequential && !(file && file->error() != QFileDevice::NoError))
                break;
            // Every promised byte came: a failure of the read that only looks
            // for growth past the size does not unmake them.
            if (promised > 0 && out.size() >= promised) {
                out.truncate(qsizetype(promised));
                break;
            }
            out.clear();
            return deviceReason(device);
        }
        if (n == 0)
            break;
        if (out.size() + n > limit) {
            out.clear();
            if (tooBig)
                *tooBig = true;
            return {};
        }
        out.append(chunk, qsizetype(n));
    }
    if (out.size() < promised) {
        out.clear();
        return shortReadReason();
    }
    return {};
}

namespace {
// openRegular, also handing out what the open's one fstat found.
int openRegularWith(const QString& path, QString* why, bool* notRegular, struct stat& info)
{
    if (notRegular)
        *notRegular = false;
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return -1;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("there is no such file"));
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        const int error = errno;
        return refuse(error == ENOENT ? QStringLiteral("there is no such file") : systemReason(error));
    }
    if (::fstat(fd.get(), &info) != 0)
        return refuse(systemReason(errno));
    if (!S_ISREG(info.st_mode)) {
        if (notRegular)
            *notRegular = true;
        return refuse(S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file"));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(systemReason(errno));
    if (why)
        why->clear();
    return fd.release();
}
} // namespace

int openRegular(const QString& path, QString* why, bool* notRegular)
{
    struct stat info {};
    return openRegularWith(path, why, notRegular, info);
}

Whole readWhole(const QString& path, qint64 limit)
{
    Whole whole;
    QString why;
    struct stat info {};
    const Descriptor fd(openRegularWith(path, &why, &whole.notRegular, info));
    if (!fd.valid()) {
        whole.missing = why == QStringLiteral("there is no such file");
        whole.error = why;
        return whole;
    }
    auto fail = [&whole](const QString& reason) {
        whole.bytes.clear();
        whole.error = reason;
        return whole;
    };
    whole.opened = true;
    const qint64 promised = pseudoFile(fd.get()) ? 0 : qint64(info.st_size);
    auto tooBig = [&] {
        whole.tooBig = true;
        return fail(QStringLiteral("the file holds more than %1 bytes").arg(limit));
    };
    if (promised > limit)
        return tooBig();
    whole.bytes.resize(qsizetype(promised));
    if (const QString reason = readAt(fd.get(), 0, whole.bytes.data(), promised); !reason.isEmpty())
        return fail(reason);
    // What lies beyond the size of the open: a file still growing, a kernel file.
    qint64 at = promised;
    for (;;) {
        char chunk[65536];
        const ssize_t n = ::pread(fd.get(), chunk, sizeof chunk, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        // Every promised byte came: a failure of the read that only looks for
        // growth past the size is no failure of the file; the bytes up to the
        // size stand. A file that promised none (a kernel file) must read.
        if (n < 0 && promised > 0) {
            whole.bytes.truncate(qsizetype(promised));
            break;
        }
        if (n < 0)
            return fail(systemReason(errno));
        if (n == 0)
            break;
        if (at + n > limit)
            return tooBig();
        whole.bytes.append(chunk, qsizetype(n));
        at += n;
    }
    return whole;
}

} // namespace wg::FileRead
