/*
 * Checks path lookups, ordering, parents, creation and deletion against real files in a temporary
 * tree. The tests lay out their files under one items folder, build FolderItem objects from paths
 * and compare the names, paths and null results that come back. Lookups go through Child and the
 * free function findChildName, which must agree on what counts as a plain name. The last test runs
 * part of its table as another user, because a permission error cannot be produced while acting as
 * root.
 */
#include "platform/FolderItem.h"

#include "support/ActingUser.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// root() is joined to "items" without a slash, so it has to end in one. writeFile takes paths
// relative to the same root, which is why the tests write "items/..." and then look in folder().
class FolderItemTest : public TempRootTest {
protected:
    // A folder of the test's own, beside the re-rooted special folders.
    QString folder() const { return root() + QStringLiteral("items"); }
};
} // namespace

TEST_F(FolderItemTest, ChildPrefersTheExactNameThenIgnoresCase)
{
    // Dialog.TLK and dialog.tlk have to be two separate files, so this test needs a file system
    // that tells case apart.
    writeFile(QStringLiteral("items/NWN2.ini"), "a");
    writeFile(QStringLiteral("items/Dialog.TLK"), "b");
    writeFile(QStringLiteral("items/dialog.tlk"), "c");
    const FolderItem dir(folder());

    struct Case { const char* asked; const char* found; bool exists; };
    // "nwn2.INI" has no exact match and falls back to the stored spelling NWN2.ini. "DIALOG.tlk"
    // matches two files without regard to case, and Dialog.TLK wins because "D" (0x44) sorts
    // before "d" (0x64).
    const Case cases[] = {
        {"NWN2.ini", "NWN2.ini", true},
        {"nwn2.INI", "NWN2.ini", true},
        {"dialog.tlk", "dialog.tlk", true},  // exact wins over the earlier case-insensitive match
        {"DIALOG.tlk", "Dialog.TLK", true},  // first in name order among the matches
        {"missing.txt", "missing.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // A name that is not found still gives a usable item: it keeps the spelling asked for and
        // has a path and a parent, and Exists() alone tells that nothing is there yet.
        const FolderItem child = dir.Child(QString::fromUtf8(c.asked));
        EXPECT_EQ(child.Name(), QString::fromUtf8(c.found));
        EXPECT_EQ(child.path(), folder() + u'/' + QString::fromUtf8(c.found));
        EXPECT_EQ(child.Exists(), c.exists);
        EXPECT_EQ(child.Parent(), dir);
    }
}

// A child is one plain name: anything that could lead out of the folder, or
// name the folder itself, gives a null item.
TEST_F(FolderItemTest, ChildRefusesNamesThatAreNotOneComponent)
{
    writeFile(QStringLiteral("items/sub/file.txt"), "x");
    writeFile(QStringLiteral("outside.txt"), "x");
    const FolderItem dir(folder() + QStringLiteral("/sub"));
    // The form of the name decides, not what is on disk: "a/b" names nothing here, while
    // "file.txt/" is refused although file.txt exists in this folder.
    const char* const refused[] = {"..", ".", "", "../../etc", "../outside.txt", "a/b", "/etc", "file.txt/", "sub/.."};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dir.Child(QString::fromUtf8(name)).isNull());
    }
    // System calls end a path at a NUL, so "a", NUL, "b" would reach them as plain "a". The string
    // is joined from pieces because fromUtf8 on a C string would stop at the NUL as well.
    EXPECT_TRUE(dir.Child(QStringLiteral("a") + QChar(0) + QStringLiteral("b")).isNull());
    // Names that merely contain dots stay ordinary names.
    for (const char* name : {"...", "..a", "a..", ".hidden", "file.txt"}) {
        SCOPED_TRACE(name);
        // Of these names just file.txt exists, so the checks compare path and parent and leave
        // Exists() alone.
        const FolderItem child = dir.Child(QString::fromUtf8(name));
        EXPECT_EQ(child.path(), dir.path() + u'/' + QString::fromUtf8(name));
        EXPECT_EQ(child.Parent(), dir);
    }
    // The explicit way up still works.
    EXPECT_EQ(dir.Parent().path(), folder());
}

TEST_F(FolderItemTest, FindChildNameRefusesSeparatorsAndEmptyNames)
{
    writeFile(QStringLiteral("items/sub/file.txt"), "x");
    // The result is the spelling on disk, not the one asked for. An empty string reports failure,
    // and as a null QString equals an empty one, the checks below accept either.
    EXPECT_EQ(findChildName(folder(), QStringLiteral("SUB")), QStringLiteral("sub"));
    // sub/file.txt does exist, so simply joining the paths would find it; the separator alone
    // makes the lookup fail.
    EXPECT_EQ(findChildName(folder(), QStringLiteral("sub/file.txt")), QString());
    EXPECT_EQ(findChildName(folder(), QStringLiteral("/sub")), QString());
    EXPECT_EQ(findChildName(folder(), QString()), QString());
    EXPECT_EQ(findChildName(folder(), QStringLiteral("nothing")), QString());
}

TEST_F(FolderItemTest, ItemsAreSortedByNameAndCountedFromOne)
{
    // "\xC3\x84" is the UTF-8 form of "Ä". These five files and the folder made next give the
    // count of six below.
    for (const char* name : {"b.txt", "a.txt", "\xC3\x84.txt", "A.txt", "_z"})
        writeFile(QStringLiteral("items/") + QString::fromUtf8(name), "x");
    QDir().mkpath(folder() + QStringLiteral("/B folder"));
    const FolderItem dir(folder());

    // Byte order of the UTF-8 names: upper case before "_" before lower case before non-ASCII.
    const QStringList expected{QStringLiteral("A.txt"), QStringLiteral("B folder"), QStringLiteral("_z"),
                               QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("Ä.txt")};
    QStringList names;
    for (const FolderItem& item : dir.Items())
        names << item.Name();
    // The first bytes run 0x41 (A), 0x42 (B), 0x5F (_), 0x61 (a), 0x62 (b), 0xC3 (Ä), and the
    // folder is sorted among the files, not ahead of them.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(dir.Count(), 6);
    EXPECT_EQ(dir.Item(1).Name(), QStringLiteral("A.txt"));
    EXPECT_EQ(dir.Item(6).Name(), QStringLiteral("Ä.txt"));
    // Valid indexes run from 1 to Count(). Both neighbours of that range, 0 and 7, give a null
    // item.
    EXPECT_TRUE(dir.Item(0).isNull());
    EXPECT_TRUE(dir.Item(7).isNull());

    // A file answers like an empty folder, so a caller can loop over Items() without asking first
    // what kind of item it has.
    const FolderItem file = dir.Child(QStringLiteral("a.txt"));
    EXPECT_EQ(file.Count(), 0);
    EXPECT_TRUE(file.Items().isEmpty());
}

TEST_F(FolderItemTest, ParentOfRootAndOfAFile)
{
    EXPECT_TRUE(FolderItem(QStringLiteral("/")).Parent().isNull());
    // Cutting "/usr" at its last slash leaves an empty string, so the root has to be put back as
    // "/". The root and a null item both have a null parent, which ends a walk upwards.
    EXPECT_EQ(FolderItem(QStringLiteral("/usr")).Parent().path(), QStringLiteral("/"));
    const QString file = writeFile(QStringLiteral("items/x.bin"), "x");
    EXPECT_EQ(FolderItem(file).Parent().path(), folder());
    EXPECT_TRUE(FolderItem().Parent().isNull());
}

TEST_F(FolderItemTest, NativePathEndsInSlashOnlyForFolders)
{
    const QString file = writeFile(QStringLiteral("items/x.bin"), "x");
    EXPECT_EQ(FolderItem(folder()).NativePath(), folder() + u'/');
    // A slash already present in the path is not doubled, and the root stays a single "/".
    EXPECT_EQ(FolderItem(folder() + u'/').NativePath(), folder() + u'/');
    EXPECT_EQ(FolderItem(file).NativePath(), file);
    EXPECT_EQ(FolderItem(QStringLiteral("/")).NativePath(), QStringLiteral("/"));
    // Nothing exists at this path, so it is not known to be a folder and gets no slash.
    EXPECT_EQ(FolderItem(folder() + QStringLiteral("/none")).NativePath(), folder() + QStringLiteral("/none"));
}

TEST_F(FolderItemTest, VolumeIsTheFileSystemOfAnExistingItem)
{
    const QString file = writeFile(QStringLiteral("items/x.bin"), "x");
    EXPECT_NE(FolderItem(file).Volume(), 0u);
    // The volume number differs between machines, so a file is compared with its own folder; 0 is
    // kept for items that do not exist.
    EXPECT_EQ(FolderItem(file).Volume(), FolderItem(folder()).Volume());
    EXPECT_EQ(FolderItem(folder() + QStringLiteral("/none")).Volume(), 0u);
    EXPECT_EQ(FolderItem().Volume(), 0u);
}

TEST_F(FolderItemTest, CreateAsFolderMakesMissingParents)
{
    const FolderItem deep(folder() + QStringLiteral("/one/two/three"));
    // Makes sure that the levels above "three" are really missing, or the call below would prove
    // nothing about parents.
    ASSERT_FALSE(deep.Parent().Exists());
    EXPECT_TRUE(deep.CreateAsFolder());
    EXPECT_TRUE(deep.Directory());
    EXPECT_TRUE(deep.CreateAsFolder());  // already there
    EXPECT_FALSE(FolderItem().CreateAsFolder());
}

TEST_F(FolderItemTest, DeleteTakesFilesAndEmptyFoldersOnly)
{
    const FolderItem file(writeFile(QStringLiteral("items/full/x.bin"), "x"));
    const FolderItem full = file.Parent();
    const FolderItem empty(folder() + QStringLiteral("/empty"));
    ASSERT_TRUE(empty.CreateAsFolder());

    // The full folder has to be tried before its file is deleted, since it is empty afterwards.
    EXPECT_FALSE(full.Delete());
    EXPECT_TRUE(full.Exists());
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(empty.Delete());
    EXPECT_FALSE(empty.Exists());
    EXPECT_FALSE(empty.Delete());  // nothing left to delete
}

// A folder made for the user says why it could not be made: the system's
// reason for the first level that failed, a file in its place or in a
// parent's; a folder that is there, or is made with its parents, says nothing.
TEST_F(FolderItemTest, MakeFolderSaysWhyAFolderCouldNotBeMade)
{
    writeFile(QStringLiteral("items/file"), "in the way");
    QDir().mkpath(folder() + QStringLiteral("/there"));
    QDir().mkpath(folder() + QStringLiteral("/closed"));
    // The link's target is never created, so the name is taken although following it leads
    // nowhere.
    ASSERT_TRUE(QFile::link(folder() + QStringLiteral("/nowhere"), folder() + QStringLiteral("/dangle")));
    struct Case {
        const char* name;
        QString why;  ///< %1: the folder of the test
    };
    // An empty reason means success. For "file/below" the failing level is the parent, so the
    // message carries that parent's full path, while a clash on the last level speaks of "that
    // name".
    const Case cases[] = {
        {"there", QString()},
        {"new/deeper/deepest", QString()},
        {"file", QStringLiteral("something that is no folder has that name")},
        {"file/below", QStringLiteral("%1/file is no folder")},
        {"dangle", QStringLiteral("a link to nothing has that name")},
        {"dangle/x", QStringLiteral("%1/dangle is a link to nothing")},
        {"closed/inside", QString::fromLocal8Bit(std::strerror(EACCES))},
    };
    // Read and execute without write lets a user enter the folder but not create anything in it.
    // The folder itself had to be made before this.
    ASSERT_TRUE(QFile::setPermissions(folder() + QStringLiteral("/closed"), QFile::ReadOwner | QFile::ExeOwner |
                                                                               QFile::ReadOther | QFile::ExeOther));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderItem item(folder() + u'/' + QString::fromLatin1(c.name));
        // The read-only folder stops only a user who is not root.
        const bool asUser = QString::fromLatin1(c.name).startsWith(u"closed");
        // GTEST_SKIP returns from the whole test, so the row that needs root stands last and the
        // rows before it have been checked by then.
        if (asUser && ::geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as another user";
        // The optional limits the other identity to the one MakeFolder call: it is filled for the
        // closed row and reset before the result is compared.
        std::optional<ActingUser> acting;
        if (asUser)
            acting.emplace(65534, 65534, std::vector<gid_t>{});
        if (asUser)
            ASSERT_TRUE(acting->ok());
        const QString why = item.MakeFolder();
        acting.reset();
        EXPECT_EQ(why, QString(c.why).replace(QStringLiteral("%1"), folder()));
        EXPECT_EQ(QFileInfo(item.path()).isDir(), c.why.isEmpty());
    }
    // The refused calls neither replaced nor emptied the file that stood in the way.
    EXPECT_EQ(readFile(folder() + QStringLiteral("/file")), QByteArray("in the way"));
}
