/*
 * Checks how a client's JSON readers turn the body of the last page into data. Each test scripts
 * an answer on a local server, fetches it with Get and then calls the readers, which work on the
 * body the client still holds. One reader gives nested dictionaries, the other a tree of items
 * read either with a stated encoding or byte for byte. Whatever can't be read comes back as an
 * empty optional, so the tests assert a value before using it.
 */
#include "web/KestinHTTP.h"

#include "WebTestSupport.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;
using Response = LocalHttpServer::Response;

namespace {

class KestinHTTPJson : public testing::Test {
protected:
    QString url(const QString& path) const { return m_server.url(path).toString(); }

    FakeResolver m_resolver;
    LocalHttpServer m_server;
};

} // namespace

TEST_F(KestinHTTPJson, ReadersGiveTheDocument)
{
    const QByteArray body = "{\"count\":2,\"results\":[{\"id\":\"7\",\"projectname\":\"Caf\xC3\xA9\"},{\"id\":8}]}";
    m_server.enqueue(Response().withHeader("Content-Type", "application/json; charset=utf-8").withBody(body));
    KestinHTTP http;
    (void)http.Get(url(u"/list"_s), 3);

    const std::optional<Dictionary> listing = http.getJSONPageDictionaryResult();
    ASSERT_TRUE(listing.has_value());
    // An array inside the document becomes a dictionary keyed by position, so its elements are
    // found under "0" and "1".
    const Dictionary results = listing->value(u"results"_s).value<Dictionary>();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.value(u"0"_s).value<Dictionary>().value(u"projectname"_s).toString(), u"Caf\u00e9"_s);
    // Numbers and texts stay apart: the 8 comes back as a 32-bit integer, while the quoted "7" of
    // the first entry would be a text.
    EXPECT_EQ(results.value(u"1"_s).value<Dictionary>().value(u"id"_s), QVariant(qint32(8)));

    const std::optional<JSONItem> item = http.getJSONPageResult(QStringConverter::Utf8);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->Value(u"count"_s), QVariant(qint32(2)));
    EXPECT_EQ(item->Child(u"results"_s).Child(0).Value(u"projectname"_s).toString(), u"Caf\u00e9"_s);

    // Without an encoding the body is read byte for byte.
    const std::optional<JSONItem> raw = http.getJSONPageResult();
    ASSERT_TRUE(raw.has_value());
    // The two UTF-8 bytes of the accented letter, C3 and A9, come out as two characters.
    EXPECT_EQ(raw->Child(u"results"_s).Child(0).Value(u"projectname"_s).toString(), u"Caf\u00c3\u00a9"_s);
}

// A UTF-8 byte-order mark before the document is ignored by every reader
// (RFC 8259 lets a reader ignore it); anywhere else it is no blank.
TEST_F(KestinHTTPJson, AByteOrderMarkBeforeTheDocumentIsIgnored)
{
    const QByteArray body = "\xEF\xBB\xBF\r\n{\"results\":[{\"id\":\"7\",\"projectname\":\"Marked\"}]}";
    m_server.enqueue(Response().withHeader("Content-Type", "application/json; charset=utf-8").withBody(body));
    KestinHTTP http;
    (void)http.Get(url(u"/list"_s), 3);
    const std::optional<Dictionary> listing = http.getJSONPageDictionaryResult();
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->value(u"results"_s).value<Dictionary>().value(u"0"_s).value<Dictionary>().value(u"id"_s),
              QVariant(u"7"_s));
    FastJSON::MemberShape shape;
    // The shape tells what kind of value the named member was in the document. The dictionary
    // alone can't show it, because an array is turned into a dictionary as well.
    ASSERT_TRUE(http.getJSONPageDictionaryResult(u"results"_s, shape).has_value());
    EXPECT_EQ(shape.kind, FastJSON::MemberShape::Kind::Array);
    // Read byte for byte, the mark is three characters instead of one, and it has to be skipped in
    // that form too.
    for (const std::optional<JSONItem>& item : {http.getJSONPageResult(QStringConverter::Utf8), http.getJSONPageResult()}) {
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->Child(u"results"_s).Child(0).Value(u"projectname"_s).toString(), u"Marked"_s);
    }

    // After a blank it is text that is no JSON.
    m_server.enqueue(Response().withBody(" \xEF\xBB\xBF{}"));
    KestinHTTP again;
    (void)again.Get(url(u"/x"_s), 3);
    EXPECT_FALSE(again.getJSONPageResult(QStringConverter::Utf8).has_value());
    EXPECT_FALSE(again.getJSONPageDictionaryResult().has_value());
}

TEST_F(KestinHTTPJson, ReadersGiveNoneForBodiesThatAreNoJSON)
{
    struct Case {
        const char* name;
        Response answer;
    };
    // The status plays no part in this, as the error page is refused for its content. The last
    // body opens 100000 arrays; a reader that went one call deeper for each could run out of
    // stack, so it has to stop and give none.
    const Case cases[] = {
        {"empty body", Response()},
        {"HTML page", Response().withStatus(500, "Server Error").withBody("<html><body>Error</body></html>")},
        {"malformed", Response().withBody("{\"results\":[1,2}")},
        {"deep nesting", Response().withBody("{\"a\":" + QByteArray(100000, '['))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.enqueue(c.answer);
        KestinHTTP http;
        (void)http.Get(url(u"/x"_s), 3);
        EXPECT_FALSE(http.getJSONPageResult(QStringConverter::Utf8).has_value());
        EXPECT_FALSE(http.getJSONPageResult().has_value());
        EXPECT_FALSE(http.getJSONPageDictionaryResult().has_value());
    }
}

TEST_F(KestinHTTPJson, ArrayAtTopIsAnItemButNoListing)
{
    m_server.enqueue(Response().withBody(" [1,2]"));
    KestinHTTP http;
    (void)http.Get(url(u"/x"_s), 3);
    const std::optional<JSONItem> item = http.getJSONPageResult(QStringConverter::Utf8);
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->IsArray());
    // A listing needs an object at the top. An array is turned into a dictionary only when it is a
    // member, as "results" is in the first test.
    EXPECT_FALSE(http.getJSONPageDictionaryResult().has_value());
}

TEST_F(KestinHTTPJson, ReadersGiveNoneAfterBadURL)
{
    KestinHTTP http;
    // An address without a host is refused before anything is sent, and the words "Bad URL" are
    // returned in place of a page. The readers must not take them for a document.
    EXPECT_EQ(http.Get(u"http://"_s, 3), "Bad URL"_ba);
    EXPECT_FALSE(http.getJSONPageResult(QStringConverter::Utf8).has_value());
    EXPECT_FALSE(http.getJSONPageResult().has_value());
    EXPECT_FALSE(http.getJSONPageDictionaryResult().has_value());
    EXPECT_EQ(m_server.requestCount(), 0);
}
