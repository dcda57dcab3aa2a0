#include "web/DNSModule.h"

#include "WebTestSupport.h"

#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace wg;

TEST(DNSModule, AsksTheResolverOncePerHostUntilReset)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("files.example.org"), QStringLiteral("127.0.0.7"));

    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("files.example.org")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("FILES.example.ORG")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(resolver.questions, 1);

    // A failed lookup is remembered too.
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(resolver.questions, 2);

    DNSModule::ResetDNSCache();
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(resolver.questions, 3);
}

TEST(DNSModule, SystemResolverGivesLiteralsBackWithoutAsking)
{
    DNSModule::ResetDNSCache();
    ASSERT_EQ(DNSModule::installedResolver(), nullptr);
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QString()), QString());
    DNSModule::ResetDNSCache();
}

// A name server that never answers holds no window: the caller waits in an
// event loop that keeps running timers and input, and the deadline ends the wait.
TEST(DNSModule, ASilentNameServerKeepsTheEventLoopRunningUntilTheDeadline)
{
    SilentResolver resolver;
    bool ranMeanwhile = false;
    QTimer::singleShot(0, [&] { ranMeanwhile = true; });
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("master.example.test"), 300), QString());
    EXPECT_TRUE(ranMeanwhile);

    // A lookup that ran out of time is not remembered as a failure.
    resolver.answer(QStringLiteral("127.0.0.9"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("master.example.test")), QStringLiteral("127.0.0.9"));
    // No time at all: only the cache answers.
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("master.example.test"), 0), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("other.example.test"), 0), QString());
}

// An empty answer says how the lookup ended: a name that does not resolve,
// a name server silent until the deadline, or a stop that came first.
TEST(DNSModule, AnEmptyAnswerTellsHowTheLookupEnded)
{
    using End = DNSModule::LookupEnd;
    {
        FakeResolver names;
        names.add(QStringLiteral("files.example.org"), QStringLiteral("127.0.0.7"));
        End end = End::Stopped;
        EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org"), 1000, {}, end), QString());
        EXPECT_EQ(end, End::Answered);
        EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("files.example.org"), 1000, {}, end),
                  QStringLiteral("127.0.0.7"));
        EXPECT_EQ(end, End::Answered);
    }
    SilentResolver silent;
    End end = End::Answered;
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("slow.example.test"), 50, {}, end), QString());
    EXPECT_EQ(end, End::TimedOut);
    EXPECT_EQ(DNSModule::LookupDNSforHost(
                  QStringLiteral("slow.example.test"), 60000, [] { return true; }, end),
              QString());
    EXPECT_EQ(end, End::Stopped);
}

// A lookup that stopped waiting leaves its question running on its thread;
// letting its resolver go waits until that question has returned, so the
// resolver can be destroyed at once without the thread reaching it after.
TEST(DNSModule, LettingAResolverGoWaitsForTheQuestionItIsStillAnswering)
{
    struct HeldResolver final : HostResolver {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false;
        bool open = false;
        bool answered = false;
        QString lookup(const QString&) override
        {
            std::unique_lock lock(mutex);
            asked = true;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            answered = true;
            return QStringLiteral("127.0.0.5");
        }
    };
    DNSModule::ResetDNSCache();
    auto held = std::make_unique<HeldResolver>();
    HostResolver* const previous = DNSModule::installedResolver();
    DNSModule::setResolver(held.get());
    const auto isAsked = [&] {
        const std::lock_guard lock(held->mutex);
        return held->asked;
    };
    DNSModule::LookupEnd end = DNSModule::LookupEnd::Answered;
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("held.example.test"), 600000, isAsked, end), QString());
    EXPECT_EQ(end, DNSModule::LookupEnd::Stopped);

    std::thread opener([&] {
        {
            const std::lock_guard lock(held->mutex);
            held->open = true;
        }
        held->changed.notify_all();
    });
    DNSModule::setResolver(previous);
    bool answered = false;
    {
        const std::lock_guard lock(held->mutex);
        answered = held->answered;
    }
    opener.join();
    EXPECT_TRUE(answered);
    held.reset();
    DNSModule::ResetDNSCache();
}
