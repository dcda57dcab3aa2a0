// Sites and public suffixes as the system's Public Suffix List gives them.
#include "web/PublicSuffix.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(PublicSuffix, SitesAndSuffixes)
{
    struct Case {
        const char* name;
        bool publicSuffix;
        const char* site;
    };
    const Case cases[] = {
        {"com", true, "com"},
        {".COM", true, "com"},
        {"co.uk", true, "co.uk"},
        {"github.io", true, "github.io"}, // a suffix of the list's private part
        {"example.com", false, "example.com"},
        {".a.b.c.evil.example.com", false, "example.com"},
        {"shop.example.co.uk", false, "example.co.uk"},
        {"foo.github.io", false, "foo.github.io"},
        {"127.0.0.1", false, "127.0.0.1"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PublicSuffix::isPublicSuffix(QString::fromLatin1(c.name)), c.publicSuffix);
        EXPECT_EQ(PublicSuffix::site(QString::fromLatin1(c.name)), QString::fromLatin1(c.site));
    }
}
