/*
 * Runs a fake program as a real child process and checks that it can be found by name and bound to
 * a processor. The fixture starts the child and ends it again, while the tests compare what the
 * lookup reports with the id that QProcess knows. Changes to the cores are read back through
 * ProcessTable rather than taken from the return value alone. The last test needs no child: it
 * covers names and ids that must be refused.
 */
#include "foundation/ProcessManagement.h"

#include "platform/ProcessTable.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

#include <unistd.h>

using namespace wg;

namespace {

// Starts the fake program, which sleeps until the test ends it.
class ProcessManagementTest : public TempRootTest {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return.
    void start(const QString& relativePath)
    {
        const QString program = installFakeProgram(relativePath);
        writeFile(relativePath + QStringLiteral(".sleep"), "60000");
        m_process.start(program, {});
        ASSERT_TRUE(m_process.waitForStarted(10000));
        // The argument log is written before the sleep: then the process has its name.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(program + QStringLiteral(".argv.log")); }, 10000));
    }
    // Also runs after a failed assertion, so the child does not outlive its test. It is killed and
    // waited for before the base class tears down.
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
        TempRootTest::TearDown();
    }
    QProcess m_process;
};

// One processor this test may use, as a mask.
qint32 oneUsableCore()
{
    const std::optional<quint64> mine = ProcessTable::affinity(getpid());
    if (!mine)
        return 0;
    // Picks the lowest usable processor: a mask of binary 1100 gives 4. Bit 31 is left out because
    // it would make the signed result negative. Zero means that none was found, and the caller
    // must check for it.
    for (int cpu = 0; cpu < 31; ++cpu)
        if (*mine & (quint64(1) << cpu))
            return qint32(1) << cpu;
    return 0;
}

} // namespace

TEST_F(ProcessManagementTest, FindsAStartedProgramAndSetsItsCores)
{
    start(QStringLiteral("bin/wgfakegame"));
    // The name is asked for in mixed case and reported in lower case, so the match must ignore
    // case.
    const std::optional<ProcessInformation> found = ProcessManagement::GetActiveProcessByName(QStringLiteral("WGFakeGame"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->ProcessID, m_process.processId());
    EXPECT_EQ(found->Name, QStringLiteral("wgfakegame"));
    EXPECT_TRUE(ProcessManagement::GetIsProcessStarted(QStringLiteral("wgfakegame")));

    const qint32 core = oneUsableCore();
    ASSERT_NE(core, 0);
    EXPECT_TRUE(ProcessManagement::SetProcessAffinity(QStringLiteral("wgfakegame"), core));
    // Going through quint32 widens the mask to 64 bits without extending a sign.
    EXPECT_EQ(ProcessTable::affinity(m_process.processId()), std::optional<quint64>(quint32(core)));
    // A mask of no processor is refused, and the process keeps its cores.
    EXPECT_FALSE(ProcessManagement::SetProcessAffinity(QStringLiteral("wgfakegame"), 0));
    EXPECT_EQ(ProcessTable::affinity(m_process.processId()), std::optional<quint64>(quint32(core)));

    const QList<ProcessInformation> all = ProcessManagement::GetActiveProcesses();
    // Compared by id, since another process could carry the same name.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [&](const ProcessInformation& p) { return p.ProcessID == m_process.processId(); }));
}

TEST_F(ProcessManagementTest, FindsAProgramByItsBundle)
{
    start(QStringLiteral("Games/Fake Game.app/Contents/MacOS/fakebin"));
    // The executable is called fakebin, so this match can only come from the "Fake Game.app"
    // folder in its path, again without regard to case.
    const std::optional<ProcessInformation> found = ProcessManagement::GetActiveProcessByName(QStringLiteral("fake game"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->ProcessID, m_process.processId());
    EXPECT_TRUE(found->Path.endsWith(QStringLiteral("/Fake Game.app/Contents/MacOS/fakebin")));
}

TEST(ProcessManagement, UnknownNamesFindNothing)
{
    // The mask of 1 passed below is not empty, so a refusal here is not the one for a mask of no
    // processor.
    for (const QString& name : {QStringLiteral("no-such-program-wg8"), QString(), QStringLiteral("  ")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ProcessManagement::GetActiveProcessByName(name).has_value());
        EXPECT_FALSE(ProcessManagement::GetIsProcessStarted(name));
        EXPECT_FALSE(ProcessManagement::SetProcessAffinity(name, 1));
    }
    // On Linux the affinity call takes process id 0 as the caller, so an unchecked 0 would change
    // the test program itself.
    EXPECT_FALSE(ProcessManagement::ApplicationAffinity(0, 1));
    EXPECT_FALSE(ProcessManagement::ApplicationAffinity(-5, 1));
}
