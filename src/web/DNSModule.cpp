#include "web/DNSModule.h"

#include "platform/CiMap.h"

#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace wg {

namespace {
class SystemResolver final : public HostResolver {
public:
    QString lookup(const QString& host) override
    {
        // A literal needs no name server.
        QHostAddress literal;
        if (literal.setAddress(host))
            return literal.protocol() == QAbstractSocket::IPv4Protocol ? literal.toString() : QString();
        if (host.isEmpty())
            return {};
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                return address.toString();
        }
        return {};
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
    QString answer;

    [[nodiscard]] bool finished()
    {
        const std::lock_guard lock(mutex);
        return done;
    }
};

// Runs the resolver on a thread and waits for it until the deadline, in a
// nested event loop on the main thread; none when no answer came in time.
std::optional<QString> ask(HostResolver* resolver, const QString& host, int deadlineMs,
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
        QString answer = resolver->lookup(host);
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
    LookupEnd end = LookupEnd::Answered;
    return LookupDNSforHost(host, deadlineMs, stop, end);
}

QString LookupDNSforHost(const QString& host, int deadlineMs, const std::function<bool()>& stop, LookupEnd& end)
{
    end = LookupEnd::Answered;
    if (const QString* known = dCheckedAddress.find(host))
        return *known;
    if (deadlineMs <= 0) {
        end = LookupEnd::TimedOut;
        return {};
    }
    const std::optional<QString> answer = ask(g_resolver ? g_resolver : &g_systemResolver, host, deadlineMs, stop);
    if (!answer) {
        end = stop && stop() ? LookupEnd::Stopped : LookupEnd::TimedOut;
        return {};
    }
    // Another lookup of the same host may have finished while this one waited.
    dCheckedAddress.insert(host, *answer);
    return *answer;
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
