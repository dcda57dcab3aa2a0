// Steam installs in fake homes under a temporary root: Valve's installer,
// Debian's package reached through "~/.steam/steam", the Flatpak, second
// libraries in both forms of the library list, and the manifests that name
// the games' folders.
#include "games/SteamLibraries.h"

#include "games/GameInstallLayout.h"
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

using Kind = GameInstallLayout::Kind;

const QString kValve = u"Home/.local/share/Steam"_s;
const QString kDebian = u"Home/.steam/debian-installation"_s;
const QString kFlatpak = u"Home/.var/app/com.valvesoftware.Steam/.local/share/Steam"_s;

class SteamLibrariesTest : public GameTreeTest {
protected:
    // A Steam root or library: a folder holding "steamapps".
    QString library(const QString& relative) { return makeDir(relative + u"/steamapps"_s).chopped(10); }
    void link(const QString& target, const QString& linkRelative)
    {
        QDir().mkpath(QFileInfo(root() + linkRelative).path());
        ASSERT_TRUE(QFile::link(target, root() + linkRelative)) << linkRelative.toStdString();
    }
    void manifest(const QString& libraryRelative, const QString& id, const QString& installDir)
    {
        writeFile(libraryRelative + u"/steamapps/appmanifest_"_s + id + u".acf"_s,
                  u"\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"name\"\t\t\"x\"\n\t\"installdir\"\t\t\"%2\"\n}\n"_s
                      .arg(id, installDir)
                      .toUtf8());
    }
    // The new form of the list: numbered sections with "path".
    void newList(const QString& rootRelative, const QStringList& paths)
    {
        QString text = u"\"libraryfolders\"\n{\n"_s;
        for (qsizetype i = 0; i < paths.size(); ++i)
            text += u"\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n"_s.arg(i).arg(paths.at(i));
        writeFile(rootRelative + u"/steamapps/libraryfolders.vdf"_s, (text + u"}\n"_s).toUtf8());
    }
    // The old form: numbered paths beside other keys.
    void oldList(const QString& rootRelative, const QStringList& paths)
    {
        QString text = u"\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n"_s;
        for (qsizetype i = 0; i < paths.size(); ++i)
            text += u"\t\"%1\"\t\t\"%2\"\n"_s.arg(i + 1).arg(paths.at(i));
        writeFile(rootRelative + u"/steamapps/libraryfolders.vdf"_s, (text + u"}\n"_s).toUtf8());
    }
    QString enhancedEdition(const QString& folderRelative)
    {
        makeFile(folderRelative + u"/bin/linux-x86/nwmain-linux"_s);
        makeFile(folderRelative + u"/data/nwn_base.key"_s);
        return path(folderRelative);
    }
    QString secondGame(const QString& folderRelative)
    {
        makeFile(folderRelative + u"/nwn2main.exe"_s, "MZ");
        makeDir(folderRelative + u"/Data"_s);
        return path(folderRelative);
    }
    void clearHome()
    {
        QDir(root() + u"Home"_s).removeRecursively();
        QDir(root() + u"Disk"_s).removeRecursively();
        QDir().mkpath(root() + u"Home"_s);
    }
};

TEST_F(SteamLibrariesTest, EachRootIsFoundOnceThroughItsLinks)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        QStringList roots; ///< relative to the root
        bool flatpak;
    };
    const Case cases[] = {
        {"Valve's installer with both links",
         [&] {
             library(kValve);
             link(path(kValve), u"Home/.steam/steam"_s);
             link(path(kValve), u"Home/.steam/root"_s);
         },
         {kValve}, false},
        {"Debian's package, reached only through its links",
         [&] {
             library(kDebian);
             link(path(kDebian), u"Home/.steam/steam"_s);
             link(path(kDebian), u"Home/.steam/root"_s);
         },
         {kDebian}, false},
        {"the Flatpak, whose own links name the sandbox's home",
         [&] {
             library(kFlatpak);
             link(root() + u"Home/.local/share/Steam"_s, u"Home/.var/app/com.valvesoftware.Steam/.steam/steam"_s);
         },
         {kFlatpak}, true},
        {"a folder without steamapps is no root", [&] { makeDir(kValve); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearHome();
        c.make();
        const QList<SteamLibraries::Root> roots = SteamLibraries::roots();
        QStringList paths;
        for (const SteamLibraries::Root& found : roots) {
            paths.append(found.path);
            EXPECT_EQ(found.flatpak, c.flatpak);
        }
        QStringList expected;
        for (const QString& relative : c.roots)
            expected.append(path(relative));
        EXPECT_EQ(paths, expected);
    }
}

TEST_F(SteamLibrariesTest, TheGameIsFoundInEverySteamAndLibrary)
{
    struct Case {
        const char* what;
        QString game;
        std::function<void()> make;
        QString folder; ///< relative to the root
        Kind kind;
    };
    const QString disk = u"Disk/SteamLibrary"_s;
    const Case cases[] = {
        {"Enhanced Edition of Debian's Steam", u"NWN1"_s,
         [&] {
             library(kDebian);
             link(path(kDebian), u"Home/.steam/steam"_s);
             manifest(kDebian, u"704450"_s, u"Neverwinter Nights"_s);
             enhancedEdition(kDebian + u"/steamapps/common/Neverwinter Nights"_s);
         },
         kDebian + u"/steamapps/common/Neverwinter Nights"_s, Kind::Enhanced},
        {"Enhanced Edition of the Flatpak, without its manifest", u"NWN1"_s,
         [&] {
             library(kFlatpak);
             enhancedEdition(kFlatpak + u"/steamapps/common/Neverwinter Nights"_s);
         },
         kFlatpak + u"/steamapps/common/Neverwinter Nights"_s, Kind::Enhanced},
        {"second library of the new list, folder named by its manifest", u"NWN1"_s,
         [&] {
             library(kValve);
             library(disk);
             newList(kValve, {path(kValve), path(disk)});
             manifest(disk, u"704450"_s, u"NWN EE"_s);
             enhancedEdition(disk + u"/steamapps/common/NWN EE"_s);
         },
         disk + u"/steamapps/common/NWN EE"_s, Kind::Enhanced},
        {"second library of the old list, the first release's manifest", u"NWN2"_s,
         [&] {
             library(kDebian);
             link(path(kDebian), u"Home/.steam/root"_s);
             library(disk);
             oldList(kDebian, {path(disk)});
             manifest(disk, u"2760"_s, u"NWN2 Complete"_s);
             secondGame(disk + u"/steamapps/common/NWN2 Complete"_s);
         },
         disk + u"/steamapps/common/NWN2 Complete"_s, Kind::Wine},
        {"library listed by the Flatpak in the config folder", u"NWN2"_s,
         [&] {
             library(kFlatpak);
             library(disk);
             writeFile(kFlatpak + u"/config/libraryfolders.vdf"_s,
                       (u"\"libraryfolders\" { \"0\" { \"path\" \""_s + root() +
                        u"Home/.local/share/Steam\" } \"1\" { \"path\" \""_s + path(disk) + u"\" } }"_s)
                           .toUtf8());
             secondGame(disk + u"/steamapps/common/Neverwinter Nights 2"_s);
         },
         disk + u"/steamapps/common/Neverwinter Nights 2"_s, Kind::Wine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearHome();
        c.make();
        const GameInstallLayout layout = GameInstallLayout::detect(c.game);
        EXPECT_EQ(layout.kind(), c.kind);
        EXPECT_EQ(QFileInfo(layout.folder().path()).canonicalFilePath(), path(c.folder));
        EXPECT_TRUE(c.game == u"NWN1"_s ? NeverwinterFunctions::GetNWN1Installed()
                                        : NeverwinterFunctions::GetNWN2Installed());
    }
}

TEST_F(SteamLibrariesTest, ManifestsNameOnlyAPlainFolderOfTheirApp)
{
    struct Case {
        const char* what;
        QByteArray text;
        QString installDir;
    };
    const Case cases[] = {
        {"the app's own", "\"AppState\" { \"appid\" \"704450\" \"installdir\" \"Neverwinter Nights\" }",
         u"Neverwinter Nights"_s},
        {"no id given", "\"AppState\" { \"installdir\" \"NWN\" }", u"NWN"_s},
        {"another app", "\"AppState\" { \"appid\" \"2760\" \"installdir\" \"NWN\" }", QString()},
        {"a way out of common", "\"AppState\" { \"appid\" \"704450\" \"installdir\" \"..\" }", QString()},
        {"a path", "\"AppState\" { \"appid\" \"704450\" \"installdir\" \"../../../etc\" }", QString()},
        {"no installdir", "\"AppState\" { \"appid\" \"704450\" }", QString()},
        {"damaged", "\"AppState\" { \"appid\" \"704450\" \"installdir\" \"NWN", QString()},
        {"not a manifest", "\"libraryfolders\" { \"installdir\" \"NWN\" }", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = writeFile(u"appmanifest_704450.acf"_s, c.text);
        EXPECT_EQ(SteamLibraries::installDirOf(file, u"704450"_s), c.installDir);
    }
    EXPECT_EQ(SteamLibraries::installDirOf(root() + u"missing.acf"_s, u"704450"_s), QString());
}

TEST_F(SteamLibrariesTest, APlaceReachedSeveralWaysIsListedOnce)
{
    library(kValve);
    link(path(kValve), u"Home/.steam/steam"_s);
    link(path(kValve), u"Home/.steam/root"_s);
    // The list names the root itself, also through a link, and a missing disk.
    newList(kValve, {path(kValve), root() + u"Home/.steam/steam"_s, root() + u"Disk/Unplugged"_s});
    manifest(kValve, u"704450"_s, u"Neverwinter Nights"_s);
    const QString ee = enhancedEdition(kValve + u"/steamapps/common/Neverwinter Nights"_s);

    const QList<SteamLibraries::Root> roots = SteamLibraries::roots();
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(SteamLibraries::libraries(roots.first()), QStringList{path(kValve)});
    const QStringList places = GameInstallLayout::usualPlaces(u"NWN1"_s);
    qsizetype steamPlaces = 0;
    for (const QString& place : places)
        steamPlaces += QFileInfo(place).canonicalFilePath() == ee ? 1 : 0;
    EXPECT_EQ(steamPlaces, 1) << places.join(u'\n').toStdString();
    // Valve's place keeps its rank among the usual places, GOG's stays last.
    EXPECT_EQ(places.indexOf(root() + kValve + u"/steamapps/common/Neverwinter Nights/"_s), 3);
    EXPECT_EQ(places.last(), root() + u"Home/GOG Games/Neverwinter Nights Enhanced Edition/game/"_s);
}

TEST_F(SteamLibrariesTest, AGameIsSteamsByItsManifestOrProtonPrefix)
{
    const QString disk = u"Disk/SteamLibrary"_s;
    library(kValve);
    library(kFlatpak);
    library(disk);
    newList(kFlatpak, {path(disk)});
    const QString managed = secondGame(disk + u"/steamapps/common/NWN2"_s);
    const QString byPrefix = secondGame(kValve + u"/steamapps/common/Neverwinter Nights 2"_s);
    const QString loose = secondGame(u"Home/Games/Neverwinter Nights 2"_s);
    const QString unnamed = secondGame(disk + u"/steamapps/common/Other"_s);
    manifest(disk, u"2738630"_s, u"NWN2"_s);
    makeDir(kValve + u"/steamapps/compatdata/2760/pfx"_s);

    const std::optional<SteamLibraries::App> flatpak = SteamLibraries::appOf(u"NWN2"_s, FolderItem(managed));
    ASSERT_TRUE(flatpak.has_value());
    EXPECT_EQ(flatpak->appId, u"2738630"_s);
    EXPECT_EQ(flatpak->library, path(disk));
    EXPECT_TRUE(flatpak->flatpak); // only the Flatpak's Steam lists that disk

    const std::optional<SteamLibraries::App> native = SteamLibraries::appOf(u"NWN2"_s, FolderItem(byPrefix));
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(native->appId, u"2760"_s);
    EXPECT_FALSE(native->flatpak);

    EXPECT_FALSE(SteamLibraries::appOf(u"NWN2"_s, FolderItem(loose)).has_value());
    EXPECT_FALSE(SteamLibraries::appOf(u"NWN2"_s, FolderItem(unnamed)).has_value());
    EXPECT_FALSE(SteamLibraries::appOf(u"NWN1"_s, FolderItem(managed)).has_value());
}

} // namespace
} // namespace wg
