// The asynchronous GET into memory and the asynchronous header request.
#include "web/HTTPSocket.h"

#include "support/LocalHttpServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

TEST(HTTPSocketAsync, GetWithoutFileReportsThePageAndHeadersKeepTheirAnswer)
{
    LocalHttpServer server;
    server.enqueue(Response().withBody("in memory"));
    server.enqueue(Response().withHeader("X-Kind", "probe").withBody("not sent for a HEAD"));
    HTTPSocket http;
    QSignalSpy pages(&http, &HTTPSocket::PageReceived);
    http.Get(server.url(QStringLiteral("/page")).toString(), QString());
    ASSERT_TRUE(pages.wait(5000));
    EXPECT_EQ(pages.first().at(1).toInt(), 200);
    EXPECT_EQ(pages.first().at(3).toByteArray(), QByteArray("in memory"));

    http.GetHeaders(server.url(QStringLiteral("/head")).toString());
    EXPECT_TRUE(http.isBusy());  // it returned at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return !http.isBusy(); }, 5000));
    EXPECT_EQ(pages.size(), 1);  // a header request reports no page
    ASSERT_TRUE(http.PageHeaders().has_value());
    EXPECT_EQ(http.PageHeaders()->Value(QStringLiteral("X-Kind")), QStringLiteral("probe"));
    EXPECT_EQ(server.requests().last().method, "HEAD");
}
