#include "web/HTMLParser.h"

#include "WebTestSupport.h"
#include "web/OldVaultPage.h"
#include "support/LocalHttpServer.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;
using Response = LocalHttpServer::Response;

namespace {

// A small site, served in the order a breadth-first crawl asks for it:
// index links to a, b (twice) and a javascript link; a links to c and back to
// index; b links to keep/d; every page shows images.
class HTMLParserSuck : public testing::Test {
protected:
    QString base() const { return u"http://127.0.0.1:"_s + QString::number(m_server.port()); }

    static Response page(const QByteArray& body) { return Response().withHeader("Content-Type", "text/html").withBody(body); }

    void serveSite()
    {
        m_server.enqueue(page("<html><title>Index</title><a href=\"a.html\">A</a> <a href='/b.html'>B</a>"
                              "<a href=b.html>B again</a><a href=\"javascript:go()\">js</a>"
                              "<img src=\"thumb_1.png\" width=200 height=200><img src=\"pic.png\"></html>"));
        m_server.enqueue(page("<a href=\"sub/c.html\">C</a><a href=\"index.html\">home</a>"
                              "<img src=\"/thumb_1.png\"><img src=\"thumb_2.png\" width=50 height=50>"));
        m_server.enqueue(page("<a href=\"keep/d.html\">D</a><a href=\"THUMB.zip\">file</a>"));
        m_server.setDefaultResponse(Response().withStatus(404, "Not Found").withBody("<html>gone</html>"));
    }

    QStringList requestedPaths() const
    {
        QStringList out;
        for (const LocalHttpServer::Request& r : m_server.requests())
            out.append(QString::fromLatin1(r.target));
        return out;
    }

    FakeResolver m_resolver;
    LocalHttpServer m_server;
};

} // namespace

TEST_F(HTMLParserSuck, PageLimitZeroFetchesOnlyTheStartPage)
{
    serveSite();
    HTMLParser parser;
    parser.Suck(base() + u"/index.html"_s, 0, QString(), QString());
    EXPECT_EQ(requestedPaths(), QStringList({u"/index.html"_s}));
    EXPECT_EQ(parser.getLinksText(),
              base() + u"/index.html\r"_s + base() + u"/a.html\r"_s + base() + u"/b.html"_s);
    EXPECT_EQ(parser.getImagesText(300), base() + u"/pic.png"_s);
    EXPECT_EQ(parser.getImagesText(0), base() + u"/thumb_1.png\r"_s + base() + u"/pic.png"_s);
}

TEST_F(HTMLParserSuck, PageLimitTwoFetchesBreadthFirstEachPageOnce)
{
    serveSite();
    HTMLParser parser;
    parser.Suck(base() + u"/index.html"_s, 2, QString(), QString());
    EXPECT_EQ(requestedPaths(), QStringList({u"/index.html"_s, u"/a.html"_s, u"/b.html"_s}));
    EXPECT_EQ(parser.getLinksText(), QStringList({base() + u"/index.html"_s, base() + u"/a.html"_s,
                                                  base() + u"/b.html"_s, base() + u"/sub/c.html"_s,
                                                  base() + u"/keep/d.html"_s}).join(u'\r'));
    EXPECT_EQ(parser.getImagesText(0), QStringList({base() + u"/thumb_1.png"_s, base() + u"/pic.png"_s,
                                                    base() + u"/thumb_2.png"_s, base() + u"/THUMB.zip"_s})
                                           .join(u'\r'));
}

TEST_F(HTMLParserSuck, FiltersLimitWhatIsRecordedAndCrawled)
{
    serveSite();
    HTMLParser parser;
    // The link filter does not apply to the start address; it keeps "b.html"
    // out, so the crawl goes on to a.html and stops there for want of links.
    parser.Suck(base() + u"/index.html"_s, 5, u"A.HTML"_s, u"thumb"_s);
    EXPECT_EQ(requestedPaths(), QStringList({u"/index.html"_s, u"/a.html"_s}));
    EXPECT_EQ(parser.getLinksText(), base() + u"/index.html\r"_s + base() + u"/a.html"_s);
    EXPECT_EQ(parser.getImagesText(0), base() + u"/thumb_1.png\r"_s + base() + u"/thumb_2.png"_s);
}

TEST_F(HTMLParserSuck, UnreachablePageRecordsNothing)
{
    m_server.setDefaultResponse(Response().dropped());
    HTMLParser parser;
    parser.Suck(base() + u"/index.html"_s, 3, QString(), QString());
    EXPECT_EQ(parser.getLinksText(), base() + u"/index.html"_s);
    EXPECT_EQ(parser.getImagesText(0), u""_s);
    // An address the client refuses gives "Bad URL", which holds no tags.
    HTMLParser refused;
    refused.SuckWebPage(u"http://"_s, 0);
    EXPECT_EQ(refused.getLinksText(), u""_s);
}

TEST_F(HTMLParserSuck, HostilePagesEndWithinTheOlderVaultPagesBounds)
{
    OldVaultPage::setDeadlineOverride(1);
    const auto restore = qScopeGuard([] { OldVaultPage::setDeadlineOverride(0); });
    const QByteArray links = "<a href=\"a.html\">A</a><img src=\"pic.png\">";
    struct Case {
        const char* name;
        Response answer;
    };
    const Case cases[] = {
        // Without a limit the page grows until memory runs out.
        {"endless body", Response().withRaw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + links)
                             .followedForeverBy(QByteArray(64 * 1024, 'x'))},
        // Never three seconds of silence, but the whole page would take minutes.
        {"trickle", page(links + QByteArray(5000, ' ')).trickled(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        HTMLParser parser;
        parser.SuckWebPage(base() + u"/index.html"_s, 0);
        // What came of a page cut short is not read.
        EXPECT_EQ(parser.getLinksText(), u""_s);
        EXPECT_EQ(parser.getImagesText(0), u""_s);
    }
}
