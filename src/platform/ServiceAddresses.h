#pragma once

#include <QString>

namespace wg {

// The network services the program talks to. Their addresses are fixed values
// of the program, kept in this one table; tests point them at local servers.
enum class ServiceAddress {
    VaultApi,          ///< REST API: "version/", "project/", "module/", "bugreport/"
    FileStorage,       ///< files keyed by SHA-1
    MasterServer,      ///< SOAP master-server service: its host (and port), not a URL
    UpdateHost,        ///< where "LatestUpdate.zip" is fetched from
    OldVaultSite,      ///< the older vault web site, read as HTML
    PatchServer,       ///< the game maker's patch server (hidden installers)
    ClientExtenderSite,///< the client extender's download site (hidden installers)
    ContentPackSite,   ///< the older vault site's download page, over TLS (hidden installers)
    FileStorageSecond, ///< the second storage server, asked when the first lacks a file
    ModSite,           ///< the mod site; only its host name is used, to file download addresses
    OldVaultAdmin,     ///< the older vault site's administration root (login form, member lists)
};

namespace ServiceAddresses {
// Base address of a service: a folder address ending in "/"; for the master
// server its host, from which the client builds its plain-HTTP addresses.
[[nodiscard]] QString address(ServiceAddress service);
// Test hook: replaces a service's address; an empty text restores the default.
void setOverride(ServiceAddress service, const QString& address);
void clearOverrides();

// The host names under which the games look up their master servers, which
// the system configuration window redirects through the hosts file. Fixed.
[[nodiscard]] QString MasterServerHostNWN1();
[[nodiscard]] QString MasterServerHostNWN2();
} // namespace ServiceAddresses

} // namespace wg
