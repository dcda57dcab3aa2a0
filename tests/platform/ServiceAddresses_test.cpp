/*
 * Checks that one service's address can be replaced without touching the others and that the
 * defaults can be brought back, singly or all at once. The overrides sit behind static functions
 * and so outlast a test body, which is why the fixture clears them before and after each test.
 * Both tests record the addresses first and later compare by position in one shared array.
 */
#include "platform/ServiceAddresses.h"

#include <QList>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// The order counts: defaults are looked up by index, and two checks rely on FileStorage being at 1
// and UpdateHost at 3.
const ServiceAddress kAll[] = {ServiceAddress::VaultApi,     ServiceAddress::FileStorage, ServiceAddress::MasterServer,
                               ServiceAddress::UpdateHost,   ServiceAddress::OldVaultSite, ServiceAddress::PatchServer,
                               ServiceAddress::ClientExtenderSite, ServiceAddress::ContentPackSite,
                               ServiceAddress::FileStorageSecond, ServiceAddress::ModSite};

class ServiceAddressesTest : public testing::Test {
protected:
    void SetUp() override { ServiceAddresses::clearOverrides(); }
    void TearDown() override { ServiceAddresses::clearOverrides(); }
};
} // namespace

TEST_F(ServiceAddressesTest, OverrideReplacesOnlyItsService)
{
    QList<QString> defaults;
    for (ServiceAddress s : kAll) {
        defaults << ServiceAddresses::address(s);
        EXPECT_FALSE(defaults.last().isEmpty());
    }
    const QString local = QStringLiteral("http://127.0.0.1:8123/");
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, local);
    for (qsizetype i = 0; i < std::ssize(kAll); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ServiceAddresses::address(kAll[i]), kAll[i] == ServiceAddress::FileStorage ? local : defaults.at(i));
    }

    // An empty address removes the override for this service alone.
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, QString());
    EXPECT_EQ(ServiceAddresses::address(ServiceAddress::FileStorage), defaults.at(1));
}

TEST_F(ServiceAddressesTest, ClearOverridesRestoresEveryDefault)
{
    QList<QString> defaults;
    for (ServiceAddress s : kAll)
        defaults << ServiceAddresses::address(s);
    int port = 9000;
    for (ServiceAddress s : kAll)
        ServiceAddresses::setOverride(s, QStringLiteral("http://127.0.0.1:%1/").arg(port++));
    // Ports are handed out from 9000 in array order, so index 3 gets 9000 + 3 = 9003.
    EXPECT_EQ(ServiceAddresses::address(ServiceAddress::UpdateHost), QStringLiteral("http://127.0.0.1:9003/"));

    ServiceAddresses::clearOverrides();
    for (qsizetype i = 0; i < std::ssize(kAll); ++i)
        EXPECT_EQ(ServiceAddresses::address(kAll[i]), defaults.at(i));
}
