#include "web/DNSModule.h"

#include "platform/CiMap.h"

#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace wg {

namespace {
// One getaddrinfo question about a name's ACE form in one family (AF_INET,
// AF_INET6 or AF_UNSPEC). No family is hidden because this machine has no
// address of its own in it, so a name with IPv6 addresses only is told
// apart from a name that does not exist.
HostAnswer askSystem(const QByteArray& ace, int family)
{
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    errno = 0;
    const int result = ::getaddrinfo(ace.constData(), nullptr, &hints, &list);
    const int savedErrno = errno;
    const auto release = qScopeGuard([result, list] {
        if (result == 0 && list)
            ::freeaddrinfo(list);
    });
    return HostAnswer::fromGetaddrinfo(result, result == 0 ? list : nullptr, savedErrno);
}

// The name server is asked about the name's ACE form; one that has none is
// no name (the empty array).
QByteArray aceOf(const QString& host)
{
    return host.isEmpty() ? QByteArray() : QUrl::toAce(host);
}

class SystemResolver final : public HostResolver {
public:
    HostAnswer lookup(const QString& host) override
    {
        // A literal needs no name server.
        if (const std::optional<HostAnswer> literal = literalAnswer(host)) {
            if (literal->kind == HostAnswer::Kind::Address)
                return *literal;
            return {HostAnswer::Kind::OnlyIPv6, {}, {}, {}};
        }
        const QByteArray ace = aceOf(host);
        if (ace.isEmpty())
            return {};
        // The IPv4 question alone says whether there is an IPv4 address: a
        // question of both families succeeds with the IPv6 answer when the
        // name server failed only the IPv4 one.
        return HostAnswer::ofFamilies(askSystem(ace, AF_INET), [&ace] { return askSystem(ace, AF_INET6); });
    }

    HostAnswer lookupEvery(const QString& host) override
    {
        if (const std::optional<HostAnswer> literal = literalAnswer(host))
            return *literal;
        const QByteArray ace = aceOf(host);
        if (ace.isEmpty())
            return {};
        // In the order the system prefers (RFC 6724), as a connection by name takes them.
        HostAnswer every = askSystem(ace, AF_UNSPEC);
        if (!every.addresses.isEmpty())
            return every;
        // Both families asked at once blur which failed how: the IPv4 question
        // then the IPv6 one say why there is none.
        return lookup(host);
    }

private:
    static std::optional<HostAnswer> literalAnswer(const QString& host)
    {
        QHostAddress literal;
        if (!literal.setAddress(host))
            return std::nullopt;
        return HostAnswer::ofEvery({literal.toString()});
    }
};

SystemResolver g_systemResolver;
HostResolver* g_resolver = nullptr;
CiMap<QString> dCheckedAddress;
CiMap<QStringList> dEveryAddress; ///< ResolveEveryAddress's answers

// The questions each resolver is still answering, on threads that may
// outlive their caller: a resolver is not let go while one runs.
struct Asking {
    std::mutex mutex;
    std::condition_variable ended;
    QHash<HostResolver*, int> running;
};
Asking& asking()
{
    static Asking* const all = new Asking; // never destroyed: threads still running at exit reach it
    return *all;
}

// How often a waiting caller looks whether the answer came.
constexpr int kPollMs = 5;

// One question on its way; shared with the thread that asks it, which may
// outlive a caller whose deadline passed.
struct PendingLookup {
    std::mutex mutex;
    bool done = false;
    HostAnswer answer;

    [[nodiscard]] bool finished()
    {
        const std::lock_guard lock(mutex);
        return done;
    }
};

// Runs the resolver on a thread and waits for it until the deadline, in a
// nested event loop on the main thread; none when no answer came in time.
std::optional<HostAnswer> ask(HostResolver* resolver, const QString& host, bool every, int deadlineMs,
                              const std::function<bool()>& stop)
{
    auto pending = std::make_shared<PendingLookup>();
    {
        // Counted before the thread starts, so a resolver let go at once
        // still waits for this question.
        const std::lock_guard lock(asking().mutex);
        ++asking().running[resolver];
    }
    std::thread([pending, resolver, host, every] {
        HostAnswer answer = every ? resolver->lookupEvery(host) : resolver->lookup(host);
        {
            const std::lock_guard lock(pending->mutex);
            pending->answer = std::move(answer);
            pending->done = true;
        }
        Asking& all = asking();
        const std::lock_guard lock(all.mutex);
        if (--all.running[resolver] == 0)
            all.running.remove(resolver);
        all.ended.notify_all();
    }).detach();
    const QDeadlineTimer deadline(deadlineMs);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (pending->finished() || deadline.hasExpired() || (stop && stop()))
                loop.quit();
        });
        poll.start();
        if (!pending->finished())
            loop.exec();
    } else {
        while (!pending->finished() && !deadline.hasExpired())
            QThread::msleep(kPollMs);
    }
    const std::lock_guard lock(pending->mutex);
    if (!pending->done)
        return std::nullopt;
    return pending->answer;
}
} // namespace

HostAnswer HostResolver::lookupEvery(const QString& host)
{
    HostAnswer answer = lookup(host);
    if (answer.kind == HostAnswer::Kind::Address && answer.addresses.isEmpty() && !answer.address.isEmpty())
        answer.addresses = {answer.address};
    return answer;
}

HostAnswer HostAnswer::ofEvery(const QStringList& addresses)
{
    HostAnswer answer;
    for (const QString& text : addresses) {
        if (answer.addresses.size() == kMostAddresses)
            break;
        const QHostAddress address(text);
        if (address.isNull() || answer.addresses.contains(address.toString()))
            continue;
        answer.addresses.append(address.toString());
        if (answer.address.isEmpty() && address.protocol() == QAbstractSocket::IPv4Protocol)
            answer.address = address.toString();
    }
    if (!answer.address.isEmpty())
        answer.kind = Kind::Address;
    else if (!answer.addresses.isEmpty())
        answer.kind = Kind::OnlyIPv6;
    return answer;
}

HostAnswer HostAnswer::ofFamilies(const HostAnswer& ipv4, const std::function<HostAnswer()>& askIPv6)
{
    switch (ipv4.kind) {
    case Kind::Address:
        if (!ipv4.address.isEmpty())
            return {Kind::Address, ipv4.address, {}, {ipv4.address}};
        break;
    case Kind::TryAgain:
    case Kind::Failed:
        return ipv4;
    case Kind::NoSuchName:
    case Kind::OnlyIPv6:
    case Kind::NoAddress:
        break;
    }
    // No IPv4 address: an IPv6 one makes the name one this client does not reach.
    const HostAnswer ipv6 = askIPv6 ? askIPv6() : HostAnswer{};
    if (!ipv6.addresses.isEmpty() || ipv6.kind == Kind::OnlyIPv6)
        return {Kind::OnlyIPv6, {}, {}, {}};
    return {ipv4.kind == Kind::NoAddress ? Kind::NoAddress : Kind::NoSuchName, {}, {}, {}};
}

HostAnswer HostAnswer::fromGetaddrinfo(int result, const addrinfo* list, int savedErrno)
{
    switch (result) {
    case 0: {
        QStringList found;
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) && entry->ai_addr) {
                const QHostAddress address(entry->ai_addr);
                if (!address.isNull())
                    found.append(address.toString());
            }
        }
        HostAnswer answer = ofEvery(found);
        if (answer.addresses.isEmpty())
            answer.kind = Kind::NoAddress;
        return answer;
    }
    case EAI_NONAME:
        return {};
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return {Kind::NoAddress, {}, {}, {}};
    case EAI_AGAIN:
        return {Kind::TryAgain, {}, QString::fromLocal8Bit(::gai_strerror(result)), {}};
    case EAI_SYSTEM:
        return {Kind::Failed, {},
                savedErrno != 0 ? qt_error_string(savedErrno) : QString::fromLocal8Bit(::gai_strerror(result)),
                {}};
    default:
        return {Kind::Failed, {}, QString::fromLocal8Bit(::gai_strerror(result)), {}};
    }
}

namespace DNSModule {

QString LookupDNSforHost(const QString& host)
{
    return LookupDNSforHost(host, kLookupDeadlineMs);
}

QString LookupDNSforHost(const QString& host, int deadlineMs)
{
    return LookupDNSforHost(host, deadlineMs, {});
}

QString LookupDNSforHost(const QString& host, int deadlineMs, const std::function<bool()>& stop)
{
    return ResolveHost(host, deadlineMs, stop).address;
}

namespace {
// What an answer that gave no address says, for a Lookup.
Lookup noAddress(const HostAnswer& answer)
{
    switch (answer.kind) {
    case HostAnswer::Kind::OnlyIPv6: return {{}, LookupEnd::OnlyIPv6, {}, {}};
    case HostAnswer::Kind::NoAddress: return {{}, LookupEnd::NoAddress, {}, {}};
    case HostAnswer::Kind::TryAgain: return {{}, LookupEnd::TryAgain, answer.detail, {}};
    case HostAnswer::Kind::Failed: return {{}, LookupEnd::Failed, answer.detail, {}};
    case HostAnswer::Kind::Address:
    case HostAnswer::Kind::NoSuchName: break;
    }
    return {{}, LookupEnd::NoSuchName, {}, {}};
}

// The one wait of both lookups: the cache, then the resolver within the
// deadline; `stop` is asked before, while and after, and wins over any
// answer, a remembered one too. An answer that came is kept even so: it is
// the name's, whoever stopped waiting for it.
Lookup resolve(const QString& host, bool every, int deadlineMs, const std::function<bool()>& stop)
{
    const auto stopped = [&stop] { return stop && stop(); };
    if (stopped())
        return {{}, LookupEnd::Stopped, {}, {}};
    if (every) {
        if (const QStringList* known = dEveryAddress.find(host))
            return {known->constFirst(), LookupEnd::Answered, {}, *known};
    } else if (const QString* known = dCheckedAddress.find(host)) {
        return {*known, LookupEnd::Answered, {}, {*known}};
    }
    if (deadlineMs <= 0)
        return {{}, LookupEnd::TimedOut, {}, {}};
    const std::optional<HostAnswer> answer =
        ask(g_resolver ? g_resolver : &g_systemResolver, host, every, deadlineMs, stop);
    if (!answer)
        return {{}, stopped() ? LookupEnd::Stopped : LookupEnd::TimedOut, {}, {}};
    Lookup found;
    if (every && !answer->addresses.isEmpty()) {
        // Another lookup of the same host may have finished while this one waited.
        dEveryAddress.insert(host, answer->addresses);
        found = {answer->addresses.constFirst(), LookupEnd::Answered, {}, answer->addresses};
    } else if (!every && answer->kind == HostAnswer::Kind::Address && !answer->address.isEmpty()) {
        dCheckedAddress.insert(host, answer->address);
        found = {answer->address, LookupEnd::Answered, {}, {answer->address}};
    } else {
        // Nothing found is kept: the next request asks again.
        found = noAddress(*answer);
    }
    if (stopped())
        return {{}, LookupEnd::Stopped, {}, {}};
    return found;
}
} // namespace

Lookup ResolveHost(const QString& host, int deadlineMs, const std::function<bool()>& stop)
{
    return resolve(host, false, deadlineMs, stop);
}

Lookup ResolveEveryAddress(const QString& host, int deadlineMs, const std::function<bool()>& stop)
{
    return resolve(host, true, deadlineMs, stop);
}

QString failureText(const QString& host, const Lookup& lookup)
{
    switch (lookup.end) {
    case LookupEnd::NoSuchName: return QStringLiteral("the host name %1 was not found").arg(host);
    case LookupEnd::OnlyIPv6:
        return QStringLiteral("the host name %1 has no IPv4 address, only IPv6 addresses, which this client does not "
                              "connect to")
            .arg(host);
    case LookupEnd::NoAddress:
        return QStringLiteral("the host name %1 has no IPv4 address: the name server knows the name but gives no "
                              "address for it")
            .arg(host);
    case LookupEnd::TryAgain:
        return QStringLiteral("the host name %1 could not be looked up for now: the name server could not be reached "
                              "or could not answer (the network may not be up yet)")
            .arg(host);
    case LookupEnd::Failed:
        return lookup.detail.isEmpty()
                   ? QStringLiteral("the host name %1 could not be looked up").arg(host)
                   : QStringLiteral("the host name %1 could not be looked up (%2)").arg(host, lookup.detail);
    case LookupEnd::Answered:
    case LookupEnd::TimedOut:
    case LookupEnd::Stopped: break;
    }
    return {};
}

QString failureText(const QString& host, const Lookup& lookup, int deadlineSeconds)
{
    if (lookup.end == LookupEnd::TimedOut)
        return QStringLiteral("no name server answered for the host name %1 within %2 s").arg(host).arg(deadlineSeconds);
    return failureText(host, lookup);
}

void ForgetFailedAddresses(const QString& host, const QStringList& failed)
{
    if (const QStringList* known = dEveryAddress.find(host)) {
        const bool allFailed = std::all_of(known->cbegin(), known->cend(),
                                           [&failed](const QString& address) { return failed.contains(address); });
        if (allFailed)
            dEveryAddress.remove(host);
    }
    if (const QString* known = dCheckedAddress.find(host); known && failed.contains(*known))
        dCheckedAddress.remove(host);
}

void ResetDNSCache()
{
    dCheckedAddress.clear();
    dEveryAddress.clear();
}

void setResolver(HostResolver* resolver)
{
    HostResolver* const replaced = g_resolver;
    g_resolver = resolver;
    if (!replaced || replaced == resolver)
        return;
    // A question that ran out of time still runs on its thread; the replaced
    // resolver may go once this returns, so every question it was asked ends first.
    Asking& all = asking();
    std::unique_lock lock(all.mutex);
    all.ended.wait(lock, [&] { return !all.running.contains(replaced); });
}

HostResolver* installedResolver()
{
    return g_resolver;
}

} // namespace DNSModule
} // namespace wg
