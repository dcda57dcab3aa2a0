// Sites and public suffixes as the system's Public Suffix List gives them.
#include "web/PublicSuffix.h"

#include "support/LocalHttpServer.h"
#include "web/KestinHTTP.h"

#include "WebTestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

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

namespace {
// A list file in the text form libpsl reads as well as its binary one.
const QByteArray kOwnList = "// test list\ncom\nuk\nco.uk\nio\ngithub.io\nonly-in-this-list.test\n";
} // namespace

// A list file that does not know the common suffixes (cut, foreign, empty) is
// not used, whatever its date: the built-in list serves, so a cookie for
// "co.uk" stays with the site that set it. A sound file newer than the
// built-in list is used.
TEST(PublicSuffix, ADamagedListFileGivesWayToTheBuiltInList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto reload = qScopeGuard([] { PublicSuffix::loadListForTesting(QString()); });
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray noise(4096, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 131 + 7) % 251);
    // The binary form's header, then its graph cut short: the system's own
    // list cut in half where it has one.
    QByteArray cutDafsa = ".DAFSA@PSL_0   \n" + noise.left(40);
    QFile system(u"/usr/share/publicsuffix/public_suffix_list.dafsa"_s);
    if (system.open(QIODevice::ReadOnly))
        cutDafsa = system.read(system.size() / 2);
    QDir(dir.path()).mkdir(u"folder"_s);
    struct Case {
        const char* name;
        QString file;
        bool used;
    };
    const Case cases[] = {
        {"a sound list", write("own.dat", kOwnList), true},
        {"a list without co.uk", write("short.dat", QByteArray(kOwnList).replace("co.uk\n", "")), false},
        {"a cut binary list", write("cut.dafsa", cutDafsa), false},
        {"random bytes", write("noise.dafsa", noise), false},
        {"missing", dir.filePath(u"none.dafsa"_s), false},
        {"empty", write("empty.dafsa", QByteArray()), false},
        {"a folder", dir.filePath(u"folder"_s), false},
    };
    FakeResolver names;
    for (const char* host : {"www.keep.co.uk", "www.other.co.uk", "a.github.io", "b.github.io"})
        names.add(QString::fromLatin1(host), u"127.0.0.1"_s);
    LocalHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublicSuffix::loadListForTesting(c.file);
        EXPECT_EQ(PublicSuffix::isPublicSuffix(u"only-in-this-list.test"_s), c.used);
        for (const char* suffix : {"com", "co.uk", "github.io"})
            EXPECT_TRUE(PublicSuffix::isPublicSuffix(QString::fromLatin1(suffix))) << suffix;
        EXPECT_EQ(PublicSuffix::site(u"www.keep.co.uk"_s), u"keep.co.uk"_s);

        // The cookie jar asks the same list: a cookie naming a suffix stays home.
        const struct {
            const char* setter;
            const char* domain;
            const char* other;
        } sites[] = {{"www.keep.co.uk", ".co.uk", "www.other.co.uk"}, {"a.github.io", ".github.io", "b.github.io"}};
        for (const auto& site : sites) {
            KestinHTTP http;
            const auto address = [&](const char* host) {
                return u"http://%1:%2/"_s.arg(QLatin1String(host)).arg(server.port());
            };
            server.enqueue(LocalHttpServer::Response().withHeader("Set-Cookie", QByteArray("wide=1; domain=") +
                                                                                    site.domain + "; path=/"));
            http.Get(address(site.setter), 0);
            server.enqueue(LocalHttpServer::Response());
            http.Get(address(site.other), 0);
            EXPECT_FALSE(server.requests().last().hasHeader("Cookie")) << site.other;
        }
    }
}
