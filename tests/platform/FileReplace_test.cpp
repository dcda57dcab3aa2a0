// Replacing a file whole on a temporary root: content, owner and mode kept,
// links and odd targets refused, a failed or cut-off write (a full disk,
// stood for by a file-size limit) leaving the old file and no temporary file,
// and the in-place last resort on a bind-mounted file.
#include "platform/FileReplace.h"

#include "support/AccessList.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QScopeGuard>

#include <array>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wg {
namespace {

// Shared by the tests below. A replacement that fails, or succeeds untidily, can leave a temporary
// file beside its target, so the tests look at the target's folder as well as its content.
class FileReplaceTest : public TempRootTest {
protected:
    // Every name in the folder but the target: temporary files left behind.
    QStringList strays(const QString& folder, const QString& target) const
    {
        // Hidden is needed because a leftover whose name starts with a dot would otherwise not be
        // listed.
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Removing a name that is absent does nothing, so an empty result does not prove that the
        // target exists. The tests read the target separately.
        names.removeAll(target);
        return names;
    }
};

TEST_F(FileReplaceTest, ReplacesTheFileWholeKeepingOwnerAndMode)
{
    const QString path = writeFile(QStringLiteral("etc/hosts"), "old text\n");
    // 0640 differs from the 0644 that a newly created file gets further down, so a replacement
    // that forgot to carry the mode over would show.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Only root may give a file to another user, so the owner is checked in root runs alone. User
    // and group get different numbers so that a swap of the two would be noticed.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1234, 4321), 0);
    }

    const FileReplace::Result result =
        FileReplace::replace(path, QByteArrayView("new text\n"), FileReplace::InPlace::Refused);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("new text\n"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // st_mode also holds the file type: 0100640 & 07777 leaves 0640, with the setuid, setgid and
    // sticky bits still included in the comparison.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (asRoot) {
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 4321u);
    }
    EXPECT_TRUE(strays(root() + QStringLiteral("etc"), QStringLiteral("hosts")).isEmpty());

    // A missing file is created, readable by all.
    const QString fresh = root() + QStringLiteral("etc/fresh.ini");
    ASSERT_TRUE(FileReplace::replace(fresh, QByteArrayView("[A]\n"), FileReplace::InPlace::Refused).ok);
    EXPECT_EQ(readFile(fresh), QByteArray("[A]\n"));
    // Qt keeps four hex digits here: owner, current user, group and others. The mask 0x7077 drops
    // the second, which depends on who runs the test, so mode 0644 gives 0x6044 for everyone.
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

TEST_F(FileReplaceTest, RefusesLinksFoldersAndPathsItWouldHaveToInterpret)
{
    writeFile(QStringLiteral("real/hosts"), "real\n");
    writeFile(QStringLiteral("other/secret"), "secret\n");
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("real"), root() + QStringLiteral("linked")));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("other/secret"), root() + QStringLiteral("real/link")));
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("real/folder")));
    struct Case {
        const char* name;
        QString path;
    };
    // The linked and the unclean path both lead to the existing real/hosts, so those refusals come
    // from the way the path is written, not from a missing file.
    const Case cases[] = {
        {"a folder on the way is a link", root() + QStringLiteral("linked/hosts")},
        {"the target is a link", root() + QStringLiteral("real/link")},
        {"the target is a folder", root() + QStringLiteral("real/folder")},
        {"relative", QStringLiteral("real/hosts")},
        {"not clean", root() + QStringLiteral("real/../real/hosts")},
        {"the root folder", QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The more permissive setting is used on purpose: having a backup must not open a way
        // round these refusals.
        const FileReplace::Result result =
            FileReplace::replace(c.path, QByteArrayView("evil\n"), FileReplace::InPlace::AllowedBackupExists);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.isEmpty());
    }
    EXPECT_EQ(readFile(root() + QStringLiteral("real/hosts")), QByteArray("real\n"));
    EXPECT_EQ(readFile(root() + QStringLiteral("other/secret")), QByteArray("secret\n"));
    // A rename onto a link replaces the link itself and leaves its destination alone, so the
    // unchanged secret file would not reveal that. The link has to be checked too.
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("real/link")).isSymLink());
    EXPECT_EQ(strays(root() + QStringLiteral("real"), QStringLiteral("hosts")),
              (QStringList{QStringLiteral("folder"), QStringLiteral("link")}));

    // The caller resolves the links it was given before handing the path on.
    const QString resolved = FileReplace::resolvedTarget(root() + QStringLiteral("linked/hosts"));
    // The expected path is made canonical as well, because a folder above the temporary root may
    // itself be a link.
    EXPECT_EQ(resolved, QFileInfo(root() + QStringLiteral("real/hosts")).canonicalFilePath());
    EXPECT_TRUE(FileReplace::replace(resolved, QByteArrayView("new\n"), FileReplace::InPlace::Refused).ok);
    EXPECT_EQ(readFile(root() + QStringLiteral("real/hosts")), QByteArray("new\n"));
}

TEST_F(FileReplaceTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    // 20 bytes repeated 100 times make 2000, which fits under the 4096-byte limit used below,
    // while the new content of 24 times 1000 = 24000 bytes does not.
    const QByteArray old = QByteArray("127.0.0.1 localhost\n").repeated(100);
    const QString path = writeFile(QStringLiteral("etc/hosts"), old);
    {
        SCOPED_TRACE("the writer stops half-way");
        const FileReplace::Result result = FileReplace::replace(
            path,
            [](QIODevice& out) {
                // Some bytes are already written when the writer reports its reason, so this fails
                // with partial content on hand, not before any output.
                out.write("0.0.0.0 half");
                return QStringLiteral("stopped");
            },
            FileReplace::InPlace::AllowedBackupExists);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.endsWith(QStringLiteral("stopped"))) << result.message.toStdString();
    }
    {
        SCOPED_TRACE("the disk fills up");
        const QByteArray bigger = QByteArray("0.0.0.0 blocked.example\n").repeated(1000);
        FileReplace::Result result;
        {
            // The inner block confines the limit to this one call, so the checks and their output
            // run without it.
            const FileSizeLimit full(4096);
            result = FileReplace::replace(path, bigger, FileReplace::InPlace::AllowedBackupExists);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("The new content of ") + path +
                                              QStringLiteral(" could not be written: ")))
            << result.message.toStdString();
        // A full disk must stay distinguishable from a lack of rights.
        EXPECT_FALSE(result.permissionDenied());
    }
    // Both failures ran with in-place rewriting allowed, yet the old content stands: failing to
    // produce the new content is no reason to fall back to writing over the target.
    EXPECT_EQ(readFile(path), old);
    EXPECT_TRUE(strays(root() + QStringLiteral("etc"), QStringLiteral("hosts")).isEmpty());
}

// A bind-mounted file cannot be renamed over (EBUSY): it is rewritten in
// place only when the caller has a backup. Needs the right to mount.
TEST_F(FileReplaceTest, BindMountedFileIsRewrittenInPlaceOnlyWithABackup)
{
    const QString source = writeFile(QStringLiteral("host/hosts"), "outside\n");
    const QString path = writeFile(QStringLiteral("etc/hosts"), "mounted over\n");
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), source, path}) != 0)
        GTEST_SKIP() << "no bind mount possible here";
    // Set up only once the mount has succeeded. It also runs when an ASSERT leaves the test early,
    // and before the fixture is torn down, since a mounted file cannot be deleted.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {path}); });

    const FileReplace::Result refused =
        FileReplace::replace(path, QByteArrayView("new\n"), FileReplace::InPlace::Refused);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("without a backup"))) << refused.message.toStdString();
    // The mount hides "mounted over", so reading "outside" shows both that the mount is in effect
    // and that the refusal wrote nothing.
    EXPECT_EQ(readFile(path), QByteArray("outside\n"));

    const FileReplace::Result inPlace =
        FileReplace::replace(path, QByteArrayView("new\n"), FileReplace::InPlace::AllowedBackupExists);
    ASSERT_TRUE(inPlace.ok) << inPlace.message.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("new\n"));
    // Path and source are one file while mounted, so a rewrite in place shows under both names.
    EXPECT_EQ(readFile(source), QByteArray("new\n"));
    EXPECT_TRUE(strays(root() + QStringLiteral("etc"), QStringLiteral("hosts")).isEmpty());
}

// Gives an empty array when the attribute is missing, unreadable or longer than 4096 bytes, the
// same as for an empty value.
QByteArray attribute(const QString& path, const char* name)
{
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.first(n);
}

// A file with an ACL keeps it whole, its group's own rights included (the
// mode carries only the mask), and its user.* attributes come along.
TEST_F(FileReplaceTest, AccessControlListAndUserAttributesAreKept)
{
    const QString path = writeFile(QStringLiteral("etc/nwn.ini"), "[Old]\n");
    const QByteArray native = QFile::encodeName(path);
    if (::setxattr(native.constData(), "user.wyrmgate.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    // owner rw-, named user 4242 rw-, own group r--, mask rw-, others ---.
    const QByteArray acl = test::aclBytes({{0x01, 6, 0xFFFFFFFF},
                                     {0x02, 6, 4242},
                                     {0x04, 4, 0xFFFFFFFF},
                                     {0x10, 6, 0xFFFFFFFF},
                                     {0x20, 0, 0xFFFFFFFF}});
    if (::setxattr(native.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "no access control lists on this file system";
    // Read back from the system, so that the later comparison is between two values in the form
    // the system returns.
    const QByteArray stored = attribute(path, "system.posix_acl_access");

    const FileReplace::Result result =
        FileReplace::replace(path, QByteArrayView("[New]\n"), FileReplace::InPlace::Refused);

    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(readFile(path), "[New]\n");
    // The value is binary, so hex text keeps a mismatch readable.
    EXPECT_EQ(attribute(path, "system.posix_acl_access").toHex().toStdString(), stored.toHex().toStdString());
    EXPECT_EQ(attribute(path, "user.wyrmgate.note"), "kept");
    struct stat info {};
    ASSERT_EQ(::stat(native.constData(), &info), 0);
    // Copying the mode alone would give the same 0660 but turn the group's own r-- into rw-, which
    // is why the list itself is compared above.
    EXPECT_EQ(info.st_mode & 0777, 0660u);  // the mask shows as the group's bits
    EXPECT_TRUE(strays(root() + QStringLiteral("etc"), QStringLiteral("nwn.ini")).isEmpty());
}

// A file with a second hard link is rewritten in place once a backup
// exists, so both names keep showing one file; without a backup it is
// replaced as any other.
TEST_F(FileReplaceTest, AFileWithTwoLinksIsRewrittenInPlaceWithABackup)
{
    const QString path = writeFile(QStringLiteral("etc/hosts"), "old\n");
    const QString other = root() + QStringLiteral("etc/hosts.link");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

    const FileReplace::Result inPlace =
        FileReplace::replace(path, QByteArrayView("shared\n"), FileReplace::InPlace::AllowedBackupExists);
    ASSERT_TRUE(inPlace.ok) << inPlace.message.toStdString();
    EXPECT_EQ(readFile(path), "shared\n");
    EXPECT_EQ(readFile(other), "shared\n");
    // Holds only if both names still share one inode and the identity was taken after the content
    // was written, as a rewrite changes it.
    EXPECT_EQ(inPlace.identity, identityOf(other));

    // Unlike the bind mount, a second link does not block a rename: path gets a new file, and the
    // other name keeps the old one with "shared".
    const FileReplace::Result replaced =
        FileReplace::replace(path, QByteArrayView("own\n"), FileReplace::InPlace::Refused);
    ASSERT_TRUE(replaced.ok) << replaced.message.toStdString();
    EXPECT_EQ(readFile(path), "own\n");
    EXPECT_EQ(readFile(other), "shared\n");
    // Two names are expected here, so the folder is listed directly, hidden files included.
    EXPECT_EQ(QDir(root() + QStringLiteral("etc")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("hosts"), QStringLiteral("hosts.link")}));
}

} // namespace
} // namespace wg
