#include "platform/ServiceAddresses.h"

#include <QHash>
#include <QMutex>

namespace wg {

namespace {
QMutex g_mutex;
QHash<int, QString> g_overrides;

QString defaultAddress(ServiceAddress service)
{
    // The vault API carries the vault login as Basic authorization, and the
    // file storage and update host deliver what the program installs: all
    // three go over TLS, as do the installers' downloads, which put programs
    // into the game folder. The others keep what their servers speak.
    switch (service) {
    case ServiceAddress::VaultApi: return QStringLiteral("https://api.wyrmgate.net/");
    case ServiceAddress::FileStorage: return QStringLiteral("https://files.wyrmgate.net/");
    case ServiceAddress::MasterServer: return QStringLiteral("nwnlist.wyrmgate.net");
    case ServiceAddress::UpdateHost: return QStringLiteral("https://update.wyrmgate.net/");
    case ServiceAddress::OldVaultSite: return QStringLiteral("http://oldvault.wyrmgate.net/");
    case ServiceAddress::PatchServer: return QStringLiteral("https://patches.wyrmgate.net/");
    case ServiceAddress::ClientExtenderSite: return QStringLiteral("https://extender.wyrmgate.net/");
    case ServiceAddress::ContentPackSite: return QStringLiteral("https://oldvault.wyrmgate.net/");
    case ServiceAddress::FileStorageSecond: return QStringLiteral("https://files2.wyrmgate.net/");
    case ServiceAddress::ModSite: return QStringLiteral("https://mods.wyrmgate.net/");
    // A login form travels here, so this root goes over TLS unlike the public pages.
    case ServiceAddress::OldVaultAdmin: return QStringLiteral("https://oldvault.wyrmgate.net/admin/");
    }
    return {};
}
} // namespace

namespace ServiceAddresses {

QString address(ServiceAddress service)
{
    const QMutexLocker lock(&g_mutex);
    const auto it = g_overrides.constFind(static_cast<int>(service));
    return it != g_overrides.constEnd() ? *it : defaultAddress(service);
}

void setOverride(ServiceAddress service, const QString& address)
{
    const QMutexLocker lock(&g_mutex);
    if (address.isEmpty())
        g_overrides.remove(static_cast<int>(service));
    else
        g_overrides.insert(static_cast<int>(service), address);
}

void clearOverrides()
{
    const QMutexLocker lock(&g_mutex);
    g_overrides.clear();
}

QString MasterServerHostNWN1() { return QStringLiteral("nwn.master.gamespy.com"); }

QString MasterServerHostNWN2() { return QStringLiteral("nwn2.master.gamespy.com"); }

} // namespace ServiceAddresses
} // namespace wg
