// The program's own folders beside the application, on fake trees.
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

// Adds nothing to the base fixture but a suite name. The tests check both the answer and the disk
// afterwards, because some getters make a folder only when passed true and others whatever they
// are passed.
class ProgramFoldersTest : public GameTreeTest {};

TEST_F(ProgramFoldersTest, ApplicationFolderAndItsText)
{
    EXPECT_EQ(NF::GetWyrmgateDir().path(), appFolder());
    EXPECT_EQ(NF::GetWyrmgateDirStr(), appFolder());
}

TEST_F(ProgramFoldersTest, ToolsWithoutSettingOrFolder)
{
    // The look-up with false has to come first, since the call with true below makes the folder.
    EXPECT_TRUE(NF::GetWyrmgateToolsDir(false).isNull());
    EXPECT_FALSE(exists(u"Application/Tools"_s));
    // No other platform's fallback text: nothing to install into.
    EXPECT_EQ(NF::GetWyrmgateToolsDirStr(), QString());
    EXPECT_TRUE(NF::GetWyrmgateUpdaterExe(true).isNull());

    // From here "Tools" exists, so the text getter, which was empty before, names it too.
    EXPECT_EQ(NF::GetWyrmgateToolsDir(true).path(), path(u"Application/Tools"_s));
    EXPECT_EQ(NF::GetWyrmgateToolsDirStr(), path(u"Application/Tools"_s));
}

TEST_F(ProgramFoldersTest, ToolsSettingNamingAMissingFolder)
{
    prefs().ToolsFolder(root() + u"MyTools/"_s);
    // Nothing is made with false, and "Application/Tools" does not exist yet to fall back on.
    EXPECT_TRUE(NF::GetWyrmgateToolsDir(false).isNull());
    makeDir(u"Application/Tools"_s);
    EXPECT_EQ(NF::GetWyrmgateToolsDir(false).path(), path(u"Application/Tools"_s));
    EXPECT_FALSE(exists(u"MyTools"_s));
    // With true the folder named by the setting is made and wins, although "Application/Tools" is
    // there.
    EXPECT_EQ(NF::GetWyrmgateToolsDir(true).path(), path(u"MyTools"_s));
    EXPECT_TRUE(QFileInfo(path(u"MyTools"_s)).isDir());
    EXPECT_EQ(NF::GetWyrmgateToolsDirStr(), path(u"MyTools"_s));
}

TEST_F(ProgramFoldersTest, ToolsSettingWhoseParentIsMissingMakesNoFolderChain)
{
    // Only the last folder of the setting may be made. "a/b" does not exist, so the setting is
    // passed over and "Application/Tools" is made instead.
    prefs().ToolsFolder(root() + u"a/b/Tools/"_s);
    EXPECT_TRUE(NF::GetWyrmgateToolsDir(true).path() == path(u"Application/Tools"_s));
    EXPECT_FALSE(exists(u"a"_s));
}

TEST_F(ProgramFoldersTest, SettingNamingAFileCountsAsPresent)
{
    const QString file = makeFile(u"tools-file"_s);
    prefs().ToolsFolder(file);
    // The file is returned as the tools folder; looking for the updater below it then finds
    // nothing.
    EXPECT_EQ(NF::GetWyrmgateToolsDir(false).path(), file);
    EXPECT_TRUE(NF::GetWyrmgateUpdaterExe(false).isNull());
}

TEST_F(ProgramFoldersTest, ReadOnlySettingFolderIsStillTheFolder)
{
    // Only existence is tested for the tools and extender folders.
    const QString folder = makeDir(u"ro/NWNx4"_s);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    prefs().NWNxFolder(u"NWN2"_s, folder + u'/');
    EXPECT_EQ(NF::GetWyrmgateNWNX4Dir(false).path(), folder);
    EXPECT_EQ(NF::GetWyrmgateNWNX4DirStr(), folder);
    // Gives the write permission back, so that no read-only folder stays behind in the tree.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProgramFoldersTest, ExtenderFolders)
{
    // The numbers do not match: the NWNX4 folder is set under "NWN2" and the NWNX2 folder under
    // "NWN1".
    EXPECT_EQ(NF::GetWyrmgateNWNX4DirStr(), QString());
    EXPECT_EQ(NF::GetWyrmgateNWNX2DirStr(), QString());
    prefs().NWNxFolder(u"NWN2"_s, root() + u"missing4/"_s);
    // A setting naming a folder that does not exist gives an empty text until "NWNx4" beside the
    // application can stand in for it.
    EXPECT_EQ(NF::GetWyrmgateNWNX4DirStr(), QString());
    makeDir(u"Application/NWNx4"_s);
    makeDir(u"Application/nwnx2"_s);
    EXPECT_EQ(NF::GetWyrmgateNWNX4DirStr(), path(u"Application/NWNx4"_s));
    EXPECT_EQ(NF::GetWyrmgateNWNX2DirStr(), path(u"Application/nwnx2"_s));
    const QString own = makeDir(u"Extender2"_s);
    prefs().NWNxFolder(u"NWN1"_s, own + u'/');
    // The setting wins over "Application/nwnx2", which was made above.
    EXPECT_EQ(NF::GetWyrmgateNWNX2Dir(false).path(), own);
}

TEST_F(ProgramFoldersTest, PlainFolders)
{
    // "Input" does obey the flag, unlike the three folders below.
    EXPECT_TRUE(NF::GetWyrmgateInputDir(false).isNull());
    EXPECT_FALSE(exists(u"Application/Input"_s));
    EXPECT_EQ(NF::GetWyrmgateInputDir(true).path(), path(u"Application/Input"_s));

    // These three are made whatever the flag says.
    EXPECT_EQ(NF::GetWyrmgateBackupDir(false).path(), path(u"Application/backup"_s));
    EXPECT_EQ(NF::GetWyrmgateDataDir(false).path(), path(u"Application/Data"_s));
    EXPECT_EQ(NF::GetWyrmgateConfigsDir(false).path(), path(u"Application/Configs"_s));
    for (const QString& name : {u"backup"_s, u"Data"_s, u"Configs"_s})
        EXPECT_TRUE(QFileInfo(path(u"Application/"_s + name)).isDir()) << name.toStdString();
    EXPECT_EQ(NF::GetVaultStorageFolder().path(), path(u"Application/VaultContents"_s));
}

TEST_F(ProgramFoldersTest, PackageStorage)
{
    // No setting: "PackageContents" beside the application, made when missing.
    EXPECT_EQ(NF::GetPackageStorageFolder().path(), path(u"Application/PackageContents"_s));

    // A missing folder whose parent exists is made and taken.
    makeDir(u"Store"_s);
    prefs().PackageFolderPath(root() + u"Store/Packages/"_s);
    // The setting ends in "/", the answer does not.
    EXPECT_EQ(NF::GetPackageStorageFolder().path(), path(u"Store/Packages"_s));
    EXPECT_TRUE(QFileInfo(path(u"Store/Packages"_s)).isDir());

    // A folder that cannot be made (no parent) or a file is passed over.
    prefs().PackageFolderPath(root() + u"NoParent/Packages/"_s);
    EXPECT_EQ(NF::GetPackageStorageFolder().path(), path(u"Application/PackageContents"_s));
    EXPECT_FALSE(exists(u"NoParent"_s));
    prefs().PackageFolderPath(makeFile(u"Store/afile"_s));
    // "PackageContents" is the answer for each setting that cannot be used, and the setting's own
    // parent folders are never made.
    EXPECT_EQ(NF::GetPackageStorageFolder().path(), path(u"Application/PackageContents"_s));
    // A bare name is not looked for in the working folder.
    prefs().PackageFolderPath(u"relative-packages"_s);
    EXPECT_EQ(NF::GetPackageStorageFolder().path(), path(u"Application/PackageContents"_s));
    EXPECT_FALSE(QFileInfo::exists(u"relative-packages"_s));
}

TEST_F(ProgramFoldersTest, PackageStorageSkipsAReadOnlyFolder)
{
    // Root can write to the folder whatever its mode, so the getter would have no reason to pass
    // it over.
    if (runningAsRoot())
        GTEST_SKIP() << "file modes do not bind root";
    const QString folder = makeDir(u"ReadOnly"_s);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    prefs().PackageFolderPath(folder + u'/');
    // Clears the fallback folder if it is there, so that its presence below proves the getter made
    // it.
    QDir(appFolder()).rmdir(u"PackageContents"_s);
    EXPECT_EQ(NF::GetPackageStorageFolder().path(), path(u"Application/PackageContents"_s));
    EXPECT_TRUE(QFileInfo(path(u"Application/PackageContents"_s)).isDir());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProgramFoldersTest, UpdaterBundle)
{
    makeDir(u"Application/Tools/Updater.app/Contents/MacOS"_s);
    // The flag chooses between the program inside the bundle, with true, and the bundle folder,
    // with false. A bundle without its program still answers the second.
    EXPECT_TRUE(NF::GetWyrmgateUpdaterExe(true).isNull());
    EXPECT_EQ(NF::GetWyrmgateUpdaterExe(false).path(), path(u"Application/Tools/Updater.app"_s));
    makeFile(u"Application/Tools/Updater.app/Contents/MacOS/Updater"_s);
    EXPECT_EQ(NF::GetWyrmgateUpdaterExe(true).path(), path(u"Application/Tools/Updater.app/Contents/MacOS/Updater"_s));
}

// Needs no fake tree. The loop asks twice to show that a first call changes nothing for the next.
TEST(ClientExtender, AlwaysNone)
{
    for (int call = 0; call < 2; ++call) {
        EXPECT_TRUE(NeverwinterFunctions::GetClientExtenderExecutable().isNull());
        EXPECT_TRUE(NeverwinterFunctions::GetNWNCXExecutable().isNull());
        EXPECT_FALSE(NeverwinterFunctions::GetNWNCXInstalled());
        EXPECT_FALSE(NeverwinterFunctions::GetClientExtenderExecutableExists());
    }
}

} // namespace
} // namespace wg
