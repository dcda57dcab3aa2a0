// The chosen game's player, override and managed folders, and the second
// game's talk table.
#include "launch/GameFolders.h"

#include "formats/Dialogger.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace wg {
namespace {

class GameFoldersTest : public TempRootTest {};

TEST_F(GameFoldersTest, FirstGameUsesItsApplicationFolderAndNeverCreatesOverride)
{
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("Applications/Neverwinter Nights")));
    const QString app = root() + QStringLiteral("Applications/Neverwinter Nights");
    EXPECT_EQ(GameFolders::GetFolderPlayer(false, QStringLiteral("/somewhere/else")).path(), app);
    EXPECT_EQ(GameFolders::GetOverrideFolder(false, QString()).path(), app + QStringLiteral("/Override"));
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/Override")));
}

TEST_F(GameFoldersTest, SecondGameTypedFolderOrTheDefaultOne)
{
    // No default player folder: all three find nothing.
    EXPECT_TRUE(GameFolders::GetFolderPlayer(true, QString()).isNull());
    EXPECT_TRUE(GameFolders::GetOverrideFolder(true, QString()).isNull());
    EXPECT_TRUE(GameFolders::GetManagedFolder(true, QString()).isNull());

    const QString fallback = root() + QStringLiteral("Documents/Neverwinter Nights 2");
    ASSERT_TRUE(QDir().mkpath(fallback));
    const QString missing = root() + QStringLiteral("Not There");
    EXPECT_TRUE(GameFolders::GetFolderPlayer(true, missing).isNull());
    EXPECT_EQ(GameFolders::GetManagedFolder(true, missing).path(), fallback + QStringLiteral("/Override/_Managed"));
    EXPECT_TRUE(QFileInfo(fallback + QStringLiteral("/Override/_Managed")).isDir());
    EXPECT_EQ(GameFolders::GetFolderPlayer(true, QString()).path(), fallback);

    const QString typed = root() + QStringLiteral("Players/Mine");
    ASSERT_TRUE(QDir().mkpath(typed));
    EXPECT_EQ(GameFolders::GetFolderPlayer(true, typed).path(), typed);
    EXPECT_EQ(GameFolders::GetOverrideFolder(true, typed).path(), typed + QStringLiteral("/Override"));
    EXPECT_TRUE(QFileInfo(typed + QStringLiteral("/Override")).isDir());
}

TEST_F(GameFoldersTest, TalkTableOpenedOnlyWhenNoneIsGiven)
{
    std::unique_ptr<Dialogger> table;
    GameFolders::OpenTlkFile(table);
    ASSERT_NE(table, nullptr);  // a new, empty table when the file is missing
    Dialogger* given = table.get();
    GameFolders::OpenTlkFile(table);
    EXPECT_EQ(table.get(), given);
}

} // namespace
} // namespace wg
