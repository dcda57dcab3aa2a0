#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace wg {

// A small file system of a test's own, mounted at a folder while it lives
// (root only): a memory file system of a given size, for a disk that fills
// up, or an ext4 image attached through a loop device, for a disk that comes
// back under another device number (`remountThroughAnotherDevice`, as a USB
// disk on another port or a share mounted again). Unmounted, and its loop
// devices detached, when it goes. A disk that cannot be made (not root, no
// loop devices, no mkfs.ext4) says why in `problem`, for the test to skip.
class [[nodiscard]] ScratchDisk {
public:
    enum class Kind { Memory, LoopExt4 };

    // `folder` is made when missing; `image` is the ext4 image's path
    // (outside `folder`), unused for a memory file system.
    ScratchDisk(Kind kind, const QString& folder, qint64 bytes, const QString& image = QString())
        : m_folder(folder), m_image(image)
    {
        if (::geteuid() != 0) {
            m_problem = QStringLiteral("mounting a file system needs root");
            return;
        }
        if (!QDir().mkpath(folder)) {
            m_problem = QStringLiteral("the folder could not be made");
            return;
        }
        if (kind == Kind::Memory) {
            const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
            mountWith("tmpfs", "tmpfs", options);
            return;
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(bytes)) {
            m_problem = QStringLiteral("the image could not be made");
            return;
        }
        file.close();
        if (!run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                                               QStringLiteral("0"), image})) {
            m_problem = QStringLiteral("mkfs.ext4 did not make the image: ") + m_said;
            return;
        }
        attachAndMount();
    }
    ~ScratchDisk()
    {
        unmount();
        for (const QString& device : std::as_const(m_devices))
            (void)run(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    // Empty once mounted; else why the disk could not be made.
    [[nodiscard]] const QString& problem() const { return m_problem; }

    // Unmounts the image and mounts it at the same folder through another
    // loop device (the first stays attached, so the second is another one).
    [[nodiscard]] bool remountThroughAnotherDevice()
    {
        if (m_devices.isEmpty() || !unmount())
            return false;
        attachAndMount();
        return m_problem.isEmpty();
    }

private:
    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        const bool ran = process.waitForStarted(10000) && process.waitForFinished(60000) &&
                         process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        m_said = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
        return ran;
    }
    void attachAndMount()
    {
        if (!run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), m_image})) {
            m_problem = QStringLiteral("no loop device: ") + m_said;
            return;
        }
        m_devices << m_said;
        mountWith(QFile::encodeName(m_said), "ext4", QByteArray());
    }
    void mountWith(const QByteArray& source, const char* type, const QByteArray& options)
    {
        if (::mount(source.constData(), QFile::encodeName(m_folder).constData(), type, 0,
                    options.isEmpty() ? nullptr : options.constData()) != 0) {
            m_problem = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
        m_problem.clear();
    }
    bool unmount()
    {
        if (!m_mounted)
            return true;
        m_mounted = ::umount2(QFile::encodeName(m_folder).constData(), 0) != 0 &&
                    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH) != 0;
        return !m_mounted;
    }

    QString m_folder;
    QString m_image;
    QStringList m_devices;  ///< attached, detached at the end
    QString m_problem = QStringLiteral("not mounted");
    QString m_said;  ///< the last program's output
    bool m_mounted = false;
};

} // namespace wg
