// The timer's two tasks after a game start, and the core boxes' choice.
#include "launch/StartWatch.h"

#include "foundation/ProcessManagement.h"
#include "platform/ProcessRunner.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>

namespace wg {
namespace {

// Collects what a watch reports. Text sent with line set is kept as it is and other text is
// wrapped in brackets, so a progress dot reads "[.]" and cannot be taken for a finished message.
// The sink holds a pointer to this object, so a Log must outlive the watch using it; the tests
// declare it first.
struct Log {
    QStringList lines;
    StartWatch::LogSink sink()
    {
        return [this](const QString& text, bool line) { lines << (line ? text : QStringLiteral("[") + text + u']'); };
    }
};

TEST(StartWatchTick, WatchFoundOnTheThirdTickOrNever)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found);
        Log log;
        // Counts searches only in the round with found set: otherwise the && stops before ++calls
        // and every search fails.
        int calls = 0;
        StartWatch watch;
        watch.setLogSink(log.sink());
        watch.setProcessFunctions([](const QString&, qint32) { return false; },
                                  [&](const QString& name) {
                                      EXPECT_EQ(name, QStringLiteral("Neverwinter Nights 2.app"));
                                      return found && ++calls == 3;
                                  });
        watch.SetTaskToWaiting(QStringLiteral("Neverwinter Nights 2.app"), QStringLiteral("NWN 2"), 15);
        // Twenty ticks exceed the 15 tries given above, so the run also shows that a finished task
        // stays silent. With found set, ticks 1 to 3 give two dots and the start message, and the
        // other 17 add nothing.
        for (int tick = 0; tick < 20; ++tick)
            watch.tick();
        QStringList expected;
        if (found) {
            expected = {QStringLiteral("[.]"), QStringLiteral("[.]"), QStringLiteral("Started NWN 2")};
        } else {
            // The last of the 15 tries logs the failure instead of a dot, which leaves 14 dots.
            for (int i = 0; i < 14; ++i)
                expected << QStringLiteral("[.]");
            expected << QStringLiteral("Failed to start NWN 2");
        }
        EXPECT_EQ(log.lines, expected);
        EXPECT_FALSE(watch.waitingPending());
        EXPECT_EQ(watch.waitingProcessLabel(), QString());
    }
}

TEST(StartWatchTick, RegistrationsAndTheCoreTask)
{
    Log log;
    QStringList affinityCalls;
    // Captured by reference below, so changing it later changes the answer of the function already
    // installed.
    bool affinityTakes = false;
    StartWatch watch;
    watch.setLogSink(log.sink());
    watch.setProcessFunctions(
        [&](const QString& name, qint32 mask) {
            affinityCalls << name + u'=' + QString::number(mask);
            return affinityTakes;
        },
        [](const QString&) { return true; });

    watch.tick();  // both idle: nothing happens
    EXPECT_TRUE(affinityCalls.isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());

    watch.SetTaskToCore(QStringLiteral("game"), 4, 2);
    watch.SetTaskToCore(QString(), 8, 5);            // ignored
    watch.SetTaskToCore(QStringLiteral("other"), 8, 0);  // ignored
    EXPECT_EQ(watch.coreProcessName(), QStringLiteral("game"));
    EXPECT_EQ(watch.coreMask(), 4);
    watch.tick();
    watch.tick();
    watch.tick();
    // Two tries were allowed and both were refused, so the third tick makes no call.
    EXPECT_EQ(affinityCalls, (QStringList{QStringLiteral("game=4"), QStringLiteral("game=4")}));
    EXPECT_FALSE(watch.corePending());

    watch.SetTaskToCore(QStringLiteral("game"), 2, 15);
    watch.SetTaskToCore(QStringLiteral("again"), 1, 3);  // replaces the pending task
    affinityTakes = true;
    watch.tick();
    EXPECT_EQ(affinityCalls.last(), QStringLiteral("again=1"));
    EXPECT_FALSE(watch.corePending());
    // The first accepted call ends the task and clears the count, though two of the three tries
    // were left.
    EXPECT_EQ(watch.coreRetry(), 0);

    // The two-argument registration names the process in its message.
    watch.SetTaskToWaiting(QStringLiteral("nwmain"), 3);
    watch.tick();
    // The whole log holds this one line, so neither the refused core task nor the accepted one
    // reported anything.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Started nwmain")});
}

TEST(CoreChoice, BoxesByProcessorCount)
{
    const bool third[4] = {false, false, true, false};
    EXPECT_EQ(CoreChoice::selectedCore(third, 4), 3);
    // Cores count from 1 here and 0 means no choice, so core n has bit n - 1: 3 gives 4, 4 gives
    // 8, and 0 gives an empty mask.
    EXPECT_EQ(CoreChoice::maskOf(3), 4);
    EXPECT_EQ(CoreChoice::selectedCore(third, 2), 0);  // box 3 does not count on 2 processors
    const bool first[4] = {true, false, false, true};
    EXPECT_EQ(CoreChoice::selectedCore(first, 1), 1);
    const bool none[4] = {false, false, false, false};
    EXPECT_EQ(CoreChoice::selectedCore(none, 4), 0);
    EXPECT_EQ(CoreChoice::maskOf(0), 0);
    EXPECT_EQ(CoreChoice::maskOf(4), 8);
    EXPECT_EQ(CoreChoice::boxFor(4, 2), 2);
    EXPECT_EQ(CoreChoice::boxFor(3, 1), 1);
    EXPECT_EQ(CoreChoice::boxFor(0, 4), 0);
    EXPECT_EQ(CoreChoice::boxFor(2, 8), 2);
}

class StartWatchProcess : public TempRootTest {};

// A fake game inside its bundle: the watch finds it by the bundle's name and
// the core task gives it the mask, as the kernel shows it.
TEST_F(StartWatchProcess, FindsTheRunningGameAndSetsItsCore)
{
    // Looks for a core this process may itself run on, because the kernel refuses a mask without a
    // permitted CPU. Numbers start at 0 here, so core 2 gives the mask 1 << 2 = 4.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int core = -1;
    for (int i = 0; i < CPU_SETSIZE && core < 0; ++i)
        if (CPU_ISSET(i, &allowed))
            core = i;
    if (core < 0 || core > 3)
        GTEST_SKIP() << "no usable core among the first four";

    const QString program =
        installFakeProgram(QStringLiteral("Games/Neverwinter Nights 2.app/Contents/MacOS/Neverwinter Nights 2"));
    writeFile(QStringLiteral("Games/Neverwinter Nights 2.app/Contents/MacOS/Neverwinter Nights 2.waitstop"), "");
    RealProcessRunner runner;
    ProcessRequest request;
    request.program = program;
    request.detach = true;
    const ProcessResult started = runner.run(request);
    ASSERT_TRUE(started.started);
    // Writes the .stop file on every way out below, including the early return of a failed ASSERT.
    const auto stop = qScopeGuard([&] { writeFile(QStringLiteral("Games/Neverwinter Nights 2.app/Contents/MacOS/Neverwinter Nights 2.stop"), ""); });

    Log log;
    StartWatch watch;
    watch.setLogSink(log.sink());
    const qint32 mask = 1 << core;
    watch.SetTaskToCore(QStringLiteral("Neverwinter Nights 2.app"), mask, 15);
    watch.SetTaskToWaiting(QStringLiteral("Neverwinter Nights 2.app"), QStringLiteral("NWN 2"), 15);
    // The wait also ends when a task has used up its tries, so the checks after it must tell a
    // start from a failure. No process functions were set on this watch, so its ticks work on real
    // processes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            watch.tick();
            return !watch.waitingPending() && !watch.corePending();
        },
        10000));
    EXPECT_EQ(log.lines.last(), QStringLiteral("Started NWN 2"));
    const auto process = ProcessManagement::GetActiveProcessByName(QStringLiteral("Neverwinter Nights 2.app"));
    ASSERT_TRUE(process.has_value());
    QFile status(QStringLiteral("/proc/%1/status").arg(process->ProcessID));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(status.readAll());
    // The newline belongs to the match: without it, core 1 would also be found in a list such as
    // "1-3".
    EXPECT_TRUE(text.contains(QStringLiteral("Cpus_allowed_list:\t%1\n").arg(core))) << text.toStdString();
}

} // namespace
} // namespace wg
