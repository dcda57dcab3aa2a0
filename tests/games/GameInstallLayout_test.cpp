// Each Linux layout of the games found in its usual place under a temporary
// root (home, system root, Steam and GOG folders), the setting that points
// elsewhere, and what the module's getters then answer.
#include "games/GameInstallLayout.h"

#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;
using Kind = GameInstallLayout::Kind;

// Both constants are relative to the temporary root and end in "/", so a file name can be appended
// directly. Where an expected path must not end in a slash, kWine.chopped(1) drops it.
const QString kSteam = u"Home/.local/share/Steam/steamapps/"_s;
const QString kWine = u"Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"_s;

// Tests that stage a whole installation from one list of names. The layout is detected from what
// is on disk, so the tree has to be made before detect() or a getter is called.
class GameInstallLayoutTest : public GameTreeTest {
protected:
    // A name ending in "/" becomes a folder, any other a small file. base must end in "/" itself,
    // because the names are appended to it as they are.
    void makeAll(const QString& base, const QStringList& files)
    {
        for (const QString& file : files) {
            // cleanPath resolves ".." in the text, so no folder on the way has to exist. From
            // kWine, "../../../users/" climbs over "Neverwinter Nights 2", "Atari" and "Program
            // Files (x86)" and gives "Home/.wine/drive_c/users". It also strips the trailing
            // slash, which is why the next line tests file and not relative.
            const QString relative = QDir::cleanPath(base + file);
            file.endsWith(u'/') ? (void)makeDir(relative) : (void)makeFile(relative);
        }
    }
};

// One table row per layout: the files to stage and the answers expected from the detected layout.
TEST_F(GameInstallLayoutTest, EachKindIsFoundInItsUsualPlace)
{
    struct Case {
        const char* what;
        QString game;
        // Folder the game is staged in, relative to the root and ending in "/". It is also the
        // expected folder().
        QString base;
        QStringList files;
        Kind kind;
        // Empty when the row stages no program to start.
        QString program;   ///< relative to the root
        // The Enhanced Edition is expected to run from the folder of its program, "bin/linux-x86",
        // and the other kinds from the game folder.
        QString working;
        // The classic client keeps its player data in the game folder. For the Enhanced Edition
        // and the Proton row the path is expected although the row does not make that folder.
        QString player;
        // Empty when the row stages no "dialog.tlk".
        QString talkTable;
        // Classic rows show it by "xp1.key" and Wine rows by "Data/2DA_X1.zip". The Enhanced
        // Edition rows stage no marker and still expect both expansions.
        bool expansion1;
        bool expansion2;
    };
    const QString ee = kSteam + u"common/Neverwinter Nights/"_s;
    const QString gog = u"Home/GOG Games/Neverwinter Nights Enhanced Edition/game/"_s;
    const QString proton = kSteam + u"common/Neverwinter Nights 2/"_s;
    const Case cases[] = {
        {"classic client at home", u"NWN1"_s, u"Home/nwn/"_s,
         {u"nwmain"_s, u"chitin.key"_s, u"xp1.key"_s, u"xp2.key"_s, u"dialog.tlk"_s, u"modules/"_s}, Kind::Classic,
         u"Home/nwn/nwmain"_s, u"Home/nwn"_s, u"Home/nwn"_s, u"Home/nwn/dialog.tlk"_s, true, true},
        {"classic client started through its script", u"NWN1"_s, u"opt/nwn/"_s,
         {u"nwn"_s, u"nwmain"_s, u"chitin.key"_s, u"xp1.key"_s}, Kind::Classic, u"opt/nwn/nwn"_s, u"opt/nwn"_s,
         u"opt/nwn"_s, QString(), true, false},
        {"classic client in /usr/local/games", u"NWN1"_s, u"usr/local/games/nwn/"_s, {u"chitin.key"_s},
         Kind::Classic, QString(), u"usr/local/games/nwn"_s, u"usr/local/games/nwn"_s, QString(), false, false},
        {"Enhanced Edition from Steam", u"NWN1"_s, ee,
         {u"bin/linux-x86/nwmain-linux"_s, u"data/nwn_base.key"_s, u"lang/en/data/dialog.tlk"_s}, Kind::Enhanced,
         ee + u"bin/linux-x86/nwmain-linux"_s, ee + u"bin/linux-x86"_s, u"Home/.local/share/Neverwinter Nights"_s,
         ee + u"lang/en/data/dialog.tlk"_s, true, true},
        {"Enhanced Edition from GOG, German only", u"NWN1"_s, gog,
         {u"bin/linux-x86/nwmain-linux"_s, u"data/nwn_base.key"_s, u"lang/de/data/dialog.tlk"_s}, Kind::Enhanced,
         gog + u"bin/linux-x86/nwmain-linux"_s, gog + u"bin/linux-x86"_s, u"Home/.local/share/Neverwinter Nights"_s,
         gog + u"lang/de/data/dialog.tlk"_s, true, true},
        {"second game in a Wine prefix", u"NWN2"_s, kWine,
         {u"nwn2main.exe"_s, u"NWN2ToolsetLauncher.exe"_s, u"dialog.tlk"_s, u"Data/2DA_X1.zip"_s,
          u"../../../users/Public/Documents/"_s, u"../../../users/alice/Documents/Neverwinter Nights 2/"_s},
         Kind::Wine, kWine + u"nwn2main.exe"_s, kWine.chopped(1),
         u"Home/.wine/drive_c/users/alice/Documents/Neverwinter Nights 2"_s, kWine + u"dialog.tlk"_s, true, false},
        {"second game under Proton", u"NWN2"_s, proton,
         {u"nwn2main.exe"_s, u"Data/2DA_X1.zip"_s, u"Data/2DA_X2.zip"_s,
          u"../../compatdata/2738630/pfx/drive_c/users/steamuser/"_s},
         Kind::Wine, proton + u"nwn2main.exe"_s, proton.chopped(1),
         kSteam + u"compatdata/2738630/pfx/drive_c/users/steamuser/Documents/Neverwinter Nights 2"_s, QString(),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs an empty tree: a game left in "Home/nwn" by the first row could be found
        // in place of the Steam one. Removing a folder that does not exist does nothing.
        QDir(root() + u"Home"_s).removeRecursively();
        QDir(root() + u"opt"_s).removeRecursively();
        QDir(root() + u"usr"_s).removeRecursively();
        makeAll(c.base, c.files);
        const GameInstallLayout layout = GameInstallLayout::detect(c.game);
        EXPECT_EQ(layout.kind(), c.kind);
        // Holds without a program too: the "/usr/local/games" row stages only "chitin.key" and
        // still counts as installed.
        EXPECT_TRUE(layout.installed());
        EXPECT_EQ(layout.folder().path(), path(c.base));
        // An empty expectation is compared as an empty string, because path() of an empty text
        // would give the root folder itself.
        EXPECT_EQ(layout.program().path(), c.program.isEmpty() ? QString() : path(c.program));
        EXPECT_EQ(layout.workingFolder().path(), path(c.working));
        EXPECT_EQ(layout.playerFolder().path(), path(c.player));
        EXPECT_EQ(layout.talkTable().path(), c.talkTable.isEmpty() ? QString() : path(c.talkTable));
        EXPECT_EQ(layout.firstExpansion(), c.expansion1);
        EXPECT_EQ(layout.secondExpansion(), c.expansion2);
    }
}

// Both games are staged side by side, the first as an Enhanced Edition from Steam and the second
// in a Wine prefix, so each getter must also pick the right game.
TEST_F(GameInstallLayoutTest, TheModuleAnswersFromTheDetectedLayout)
{
    const QString ee = kSteam + u"common/Neverwinter Nights/"_s;
    makeAll(ee, {u"bin/linux-x86/nwmain-linux"_s, u"data/nwn_base.key"_s, u"lang/en/data/nwn_base_loc.key"_s,
                 u"lang/en/data/dialog.tlk"_s});
    makeAll(u"Home/.local/share/Neverwinter Nights/"_s, {u"modules/"_s, u"override/"_s});
    makeAll(kWine, {u"nwn2main.exe"_s, u"dialog.tlk"_s, u"Data/2DA_X1.zip"_s, u"Data/2DA_X2.zip"_s,
                    u"../../../users/bob/Documents/Neverwinter Nights 2/Modules/"_s});
    const QString player2 = u"Home/.wine/drive_c/users/bob/Documents/Neverwinter Nights 2"_s;

    EXPECT_TRUE(NF::GetNWN1Installed());
    EXPECT_TRUE(NF::GetNWN1AllExpansions());
    // A folder that was found comes back without a trailing slash, as path() gives it.
    EXPECT_EQ(NF::GetNWN1AppFolderStr(), path(ee));
    EXPECT_EQ(NF::GetNWN1Executable().path(), path(ee + u"bin/linux-x86/nwmain-linux"_s));
    EXPECT_EQ(NF::GetNWN1PlayerFolder().path(), path(u"Home/.local/share/Neverwinter Nights"_s));
    EXPECT_EQ(NF::GetNWN1ModuleFolder().path(), path(u"Home/.local/share/Neverwinter Nights/modules"_s));
    EXPECT_EQ(NF::GetNWN1OverrideFolder().path(), path(u"Home/.local/share/Neverwinter Nights/override"_s));
    EXPECT_EQ(NF::GetNWN1TlkFile().path(), path(ee + u"lang/en/data/dialog.tlk"_s));
    QStringList keys;
    // The list comparison below checks the order as well: the base key comes first, then the key
    // of the language folder.
    for (const FolderItem& key : GameInstallLayout::detect(u"NWN1"_s).keyFiles())
        keys << key.path();
    EXPECT_EQ(keys, (QStringList{path(ee + u"data/nwn_base.key"_s), path(ee + u"lang/en/data/nwn_base_loc.key"_s)}));

    EXPECT_TRUE(NF::GetNWN2Installed());
    EXPECT_TRUE(NF::GetNWN2AllExpansions());
    // In a Wine layout the data folder is "Data" itself, not a "Data/Data" inside it.
    EXPECT_EQ(NF::GetNWN2DataFolder().path(), path(kWine + u"Data"_s));
    EXPECT_EQ(NF::GetNWN2TlkFile().path(), path(kWine + u"dialog.tlk"_s));
    EXPECT_EQ(NF::GetNWN2DefaultPlayerFolder().path(), path(player2));
    EXPECT_EQ(NF::GetNWN2ModuleFolder().path(), path(player2 + u"/Modules"_s));
    // "Override" was never made here. With false the getter still names where it would be.
    EXPECT_EQ(NF::GetNWN2OverrideFolder(FolderItem(), false).path(), path(player2 + u"/Override"_s));
    // A content file of the first game goes to the Enhanced Edition's user folder.
    prefs().GameAllowApplicationfolderModification(u"NWN1"_s, true);
    // Only the placeholder is replaced, and the rest of the text keeps its closing slash. The
    // expected value therefore adds "/hak/" outside path(), which would strip it.
    EXPECT_EQ(NF::getTargetedInstallFolderResolved(u"%NWN1APPLICATIONFOLDER%/hak/"_s),
              path(u"Home/.local/share/Neverwinter Nights"_s) + u"/hak/"_s);
}

// The steps build on each other: "Home/nwn" stays in place throughout, so each later answer shows
// whether the setting or the usual place was taken.
TEST_F(GameInstallLayoutTest, TheSettingWinsAndUsualPlacesGoInOrder)
{
    makeAll(u"Home/nwn/"_s, {u"nwmain"_s, u"chitin.key"_s});
    makeAll(kSteam + u"common/Neverwinter Nights/"_s, {u"data/nwn_base.key"_s});
    // Both places hold a game, and the home folder comes before Steam.
    EXPECT_EQ(GameInstallLayout::detect(u"NWN1"_s).kind(), Kind::Classic);

    // The program alone, without "data/nwn_base.key", is enough to recognise an Enhanced Edition.
    makeAll(u"Games/EE/"_s, {u"bin/linux-x86/nwmain-linux"_s});
    chooseGameFolder(u"NWN1"_s, root() + u"Games/EE/"_s);
    EXPECT_EQ(GameInstallLayout::detect(u"NWN1"_s).kind(), Kind::Enhanced);
    EXPECT_EQ(GameInstallLayout::detect(u"NWN1"_s).folder().path(), path(u"Games/EE"_s));

    // Unticking the alternate folder gives the usual places back at once.
    prefs().GameUseAltGameFolder(u"NWN1"_s, false);
    // The chosen folder is still stored; only its box is unticked.
    EXPECT_EQ(GameInstallLayout::detect(u"NWN1"_s).folder().path(), path(u"Home/nwn"_s));
    prefs().GameUseAltGameFolder(u"NWN1"_s, true);

    // A chosen folder holding no game: the folder shows, the game is not installed.
    makeDir(u"Games/Empty"_s);
    chooseGameFolder(u"NWN1"_s, root() + u"Games/Empty/"_s);
    // An existing chosen folder is kept even when it is empty. There is no fallback to the game
    // still in "Home/nwn".
    EXPECT_EQ(NF::GetNWN1AppFolder().path(), path(u"Games/Empty"_s));
    EXPECT_FALSE(NF::GetNWN1Installed());
    EXPECT_FALSE(NF::GetNWN1InstalledSOU());

    // The second game's folder chosen inside another Wine prefix.
    const QString other = u"Prefixes/nwn2/drive_c/Games/NWN2/"_s;
    makeAll(other, {u"nwn2main.exe"_s});
    chooseGameFolder(u"NWN2"_s, root() + other);
    const GameInstallLayout wine = GameInstallLayout::detect(u"NWN2"_s);
    EXPECT_EQ(wine.kind(), Kind::Wine);
    // The prefix is the folder that holds "drive_c", found by going up from the game folder.
    EXPECT_EQ(wine.winePrefix().path(), path(u"Prefixes/nwn2"_s));
    // A path below the prefix's "drive_c" becomes drive C, and one outside it drive Z, which
    // stands for the whole file system. Neither folder exists here, so only the text is converted.
    EXPECT_EQ(wine.windowsPath(root() + u"Prefixes/nwn2/drive_c/users/me/Documents/Neverwinter Nights 2"_s),
              u"C:\\users\\me\\Documents\\Neverwinter Nights 2"_s);
    EXPECT_EQ(wine.windowsPath(u"/srv/nwn2 players/x"_s), u"Z:\\srv\\nwn2 players\\x"_s);
}

TEST_F(GameInstallLayoutTest, NothingInstalledNamesTheUsualPlaces)
{
    EXPECT_EQ(GameInstallLayout::detect(u"NWN1"_s).kind(), Kind::None);
    EXPECT_FALSE(NF::GetNWN1Installed());
    EXPECT_FALSE(NF::GetNWN2Installed());
    EXPECT_FALSE(NF::GetNWN1InstalledSOU());
    EXPECT_FALSE(NF::GetNWN2InstalledMOTB());
    EXPECT_TRUE(NF::GetNWN2AppFolder().isNull());
    // With no game found, the text getters name the first usual place, with a closing slash, while
    // the folder getters return null.
    EXPECT_EQ(NF::GetNWN1AppFolderStr(), root() + u"Home/nwn/"_s);
    EXPECT_EQ(NF::GetNWN2AppFolderStr(), root() + kWine);
    EXPECT_FALSE(NF::GetNWN1AppFolderStr().contains(u"/Applications/"_s));

    // A start that cannot be made is described in the returned value, not raised. The message
    // lists the places searched, and program stays empty.
    const GameInstallLayout::Start start = GameInstallLayout::detect(u"NWN1"_s).startOf(FolderItem(), {});
    EXPECT_TRUE(start.failure.startsWith(u"Program does not exist: no Neverwinter Nights installation was found in "_s));
    EXPECT_TRUE(start.failure.contains(root() + u"Home/nwn/"_s));
    EXPECT_TRUE(start.program.isEmpty());
}

} // namespace
} // namespace wg
