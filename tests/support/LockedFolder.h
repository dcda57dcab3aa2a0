#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

namespace wg {

// Keeps new files out of a folder while it lives, also for root, who ignores
// modes: the immutable flag as root (chattr; the file system must take it),
// read and search rights only for anyone else. ok() says whether it took.
class [[nodiscard]] LockedFolder {
public:
    explicit LockedFolder(const QString& folder) : m_folder(folder), m_asRoot(::geteuid() == 0)
    {
        m_ok = m_asRoot ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_folder}) == 0
                        : QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~LockedFolder()
    {
        if (!m_ok)
            return;
        if (m_asRoot)
            (void)QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        else
            (void)QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_asRoot;
    bool m_ok = false;
};

} // namespace wg
