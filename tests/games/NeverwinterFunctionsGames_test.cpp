// Game installations on fake trees: application folders, executables, data
// folders, expansions, versions, player/override/module folders, talk tables.
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

// Holds both version keys with different values. The first game's version is read from
// CFBundleVersion, so 1.69 is expected, and 9.9, though it comes first, must not be returned.
const QByteArray kPlist1 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>CFBundleShortVersionString</key>\n\t<string>9.9</string>\n"
                           "\t<key>CFBundleVersion</key>\n\t<string>1.69</string>\n</dict>\n</plist>\n";
// The other way round: the second game's version comes from CFBundleShortVersionString, so
// 1.23.1765 is expected and not 1765. It has no line breaks or XML header, so the reader cannot
// depend on them.
const QByteArray kPlist2 = "<plist><dict><key>CFBundleVersion</key><string>1765</string>"
                           "<key>CFBundleShortVersionString</key><string>1.23.1765</string></dict></plist>";

// Stages the games as application bundles. The files hold placeholder bytes except for Info.plist,
// because the getters under test only ask whether the others exist. A base passed in must end in
// "/", since names are appended to it.
class GameInstallTest : public GameTreeTest {
protected:
    // A complete first-game install in the Applications folder.
    void installNWN1(const QString& base = u"Applications/Neverwinter Nights/"_s)
    {
        makeFile(base + u"Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"_s);
        makeFile(base + u"Neverwinter Nights.app/Contents/Info.plist"_s, kPlist1);
    }
    // Unlike the first game, this one needs "Data/Data" to count as installed.
    void installNWN2(const QString& base = u"Applications/Neverwinter Nights 2/"_s)
    {
        makeFile(base + u"Neverwinter Nights 2.app/Contents/MacOS/Neverwinter Nights 2"_s);
        makeFile(base + u"Neverwinter Nights 2.app/Contents/Info.plist"_s, kPlist2);
        makeDir(base + u"Data/Data"_s);
    }
};

TEST_F(GameInstallTest, NoSettingAndNoGame)
{
    EXPECT_TRUE(NF::GetNWN1AppFolder().isNull());
    // The path texts name the first usual Linux place.
    EXPECT_EQ(NF::GetNWN1AppFolderStr(), root() + u"Home/nwn/"_s);
    // The program's own folder counts only when it holds the second game.
    EXPECT_TRUE(NF::GetNWN2AppFolder().isNull());
    // The text getter names a place even while the folder getter above returns null.
    EXPECT_EQ(NF::GetNWN2AppFolderStr(), root() + u"Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"_s);
    makeFile(u"Application/nwn2main.exe"_s);
    EXPECT_EQ(NF::GetNWN2AppFolder().path(), appFolder());
    // "nwn2main.exe" is enough here, with no data folder beside it.
    EXPECT_TRUE(NF::GetNWN2Installed());
    // Takes the game away again, so that the checks below see an empty tree. They would otherwise
    // find the program's own folder.
    QFile::remove(path(u"Application/nwn2main.exe"_s));
    EXPECT_TRUE(NF::GetNWN1Executable().isNull());
    EXPECT_TRUE(NF::GetNWN2Executable().isNull());
    EXPECT_FALSE(NF::GetNWN1Installed());
    EXPECT_FALSE(NF::GetNWN2Installed());
    EXPECT_TRUE(NF::GetNWN2DataFolder().isNull());
    EXPECT_EQ(NF::GetNWN1Version(), QString());
    EXPECT_EQ(NF::GetNWN2Version(), QString());
}

TEST_F(GameInstallTest, CompleteInstallsUnderApplications)
{
    installNWN1();
    installNWN2();
    EXPECT_EQ(NF::GetNWN1AppFolder().path(), path(u"Applications/Neverwinter Nights"_s));
    // For a folder that was found the text has no closing slash, unlike the default text.
    EXPECT_EQ(NF::GetNWN2AppFolderStr(), path(u"Applications/Neverwinter Nights 2"_s));
    EXPECT_EQ(NF::GetNWN1Executable().path(),
              path(u"Applications/Neverwinter Nights/Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"_s));
    EXPECT_EQ(NF::GetNWN2Executable().path(), path(u"Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/"
                                                   u"Contents/MacOS/Neverwinter Nights 2"_s));
    EXPECT_EQ(NF::GetNWN2DataFolder().path(), path(u"Applications/Neverwinter Nights 2/Data/Data"_s));
    EXPECT_TRUE(NF::GetNWN1Installed());
    EXPECT_TRUE(NF::GetNWN2Installed());
    EXPECT_EQ(NF::GetNWN1Version(), u"1.69"_s);
    EXPECT_EQ(NF::GetNWN2Version(), u"1.23.1765"_s);
}

TEST_F(GameInstallTest, NamesInAnotherLetterCaseAreFound)
{
    // Each part of the path below "Applications" differs in case from the usual name, so every
    // step of the look-up has to ignore case on a case-sensitive file system. The checks ask only
    // whether something was found, not how its path is spelled.
    makeFile(u"Applications/neverwinter nights/neverwinter nights.APP/contents/macos/NEVERWINTER NIGHTS"_s);
    makeFile(u"Applications/neverwinter nights/XP1.KEY"_s);
    EXPECT_FALSE(NF::GetNWN1Executable().isNull());
    EXPECT_TRUE(NF::GetNWN1InstalledSOU());
}

TEST_F(GameInstallTest, SettingNamingAMissingFolder)
{
    chooseGameFolder(u"NWN1"_s, root() + u"gone/"_s);
    chooseGameFolder(u"NWN2"_s, root() + u"gone2/"_s);
    // A chosen folder that does not exist is neither returned nor made.
    EXPECT_TRUE(NF::GetNWN1AppFolder().isNull());
    EXPECT_TRUE(NF::GetNWN2AppFolder().isNull());
    EXPECT_EQ(NF::GetNWN2AppFolderStr(), root() + u"Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"_s);
    EXPECT_FALSE(exists(u"gone"_s));

    installNWN1();
    installNWN2();
    // The settings still name the absent folders, yet the games under "Applications" are found. A
    // chosen folder that does exist gets no such fallback, even when it holds no game.
    EXPECT_EQ(NF::GetNWN1AppFolder().path(), path(u"Applications/Neverwinter Nights"_s));
    EXPECT_EQ(NF::GetNWN2AppFolder().path(), path(u"Applications/Neverwinter Nights 2"_s));
}

TEST_F(GameInstallTest, SettingWinsOverApplications)
{
    installNWN1();
    // Two complete installs, so that only the setting can decide between them.
    installNWN1(u"Games/NWN/"_s);
    chooseGameFolder(u"NWN1"_s, root() + u"Games/NWN/"_s);
    EXPECT_EQ(NF::GetNWN1AppFolder().path(), path(u"Games/NWN"_s));
}

TEST_F(GameInstallTest, SettingNamingAFile)
{
    const QString file = makeFile(u"Games/notafolder"_s);
    chooseGameFolder(u"NWN1"_s, file);
    // Only existence is tested, so the file itself is returned as the application folder. The
    // look-ups below it then find nothing and answer null, empty or false without raising.
    EXPECT_EQ(NF::GetNWN1AppFolder().path(), file);
    EXPECT_TRUE(NF::GetNWN1Executable().isNull());
    EXPECT_EQ(NF::GetNWN1Version(), QString());
    EXPECT_FALSE(NF::GetNWN1InstalledSOU());
}

TEST_F(GameInstallTest, BundleWithoutMacOSFolder)
{
    makeFile(u"Applications/Neverwinter Nights/Neverwinter Nights.app/Contents/Info.plist"_s, kPlist1);
    EXPECT_TRUE(NF::GetNWN1Executable().isNull());
    // The version depends only on Info.plist, so it is known even for a bundle whose program
    // cannot be found.
    EXPECT_EQ(NF::GetNWN1Version(), u"1.69"_s);
}

TEST_F(GameInstallTest, VersionFromInfoPlist)
{
    struct Case {
        const char* what;
        QByteArray plist;
        // Empty where no version can be read.
        QString version;
    };
    // The key must match exactly, while the case of the value's tag does not matter. Bytes are
    // read as Mac Roman, in which A5 is the bullet U+2022. The binary list contains the key as
    // plain bytes but has no tags, so it gives nothing. Its literal is split after \x0F because
    // the C and F that follow are hex digits and would be read as part of the escape.
    const Case cases[] = {
        {"xml", kPlist1, u"1.69"_s},
        {"no key", "<plist><dict><key>CFBundleName</key><string>NWN</string></dict></plist>", QString()},
        {"empty value", "<key>CFBundleVersion</key>\n<string></string>", QString()},
        {"key in another case", "<key>cfbundleversion</key><string>1.68</string>", QString()},
        {"value tag in capitals", "<key>CFBundleVersion</key><STRING>1.68</string>", u"1.68"_s},
        {"Mac Roman bytes", "<key>CFBundleVersion</key><string>1.69 \xA5 beta</string>", u"1.69 \u2022 beta"_s},
        {"binary",
         QByteArray("bplist00\xD1\x01\x02_\x10\x0F"
                    "CFBundleVersionT1.69\x08\x0B"),
         QString()},
        {"empty file", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is written again for each case, so the getter has to read it anew on every
        // call. No program is staged, as the version does not need one.
        makeFile(u"Applications/Neverwinter Nights/Neverwinter Nights.app/Contents/Info.plist"_s, c.plist);
        EXPECT_EQ(NF::GetNWN1Version(), c.version);
    }
}

TEST_F(GameInstallTest, SecondGameNeedsTheNestedDataFolder)
{
    makeFile(u"Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/Contents/MacOS/Neverwinter Nights 2"_s);
    // A plain "Data" is not enough in this layout. The program is found while the game still
    // counts as not installed, until "Data/Data" exists.
    makeDir(u"Applications/Neverwinter Nights 2/Data"_s);
    EXPECT_FALSE(NF::GetNWN2Executable().isNull());
    EXPECT_FALSE(NF::GetNWN2Installed());
    makeDir(u"Applications/Neverwinter Nights 2/Data/Data"_s);
    EXPECT_TRUE(NF::GetNWN2Installed());
}

TEST_F(GameInstallTest, ExpansionMarkers)
{
    installNWN1();
    installNWN2();
    EXPECT_FALSE(NF::GetNWN1InstalledSOU());
    // Also covers the case with neither marker present.
    EXPECT_FALSE(NF::GetNWN2AllExpansions());
    // A folder named like the marker counts: presence is all that is tested.
    makeDir(u"Applications/Neverwinter Nights/xp1.key"_s);
    EXPECT_TRUE(NF::GetNWN1InstalledSOU());
    EXPECT_FALSE(NF::GetNWN1InstalledHOTU());
    // One of the two markers is not enough; "xp2.key" has to be there as well.
    EXPECT_FALSE(NF::GetNWN1AllExpansions());
    makeFile(u"Applications/Neverwinter Nights/xp2.key"_s);
    EXPECT_TRUE(NF::GetNWN1AllExpansions());

    // The second expansion is staged without the first, to show that each marker is judged by
    // itself: 2DA_X2.zip answers for SOZ and 2DA_X1.zip for MOTB.
    makeFile(u"Applications/Neverwinter Nights 2/Data/Data/2DA_X2.zip"_s);
    EXPECT_TRUE(NF::GetNWN2InstalledSOZ());
    EXPECT_FALSE(NF::GetNWN2InstalledMOTB());
    EXPECT_FALSE(NF::GetNWN2AllExpansions());
    makeFile(u"Applications/Neverwinter Nights 2/Data/Data/2DA_X1.zip"_s);
    EXPECT_TRUE(NF::GetNWN2AllExpansions());
    // Markers in the wrong folder do not count.
    makeFile(u"Applications/Neverwinter Nights 2/2DA_X1.zip"_s);
    // Leaves only the copy in the application folder, so a true answer could come from nowhere
    // else.
    QFile::remove(path(u"Applications/Neverwinter Nights 2/Data/Data/2DA_X1.zip"_s));
    EXPECT_FALSE(NF::GetNWN2InstalledMOTB());
}

// The selection is kept for the whole process and not in a tree. The first check relies on no
// earlier test having left another game selected, and the last step puts "NWN2" back for those
// that follow.
TEST(SelectedGame, SetAndGet)
{
    EXPECT_EQ(NF::GetSelectedNWNGameVersion(), u"NWN2"_s);
    // Lower case is accepted and comes back in capitals.
    NF::SetSelectedNWNGameVersion(u"nwn1"_s);
    EXPECT_EQ(NF::GetSelectedNWNGameVersion(), u"NWN1"_s);
    // An unknown name is ignored, and the earlier selection stays.
    NF::SetSelectedNWNGameVersion(u"NWN3"_s);
    EXPECT_EQ(NF::GetSelectedNWNGameVersion(), u"NWN1"_s);
    NF::SetSelectedNWNGameVersion(u"NWN2"_s);
    EXPECT_EQ(NF::GetSelectedNWNGameVersion(), u"NWN2"_s);
}

// ---- Player, override, module folders and talk tables ----------------------------------

class GameDataFoldersTest : public GameInstallTest {};

TEST_F(GameDataFoldersTest, OverrideAndManagedOfTheSecondGame)
{
    // Once this folder exists it is the player folder, and a null base below means that folder.
    makeDir(u"Documents/Neverwinter Nights 2"_s);
    // With false the path is worked out but nothing is made, so a caller has to ask Exists()
    // before using the folder.
    const FolderItem missing = NF::GetNWN2OverrideFolder(FolderItem(), false);
    EXPECT_EQ(missing.path(), path(u"Documents/Neverwinter Nights 2/Override"_s));
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(NF::GetNWN2ManagedFolder(FolderItem(), false).Exists());
    EXPECT_FALSE(exists(u"Documents/Neverwinter Nights 2/Override"_s));

    // With true both levels are made in one call, "Override" first and then "_Managed" inside it.
    // The first game's getter does not do this.
    const FolderItem managed = NF::GetNWN2ManagedFolder(FolderItem(), true);
    EXPECT_EQ(managed.path(), path(u"Documents/Neverwinter Nights 2/Override/_Managed"_s));
    EXPECT_TRUE(managed.Directory());

    // A given folder wins over the player folder; an existing "override" is found in any case.
    makeDir(u"Elsewhere/override"_s);
    const FolderItem given(path(u"Elsewhere"_s));
    EXPECT_EQ(NF::GetNWN2OverrideFolder(given, true).path(), path(u"Elsewhere/override"_s));
    EXPECT_FALSE(exists(u"Elsewhere/Override"_s) && !exists(u"Elsewhere/override"_s));
}

TEST_F(GameDataFoldersTest, OverrideAndManagedOfTheFirstGame)
{
    // Without an installation there is no base folder, so the answer is null and not a path that
    // does not exist.
    EXPECT_TRUE(NF::GetNWN1OverrideFolder().isNull());
    EXPECT_TRUE(NF::GetNWN1ManagedFolder(true).isNull());

    installNWN1();
    const FolderItem overrideFolder = NF::GetNWN1OverrideFolder();
    // For this layout the first game's override folder lies in the application folder, not in
    // Documents.
    EXPECT_EQ(overrideFolder.path(), path(u"Applications/Neverwinter Nights/Override"_s));
    EXPECT_FALSE(overrideFolder.Exists());
    // "_Managed" is made only inside an existing "Override", never both.
    EXPECT_FALSE(NF::GetNWN1ManagedFolder(true).Exists());
    EXPECT_FALSE(exists(u"Applications/Neverwinter Nights/Override"_s));

    makeDir(u"Applications/Neverwinter Nights/Override"_s);
    // Even with "Override" in place, false only looks. The next call makes the folder.
    EXPECT_FALSE(NF::GetNWN1ManagedFolder(false).Exists());
    EXPECT_TRUE(NF::GetNWN1ManagedFolder(true).Directory());
}

TEST_F(GameDataFoldersTest, OverrideWhereTheBaseIsAFile)
{
    // No folder can be made below a file. Even with true, the getters return an item that does not
    // exist and do not raise.
    const FolderItem file(makeFile(u"player-is-a-file"_s));
    EXPECT_FALSE(NF::GetNWN2OverrideFolder(file, true).Exists());
    EXPECT_FALSE(NF::GetNWN2ManagedFolder(file, true).Exists());
}

TEST_F(GameDataFoldersTest, PlayerFolderFallsBackToTheSetting)
{
    // No "Neverwinter Nights 2" in Documents: the setting's folder is used.
    makeDir(u"Players/Mine"_s);
    prefs().KestinSetFolderNeverwinterUser(root() + u"Players/Mine/"_s);
    // The folder from the setting is the player folder itself; no "Neverwinter Nights 2" is added
    // to it.
    EXPECT_EQ(NF::GetNWN2PlayerFolder().path(), path(u"Players/Mine"_s));
    EXPECT_EQ(NF::GetNWN2PlayerFolderStr(), path(u"Players/Mine"_s));

    // An empty setting is the program's own folder.
    prefs().KestinSetFolderNeverwinterUser(QString());
    // The module and override folders below follow from this: both are then looked for beside the
    // application.
    EXPECT_EQ(NF::GetNWN2DefaultPlayerFolder().path(), appFolder());
    makeDir(u"Application/Modules"_s);
    EXPECT_EQ(NF::GetNWN2ModuleFolder().path(), path(u"Application/Modules"_s));
    EXPECT_EQ(NF::GetNWN2OverrideFolder(FolderItem(), false).path(), path(u"Application/Override"_s));

    // A setting naming a missing folder: no player folder, nothing to resolve.
    prefs().KestinSetFolderNeverwinterUser(root() + u"Players/Gone/"_s);
    EXPECT_TRUE(NF::GetNWN2PlayerFolder().isNull());
    EXPECT_EQ(NF::GetNWN2PlayerFolderStr(), QString());
    // Even with true nothing is made, because there is no base to make it in.
    EXPECT_TRUE(NF::GetNWN2OverrideFolder(FolderItem(), true).isNull());
    EXPECT_FALSE(exists(u"Players/Gone"_s));
}

TEST_F(GameDataFoldersTest, MissingDocumentsFolderGivesNoPlayerFolder)
{
    // Documents is a file here; no folder may be created in its place.
    QDir(root()).rmdir(u"Documents"_s);
    // With Documents a file, the empty setting no longer leads to the program's own folder as in
    // the test above. The player folder is null, and so are the folders that depend on it.
    makeFile(u"Documents"_s);
    prefs().KestinSetFolderNeverwinterUser(QString());
    EXPECT_TRUE(NF::GetNWN2PlayerFolder().isNull());
    EXPECT_TRUE(NF::GetNWN2OverrideFolder(FolderItem(), true).isNull());
    EXPECT_TRUE(NF::GetNWN2ModuleFolder().isNull());
    EXPECT_TRUE(QFileInfo(path(u"Documents"_s)).isFile());
}

TEST_F(GameDataFoldersTest, ModuleFolders)
{
    makeDir(u"Documents/Neverwinter Nights 2/Data/Modules"_s);
    // "Data/Modules" is used only while the player folder has no module folder directly inside it.
    EXPECT_EQ(NF::GetNWN2ModuleFolder().path(), path(u"Documents/Neverwinter Nights 2/Data/Modules"_s));
    makeDir(u"Documents/Neverwinter Nights 2/modules"_s);
    // Now both exist and the direct one wins, found in spite of its lower-case name.
    EXPECT_EQ(NF::GetNWN2ModuleFolder().path(), path(u"Documents/Neverwinter Nights 2/modules"_s));

    installNWN1();
    // The first game's module folder is never made or guessed: null until it exists.
    EXPECT_TRUE(NF::GetNWN1ModuleFolder().isNull());
    makeDir(u"Applications/Neverwinter Nights/Modules"_s);
    EXPECT_EQ(NF::GetNWN1ModuleFolder().path(), path(u"Applications/Neverwinter Nights/Modules"_s));
}

// Builds the start of a talk table: type, version, then the language as four bytes, lowest first.
// Language 131 becomes 83 00 00 00. Callers pass four characters each for type and version, which
// puts the language at byte 8 and makes 20 bytes in all.
QByteArray tlkHeader(const QByteArray& type, const QByteArray& version, qint32 language)
{
    QByteArray bytes = type + version;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((static_cast<quint32>(language) >> (8 * i)) & 0xFF));
    return bytes + QByteArray(8, '\0');
}

TEST_F(GameDataFoldersTest, LanguageFromTalkTableHeader)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        // -1 stands for a file that gives no language.
        qint32 id;
        // Empty both for an unreadable table and for an id that has no name.
        QString name;
    };
    // Type and version must match, but in any letter case. Id 6 is read correctly and only lacks a
    // name, so the number and the name are checked apart. The cut row has 10 bytes, two of the
    // four that hold the language. Its length is given explicitly, because the text would
    // otherwise end at its zero byte.
    const Case cases[] = {
        {"German", tlkHeader("TLK ", "V3.0", 2), 2, u"German"_s},
        {"English", tlkHeader("TLK ", "V3.0", 0), 0, u"English"_s},
        {"Japanese", tlkHeader("TLK ", "V3.0", 131), 131, u"Japanese"_s},
        {"lower-case header", tlkHeader("tlk ", "v3.0", 1), 1, u"French"_s},
        {"unlisted id", tlkHeader("TLK ", "V3.0", 6), 6, QString()},
        {"another version", tlkHeader("TLK ", "V4.0", 2), -1, QString()},
        {"another type", tlkHeader("ERF ", "V3.0", 2), -1, QString()},
        {"7 bytes", QByteArray("TLK V3."), -1, QString()},
        {"cut inside the language", QByteArray("TLK V3.0\x02\x00", 10), -1, QString()},
        {"empty", QByteArray(), -1, QString()},
    };
    installNWN1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = makeFile(u"Applications/Neverwinter Nights/Dialog.TLK"_s, c.bytes);
        // The number is read from the file directly, the name through the installed game, which
        // must find "Dialog.TLK" despite its capitals.
        EXPECT_EQ(NF::ReadLanguageIntFromTlkFile(FolderItem(file)), c.id);
        EXPECT_EQ(NF::GetNWN1Language(), c.name);
    }
    // A null item, a path with nothing there and a folder answer -1 like an unreadable file.
    EXPECT_EQ(NF::ReadLanguageIntFromTlkFile(FolderItem()), -1);
    EXPECT_EQ(NF::ReadLanguageIntFromTlkFile(FolderItem(path(u"nothing.tlk"_s))), -1);
    EXPECT_EQ(NF::ReadLanguageIntFromTlkFile(FolderItem(makeDir(u"folder.tlk"_s))), -1);
}

TEST_F(GameDataFoldersTest, SecondGameTalkTable)
{
    // Only the first game: the setting's file, when it exists, names the language.
    installNWN1();
    // Names a folder that does not exist, so the second game is not found and only the talk table
    // setting can answer.
    chooseGameFolder(u"NWN2"_s, root() + u"nowhere/"_s);
    prefs().KestinSetPathDialogTLK(root() + u"tables/none.tlk"_s);
    // The setting names a file that is not there, and the first game's installation is not used in
    // its place.
    EXPECT_TRUE(NF::GetNWN2TlkFile().isNull());
    EXPECT_EQ(NF::GetNWN2Language(), QString());
    // Language 3 here and 4 in the game's own tables below, so the name returned tells which file
    // was read.
    const QString setting = makeFile(u"tables/own.tlk"_s, tlkHeader("TLK ", "V3.0", 3));
    prefs().KestinSetPathDialogTLK(setting);
    EXPECT_EQ(NF::GetNWN2TlkFile().path(), setting);
    EXPECT_EQ(NF::GetNWN2Language(), u"Italian"_s);

    // "dialog.tlk" directly in the application folder is not the game's table.
    installNWN2();
    // An empty folder text counts as no choice although its box is ticked, so the game under
    // "Applications" is found.
    chooseGameFolder(u"NWN2"_s, QString());
    makeFile(u"Applications/Neverwinter Nights 2/dialog.tlk"_s, tlkHeader("TLK ", "V3.0", 4));
    EXPECT_EQ(NF::GetNWN2TlkFile().path(), setting);
    const QString inData =
        makeFile(u"Applications/Neverwinter Nights 2/Data/Dialog.TLK"_s, tlkHeader("TLK ", "V3.0", 4));
    // The game's own table in "Data" wins over the setting, which still names an existing file.
    EXPECT_EQ(NF::GetNWN2TlkFile().path(), inData);
    EXPECT_EQ(NF::GetNWN2Language(), u"Spanish"_s);
}

} // namespace
} // namespace wg
