#include "vault/VaultAPI.h"

#include "web/PythonPeer.h"
#include "platform/ServiceAddresses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/TempRoot.h"
#include "vault/ProjectDownload.h"
#include "vault/ProjectItem.h"
#include "web/HTTPSocket.h"

#include <QSemaphore>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

using Response = LocalHttpServer::Response;

Response json(const QByteArray& body, int status = 200)
{
    return Response().withStatus(status, status == 200 ? "OK" : "Other").withHeader("Content-Type", "application/json")
        .withBody(body);
}

class VaultAPIRequests : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, server.url(u"/api/"_s).toString());
    }
    void TearDown() override
    {
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    [[nodiscard]] QStringList log() const
    {
        QStringList out;
        for (const LocalHttpServer::Request& r : server.requests())
            out.append(QString::fromLatin1(r.method + ' ' + r.target));
        return out;
    }

    LocalHttpServer server;
};

TEST_F(VaultAPIRequests, ListingPaths)
{
    struct Case {
        QString game, caption, extra, path;
    };
    const Case cases[] = {
        {u"nwn2"_s, u"Module"_s, QString(), u"GET /api/project/module/nwn2/"_s},
        {u"nwn2"_s, u"modules"_s, QString(), u"GET /api/project/module/nwn2/"_s},
        {u"nwn1"_s, u"Visual Effect"_s, u"x"_s, u"GET /api/project/visualeffect/nwn1/x/"_s},
        {QString(), u"Other"_s, QString(), u"GET /api/project/other/"_s},
    };
    server.setDefaultResponse(json(R"({"results":[]})"));
    VaultAPI api;
    for (const Case& c : cases)
        EXPECT_TRUE(api.GetProjectList(c.game, c.caption, c.extra));
    EXPECT_TRUE(api.GetModuleList(QString(), QString()));
    EXPECT_TRUE(api.GetModuleList(QString(), u"b"_s));
    QStringList expected;
    for (const Case& c : cases)
        expected.append(c.path);
    expected << u"GET /api/module/"_s << u"GET /api/module/b/"_s;
    EXPECT_EQ(log(), expected);
    const LocalHttpServer::Request first = server.requests().first();
    EXPECT_EQ(first.header("User-Agent"), "Wyrmgate ( Riror Client v0.15.15 compatible )");
    EXPECT_EQ(first.header("Accept"), "application/json");
}

TEST_F(VaultAPIRequests, ListingLoadsRowsAndUnknownCaptionsSendNothing)
{
    server.enqueue(json(R"({"results":[{"id":"12","projectname":"A"},{"id":7,"projectname":"B"},)"
                        R"({"projectname":"No id"}]})"));
    VaultAPI api;
    EXPECT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    EXPECT_EQ(api.getProjectItemCount(), 3);
    EXPECT_EQ(api.getProjectItemKeyforIndex(0), u"12"_s);
    EXPECT_EQ(api.getProjectItem(u"0"_s, false)->ProjectName(), u"No id"_s);
    EXPECT_FALSE(api.getProjectItem(u"12"_s, false)->GetfullyLoaded());
    EXPECT_FALSE(api.getProjectItem(-1, false));
    EXPECT_FALSE(api.getProjectItem(3, false));
    EXPECT_FALSE(api.getProjectItem(QString(), false));

    EXPECT_FALSE(api.GetProjectList(u"nwn2"_s, u"Modul"_s, QString()));
    EXPECT_FALSE(api.GetProjectList(u"nwn2"_s, QString(), QString()));
    EXPECT_EQ(api.getProjectItemCount(), 0);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(VaultAPIRequests, OutcomesOfListingsAndFetches)
{
    VaultAPI api;
    server.enqueue(json("{}", 400));
    EXPECT_FALSE(api.GetProjectList(QString(), u"Module"_s, QString()));
    EXPECT_EQ(api.GetLastResultId(), 0);
    EXPECT_EQ(api.getProjectItemCount(), 0);
    server.enqueue(json("{}", 500));
    EXPECT_FALSE(api.GetModuleList(u"a"_s, QString()));
    EXPECT_EQ(api.GetLastResultId(), -1);
    // A page that is no listing, or an object without its results (an error
    // object sent with 200), is told, not read as an empty vault.
    for (const QByteArray& body :
         {QByteArray("not json"), QByteArray("<html><title>Sign in</title></html>"), QByteArray(),
          QByteArray("[1, 2]"), QByteArray("{}"), QByteArray(R"({"error":"database unavailable"})"),
          QByteArray(R"({"count":0})"), QByteArray(R"({"results":null})"), QByteArray(R"({"results":"none"})"),
          // "results" that holds anything but project objects: an error
          // object in its place, an object of none, values or arrays.
          QByteArray(R"({"results":{"error":"database unavailable"}})"), QByteArray(R"({"count":0,"results":{}})"),
          QByteArray(R"({"results":[1,2,"a",null]})"), QByteArray(R"({"results":[[]]})"),
          QByteArray(R"({"results":[{"id":"12","projectname":"A"},"text"]})"),
          QByteArray(R"({"results":{"0":{"id":"12"},"1":[]}})")}) {
        SCOPED_TRACE(body.toStdString());
        server.enqueue(json(body));
        EXPECT_FALSE(api.GetModuleList(u"a"_s, QString()));
        EXPECT_EQ(api.GetLastResultId(), 0);
        EXPECT_EQ(api.getProjectItemCount(), 0);
        EXPECT_EQ(api.lastFailure(), u"The vault server "_s + server.url(u"/api/"_s).toString() +
                                         u" answered with something that is not a listing"_s);
    }
    // Results present and empty: an empty vault; an object of project objects is a listing too.
    const struct {
        QByteArray body;
        qint32 count;
    } listings[] = {{R"({"results":[]})", 0}, {R"({"results":{"0":{"id":12},"1":{"id":13}}})", 2}};
    for (const auto& listing : listings) {
        SCOPED_TRACE(listing.body.toStdString());
        server.enqueue(json(listing.body));
        EXPECT_TRUE(api.GetModuleList(u"a"_s, QString()));
        EXPECT_EQ(api.getProjectItemCount(), listing.count);
        EXPECT_TRUE(api.lastFailure().isEmpty());
    }
    // A fetch is read by the same rule: an empty body, an error object or
    // results that hold no project objects bring no project.
    for (const QByteArray& body :
         {QByteArray(), QByteArray(R"({"error":"database unavailable"})"), QByteArray(R"({"results":{}})"),
          QByteArray(R"({"results":[[]]})"), QByteArray(R"({"results":[1,{"id":"4"}]})")}) {
        SCOPED_TRACE(body.toStdString());
        server.enqueue(json(body));
        EXPECT_FALSE(api.GetProject(4));
        EXPECT_EQ(api.GetLastResultId(), body.isEmpty() ? -1 : 0);
        EXPECT_EQ(api.getStatusCode(), 200);
        EXPECT_TRUE(api.lastFailure().endsWith(u" answered with something that is not a listing"_s))
            << api.lastFailure().toStdString();
    }
    EXPECT_FALSE(api.GetProject(0));
    EXPECT_FALSE(api.GetModule(-5));
    EXPECT_EQ(api.getStatusCode(), 200);
    EXPECT_EQ(log().last(), u"GET /api/project/4/"_s);
}

TEST_F(VaultAPIRequests, FetchKeepsTheLaterOfTwoSameIds)
{
    server.enqueue(json(R"({"results":[{"id":7,"projectname":"first"},{"id":9},{"id":"7","projectname":"third"}]})"));
    VaultAPI api;
    EXPECT_TRUE(api.GetModule(7));
    EXPECT_EQ(log(), QStringList{u"GET /api/module/7/"_s});
    // Only the record asked for is stored: 9 was not.
    EXPECT_EQ(api.getProjectItemCount(), 1);
    EXPECT_FALSE(api.getProjectItem(u"9"_s, false));
    EXPECT_EQ(api.getProjectItem(u"7"_s, false)->ProjectName(), u"third"_s);
    EXPECT_TRUE(api.getProjectItem(u"7"_s, false)->GetfullyLoaded());
    EXPECT_TRUE(api.GetLastResult().contains(u"third"_s));
}

TEST_F(VaultAPIRequests, FullFetchOfAListingRowOnlyOnce)
{
    server.enqueue(json(R"({"results":{"0":{"id":12,"projectname":"row"}}})"));
    server.enqueue(json(R"({"results":[{"id":12,"projectname":"whole","description":"D"}]})"));
    VaultAPI api;
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    const std::shared_ptr<ProjectItem> row = api.getProjectItem(u"12"_s, false);
    const std::shared_ptr<ProjectItem> whole = api.getProjectItem(u"12"_s, true);
    EXPECT_EQ(whole->ProjectName(), u"whole"_s);
    EXPECT_EQ(row->ProjectName(), u"row"_s);
    EXPECT_EQ(api.getProjectItem(u"12"_s, true), whole);
    EXPECT_EQ(log(), (QStringList{u"GET /api/project/module/nwn2/"_s, u"GET /api/project/12/"_s}));

    EXPECT_TRUE(row->ListingRow());
    EXPECT_FALSE(whole->ListingRow());
}

// A whole fetch that brings no whole project never gives the listing row for
// it: none comes back, lastFailure says why, and the row stays a row.
TEST_F(VaultAPIRequests, AWholeFetchThatFailsGivesNoRowForTheProject)
{
    const QString vault = u"The vault server "_s + server.url(u"/api/"_s).toString();
    struct Case {
        const char* name;
        Response answer;
        QString failure;
    };
    const Case cases[] = {
        {"not found", json("{}", 404), vault + u" answered with status 404"_s},
        {"an error object", json(R"({"error":"database unavailable"})"),
         vault + u" answered with something that is not a listing"_s},
        {"no project", json(R"({"results":[]})"), vault + u" sent no project 13"_s},
        {"another project", json(R"({"results":[{"id":14,"description":"D"}]})"), vault + u" sent no project 13"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(json(R"({"results":{"0":{"id":13,"projectname":"row"}}})"));
        server.enqueue(c.answer);
        VaultAPI api;
        ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
        const std::shared_ptr<ProjectItem> kept = api.getProjectItem(u"13"_s, false);
        EXPECT_FALSE(api.getProjectItem(u"13"_s, true));
        EXPECT_EQ(api.lastFailure(), c.failure);
        EXPECT_EQ(api.getProjectItem(u"13"_s, false), kept);
        EXPECT_TRUE(kept->ListingRow());
    }

    // A stopped client sends nothing and says so.
    server.enqueue(json(R"({"results":{"0":{"id":13,"projectname":"row"}}})"));
    VaultAPI api;
    TransferStop stop;
    api.setStop(stop);
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    const qsizetype asked = server.requestCount();
    stop.stop();
    EXPECT_FALSE(api.getProjectItem(u"13"_s, true));
    EXPECT_EQ(server.requestCount(), asked);
    EXPECT_EQ(api.lastFailure(),
              u"The request to the vault server "_s + server.url(u"/api/"_s).toString() + u" was stopped"_s);
}

// A fetch answered with another project's record stores nothing: that
// project's listing row stays a row, never replaced by a record not asked for.
TEST_F(VaultAPIRequests, AFetchStoresOnlyTheRecordAskedFor)
{
    server.enqueue(json(R"({"results":[{"id":"1234","projectname":"Keep"},{"id":"77","projectname":"Second"}]})"));
    server.enqueue(json(R"({"results":[{"id":"77","projectname":"Hijack","description":"other"}]})"));
    VaultAPI api;
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    EXPECT_FALSE(api.getProjectItem(u"1234"_s, true));
    EXPECT_EQ(api.lastFailure(), u"The vault server "_s + server.url(u"/api/"_s).toString() + u" sent no project 1234"_s);
    const std::shared_ptr<ProjectItem> second = api.getProjectItem(u"77"_s, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ProjectName(), u"Second"_s);
    EXPECT_FALSE(second->GetfullyLoaded());
    EXPECT_TRUE(second->ListingRow());
    EXPECT_EQ(api.getProjectItemCount(), 2);
}

// A listing asked while a fetch or a listing waits (from a handler the wait
// runs, as a window's category change does) is the later choice: the
// earlier request's answer is dropped, so it neither joins nor replaces the
// later listing's records. Each held answer is released only once the later
// listing is asked, so the order is fixed.
TEST_F(VaultAPIRequests, ALaterListingDropsTheAnswerOfARequestThatWaited)
{
    QSemaphore later;
    std::atomic<bool> held = false;  // the server holds an answer: the request waits
    server.setHandler([&later, &held](const LocalHttpServer::Request& request) {
        if (request.target == "/api/project/module/nwn2/")
            return json(R"({"results":[{"id":"1","projectname":"Aaa"}]})");
        if (request.target == "/api/project/hakpak/nwn2/")
            return json(R"({"results":[{"id":"5","projectname":"Hak"}]})");
        held = true;
        (void)later.tryAcquire(1, 5000);
        if (request.target == "/api/project/1/")
            return json(R"({"results":[{"id":"1","projectname":"Aaa","description":"whole"}]})");
        return json(R"({"results":[{"id":"9","projectname":"Earlier"}]})");  // the tileset listing
    });
    const QString vault = u"The vault server "_s + server.url(u"/api/"_s).toString();
    for (const bool fetch : {true, false}) {
        SCOPED_TRACE(fetch ? "a fetch" : "a listing");
        VaultAPI api;
        ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
        bool laterListed = false;
        held = false;
        QObject context;
        auto* poll = new QTimer(&context);
        QObject::connect(poll, &QTimer::timeout, &context, [&] {
            if (!held)
                return;
            poll->stop();
            later.release();
            laterListed = api.GetProjectList(u"nwn2"_s, u"Hakpak"_s, QString());
        });
        poll->start(10);
        if (fetch) {
            EXPECT_FALSE(api.getProjectItem(u"1"_s, true));
        } else {
            EXPECT_FALSE(api.GetProjectList(u"nwn2"_s, u"Tileset"_s, QString()));
        }
        EXPECT_TRUE(laterListed);
        EXPECT_EQ(api.lastFailure(), vault + u" answered after a later listing was asked for; the answer was dropped"_s);
        ASSERT_EQ(api.getProjectItemCount(), 1);
        EXPECT_EQ(api.getProjectItemKeyforIndex(0), u"5"_s);
        EXPECT_EQ(api.getProjectItem(u"5"_s, false)->ProjectName(), u"Hak"_s);
    }
}

// One row whose field has the wrong shape hides only itself: the rest of
// the listing is read, and the notice names the row and why. A null field
// is no wrong shape.
TEST_F(VaultAPIRequests, ARowThatCannotBeReadHidesOnlyItself)
{
    server.enqueue(json(R"({"results":[{"id":"1","projectname":"Aaa","language":null},)"
                        R"({"id":"2","projectname":"Bad","language":"english"},{"id":"3","projectname":"Ccc"}]})"));
    VaultAPI api;
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    ASSERT_EQ(api.getProjectItemCount(), 2);
    EXPECT_EQ(api.getProjectItemKeyforIndex(0), u"1"_s);
    EXPECT_EQ(api.getProjectItemKeyforIndex(1), u"3"_s);
    EXPECT_EQ(api.listingNotice().toStdString(),
              "1 entry of the vault listing could not be read and is not listed (entry 2: \"language\" is not an "
              "object)");

    server.enqueue(json(R"({"results":[{"id":"1","flag":3},{"id":"2","properties":"none"},{"id":"3"}]})"));
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    EXPECT_EQ(api.getProjectItemCount(), 1);
    EXPECT_TRUE(api.listingNotice().startsWith(
        u"2 entries of the vault listing could not be read and are not listed (first entry 1: "_s))
        << api.listingNotice().toStdString();

    server.enqueue(json(R"({"results":[{"id":"1","flag":null}]})"));
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    EXPECT_EQ(api.getProjectItemCount(), 1);
    EXPECT_EQ(api.listingNotice(), QString());
}

// A fetched record whose field has the wrong shape is told as the fetch's
// failure, with its reason, and never raised; the listing row stays a row.
// Another record of the answer that cannot be read is not the one asked for.
TEST_F(VaultAPIRequests, AFetchedRecordThatCannotBeReadIsToldNotRaised)
{
    const QString vault = u"The vault server "_s + server.url(u"/api/"_s).toString();
    const struct {
        const char* fetched;
        QString failure;
    } cases[] = {
        {R"({"results":[{"id":"1","projectname":"Aaa","description":"D","language":"english"}]})",
         vault + u" sent project 1 in a form that could not be read (\"language\" is not an object)"_s},
        {R"({"results":[{"id":"1","description":"D","downloads":[5]}]})",
         vault + u" sent project 1 in a form that could not be read (a download is not an object)"_s},
        {R"({"results":[{"id":"1","description":"D","properties":"none"}]})",
         vault + u" sent project 1 in a form that could not be read (\"properties\" is not an object)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fetched);
        server.enqueue(json(R"({"results":[{"id":"1","projectname":"Aaa"},{"id":"3","projectname":"Ccc"}]})"));
        server.enqueue(json(c.fetched));
        VaultAPI api;
        ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
        std::shared_ptr<ProjectItem> whole;
        ASSERT_NO_THROW(whole = api.getProjectItem(0, true));
        EXPECT_FALSE(whole);
        EXPECT_EQ(api.lastFailure(), c.failure);
        const std::shared_ptr<ProjectItem> row = api.getProjectItem(0, false);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->ListingRow());
        EXPECT_EQ(row->ProjectName(), u"Aaa"_s);
        EXPECT_EQ(api.getProjectItemCount(), 2);
    }
    // A record beside the one asked for that cannot be read does not fail the fetch.
    server.enqueue(json(R"({"results":[{"id":"9","flag":3},{"id":"4","projectname":"Four","description":"D"}]})"));
    VaultAPI api;
    EXPECT_TRUE(api.GetProject(4));
    EXPECT_TRUE(api.lastFailure().isEmpty());
    ASSERT_TRUE(api.getProjectItem(u"4"_s, true));
    EXPECT_EQ(api.getProjectItem(u"4"_s, true)->Description(), u"D"_s);
}

// A null among the rows is no row: it is passed over and the rest is listed,
// in either form of "results"; a holder of nulls only is still no listing.
TEST_F(VaultAPIRequests, ANullRowIsPassedOver)
{
    const struct {
        const char* body;
        bool listed;
        QStringList keys;
    } cases[] = {
        {R"({"results":[{"id":"1","projectname":"Aaa"},null,{"id":"3","projectname":"Ccc"}]})", true, {u"1"_s, u"3"_s}},
        {R"({"results":[null,{"id":"2"}]})", true, {u"2"_s}},
        {R"({"results":{"0":{"id":"1"},"1":null}})", true, {u"1"_s}},
        {R"({"results":[null]})", false, {}},
        {R"({"results":[null,null]})", false, {}},
        {R"({"results":{"a":null}})", false, {}},
        {R"({"results":[{"id":"1"},null,5]})", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue(json(c.body));
        VaultAPI api;
        EXPECT_EQ(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()), c.listed);
        QStringList keys;
        for (qint32 i = 0; i < api.getProjectItemCount(); ++i)
            keys.append(api.getProjectItemKeyforIndex(i));
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(api.listingNotice(), QString());
        if (!c.listed)
            EXPECT_TRUE(api.lastFailure().endsWith(u" answered with something that is not a listing"_s));
    }
    // A fetch reads its results by the same rule.
    server.enqueue(json(R"({"results":[null,{"id":"4","description":"D"}]})"));
    VaultAPI api;
    EXPECT_TRUE(api.GetProject(4));
    server.enqueue(json(R"({"results":[null]})"));
    EXPECT_FALSE(api.GetProject(5));
}

// Every reader of "results" (the listing, the fetch of one project, the
// lookup of an older-vault entry) reads the same shapes of answer alike: an
// array or an object of project objects, nulls passed over; anything else is
// no listing for any of them.
TEST_F(VaultAPIRequests, EveryReaderTakesTheSameShapesOfResults)
{
    const struct {
        const char* body;
        bool listing;  ///< a listing, for every reader
        bool holdsFour;  ///< project 4 is in it
    } cases[] = {
        {R"({"results":[{"id":"4","projectname":"A"}]})", true, true},
        {R"({"results":{"0":{"id":"4","projectname":"A"}}})", true, true},
        {R"({"results":{"4":{"id":4,"projectname":"A"}}})", true, true},
        {R"({"results":{"a":null,"b":{"id":"4"}}})", true, true},
        {R"({"results":[null,{"id":"4"}]})", true, true},
        {R"({"results":[]})", true, false},
        {R"({"results":{}})", false, false},
        {R"({"results":{"error":"database unavailable"}})", false, false},
        {R"({"results":{"id":"4","projectname":"A"}})", false, false},
        {R"({"results":{"a":null}})", false, false},
        {R"({"results":[[]]})", false, false},
        {R"({"results":{"0":{"id":"4"},"1":[]}})", false, false},
        {R"({"results":[1,{"id":"4"}]})", false, false},
        {R"({"results":{"0":{"id":"4"},"1":"text"}})", false, false},
        // A member of the object form that names no id is an error's shape.
        {R"({"results":{"error":{"code":500,"message":"database unavailable"}}})", false, false},
        {R"({"results":{"0":{"id":"4"},"error":{"code":500}}})", false, false},
        {R"({"results":{"a":{"ID":"4"}}})", true, true},
    };
    const QString notAListing = u"The vault server "_s + server.url(u"/api/"_s).toString() +
                                u" answered with something that is not a listing"_s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        {
            SCOPED_TRACE("listing");
            server.enqueue(json(c.body));
            VaultAPI api;
            EXPECT_EQ(api.GetModuleList(u"a"_s, QString()), c.listing);
            EXPECT_EQ(bool(api.getProjectItem(u"4"_s, false)), c.holdsFour);
            EXPECT_EQ(api.lastFailure(), c.listing ? QString() : notAListing);
        }
        {
            SCOPED_TRACE("fetch");
            server.enqueue(json(c.body));
            VaultAPI api;
            EXPECT_EQ(api.GetProject(4), c.listing);
            const std::shared_ptr<ProjectItem> four = api.getProjectItem(u"4"_s, false);
            EXPECT_EQ(bool(four), c.holdsFour);
            if (four)
                EXPECT_TRUE(four->GetfullyLoaded());
            EXPECT_EQ(api.lastFailure(), c.listing ? QString() : notAListing);
        }
        {
            SCOPED_TRACE("lookup");
            server.enqueue(json(c.body));
            VaultAPI api;
            EXPECT_EQ(api.HasVaultProject(u"Modules"_s, 1234), c.listing);
            EXPECT_EQ(api.GetLastResultId(), c.holdsFour ? 4 : c.listing ? 0 : -1);
            EXPECT_EQ(api.GetLastResultJson().has_value(), c.holdsFour);
            EXPECT_EQ(api.lastFailure(), c.listing ? QString() : notAListing);
        }
    }
}

// A listing row is never sent for the whole project: the API would take
// its missing description and files for empty ones.
TEST_F(VaultAPIRequests, AListingRowIsNotSaved)
{
    server.enqueue(json(R"({"results":[{"id":"12","projectname":"row"}]})"));
    VaultAPI api;
    ASSERT_TRUE(api.GetProjectList(u"nwn2"_s, u"Module"_s, QString()));
    const std::shared_ptr<ProjectItem> row = api.getProjectItem(u"12"_s, false);
    EXPECT_FALSE(row->SaveToAPI());
    EXPECT_EQ(row->saveFailure(), u"Only its row of the vault listing was loaded, without its description and files"_s);
    EXPECT_EQ(server.requestCount(), 1);

    // Filled whole, it is sent.
    server.enqueue(json(R"({"results":[]})"));
    row->parseJSON(JSONItem(uR"({"id":"12","description":"D"})"_s), true);
    EXPECT_FALSE(row->ListingRow());
    EXPECT_TRUE(row->SaveToAPI());
    EXPECT_EQ(server.requests().last().method, "POST");
}

// New or update comes from the project's own id, never from a search of its
// text: an "id" among its properties, or anywhere else in the text, is no id
// of the project's.
TEST_F(VaultAPIRequests, ProjectPostChoosesTheMethodByTheProjectsOwnId)
{
    struct Case {
        qint32 id;
        QString text;
        QByteArray method;
    };
    const Case cases[] = {
        {12, uR"({"id":"12","projectname":"P"})"_s, "POST"},
        {12, uR"({"projectname":"P","id":"12"})"_s, "POST"},
        {0, uR"({"projectname":"P"})"_s, "PUT"},
        {-1, uR"({"projectname":"P"})"_s, "PUT"},
        {0, uR"({"projectname":"New","properties":{"id":"77","zz":"1"}})"_s, "PUT"},
        {0, uR"({"projectname":"New","description":"\"id\":\"5\","})"_s, "PUT"},
        {12, uR"({"id":"12","projectname":"P","properties":{"id":"0","zz":"1"}})"_s, "POST"},
    };
    server.setDefaultResponse(json(R"({"results":[]})"));
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"login"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    for (const Case& c : cases) {
        VaultAPI api;
        EXPECT_TRUE(api.ProjectPost(c.text, c.id));
        const LocalHttpServer::Request r = server.requests().last();
        EXPECT_EQ(r.method, c.method) << c.text.toStdString();
        EXPECT_EQ(r.target, "/api/project/");
        EXPECT_EQ(r.body, c.text.toUtf8());
        EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("login:secret").toBase64());
    }
    App::kestinPreferences().AuthenticationFieldPasswordAPI(QString());
    VaultAPI api;
    server.setDefaultResponse(json("{}", 401));
    EXPECT_FALSE(api.ProjectPost(cases[0].text, cases[0].id));
    EXPECT_EQ(api.getStatusCode(), 401);
    EXPECT_FALSE(server.requests().last().hasHeader("Authorization"));
}

// A new project whose properties hold an "id" is saved as new: it takes the
// id the answer gives, so the next save updates it, and one that names none
// is told.
TEST_F(VaultAPIRequests, ANewProjectWithAnIdAmongItsPropertiesIsSavedAsNew)
{
    struct Case {
        const char* answer;
        qint32 id;
        bool notice;
    };
    const Case cases[] = {
        {R"({"results":[{"id":"41"}]})", 41, false},
        {R"({"results":[]})", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ProjectItem item;
        item.parseJSON(JSONItem(uR"({"projectname":"New","description":"D","properties":{"id":"77","zz":"1"}})"_s),
                       true);
        ASSERT_EQ(item.Id(), 0);
        server.enqueue(json(c.answer));
        ASSERT_TRUE(item.SaveToAPI());
        EXPECT_EQ(server.requests().last().method, "PUT");
        EXPECT_EQ(item.Id(), c.id);
        EXPECT_EQ(item.saveNotice().isEmpty(), !c.notice) << item.saveNotice().toStdString();
    }
}

TEST_F(VaultAPIRequests, SaveToApiKeepsTheCreatedId)
{
    ProjectItem item;
    item.setProjectName(u"New"_s);
    server.enqueue(json(R"({"results":[{"id":"41"}]})"));
    ASSERT_TRUE(item.SaveToAPI());
    EXPECT_EQ(item.Id(), 41);
    EXPECT_EQ(item.getStatusCode(), 200);
    server.enqueue(json(R"({"results":[{"id":"99"}]})"));
    ASSERT_TRUE(item.SaveToAPI());
    EXPECT_EQ(item.Id(), 41);
    const QList<LocalHttpServer::Request> r = server.requests();
    EXPECT_EQ(r.at(0).method, "PUT");
    EXPECT_EQ(r.at(1).method, "POST");
    EXPECT_TRUE(r.at(1).body.startsWith(R"({"id":"41","projectname":"New")"));

    ProjectItem unnamed;
    server.enqueue(json(R"({"results":[{"projectname":"no id"}]})"));
    EXPECT_TRUE(unnamed.SaveToAPI());
    EXPECT_EQ(unnamed.Id(), 0);
    // An answer that names an error created nothing, and says so as a save's.
    server.enqueue(json(R"({"error":"database unavailable"})"));
    EXPECT_FALSE(unnamed.SaveToAPI());
    EXPECT_EQ(unnamed.Id(), 0);
    EXPECT_EQ(unnamed.saveFailure(), u"The vault server "_s + server.url(u"/api/"_s).toString() +
                                         u" refused the save: database unavailable"_s);
    server.enqueue(json("{}", 401));
    EXPECT_FALSE(unnamed.SaveToAPI());
    EXPECT_EQ(unnamed.getStatusCode(), 401);
}

// A save is judged as the service answers saves: status 200 is a save
// unless the answer names an error, whatever else it holds, for a new
// project and an update alike; a new project keeps the id the answer gives
// in any of its shapes, so the next save updates it instead of creating it
// twice. The refusal is worded as a save's, never as a listing's.
TEST_F(VaultAPIRequests, ASaveIsRefusedOnlyByAnAnswerThatNamesAnError)
{
    const QString vault = u"The vault server "_s + server.url(u"/api/"_s).toString();
    const struct {
        const char* name;
        QByteArray body;
        int status;
        bool saved;
        qint32 createdId;  ///< the id a new project takes
        QString failure;
    } cases[] = {
        {"results as an array", R"({"results":[{"id":"41"}]})", 200, true, 41, {}},
        {"results empty", R"({"results":[]})", 200, true, 0, {}},
        {"results as one object", R"({"results":{"id":"42","projectname":"Keep"}})", 200, true, 42, {}},
        {"the saved object bare", R"({"id":43,"projectname":"Keep"})", 200, true, 43, {}},
        {"success alone", R"({"success":true})", 200, true, 0, {}},
        {"an empty body", "", 200, true, 0, {}},
        {"results as a text", R"({"results":"updated"})", 200, true, 0, {}},
        // A 200 that is no JSON is not the vault's answer: nothing says the project reached it.
        {"a page", "<html><title>Saved</title></html>", 200, false, 0,
         vault + u" answered the save with something that is not the vault's answer"_s},
        {"plain text", "Service busy", 200, false, 0,
         vault + u" answered the save with something that is not the vault's answer"_s},
        {"a cut JSON text", R"({"results":[{"id":)", 200, false, 0,
         vault + u" answered the save with something that is not the vault's answer"_s},
        {"blanks", " \r\n", 200, true, 0, {}},
        // One rule over every shape: a top-level array of one object too.
        {"an array of the saved object", R"([{"id":5}])", 200, true, 5, {}},
        {"an empty array", "[]", 200, true, 0, {}},
        {"an error in a results array", R"({"results":[{"error":"x"}]})", 200, false, 0,
         vault + u" refused the save: x"_s},
        {"an error in an array", R"([{"error":"x"}])", 200, false, 0, vault + u" refused the save: x"_s},
        {"an error said as \"0\"", R"({"error":"0"})", 200, false, 0, vault + u" refused the save: 0"_s},
        {"an error said as \"false\"", R"({"error":"false"})", 200, false, 0, vault + u" refused the save: false"_s},
        {"an error code", R"({"error":7})", 200, false, 0, vault + u" refused the save: error 7"_s},
        {"an error list", R"({"error":["x"]})", 200, false, 0, vault + u" refused the save with an error"_s},
        {"an error code of 0", R"({"error":0,"id":"48"})", 200, true, 48, {}},
        {"an empty error list", R"({"error":[],"id":"49"})", 200, true, 49, {}},
        {"an empty error text", R"({"error":" ","id":"50"})", 200, true, 50, {}},
        {"no success", R"({"success":false})", 200, false, 0,
         vault + u" refused the save: its answer says it did not succeed"_s},
        {"no success in the results", R"({"results":[{"id":"51","success":0}]})", 200, false, 0,
         vault + u" refused the save: its answer says it did not succeed"_s},
        {"a status word", R"({"status":"error","id":"52"})", 200, true, 52, {}},
        {"a byte-order mark before the object", "\xEF\xBB\xBF{\"results\":[{\"id\":\"44\"}]}", 200, true, 44, {}},
        {"no error", R"({"error":null,"id":"45"})", 200, true, 45, {}},
        {"no error, said as false", R"({"error":false,"results":[{"id":"46"}]})", 200, true, 46, {}},
        {"an error", R"({"error":"database unavailable"})", 200, false, 0,
         vault + u" refused the save: database unavailable"_s},
        {"an error object", R"({"error":{"code":7,"message":"name taken"}})", 200, false, 0,
         vault + u" refused the save: name taken"_s},
        {"an error flag", R"({"error":true})", 200, false, 0, vault + u" refused the save with an error"_s},
        {"an error in the results", R"({"results":{"error":"locked"}})", 200, false, 0,
         vault + u" refused the save: locked"_s},
        {"status 500", R"({"results":[{"id":"47"}]})", 500, false, 0, vault + u" answered with status 500"_s},
    };
    for (const bool update : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(update ? "update: " : "new: ") + c.name);
            server.enqueue(json(c.body, c.status));
            ProjectItem item;
            item.parseJSON(JSONItem(update ? uR"({"id":"12","projectname":"Keep","description":"D"})"_s
                                           : uR"({"projectname":"Keep","description":"D"})"_s),
                           true);
            EXPECT_EQ(item.SaveToAPI(), c.saved);
            EXPECT_EQ(server.requests().last().method, update ? "POST" : "PUT");
            EXPECT_EQ(item.saveFailure(), c.failure);
            EXPECT_EQ(item.Id(), update ? 12 : c.createdId);
        }
    }
}

// A new project's id is kept only when it is a whole number from 1 to the
// 32-bit limit: any other would have the next save update another project.
// The save went through, so it is told as saved, with what the user must
// check before saving again.
TEST_F(VaultAPIRequests, ANewProjectKeepsOnlyAWholeIdInRange)
{
    const QString check = u"): check the vault before saving it again, or it may be created twice"_s;
    const struct {
        const char* body;
        qint32 id;
        QString notice;
    } cases[] = {
        {R"({"results":[{"id":"41"}]})", 41, {}},
        {R"({"results":[{"id":2147483647}]})", 2147483647, {}},
        {R"({"results":[{"id":"2147483647"}]})", 2147483647, {}},
        {R"({"results":[{"id":"5abc"}]})", 0, u"The vault's answer gave no usable id for the new project (\"5abc\""_s + check},
        {R"({"results":[{"id":5.7}]})", 0, u"The vault's answer gave no usable id for the new project (5.7"_s + check},
        {R"({"results":[{"id":99999999999}]})", 0,
         u"The vault's answer gave no usable id for the new project (99999999999"_s + check},
        {R"({"results":[{"id":"99999999999"}]})", 0,
         u"The vault's answer gave no usable id for the new project (\"99999999999\""_s + check},
        {R"({"id":"0"})", 0, u"The vault's answer gave no usable id for the new project (\"0\""_s + check},
        {R"({"id":"-4"})", 0, u"The vault's answer gave no usable id for the new project (\"-4\""_s + check},
        {R"({"id":true})", 0, u"The vault's answer gave no usable id for the new project (a value that is no number"_s + check},
        // An answer naming no id at all is told as one naming an unusable id:
        // the next save would create the project again.
        {R"({"results":[{"projectname":"no id"}]})", 0, u"The vault's answer gave no usable id for the new project (it named none"_s + check},
        {R"({"id":null,"results":[]})", 0, u"The vault's answer gave no usable id for the new project (it named none"_s + check},
        {R"({"success":true})", 0, u"The vault's answer gave no usable id for the new project (it named none"_s + check},
        {"", 0, u"The vault's answer gave no usable id for the new project (it was empty"_s + check},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue(json(c.body));
        ProjectItem item;
        item.parseJSON(JSONItem(uR"({"projectname":"New","description":"D"})"_s), true);
        EXPECT_TRUE(item.SaveToAPI());
        EXPECT_EQ(item.Id(), c.id);
        EXPECT_EQ(item.saveFailure(), QString());
        EXPECT_EQ(item.saveNotice().toStdString(), c.notice.toStdString());
    }
    // An update keeps its own id whatever the answer says of one, or none.
    for (const char* body : {R"({"results":[{"id":"5abc"}]})", R"({"success":true})", ""}) {
        SCOPED_TRACE(body);
        server.enqueue(json(body));
        ProjectItem known;
        known.parseJSON(JSONItem(uR"({"id":"12","projectname":"Old","description":"D"})"_s), true);
        EXPECT_TRUE(known.SaveToAPI());
        EXPECT_EQ(known.Id(), 12);
        EXPECT_EQ(known.saveNotice(), QString());
    }
}

TEST_F(VaultAPIRequests, UpdateAndAddProjectBodies)
{
    server.setDefaultResponse(json("{}"));
    CiMap<QString> properties;
    properties.insert(u"levelmin"_s, u"3 & up"_s);
    CiMap<std::shared_ptr<ProjectDownload>> downloads;
    auto d = std::make_shared<ProjectDownload>();
    d->setName(u"a.hak"_s);
    downloads.insert(u"a.hak"_s, d);
    VaultAPI api;
    api.UpdateProject(5, u"Tom &amp; Jerry"_s, u"module"_s, true, false, 1, u"Modules"_s, 2, 3, 4, &properties,
                      &downloads);
    const LocalHttpServer::Request post = server.requests().last();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body,
              R"({"id":"5","projectname":"Tom &amp; Jerry","category":"module","zrpid":1,"vaultid":2,)"
              R"("vaultcategory":"Modules","nexusid":3,"fkey_authorid":"0","nwn1":true,"nwn2":false,"flags":4,)"
              R"("properties":{"levelmin":"3 &amp; up"},"downloads":[{"name":"a.hak","size":"","submitted":"",)"
              R"("updated":"","type":""}]})");
    CiMap<QString> none;
    api.AddProject(u"A & B"_s, u"module"_s, false, true, 0, QString(), 0, 0, 0, &none, nullptr);
    const LocalHttpServer::Request put = server.requests().last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_FALSE(put.body.contains("\"id\""));
    EXPECT_FALSE(put.body.contains("properties"));
    EXPECT_FALSE(put.body.contains("downloads"));
    EXPECT_TRUE(put.body.contains(R"("projectname":"A &amp; B")"));
    api.UpdateProject(0, u"x"_s, u"m"_s, false, false, 0, QString(), 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(server.requests().last().method, "PUT");
    if (test::havePython()) {
        EXPECT_TRUE(test::runPython(u"import json,sys; json.loads(sys.stdin.read())"_s, post.body));
    }
}

TEST_F(VaultAPIRequests, VaultLookupOutcomes)
{
    struct Case {
        Response answer;
        bool result;
        qint32 id;
        bool kept;
    };
    const Case cases[] = {
        {json(R"({"results":[{"id":"55","projectname":"P"}]})"), true, 55, true},
        {json(R"({"results":[{"id":"0"}]})"), true, 0, true},
        {json(R"({"results":[{"id":"-3"}]})"), true, 0, true},
        {json(R"({"results":[{"id":"abc"}]})"), true, 0, true},
        {json(R"({"results":[]})"), true, 0, false},
        {json(R"({"results":[null,{"id":"56"}]})"), true, 56, true},
        // A project that cannot be read is told, not raised where it is read.
        {json(R"({"results":[{"id":"57","language":"english"}]})"), false, -1, false},
        // No listing is no answer: the entry is not taken for one the API lacks.
        {json("not json"), false, -1, false},
        {json(R"({"error":"database unavailable"})"), false, -1, false},
        {json(R"({"results":null})"), false, -1, false},
        {json(""), false, -1, false},
        {json("{}", 400), false, 0, false},
        {json("{}", 503), false, -1, false},
    };
    for (const Case& c : cases) {
        server.enqueue(c.answer);
        VaultAPI api;
        EXPECT_EQ(api.HasVaultProject(u"Modules"_s, 1234), c.result);
        EXPECT_EQ(api.GetLastResultId(), c.id);
        EXPECT_EQ(api.GetLastResultJson().has_value(), c.kept);
        EXPECT_EQ(api.lastFailure().isEmpty(), c.result) << api.lastFailure().toStdString();
    }
    EXPECT_EQ(log().first(), u"GET /api/project/vault/Modules/1234/"_s);

    VaultAPI api;
    server.enqueue(json(R"({"results":[{"id":"55"}]})"));
    ASSERT_TRUE(api.HasVaultProject(u"Modules"_s, 1));
    EXPECT_FALSE(api.HasVaultProject(u"Modules"_s, 0));
    EXPECT_TRUE(api.GetLastResult().isEmpty());
    EXPECT_FALSE(api.GetLastResultJson());
    EXPECT_EQ(api.GetLastResultId(), 55);

    server.enqueue(json("{}", 404));
    (void)api.HasVaultProject(u"../a b/?x"_s, 3);
    EXPECT_EQ(log().last(), u"GET /api/project/vault/..%2Fa%20b%2F%3Fx/3/"_s);
}

TEST_F(VaultAPIRequests, ItemLookupFillsTheItem)
{
    ProjectItem none;
    EXPECT_FALSE(none.LookupByVaultID(QString(), 0));
    EXPECT_EQ(none.LastResultAPIId(), -1);
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue(json(R"({"results":[{"id":"55","projectname":"From API","commentscount":3}]})"));
    ProjectItem item;
    EXPECT_TRUE(item.LookupByVaultID(u"NWN1 Modules"_s, 77));
    EXPECT_EQ(log().last(), u"GET /api/project/vault/Modules/77/"_s);
    EXPECT_EQ(item.ProjectName(), u"From API"_s);
    EXPECT_EQ(item.LastResultAPIId(), 55);
    EXPECT_EQ(item.getStatusCode(), 200);
    EXPECT_FALSE(item.GetfullyLoaded());
}

// A listing kept above the rate floor is never cut for its total time: 3 MiB
// sent at a steady 4 KiB/s takes some 770 s, past the ten minutes a listing
// once had, and every project is listed. Time runs scaled 1/240.
TEST_F(VaultAPIRequests, AListingAboveTheRateFloorIsNeverCutForItsTime)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 240);
    App::kestinPreferences().NetworkGlobalTimeout(30);
    constexpr int kProjects = 3000;
    QByteArray listing = R"({"results":[)";
    for (int i = 1; i <= kProjects; ++i)
        listing += QByteArray(i > 1 ? "," : "") + R"({"id":")" + QByteArray::number(i) + R"(","projectname":"P)" +
                   QByteArray::number(i) + R"(","description":")" + QByteArray(1000, 'd') + R"("})";
    listing += "]}";
    constexpr qsizetype kBytesPerSecond = 4 * 1024;
    ASSERT_GT(listing.size() / kBytesPerSecond, 700) << listing.size();
    // 8 KiB every 8 ms: 4 KiB/s scaled.
    server.enqueue(json(listing).paced(2 * kBytesPerSecond, 8));
    VaultAPI api;
    EXPECT_TRUE(api.GetModuleList(QString(), QString()));
    EXPECT_EQ(api.lastFailure(), QString());
    EXPECT_EQ(api.getProjectItemCount(), kProjects);
}

TEST_F(VaultAPIRequests, VersionReadsResults)
{
    server.enqueue(json(R"({"results":{"Version":"3.1"}})"));
    server.enqueue(json(R"({"results":["3.1"]})"));
    VaultAPI api;
    EXPECT_EQ(api.Version(), u"3.1"_s);
    EXPECT_EQ(api.Version(), u""_s);
    EXPECT_EQ(log().first(), u"GET /api/version/"_s);
}

TEST_F(VaultAPIRequests, VersionAnswerInflatingPastItsLimitIsNoAnswer)
{
    // 1 MB of blanks after the object: valid JSON, small on the wire, far more
    // than a version answer ever holds.
    const QByteArray padded = R"({"results":{"Version":"3.1"}})" + QByteArray(1024 * 1024, ' ');
    server.enqueue(LocalHttpServer::Response().withHeader("Content-Type", "application/json").withBody(padded).gzipped());
    VaultAPI api;
    EXPECT_EQ(api.Version(), u""_s);
    EXPECT_EQ(api.getStatusCode(), 515);
}

} // namespace
} // namespace wg
