// What the replace helper takes with administrator rights, on files under a
// temporary root: the one hosts file, and existing settings files of a game's
// folder (the game's own files in it or in a folder just above) that belong to
// root or to the user who asked, reached without any link.
#include "platform/ReplaceTarget.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

using Kind = ReplaceTarget::Kind;

// Runs the checker on a file tree under the temporary root. Expected reasons are built as whole
// sentences and compared for equality, so a change of wording in the checker must be repeated
// here.
class ReplaceTargetTest : public TempRootTest {
protected:
    // The predicate makes etc/hosts under the temporary root count as the hosts file, so the
    // machine's own one is not involved. It compares strings, so the path must be spelled exactly
    // as root() plus "etc/hosts". The asker defaults to the user running the test, who also made
    // the files.
    [[nodiscard]] ReplaceTarget::Verdict check(const QString& path, uid_t asker = ::getuid()) const
    {
        const QString hosts = root() + QStringLiteral("etc/hosts");
        return ReplaceTarget::check(path, [hosts](const QString& p) { return p == hosts; }, asker);
    }
    [[nodiscard]] static QString refusal(const QString& path, const QString& why)
    {
        return QStringLiteral("The file ") + path + QStringLiteral(" is not replaced with administrator rights: ") +
               why;
    }
};

// A marker that is there but does not count: its path and why.
QString uncounted(const QString& marker, const QString& why)
{
    // Gives only the part after the colon of a refusal, so it is passed to refusal() as its `why`.
    // With games/classic/chitin.key and "chitin.key is a link" the sentence ends "... is there but
    // does not count, as chitin.key is a link".
    return QStringLiteral("it is not in a game's folder: ") + marker + QStringLiteral(" is there but does not count, as ") +
           why;
}

// The reason where no marker is found at all; a marker that is found but rejected gets the text of
// uncounted() instead. The search covers three folders: the file's own and the two above it.
const QString kNotAGame = QStringLiteral("it is not in a game's folder (neither its folder nor one of the 2 above it "
                                         "holds chitin.key, data/nwn_base.key, nwn2main.exe, NWNX4_Controller.exe "
                                         "or NWNX4_Hook.dll)");

// The whole tree is built first and the cases only read it, so their order does not matter.
TEST_F(ReplaceTargetTest, OnlyTheHostsFileAndExistingGameSettingsAreTaken)
{
    const QString hosts = writeFile(QStringLiteral("etc/hosts"), "127.0.0.1 localhost\n");
    // Used three times: as a system file asked for directly, and as the existing target of the
    // links chitin.key and shadow.ini. Those two are therefore refused for being links, not for
    // leading nowhere.
    writeFile(QStringLiteral("etc/shadow"), "x");
    writeFile(QStringLiteral("etc/php/php.ini"), "[PHP]\n");
    writeFile(QStringLiteral("etc/odbcinst.ini"), "[ODBC]\n");
    writeFile(QStringLiteral("games/nwn2/nwn2main.exe"), "MZ");
    writeFile(QStringLiteral("games/nwn2/NWN2.INI"), "[A]\n");
    writeFile(QStringLiteral("games/nwn2/NWNX4/nwnx.ini"), "[A]\n");
    // The folders searched for this file are deep, plugins and NWNX4. The marker is in nwn2, one
    // level further up, so this is the nearest depth that is refused; NWNX4/nwnx.ini above finds
    // the same marker one folder up.
    writeFile(QStringLiteral("games/nwn2/NWNX4/plugins/deep/xp_x.ini"), "[A]\n");
    // This folder lies beside nwn2, not in it, so only its own marker can make it a game's folder.
    // The name differs from NWNX4_Controller.exe in letter case alone.
    writeFile(QStringLiteral("games/nwnx4/nwnx4_controller.EXE"), "MZ");
    writeFile(QStringLiteral("games/nwnx4/xp_mysql.ini"), "[A]\n");
    // The marker lies in a subfolder here: it is looked up as data/nwn_base.key from the game's
    // folder, and "Data" has to match as well.
    writeFile(QStringLiteral("games/ee/Data/nwn_base.key"), "KEY V1  ");
    writeFile(QStringLiteral("games/ee/settings.ini"), "[A]\n");
    writeFile(QStringLiteral("games/classic/nwn.ini"), "[A]\n");
    ASSERT_TRUE(
        QFile::link(root() + QStringLiteral("etc/shadow"), root() + QStringLiteral("games/classic/chitin.key")));
    // A proper marker, so that the mode of the folder is the only thing left to refuse.
    writeFile(QStringLiteral("games/open/chitin.key"), "KEY V1  ");
    const QString open = writeFile(QStringLiteral("games/open/nwn.ini"), "[A]\n");
    // An explicit chmod, because the umask would take write bits away from a mode given at
    // creation.
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("games/open")).constData(), 0777), 0);
    // A hard link is a regular file and no symbolic link, and here it lies in a real game's
    // folder. Only its link count of 2 shows that a write to it would also reach etc/php/php.ini.
    ASSERT_EQ(::link(QFile::encodeName(root() + QStringLiteral("etc/php/php.ini")).constData(),
                     QFile::encodeName(root() + QStringLiteral("games/nwn2/php.ini")).constData()),
              0);
    // A folder with the right ending, which passes a test of the name and must fail on the file
    // type.
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("games/nwn2/folder.ini")));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("etc/shadow"), root() + QStringLiteral("games/nwn2/shadow.ini")));
    // NWN2.INI reached through games/linked is itself a regular file that is taken under its
    // direct path; only the folder on the way is a link.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("games/nwn2"), root() + QStringLiteral("games/linked")));
    struct Case {
        const char* name;
        QString path;
        Kind kind;
        QString why;
    };
    // An empty `why` means an empty reason is expected, as for both kinds that are taken. The path
    // with ".." leads to the same NWN2.INI that an earlier case takes, so its spelling alone is
    // what refuses it.
    const Case cases[] = {
        {"the hosts file", hosts, Kind::HostsFile, {}},
        {"a settings file beside the second game's program, any letter case",
         root() + QStringLiteral("games/nwn2/NWN2.INI"), Kind::GameSettings, {}},
        {"the server extender's settings inside the second game's folder",
         root() + QStringLiteral("games/nwn2/NWNX4/nwnx.ini"), Kind::GameSettings, {}},
        {"the server extender's settings beside its own files, their names in any letter case",
         root() + QStringLiteral("games/nwnx4/xp_mysql.ini"), Kind::GameSettings, {}},
        {"a settings file of the Enhanced Edition's folder", root() + QStringLiteral("games/ee/settings.ini"),
         Kind::GameSettings, {}},
        {"three folders below the game's", root() + QStringLiteral("games/nwn2/NWNX4/plugins/deep/xp_x.ini"),
         Kind::Refused, kNotAGame},
        {"a settings file of no game", root() + QStringLiteral("etc/odbcinst.ini"), Kind::Refused, kNotAGame},
        {"another settings file linked into a game's folder", root() + QStringLiteral("games/nwn2/php.ini"),
         Kind::Refused, QStringLiteral("it has more than one name (a hard link)")},
        {"a game's file that is a link", root() + QStringLiteral("games/classic/nwn.ini"), Kind::Refused,
         uncounted(root() + QStringLiteral("games/classic/chitin.key"), QStringLiteral("chitin.key is a link"))},
        {"a folder every user may change", open, Kind::Refused, QStringLiteral("every user may change its folder")},
        {"a system file", root() + QStringLiteral("etc/shadow"), Kind::Refused,
         QStringLiteral("only the hosts file and the settings files (.ini) of a game are")},
        {"a settings file that does not exist", root() + QStringLiteral("games/nwn2/new.ini"), Kind::Refused,
         QStringLiteral("it does not exist, and none is created")},
        {"a link named like a settings file", root() + QStringLiteral("games/nwn2/shadow.ini"), Kind::Refused,
         QStringLiteral("it is a link")},
        {"a linked folder", root() + QStringLiteral("games/linked/NWN2.INI"), Kind::Refused,
         QStringLiteral("a folder on its path is a link or no folder")},
        {"a folder", root() + QStringLiteral("games/nwn2/folder.ini"), Kind::Refused,
         QStringLiteral("it is not a regular file")},
        {"a relative path", QStringLiteral("games/nwn2/NWN2.INI"), Kind::Refused,
         QStringLiteral("it is not an absolute, clean file path")},
        {"a path with ..", root() + QStringLiteral("games/../games/nwn2/NWN2.INI"), Kind::Refused,
         QStringLiteral("it is not an absolute, clean file path")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplaceTarget::Verdict verdict = check(c.path);
        EXPECT_EQ(verdict.kind, c.kind);
        // The reason is checked for taken files too: it must be empty, not merely ignored.
        EXPECT_EQ(verdict.reason, c.why.isEmpty() ? QString() : refusal(c.path, c.why));
    }
}

// Root's game and the asking user's own are taken; a file, a folder or a
// game's file of another account is not, whoever owns the rest.
TEST_F(ReplaceTargetTest, OnlyRootsAndTheAskersOwnAreTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files away needs root";
    // chown takes plain numbers, so neither user needs an account on the machine. What matters is
    // that they differ from each other and from root's 0.
    constexpr uid_t kAsker = 4321;
    constexpr uid_t kOther = 1234;
    const QString folder = root() + QStringLiteral("games/nwn");
    const QString file = writeFile(QStringLiteral("games/nwn/nwn.ini"), "[A]\n");
    const QString marker = writeFile(QStringLiteral("games/nwn/chitin.key"), "KEY V1  ");
    struct Case {
        const char* name;
        uid_t folderOwner;
        uid_t fileOwner;
        uid_t markerOwner;
        QString why;  ///< empty: taken
    };
    // Where several owners are wrong, the expected text fixes which is reported: the file's before
    // the folder's, and the folder's before the marker's. In "another user's game" all three are
    // wrong and the file is named; in "root's settings in another user's folder" the marker's
    // owner differs from the folder's too, yet the folder is named.
    const Case cases[] = {
        {"root's settings in root's game", 0, 0, 0, {}},
        {"the asker's settings in root's game", 0, kAsker, 0, {}},
        {"root's settings in the asker's game", kAsker, 0, kAsker, {}},
        {"the asker's own game", kAsker, kAsker, kAsker, {}},
        {"another user's settings in root's game", 0, kOther, 0, QStringLiteral("it belongs to another user")},
        {"another user's game", kOther, kOther, kOther, QStringLiteral("it belongs to another user")},
        {"root's settings in another user's folder", kOther, 0, 0,
         QStringLiteral("its folder belongs to another user")},
        {"another user's game file in root's folder", 0, 0, kOther,
         uncounted(marker, QStringLiteral("chitin.key belongs to another user than ") + folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three items are used for every case. Each round sets all three owners, so
        // nothing carries over from the case before.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), c.markerOwner, c.markerOwner), 0);
        // The asker must be passed here: the test runs as root, and the default would ask on
        // behalf of the wrong user.
        const ReplaceTarget::Verdict verdict = check(file, kAsker);
        EXPECT_EQ(verdict.kind, c.why.isEmpty() ? Kind::GameSettings : Kind::Refused);
        EXPECT_EQ(verdict.reason, c.why.isEmpty() ? QString() : refusal(file, c.why));
    }
}

// The folders between a game folder and its marker, and the marker itself,
// must be that folder's owner's and closed to everyone else: the asker's own
// "data" in a root folder, or a "data" every user may change, makes no game
// of the root folder, whatever the letter case of its name.
TEST_F(ReplaceTargetTest, AMarkerCountsOnlyInsideItsFoldersOwnersSoundFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files away needs root";
    constexpr uid_t kAsker = 4321;
    // Each refusal names the marker that is there and the item that makes it
    // not count, so the user knows what to change.
    struct Case {
        const char* name;
        uid_t folderOwner;  ///< of A, the folder that holds the marker
        // The spelling on disk, which the reason is expected to repeat unchanged; for the linked
        // case it is the name of the link.
        const char* dataName;
        uid_t dataOwner;
        mode_t dataMode;
        uid_t markerOwner;
        mode_t markerMode;
        const char* why;  ///< after the item's path below A; nullptr: taken
        bool dataIsLink = false;  ///< the data folder is a link to a sound folder beside it
    };
    // The data folder is judged before the marker in it: in the first three cases the marker is
    // the asker's as well, but the reason names data. The sticky bit of 01777 does not help, since
    // it limits removing and renaming, not adding files. Root gets no exception either: root's
    // data in the asker's folder is refused, because the owner must be the same as A's. The last
    // two cases are the controls that are taken.
    const Case cases[] = {
        {"the asker's data in a root folder", 0, "data", kAsker, 0755, kAsker, 0644, "data belongs to another user than "},
        {"a world-writable Data in a root folder", 0, "Data", 0, 0777, kAsker, 0644, "Data may be changed by every user"},
        {"a sticky world-writable DATA in a root folder", 0, "DATA", 0, 01777, kAsker, 0644,
         "DATA may be changed by every user"},
        {"the asker's marker in root's data", 0, "data", 0, 0755, kAsker, 0644,
         "data/nwn_base.key belongs to another user than "},
        {"a group-writable data of root's", 0, "data", 0, 0775, 0, 0644, "data may be changed by its group"},
        {"a group-writable marker of root's (an install made with umask 002)", 0, "data", 0, 0755, 0, 0664,
         "data/nwn_base.key may be changed by its group"},
        {"a world-writable marker of root's", 0, "data", 0, 0755, 0, 0666,
         "data/nwn_base.key may be changed by every user"},
        {"root's data in the asker's folder", kAsker, "data", 0, 0755, 0, 0644, "data belongs to another user than "},
        {"a linked data folder", 0, "data", 0, 0755, 0, 0644, "data is a link", true},
        {"root's enhanced edition install", 0, "data", 0, 0755, 0, 0644, nullptr},
        {"the asker's own enhanced edition install", kAsker, "data", kAsker, 0755, kAsker, 0644, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a tree of its own, case1/A/, case2/A/ and so on, as names, modes and
        // links differ between them.
        const QString a = QStringLiteral("case%1/A/").arg(++index);
        const QString top = writeFile(a + QStringLiteral("top.ini"), "[A]\n");
        // Lies one folder below A, so the marker is found from the parent folder. Both files must
        // get the same verdict as A itself earns; their own owner and mode are left as written, so
        // the marker alone decides.
        const QString below = writeFile(a + QStringLiteral("etc/sys.ini"), "[A]\n");
        // In the linked case the sound folder is called "real", which leaves the name "data" free
        // for the link.
        const QString dataName = c.dataIsLink ? QStringLiteral("real") : QString::fromLatin1(c.dataName);
        const QString marker = writeFile(a + dataName + QStringLiteral("/nwn_base.key"), "KEY V1  ");
        const QString data = QFileInfo(marker).path();
        // The target is relative, so it is resolved from A, where the link lies.
        if (c.dataIsLink)
            ASSERT_TRUE(QFile::link(QStringLiteral("real"), root() + a + QLatin1String(c.dataName)));
        ASSERT_EQ(::chown(QFile::encodeName(root() + a).constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), c.dataOwner, c.dataOwner), 0);
        // Sets the exact mode whatever the umask is, including the sticky bit and the group and
        // world write bits the cases depend on.
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.dataMode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), c.markerOwner, c.markerOwner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(marker).constData(), c.markerMode), 0);
        QString why = c.why ? QString::fromLatin1(c.why) : QString();
        // A text ending in " than " needs the folder's path, known only now. The first case
        // becomes "data belongs to another user than " followed by the root and "case1/A", without
        // the trailing slash that `a` has.
        if (why.endsWith(QStringLiteral(" than ")))
            why += root() + QStringLiteral("case%1/A").arg(index);
        // Built from dataName and not taken from `marker`: in the linked case the file lies in
        // A/real, but the checker finds and names it as A/data/nwn_base.key.
        const QString shownMarker = root() + a + QLatin1String(c.dataName) + QStringLiteral("/nwn_base.key");
        for (const QString& path : {top, below}) {
            SCOPED_TRACE(path.toStdString());
            const ReplaceTarget::Verdict verdict = check(path, kAsker);
            EXPECT_EQ(verdict.kind, c.why ? Kind::Refused : Kind::GameSettings);
            EXPECT_EQ(verdict.reason, c.why ? refusal(path, uncounted(shownMarker, why)) : QString());
        }
    }
}

} // namespace
} // namespace wg
