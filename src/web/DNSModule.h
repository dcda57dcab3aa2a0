#pragma once

#include <functional>

#include <QString>
#include <QStringList>

struct addrinfo;

namespace wg {

// What the resolver said about one name.
struct HostAnswer {
    enum class Kind {
        Address,   ///< `address` holds one of its IPv4 addresses
        NoSuchName, ///< the name does not exist
        OnlyIPv6,  ///< the name has IPv6 addresses only
        NoAddress, ///< the name exists, with no address at all
        TryAgain,  ///< the name server could not be reached or asked now (the network not up, a drop)
        Failed,    ///< the resolver failed otherwise; `detail` says how
    };
    Kind kind = Kind::NoSuchName;
    QString address;
    QString detail;
    // Every address found, in the order the system prefers them: the IPv4
    // question's IPv4 ones, every family's for HostResolver::lookupEvery;
    // at most kMostAddresses, each once.
    QStringList addresses{};
    static constexpr qsizetype kMostAddresses = 16;

    // An address, or a name that does not exist for the empty text.
    [[nodiscard]] static HostAnswer of(const QString& address)
    {
        return address.isEmpty() ? HostAnswer{} : HostAnswer{Kind::Address, address, {}, {address}};
    }
    // Every address of a name, IPv4 and IPv6 alike, in the order given (the
    // first kMostAddresses, texts that are no address left out); the first
    // IPv4 one is `address`. A name that does not exist for none.
    [[nodiscard]] static HostAnswer ofEvery(const QStringList& addresses);
    // What getaddrinfo's result and list say: every address of the list, the
    // first IPv4 one as `address`; `savedErrno` is errno right after the
    // call, for EAI_SYSTEM.
    [[nodiscard]] static HostAnswer fromGetaddrinfo(int result, const addrinfo* list, int savedErrno);
    // The answer to "which IPv4 address?" from the IPv4 question's answer:
    // only when that says the name has no IPv4 address (or does not exist)
    // is `askIPv6` asked, to tell a name with IPv6 addresses only apart; a
    // temporary or other failure of the IPv4 question stands as it is, so a
    // name server that fails the IPv4 question but answers the IPv6 one is
    // told as failing for now.
    [[nodiscard]] static HostAnswer ofFamilies(const HostAnswer& ipv4, const std::function<HostAnswer()>& askIPv6);
};

// Asks the system resolver about a host. One seam, so tests can count the
// questions and answer made-up names, failures included, without any name
// server. Called on a thread of its own, never the main thread.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The host's IPv4 address (HostAnswer::ofFamilies).
    [[nodiscard]] virtual HostAnswer lookup(const QString& host) = 0;
    // Every address of the host, IPv6 included, in the order the system
    // prefers them, for a connection that tries each in turn; `addresses`
    // empty when none came, the answer then saying why as lookup's does. By
    // default lookup's IPv4 address alone.
    [[nodiscard]] virtual HostAnswer lookupEvery(const QString& host);
};

// Host-name lookups: an address found is remembered for the rest of the run,
// so the resolver is asked about a host that resolves at most once until
// ResetDNSCache. A lookup that found no address, for whatever reason, is not
// remembered: a failure at login or after a drop or a resume (the network
// not up yet) is asked again at the next request. Host names are compared
// ignoring letter case. Main thread only.
//
// The resolver runs on a thread of its own while the caller waits in a
// nested event loop, so a name server that never answers does not freeze the
// windows: they keep handling input until the answer or the deadline. A
// caller's stop wins over every answer: once it says so, the lookup ends
// stopped, whatever came or was remembered.
namespace DNSModule {

// How long a lookup may take unless the caller gives a deadline of its own.
inline constexpr int kLookupDeadlineMs = 10000;

// The host's dotted IPv4 address, from the cache or the resolver; the empty
// text when it does not resolve or no answer came within `deadlineMs`
// milliseconds (0 or less: only the cache answers). An address literal comes
// back unchanged.
[[nodiscard]] QString LookupDNSforHost(const QString& host);
[[nodiscard]] QString LookupDNSforHost(const QString& host, int deadlineMs);
// The same; the wait also ends, without an answer, as soon as `stop` says so
// (it is asked while the wait runs the event loop, and once more after it).
[[nodiscard]] QString LookupDNSforHost(const QString& host, int deadlineMs, const std::function<bool()>& stop);

// How a lookup ended, so an empty answer can name its real reason.
enum class LookupEnd {
    Answered,   ///< an address came, from the cache or the resolver
    NoSuchName, ///< the name does not exist
    OnlyIPv6,   ///< the name has IPv6 addresses only
    NoAddress,  ///< the name exists without an address
    TryAgain,   ///< the name server could not be reached or asked for now
    Failed,     ///< the resolver failed otherwise (`detail`)
    TimedOut,   ///< no answer came within the deadline
    Stopped,    ///< `stop` said so, before, while or after the answer came
};
struct Lookup {
    QString address; ///< empty unless Answered
    LookupEnd end = LookupEnd::Answered;
    QString detail;  ///< the resolver's own words for Failed
    QStringList addresses{}; ///< every address found (ResolveEveryAddress); empty unless Answered
};
// LookupDNSforHost telling how the lookup ended.
[[nodiscard]] Lookup ResolveHost(const QString& host, int deadlineMs, const std::function<bool()>& stop);
// Every address of the host, IPv6 included, in the order the system prefers
// them (HostResolver::lookupEvery), for a connection that tries each in turn
// as a connection by name does; `address` is the first. Kept for the run
// as LookupDNSforHost's answer is, apart from it, so the one IPv4 address
// stays what the resolver's IPv4 question gave.
[[nodiscard]] Lookup ResolveEveryAddress(const QString& host, int deadlineMs, const std::function<bool()>& stop);
// Why a lookup of `host` that the resolver answered gave no address, for a
// message ("the host name NAME was not found"); empty for Answered,
// TimedOut and Stopped, whose words are the waiting caller's.
[[nodiscard]] QString failureText(const QString& host, const Lookup& lookup);
// The same, a lookup that waited `deadlineSeconds` in vain told too ("no
// name server answered for the host name NAME within N s"); empty for
// Answered and Stopped.
[[nodiscard]] QString failureText(const QString& host, const Lookup& lookup, int deadlineSeconds);

// The one routine by which every request path (the socket's exchanges, the
// address the client hands the socket, the address check, the status
// queries) tells that the addresses in `failed` could not be connected to,
// or sent no answer: the host's kept list
// of every address is dropped when each of its addresses is among them, and
// its one IPv4 address when that is, so the next request asks the resolver
// again (the host may have moved, or the network come back). An address that
// worked stays kept.
void ForgetFailedAddresses(const QString& host, const QStringList& failed);

// Empties the cache. The system keeps no resolver cache of its own that a user
// program could flush here, so nothing else is done.
void ResetDNSCache();

// Test hook: the resolver used from now on (nullptr: the system's). Not owned.
// A lookup whose deadline passed leaves its question running; replacing a
// resolver waits until every question it was asked has returned, so the
// caller may destroy it once this returns (a resolver that never answers
// must be let answer first).
void setResolver(HostResolver* resolver);
[[nodiscard]] HostResolver* installedResolver();

} // namespace DNSModule
} // namespace wg
