#pragma once

#include <QString>

namespace wg {

// Asks the system resolver for a host's IPv4 address. One seam, so tests can
// count the questions and answer made-up names without any name server.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // A dotted IPv4 address, or the empty text when the name does not resolve.
    [[nodiscard]] virtual QString lookup(const QString& host) = 0;
};

// Host-name lookups remembered for the rest of the run: the resolver is asked
// about a host at most once until ResetDNSCache. Failed lookups (the empty
// answer) are remembered too. Host names are compared ignoring letter case.
// Main thread only.
namespace DNSModule {

// The host's dotted IPv4 address, from the cache or the resolver; the empty
// text when it does not resolve. An address literal comes back unchanged.
[[nodiscard]] QString LookupDNSforHost(const QString& host);
// Empties the cache. The system keeps no resolver cache of its own that a user
// program could flush here, so nothing else is done.
void ResetDNSCache();

// Test hook: the resolver used from now on (nullptr: the system's). Not owned.
void setResolver(HostResolver* resolver);
[[nodiscard]] HostResolver* installedResolver();

} // namespace DNSModule
} // namespace wg
