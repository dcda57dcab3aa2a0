/*
 * Checks the machine queries and the pause functions. On the live system, results are compared
 * with uname and nproc; for exact figures, SystemInfo is pointed at a temporary root holding
 * made-up kernel files. The pause tests put a fake clock in place of the platform clock to measure
 * waiting without real delay, and the last one uses the real clock to see that events still run.
 * Both replacements must be undone at the end of a test, or later tests would read them.
 */
#include "foundation/KestinUtilitiesSystem.h"
#include "foundation/SystemMemory.h"
#include "foundation/WindowsSystemInfoShellCommand.h"

#include "platform/Clock.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"
#include "support/FakeClock.h"
#include "support/TempRoot.h"

#include <QProcess>
#include <QTimer>

using namespace wg;

namespace {

// The trailing newline is trimmed so results compare directly. A program that cannot be started
// gives an empty string.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(KestinUtilitiesSystem, QueriesNameTheMachineAndKernel)
{
    // Compared with what the system's own uname prints.
    EXPECT_EQ(KestinUtilities::GetCPUType(), run(QStringLiteral("uname"), {QStringLiteral("-m")}));
    EXPECT_EQ(KestinUtilities::getOSVersionString(),
              QStringLiteral("Linux ") + run(QStringLiteral("uname"), {QStringLiteral("-r")}));
    if (KestinUtilities::GetCPUType() == u"x86_64" || KestinUtilities::GetCPUType() == u"aarch64") {
        EXPECT_TRUE(KestinUtilities::GetIs64BitOperatingSystem());
    }
    const int processors = run(QStringLiteral("nproc"), {}).toInt();
    EXPECT_GE(KestinUtilities::GetNumberProcessors(), 1);
    // If nproc is missing or prints no number, toInt() gives 0 and the comparison is skipped.
    if (processors > 0) {
        EXPECT_EQ(KestinUtilities::GetNumberProcessors(), processors);
    }
    // nproc counts the processors this process may use, and the machine can have more.
    EXPECT_GE(SystemMemory::SystemHW_getNumberOfCPUs(), KestinUtilities::GetNumberProcessors());

    EXPECT_EQ(KestinUtilities::GetCPUName(0), QString());
    EXPECT_EQ(KestinUtilities::GetCPUSpeed(1), QString());
    EXPECT_EQ(KestinUtilities::GetCPUVendor(2), QString());
    // A well-formed script and a broken one both give an empty result.
    EXPECT_EQ(KestinUtilities::ExecuteAppleScript(QStringLiteral("tell application \"Finder\" to activate")), QString());
    EXPECT_EQ(KestinUtilities::ExecuteAppleScript(QStringLiteral("this does not compile (")), QString());
    WindowsSystemInfoShellCommand::AssembleSystemInfo(nullptr);  // gathers nothing, touches nothing
}

class SystemMemoryTest : public TempRootTest {
protected:
    void TearDown() override
    {
        // The file root is static state, so it is put back here even when a test stops early.
        SystemInfo::setFileRoot(QString());
        TempRootTest::TearDown();
    }
};

TEST_F(SystemMemoryTest, ReadsMemoryAndClockFromTheKernelFiles)
{
    // A kB is 1024 bytes: 1000 kB are 1024000 bytes and 500 kB are 512000. The small MemFree
    // figure would give 10240, which shows that MemAvailable is the line used.
    writeFile(QStringLiteral("proc/meminfo"), "MemTotal:        1000 kB\nMemFree:     10 kB\nMemAvailable:     500 kB\n");
    // 4.5 GHz does not fit 32 bits.
    writeFile(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), "4500000\n");
    // This clock differs from the cpufreq one, so the result tells which file was read. cpufreq
    // counts in kHz, this file in MHz.
    writeFile(QStringLiteral("proc/cpuinfo"), "processor\t: 0\ncpu MHz\t\t: 3400.000\n");
    SystemInfo::setFileRoot(root());
    EXPECT_EQ(SystemMemory::SystemHW_getPhysicalRamSize(), 1024000u);
    EXPECT_EQ(SystemMemory::SystemHW_getNonKernelMemory(), 512000u);
    EXPECT_EQ(SystemMemory::SystemHW_getCPUFrequency(0), 4500000000u);

    // Without cpufreq the clock comes from /proc/cpuinfo.
    QFile::remove(root() + QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    EXPECT_EQ(SystemMemory::SystemHW_getCPUFrequency(0), 3400000000u);
}

TEST_F(SystemMemoryTest, UnreadableFilesGiveZero)
{
    SystemInfo::setFileRoot(root() + QStringLiteral("nothing-here"));
    EXPECT_EQ(SystemMemory::SystemHW_getPhysicalRamSize(), 0u);
    EXPECT_EQ(SystemMemory::SystemHW_getNonKernelMemory(), 0u);
    EXPECT_EQ(SystemMemory::SystemHW_getCPUFrequency(0), 0u);
    // The file can now be opened but holds no number, which also has to give 0.
    writeFile(QStringLiteral("proc/meminfo"), "MemTotal: lots\n");
    SystemInfo::setFileRoot(root());
    EXPECT_EQ(SystemMemory::SystemHW_getPhysicalRamSize(), 0u);
}

TEST(KestinUtilitiesPause, WaitsOnThePlatformClock)
{
    FakeClock clock;
    // Declared after the clock, so it is destroyed first and the service never points at a dead
    // clock.
    const ScopedService<Clock> guard(&clock, Services::setClock, Services::installedClock);
    const qint64 start = clock.ticks();
    KestinUtilities::Pause(2);
    // Sixty ticks make a second, so two seconds are 120; the pause may overshoot by less than two
    // ticks.
    EXPECT_GE(clock.ticks() - start, 120);
    EXPECT_LT(clock.ticks() - start, 122);
    ASSERT_FALSE(clock.sleeps().isEmpty());
    for (const auto& sleep : clock.sleeps())
        EXPECT_LE(sleep.count(), 20);  // wakes often enough for the event loop

    const qsizetype sleeps = clock.sleeps().size();
    KestinUtilities::Pause(0);
    KestinUtilities::Pause(-3);
    KestinUtilities::PauseTicks(0);
    KestinUtilities::PauseTicks(-60);
    EXPECT_EQ(clock.sleeps().size(), sleeps);  // returned at once

    KestinUtilities::PauseTicks(30);
    // The 120 ticks from before plus 30 more.
    EXPECT_GE(clock.ticks() - start, 150);
}

TEST(KestinUtilitiesPause, EventsRunWhileWaiting)
{
    bool fired = false;
    // A zero timer fires from the event loop, so "fired" stays false if the pause merely sleeps.
    QTimer::singleShot(0, [&] { fired = true; });
    KestinUtilities::PauseTicks(12);  // a fifth of a second on the real clock
    EXPECT_TRUE(fired);
}
