#include "web/DNSModule.h"

#include "platform/CiMap.h"

#include <QHostAddress>
#include <QHostInfo>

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
} // namespace

namespace DNSModule {

QString LookupDNSforHost(const QString& host)
{
    if (const QString* known = dCheckedAddress.find(host))
        return *known;
    HostResolver& resolver = g_resolver ? *g_resolver : g_systemResolver;
    const QString answer = resolver.lookup(host);
    dCheckedAddress.insert(host, answer);
    return answer;
}

void ResetDNSCache() { dCheckedAddress.clear(); }

void setResolver(HostResolver* resolver) { g_resolver = resolver; }

HostResolver* installedResolver() { return g_resolver; }

} // namespace DNSModule
} // namespace wg
