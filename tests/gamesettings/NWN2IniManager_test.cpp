// The game ini merge: routing, the store, token expansion, the two-phase save
// against fixture player, application and extender folders, and the default
// player folder with its two ini files.
#include "gamesettings/NWN2IniManager.h"

#include "formats/INI.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "support/FakePrivilegedRunner.h"
#include "support/TempRoot.h"
#include "TestPaths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <unistd.h>

namespace wg {
namespace {

// Takes bare line feeds only: a text that already holds "\r\n" would come out as "\r\r\n". The
// expected files below are written with \n and passed through here because the merge writes CRLF.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// Gives each test four empty folders under its own root, plus helpers that take paths relative to
// that root. The helpers join by plain concatenation, so root() has to end in a slash.
class NWN2IniManagerTest : public TempRootTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the folders below are made under root().
        TempRootTest::SetUp();
        for (const char* folder : {"player", "app", "nwnx", "sets"})
            QDir().mkpath(root() + QString::fromLatin1(folder));
    }

    [[nodiscard]] FolderItem folder(const QString& name) const { return FolderItem(root() + name); }
    // A manager with the three folders set, as the game start sets them.
    void setFolders(NWN2IniManager& m) const
    {
        // The three folders are independent: each serves its own group of ini names, and a test
        // may leave one unset to see that group passed over.
        m.SetPlayerFolder(folder(QStringLiteral("player")));
        m.SetAppFolder(folder(QStringLiteral("app")));
        m.SetNWNxFolder(folder(QStringLiteral("nwnx")));
    }
    FolderItem set(const QString& name, const QByteArray& text)
    {
        // The text keeps its bare line feeds, so sets are read with LF while the target files
        // mostly use CRLF.
        return FolderItem(writeFile(QStringLiteral("sets/") + name, text));
    }
    [[nodiscard]] QByteArray file(const QString& relative) const { return readFile(root() + relative); }
    [[nodiscard]] bool exists(const QString& relative) const { return QFileInfo::exists(root() + relative); }
    // Writes a target file and dates it an hour back, so a rewrite shows in its time stamp.
    void target(const QString& relative, const QByteArray& bytes)
    {
        const QString path = writeFile(relative, bytes);
        QFile f(path);
        // setFileTime() needs an open file. A failed ASSERT here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    [[nodiscard]] QDateTime stamp(const QString& relative) const
    {
        // A fresh QFileInfo for each call, so no cached time from before a save can be returned.
        return QFileInfo(root() + relative).lastModified();
    }
    // Every file under the root with its bytes.
    [[nodiscard]] QMap<QString, QByteArray> snapshot() const
    {
        // QMap sorts by key. Tests can therefore compare keys() with a fixed list, although the
        // directory iterator promises no order.
        QMap<QString, QByteArray> files;
        QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            files.insert(f.mid(root().size()), readFile(f));
        }
        return files;
    }
};

TEST(NWN2IniManagerRouting, SectionsReachTheirFiles)
{
    // Three results are possible. A known section gives its ini file, whatever its case;
    // InstalledPlugins and the nameless section give an empty text; any other name comes back
    // unchanged. That last rule lets a section called "nwnx.ini" address that file directly. The
    // whole name must match: "Game Options " with its trailing space is not recognised and comes
    // back as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"Game Options", "nwn2player.ini"},   {"game options", "nwn2player.ini"},
        {"Control Options", "nwn2player.ini"}, {"Profile", "nwn2player.ini"},
        {"Server Options", "nwn2player.ini"},  {"Banned Ips", "nwn2player.ini"},
        {"BANNED PLAYERS", "nwn2player.ini"},  {"Favorites Page", "nwn2player.ini"},
        {"Character Mode Options", "nwn2player.ini"}, {"Strategy Mode Options", "nwn2player.ini"},
        {"Exploration Mode Options", "nwn2player.ini"}, {"Keymapping_1", "nwn2player.ini"},
        {"keymapping_3", "nwn2player.ini"},    {"History Page", "nwn2player.ini"},
        {"Autodownloader", "nwn2player.ini"},  {"Alias", "nwn2.ini"},
        {"UI Options", "nwn2.ini"},            {"Sound Options", "nwn2.ini"},
        {"display OPTIONS", "nwn2.ini"},       {"Video Options", "nwn2.ini"},
        {"Graphics Options", "nwn2.ini"},      {"Config", "nwn2.ini"},
        {"InstalledPlugins", ""},              {"installedplugins", ""},
        {"", ""},                              {"Main", "Main"},
        {"nwnx.ini", "nwnx.ini"},              {"NWN2.ini", "NWN2.ini"},
        {"Game Options ", "Game Options "},
    };
    for (const auto& [section, file] : cases) {
        SCOPED_TRACE(section);
        EXPECT_EQ(NWN2IniManager::GetFileForCategory(QString::fromLatin1(section)), QString::fromLatin1(file));
    }
}

TEST_F(NWN2IniManagerTest, TargetFilesLieInTheirFolders)
{
    // The upper-case file has to exist before the lookups: asking for "nwn2.ini" must then give
    // the spelling found on disk.
    writeFile(QStringLiteral("player/NWN2.INI"), "");
    NWN2IniManager m;
    setFolders(m);
    // With no file on disk the asked spelling is kept, as "NWN2Player.INI" shows. The name picks
    // the folder: the player folder, the extender folder, or the application folder for
    // nwnpatch.ini. "Main", the empty name and "other.ini" belong to none and give a null item,
    // whose path is empty.
    const std::pair<const char*, QString> cases[] = {
        {"nwn2.ini", root() + QStringLiteral("player/NWN2.INI")},
        {"nwn2player.ini", root() + QStringLiteral("player/nwn2player.ini")},
        {"NWN2Player.INI", root() + QStringLiteral("player/NWN2Player.INI")},
        {"nwnx.ini", root() + QStringLiteral("nwnx/nwnx.ini")},
        {"xp_sqlite.ini", root() + QStringLiteral("nwnx/xp_sqlite.ini")},
        {"auroraservernwscript.ini", root() + QStringLiteral("nwnx/auroraservernwscript.ini")},
        {"xp_pickpocket.ini", root() + QStringLiteral("nwnx/xp_pickpocket.ini")},
        {"nwnpatch.ini", root() + QStringLiteral("app/nwnpatch.ini")},
        {"Main", QString()},
        {"", QString()},
        {"other.ini", QString()},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m.getFolderItemForINIFile(QString::fromLatin1(name)).path(), path);
    }
    // With no folders set, each of the three groups gives a null item instead of a path relative
    // to the working folder.
    NWN2IniManager unset;
    EXPECT_TRUE(unset.getFolderItemForINIFile(QStringLiteral("nwn2.ini")).isNull());
    EXPECT_TRUE(unset.getFolderItemForINIFile(QStringLiteral("nwnx.ini")).isNull());
    EXPECT_TRUE(unset.getFolderItemForINIFile(QStringLiteral("nwnpatch.ini")).isNull());
}

TEST_F(NWN2IniManagerTest, StoreKeepsTheLastValue)
{
    NWN2IniManager m;
    // Reading from an empty store gives an empty text and must not create the store, which the
    // next line checks.
    EXPECT_EQ(m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("A"), QStringLiteral("k")), QString());
    EXPECT_FALSE(m.settings().has_value());
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    // File, section and key all differ in case from the line before, yet this overwrites the same
    // entry: the value goes from 1 to 2.
    m.Key(QStringLiteral("NWN2.INI"), QStringLiteral("a"), QStringLiteral("K"), QStringLiteral("2"));
    // The key is the text "3". It is there for the integer overload read below.
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("A"), QStringLiteral("3"), QStringLiteral("three"));
    EXPECT_EQ(m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("2"));
    // The integer overload looks up the key named "3". It does not count positions, as only two
    // keys are stored here.
    EXPECT_EQ(m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("A"), 3), QStringLiteral("three"));
    EXPECT_EQ(m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("B"), QStringLiteral("k")), QString());
    EXPECT_EQ(m.Key(QStringLiteral("other.ini"), QStringLiteral("A"), QStringLiteral("k")), QString());
    // Still one entry: "NWN2.INI" fell together with "nwn2.ini", and reading from "other.ini"
    // added nothing.
    EXPECT_EQ(m.settings()->size(), 1);
}

TEST_F(NWN2IniManagerTest, TokenBecomesThePlayerFolder)
{
    NWN2IniManager m;
    // A text without the token needs no player folder, so this works on a manager with nothing
    // set.
    EXPECT_EQ(m.ParseTokens(QStringLiteral("plain")), QStringLiteral("plain"));
    // With the token present and no player folder the call throws. An empty replacement would turn
    // the value into "/hak", a path at the root of the disk.
    EXPECT_THROW((void)m.ParseTokens(QStringLiteral("%CurrPlayerFolder%/hak")), RuntimeException);
    m.SetPlayerFolder(folder(QStringLiteral("player")));
    const QString p = root() + QStringLiteral("player");
    // Every occurrence is replaced, whatever its case. The inserted path has no trailing slash,
    // since the slash after the token supplies it.
    EXPECT_EQ(m.ParseTokens(QStringLiteral("%CurrPlayerFolder%/hak;%currplayerfolder%/override")),
              p + QStringLiteral("/hak;") + p + QStringLiteral("/override"));
}

TEST_F(NWN2IniManagerTest, MergeWritesOnlyWhatDiffersIntoEachFileOnce)
{
    // The blank line before each section is the layout the writer itself produces, so the
    // comparisons below can be byte for byte.
    const QByteArray nwn2 = crlf("\n[Display Options]\nFullScreen=1\nWidth=800\nHeight=600\n"
                                 "\n[Sound Options]\nVolume=7\n");
    const QByteArray player = crlf("\n[Game Options]\nClient Mode=2\nOther=x\n");
    target(QStringLiteral("player/nwn2.ini"), nwn2);
    target(QStringLiteral("player/nwn2player.ini"), player);
    target(QStringLiteral("app/nwnpatch.ini"), crlf("A=1\n\n[Patch]\nB=2\n"));

    NWN2IniManager m;
    setFolders(m);
    // One set that covers each route. The loose key, Main, InstalledPlugins and Mystery lead to no
    // file. "[nwn2.ini]" puts TopKey at the top of that file. "[display options]" must find the
    // target's section in spite of its case. Client Mode, FullScreen and the patch file's A equal
    // what the targets already hold.
    m.SetPlayerConfigFile(set(QStringLiteral("p.client.cfg"),
                              "Loose=1\n"
                              "[Main]\nPlayerFolder=C:\\NWN2Playing\n"
                              "[Game Options]\nClient Mode=2\nSpell Target Visuals=0\n"
                              "[display options]\nWidth=1024\nFullScreen=1\n"
                              "[nwn2.ini]\nTopKey=7\n"
                              "[InstalledPlugins]\nxp_mysql=1\n"
                              "[Mystery]\nM=1\n"
                              "[nwnpatch.ini]\nA=1\n"));
    // Overrides the player set's 0 for the same key; the graphics set then replaces this 2 with 3,
    // and only the 3 may reach the file.
    m.SetCameraConfigFile(set(QStringLiteral("c.camera.cfg"), "[Game Options]\nSpell Target Visuals=2\n"));
    m.SetGraphicsConfigFile(set(QStringLiteral("g.graphics.cfg"),
                                "[Game Options]\nSpell Target Visuals=3\n[Display Options]\nHeight=600\n"));
    m.ReadConfigFiles();
    // Has to follow ReadConfigFiles(), because the last value stored wins: the set's FullScreen=1
    // would otherwise replace this 0.
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("FullScreen"),
          QStringLiteral("0"));
    // Taken before the save. target() dated the file an hour back, so even a rewrite within the
    // same second would change the stamp.
    const QDateTime patchStamp = stamp(QStringLiteral("app/nwnpatch.ini"));
    m.SaveAll();

    // Keys routed to the top of a file stand there, outside any section.
    EXPECT_EQ(file(QStringLiteral("player/nwn2.ini")),
              crlf("TopKey=7\n\n[Display Options]\nFullScreen=0\nWidth=1024\nHeight=600\n\n[Sound Options]\nVolume=7\n"));
    // Client Mode already matched and stays in place, Other is named by no set and survives, and
    // the new key goes to the end of its section with the graphics set's value.
    EXPECT_EQ(file(QStringLiteral("player/nwn2player.ini")),
              crlf("\n[Game Options]\nClient Mode=2\nOther=x\nSpell Target Visuals=3\n"));
    // The backup replaces the extension, nwn2.ini to nwn2.bak, and holds the bytes from before the
    // merge.
    EXPECT_EQ(file(QStringLiteral("player/nwn2.bak")), nwn2);
    EXPECT_EQ(file(QStringLiteral("player/nwn2player.bak")), player);
    // The patch file's one value matched: neither written nor backed up.
    EXPECT_EQ(stamp(QStringLiteral("app/nwnpatch.ini")), patchStamp);
    EXPECT_FALSE(exists(QStringLiteral("app/nwnpatch.bak")));
    // Main, InstalledPlugins, the nameless and an unknown section reach no file.
    const QStringList everything = snapshot().keys();
    // The full list of files also catches stray ones, such as an ini named after Mystery or a
    // temporary file left by the save.
    EXPECT_EQ(everything, QStringList({QStringLiteral("app/nwnpatch.ini"), QStringLiteral("player/nwn2.bak"),
                                       QStringLiteral("player/nwn2.ini"), QStringLiteral("player/nwn2player.bak"),
                                       QStringLiteral("player/nwn2player.ini"), QStringLiteral("sets/c.camera.cfg"),
                                       QStringLiteral("sets/g.graphics.cfg"), QStringLiteral("sets/p.client.cfg")}));

    // The same merge again writes nothing: every file keeps its time stamp.
    target(QStringLiteral("player/nwn2.ini"), file(QStringLiteral("player/nwn2.ini")));
    target(QStringLiteral("player/nwn2player.ini"), file(QStringLiteral("player/nwn2player.ini")));
    // Includes the two .bak files, so the comparison after the second save also shows that the
    // merged text did not replace the first backups.
    const QMap<QString, QByteArray> before = snapshot();
    const QDateTime nwn2Stamp = stamp(QStringLiteral("player/nwn2.ini"));
    const QDateTime playerStamp = stamp(QStringLiteral("player/nwn2player.ini"));
    // A new manager starts with an empty store, so it can find out that nothing differs only by
    // reading the target files.
    NWN2IniManager again;
    setFolders(again);
    again.SetPlayerConfigFile(FolderItem(root() + QStringLiteral("sets/p.client.cfg")));
    again.SetCameraConfigFile(FolderItem(root() + QStringLiteral("sets/c.camera.cfg")));
    again.SetGraphicsConfigFile(FolderItem(root() + QStringLiteral("sets/g.graphics.cfg")));
    again.ReadConfigFiles();
    // Repeated because the set still says FullScreen=1. Without this line the second run would
    // differ from the file and write it.
    again.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("FullScreen"),
              QStringLiteral("0"));
    again.SaveAll();
    // Equal bytes alone would not rule out a rewrite with the same content; the stamps on the next
    // two lines do.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(stamp(QStringLiteral("player/nwn2.ini")), nwn2Stamp);
    EXPECT_EQ(stamp(QStringLiteral("player/nwn2player.ini")), playerStamp);
}

TEST_F(NWN2IniManagerTest, LaterSetsWinAndTheServerSetLast)
{
    NWN2IniManager m;
    setFolders(m);
    // The sets are assigned in the reverse of the order in which they apply. The result must come
    // from the reading order in ReadConfigFiles(), not from the order of these calls.
    m.SetServerConfigFile(set(QStringLiteral("s.server.cfg"), "[Server Options]\nK=server\n"));
    m.SetGraphicsConfigFile(set(QStringLiteral("g.graphics.cfg"), "[Server Options]\nK=graphics\n"));
    m.SetCameraConfigFile(set(QStringLiteral("c.camera.cfg"), "[Server Options]\nK=camera\nC=camera\n"));
    m.SetPlayerConfigFile(set(QStringLiteral("p.client.cfg"), "[Server Options]\nK=player\nC=player\nP=player\n"));
    m.ReadConfigFiles();
    // Each key is named by one set fewer, which exposes the layers: K is in all four and ends as
    // server, C is in player and camera and ends as camera, P is in player alone. That graphics
    // beats camera is shown by the merge test above, where 3 replaces 2.
    EXPECT_EQ(m.Key(QStringLiteral("nwn2player.ini"), QStringLiteral("Server Options"), QStringLiteral("K")),
              QStringLiteral("server"));
    EXPECT_EQ(m.Key(QStringLiteral("nwn2player.ini"), QStringLiteral("Server Options"), QStringLiteral("C")),
              QStringLiteral("camera"));
    EXPECT_EQ(m.Key(QStringLiteral("nwn2player.ini"), QStringLiteral("Server Options"), QStringLiteral("P")),
              QStringLiteral("player"));
}

TEST_F(NWN2IniManagerTest, CaseOnlyChangesAreWritten)
{
    // Names and values are compared by different rules. Section and key match without regard to
    // case and keep the target's spelling; the value is compared exactly, so "my server" and "My
    // Server" count as different and the file is written.
    target(QStringLiteral("player/nwn2player.ini"), crlf("\n[Server Options]\nServer Name=my server\n"));
    NWN2IniManager m;
    setFolders(m);
    m.SetPlayerConfigFile(set(QStringLiteral("p.client.cfg"), "[server options]\nserver name=My Server\n"));
    m.ReadConfigFiles();
    m.SaveAll();
    EXPECT_EQ(file(QStringLiteral("player/nwn2player.ini")), crlf("\n[Server Options]\nServer Name=My Server\n"));
}

TEST_F(NWN2IniManagerTest, BackupIsMadeOnceAndNeverForAnEmptyFile)
{
    // An empty file that does exist: the case where a target is found but there is nothing worth
    // backing up.
    target(QStringLiteral("player/nwn2.ini"), QByteArray());
    target(QStringLiteral("player/nwn2player.ini"), crlf("\n[Game Options]\nA=first\n"));
    for (const char* value : {"second", "third"}) {
        SCOPED_TRACE(value);
        // A new manager for each pass, so only the files on disk carry over. Whether a backup is
        // due must be decided from them.
        NWN2IniManager m;
        setFolders(m);
        m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("Width"),
              QString::fromLatin1(value));
        m.Key(QStringLiteral("nwn2player.ini"), QStringLiteral("Game Options"), QStringLiteral("A"),
              QString::fromLatin1(value));
        m.SaveAll();
        // Pass one backs up "first" and writes "second". Pass two writes "third" but leaves the
        // backup at "first": an existing .bak is not replaced, so the user's original text
        // survives repeated merges.
        EXPECT_EQ(file(QStringLiteral("player/nwn2player.bak")), crlf("\n[Game Options]\nA=first\n"));
        EXPECT_EQ(file(QStringLiteral("player/nwn2player.ini")),
                  crlf("\n[Game Options]\nA=" + QByteArray(value) + "\n"));
    }
    // The first merge found nwn2.ini empty and made no backup; the second backs up what the first wrote.
    EXPECT_EQ(file(QStringLiteral("player/nwn2.ini")), crlf("\n[Display Options]\nWidth=third\n"));
    // Pass one wrote Width=second into the empty file, and pass two found that text with no backup
    // beside it, so "second" is what was saved.
    EXPECT_EQ(file(QStringLiteral("player/nwn2.bak")), crlf("\n[Display Options]\nWidth=second\n"));
}

TEST_F(NWN2IniManagerTest, ANewTargetIsCreatedEvenWhenNothingIsWritten)
{
    NWN2IniManager m;
    setFolders(m);
    // The empty section name means the top of the file, before any section header.
    m.Key(QStringLiteral("nwnx.ini"), QString(), QStringLiteral("empty"), QString());
    m.Key(QStringLiteral("xp_mysql.ini"), QString(), QStringLiteral("server"), QStringLiteral("localhost"));
    m.SaveAll();
    // An empty value equals the absent key: the file is made, stays empty, gets no backup.
    EXPECT_EQ(file(QStringLiteral("nwnx/nwnx.ini")), QByteArray());
    // Top-level keys in a new file start on the first line, without the blank line that precedes a
    // section header.
    EXPECT_EQ(file(QStringLiteral("nwnx/xp_mysql.ini")), crlf("server=localhost\n"));
    // The target was created empty just before it was written, and an empty file gets no backup.
    EXPECT_FALSE(exists(QStringLiteral("nwnx/xp_mysql.bak")));
}

TEST_F(NWN2IniManagerTest, ExtenderSectionWithoutExtenderFolderWritesNothing)
{
    NWN2IniManager m;
    // Only the player folder is set. The nwnx folder exists on disk, but the manager does not know
    // of it.
    m.SetPlayerFolder(folder(QStringLiteral("player")));
    m.SetPlayerConfigFile(set(QStringLiteral("p.client.cfg"), "[nwnx.ini]\nlog_level=debug\n[Game Options]\nA=1\n"));
    m.ReadConfigFiles();
    m.SaveAll();
    // The nwnx.ini section has no target and is passed over without an error, while Game Options
    // from the same set is still written.
    EXPECT_EQ(snapshot().keys(), QStringList({QStringLiteral("player/nwn2player.ini"),
                                              QStringLiteral("sets/p.client.cfg")}));
}

TEST_F(NWN2IniManagerTest, TokenWithoutPlayerFolderStopsTheMergeBeforeAnyWrite)
{
    target(QStringLiteral("nwnx/nwnx.ini"), crlf("a=1\n"));
    NWN2IniManager m;
    // The player folder stays unset on purpose, so the token in the second value cannot be
    // expanded.
    m.SetNWNxFolder(folder(QStringLiteral("nwnx")));
    // This change is valid by itself and would be written if files were saved one after another.
    m.Key(QStringLiteral("nwnx.ini"), QString(), QStringLiteral("a"), QStringLiteral("2"));
    m.Key(QStringLiteral("xp_fix.ini"), QString(), QStringLiteral("path"), QStringLiteral("%CurrPlayerFolder%/x"));
    const QMap<QString, QByteArray> before = snapshot();
    // All values have to be expanded before the first file is touched. A save that expanded them
    // file by file could already have changed nwnx.ini to a=2 when xp_fix.ini throws.
    EXPECT_THROW(m.SaveAll(), RuntimeException);
    // Rules out a changed nwnx.ini, a backup of it and a newly created, still empty xp_fix.ini.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(NWN2IniManagerTest, TokensAreExpandedInTheWrittenValue)
{
    NWN2IniManager m;
    setFolders(m);
    m.SetPlayerConfigFile(
        set(QStringLiteral("p.client.cfg"), "[Game Options]\nPaths=%CurrPlayerFolder%/hak;%CurrPlayerFolder%/tlk\n"));
    m.ReadConfigFiles();
    m.SaveAll();
    // The file holds the path as UTF-8 bytes, so the expected text is built from the same
    // encoding. Both tokens in the one value must be replaced.
    const QByteArray p = (root() + QStringLiteral("player")).toUtf8();
    EXPECT_EQ(file(QStringLiteral("player/nwn2player.ini")),
              crlf("\n[Game Options]\nPaths=" + p + "/hak;" + p + "/tlk\n"));
}

TEST_F(NWN2IniManagerTest, OneFileOnDiskIsOneTargetWhateverTheCase)
{
    target(QStringLiteral("player/NWN2.INI"), crlf("\n[Display Options]\nWidth=1\n"));
    NWN2IniManager m;
    setFolders(m);
    // Two spellings of the name are used, neither the one on disk. Both keys must end in a single
    // write to NWN2.INI; handled as two targets, one write could undo the other or make a second
    // file.
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("Width"), QStringLiteral("2"));
    m.Key(QStringLiteral("NWN2.ini"), QStringLiteral("Display Options"), QStringLiteral("Height"), QStringLiteral("3"));
    m.SaveAll();
    // On a case-sensitive file system this shows that no lower-case twin was made.
    EXPECT_FALSE(exists(QStringLiteral("player/nwn2.ini")));
    EXPECT_EQ(file(QStringLiteral("player/NWN2.INI")), crlf("\n[Display Options]\nWidth=2\nHeight=3\n"));
    // The backup takes its base name from the file on disk, hence NWN2.bak and not nwn2.bak.
    EXPECT_EQ(file(QStringLiteral("player/NWN2.bak")), crlf("\n[Display Options]\nWidth=1\n"));
}

TEST_F(NWN2IniManagerTest, UnopenableSetsAndTargetsAreLeftAlone)
{
    // A folder with the name of a set: the path exists but cannot be opened as a file.
    QDir().mkpath(root() + QStringLiteral("sets/folder.client.cfg"));
    target(QStringLiteral("nwnx/nwnx.ini"), crlf("a=1\n"));
    NWN2IniManager m;
    m.SetPlayerFolder(folder(QStringLiteral("missing player")));
    m.SetNWNxFolder(folder(QStringLiteral("nwnx")));
    m.SetPlayerConfigFile(FolderItem(root() + QStringLiteral("sets/folder.client.cfg")));
    m.SetCameraConfigFile(FolderItem(root() + QStringLiteral("sets/absent.camera.cfg")));
    m.ReadConfigFiles();
    // Sets that cannot be read are passed over without an exception, and the store stays unset,
    // exactly as if no set had been given.
    EXPECT_FALSE(m.settings().has_value());

    // nwn2.ini's folder is missing, so it can be neither opened nor created; nwnx.ini is still written.
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("Width"), QStringLiteral("2"));
    m.Key(QStringLiteral("nwnx.ini"), QString(), QStringLiteral("a"), QStringLiteral("2"));
    m.SaveAll();
    // A save may create a missing ini file but not the folder it belongs in.
    EXPECT_FALSE(exists(QStringLiteral("missing player")));
    EXPECT_EQ(file(QStringLiteral("nwnx/nwnx.ini")), crlf("a=2\n"));
}

// A target the user may not replace goes through the privileged copy; the others are written as usual.
TEST_F(NWN2IniManagerTest, LockedTargetGoesThroughThePrivilegedCopy)
{
    const QString locked = writeFile(QStringLiteral("player/nwn2player.ini"), crlf("\n[Game Options]\nA=1\n"));
    // Permission bits do not stop root, so under root the file is made immutable with chattr; any
    // other user just drops the write permission.
    const auto setLocked = [&](bool on) {
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), locked});
        else
            QFile::setPermissions(locked, on ? QFile::ReadOwner : (QFile::ReadOwner | QFile::WriteOwner));
    };
    setLocked(true);
    // Unlocks on every way out, including a skip or a failed ASSERT. An immutable file cannot be
    // deleted, so the temporary root could not be cleared away.
    const auto unlock = qScopeGuard([&] { setLocked(false); });
    // Tests the lock itself, since chattr may be absent or refused by the file system. Append mode
    // opens for writing without truncating the file.
    if (QFileInfo(locked).isWritable() && QFile(locked).open(QIODevice::Append))
        GTEST_SKIP() << "the file system cannot lock a file";
    FakePrivilegedRunner runner;
    // Declared after the runner, so it is destroyed first and the service never outlives the
    // object it points to.
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);

    NWN2IniManager m;
    setFolders(m);
    m.Key(QStringLiteral("nwn2player.ini"), QStringLiteral("Game Options"), QStringLiteral("A"), QStringLiteral("2"));
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("Width"), QStringLiteral("9"));
    m.SaveAll();
    const QList<ProcessRequest> requests = runner.requests();
    // One request for two changed files: only the locked one takes the privileged way.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().program, SpecialFolders::ApplicationFolder() + QStringLiteral("Tools/ReplaceFile"));
    // The file to be replaced comes last among the arguments.
    EXPECT_EQ(requests.first().arguments.last(), locked);
    EXPECT_EQ(file(QStringLiteral("player/nwn2.ini")), crlf("\n[Display Options]\nWidth=9\n"));
}

// Real files as merge targets keep every key that the sets do not name.
TEST_F(NWN2IniManagerTest, RealTargetsKeepTheirOtherKeys)
{
    // The folder is fixed at build time through a macro. Where these files are absent the test is
    // skipped, not failed.
    const QString real = QStringLiteral(WG_REALDATA_DIR "/ini/");
    if (!QFileInfo::exists(real + QStringLiteral("nwn2player_server.ini")))
        GTEST_SKIP() << "no real ini files";
    struct Case {
        const char* source;
        QString target;
        QString section;  ///< as the set names it
        QString key;
    };
    // The first case names a normal section that is routed to its file. The other two name the
    // file itself, so their key belongs at the top, outside any section.
    const Case cases[] = {
        {"nwn2player_server.ini", QStringLiteral("player/nwn2player.ini"), QStringLiteral("Server Options"),
         QStringLiteral("Game Port")},
        {"nwnx4_current_nwnx.ini", QStringLiteral("nwnx/nwnx.ini"), QStringLiteral("nwnx.ini"),
         QStringLiteral("log_level")},
        {"nwnx4_2008_xp_sqlite.ini", QStringLiteral("nwnx/xp_sqlite.ini"), QStringLiteral("xp_sqlite.ini"),
         QStringLiteral("loglevel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Works on a copy in the root. The source stays untouched and is opened again below for
        // the comparison.
        writeFile(c.target, readFile(real + QString::fromLatin1(c.source)));
        NWN2IniManager m;
        setFolders(m);
        m.SetPlayerConfigFile(set(QStringLiteral("p.client.cfg"), "[" + c.section.toUtf8() + "]\n" +
                                                                   c.key.toUtf8() + "=merged\n"));
        m.ReadConfigFiles();
        m.SaveAll();

        INI before;
        ASSERT_TRUE(before.Open(FolderItem(real + QString::fromLatin1(c.source)), false));
        INI after;
        ASSERT_TRUE(after.Open(FolderItem(root() + c.target), false));
        // A section name that routing returns unchanged is a file name, so its key is looked up in
        // the nameless section "". "Server Options" is routed to "nwn2player.ini", which differs,
        // so the section keeps its own name.
        const QString section = NWN2IniManager::GetFileForCategory(c.section) == c.section ? QString() : c.section;
        EXPECT_EQ(after.Value(section, c.key), std::optional<QString>(QStringLiteral("merged")));
        int keys = 0;
        for (const QString& name : before.CatGetKeys(QString())) {
            const INI::Section* s = before.CatGetDictionary(name);
            for (const auto& [key, value] : *s) {
                ++keys;
                // Leaves out the one key the set changed. The comparison ignores case because the
                // set may spell section and key differently from the file.
                if (name.compare(section, Qt::CaseInsensitive) == 0 && key.compare(c.key, Qt::CaseInsensitive) == 0)
                    continue;
                EXPECT_EQ(after.Value(name, key), std::optional<QString>(value)) << name.toStdString() << "/"
                                                                                  << key.toStdString();
            }
        }
        // Guards against an empty pass: if the source parsed to nothing, the loop above would
        // check nothing and still succeed.
        EXPECT_GT(keys, 2);
    }
}

// ---- The default player folder --------------------------------------------------------

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(WG_FIXTURES_DIR "/ini/") + QString::fromLatin1(name));
    // A file that cannot be opened gives an empty array, which then fails the comparison with the
    // written defaults. The stored texts use LF and are converted to the CRLF the manager writes.
    return f.open(QIODevice::ReadOnly) ? crlf(f.readAll()) : QByteArray();
}

TEST_F(NWN2IniManagerTest, NewPlayerFolderGetsItsTreeAndDefaultFiles)
{
    NWN2IniManager m;
    m.SetPlayerFolder(folder(QStringLiteral("Documents/Neverwinter Nights 2")));
    // The parent has to exist, because CreateDefaultPlayerFolder() makes the player folder but not
    // the folders above it.
    QDir().mkpath(root() + QStringLiteral("Documents"));
    ASSERT_TRUE(m.CreateDefaultPlayerFolder());

    // "." stands for the player folder itself, which the iterator does not report.
    QStringList folders{QStringLiteral(".")};
    QDirIterator it(root() + QStringLiteral("Documents/Neverwinter Nights 2"), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next().mid(root().size() + QStringLiteral("Documents/Neverwinter Nights 2/").size());
    // Both lists are sorted before comparing, as the iterator's order is not defined.
    folders.sort();
    QStringList expected{QStringLiteral("."),          QStringLiteral("music_X2"),   QStringLiteral("music_X1"),
                         QStringLiteral("override"),   QStringLiteral("pwc"),        QStringLiteral("data"),
                         QStringLiteral("music"),      QStringLiteral("movies"),     QStringLiteral("ambient_X2"),
                         QStringLiteral("ambient_X1"), QStringLiteral("ambient"),    QStringLiteral("texturepacks"),
                         QStringLiteral("tlk"),        QStringLiteral("nwm"),        QStringLiteral("patch"),
                         QStringLiteral("hak"),        QStringLiteral("servervault"), QStringLiteral("dmvault"),
                         QStringLiteral("localvault"), QStringLiteral("modules"),    QStringLiteral("database"),
                         QStringLiteral("portraits"),  QStringLiteral("Campaigns"),  QStringLiteral("saves"),
                         QStringLiteral("saves/multiplayer"), QStringLiteral("ui"),  QStringLiteral("ui/custom"),
                         QStringLiteral("ui/default")};
    expected.sort();
    // 27 folders below the player folder plus the "." entry.
    EXPECT_EQ(folders.size(), 28);
    EXPECT_EQ(folders, expected);

    const QByteArray nwn2 = file(QStringLiteral("Documents/Neverwinter Nights 2/nwn2.ini"));
    const QByteArray player = file(QStringLiteral("Documents/Neverwinter Nights 2/nwn2player.ini"));
    EXPECT_EQ(nwn2, fixture("default_nwn2_ini.txt"));
    EXPECT_EQ(player, fixture("default_nwn2player_ini.txt"));
    // These spot checks do not depend on the stored texts. They pin values whose exact form is
    // easily lost: the trailing zeros of 0.500000, the backtick, and empty values that keep their
    // "=" sign.
    EXPECT_TRUE(nwn2.contains("\r\nScreenshotFormat=jpg\r\n"));
    EXPECT_TRUE(nwn2.contains("\r\nDuck Time=0.500000\r\n"));
    EXPECT_TRUE(player.contains("\r\nContextMenuDelay=0.3\r\n"));
    EXPECT_TRUE(player.contains("\r\nConsole=`\r\n"));
    EXPECT_TRUE(player.contains("\r\n[Autodownloader]\r\nProxyServer=\r\nProxyPort=\r\n"));
    // The defaults filled a new file, so there was no earlier text to back up.
    EXPECT_FALSE(exists(QStringLiteral("Documents/Neverwinter Nights 2/nwn2.bak")));

    // The defaults as INI reads them back: 3 sections with 40 keys, 8 with 252.
    for (const auto& [name, sections, keys] :
         {std::tuple{"nwn2.ini", 3, 40}, std::tuple{"nwn2player.ini", 8, 252}}) {
        INI ini;
        ASSERT_TRUE(ini.Open(FolderItem(root() + QStringLiteral("Documents/Neverwinter Nights 2/") +
                                        QString::fromLatin1(name)),
                             false));
        int count = 0;
        // CatGetKeys() with an empty name lists the sections; adding up Count() for each gives the
        // number of keys in the file.
        for (const QString& s : ini.CatGetKeys(QString()))
            count += ini.Count(s);
        EXPECT_EQ(ini.CatCount(), sections) << name;
        EXPECT_EQ(count, keys) << name;
    }
}

TEST_F(NWN2IniManagerTest, PlayerFolderThatCannotBeMadeGivesFalse)
{
    NWN2IniManager unset;
    // No folder set gives false, not an exception.
    EXPECT_FALSE(unset.CreateDefaultPlayerFolder());
    NWN2IniManager m;
    m.SetPlayerFolder(folder(QStringLiteral("no parent/player")));
    // Fails because the parent is missing, and the next check shows that the parent was not
    // created on the way.
    EXPECT_FALSE(m.CreateDefaultPlayerFolder());
    EXPECT_FALSE(exists(QStringLiteral("no parent")));
    writeFile(QStringLiteral("a file"), "x");
    NWN2IniManager onFile;
    onFile.SetPlayerFolder(folder(QStringLiteral("a file")));
    // A plain file occupies the folder's path. The call gives false and leaves the file and its
    // content alone.
    EXPECT_FALSE(onFile.CreateDefaultPlayerFolder());
    EXPECT_EQ(file(QStringLiteral("a file")), QByteArray("x"));
}

TEST_F(NWN2IniManagerTest, ExistingPlayerFolderKeepsItsOtherKeys)
{
    // FullScreen contradicts the default, Custom is a key the defaults do not have, and Mine is a
    // section of the user's own: three cases with different outcomes below.
    writeFile(QStringLiteral("player/nwn2.ini"), "[Display Options]\nFullScreen=0\nCustom=5\n[Mine]\nM=1\n");
    writeFile(QStringLiteral("player/hak/my.hak"), "mine");
    NWN2IniManager m;
    m.SetPlayerFolder(folder(QStringLiteral("player")));
    ASSERT_TRUE(m.CreateDefaultPlayerFolder());
    INI ini;
    ASSERT_TRUE(ini.Open(FolderItem(root() + QStringLiteral("player/nwn2.ini")), false));
    // Keys that belong to the defaults are reset, here from 0 to 1; the user's additions are kept.
    EXPECT_EQ(ini.Value(QStringLiteral("Display Options"), QStringLiteral("FullScreen")),
              std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(ini.Value(QStringLiteral("Display Options"), QStringLiteral("Custom")),
              std::optional<QString>(QStringLiteral("5")));
    EXPECT_EQ(ini.Value(QStringLiteral("Mine"), QStringLiteral("M")), std::optional<QString>(QStringLiteral("1")));
    // The three default sections plus Mine. Display Options was merged into the existing section
    // and not added a second time.
    EXPECT_EQ(ini.CatCount(), 4);
    // Unlike SaveAll(), creating the defaults makes no backup, even though it changed a file that
    // had content.
    EXPECT_FALSE(exists(QStringLiteral("player/nwn2.bak")));
    EXPECT_EQ(file(QStringLiteral("player/hak/my.hak")), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("player/ui/default")).isDir());
}

// The order of a start: defaults for a new folder, then the sets on top of them.
TEST_F(NWN2IniManagerTest, MergeOntoANewPlayerFolder)
{
    NWN2IniManager m;
    setFolders(m);
    // Replaces the player folder that setFolders() assigned; the new one does not exist yet.
    m.SetPlayerFolder(folder(QStringLiteral("new player")));
    // Must come before SaveAll(), which does not create a missing player folder and would leave
    // nwn2.ini unwritten.
    ASSERT_TRUE(m.CreateDefaultPlayerFolder());
    m.SetGraphicsConfigFile(set(QStringLiteral("g.graphics.cfg"), "[Graphics Options]\nBloom=1\n"));
    m.ReadConfigFiles();
    m.Key(QStringLiteral("nwn2.ini"), QStringLiteral("Display Options"), QStringLiteral("FullScreen"),
          QStringLiteral("0"));
    m.SaveAll();
    QByteArray expected = fixture("default_nwn2_ini.txt");
    // The line ends are part of the pattern, so only a whole line matches and not the tail of a
    // longer key or value. All other bytes must equal the defaults.
    expected.replace("\r\nBloom=0\r\n", "\r\nBloom=1\r\n");
    expected.replace("\r\nFullScreen=1\r\n", "\r\nFullScreen=0\r\n");
    EXPECT_EQ(file(QStringLiteral("new player/nwn2.ini")), expected);
    // This backup comes from the merge: the defaults were on disk by then, so the file was no
    // longer empty.
    EXPECT_EQ(file(QStringLiteral("new player/nwn2.bak")), fixture("default_nwn2_ini.txt"));
    // No value was stored for nwn2player.ini, so the save did not touch it.
    EXPECT_FALSE(exists(QStringLiteral("new player/nwn2player.bak")));
}

} // namespace
} // namespace wg
