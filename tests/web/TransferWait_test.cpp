// The transfers of a window closed and shown again: the close ends the
// exchange at work at once and refuses every later one while the window stays
// closed; shown again, the window's kept client transfers again, and the
// stopped token never comes back.
#include "web/TransferWait.h"

#include "support/LocalHttpServer.h"
#include "support/PartWay.h"
#include "web/HTTPSocket.h"
#include "web/KestinHTTP.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;
using namespace Qt::Literals::StringLiterals;

namespace {

// A client kept across the window's openings: it asks the wait at each
// request. The answer, or none with the reason its exchange ended.
struct Fetched {
    QByteArray body;
    int error = HTTPSocket::kNoError;
};
Fetched fetch(const TransferWait& wait, const QString& address)
{
    KestinHTTP http;
    http.setStop(wait.current());
    Fetched out;
    out.body = http.Get(address, 3);
    out.error = http.LastErrorCode();
    return out;
}

} // namespace

TEST(TransferWait, AClosedWaitEndsItsExchangeAndAShownOneTransfersAgain)
{
    LocalHttpServer server;
    // About a minute of an honest answer, above the floor.
    server.enqueue(Response().withBody(QByteArray(1024 * 1024, 'h')).paced(1024, 60));
    server.setDefaultResponse(Response().withBody("entry"));
    const QString address = server.url(u"/entry"_s).toString();
    TransferWait window;
    const TransferWait client = window;  // the client's copy shares the window's wait

    QObject context;
    test::actPartWay(context, [&] { return server.requestCount() >= 1; }, 200, [&] { window.end(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(fetch(client, address).error, HTTPSocket::kCancelled);
    EXPECT_LT(clock.elapsed(), 10000);

    // Closed: nothing goes out.
    EXPECT_EQ(fetch(client, address).error, HTTPSocket::kCancelled);
    EXPECT_EQ(server.requestCount(), 1);
    const TransferStop closed = client.current();

    // Shown again: a new wait, the same client transfers, the old token stays stopped.
    window.begin();
    const Fetched again = fetch(client, address);
    EXPECT_EQ(again.body, QByteArray("entry"));
    EXPECT_EQ(again.error, HTTPSocket::kNoError);
    EXPECT_FALSE(client.current().stopped());
    EXPECT_TRUE(closed.stopped());
    const TransferStop live = client.current();
    window.begin();  // shown while open: the same wait goes on
    EXPECT_TRUE(client.current().dependsOn(live));
    EXPECT_FALSE(client.current().dependsOn(closed));

    // Quitting stops every wait, and showing does not begin another.
    TransferStop::stopApplication();
    window.begin();
    EXPECT_TRUE(client.current().stopped());
    TransferStop::resumeApplication();
}
