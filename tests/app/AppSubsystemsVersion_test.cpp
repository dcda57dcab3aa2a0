// The start-up's version step reaches the real version check.
#include "app/shell/AppSubsystems.h"

#include "foundation/KestinUtilitiesVersion.h"
#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace wg;

// Each VersionCheck() call uses up one queued reply, and the final request count confirms that
// both calls went to the local server.
TEST(AppSubsystemsVersion, VersionCheckAsksTheVaultApi)
{
    LocalHttpServer server;
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, server.url(QStringLiteral("/")).toString());
    KestinUtilities::setRunningVersionForTesting(KestinUtilities::ApplicationVersion{1, 0, 0, 0});
    server.enqueue(LocalHttpServer::Response().withBody("1.0.0.1"));
    server.enqueue(LocalHttpServer::Response().withBody("1.0.0.0"));

    const AppSubsystems subsystems = AppSubsystems::defaults();
    EXPECT_FALSE(subsystems.VersionCheck());
    EXPECT_TRUE(subsystems.VersionCheck());
    EXPECT_EQ(server.requestCount(), 2);

    // Both settings are static and outlive this test, so they are put back by hand for whatever
    // runs later in the process.
    KestinUtilities::setRunningVersionForTesting(std::nullopt);
    ServiceAddresses::clearOverrides();
}
