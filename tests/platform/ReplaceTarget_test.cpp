// What the replace helper takes with administrator rights, on files under a
// temporary root: the one hosts file and existing game settings files that
// belong to their folder's owner, reached without any link.
#include "platform/ReplaceTarget.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace wg {
namespace {

using Kind = ReplaceTarget::Kind;

class ReplaceTargetTest : public TempRootTest {
protected:
    [[nodiscard]] ReplaceTarget::Verdict check(const QString& path) const
    {
        const QString hosts = root() + QStringLiteral("etc/hosts");
        return ReplaceTarget::check(path, [hosts](const QString& p) { return p == hosts; });
    }
};

TEST_F(ReplaceTargetTest, OnlyTheHostsFileAndExistingGameSettingsAreTaken)
{
    const QString hosts = writeFile(QStringLiteral("etc/hosts"), "127.0.0.1 localhost\n");
    writeFile(QStringLiteral("etc/shadow"), "x");
    writeFile(QStringLiteral("games/nwn2/NWN2.INI"), "[A]\n");
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("games/nwn2/folder.ini")));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("etc/shadow"), root() + QStringLiteral("games/nwn2/shadow.ini")));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("games/nwn2"), root() + QStringLiteral("games/linked")));
    struct Case {
        const char* name;
        QString path;
        Kind kind;
        QString why;
    };
    const Case cases[] = {
        {"the hosts file", hosts, Kind::HostsFile, {}},
        {"a game's settings file, any letter case", root() + QStringLiteral("games/nwn2/NWN2.INI"),
         Kind::GameSettings, {}},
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
        EXPECT_EQ(verdict.reason, c.why.isEmpty() ? QString()
                                                  : QStringLiteral("The file ") + c.path +
                                                        QStringLiteral(" is not replaced with administrator rights: ") +
                                                        c.why);
    }
}

// A file put into a user's folder (a hard link to, or a move of, someone
// else's file) keeps its owner: only a file of the folder's own owner is taken.
TEST_F(ReplaceTargetTest, ASettingsFileMustBelongToTheOwnerOfItsFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files away needs root";
    const QString folder = root() + QStringLiteral("games/nwn");
    const QString file = writeFile(QStringLiteral("games/nwn/nwn.ini"), "[A]\n");
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray fileName = QFile::encodeName(file);
    struct Case {
        const char* name;
        uid_t folderOwner;
        uid_t fileOwner;
        Kind kind;
    };
    const Case cases[] = {
        {"root's file in root's folder", 0, 0, Kind::GameSettings},
        {"a user's file in the user's folder", 4321, 4321, Kind::GameSettings},
        {"root's file in a user's folder", 4321, 0, Kind::Refused},
        {"another user's file in a user's folder", 4321, 1234, Kind::Refused},
        {"a user's file in root's folder", 0, 4321, Kind::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(folderName.constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chown(fileName.constData(), c.fileOwner, c.fileOwner), 0);
        const ReplaceTarget::Verdict verdict = check(file);
        EXPECT_EQ(verdict.kind, c.kind);
        if (c.kind == Kind::Refused) {
            EXPECT_TRUE(verdict.reason.endsWith(QStringLiteral("it does not belong to the owner of its folder")));
        }
    }
}

} // namespace
} // namespace wg
