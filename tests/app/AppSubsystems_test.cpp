/*
 * Runs the default start-up and quit steps against a temporary folder tree and checks what they
 * leave in DataFolder and MenuManager. Both keep static state, so the fixture clears it after the
 * test. The order of the steps carries the meaning: the data folder step is tried before and after
 * its directory exists, and the recent list is saved, emptied and loaded again. A separate test
 * without the fixture checks the class and caption of one item on the shared menu bar.
 */
#include "app/shell/AppSubsystems.h"
#include "app/shell/MenuBarNWN.h"
#include "documents/DataFolder.h"
#include "documents/MenuManager.h"
#include "platform/SpecialFolders.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wg;

namespace {
class AppSubsystemsDefaults : public TempRootTest {
protected:
    void TearDown() override
    {
        // The static state is cleared while the temporary root still stands; the base class tears
        // down last.
        DataFolder::reset();
        MenuManager::clearRecentItems();
        TempRootTest::TearDown();
    }
};
} // namespace

TEST_F(AppSubsystemsDefaults, StartUpAndQuitStepsReachTheDocumentFramework)
{
    const AppSubsystems subsystems = AppSubsystems::defaults();
    EXPECT_FALSE(subsystems.SetupDataFolder());  // no "Data" beside the application yet

    // The path is joined without a separator, so it relies on ApplicationFolder() ending in one.
    // The new subfolder is what getFolderItemName(0) reports below.
    QDir().mkpath(SpecialFolders::ApplicationFolder() + QStringLiteral("Data/NWN2_1.23"));
    EXPECT_TRUE(subsystems.SetupDataFolder());
    EXPECT_EQ(DataFolder::getFolderItemName(0), QStringLiteral("NWN2_1.23"));

    const QString file = writeFile(QStringLiteral("notes.txt"), "x");
    MenuManager::RecentAdd(file);
    subsystems.RecentSave();
    EXPECT_TRUE(QFileInfo::exists(SpecialFolders::Preferences() + QStringLiteral("Wyrmgate Recent Items")));
    // Emptying the list in memory means the single entry found below can only have come back
    // through RecentLoad().
    MenuManager::clearRecentItems();
    subsystems.RecentLoad();
    ASSERT_EQ(MenuManager::recentItems().size(), 1);
    EXPECT_EQ(MenuManager::recentItems().at(0).name, QStringLiteral("notes.txt"));
}

TEST(MenuBarNWNCompare, TheNoneItemAnswersForItself)
{
    MenuItem* none = MenuBarNWN::shared().find(QStringLiteral("CompareNone"));
    ASSERT_NE(none, nullptr);
    EXPECT_NE(qobject_cast<VersionNoneMenuItem*>(none), nullptr);
    EXPECT_EQ(none->Text(), QStringLiteral("None"));
}
