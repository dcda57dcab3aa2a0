#include "platform/ProcessRunner.h"

#include "support/TempRoot.h"

#include <QStandardPaths>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace wg;

namespace {
class RealProcessRunnerTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        program = installFakeProgram(QStringLiteral("Tool Folder/fake tool"));
    }

    // The arguments of each run, as the program received them.
    QList<QStringList> loggedRuns() const
    {
        QList<QStringList> runs;
        const QString log = QString::fromUtf8(readFile(program + QStringLiteral(".argv.log")));
        for (const QString& line : log.split(u'\n')) {
            if (line.startsWith(QStringLiteral("--- ")))
                runs.append(QStringList());
            else if (!runs.isEmpty())
                runs.last().append(line);
        }
        // Every argument line ends in a line feed, so the last run gains one empty tail.
        if (!runs.isEmpty() && !runs.last().isEmpty())
            runs.last().removeLast();
        return runs;
    }

    QString program;
};
} // namespace

TEST_F(RealProcessRunnerTest, ArgumentsArriveExactlyAsGivenWithoutAShell)
{
    const QStringList arguments{QStringLiteral("two words"), QStringLiteral("say \"hi\""), QStringLiteral("it's"),
                                QStringLiteral("a;b"),       QStringLiteral("$(x)"),      QStringLiteral("&&"),
                                QStringLiteral("`id`"),      QStringLiteral("*"),         QStringLiteral("> out.txt"),
                                QString(),                   QStringLiteral("Ärger")};
    writeFile(QStringLiteral("Tool Folder/fake tool.stdout"), "printed\r\nbytes\n");
    writeFile(QStringLiteral("Tool Folder/fake tool.exit"), "7\n");

    RealProcessRunner runner;
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingDirectory = root();
    const ProcessResult result = runner.run(request);

    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_GT(result.processId, 0);
    EXPECT_EQ(result.standardOutput, QByteArray("printed\r\nbytes\n"));
    EXPECT_EQ(loggedRuns(), QList<QStringList>{arguments});
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("out.txt")));
}

TEST_F(RealProcessRunnerTest, EnvironmentItemsAreAddedToTheInheritedOnes)
{
    const QString printenv = QStandardPaths::findExecutable(QStringLiteral("printenv"));
    if (printenv.isEmpty())
        GTEST_SKIP() << "no printenv";
    RealProcessRunner runner;
    ProcessRequest request;
    request.program = printenv;
    request.arguments = {QStringLiteral("WG_PREFIX_TEST"), QStringLiteral("PATH")};
    // The value keeps blanks and further "=" signs; an item without "=" is ignored.
    request.environment = {QStringLiteral("WG_PREFIX_TEST=/a b/c=d"), QStringLiteral("NOEQUALS")};
    const ProcessResult result = runner.run(request);
    ASSERT_TRUE(result.started);
    const QList<QByteArray> lines = result.standardOutput.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QByteArray("/a b/c=d"));
    EXPECT_EQ(lines.at(1), qgetenv("PATH"));
}

TEST_F(RealProcessRunnerTest, ExitCodeDefaultsToZero)
{
    RealProcessRunner runner;
    ProcessRequest request;
    request.program = program;
    const ProcessResult result = runner.run(request);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.standardOutput.isEmpty());
    EXPECT_EQ(loggedRuns(), QList<QStringList>{QStringList()});
}

TEST_F(RealProcessRunnerTest, MissingProgramDoesNotStart)
{
    RealProcessRunner runner;
    ProcessRequest request;
    request.program = root() + QStringLiteral("Tool Folder/no such tool");
    const ProcessResult result = runner.run(request);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1);
}

TEST_F(RealProcessRunnerTest, TimeoutKillsAProgramThatDoesNotEnd)
{
    writeFile(QStringLiteral("Tool Folder/fake tool.sleep"), "60000");
    writeFile(QStringLiteral("Tool Folder/fake tool.stdout"), "never printed");
    RealProcessRunner runner;
    ProcessRequest request;
    request.program = program;
    request.timeoutMs = 200;
    const ProcessResult result = runner.run(request);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_TRUE(result.standardOutput.isEmpty());
}

TEST_F(RealProcessRunnerTest, DetachReturnsWhileTheProgramStillRuns)
{
    writeFile(QStringLiteral("Tool Folder/fake tool.sleep"), "60000");
    RealProcessRunner runner;
    ProcessRequest request;
    request.program = program;
    request.arguments = QStringList{QStringLiteral("detached run")};
    request.detach = true;
    const ProcessResult result = runner.run(request);
    ASSERT_TRUE(result.started);
    ASSERT_GT(result.processId, 0);
    const auto pid = static_cast<pid_t>(result.processId);
    // Still sleeping, so run() did not wait for its end.
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loggedRuns().size() == 1; }, 5000));
    EXPECT_EQ(loggedRuns().value(0), QStringList{QStringLiteral("detached run")});
    ::kill(pid, SIGKILL);
}

TEST(DescribeCommandLine, QuotesWordsThatNeedIt)
{
    struct Case { QString program; QStringList arguments; QString shown; };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/7za"), {QStringLiteral("x"), QStringLiteral("-y")}, QStringLiteral("/usr/bin/7za x -y")},
        {QStringLiteral("/opt/My Tools/unrar"), {QStringLiteral("a b")}, QStringLiteral("\"/opt/My Tools/unrar\" \"a b\"")},
        {QStringLiteral("tool"), {QStringLiteral("say \"hi\"")}, QStringLiteral("tool \"say \\\"hi\\\"\"")},
        {QStringLiteral("tool"), {QStringLiteral("it's")}, QStringLiteral("tool \"it's\"")},
        {QStringLiteral("tool"), {QString()}, QStringLiteral("tool \"\"")},
        {QStringLiteral("tool"), {}, QStringLiteral("tool")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(describeCommandLine(c.program, c.arguments), c.shown);
    }
}
