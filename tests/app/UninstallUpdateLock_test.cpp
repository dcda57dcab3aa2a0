#include "support/AccessList.h"
#include "updater/core/FileOperations.h"

#include "TestTargetPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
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
