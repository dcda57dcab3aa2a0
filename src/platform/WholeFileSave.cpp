#include "platform/WholeFileSave.h"

#include "platform/FileReplace.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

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
    qint64 size() const override { return std::max(m_inner.size(), m_inner.pos() + m_buffer.size()); }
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
};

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
