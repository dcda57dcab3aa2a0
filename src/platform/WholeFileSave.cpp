#include "platform/WholeFileSave.h"

#include "platform/Descriptor.h"
#include "platform/FileReplace.h"
#include "platform/SaveJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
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

    bool isSequential() const override { return false; }
    // What has been written, also over a longer file being rewritten in place.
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
// copy of the file, as editors keep one, then the new content is written into
// the file itself. A failed write puts the copy back; the copy and record go
// once the file is whole either way, and a save that never ends (killed, a
// crash, power lost) leaves them to be offered when the file is next opened.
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

    // Puts the old content back after a failed write; what to tell the user.
    const auto restore = [&](const QString& problem) {
        const QString failed = QStringLiteral("The file ") + target +
                               QStringLiteral(" could not be written in place: ") + problem;
        if (journal.restoreInto(file.get()) == 0)
            return failed + QStringLiteral(". Its old content was put back.");
        return failed + QStringLiteral(". Its old content is kept in ") + journal.copyPath() + u'.';
    };

    QString problem;
    qint64 end = 0;
    {
        QFile out;
        if (!out.open(file.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            return Result{false, restore(out.errorString()), std::nullopt};
        BufferedOut buffered(out);
        try {
            problem = write(buffered);
        } catch (...) {
            (void)restore(QStringLiteral("the writer gave up"));
            throw;
        }
        if (const QString written = buffered.finish(); !written.isEmpty())
            problem = written;
        end = buffered.size();
    }
    if (problem.isEmpty() && (::ftruncate(file.get(), off_t(end)) != 0 || ::fsync(file.get()) != 0))
        problem = systemError(errno);
    if (!problem.isEmpty())
        return Result{false, restore(problem), std::nullopt};
    journal.finish();
    return Result{true, QString(), identityOf(file.get())};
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
    if (!replaced.ok && replaced.inPlaceNeeded && QFileInfo(target).isWritable())
        return saveInPlace(target, write, replaced.message);
    if (!replaced.ok)
        return Result{false, replaced.message + u'.', std::nullopt};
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

} // namespace wg::WholeFileSave
