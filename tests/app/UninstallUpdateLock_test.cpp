#include "support/AccessList.h"
#include "updater/core/FileOperations.h"

#include "TestTargetPaths.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace wg;

namespace {

// A pipe whose ends close with it.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() { (void)!::pipe(&read); }
    ~Pipe()
    {
        for (int fd : {read, write})
            if (fd >= 0)
                ::close(fd);
    }
    void closeWrite()
    {
        ::close(write);
        write = -1;
    }
    void closeRead()
    {
        ::close(read);
        read = -1;
    }
};

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

} // namespace

// The removal takes the update's lock for its whole run, making its file
// when it is missing (the place of root's locks is empty after each boot),
// and chooses the lock by the Updater's own rule: an update started while
// the removal runs finds the lock held. The removal is held where it makes
// the desktop's cache again (a stand-in tool that tells a pipe it runs and
// waits on another), after it removed the install's files, before its lock
// files go.
TEST(UninstallUpdateLockTest, AnUpdateStartedDuringTheRemovalFindsItsLockHeld)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an install of root's needs root";
    struct Case {
        const char* name;
        mode_t mode;     // of the application folder
        QByteArray acl;  // its default access list; empty for none
        bool rights;     // the update with rights keeps its lock in the lock place
    };
    const Case cases[] = {
        {"a folder only root may change", 0755, {}, true},
        {"a folder its group may change", 0775, {}, false},
        {"a default access list handing a user write", 0755, test::aclGrantingWrite(65534), false},
        {"a default access list handing no one write", 0755,
         test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x04, 5, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        const QString app = prefix + QStringLiteral("/lib/wyrmgate");
        const QString applications = prefix + QStringLiteral("/share/applications");
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(QDir().mkpath(applications));
        ASSERT_TRUE(writeFile(app + QStringLiteral("/file"), "x"));
        ASSERT_TRUE(writeFile(applications + QStringLiteral("/other.desktop"), "[Desktop Entry]\n"));
        const QByteArray appName = QFile::encodeName(app);
        ASSERT_EQ(::chmod(appName.constData(), c.mode), 0);
        if (!c.acl.isEmpty() &&
            ::setxattr(appName.constData(), "system.posix_acl_default", c.acl.constData(), size_t(c.acl.size()), 0) != 0)
            GTEST_SKIP() << "no access control lists on this file system";
        struct stat st {};
        ASSERT_EQ(::stat(appName.constData(), &st), 0);
        const QString rootLock = QStringLiteral("/run/wyrmgate/app-%1-%2.lock")
                                     .arg(quint64(st.st_dev), 0, 16)
                                     .arg(quint64(st.st_ino), 0, 16);
        const auto rootLockGone = qScopeGuard([&] { QFile::remove(rootLock); });
        // Neither lock file is there yet.
        QFile::remove(rootLock);
        ASSERT_FALSE(QFileInfo::exists(app + QStringLiteral("/.Wyrmgate.app.lock")));
        const QString record = dir.path() + QStringLiteral("/record");
        ASSERT_TRUE(writeFile(record,
                              QFile::encodeName(QStringLiteral("P %1\nA %2\nF %2/file\nD %2\nD %1/lib\n"
                                                               "C %3/mimeinfo.cache\n")
                                                    .arg(prefix, app, applications))));
        // The stand-in for the desktop's cache tool.
        const QString tools = dir.path() + QStringLiteral("/tools");
        ASSERT_TRUE(QDir().mkpath(tools));
        ASSERT_TRUE(writeFile(tools + QStringLiteral("/update-desktop-database"),
                              "#!/bin/sh\necho in > /proc/self/fd/$WG_READY\nread line < /proc/self/fd/$WG_GO\n",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        Pipe ready;
        Pipe go;
        ASSERT_GE(ready.read, 0);
        ASSERT_GE(go.read, 0);
        ASSERT_EQ(::fcntl(ready.read, F_SETFD, FD_CLOEXEC), 0);
        ASSERT_EQ(::fcntl(go.write, F_SETFD, FD_CLOEXEC), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("WG_READY"), QString::number(ready.write));
        environment.insert(QStringLiteral("WG_GO"), QString::number(go.read));
        QProcess removal;
        removal.setProcessChannelMode(QProcess::MergedChannels);
        removal.setProcessEnvironment(environment);
        removal.start(QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes"),
                      {QStringLiteral("remove"), record});
        ASSERT_TRUE(removal.waitForStarted(30000));
        ready.closeWrite();
        go.closeRead();
        char said = 0;
        // Nothing read: the removal ended before the tool ran.
        const bool reached = ::read(ready.read, &said, 1) == 1;
        bool updateHeld = false;
        if (reached) {
            EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/file")));
            FileOperations update;
            ASSERT_TRUE(update.anchor(app, false));
            EXPECT_EQ(update.anchorIsProtected(), c.rights);
            const FileOperations::LockResult result = update.lock(app + QStringLiteral("/.Wyrmgate.app.lock"));
            updateHeld = result == FileOperations::LockResult::Held;
            EXPECT_EQ(result, FileOperations::LockResult::Busy) << update.lockRefusal().toStdString();
            update.release();
            EXPECT_EQ(::write(go.write, "go\n", 3), 3);
        }
        go.closeWrite();
        ASSERT_TRUE(removal.waitForFinished(60000));
        const QByteArray told = removal.readAll();
        ASSERT_TRUE(reached) << told.toStdString();
        if (!updateHeld) {
            EXPECT_EQ(removal.exitCode(), 0) << told.toStdString();
            EXPECT_FALSE(QFileInfo::exists(app));
        }
        EXPECT_FALSE(QFileInfo::exists(rootLock));
    }
}

// A removal that finds the update's lock held removes nothing and names the
// holder in the Updater's words: an update under way, a process that is not
// an update, and another user's process holding root's lock, with the way
// back.
TEST(UninstallUpdateLockTest, AHeldLockIsToldInTheUpdatersWords)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an install of root's needs root";
    enum class Holder { Update, Other, Foreign };
    struct Case {
        const char* name;
        Holder holder;
    };
    const Case cases[] = {
        {"an update under way", Holder::Update},
        {"a process that is not an update", Holder::Other},
        {"another user's process", Holder::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        const QString app = prefix + QStringLiteral("/lib/wyrmgate");
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(writeFile(app + QStringLiteral("/file"), "x"));
        const QString record = dir.path() + QStringLiteral("/record");
        ASSERT_TRUE(writeFile(record, QFile::encodeName(QStringLiteral("P %1\nA %2\nF %2/file\nD %2\nD %1/lib\n")
                                                            .arg(prefix, app))));
        FileOperations update;
        ASSERT_TRUE(update.anchor(app, false));
        ASSERT_TRUE(update.anchorIsProtected());
        ASSERT_EQ(update.lock(app + QStringLiteral("/.Wyrmgate.app.lock")), FileOperations::LockResult::Held);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(app).constData(), &st), 0);
        const QString rootLock = QStringLiteral("/run/wyrmgate/app-%1-%2.lock")
                                     .arg(quint64(st.st_dev), 0, 16)
                                     .arg(quint64(st.st_ino), 0, 16);
        const auto rootLockGone = qScopeGuard([&] { QFile::remove(rootLock); });
        Pipe ready;
        Pipe go;
        pid_t child = -1;
        if (c.holder != Holder::Update) {
            // The update lets go; a child of this program takes the lock, as root or as user 65534 (its
            // descriptor opened while it was root's, as one opened while others could open the file).
            update.release();
            const QByteArray lockName = QFile::encodeName(rootLock);
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go.write);  // so the end of the test's writer ends the wait
                const int fd = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
                const bool user = c.holder == Holder::Foreign;
                char byte = fd >= 0 && (!user || (::setgid(65534) == 0 && ::setuid(65534) == 0)) &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0
                    ? 'h'
                    : 'n';
                (void)!::write(ready.write, &byte, 1);
                (void)!::read(go.read, &byte, 1);
                ::_exit(0);
            }
            ready.closeWrite();
            go.closeRead();
            char byte = 0;
            ASSERT_EQ(::read(ready.read, &byte, 1), 1);
            ASSERT_EQ(byte, 'h');
        }
        QProcess removal;
        removal.setProcessChannelMode(QProcess::MergedChannels);
        removal.start(QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes"), {QStringLiteral("remove"), record});
        ASSERT_TRUE(removal.waitForFinished(60000));
        const QString told = QString::fromLocal8Bit(removal.readAll());
        go.closeWrite();
        if (child > 0)
            ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        EXPECT_NE(removal.exitCode(), 0) << told.toStdString();
        EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/file")));
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
        QString expected;
        if (c.holder == Holder::Update)
            expected = QStringLiteral("%1: nothing was removed: another update is under way; remove the install once it has "
                             "ended")
                  .arg(rootLock);
        else if (c.holder == Holder::Other)
            expected = QStringLiteral("%1: nothing was removed: a process that is not an update (\"%2\", process %3) holds the "
                             "update's lock; remove the install once it has ended")
                  .arg(rootLock, name)
                  .arg(child);
        else
            expected = QStringLiteral("%1: nothing was removed: a process of user 65534 that is not an update (\"%2\", process "
                             "%3) holds the update's lock %1, opened while others could open it; remove that file as "
                             "root (sudo rm '%1'), then remove the install again")
                  .arg(rootLock, name)
                  .arg(child);
        EXPECT_TRUE(told.contains(expected)) << told.toStdString() << "\n" << expected.toStdString();
    }
}
