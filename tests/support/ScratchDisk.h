#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    // (outside `folder`), unused for a memory file system, which holds at
    // most `inodes` files and folders (its root among them) when that is set.
    ScratchDisk(Kind kind, const QString& folder, qint64 bytes, const QString& image = QString(), qint64 inodes = 0)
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
            QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
            if (inodes > 0)
                options += ",nr_inodes=" + QByteArray::number(inodes);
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

// Fills the file system of `folder` but for `room` bytes with one file in
// it owned by `owner`; that file's path, or empty when it could not be made.
inline QString fillLeaving(const QString& folder, qint64 room, uid_t owner = 0, gid_t group = 0)
{
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0)
        return QString();
    const qint64 fill = qint64(space.f_bavail) * qint64(space.f_bsize) - room;
    const QString path = folder + QStringLiteral("/filler");
    QFile file(path);
    if (fill < 0 || !file.open(QIODevice::WriteOnly) || file.write(QByteArray(fill, 'f')) != fill)
        return QString();
    file.close();
    return ::chown(QFile::encodeName(path).constData(), owner, group) == 0 ? path : QString();
}

// What a member of a shared group meets on a small memory disk: the group's
// set-group folder, where a file another member owns is saved in place, the
// member's own folder, where the member's file is saved by a rename, and
// room the member can make by removing a file of their own. Root only, as
// ScratchDisk.
class [[nodiscard]] GroupDisk {
public:
    static constexpr uid_t kMember = 4000;
    static constexpr uid_t kOtherMember = 4001;
    static constexpr gid_t kGroup = 4100;

    GroupDisk(const QString& folder, qint64 bytes)
        : m_folder(folder), m_disk(ScratchDisk::Kind::Memory, folder, bytes)
    {
        if (m_disk.problem().isEmpty() &&
            (!make(QStringLiteral("shared"), 0, kGroup, 02775) || !make(QStringLiteral("own"), kMember, kMember, 0755) ||
             !make(QStringLiteral("room"), kMember, kMember, 0755)))
            m_problem = QStringLiteral("the folders could not be made");
    }

    [[nodiscard]] QString problem() const { return m_disk.problem().isEmpty() ? m_problem : m_disk.problem(); }

    // Writes `bytes` as `name`, another member's file in the group's folder
    // (`shared`) or the member's own in theirs, group-writable; its path.
    [[nodiscard]] QString place(const QString& name, const QByteArray& bytes, bool shared) const
    {
        const QString path = m_folder + (shared ? QStringLiteral("/shared/") : QStringLiteral("/own/")) + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        file.close();
        const QByteArray native = QFile::encodeName(path);
        if (::chown(native.constData(), shared ? kOtherMember : kMember, kGroup) != 0 ||
            ::chmod(native.constData(), 0664) != 0)
            return QString();
        return path;
    }
    // Fills the disk but for `room` bytes with a file the member may remove.
    [[nodiscard]] QString fillLeaving(qint64 room) const
    {
        return wg::fillLeaving(m_folder + QStringLiteral("/room"), room, kMember, kMember);
    }

private:
    bool make(const QString& name, uid_t owner, gid_t group, mode_t mode) const
    {
        const QByteArray path = QFile::encodeName(m_folder + u'/' + name);
        return QDir().mkpath(QFile::decodeName(path)) && ::chown(path.constData(), owner, group) == 0 &&
               ::chmod(path.constData(), mode) == 0;
    }

    QString m_folder;
    ScratchDisk m_disk;
    QString m_problem;
};

} // namespace wg
