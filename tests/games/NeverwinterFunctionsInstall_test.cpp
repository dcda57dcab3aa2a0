// Install paths of content files and their resolution on fake trees.
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

// Checks how a content file finds its install folder, in two steps. A file name and a game word
// first give a folder text such as "%NWNX4%/" with its placeholder still open, or "-" when the
// file has no folder. The resolution tests then turn such a text into a real path, or into an
// empty string when a setting, a game or a base folder is missing. That second answer depends on
// the fake folders and the preferences, so both have to be in place before the lookup.
class InstallTargetTest : public GameTreeTest {
protected:
    // The file is really created, because the lookup tells files from folders: a folder with the
    // same name gets "-".
    QString target(const QString& name, const QString& game)
    {
        return NF::getTargetedInstallFolder(FolderItem(makeFile(u"content/"_s + name)), game);
    }
};

TEST_F(InstallTargetTest, TheEighteenRulesInOrder)
{
    struct Case {
        QString name;
        QString nwn1;
        QString nwn2;
        QString other;
    };
    const QString app1 = u"%NWN1APPLICATIONFOLDER%/"_s;
    // The trailing numbers are rule numbers, and the first rule that fits wins. The bridge dll
    // would also fit rule 3 for "nwncx_" names, so rule 1 has to come earlier; its .pdb misses
    // rule 1 and lands in rule 3. No row carries 17, as the override extensions have their own
    // test below.
    const Case cases[] = {
        {u"nwncx_nwnxbridge.dll"_s, u"-"_s, u"-"_s, u"-"_s}, // 1
        {u"NWNCX_NWNXBRIDGE.DLL"_s, u"-"_s, u"-"_s, u"-"_s},
        {u"nwncx_nwnxbridge.pdb"_s, app1, app1, app1}, // 3, not 1
        {u"NWNCX.dll"_s, app1, app1, app1},            // 2
        {u"nwncx.dll"_s, app1, app1, app1},
        {u"NWNCX_Chat.DLL"_s, app1, app1, app1},                             // 3
        {u"nwnx4_plugin.dll"_s, u"%NWNX2%/"_s, u"%NWNX4%/"_s, u"%TOOLS%"_s}, // 4
        {u"NWNX2_odbc.dll"_s, u"%NWNX2%/"_s, u"%NWNX4%/"_s, u"%TOOLS%"_s},
        {u"xp_mysql.pdb"_s, u"%NWNX2%/"_s, u"%NWNX4%/"_s, u"%TOOLS%"_s},
        {u"zlib.dll"_s, u"%TOOLS%"_s, u"%TOOLS%"_s, u"%TOOLS%"_s}, // 5
        {u"NWNCX_Loader.exe"_s, app1, app1, app1},                 // 6
        {u"nwncx_loader.EXE"_s, app1, app1, app1},
        {u"NWNCX_Other.exe"_s, u"%TOOLS%"_s, u"%TOOLS%"_s, u"%TOOLS%"_s},                  // 7
        {u"data.dbf"_s, app1 + u"database/"_s, u"%NWN2PLAYERFOLDER%/database/"_s, u"-"_s}, // 8
        {u"data.fpt"_s, app1 + u"database/"_s, u"%NWN2PLAYERFOLDER%/database/"_s, u"-"_s},
        {u"data.cdx"_s, app1 + u"database/"_s, u"%NWN2PLAYERFOLDER%/database/"_s, u"-"_s},
        {u"pack.hak"_s, app1 + u"hak/"_s, u"%NWN2PLAYERFOLDER%/hak/"_s, u"-"_s}, // 9
        {u"PACK.HAK"_s, app1 + u"hak/"_s, u"%NWN2PLAYERFOLDER%/hak/"_s, u"-"_s},
        {u"story.mod"_s, app1 + u"modules/"_s, u"%NWN2PLAYERFOLDER%/modules/"_s, u"-"_s},      // 10
        {u"custom.tlk"_s, app1 + u"tlk/"_s, u"%NWN2PLAYERFOLDER%/tlk/"_s, u"-"_s},             // 11
        {u"bits.erf"_s, app1 + u"erf/"_s, u"%NWN2PLAYERFOLDER%/erf/"_s, u"-"_s},               // 12
        {u"xp3.key"_s, app1, u"%NWN2PLAYERFOLDER%/"_s, u"-"_s},                                // 13
        {u"world.pwc"_s, app1 + u"pwc/"_s, u"%NWN2PLAYERFOLDER%/pwc/"_s, u"-"_s},              // 14
        {u"song.bmu"_s, app1 + u"music/"_s, u"%NWN2PLAYERFOLDER%/music/"_s, u"-"_s},           // 15
        {u"hero.bic"_s, app1 + u"localvault/"_s, u"%NWN2PLAYERFOLDER%/localvault/"_s, u"-"_s}, // 16
        {u"area.ifo"_s, u"-"_s, u"-"_s, u"-"_s},                                               // 18
        {u"area.are"_s, u"-"_s, u"-"_s, u"-"_s},
        {u"readme.txt"_s, u"-"_s, u"-"_s, u"-"_s},
        {u"noextension"_s, u"-"_s, u"-"_s, u"-"_s},
        {u"setup.msi"_s, u"-"_s, u"-"_s, u"-"_s},
    };
    // The game word is passed once in capitals and once in small letters, so its letter case must
    // not matter. "NWN3" stands for a game the rules do not know.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(target(c.name, u"NWN1"_s), c.nwn1);
        EXPECT_EQ(target(c.name, u"nwn2"_s), c.nwn2);
        EXPECT_EQ(target(c.name, u"NWN3"_s), c.other);
    }
    // As a file, this name would go to "%NWN2PLAYERFOLDER%/hak/"; as a folder it gets "-" whatever
    // its extension.
    const FolderItem folder(makeDir(u"content/folder.hak"_s));
    EXPECT_EQ(NF::getTargetedInstallFolder(folder, u"NWN2"_s), u"-"_s);
    EXPECT_EQ(NF::getTargetedInstallFolder(folder, u"NWN1"_s), u"-"_s);
}

TEST_F(InstallTargetTest, TheTwentyNineOverrideExtensions)
{
    // The space that ends the first piece matters: without it "uen" and "ult" would join into one
    // word and the list would hold 28 entries.
    const QString extensions =
        u"bmp tga dds jpg wav plt mdl mdb gr2 nss ncs ndb 2da dlg uti utc utt ute utd utp utr uen "
        u"ult upe usc sef pfx pfb bbx"_s;
    const QStringList list = extensions.split(u' ');
    ASSERT_EQ(list.size(), 29);
    for (const QString& extension : list) {
        SCOPED_TRACE(extension.toStdString());
        // Small letters go with the first game and capitals with the second, which covers both
        // spellings of the extension and both base folders.
        EXPECT_EQ(target(u"file."_s + extension, u"NWN1"_s), u"%NWN1APPLICATIONFOLDER%/override/"_s);
        EXPECT_EQ(target(u"FILE."_s + extension.toUpper(), u"NWN2"_s), u"%NWN2PLAYERFOLDER%/override/"_s);
        EXPECT_EQ(target(u"file."_s + extension, u"other"_s), u"-"_s);
    }
    // These 33, the 29 above and bmu, bic and pwc, which have folders of their own, make up the 65
    // extensions of the resource type table. An extension added there needs a place in one of
    // these groups.
    const QString notInstalled = u"are git ifo set ini txt txi wok itp uts ltr gff fac dft gic gui utm dwk pwk jrl utw "
                                 u"ssf ptm ptt cam wlk xml trn trx tro try spt fxa"_s;
    for (const QString& extension : notInstalled.split(u' '))
        EXPECT_EQ(target(u"file."_s + extension, u"NWN2"_s), u"-"_s) << extension.toStdString();
}

class InstallResolutionTest : public GameTreeTest {
protected:
    // An override replaces the base SetUp, so that one is called by hand, and first. Note the
    // near-equal names: games lie under "Applications", the program's own tools under
    // "Application".
    void SetUp() override
    {
        GameTreeTest::SetUp();
        makeDir(u"Applications/Neverwinter Nights/Neverwinter Nights.app"_s);
        makeDir(u"Documents/Neverwinter Nights 2"_s);
        makeDir(u"Application/Tools"_s);
        makeDir(u"Application/NWNx4"_s);
    }
};

TEST_F(InstallResolutionTest, WithTheFirstGamesSettingOffAndOn)
{
    const QString nwn1 = path(u"Applications/Neverwinter Nights"_s);
    const QString player = path(u"Documents/Neverwinter Nights 2"_s);
    const QString tools = path(u"Application/Tools"_s);
    const QString nwnx4 = path(u"Application/NWNx4"_s);
    struct Case {
        QString installPath;
        QString off;
        QString on;
    };
    // One kind of placeholder is replaced per call, as the mixed row shows: with the setting on,
    // the game folder is filled in and %TOOLS% stays; with it off, %TOOLS% is filled in and the
    // game placeholder stays. Repeats of the same placeholder are all replaced, in either letter
    // case. The closing slash comes from the install text, since the folders are put in without
    // one.
    const Case cases[] = {
        {u"%NWN2PLAYERFOLDER%/override/"_s, player + u"/override/"_s, player + u"/override/"_s},
        {u"%nwn2playerfolder%/hak/"_s, player + u"/hak/"_s, player + u"/hak/"_s},
        {u"%NWN1APPLICATIONFOLDER%/hak/"_s, QString(), nwn1 + u"/hak/"_s},
        {u"%NWN1APPLICATIONFOLDER%/%TOOLS%"_s, u"%NWN1APPLICATIONFOLDER%/"_s + tools, nwn1 + u"/%TOOLS%"_s},
        {u"%NWNX4%/"_s, nwnx4 + u'/', nwnx4 + u'/'},
        {u"%TOOLS%"_s, tools, tools},
        {u"%TOOLS%/a/%tools%/"_s, tools + u"/a/"_s + tools + u'/', tools + u"/a/"_s + tools + u'/'},
        {u"-"_s, QString(), QString()},
        {QString(), QString(), QString()},
        {u"/plain/folder/"_s, QString(), QString()},
        {u"%UNKNOWN%/x/"_s, QString(), QString()},
        {u"%NWN2APPLICATIONFOLDER%/x/"_s, QString(), QString()},
    };
    for (const bool on : {false, true}) {
        // Set in both passes, so the test does not lean on the default. It opens the first game's
        // folder only: the %NWN2APPLICATIONFOLDER% row stays empty in both.
        prefs().GameAllowApplicationfolderModification(u"NWN1"_s, on);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.installPath.toStdString() + (on ? " on" : " off"));
            EXPECT_EQ(NF::getTargetedInstallFolderResolved(c.installPath), on ? c.on : c.off);
        }
    }
}

TEST_F(InstallResolutionTest, SecondGameApplicationFolderOnlyWithItsSetting)
{
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN2APPLICATIONFOLDER%/x/"_s), QString());
    prefs().GameAllowApplicationfolderModification(u"NWN2"_s, true);
    // No second game: no folder to install into.
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN2APPLICATIONFOLDER%/x/"_s), QString());
    // QFileInfo::path() drops the file name and leaves the folder without a closing slash.
    const QString nwn2 = QFileInfo(makeFile(u"Home/.wine/drive_c/Games/NWN2/nwn2main.exe"_s)).path();
    // The setting and a game on disk are not enough here; the lookup succeeds only once this
    // folder has been chosen.
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN2APPLICATIONFOLDER%/x/"_s), QString());
    // Chosen with a closing slash, yet the result below has a single slash before "x".
    chooseGameFolder(u"NWN2"_s, nwn2 + u'/');
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN2APPLICATIONFOLDER%/x/"_s), nwn2 + u"/x/"_s);
}

TEST_F(InstallResolutionTest, AnAbsentBaseFolderResolvesToNothing)
{
    // Without the folder the path would name a folder below "/".
    QDir(path(u"Application"_s)).rmdir(u"NWNx4"_s);
    // rmdir removes empty folders only, which is enough for what SetUp made here. The first game's
    // folder holds an .app folder and needs removeRecursively.
    QDir(path(u"Application"_s)).rmdir(u"Tools"_s);
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWNX4%/"_s), QString());
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWNX2%/"_s), QString());
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%TOOLS%"_s), QString());
    // No first game: its placeholder resolves to nothing, not to the getter's
    // fallback text, the first usual place.
    prefs().GameAllowApplicationfolderModification(u"NWN1"_s, true);
    QDir(path(u"Applications/Neverwinter Nights"_s)).removeRecursively();
    EXPECT_EQ(NF::GetNWN1AppFolderStr(), root() + u"Home/nwn/"_s);
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN1APPLICATIONFOLDER%/hak/"_s), QString());
    prefs().GameAllowApplicationfolderModification(u"NWN2"_s, true);
    // A chosen folder that is not on disk counts as no game, even with the setting on.
    chooseGameFolder(u"NWN2"_s, root() + u"gone2/"_s);
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN2APPLICATIONFOLDER%/x/"_s), QString());
    // Both sources of the player folder have to go: the preference names a missing folder, and the
    // usual one under Documents is removed.
    prefs().KestinSetFolderNeverwinterUser(root() + u"gone/"_s);
    QDir(path(u"Documents"_s)).rmdir(u"Neverwinter Nights 2"_s);
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN2PLAYERFOLDER%/override/"_s), QString());
}

} // namespace
} // namespace wg
