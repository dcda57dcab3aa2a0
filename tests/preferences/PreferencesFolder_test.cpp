// The settings files of an earlier version move from the top of the config
// folder into the program's own folder, once, names kept.
#include "preferences/PreferencesFolder.h"

#include "preferences/KestinPreferences.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

class PreferencesFolderTest : public TempRootTest {
protected:
    // The old place stands in for ~/.config, the new one for ~/.config/wyrmgate.
    QString oldPlace(const QString& name) const { return SpecialFolders::ConfigHome() + name; }
    QString newPlace(const QString& name) const { return root() + u"Preferences/"_s + name; }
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

} // namespace
} // namespace wg
