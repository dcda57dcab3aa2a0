#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace wg::test {

// A file whose name is the raw bytes `name` (which need be no valid text, as
// a Windows archive's names on a UTF-8 system) in the existing `folder`,
// removed again when this goes: Qt's own listing and removal pass over such
// a name, so a temporary folder could not remove it.
class [[nodiscard]] RawNamedFile {
public:
    RawNamedFile(const QString& folder, const QByteArray& name, const QByteArray& bytes)
        : m_path(QFile::encodeName(folder) + '/' + name)
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        m_made = ::close(fd) == 0 && written;
    }
    ~RawNamedFile() { (void)::unlink(m_path.constData()); }
    RawNamedFile(const RawNamedFile&) = delete;
    RawNamedFile& operator=(const RawNamedFile&) = delete;

    [[nodiscard]] bool made() const { return m_made; }
    // The name as the program shows it (U+FFFD for what is no text).
    [[nodiscard]] QString shownName() const { return QFile::decodeName(m_path.mid(m_path.lastIndexOf('/') + 1)); }
    [[nodiscard]] QString shownPath() const { return QFile::decodeName(m_path); }

private:
    QByteArray m_path;
    bool m_made = false;
};

} // namespace wg::test
