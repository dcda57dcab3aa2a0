// A server configuration set added from the main window opens in the server
// settings window, which saves its defaults into the new set.
#include "editors/DocumentWindowClasses.h"
#include "app/shell/Wyrmgate.h"

#include "documents/DocumentController.h"
#include "editors/WindDocServerCFG.h"
#include "gamesettings/ConfigurationSet.h"
#include "platform/Services.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

namespace wg {
namespace {

class WindDocServerCFGFromMainWindow : public TempRootTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the window is built on the temporary root; TearDown runs
        // the reverse order.
        TempRootTest::SetUp();
        registerDocumentWindowClasses();  // as start-up does
        window = new Wyrmgate;
        // Stopped so that no timer tick runs a handler in the middle of the test.
        window->Timer1()->stop();
    }
    void TearDown() override
    {
        delete window.data();
        TempRootTest::TearDown();
    }
    QPointer<Wyrmgate> window;
};

TEST_F(WindDocServerCFGFromMainWindow, AddedSetHoldsTheWindowDefaults)
{
    auto& dialogs = *static_cast<ScriptedDialogService*>(Services::installedDialogs());
    dialogs.reset();
    ASSERT_TRUE(ConfigurationSet::folder(ConfigurationSet::Kind::Server).CreateAsFolder());
    // The answer has to be queued before the click, because click() runs the button's handler
    // before it returns.
    dialogs.answer(QStringLiteral("Moonwell"));
    window->findChild<QPushButton*>(QStringLiteral("Bevel_AddServerConfig"))->click();

    const FolderItem created = ConfigurationSet::setFile(ConfigurationSet::Kind::Server, QStringLiteral("Moonwell"));
    // Runs on every way out, a failed ASSERT included, and closes the settings window before
    // TearDown deletes the main one. Deleting null is harmless if no document was opened.
    const auto closeIt = qScopeGuard([&] { delete DocumentController::getDocumentByName(created.Name()); });
    ASSERT_TRUE(created.Exists());
    auto* settings = qobject_cast<WindDocServerCFG*>(DocumentController::getDocumentByName(created.Name()));
    ASSERT_NE(settings, nullptr);
    // The document counts as edited although its defaults are already on disk.
    EXPECT_TRUE(settings->GetDocumentEdited());
    const QByteArray saved = readFile(created.path());
    for (const char* line : {"[Server Options]\r\n", "Server Name=YourServerName\r\n", "Game Port=5121\r\n",
                             "[nwnx.ini]\r\n", "gamespyPort=5121\r\n", "[xp_sqlite.ini]\r\n", "class=SQLoff\r\n"})
        EXPECT_TRUE(saved.contains(line)) << line;
    // testAnyFlags is true if either bit is set, so this demands that neither group nor others can
    // read the file.
    EXPECT_FALSE(QFileInfo(created.path()).permissions().testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

} // namespace
} // namespace wg
