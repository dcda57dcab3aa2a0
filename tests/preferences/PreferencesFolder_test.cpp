// The settings files of an earlier version move from the top of the config
// folder into the program's own folder, once, names kept.
#include "preferences/PreferencesFolder.h"

#include "platform/RuntimeException.h"
#include "preferences/KestinPreferences.h"
#include "support/ActingUser.h"
#include "support/ReadFault.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

class PreferencesFolderTest : public TempRootTest {
protected:
    // The old place stands in for ~/.config, the new one for ~/.config/wyrmgate.
    QString oldPlace(const QString& name) const { return SpecialFolders::ConfigHome() + name; }
    QString newPlace(const QString& name) const { return root() + u"Preferences/"_s + name; }
    // A store with the user's own choices, written and then put where an
    // earlier version kept it (`to`, under the root); returns its bytes.
    QByteArray earlierSettings(const QString& to)
    {
        {
            KestinPreferences earlier;
            earlier.AllowVersionCheck(false);
            earlier.ActualAppFolder(u"/opt/wyrmgate/lib/wyrmgate/"_s);
        }
        EXPECT_TRUE(QDir().mkpath(QFileInfo(root() + to).path()));
        EXPECT_TRUE(QFile::rename(newPlace(u"WyrmgatePrefs.dat"_s), root() + to));
        return readFile(root() + to);
    }
    // The user's settings kept in Config/dotfiles/ and linked in at the old
    // place, by a relative or an absolute link; returns their bytes.
    QByteArray linkedSettings(bool relative)
    {
        const QByteArray settings = earlierSettings(u"Config/dotfiles/WyrmgatePrefs.dat"_s);
        EXPECT_TRUE(QFile::link(relative ? u"dotfiles/WyrmgatePrefs.dat"_s : keptSettings(), oldPlace(u"WyrmgatePrefs.dat"_s)));
        return settings;
    }
    QString keptSettings() const { return root() + u"Config/dotfiles/WyrmgatePrefs.dat"_s; }
    static void expectTheUsersChoices()
    {
        KestinPreferences store;
        EXPECT_FALSE(store.AllowVersionCheck());
        EXPECT_EQ(store.ActualAppFolder(), u"/opt/wyrmgate/lib/wyrmgate/"_s);
    }
};

TEST_F(PreferencesFolderTest, EarlierFilesMoveOnceWithTheirNamesAndOthersStay)
{
    // A store written where an earlier version kept it.
    {
        KestinPreferences earlier;
        earlier.AllowVersionCheck(false);
        earlier.ActualAppFolder(u"/opt/wyrmgate/lib/wyrmgate/"_s);
    }
    ASSERT_TRUE(QFile::rename(newPlace(u"WyrmgatePrefs.dat"_s), oldPlace(u"WyrmgatePrefs.dat"_s)));
    const QByteArray settings = readFile(oldPlace(u"WyrmgatePrefs.dat"_s));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool moves;
    };
    const Case cases[] = {
        {"Wyrmgate Recent Items", "\x05notes", true},
        {"WyrmgatePrefs.dat.damaged", "first damage", true},
        {"WyrmgatePrefs.dat.damaged.2", "second damage", true},
        {"user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", false},  // the desktop's, not ours
        {"WyrmgatePrefs.dat.bak", "someone's copy", false},
    };
    for (const Case& c : cases)
        writeFile(u"Config/"_s + QString::fromLatin1(c.name), c.bytes);

    EXPECT_TRUE(PreferencesFolder::moveFromOldPlace().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(oldPlace(u"WyrmgatePrefs.dat"_s)));
    EXPECT_EQ(readFile(newPlace(u"WyrmgatePrefs.dat"_s)), settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(QFileInfo::exists(oldPlace(name)), !c.moves);
        EXPECT_EQ(readFile(c.moves ? newPlace(name) : oldPlace(name)), c.bytes);
    }
    // The store reads what the earlier version stored.
    KestinPreferences moved;
    EXPECT_FALSE(moved.AllowVersionCheck());
    EXPECT_EQ(moved.ActualAppFolder(), u"/opt/wyrmgate/lib/wyrmgate/"_s);

    // Once: an old file that turns up again never replaces the newer one.
    writeFile(u"Config/WyrmgatePrefs.dat"_s, "stale");
    EXPECT_TRUE(PreferencesFolder::moveFromOldPlace().isEmpty());
    EXPECT_EQ(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), QByteArray("stale"));
    EXPECT_EQ(readFile(newPlace(u"WyrmgatePrefs.dat"_s)), settings);
}

TEST_F(PreferencesFolderTest, AFileThatCannotMoveIsNamedWithTheReasonAndStays)
{
    writeFile(u"Config/WyrmgatePrefs.dat"_s, "settings");
    writeFile(u"Config/Wyrmgate Recent Items"_s, "recent");
    // A file where the program's folder should be: nothing can go into it, whoever runs the test.
    const QString folder = root() + u"Preferences"_s;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(u"Preferences"_s, "in the way");
    const QList<PreferencesFolder::Unmoved> unmoved = PreferencesFolder::moveFromOldPlace();
    ASSERT_EQ(unmoved.size(), 2);
    EXPECT_EQ(unmoved.at(0).file, oldPlace(u"WyrmgatePrefs.dat"_s));
    EXPECT_FALSE(unmoved.at(0).reason.isEmpty());
    EXPECT_EQ(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), QByteArray("settings"));
    EXPECT_EQ(readFile(oldPlace(u"Wyrmgate Recent Items"_s)), QByteArray("recent"));
    const QString message = PreferencesFolder::describe(unmoved);
    EXPECT_TRUE(message.startsWith(u"These settings files could not be moved to "_s + folder + u"/"_s))
        << message.toStdString();
    EXPECT_TRUE(message.contains(oldPlace(u"Wyrmgate Recent Items"_s) + u": "_s + unmoved.at(1).reason));
    EXPECT_TRUE(PreferencesFolder::describe({}).isEmpty());
}

// A settings file kept elsewhere and linked in (as dotfile managers do) moves
// as a link that still reaches it from the deeper folder, and the store reads
// and writes that file through it.
TEST_F(PreferencesFolderTest, ALinkedSettingsFileStillReachesItsFileAfterTheMove)
{
    struct Case {
        const char* name;
        bool relative;
    };
    for (const Case& c : {Case{"a relative link", true}, Case{"an absolute link", false}}) {
        SCOPED_TRACE(c.name);
        const QString kept = keptSettings();
        const QByteArray settings = linkedSettings(c.relative);
        const QString link = oldPlace(u"WyrmgatePrefs.dat"_s);
        ScriptedDialogService dialogs;

        PreferencesFolder::moveFromOldPlace(dialogs);

        EXPECT_TRUE(dialogs.asked.isEmpty());
        const QFileInfo moved(newPlace(u"WyrmgatePrefs.dat"_s));
        EXPECT_TRUE(moved.isSymLink());
        EXPECT_EQ(moved.canonicalFilePath(), QFileInfo(kept).canonicalFilePath());
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readFile(kept), settings);
        expectTheUsersChoices();
        {
            KestinPreferences store;
            store.AllowVersionCheck(true);
        }
        EXPECT_TRUE(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).isSymLink());
        EXPECT_NE(readFile(kept), settings);  // the change went into the user's own file
        ASSERT_TRUE(QFile::remove(newPlace(u"WyrmgatePrefs.dat"_s)));
        ASSERT_TRUE(QFile::remove(kept));
    }
}

// A relative link that an earlier version moved unchanged, dangling in the
// program's folder, is pointed at the user's file again.
TEST_F(PreferencesFolderTest, ALinkLeftDanglingByAnEarlierMoveReachesItsFileAgain)
{
    const QString kept = root() + u"Config/dotfiles/WyrmgatePrefs.dat"_s;
    (void)earlierSettings(u"Config/dotfiles/WyrmgatePrefs.dat"_s);
    ASSERT_TRUE(QFile::link(u"dotfiles/WyrmgatePrefs.dat"_s, newPlace(u"WyrmgatePrefs.dat"_s)));
    ASSERT_FALSE(QFileInfo::exists(newPlace(u"WyrmgatePrefs.dat"_s)));
    ScriptedDialogService dialogs;

    PreferencesFolder::moveFromOldPlace(dialogs);

    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).isSymLink());
    EXPECT_EQ(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).canonicalFilePath(), QFileInfo(kept).canonicalFilePath());
    expectTheUsersChoices();
}

// The old folder cannot be written: the settings cannot leave it, so they are
// copied and the copy is read; the user is told, with the warning icon, which
// file stayed and that its folder cannot be written, once. As root the move
// runs as an unprivileged user, since root may write any folder.
TEST_F(PreferencesFolderTest, AFileThatMayNotLeaveItsFolderIsCopiedAndTheFolderNamed)
{
    const QByteArray settings = earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
    writeFile(u"Config/Wyrmgate Recent Items"_s, "recent");
    const QByteArray oldFolder = QFile::encodeName(root() + u"Config"_s);
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        for (const QString& path : {root() + u"Config"_s, oldPlace(u"WyrmgatePrefs.dat"_s),
                                    oldPlace(u"Wyrmgate Recent Items"_s)})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
        ASSERT_EQ(::chown(QFile::encodeName(root() + u"Preferences"_s).constData(), kUser, kUser), 0);
    }
    ASSERT_EQ(::chmod(oldFolder.constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { (void)::chmod(oldFolder.constData(), 0755); });
    ScriptedDialogService dialogs;
    {
        if (asRoot)
            ASSERT_EQ(::seteuid(kUser), 0);
        const auto back = qScopeGuard([&] {
            if (asRoot)
                (void)::seteuid(0);
        });
        PreferencesFolder::moveFromOldPlace(dialogs);
    }

    EXPECT_EQ(readFile(newPlace(u"WyrmgatePrefs.dat"_s)), settings);
    EXPECT_EQ(readFile(newPlace(u"Wyrmgate Recent Items"_s)), QByteArray("recent"));
    EXPECT_EQ(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), settings);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.at(0).icon, DialogIcon::Caution);
    const QString text = dialogs.asked.at(0).text;
    for (const QString& part : {u"These settings files could not be moved to "_s + newPlace({}),
                                oldPlace(u"WyrmgatePrefs.dat"_s) + u": its folder "_s + oldPlace({}) +
                                    u" cannot be written"_s,
                                oldPlace(u"Wyrmgate Recent Items"_s) + u": its folder "_s})
        EXPECT_TRUE(text.contains(part)) << text.toStdString() << "\nlacks: " << part.toStdString();
    expectTheUsersChoices();

    // The next start: the copy is the user's file now; nothing more is said.
    PreferencesFolder::moveFromOldPlace(dialogs);
    EXPECT_EQ(dialogs.asked.size(), 1);
}

// A copy whose read of the settings fails, or ends short, is no copy: the
// settings are read where they are, and the user is told why the copy failed.
class PreferencesFolderCopyTest : public PreferencesFolderTest,
                                  public ::testing::WithParamInterface<test::ReadFault::Kind> {};

TEST_P(PreferencesFolderCopyTest, ACopyWhoseReadFailsLeavesNoCopyAndSaysWhy)
{
    {
        const test::ReadFault::Kind kind = GetParam();
        const QByteArray settings = earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
        const QByteArray oldFolder = QFile::encodeName(root() + u"Config"_s);
        const bool asRoot = ::geteuid() == 0;
        constexpr uid_t kUser = 65534;  // nobody
        if (asRoot) {
            ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
            for (const QString& path : {root() + u"Config"_s, oldPlace(u"WyrmgatePrefs.dat"_s)})
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
            ASSERT_EQ(::chown(QFile::encodeName(root() + u"Preferences"_s).constData(), kUser, kUser), 0);
        }
        ASSERT_EQ(::chmod(oldFolder.constData(), 0555), 0);
        const auto writable = qScopeGuard([&] { (void)::chmod(oldFolder.constData(), 0755); });
        ScriptedDialogService dialogs;
        {
            const test::ReadFault fault(oldPlace(u"WyrmgatePrefs.dat"_s), 2, kind);
            if (asRoot)
                ASSERT_EQ(::seteuid(kUser), 0);
            const auto back = qScopeGuard([&] {
                if (asRoot)
                    (void)::seteuid(0);
            });
            PreferencesFolder::moveFromOldPlace(dialogs);
        }
        EXPECT_FALSE(QFileInfo::exists(newPlace(u"WyrmgatePrefs.dat"_s)));
        EXPECT_EQ(QDir(root() + u"Preferences"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), settings);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_TRUE(dialogs.asked.at(0).text.contains(u"copying it failed too: Input/output error"_s))
            << dialogs.asked.at(0).text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(FailedAndShortReads, PreferencesFolderCopyTest,
                         ::testing::Values(test::ReadFault::Error, test::ReadFault::Short));

// A settings file kept as a link whose file is away at the first start (a
// drive not mounted yet, a sync folder not synced yet) moves as a link all
// the same: the user is told that defaults are used, nothing is saved over
// the link meanwhile, and once the file is back it is read, without a word.
TEST_F(PreferencesFolderTest, ALinkWhoseFileIsAwayMovesAndReachesTheFileWhenItIsBack)
{
    struct Case {
        const char* name;
        bool relative;
    };
    for (const Case& c : {Case{"a relative link", true}, Case{"an absolute link", false}}) {
        SCOPED_TRACE(c.name);
        const QString kept = keptSettings();
        const QString away = root() + u"away.dat"_s;
        const QByteArray settings = linkedSettings(c.relative);
        ASSERT_TRUE(QFile::rename(kept, away));
        const QString link = oldPlace(u"WyrmgatePrefs.dat"_s);
        ScriptedDialogService dialogs;

        PreferencesFolder::moveFromOldPlace(dialogs);

        const QFileInfo moved(newPlace(u"WyrmgatePrefs.dat"_s));
        EXPECT_TRUE(moved.isSymLink());
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.at(0).icon, DialogIcon::Caution);
        const QString text = dialogs.asked.at(0).text;
        EXPECT_TRUE(text.startsWith(u"These settings files are links to files that cannot be reached now; default "
                                    "settings are used and no change is saved to them until their files are back"_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(newPlace(u"WyrmgatePrefs.dat"_s) + u": it is a link to "_s))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(u", which cannot be reached (No such file or directory)"_s)) << text.toStdString();
        {
            KestinPreferences store;
            EXPECT_TRUE(store.AllowVersionCheck());  // the default, for now
            store.AllowVersionCheck(true);
            store.WriteOut();
        }
        EXPECT_TRUE(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(kept));  // nothing written where the file will come back

        // The drive is mounted: the next start reads the user's own file and says nothing.
        ASSERT_TRUE(QFile::rename(away, kept));
        dialogs.asked.clear();
        PreferencesFolder::moveFromOldPlace(dialogs);
        EXPECT_TRUE(dialogs.asked.isEmpty());
        EXPECT_EQ(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).canonicalFilePath(), QFileInfo(kept).canonicalFilePath());
        EXPECT_EQ(readFile(kept), settings);
        expectTheUsersChoices();
        ASSERT_TRUE(QFile::remove(newPlace(u"WyrmgatePrefs.dat"_s)));
        ASSERT_TRUE(QFile::remove(kept));
    }
}

// The same for a link into a folder the user cannot enter (a mount point of
// another account's, a folder closed for now): the cause is named, the link
// waits, and once the folder is open the settings are read. As root the
// program's part runs as an unprivileged user, since root enters any folder.
TEST_F(PreferencesFolderTest, ALinkIntoAFolderTheUserCannotEnterWaitsForIt)
{
    const QByteArray settings = linkedSettings(false);
    const QString locked = root() + u"Config/dotfiles"_s;
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        for (const QString& path : {root() + u"Config"_s, oldPlace(u"WyrmgatePrefs.dat"_s), locked, keptSettings(),
                                    root() + u"Preferences"_s})
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kUser, kUser), 0) << path.toStdString();
    }
    const auto asTheUser = [&]() -> std::optional<ActingUser> {
        if (!asRoot)
            return std::nullopt;
        return std::optional<ActingUser>(std::in_place, kUser, kUser, std::vector<gid_t>{});
    };
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const auto open = qScopeGuard([&] { (void)::chmod(QFile::encodeName(locked).constData(), 0755); });
    ScriptedDialogService dialogs;
    {
        const std::optional<ActingUser> user = asTheUser();
        PreferencesFolder::moveFromOldPlace(dialogs);
        KestinPreferences store;
        EXPECT_TRUE(store.AllowVersionCheck());
        store.AllowVersionCheck(true);
    }
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked.at(0).text.endsWith(newPlace(u"WyrmgatePrefs.dat"_s) + u": it is a link to "_s +
                                                  keptSettings() + u", which cannot be reached (Permission denied)"_s))
        << dialogs.asked.at(0).text.toStdString();
    EXPECT_TRUE(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).isSymLink());

    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
    dialogs.asked.clear();
    {
        const std::optional<ActingUser> user = asTheUser();
        PreferencesFolder::moveFromOldPlace(dialogs);
        expectTheUsersChoices();
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(readFile(keptSettings()), settings);
}

// The Preferences folder cannot be made (a read-only config folder): the
// settings are read and written where they are, and the message names the
// folder that cannot be made, not the file. The Updater leaves that to the
// program it starts, which finds it again; so does a link whose file is away.
TEST_F(PreferencesFolderTest, SettingsThatCannotMoveAtAllAreReadWhereTheyAre)
{
    const QByteArray settings = earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
    writeFile(u"Config/Wyrmgate Recent Items"_s, "recent");
    const QString folder = root() + u"Preferences"_s;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(u"Preferences"_s, "in the way");
    const auto clear = qScopeGuard([&] { QFile::remove(folder); });

    ScriptedDialogService updater;
    PreferencesFolder::moveFromOldPlace(updater, PreferencesFolder::Mover::Updater);
    EXPECT_TRUE(updater.asked.isEmpty());
    ScriptedDialogService program;
    PreferencesFolder::moveFromOldPlace(program);
    ASSERT_EQ(program.asked.size(), 1);
    const QString text = program.asked.at(0).text;
    EXPECT_EQ(text, u"These settings files could not be moved to "_s + folder + u"/ and are read and changed where "
                                                                                 "they are:\n"_s +
                        oldPlace(u"WyrmgatePrefs.dat"_s) + u": the folder "_s + folder +
                        u"/ cannot be made: a file has its name\n"_s + oldPlace(u"Wyrmgate Recent Items"_s) +
                        u": the folder "_s + folder + u"/ cannot be made: a file has its name\n\n"_s +
                        u"This is told at every start until they can be moved to "_s + folder + u"/."_s)
        << text.toStdString();
    EXPECT_EQ(PreferencesFolder::pathOf(u"WyrmgatePrefs.dat"_s), oldPlace(u"WyrmgatePrefs.dat"_s));
    expectTheUsersChoices();
    {
        KestinPreferences store;
        store.AllowVersionCheck(true);
    }
    EXPECT_NE(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), settings);  // changed where it is
    EXPECT_EQ(readFile(oldPlace(u"Wyrmgate Recent Items"_s)), QByteArray("recent"));
}

// A file that cannot move and that the user may not write where it is (a
// read-only config folder, a folder and a file without write) is read, but a change to it
// cannot be saved: it is told apart from one changed where it is, with the
// reason, in the one box the program gives (the Updater leaves it to the
// program, which finds it again), and the box says what ends it. As an
// unprivileged user when the tests run as root, since root may write any file.
TEST_F(PreferencesFolderTest, SettingsThatCannotMoveNorBeWrittenAreToldAsReadButNotSaved)
{
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    const QByteArray settings = earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
    writeFile(u"Config/Wyrmgate Recent Items"_s, "recent");
    const QString folder = root() + u"Preferences"_s;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(u"Preferences"_s, "in the way");
    const QByteArray locked = QFile::encodeName(oldPlace(u"WyrmgatePrefs.dat"_s));
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    if (asRoot) {
        for (const QString& path : {root() + u"Config"_s, oldPlace(u"WyrmgatePrefs.dat"_s), oldPlace(u"Wyrmgate Recent Items"_s)})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
    }
    const QByteArray config = QFile::encodeName(root() + u"Config"_s);
    ASSERT_EQ(::chmod(locked.constData(), 0444), 0);
    ASSERT_EQ(::chmod(config.constData(), 0555), 0);
    const auto clear = qScopeGuard([&] {
        (void)::chmod(config.constData(), 0755);
        (void)::chmod(locked.constData(), 0644);
        QFile::remove(folder);
    });
    std::optional<ActingUser> user;
    if (asRoot) {
        user.emplace(kUser, kUser, std::vector<gid_t>{});
        ASSERT_TRUE(user->ok());
    }

    ScriptedDialogService updater;
    PreferencesFolder::moveFromOldPlace(updater, PreferencesFolder::Mover::Updater);
    EXPECT_TRUE(updater.asked.isEmpty());
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ScriptedDialogService program;
        PreferencesFolder::moveFromOldPlace(program);
        ASSERT_EQ(program.asked.size(), 1);
        EXPECT_EQ(program.asked.at(0).icon, DialogIcon::Caution);
        const QString reason = u": the folder "_s + folder + u"/ cannot be made: a file has its name"_s;
        EXPECT_EQ(program.asked.at(0).text,
                  u"These settings files could not be moved to "_s + folder + u"/ and are read and changed where "
                                                                               "they are:\n"_s +
                      oldPlace(u"Wyrmgate Recent Items"_s) + reason + u"\n\nThese settings files could not be moved to "_s +
                      folder + u"/ and are read where they are, but no change to the settings is saved, as they "
                               "cannot be written there either:\n"_s +
                      oldPlace(u"WyrmgatePrefs.dat"_s) + reason + u"; it cannot be written (Permission denied)\n\n"_s +
                      u"This is told at every start until they can be moved to "_s + folder + u"/."_s)
            << program.asked.at(0).text.toStdString();
    }
    // Read, and not saved: the box says what is so.
    expectTheUsersChoices();
    KestinPreferences store;
    EXPECT_THROW(store.AllowVersionCheck(true), IOException);
    EXPECT_EQ(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), settings);
}

// A write-protected settings file of the user's in a folder they may write
// moves and is theirs to change as before: the moved file is made writable,
// nothing is told and changes are saved. A link to a file that cannot be
// written moves as a link, its file is left as it is, and the box tells that
// the settings are read but no change is saved.
TEST_F(PreferencesFolderTest, AMovedSettingsFileTheUserCannotWriteIsMadeWritableOrTold)
{
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;  // nobody
    struct Case {
        const char* name;
        bool linked;
    };
    for (const Case& c : {Case{"a write-protected file", false}, Case{"a link to a write-protected file", true}}) {
        SCOPED_TRACE(c.name);
        const QString kept = keptSettings();
        const QByteArray settings = c.linked ? linkedSettings(false) : earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
        const QString file = c.linked ? kept : oldPlace(u"WyrmgatePrefs.dat"_s);
        const QByteArray keptFolder = QFile::encodeName(QFileInfo(kept).path());
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        if (asRoot) {
            for (const QString& path : {root() + u"Config"_s, root() + u"Preferences"_s, file, QFileInfo(kept).path()})
                if (QFileInfo::exists(path))
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0) << path.toStdString();
            if (c.linked)  // a file of another's: its own write right decides
                ASSERT_EQ(::chown(QFile::encodeName(kept).constData(), 0, 0), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        if (c.linked)
            ASSERT_EQ(::chmod(keptFolder.constData(), 0555), 0);
        const auto clear = qScopeGuard([&] {
            (void)::chmod(keptFolder.constData(), 0755);
            (void)::chmod(QFile::encodeName(kept).constData(), 0644);
            QFile::remove(newPlace(u"WyrmgatePrefs.dat"_s));
            QFile::remove(kept);
        });
        std::optional<ActingUser> user;
        if (asRoot) {
            user.emplace(kUser, kUser, std::vector<gid_t>{});
            ASSERT_TRUE(user->ok());
        }
        ScriptedDialogService dialogs;
        PreferencesFolder::moveFromOldPlace(dialogs);
        expectTheUsersChoices();
        if (!c.linked) {
            EXPECT_TRUE(dialogs.asked.isEmpty());
            EXPECT_EQ(QFileInfo(newPlace(u"WyrmgatePrefs.dat"_s)).permissions() & QFileDevice::WriteOwner,
                      QFileDevice::WriteOwner);
            {
                KestinPreferences store;
                store.AllowVersionCheck(true);
            }
            EXPECT_NE(readFile(newPlace(u"WyrmgatePrefs.dat"_s)), settings);
            continue;
        }
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.at(0).text,
                  u"These settings files were moved to "_s + root() + u"Preferences/ and are read there, but no "
                  "change to the settings is saved until they can be written:\n"_s +
                      newPlace(u"WyrmgatePrefs.dat"_s) + u": it cannot be written (Permission denied)"_s)
            << dialogs.asked.at(0).text.toStdString();
        EXPECT_EQ(QFileInfo(kept).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
        KestinPreferences store;
        EXPECT_THROW(store.AllowVersionCheck(true), IOException);
        EXPECT_EQ(readFile(kept), settings);
    }
}

// Two copies of the program started at the same moment both make the move:
// whichever of them moves or copies a file, neither finds a failure, and the
// files are in the Preferences folder once.
TEST_F(PreferencesFolderTest, TwoCopiesMovingAtOnceFindNoFailure)
{
    const QString kept = root() + u"Config/dotfiles/Wyrmgate Recent Items"_s;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (const char* name : {"WyrmgatePrefs.dat", "WyrmgatePrefs.dat.damaged", "Wyrmgate Recent Items"})
            QFile::remove(newPlace(QString::fromLatin1(name)));
        writeFile(u"Config/WyrmgatePrefs.dat"_s, "settings");
        writeFile(u"Config/WyrmgatePrefs.dat.damaged"_s, "damaged");
        writeFile(u"Config/dotfiles/Wyrmgate Recent Items"_s, "recent");
        ASSERT_TRUE(QFile::link(u"dotfiles/Wyrmgate Recent Items"_s, oldPlace(u"Wyrmgate Recent Items"_s)));
        std::atomic<int> ready{0};
        QList<PreferencesFolder::Unmoved> found[2];
        std::thread copies[2];
        for (int i = 0; i < 2; ++i) {
            copies[i] = std::thread([&, i] {
                ++ready;
                while (ready.load() < 2) {
                }
                found[i] = PreferencesFolder::moveFromOldPlace();
            });
        }
        for (std::thread& copy : copies)
            copy.join();
        for (const QList<PreferencesFolder::Unmoved>& unmoved : found) {
            for (const PreferencesFolder::Unmoved& file : unmoved)
                ADD_FAILURE() << file.file.toStdString() << ": " << file.reason.toStdString();
        }
        EXPECT_EQ(readFile(newPlace(u"WyrmgatePrefs.dat"_s)), QByteArray("settings"));
        EXPECT_EQ(readFile(newPlace(u"WyrmgatePrefs.dat.damaged"_s)), QByteArray("damaged"));
        EXPECT_EQ(QFileInfo(newPlace(u"Wyrmgate Recent Items"_s)).canonicalFilePath(), QFileInfo(kept).canonicalFilePath());
        EXPECT_FALSE(QFileInfo::exists(oldPlace(u"WyrmgatePrefs.dat"_s)));
        EXPECT_FALSE(QFileInfo(oldPlace(u"Wyrmgate Recent Items"_s)).isSymLink());
        if (HasFailure())
            break;
    }
}

// Both places hold a file: the Preferences folder's is the newer and stays;
// the old one is left alone, and nothing is said.
TEST_F(PreferencesFolderTest, BothPlacesHoldingAFileKeepBothAndSayNothing)
{
    const QByteArray settings = earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
    writeFile(u"Preferences/WyrmgatePrefs.dat"_s, "newer");
    ScriptedDialogService dialogs;
    PreferencesFolder::moveFromOldPlace(dialogs);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(readFile(oldPlace(u"WyrmgatePrefs.dat"_s)), settings);
    EXPECT_EQ(readFile(newPlace(u"WyrmgatePrefs.dat"_s)), QByteArray("newer"));
}

} // namespace
} // namespace wg

namespace wg {
namespace {

// Running the program as root (sudo, with the user's home) leaves a settings
// file of root's that the user may not read, at the old place or the new.
// The box at start says what is true: the file is not read, defaults are
// used, nothing is saved; and how to get the settings back. Reading the
// store says the same.
TEST_F(PreferencesFolderTest, ASettingsFileLeftRootsIsToldAsNotReadWithTheWayBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of root's the user may not read needs root to make";
    constexpr uid_t kUser = 65534;  // nobody
    struct Case {
        const char* name;
        bool atTheOldPlace;
    };
    for (const Case& c : {Case{"in the program's own folder", false}, Case{"where an earlier version kept it", true}}) {
        SCOPED_TRACE(c.name);
        const QString file = c.atTheOldPlace ? oldPlace(u"WyrmgatePrefs.dat"_s) : newPlace(u"WyrmgatePrefs.dat"_s);
        if (c.atTheOldPlace)
            (void)earlierSettings(u"Config/WyrmgatePrefs.dat"_s);
        else
            KestinPreferences().AllowVersionCheck(false);
        const QByteArray settings = readFile(file);
        ASSERT_FALSE(settings.isEmpty());
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        for (const QString& path : {root() + u"Config"_s, root() + u"Preferences"_s})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        const auto clear = qScopeGuard([&] {
            QFile::remove(newPlace(u"WyrmgatePrefs.dat"_s));
            QFile::remove(oldPlace(u"WyrmgatePrefs.dat"_s));
        });
        const QString read = newPlace(u"WyrmgatePrefs.dat"_s);  // moved there, root's still
        const QString told = u"These settings files cannot be read, so they are not read: default settings are used "
                             "and no change to the settings is saved until they can be read again. This is told at "
                             "every start until then:\n"_s +
                             read +
                             u": it belongs to root and you may not read it (Permission denied); to get these "
                             "settings back, give it back to you: sudo chown nobody: '"_s +
                             read + u"'"_s;
        ScriptedDialogService dialogs;
        {
            ActingUser user(kUser, kUser, {});
            ASSERT_TRUE(user.ok());
            PreferencesFolder::moveFromOldPlace(dialogs);
            try {
                KestinPreferences store;
                ADD_FAILURE() << "a settings file the user may not read was read";
            } catch (const IOException& failure) {
                EXPECT_TRUE(failure.Message.endsWith(u"sudo chown nobody: '"_s + read + u"'"_s))
                    << failure.Message.toStdString();
            }
        }
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.at(0).text, told) << dialogs.asked.at(0).text.toStdString();
        EXPECT_FALSE(dialogs.asked.at(0).text.contains(u"are read there"_s));
        // The file is left as it was, for the user to take back.
        EXPECT_EQ(readFile(read), settings);
        // The Updater leaves what every start finds again to the program it starts.
        ScriptedDialogService updaters;
        {
            ActingUser user(kUser, kUser, {});
            ASSERT_TRUE(user.ok());
            PreferencesFolder::moveFromOldPlace(updaters, PreferencesFolder::Mover::Updater);
        }
        EXPECT_TRUE(updaters.asked.isEmpty());
        // Given back, it is read as the user's own again and nothing is told.
        ASSERT_EQ(::chown(QFile::encodeName(read).constData(), kUser, kUser), 0);
        ScriptedDialogService after;
        {
            ActingUser user(kUser, kUser, {});
            ASSERT_TRUE(user.ok());
            PreferencesFolder::moveFromOldPlace(after);
            EXPECT_FALSE(KestinPreferences().AllowVersionCheck());
        }
        EXPECT_TRUE(after.asked.isEmpty());
    }
}

// Root's run can have made the program's folder itself: the user may not
// even open it. The box names the folder and how to get it back.
TEST_F(PreferencesFolderTest, AProgramFolderLeftRootsIsToldWithTheWayBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of root's the user may not open needs root to make";
    constexpr uid_t kUser = 65534;  // nobody
    KestinPreferences().AllowVersionCheck(false);
    const QString folder = root() + u"Preferences"_s;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(root() + u"Config"_s).constData(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    ScriptedDialogService dialogs;
    {
        ActingUser user(kUser, kUser, {});
        ASSERT_TRUE(user.ok());
        PreferencesFolder::moveFromOldPlace(dialogs);
    }
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked.at(0).text.endsWith(
        newPlace(u"WyrmgatePrefs.dat"_s) + u": its folder "_s + folder +
        u" belongs to root and you may not open it (Permission denied); to get these settings back, give it back to "
        "you: sudo chown -R nobody: '"_s +
        folder + u"'"_s))
        << dialogs.asked.at(0).text.toStdString();
}

} // namespace
} // namespace wg
