#include "platform/WholeFileSave.h"

#include "platform/Descriptor.h"
#include "platform/FileRead.h"
#include "platform/FileReplace.h"
#include "platform/FolderItem.h"
#include "platform/SaveJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg::WholeFileSave {

namespace {

// Collects small writes and hands them on in large ones. The first failure
// of the device below is kept: every later write fails, and `finish` reports
// it, so a writer that does not check each write still cannot pass a short
// file off as saved.
class BufferedOut final : public QIODevice {
public:
    explicit BufferedOut(QIODevice& inner) : m_inner(inner)
    {
        m_buffer.reserve(kBufferSize);
        (void)open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Writes what is still buffered; the problem so far, or an empty text.
    QString finish()
    {
        (void)flushBuffer();
        return m_problem;
    }
    // Whether a write to the device below failed.
    [[nodiscard]] bool failed() const { return !m_problem.isEmpty(); }

    bool isSequential() const override { return false; }
    // What has been written, the buffer included.
    qint64 size() const override { return std::max(m_end, m_inner.pos() + m_buffer.size()); }
    bool seek(qint64 pos) override
    {
        if (!flushBuffer())
            return false;
        if (!m_inner.seek(pos)) {
            fail(m_inner.errorString());
            return false;
        }
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!m_problem.isEmpty())
            return -1;
        if (m_buffer.size() + size > kBufferSize && !flushBuffer())
            return -1;
        if (size >= kBufferSize)
            return writeThrough(data, size) ? size : -1;
        m_buffer.append(data, size);
        return size;
    }

private:
    static constexpr qsizetype kBufferSize = qsizetype(1) << 20;

    bool writeThrough(const char* data, qint64 size)
    {
        while (size > 0) {
            const qint64 n = m_inner.write(data, size);
            if (n <= 0) {
                fail(m_inner.errorString());
                return false;
            }
            data += n;
            size -= n;
            m_end = std::max(m_end, m_inner.pos());
        }
        return true;
    }
    bool flushBuffer()
    {
        if (!m_problem.isEmpty())
            return false;
        if (m_buffer.isEmpty())
            return true;
        const bool written = writeThrough(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);  // keeps its memory
        return written;
    }
    void fail(const QString& reason)
    {
        m_problem = reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
        setErrorString(m_problem);
    }

    QIODevice& m_inner;
    QByteArray m_buffer;
    QString m_problem;
    qint64 m_end = 0;  ///< the furthest byte written
};

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The last way to save a file the user may write but not replace (no file
// can be made in its folder, or its owner or group cannot be kept by a new
// file): the save is recorded in the journal of unfinished saves with a whole
// copy of the file, as editors keep one; the new content is made whole in the
// journal before the first byte of the file is written (a writer that copies
// from the file it saves, an archive's entries, reads it as it was, and sees
// no write of its own), then copied into the file itself. A failed copy puts
// the old content back; the copies and record go once the file is whole
// either way, and a save that never ends (killed, a crash, power lost) leaves
// them to be offered when the file is next opened.
Result saveInPlace(const QString& target, const Writer& write, const QString& replaceProblem)
{
    const QByteArray name = QFile::encodeName(target);
    const Descriptor file(::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Result{false, replaceProblem + u'.', std::nullopt};
    const QString reason = replaceProblem + QStringLiteral("; it is written in place instead, ");

    SaveJournal::Started started = SaveJournal::begin(target);
    if (!started.entry)
        return Result{false, reason + QStringLiteral("but ") + started.problem + u'.', std::nullopt};
    SaveJournal::Entry& journal = *started.entry;
    const QString failed = QStringLiteral("The file ") + target + QStringLiteral(" could not be written in place: ");

    QString problem;
    FileReplace::Result staged;
    try {
        staged = journal.stage([&](QIODevice& out) {
            BufferedOut buffered(out);
            try {
                problem = write(buffered);
            } catch (...) {
                // A writer that stops at a failed write by throwing (an
                // archive's) meets the same: the journal's folder is the one
                // that is full, not the file's, and the failure names it.
                if (!buffered.failed())
                    throw;
            }
            // A failed write is the reason, whatever the writer made of it.
            if (const QString written = buffered.finish(); !written.isEmpty())
                problem = written;
            return problem;
        });
    } catch (...) {
        journal.finish();  // the file itself was never touched
        throw;
    }
    if (!staged.ok) {
        journal.finish();
        // A write into the journal's own file failed: the journal's folder is
        // named, since it is not the file's.
        const QString why = staged.error != 0 || problem.isEmpty() ? staged.message : problem;
        return Result{false, failed + why + QStringLiteral(". The file is unchanged."), std::nullopt};
    }

    if (const int error = journal.writeInto(file.get()); error != 0) {
        const QString told = failed + systemError(error);
        const std::optional<FileIdentity> before = journal.copiedFrom();
        if (journal.restoreInto(file.get()) == 0) {
            Result putBack{false, told + QStringLiteral(". Its old content was put back."), std::nullopt};
            // The same bytes as before the save, under the identity the writes gave.
            if (const std::optional<FileIdentity> after = identityOf(file.get()); before && after)
                putBack.putBack = Result::PutBack{*before, *after};
            return putBack;
        }
        return Result{false, told + QStringLiteral(". Its old content is kept in ") + journal.copyPath() + u'.',
                      std::nullopt};
    }
    // Taken after the last write, so the file's next check sees this save's
    // own writes as the file as saved.
    const std::optional<FileIdentity> identity = identityOf(file.get());
    journal.finish();
    return Result{true, QString(), identity};
}
} // namespace

Result save(const QString& path, const Writer& write, Access access)
{
    if (path.isEmpty())
        return Result{false, QStringLiteral("No file was given to save to."), std::nullopt};
    const QString target = FileReplace::resolvedTarget(QFileInfo(path).absoluteFilePath());
    // A file the user made read-only stays as it is, as an editor would leave it.
    if (const QFileInfo existing(target); existing.exists() && !existing.isWritable())
        return Result{false, QStringLiteral("The file ") + target + QStringLiteral(" is write-protected."),
                      std::nullopt};
    const FileReplace::Result replaced = FileReplace::replace(
        target,
        [&write](QIODevice& file) {
            BufferedOut out(file);
            const QString problem = write(out);
            // A failed write is the reason, whatever the writer made of it.
            const QString written = out.finish();
            return written.isEmpty() ? problem : written;
        },
        FileReplace::InPlace::Refused,
        access == Access::OwnerOnly ? FileReplace::Access::OwnerOnly : FileReplace::Access::KeepOrUmask);
    if (!replaced.ok && replaced.inPlaceNeeded && QFileInfo(target).isWritable()) {
        Result inPlace = saveInPlace(target, write, replaced.message);
        if (inPlace.ok)
            SaveJournal::retire(target);
        return inPlace;
    }
    if (!replaced.ok)
        return Result{false, replaced.message + u'.', std::nullopt};
    // Any copy an earlier cut-off save kept is older than what the file holds now.
    SaveJournal::retire(target);
    return Result{true, QString(), replaced.identity};
}

Result save(const QString& path, QByteArrayView bytes, Access access)
{
    return save(
        path,
        [bytes](QIODevice& out) {
            if (out.write(bytes.data(), bytes.size()) != bytes.size())
                return out.errorString();
            return QString();
        },
        access);
}

QString copyToFreeName(const QString& from, const QString& to, bool& taken)
{
    taken = false;
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QString why;
    const Descriptor in(FileRead::openRegular(from, &why));
    if (!in.valid())
        return why;
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return reason(errno);
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    if (const QString failed = FileRead::readAt(in.get(), 0, bytes.data(), bytes.size()); !failed.isEmpty())
        return failed;
    // The temporary name stays within a name's 255 bytes whatever the target's
    // length (its name cut, as the replace cuts its own), and shows whose it is.
    const QByteArray name = QFile::encodeName(to);
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = name.left(slash + 1);
    const QByteArray base = name.mid(slash + 1);
    // What a copy killed before its rename left under such a name goes first.
    const QByteArray prefix = '.' + base.left(200) + '.';
    for (const QByteArray& litter : killedRunsLitter(folder.isEmpty() ? QByteArray(".") : folder, prefix, ".tmp"))
        (void)::unlink((folder + litter).constData());
    Descriptor out;
    QByteArray madeName;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        madeName = folder + freshRunName(prefix, QByteArrayLiteral(".tmp"));
        out = Descriptor(::open(madeName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST)
            return reason(errno);
    }
    if (!out.valid())
        return reason(EEXIST);
    const auto failed = [&](int error) {
        ::unlink(madeName.constData());
        return reason(error);
    };
    if (!writeAll(out.get(), bytes.constData(), bytes.size()))
        return failed(errno);
    // The copy is no more open than the file: its group (where this user may
    // give it), its access ACL, then its mode bits. A group or ACL that cannot
    // be kept takes the group's and others' rights away instead, since the
    // mode alone could grant the group what the ACL denied it.
    mode_t mode = info.st_mode & 0777;
    struct stat made {};
    if (::fstat(out.get(), &made) != 0)
        return failed(errno);
    if (made.st_gid != info.st_gid && ::fchown(out.get(), uid_t(-1), info.st_gid) != 0)
        mode &= 0700;
    if (FileReplace::copyAttributes(in.get(), out.get()) != 0)
        mode &= 0700;
    if (::fchmod(out.get(), mode) != 0 || ::fsync(out.get()) != 0)
        return failed(errno);
    if (::renameat2(AT_FDCWD, madeName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    // A file system without RENAME_NOREPLACE: a hard link takes a free name only.
    if (error == EINVAL) {
        error = ::link(madeName.constData(), name.constData()) == 0 ? 0 : errno;
        if (error == 0) {
            ::unlink(madeName.constData());
            return {};
        }
    }
    taken = error == EEXIST;
    return failed(error);
}


} // namespace wg::WholeFileSave
