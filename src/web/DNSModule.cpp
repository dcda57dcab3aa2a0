#include "web/DNSModule.h"

#include "platform/CiMap.h"

#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>
#include <QTimer>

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
    std::thread([pending, resolver, host] {
        QString answer = resolver->lookup(host);
        const std::lock_guard lock(pending->mutex);
        pending->answer = std::move(answer);
        pending->done = true;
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
    g_resolver = resolver;
}

HostResolver* installedResolver()
{
    return g_resolver;
}

} // namespace DNSModule
} // namespace wg
