#pragma once

#include <functional>

#include <QString>

namespace wg {

// Asks the system resolver for a host's IPv4 address. One seam, so tests can
// count the questions and answer made-up names without any name server.
// Called on a thread of its own, never the main thread.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // A dotted IPv4 address, or the empty text when the name does not resolve.
    [[nodiscard]] virtual QString lookup(const QString& host) = 0;
};

// Host-name lookups remembered for the rest of the run: the resolver is asked
// about a host at most once until ResetDNSCache. Failed lookups (the empty
// answer) are remembered too; a lookup that ran out of time is not. Host
// names are compared ignoring letter case. Main thread only.
//
// The resolver runs on a thread of its own while the caller waits in a
// nested event loop, so a name server that never answers does not freeze the
// windows: they keep handling input until the answer or the deadline.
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
// (it is asked while the wait runs the event loop).
[[nodiscard]] QString LookupDNSforHost(const QString& host, int deadlineMs, const std::function<bool()>& stop);
// How a lookup ended, so an empty answer can name its real reason.
enum class LookupEnd {
    Answered, ///< the cache or the resolver answered (empty: the name does not resolve)
    TimedOut, ///< no answer came within the deadline
    Stopped,  ///< `stop` ended the wait first
};
// The same, telling in `end` how the lookup ended.
[[nodiscard]] QString LookupDNSforHost(const QString& host, int deadlineMs, const std::function<bool()>& stop,
                                       LookupEnd& end);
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
