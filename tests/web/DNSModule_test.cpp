#include "web/DNSModule.h"

#include "WebTestSupport.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(DNSModule, AsksTheResolverOncePerHostUntilReset)
{
    FakeResolver resolver;
    resolver.add(QStringLiteral("files.example.org"), QStringLiteral("127.0.0.7"));

    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("files.example.org")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("FILES.example.ORG")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(resolver.questions, 1);

    // A failed lookup is remembered too.
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(resolver.questions, 2);

    DNSModule::ResetDNSCache();
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("nowhere.example.org")), QString());
    EXPECT_EQ(resolver.questions, 3);
}

TEST(DNSModule, SystemResolverGivesLiteralsBackWithoutAsking)
{
    DNSModule::ResetDNSCache();
    ASSERT_EQ(DNSModule::installedResolver(), nullptr);
    EXPECT_EQ(DNSModule::LookupDNSforHost(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(DNSModule::LookupDNSforHost(QString()), QString());
    DNSModule::ResetDNSCache();
}
