/*
 * Exercises the replaceable platform services and the fakes used in their place. A ScopedService
 * takes a replacement together with the setter and getter of one service, installs it, and puts
 * the earlier one back at the end of its scope. The later tests call their fakes through Services,
 * as ordinary code would, then read the recorded calls from the fake objects themselves. The fakes
 * are declared before their guards, so a guard is destroyed first and the service does not keep
 * pointing at a dead fake.
 */
#include "platform/Clock.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"

#include "support/FakeClock.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeUrlOpener.h"

#include <gtest/gtest.h>

using namespace wg;
using namespace std::chrono_literals;

TEST(ScopedService, NestedGuardsPutThePreviousServiceBack)
{
    // The installed pointer may be null, whereas clock() then falls back to a default object, so
    // only the pointer shows whether the slot itself was restored.
    Clock* const before = Services::installedClock();
    FakeClock outer;
    FakeClock inner;
    {
        const ScopedService<Clock> a(&outer, Services::setClock, Services::installedClock);
        EXPECT_EQ(&Services::clock(), &outer);
        {
            const ScopedService<Clock> b(&inner, Services::setClock, Services::installedClock);
            EXPECT_EQ(&Services::clock(), &inner);
            EXPECT_EQ(Services::installedClock(), &inner);
        }
        EXPECT_EQ(&Services::clock(), &outer);
    }
    EXPECT_EQ(Services::installedClock(), before);
}

TEST(ScopedService, WithoutAnInstalledServiceTheDefaultAnswers)
{
    // Installing null empties the slot, yet the accessor must still return a usable object: a
    // NullUrlOpener here, a RealClock for the clock.
    const ScopedService<UrlOpener> none(nullptr, Services::setUrlOpener, Services::installedUrlOpener);
    EXPECT_EQ(Services::installedUrlOpener(), nullptr);
    EXPECT_NE(dynamic_cast<NullUrlOpener*>(&Services::urlOpener()), nullptr);
    const ScopedService<Clock> realClock(nullptr, Services::setClock, Services::installedClock);
    EXPECT_NE(dynamic_cast<RealClock*>(&Services::clock()), nullptr);
}

TEST(FakeClock, SleepAdvancesEveryMeasureAndIsRecorded)
{
    const QDateTime start(QDate(2010, 3, 4), QTime(5, 6, 7));
    FakeClock clock(start);
    const ScopedService<Clock> guard(&clock, Services::setClock, Services::installedClock);
    Services::clock().sleep(1500ms);
    // A sleep of no length moves no time but is recorded all the same; advance() moves time and
    // leaves no entry among the sleeps.
    Services::clock().sleep(0ms);
    clock.advance(500ms);
    // 1500 ms slept plus 500 ms advanced make 2000 ms, and 120 ticks for them mean 60 ticks a
    // second.
    EXPECT_EQ(clock.milliseconds(), 2000);
    EXPECT_EQ(clock.ticks(), 120);
    EXPECT_EQ(clock.now(), start.addSecs(2));
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{1500ms, 0ms}));
    // Setting the date moves only now(); the elapsed milliseconds stay at 2000.
    clock.setNow(start);
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(clock.milliseconds(), 2000);
}

TEST(FakeProcessRunner, RecordsRequestsAndAnswersFromTheQueue)
{
    FakeProcessRunner runner;
    FakePrivilegedRunner privileged;
    const ScopedService<ProcessRunner> g1(&runner, Services::setProcesses, Services::installedProcesses);
    const ScopedService<PrivilegedRunner> g2(&privileged, Services::setPrivileged, Services::installedPrivileged);
    ProcessResult failed;
    failed.started = true;
    failed.exitCode = 3;
    failed.standardOutput = "out";
    runner.enqueue(failed);
    // A default result has started false, which tells this queued answer apart from the one given
    // by an empty queue.
    privileged.enqueue(ProcessResult{});

    ProcessRequest request;
    request.program = QStringLiteral("/bin/tool");
    request.arguments = QStringList{QStringLiteral("a b")};
    const ProcessResult first = Services::processes().run(request);
    // The single queued result is used up by the first run, so this one gets the fake's own
    // answer: started, with exit code 0.
    const ProcessResult second = Services::processes().run(request);
    const ProcessResult elevated = Services::privileged().runPrivileged(request);
    const ProcessResult elevatedAgain = Services::privileged().runPrivileged(request);

    EXPECT_EQ(first.exitCode, 3);
    EXPECT_EQ(first.standardOutput, QByteArray("out"));
    EXPECT_TRUE(second.started);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE(elevated.started);
    EXPECT_TRUE(elevatedAgain.started);
    ASSERT_EQ(runner.requests().size(), 2);
    EXPECT_EQ(runner.requests().at(1).arguments, request.arguments);
    ASSERT_EQ(privileged.requests().size(), 2);
    EXPECT_EQ(privileged.requests().at(0).program, request.program);
}

TEST(FakeUrlOpener, RecordsAddressesAndFolders)
{
    FakeUrlOpener opener;
    const ScopedService<UrlOpener> guard(&opener, Services::setUrlOpener, Services::installedUrlOpener);
    EXPECT_TRUE(Services::urlOpener().openUrl(QUrl(QStringLiteral("http://127.0.0.1:1/page"))));
    // A failing opener changes the returned value only; the folder is still recorded.
    opener.setSucceeds(false);
    EXPECT_FALSE(Services::urlOpener().openFolder(QStringLiteral("/tmp/x/")));
    EXPECT_EQ(opener.urls(), QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:1/page"))});
    EXPECT_EQ(opener.folders(), QStringList{QStringLiteral("/tmp/x/")});
}
