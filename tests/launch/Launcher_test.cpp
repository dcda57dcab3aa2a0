// The privileged start: the program and each parameter as its own argument,
// and what the user is told when the rights are not given.
#include "launch/Launcher.h"

#include "platform/PrivilegedStart.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FakeProcessRunner.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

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

TEST(LauncherParameters, TheFourFormsJoinAndKeep)
{
    Launcher launcher;
    launcher.setParameters({QStringLiteral("a"), QString(), QStringLiteral("b")});
    EXPECT_EQ(launcher.sParameters(), QStringLiteral("a b"));
    EXPECT_EQ(launcher.sParametersArray().size(), 3);
    launcher.addParameters({QStringLiteral("c"), QString()});
    EXPECT_EQ(launcher.sParameters(), QStringLiteral("a b c"));
    EXPECT_EQ(launcher.sParametersArray(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(launcher.parametersWereEscaped());

    launcher.setParametersEscaped({QStringLiteral("my file"), QStringLiteral("x")});
    EXPECT_EQ(launcher.sParameters(), QStringLiteral("\"my file\" x"));
    EXPECT_EQ(launcher.sParametersArray(), (QStringList{QStringLiteral("my file"), QStringLiteral("x")}));
    EXPECT_TRUE(launcher.parametersWereEscaped());
    launcher.addParametersEscaped({QStringLiteral("two words")});
    EXPECT_EQ(launcher.sParameters(), QStringLiteral("\"my file\" x \"two words\""));
    EXPECT_EQ(launcher.sParametersArray().last(), QStringLiteral("two words"));

    // One item beginning with a blank keeps it in the text.
    launcher.setParameters({QStringLiteral(" -home /x")});
    EXPECT_EQ(launcher.sParameters(), QStringLiteral(" -home /x"));
    EXPECT_FALSE(launcher.parametersWereEscaped());

    launcher.setCoreAffinity(4, QStringLiteral("Neverwinter Nights 2.app"));
    EXPECT_EQ(launcher.sCoreAffinity(), QStringLiteral("4"));
    EXPECT_EQ(launcher.sAffinityExecutableName(), QStringLiteral("Neverwinter Nights 2.app"));
    EXPECT_FALSE(launcher.LaunchAuth());
}

class LauncherStart : public TempRootTest {};

TEST_F(LauncherStart, RunsTheProgramDetachedWithEachParameterOneArgument)
{
    scriptedDialogs().reset();
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    const QString program = writeFile(QStringLiteral("Games/Neverwinter Nights 2.app/Contents/MacOS/nwn2"), "x");
    QStringList opened;
    Launcher::setDebugDocumentOpener([&](const QString& type, const QString& text, const QString& name) {
        opened << type << text << name;
    });
    Launcher launcher;
    launcher.setApplication(FolderItem(program));
    launcher.setStartingDirectory(root() + QStringLiteral("Games"));
    launcher.setStartingDirectory(root() + QStringLiteral("Missing"));  // kept as it was
    launcher.setParameters({QStringLiteral("-home"), QStringLiteral("/tmp/a b; rm -rf ~"), QString(),
                            QStringLiteral("+connect"), QStringLiteral("h:5121")});
    launcher.setDebugging(true);
    launcher.Start();
    Launcher::setDebugDocumentOpener({});

    ASSERT_EQ(runner.requests().size(), 1);
    const ProcessRequest request = runner.requests().first();
    EXPECT_EQ(request.program, program);
    EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("-home"), QStringLiteral("/tmp/a b; rm -rf ~"),
                                              QStringLiteral("+connect"), QStringLiteral("h:5121")}));
    EXPECT_EQ(request.workingDirectory, root() + QStringLiteral("Games"));
    EXPECT_TRUE(request.detach);
    EXPECT_EQ(launcher.sResult, QString());
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QStringLiteral("document/txt"));
    EXPECT_EQ(opened[1], QStringLiteral("\"") + program + QStringLiteral("\" -home \"/tmp/a b; rm -rf ~\" +connect h:5121\r\n"));
    EXPECT_EQ(opened[2], QStringLiteral("startcommand.txt"));
    EXPECT_TRUE(scriptedDialogs().asked.isEmpty());
}

TEST_F(LauncherStart, MissingProgramOrFailedStart)
{
    scriptedDialogs().reset();
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    Launcher launcher;
    launcher.sResult = QStringLiteral("earlier");
    launcher.Start();
    launcher.setApplication(FolderItem(root() + QStringLiteral("nothing")));
    launcher.Start();
    EXPECT_TRUE(runner.requests().isEmpty());
    ASSERT_EQ(scriptedDialogs().asked.size(), 2);
    EXPECT_EQ(scriptedDialogs().asked.first().text, QStringLiteral("Start app does not exist"));
    EXPECT_EQ(scriptedDialogs().asked.at(1).text, QStringLiteral("Start app does not exist: ") + root() +
                                                      QStringLiteral("nothing"));
    for (const auto& asked : scriptedDialogs().asked)
        EXPECT_EQ(asked.icon, DialogIcon::Caution);
    EXPECT_EQ(launcher.sResult, QStringLiteral("earlier"));

    ProcessResult failed;
    failed.started = false;
    runner.enqueue(failed);
    const QString program = writeFile(QStringLiteral("game"), "x");
    launcher.setApplication(FolderItem(program));
    launcher.Start();
    EXPECT_EQ(launcher.sResult, QStringLiteral("Could not start ") + program);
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
        QByteArray pkexecSaid;
        QString message;
    };
    const QString polkit = QStringLiteral("The system's polkit refused the request for administrator rights, or it is "
                                          "not running (its daemon, or an authentication agent in your session). ");
    const Case cases[] = {
        {"dismissed", true, 126, {}, QStringLiteral("User Cancelled it!")},
        {"no authentication agent", true, 127,
         "Error executing command as another user: No authentication agent found.\n",
         polkit + QStringLiteral("pkexec said: \"Error executing command as another user: No authentication agent "
                                 "found.\"")},
        {"no polkit daemon", true, 127,
         "Error checking for authorization org.example.run: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "
         "The name org.freedesktop.PolicyKit1 was not provided by any .service files\nmore\n",
         polkit + QStringLiteral("pkexec said: \"Error checking for authorization org.example.run: "
                                 "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name "
                                 "org.freedesktop.PolicyKit1 was not provided by any .service files\"")},
        {"refused without a word", true, 127, {}, polkit + QStringLiteral("pkexec gave no reason.")},
        {"not started", false, -1, {},
         QStringLiteral("Administrator rights are asked for through pkexec (polkit), and pkexec could not be "
                        "started. Install it (the package \"pkexec\"), then try again.")},
        {"program failed on its own", true, 3, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDialogs().reset();
        FakePrivilegedRunner runner;
        ProcessResult result;
        result.started = c.started;
        result.exitCode = c.exitCode;
        result.standardError = c.pkexecSaid;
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
