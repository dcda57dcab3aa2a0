// The privileged start: the program and each parameter as its own argument,
// and what the user is told when the rights are not given.
#include "launch/Launcher.h"

#include "platform/PrivilegedStart.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "support/FakePrivilegedRunner.h"
#include "support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace wg {
namespace {

ScriptedDialogService& scriptedDialogs()
{
    return *static_cast<ScriptedDialogService*>(Services::installedDialogs());
}

TEST(LauncherParameters, EmptyItemsAreKeptInTheListButNotInTheText)
{
    Launcher launcher;
    launcher.setParameters({QString(), QStringLiteral("a b"), QString(), QStringLiteral("c")});
    EXPECT_EQ(launcher.sParameters(), QStringLiteral("a b c"));
    EXPECT_EQ(launcher.sParametersArray().size(), 4);
    launcher.setParameters({QString()});
    EXPECT_EQ(launcher.sParameters(), QString());
    EXPECT_EQ(launcher.sParametersArray(), QStringList{QString()});

    launcher.setApplication(FolderItem(QStringLiteral("/bin/true")));
    launcher.setApplication(FolderItem());
    EXPECT_EQ(launcher.application().path(), QStringLiteral("/bin/true"));
}

TEST(LauncherStartAuthenticated, RunsTheProgramWithItsArguments)
{
    scriptedDialogs().reset();
    FakePrivilegedRunner runner;
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
    Launcher launcher;
    launcher.setApplication(FolderItem(QStringLiteral("/opt/Tools/Updater $(x)")));
    launcher.setParameters({QStringLiteral("it's; rm -rf /"), QString()});
    launcher.StartAuthenticated();
    ASSERT_EQ(runner.requests().size(), 1);
    EXPECT_EQ(runner.requests().first().program, QStringLiteral("/opt/Tools/Updater $(x)"));
    EXPECT_EQ(runner.requests().first().arguments, (QStringList{QStringLiteral("it's; rm -rf /"), QString()}));
    EXPECT_TRUE(scriptedDialogs().asked.isEmpty());
    EXPECT_EQ(launcher.authErrorDescription(), QStringLiteral("Successly Executed"));
}

TEST(LauncherStartAuthenticated, FailuresAreShown)
{
    struct Case {
        const char* name;
        bool started;
        int exitCode;
        QString message;
    };
    const Case cases[] = {
        {"dismissed", true, 126, QStringLiteral("User Cancelled it!")},
        {"refused", true, 127,
         QStringLiteral("Unknown error! \r\nerrAuthorizationDenied (-60005)\r\nThe Security Server denied "
                        "authorization for one or more requested rights. This error is also returned if there was "
                        "no definition found in the policy database, or a definition could not be created.")},
        {"not started", false, -1,
         QStringLiteral("Unknown error! \r\nerrAuthorizationToolExecuteFailure (-60031)\r\nThe tool failed to "
                        "execute.")},
        {"program failed on its own", true, 3, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDialogs().reset();
        FakePrivilegedRunner runner;
        ProcessResult result;
        result.started = c.started;
        result.exitCode = c.exitCode;
        runner.enqueue(result);
        const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
        Launcher launcher;
        launcher.setApplication(FolderItem(QStringLiteral("/bin/sh")));
        launcher.setParameters({QStringLiteral("/tmp/x")});
        launcher.StartAuthenticated();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(scriptedDialogs().asked.isEmpty());
        } else {
            ASSERT_EQ(scriptedDialogs().asked.size(), 1);
            EXPECT_EQ(scriptedDialogs().asked.first().text, c.message);
        }
    }
}

TEST(LauncherStartAuthenticated, NoProgramRaises)
{
    Launcher launcher;
    EXPECT_THROW(launcher.StartAuthenticated(), NilObjectException);
}

TEST(LauncherStartAuthenticated, ErrorTexts)
{
    EXPECT_EQ(Launcher().authErrorDescription(), QStringLiteral("Successly Executed"));
    EXPECT_EQ(PrivilegedStart::errorDescription(-60006),
              QStringLiteral("errAuthorizationCanceled (-60006)\r\nThe user canceled the operation."));
    EXPECT_EQ(PrivilegedStart::errorDescription(5), QStringLiteral("Unknown Error Code(5)"));
}

} // namespace
} // namespace wg
