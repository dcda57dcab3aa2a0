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
class SystemResolver final : public HostResolver {
public:
    HostAnswer lookup(const QString& host) override
    {
        // A literal needs no name server.
        QHostAddress literal;
        if (literal.setAddress(host)) {
            if (literal.protocol() == QAbstractSocket::IPv4Protocol)
                return HostAnswer::of(literal.toString());
            return {HostAnswer::Kind::OnlyIPv6, {}, {}};
        }
        // The name server is asked about the name's ACE form; one that has
        // none is no name.
        const QByteArray ace = host.isEmpty() ? QByteArray() : QUrl::toAce(host);
        if (ace.isEmpty())
            return {};
        // Both families are asked for, and none is hidden because this
        // machine has no address of its own in it, so a name with IPv6
        // addresses only is told apart from a name that does not exist.
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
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
};

SystemResolver g_systemResolver;
HostResolver* g_resolver = nullptr;
CiMap<QString> dCheckedAddress;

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
std::optional<HostAnswer> ask(HostResolver* resolver, const QString& host, int deadlineMs,
                           const std::function<bool()>& stop)
{
    auto pending = std::make_shared<PendingLookup>();
    {
        // Counted before the thread starts, so a resolver let go at once
        // still waits for this question.
        const std::lock_guard lock(asking().mutex);
        ++asking().running[resolver];
    }
    std::thread([pending, resolver, host] {
        HostAnswer answer = resolver->lookup(host);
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

HostAnswer HostAnswer::fromGetaddrinfo(int result, const addrinfo* list, int savedErrno)
{
    switch (result) {
    case 0: {
        bool ipv6 = false;
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addr) {
                QHostAddress address(entry->ai_addr);
                if (address.protocol() == QAbstractSocket::IPv4Protocol)
                    return of(address.toString());
            }
            ipv6 = ipv6 || entry->ai_family == AF_INET6;
        }
        return {ipv6 ? Kind::OnlyIPv6 : Kind::NoAddress, {}, {}};
    }
    case EAI_NONAME:
        return {};
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return {Kind::NoAddress, {}, {}};
    case EAI_AGAIN:
        return {Kind::TryAgain, {}, QString::fromLocal8Bit(::gai_strerror(result))};
    case EAI_SYSTEM:
        return {Kind::Failed, {},
                savedErrno != 0 ? qt_error_string(savedErrno) : QString::fromLocal8Bit(::gai_strerror(result))};
    default:
        return {Kind::Failed, {}, QString::fromLocal8Bit(::gai_strerror(result))};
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

Lookup ResolveHost(const QString& host, int deadlineMs, const std::function<bool()>& stop)
{
    if (const QString* known = dCheckedAddress.find(host))
        return {*known, LookupEnd::Answered, {}};
    if (deadlineMs <= 0)
        return {{}, LookupEnd::TimedOut, {}};
    const std::optional<HostAnswer> answer = ask(g_resolver ? g_resolver : &g_systemResolver, host, deadlineMs, stop);
    if (!answer)
        return {{}, stop && stop() ? LookupEnd::Stopped : LookupEnd::TimedOut, {}};
    switch (answer->kind) {
    case HostAnswer::Kind::Address:
        if (answer->address.isEmpty())
            break;
        // Another lookup of the same host may have finished while this one waited.
        dCheckedAddress.insert(host, answer->address);
        return {answer->address, LookupEnd::Answered, {}};
    case HostAnswer::Kind::NoSuchName: break;
    case HostAnswer::Kind::OnlyIPv6: return {{}, LookupEnd::OnlyIPv6, {}};
    case HostAnswer::Kind::NoAddress: return {{}, LookupEnd::NoAddress, {}};
    case HostAnswer::Kind::TryAgain: return {{}, LookupEnd::TryAgain, answer->detail};
    case HostAnswer::Kind::Failed: return {{}, LookupEnd::Failed, answer->detail};
    }
    // Nothing found is kept: the next request asks again.
    return {{}, LookupEnd::NoSuchName, {}};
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

void ResetDNSCache()
{
    dCheckedAddress.clear();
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
