// The link extractor against pages served on 127.0.0.1: the page limit, the
// filters, images by size and by extension, "javascript:" links.
#include "tools/Extractor.h"

#include "support/LocalHttpServer.h"
#include "web/WebTestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// The fixture serves a small linked site from memory and runs the extractor over it by filling in
// its fields and clicking Open. The crawl is finished when the click returns, so the tests read
// the two result areas and the server's request list straight away. That list gives the order in
// which pages were fetched.
class ExtractorTest : public testing::Test {
protected:
    void SetUp() override
    {
        server.setHandler([](const LocalHttpServer::Request& r) {
            // The target includes the query, which is how the address ending in ?x=1 reaches the
            // rule for question marks below.
            const QByteArray path = r.target;
            if (path == "/start.html")
                return LocalHttpServer::Response().withBody(
                    "<img src=\"/big.png\"><img src=\"small.png\" width=\"100%\" height=\"300\">"
                    "<image src=\"/other.gif\">"
                    "<a href=\"/p1.html\">1</a><a href=\"/P1.HTML\">again</a><a href=\"javascript:go()\">js</a>"
                    "<a href=\"/photo.JPG\">jpg</a><a href=\"/pack.zip\">zip</a><a href=\"/photo.jpg?x=1\">q</a>"
                    "<a href=\"/abc/p2.html\">2</a>");
            if (path == "/p1.html")
                return LocalHttpServer::Response().withBody("<a href=\"/start.html\">back</a><a href=\"/p3.html\">3</a>");
            // This has to come before the .html rule. /deeperp1.html also ends in .html, and would
            // otherwise get a link to a still deeper page, without end.
            if (path.startsWith("/deeper"))
                return LocalHttpServer::Response().withBody("<p>end</p>");
            // mid(1) drops the leading slash, so /abc/p2.html links to /deeperabc/p2.html.
            if (path.endsWith(".html") || path.contains("?"))
                return LocalHttpServer::Response().withBody("<a href=\"/deeper" + path.mid(1) + "\">d</a>");
            return LocalHttpServer::Response().withStatus(404, "Not Found");
        });
        window = new Extractor();
        window->show();
    }
    void TearDown() override { delete window.data(); }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QString area(const char* name) { return window->findChild<QPlainTextEdit*>(QString::fromLatin1(name))->toPlainText(); }
    void open(const char* maxUrls)
    {
        field("EditURLTarget")->setText(server.url(u"/start.html"_s).toString());
        field("EditMaxUrls")->setText(QString::fromLatin1(maxUrls));
        window->findChild<QPushButton*>(u"OpenURLbutton"_s)->click();
    }
    [[nodiscard]] QStringList fetched() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out.append(QString::fromLatin1(r.target));
        return out;
    }
    QString url(const char* path) const { return server.url(QString::fromLatin1(path)).toString(); }

    FakeResolver resolver;
    LocalHttpServer server;
    QPointer<Extractor> window;
};

TEST_F(ExtractorTest, OpensWithItsDefaults)
{
    EXPECT_EQ(window->windowTitle(), u"Extractor"_s);
    EXPECT_EQ(field("EditMaxUrls")->text(), u"25"_s);
    EXPECT_EQ(field("EditMinSize")->text(), u"99"_s);
    EXPECT_FALSE(field("EditURLTarget")->text().isEmpty());
}

TEST_F(ExtractorTest, StartPageOnlyWithLimitZero)
{
    open("0");
    EXPECT_EQ(fetched(), QStringList{u"/start.html"_s});
    const QStringList links = area("EditLinkURLS").split(u'\n');
    // Of the page's links, P1.HTML is dropped as a repeat of p1.html despite its case, the
    // javascript link is left out, and the .JPG and .zip links move to the images. The address
    // with a query stays a link, since it does not end in its extension.
    EXPECT_EQ(links, (QStringList{url("/start.html"), url("/p1.html"), url("/photo.jpg?x=1"), url("/abc/p2.html")}));
    // Images: tags first (img, then image), then image-type links; the 100% wide one counts as 100.
    EXPECT_EQ(area("EditImageURLs").split(u'\n'),
              (QStringList{url("/big.png"), url("/small.png"), url("/other.gif"), url("/photo.JPG"), url("/pack.zip")}));
    EXPECT_TRUE(window->findChild<QPushButton*>(u"OpenURLbutton"_s)->isEnabled());

    // The size must exceed the minimum: small.png, counted as 100 wide, passed at 99 and fails at
    // 100, even though its height is 300.
    field("EditMinSize")->setText(u"100"_s);
    open("0");
    EXPECT_FALSE(area("EditImageURLs").contains(u"small.png"_s));
    field("EditMinSize")->setText(u"500"_s);
    open("0");
    EXPECT_TRUE(area("EditImageURLs").isEmpty());
}

TEST_F(ExtractorTest, AtMostLimitPlusOnePagesAndFilters)
{
    open("2");
    // A limit of 2 gives three pages, as the start page is not counted. Links found on p1 queue
    // behind those of the start page, so the photo address is fetched before p3.
    EXPECT_EQ(fetched(), (QStringList{u"/start.html"_s, u"/p1.html"_s, u"/photo.jpg?x=1"_s}));
    EXPECT_FALSE(fetched().contains(u"/photo.JPG"_s));
    // p1 links back to the start page, which must not be listed a second time.
    EXPECT_EQ(area("EditLinkURLS").count(url("/start.html")), 1);
    EXPECT_TRUE(area("EditLinkURLS").contains(url("/p3.html")));  // collected, not fetched

}

TEST_F(ExtractorTest, LinkFilterKeepsTheStartAddress)
{
    field("EditURLFilter")->setText(u"ABC"_s);
    open("25");
    // The filter ignores case, so ABC matches /abc/. The start address is kept without matching,
    // and the last entry was found on the p2 page.
    EXPECT_EQ(area("EditLinkURLS").split(u'\n'), (QStringList{url("/start.html"), url("/abc/p2.html"),
                                                              url("/deeperabc/p2.html")}));
    // A start address that cannot be fetched must also clear the results of the run before it.
    field("EditURLTarget")->setText(u"javascript:alert(1)"_s);
    window->findChild<QPushButton*>(u"OpenURLbutton"_s)->click();
    EXPECT_TRUE(area("EditLinkURLS").isEmpty());
    EXPECT_TRUE(area("EditImageURLs").isEmpty());
}

} // namespace
} // namespace wg
