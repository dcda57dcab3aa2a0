// The way out of a transfer: a stopped token ends every exchange it was
// handed, synchronous or not, in memory or into a file, at once and without
// a partial file, while a client of another token goes on; quitting ends
// every exchange; sources that share a backstop share its one deadline.
#include "web/TransferStop.h"

#include "support/LocalHttpServer.h"
#include "support/PartWay.h"
#include "web/HTTPSocket.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;
using namespace Qt::Literals::StringLiterals;

namespace {

// An honest answer that takes about a minute: 1 MiB at some 16 KiB/s, above the floor.
Response honestMinute()
{
    return Response().withBody(QByteArray(1024 * 1024, 'h')).paced(1024, 60);
}
// Far below what the honest minute needs: a stop ended the exchange.
constexpr qint64 kStoppedWithinMs = 10000;

class TransferStopTest : public testing::Test {
protected:
    void SetUp() override { m_server.setDefaultResponse(honestMinute()); }
    void TearDown() override { TransferStop::resumeApplication(); }
    [[nodiscard]] QString at(const char* path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    [[nodiscard]] QStringList files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Runs `stop` once the server has seen `requests` requests, from inside the wait.
    void whenAsked(qsizetype requests, const std::function<void()>& stop)
    {
        test::actPartWay(m_context, [this, requests] { return m_server.requestCount() >= requests; }, 200, stop);
    }

    LocalHttpServer m_server;
    QTemporaryDir m_dir;
    QObject m_context;
};

} // namespace

// Each kind of exchange, stopped part-way by its token: it ends at once as
// stopped, keeps no file, and its next exchange is refused before anything is
// sent; a client of another token is not touched.
TEST_F(TransferStopTest, AStoppedTokenEndsEveryExchangeItWasHanded)
{
    enum class Kind { SynchronousPage, SynchronousDownload, AsynchronousDownload };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"a page held in memory", Kind::SynchronousPage},
        {"a download into a file", Kind::SynchronousDownload},
        {"an asynchronous download", Kind::AsynchronousDownload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferStop stop;
        KestinHTTP http;
        http.setStop(stop);
        HTTPSocket bystander;  // another window's client
        bystander.Get(at("/other"), QString());
        const qsizetype before = m_server.requestCount();
        whenAsked(before + 1, [&] { stop.stop(); });
        QElapsedTimer clock;
        clock.start();
        const QString file = m_dir.filePath(u"record.bin"_s);
        switch (c.kind) {
        case Kind::SynchronousPage: (void)http.Get(at("/page"), 3); break;
        case Kind::SynchronousDownload: (void)http.HTTPSocket::Get(at("/record.bin"), file, 0); break;
        case Kind::AsynchronousDownload:
            http.HTTPSocket::Get(at("/record.bin"), file);
            (void)QTest::qWaitFor([&] { return !http.isBusy(); }, 60000);
            break;
        }
        EXPECT_LT(clock.elapsed(), kStoppedWithinMs);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_EQ(http.lastErrorText(), u"the transfer was stopped"_s);
        EXPECT_TRUE(files().isEmpty()) << files().join(u", "_s).toStdString();
        EXPECT_TRUE(bystander.isBusy());
        bystander.Disconnect();

        const qsizetype asked = m_server.requestCount();
        EXPECT_TRUE(http.Get(at("/again"), 3).isEmpty());
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_EQ(m_server.requestCount(), asked);
    }
}

// Quitting ends every running exchange, whatever token it has, and starts none.
TEST_F(TransferStopTest, QuittingEndsEveryExchange)
{
    HTTPSocket waiting;
    waiting.Get(at("/one"), QString());
    KestinHTTP http;
    whenAsked(2, [] { TransferStop::stopApplication(); });
    QElapsedTimer clock;
    clock.start();
    (void)http.Get(at("/two"), 3);
    EXPECT_LT(clock.elapsed(), kStoppedWithinMs);
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
    EXPECT_FALSE(waiting.isBusy());
    EXPECT_EQ(waiting.LastErrorCode(), HTTPSocket::kCancelled);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(HTTPSocket().Get(at("/three"), 0).isEmpty());
    EXPECT_EQ(m_server.requestCount(), 2);

    TransferStop::resumeApplication();
    m_server.setDefaultResponse(Response().withBody("back"));
    EXPECT_EQ(HTTPSocket().Get(at("/four"), 0), QByteArray("back"));
}

// Sources asked in turn with one backstop share its deadline: the first runs
// on, honestly, until the backstop ends it, and the next starts nothing.
TEST_F(TransferStopTest, SourcesThatShareABackstopShareItsOneDeadline)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    m_server.setDefaultResponse(Response().withBody(QByteArray(8 * 1024 * 1024, 'h')).paced(8192, 20));
    const TransferStop chain = TransferStop().withBackstop(120);
    const QString why = u"the transfer took longer than the 120 s that all its sources have together"_s;
    for (const char* source : {"/first.bin", "/second.bin"}) {
        SCOPED_TRACE(source);
        KestinHTTP http;
        http.setStop(chain);
        http.setDeadline(3600);  // each source's own backstop lies far beyond
        EXPECT_FALSE(http.HTTPSocket::Get(at(source), m_dir.filePath(u"file.bin"_s), 0));
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kDeadlinePassed);
        EXPECT_EQ(http.lastErrorText(), why);
        EXPECT_TRUE(http.ranOutOfTime());
    }
    EXPECT_TRUE(chain.expired());
    EXPECT_FALSE(chain.stopped());
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_TRUE(files().isEmpty());
}
