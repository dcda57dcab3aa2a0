#include "web/DNSModule.h"

#include "WebTestSupport.h"
#include "support/PartWay.h"

#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace wg;

TEST(DNSModule, AsksTheResolverOncePerHostUntilReset)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("files.example.org"), QStringLiteral("127.0.0.7"));

    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("files.example.org")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("FILES.example.ORG")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(resolver.questions, 1);

    // A failed lookup is not kept: each lookup asks again.
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(resolver.questions, 3);

    DNSModule::ResetDNSCache();
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("files.example.org")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(resolver.questions, 4);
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
        const DNSModule::Lookup nowhere = DNSModule::ResolveHost(QStringLiteral("nowhere.example.org"), 1000, {});
        EXPECT_EQ(nowhere.address, QString());
        EXPECT_EQ(nowhere.end, End::NoSuchName);
        const DNSModule::Lookup files = DNSModule::ResolveHost(QStringLiteral("files.example.org"), 1000, {});
        EXPECT_EQ(files.address, QStringLiteral("127.0.0.7"));
        EXPECT_EQ(files.end, End::Answered);
    }
    SilentResolver silent;
    const DNSModule::Lookup slow = DNSModule::ResolveHost(QStringLiteral("slow.example.test"), 50, {});
    EXPECT_EQ(slow.address, QString());
    EXPECT_EQ(slow.end, End::TimedOut);
    const DNSModule::Lookup stopped =
        DNSModule::ResolveHost(QStringLiteral("slow.example.test"), 60000, [] { return true; });
    EXPECT_EQ(stopped.address, QString());
    EXPECT_EQ(stopped.end, End::Stopped);
}

// A stop wins over every answer: one that comes just after the resolver's
// answer arrived, before the caller took it, ends the lookup stopped (the
// address found is still kept for the next lookup); one that holds already
// ends it before the cache is looked at. Both lookups alike.
TEST(DNSModule, AStopWinsOverTheAnswerThatCameWithIt)
{
    using End = DNSModule::LookupEnd;
    using Resolve = DNSModule::Lookup (*)(const QString&, int, const std::function<bool()>&);
    struct Case {
        const char* name;
        Resolve resolve;
    };
    const QString host = QStringLiteral("master.example.test");
    for (const Case& c : {Case{"the IPv4 address", &DNSModule::ResolveHost},
                          Case{"every address", &DNSModule::ResolveEveryAddress}}) {
        SCOPED_TRACE(c.name);
        bool stopped = false;
        {
            SilentResolver silent;
            QObject context;
            test::actPartWay(context, [&] { return silent.questions.load() >= 1; }, 0, [&] {
                silent.answer(QStringLiteral("127.0.0.9"));
                EXPECT_EQ(silent.questionsOnceEnded(), 1);
                stopped = true;
            });
            const DNSModule::Lookup lookup = c.resolve(host, 600000, [&] { return stopped; });
            EXPECT_EQ(lookup.end, End::Stopped);
            EXPECT_EQ(lookup.address, QString());
            EXPECT_EQ(lookup.addresses, QStringList());
        }
        // Kept: the cache alone answers it now, unless a stop holds.
        EXPECT_EQ(c.resolve(host, 0, {}).address, QStringLiteral("127.0.0.9"));
        EXPECT_EQ(c.resolve(host, 0, [] { return true; }).end, End::Stopped);
        DNSModule::ResetDNSCache();
    }
}

// The IPv4 question decides: only when it says the name has no IPv4 address
// (or does not exist) is the IPv6 question asked, to tell a name with IPv6
// addresses only apart. A temporary failure of the IPv4 question (the name
// server fails it but answers the IPv6 one) stays a temporary failure.
TEST(HostAnswer, TheIPv4QuestionDecidesAndIPv6OnlyWordsItsAbsence)
{
    using Kind = HostAnswer::Kind;
    const HostAnswer temporary{Kind::TryAgain, {}, QStringLiteral("Temporary failure in name resolution"), {}};
    const HostAnswer failed{Kind::Failed, {}, QStringLiteral("Non-recoverable failure in name resolution"), {}};
    const HostAnswer ipv6 = HostAnswer::ofEvery({QStringLiteral("2001:db8::1")});
    const HostAnswer noAddress{Kind::NoAddress, {}, {}, {}};
    const HostAnswer noName{};
    struct Case {
        const char* name;
        HostAnswer ipv4;
        HostAnswer ipv6;
        Kind kind;
        bool ipv6Asked;
        QString detail;
    };
    const Case cases[] = {
        {"an IPv4 address", HostAnswer::of(QStringLiteral("127.0.0.3")), ipv6, Kind::Address, false, {}},
        {"IPv4 failed for now, IPv6 answered", temporary, ipv6, Kind::TryAgain, false, temporary.detail},
        {"IPv4 failed otherwise", failed, ipv6, Kind::Failed, false, failed.detail},
        {"no IPv4 address, IPv6 ones", noAddress, ipv6, Kind::OnlyIPv6, true, {}},
        {"not found for IPv4, IPv6 ones", noName, ipv6, Kind::OnlyIPv6, true, {}},
        {"no address in either", noAddress, noAddress, Kind::NoAddress, true, {}},
        {"no such name", noName, noName, Kind::NoSuchName, true, {}},
        {"no IPv4 address, IPv6 failed for now", noAddress, temporary, Kind::NoAddress, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        const HostAnswer answer = HostAnswer::ofFamilies(c.ipv4, [&] {
            asked = true;
            return c.ipv6;
        });
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(asked, c.ipv6Asked);
        EXPECT_EQ(answer.detail, c.detail);
        EXPECT_EQ(answer.address, c.kind == Kind::Address ? QStringLiteral("127.0.0.3") : QString());
    }

    // As the system's answers read: getaddrinfo's temporary failure of the
    // IPv4 question, whatever the IPv6 one would say.
    const HostAnswer halfFailed = HostAnswer::ofFamilies(HostAnswer::fromGetaddrinfo(EAI_AGAIN, nullptr, 0), [] {
        ADD_FAILURE() << "the IPv6 question was asked";
        return HostAnswer::ofEvery({QStringLiteral("2001:db8::1")});
    });
    EXPECT_EQ(halfFailed.kind, Kind::TryAgain);
    EXPECT_EQ(DNSModule::failureText(QStringLiteral("master.example.test"), {{}, DNSModule::LookupEnd::TryAgain, {}, {}}),
              QStringLiteral("the host name master.example.test could not be looked up for now: the name server could "
                             "not be reached or could not answer (the network may not be up yet)"));
}

// Every address of a name, IPv6 ones too, in the resolver's order, is kept
// apart from the one IPv4 address: each is asked once for the run, and the
// IPv4 lookup still gives the first IPv4 address.
TEST(DNSModule, EveryAddressIsKeptApartFromTheOneIPv4Address)
{
    FakeResolver names;
    names.addEvery(QStringLiteral("both.example.test"),
                   {QStringLiteral("::1"), QStringLiteral("127.0.0.4"), QStringLiteral("127.0.0.5")});
    names.addEvery(QStringLiteral("six.example.test"), {QStringLiteral("::1")});
    const DNSModule::Lookup every = DNSModule::ResolveEveryAddress(QStringLiteral("both.example.test"), 1000, {});
    EXPECT_EQ(every.end, DNSModule::LookupEnd::Answered);
    EXPECT_EQ(every.addresses, QStringList({QStringLiteral("::1"), QStringLiteral("127.0.0.4"), QStringLiteral("127.0.0.5")}));
    EXPECT_EQ(every.address, QStringLiteral("::1"));
    EXPECT_EQ(DNSModule::ResolveEveryAddress(QStringLiteral("BOTH.example.test"), 1000, {}).addresses, every.addresses);
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("both.example.test")), QStringLiteral("127.0.0.4"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("both.example.test")), QStringLiteral("127.0.0.4"));
    EXPECT_EQ(names.questions, 2);

    EXPECT_EQ(DNSModule::ResolveEveryAddress(QStringLiteral("six.example.test"), 1000, {}).addresses,
              QStringList{QStringLiteral("::1")});
    const DNSModule::Lookup ipv4 = DNSModule::ResolveHost(QStringLiteral("six.example.test"), 1000, {});
    EXPECT_EQ(ipv4.end, DNSModule::LookupEnd::OnlyIPv6);

    // A resolver's answer is bounded: the first addresses, each once.
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("127.0.1.%1").arg(i % 20);
    const HostAnswer bounded = HostAnswer::ofEvery(many);
    EXPECT_EQ(bounded.addresses.size(), HostAnswer::kMostAddresses);
    EXPECT_EQ(bounded.addresses.constFirst(), QStringLiteral("127.0.1.0"));
    QStringList once = bounded.addresses;
    EXPECT_EQ(once.removeDuplicates(), 0);
}

// A lookup that found no address (the network not up yet, a name that does
// not exist, one with IPv6 addresses only) is not remembered: the next
// lookup asks again and keeps the address that then comes, which a third
// lookup takes from the cache. Each failure is worded as what it was.
TEST(DNSModule, ALookupThatFoundNoAddressIsAskedAgainAndSaysWhy)
{
    using Kind = HostAnswer::Kind;
    using End = DNSModule::LookupEnd;
    struct Case {
        const char* name;
        HostAnswer first;
        End end;
        const char* text;
    };
    const Case cases[] = {
        {"temporary failure", {Kind::TryAgain, {}, QStringLiteral("Temporary failure in name resolution")},
         End::TryAgain,
         "the host name master.example.test could not be looked up for now: the name server could not be reached or "
         "could not answer (the network may not be up yet)"},
        {"no such name", {}, End::NoSuchName, "the host name master.example.test was not found"},
        {"IPv6 addresses only", {Kind::OnlyIPv6, {}, {}}, End::OnlyIPv6,
         "the host name master.example.test has no IPv4 address, only IPv6 addresses, which this client does not "
         "connect to"},
        {"no address", {Kind::NoAddress, {}, {}}, End::NoAddress,
         "the host name master.example.test has no IPv4 address: the name server knows the name but gives no address "
         "for it"},
        {"other failure", {Kind::Failed, {}, QStringLiteral("Non-recoverable failure in name resolution")},
         End::Failed,
         "the host name master.example.test could not be looked up (Non-recoverable failure in name resolution)"},
    };
    const QString host = QStringLiteral("master.example.test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.addOnce(host, c.first);
        names.add(host, QStringLiteral("127.0.0.5"));
        const DNSModule::Lookup failed = DNSModule::ResolveHost(host, 1000, {});
        EXPECT_EQ(failed.address, QString());
        EXPECT_EQ(failed.end, c.end);
        EXPECT_EQ(DNSModule::failureText(host, failed), QString::fromUtf8(c.text));
        EXPECT_EQ(DNSModule::LookupDNSforHost(host), QStringLiteral("127.0.0.5"));
        EXPECT_EQ(DNSModule::LookupDNSforHost(host), QStringLiteral("127.0.0.5"));
        EXPECT_EQ(names.questions, 2);
    }
    // Only a resolver's answer has words of its own; the waiting caller words the rest.
    for (const End end : {End::Answered, End::TimedOut, End::Stopped})
        EXPECT_EQ(DNSModule::failureText(host, {{}, end, {}}), QString());
}

namespace {
// One entry of a getaddrinfo list, as the system fills it in.
struct ListEntry {
    sockaddr_storage storage{};
    addrinfo info{};
};
} // namespace

// The system resolver's answer is read from getaddrinfo's own result: a
// temporary failure, a name that does not exist, a name without addresses
// and one with IPv6 addresses only are each told as what they are, and the
// first IPv4 address of a mixed list is the answer.
TEST(HostAnswer, ReadsWhatGetaddrinfoSays)
{
    using Kind = HostAnswer::Kind;
    const auto ipv4 = [](ListEntry& entry, const char* text) {
        auto* in = reinterpret_cast<sockaddr_in*>(&entry.storage);
        in->sin_family = AF_INET;
        ASSERT_EQ(::inet_pton(AF_INET, text, &in->sin_addr), 1);
        entry.info.ai_family = AF_INET;
        entry.info.ai_addr = reinterpret_cast<sockaddr*>(in);
        entry.info.ai_addrlen = sizeof(sockaddr_in);
    };
    const auto ipv6 = [](ListEntry& entry, const char* text) {
        auto* in = reinterpret_cast<sockaddr_in6*>(&entry.storage);
        in->sin6_family = AF_INET6;
        ASSERT_EQ(::inet_pton(AF_INET6, text, &in->sin6_addr), 1);
        entry.info.ai_family = AF_INET6;
        entry.info.ai_addr = reinterpret_cast<sockaddr*>(in);
        entry.info.ai_addrlen = sizeof(sockaddr_in6);
    };
    ListEntry first, second;
    ipv6(first, "2001:db8::1");
    ipv6(second, "2001:db8::2");
    first.info.ai_next = &second.info;
    const HostAnswer onlyIPv6 = HostAnswer::fromGetaddrinfo(0, &first.info, 0);
    EXPECT_EQ(onlyIPv6.kind, Kind::OnlyIPv6);
    EXPECT_EQ(onlyIPv6.address, QString());

    ipv4(second, "127.0.0.3");
    const HostAnswer mixed = HostAnswer::fromGetaddrinfo(0, &first.info, 0);
    EXPECT_EQ(mixed.kind, Kind::Address);
    EXPECT_EQ(mixed.address, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(mixed.addresses, QStringList({QStringLiteral("2001:db8::1"), QStringLiteral("127.0.0.3")}));
    EXPECT_EQ(HostAnswer::fromGetaddrinfo(0, nullptr, 0).kind, Kind::NoAddress);

    struct Case {
        const char* name;
        int result;
        int savedErrno;
        Kind kind;
        QString detail;
    };
    const Case cases[] = {
        {"EAI_AGAIN", EAI_AGAIN, 0, Kind::TryAgain, QString::fromLocal8Bit(::gai_strerror(EAI_AGAIN))},
        {"EAI_NONAME", EAI_NONAME, 0, Kind::NoSuchName, {}},
        {"EAI_NODATA", EAI_NODATA, 0, Kind::NoAddress, {}},
        {"EAI_FAIL", EAI_FAIL, 0, Kind::Failed, QString::fromLocal8Bit(::gai_strerror(EAI_FAIL))},
        {"EAI_MEMORY", EAI_MEMORY, 0, Kind::Failed, QString::fromLocal8Bit(::gai_strerror(EAI_MEMORY))},
        {"EAI_SYSTEM", EAI_SYSTEM, ENETUNREACH, Kind::Failed, qt_error_string(ENETUNREACH)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostAnswer answer = HostAnswer::fromGetaddrinfo(c.result, nullptr, c.savedErrno);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.address, QString());
        EXPECT_EQ(answer.detail, c.detail);
    }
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
        HostAnswer lookup(const QString&) override
        {
            std::unique_lock lock(mutex);
            asked = true;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            answered = true;
            return HostAnswer::of(QStringLiteral("127.0.0.5"));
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
    const DNSModule::Lookup lookup = DNSModule::ResolveHost(QStringLiteral("held.example.test"), 600000, isAsked);
    EXPECT_EQ(lookup.address, QString());
    EXPECT_EQ(lookup.end, DNSModule::LookupEnd::Stopped);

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
