// Configuration-set and module popups filled from fake folders.
#include "games/NeverwinterFunctions.h"
#include "games/PopupTarget.h"

#include "GameTreeTest.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

// Fills popups from folders of configuration sets and modules and checks what arrives. The
// recording popup keeps the rows and the last visibility that a filler sends through the
// PopupTarget interface, and the tests read them back. Each test builds its folders first, since a
// filler reads the disk when it is called. The returned bool is checked apart from the rows,
// because the two can disagree.
class RecordingPopup : public PopupTarget {
public:
    void DeleteAllRows() override { rows.clear(); }
    void AddRow(const QString& text) override { rows.append(text); }
    int ListCount() const override { return static_cast<int>(rows.size()); }
    void setVisible(bool value) override { visible = value; }

    QStringList rows;
    std::optional<bool> visible; ///< unset until a filler decides
};

class ConfigMenusTest : public GameTreeTest {};

TEST_F(ConfigMenusTest, PlayerSetsByTheirSuffix)
{
    // Two of the seven names qualify. The suffix has to end the name, which rules out the .bak
    // file, and names starting with a dot are left out.
    for (const QString& name : {u"Alpha.client.cfg"_s, u"BETA.CLIENT.CFG"_s, u".client.cfg"_s, u".hidden.client.cfg"_s,
                                u"Gamma.client.cfg.bak"_s, u"Delta.server.cfg"_s, u"notes.txt"_s})
        makeFile(u"Application/Configs/"_s + name);
    RecordingPopup popup;
    // A row from an earlier fill must be gone afterwards, as fillers replace the list and do not
    // add to it.
    popup.rows = {u"stale"_s};
    EXPECT_TRUE(NF::SetupPlayerConfigsMenu(popup));
    // The suffix is cut by length and the rest keeps its letter case: "BETA.CLIENT.CFG" has 15
    // characters, less 11 for the suffix leaves "BETA".
    EXPECT_EQ(popup.rows, (QStringList{u"Alpha"_s, u"BETA"_s}));
    // An unset optional equals neither true nor false, so this also fails when the filler never
    // calls setVisible.
    EXPECT_EQ(popup.visible, true);
}

TEST_F(ConfigMenusTest, CutLengthsAndFoldersListedLikeFiles)
{
    // The suffixes differ in length: ".graphics.cfg" has 13 characters and ".server.cfg" 11, so a
    // shared cut length would spoil one of the names.
    makeFile(u"Application/Configs_Graphics/High.graphics.cfg"_s);
    makeDir(u"Application/Configs_Server/Folder.server.cfg"_s);
    makeFile(u"Application/Configs_Server/Local.server.cfg"_s);
    RecordingPopup graphics;
    EXPECT_TRUE(NF::SetupGraphicsConfigsMenu(graphics));
    EXPECT_EQ(graphics.rows, QStringList{u"High"_s});
    RecordingPopup server;
    EXPECT_TRUE(NF::SetupServerConfigsMenu(server));
    EXPECT_EQ(server.rows, (QStringList{u"Folder"_s, u"Local"_s}));
}

TEST_F(ConfigMenusTest, EmptyAndMissingFolders)
{
    makeDir(u"Application/Configs_Server"_s);
    RecordingPopup server;
    EXPECT_TRUE(NF::SetupServerConfigsMenu(server));
    EXPECT_TRUE(server.rows.isEmpty());
    EXPECT_EQ(server.visible, false);

    RecordingPopup camera;
    // A missing folder is created and counts as success; the popup is merely hidden for want of
    // rows.
    EXPECT_TRUE(NF::SetupCameraConfigsMenu(camera));
    EXPECT_TRUE(QFileInfo(path(u"Application/Configs_Camera"_s)).isDir());
    EXPECT_EQ(camera.visible, false);

    RecordingPopup player;
    EXPECT_TRUE(NF::SetupPlayerConfigsMenu(player));
    EXPECT_TRUE(QFileInfo(path(u"Application/Configs"_s)).isDir());
}

TEST_F(ConfigMenusTest, AFileWhereTheFolderShouldBe)
{
    makeFile(u"Application/Configs_Camera"_s);
    RecordingPopup camera;
    camera.rows = {u"stale"_s};
    // Failure still clears and hides the popup, so no old rows stay on show, and the file in the
    // way is left alone.
    EXPECT_FALSE(NF::SetupCameraConfigsMenu(camera));
    EXPECT_TRUE(camera.rows.isEmpty());
    EXPECT_EQ(camera.visible, false);
    EXPECT_TRUE(QFileInfo(path(u"Application/Configs_Camera"_s)).isFile());
}

// An installed program's folder (another account's, read-only): each popup
// lists the user's own sets first, then the shipped ones whose names the
// user's do not take (letter case ignored); only the user's folder is made.
TEST_F(ConfigMenusTest, AnInstalledProgramListsTheUsersSetsThenTheShippedOnes)
{
    makeFile(u"Application/Configs/Alpha.client.cfg"_s);
    makeFile(u"Application/Configs/Beta.client.cfg"_s);
    makeDir(u"Application/Configs_Server"_s);
    // Locking comes after the shipped sets are written, and the listing is taken before any filler
    // runs, so that the last check can prove the folder untouched.
    lockApplicationFolder();
    const QStringList before = applicationFolderListing();
    makeFile(u"UserData/Configs/BETA.client.cfg"_s);
    makeFile(u"UserData/Configs/Mine.client.cfg"_s);
    RecordingPopup player;
    EXPECT_TRUE(NF::SetupPlayerConfigsMenu(player));
    // The user's "BETA" hides the shipped "Beta". "Alpha" comes last because the two groups are
    // joined, not sorted together.
    EXPECT_EQ(player.rows, (QStringList{u"BETA"_s, u"Mine"_s, u"Alpha"_s}));
    EXPECT_EQ(player.visible, true);

    RecordingPopup camera;
    EXPECT_TRUE(NF::SetupCameraConfigsMenu(camera));
    EXPECT_TRUE(camera.rows.isEmpty());
    EXPECT_EQ(camera.visible, false);
    EXPECT_TRUE(QFileInfo(path(u"UserData/Configs_Camera"_s)).isDir());
    EXPECT_EQ(applicationFolderListing(), before);
}

class ModuleMenuTest : public GameTreeTest {};

TEST_F(ModuleMenuTest, ModuleFilesAndFolders)
{
    const QString modules = u"Applications/Neverwinter Nights 2/Modules/"_s;
    makeFile(modules + u"Campaign.mod"_s);
    makeFile(modules + u"LOUD.MOD"_s);
    makeFile(modules + u".hidden.mod"_s);
    makeFile(modules + u"readme.txt"_s);
    // A folder counts as a module when it holds module.ifo, so "Empty Folder" gets no row. Names
    // starting with "temp" in either letter case are skipped even with that file inside.
    makeFile(modules + u"Folder Module/module.ifo"_s);
    makeFile(modules + u"TEMP0/module.ifo"_s);
    makeFile(modules + u"tempwork/module.ifo"_s);
    makeDir(modules + u"Empty Folder"_s);
    makeFile(modules + u"Extra.mod"_s);
    const QString extra = makeDir(u"Extra"_s);
    makeFile(u"Extra/Extra.mod"_s);
    makeFile(u"Extra/Mine/module.ifo"_s);

    RecordingPopup popup;
    // An empty FolderItem means there is no extra folder to list.
    EXPECT_TRUE(NF::SetupNWN2ModuleMenu(popup, FolderItem()));
    EXPECT_EQ(popup.rows, (QStringList{u"Campaign"_s, u"Extra"_s, u"Folder Module"_s, u"LOUD"_s}));
    EXPECT_EQ(popup.visible, true);

    // The extra folder's rows come first; a module in both is listed twice.
    EXPECT_TRUE(NF::SetupNWN2ModuleMenu(popup, FolderItem(extra)));
    EXPECT_EQ(popup.rows,
              (QStringList{u"Extra"_s, u"Mine"_s, u"Campaign"_s, u"Extra"_s, u"Folder Module"_s, u"LOUD"_s}));
}

TEST_F(ModuleMenuTest, NoSecondGame)
{
    chooseGameFolder(u"NWN2"_s, root() + u"nowhere/"_s);
    RecordingPopup popup;
    popup.rows = {u"stale"_s};
    EXPECT_FALSE(NF::SetupNWN2ModuleMenu(popup, FolderItem()));
    EXPECT_TRUE(popup.rows.isEmpty());
    EXPECT_EQ(popup.visible, false);

    makeFile(u"Extra/One.mod"_s);
    // False reports the missing game, not an empty list: the extra folder's rows are still added
    // and shown.
    EXPECT_FALSE(NF::SetupNWN2ModuleMenu(popup, FolderItem(path(u"Extra"_s))));
    EXPECT_EQ(popup.rows, QStringList{u"One"_s});
    EXPECT_EQ(popup.visible, true);
    // The module filler must not create the game's folder, unlike the set fillers, which make
    // theirs.
    EXPECT_FALSE(exists(u"Applications/Neverwinter Nights 2"_s));
}

} // namespace
} // namespace wg
