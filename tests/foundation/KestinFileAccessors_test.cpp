/*
 * Runs the folder and file choosers against a scripted dialog service instead of real windows. A
 * queued answer stands for the user's choice; with none queued the dialog counts as cancelled, and
 * the start path must come back. The service also logs what was asked, so the tests can check the
 * kind of dialog and its title.
 */
#include "foundation/KestinFileAccessors.h"

#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

using namespace wg;

class KestinFileAccessorsTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The service is shared, so answers and log entries left by an earlier test would
        // otherwise show up here.
        dialogs().reset();
    }
    static ScriptedDialogService& dialogs() { return ScriptedDialogService::installed(); }
};

TEST_F(KestinFileAccessorsTest, SelectFolderCancelledGivesTheStartPathBack)
{
    struct Case {
        QString start;
        QString result;
    };
    const Case cases[] = {
        {QStringLiteral("/Macintosh HD/Games/"), QStringLiteral("/Macintosh HD/Games/")},
        {root(), root()},
        // An empty field stays empty rather than becoming the root folder.
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        // Cleared for each case, so that asked holds one entry when its size is checked.
        dialogs().reset();
        EXPECT_EQ(KestinFileAccessors::selectFolder(c.start, QStringLiteral("Player Folder"), QStringLiteral("Pick one")),
                  c.result);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].kind, QStringLiteral("folder"));
        EXPECT_EQ(dialogs().asked[0].text, QStringLiteral("Player Folder"));
    }
}

TEST_F(KestinFileAccessorsTest, SelectFolderGivesTheChosenFolderStored)
{
    dialogs().answer(root() + QStringLiteral("My Games/"));
    EXPECT_EQ(KestinFileAccessors::selectFolder(QStringLiteral("/old/"), QStringLiteral("t"), QStringLiteral("p")),
              root() + QStringLiteral("My Games/"));
}

TEST_F(KestinFileAccessorsTest, SelectSQLLiteFile)
{
    // One answer serves two calls: the first uses it up, so the second finds none and is
    // cancelled.
    dialogs().answer(root() + QStringLiteral("data/server.db"));
    EXPECT_EQ(KestinFileAccessors::selectSQLLiteFile(QStringLiteral("/old.db"), QStringLiteral("t"), QStringLiteral("p")),
              root() + QStringLiteral("data/server.db"));
    EXPECT_EQ(dialogs().asked.last().kind, QStringLiteral("open"));
    // Cancelled: the start path comes back.
    EXPECT_EQ(KestinFileAccessors::selectSQLLiteFile(QStringLiteral("/srv/nwn/old.rsd"), QString(), QString()),
              QStringLiteral("/srv/nwn/old.rsd"));
}
