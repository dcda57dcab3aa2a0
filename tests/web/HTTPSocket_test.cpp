#include "web/HTTPSocket.h"

#include "web/HttpResponseReader.h"
#include "web/KestinHTTP.h"

#include "support/LocalHttpServer.h"
#include "support/PartWay.h"
#include "web/WebTestSupport.h"

#include "platform/RuntimeException.h"

#include <QDir>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <unistd.h>

using namespace wg;

namespace {
// Port 80 of this machine is looked at by one test and listened on by another,
// and ctest runs them as processes at once: each holds this lock for as long as
// it uses the port, so neither sees the other's listener come or go.
class Port80Lock {
public:
    Port80Lock()
        : m_fd(::open(QDir::temp().filePath(QStringLiteral("wyrmgate-tests-port80.lock")).toLocal8Bit().constData(),
                      O_CREAT | O_RDWR | O_CLOEXEC, 0666))
    {
        if (m_fd >= 0)
            (void)::flock(m_fd, LOCK_EX);
    }
    ~Port80Lock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Port80Lock(const Port80Lock&) = delete;
    Port80Lock& operator=(const Port80Lock&) = delete;

private:
    int m_fd;
};
} // namespace
using Response = LocalHttpServer::Response;

TEST(HttpResponseReader, SameResultWhateverTheReadSizes)
{
    struct Case {
        const char* name;
        QByteArray answer;
        bool head;
        HttpResponseReader::State state;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, HttpResponseReader::State::Done,
         200, "hello"},
        {"to the close", "HTTP/1.0 404 Nope\r\n\r\nall of it", false, HttpResponseReader::State::Done, 404,
         "all of it"},
        {"bare line ends", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", false, HttpResponseReader::State::Done, 200,
         "ok"},
        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n",
         false, HttpResponseReader::State::Done, 200, "abc0123456789"},
        {"chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", false,
         HttpResponseReader::State::Failed, 200, "abc"},
        {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false,
         HttpResponseReader::State::Failed, 200, "abc"},
        {"head", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n", true, HttpResponseReader::State::Done, 200, ""},
        {"no blank line", "HTTP/1.1 200 OK\r\nServer: x\r\n", false, HttpResponseReader::State::Failed, 0, ""},
        {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n", false,
         HttpResponseReader::State::Failed, 200, ""},
        {"trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-T: 1\r\nX-U: 2\r\n\r\n",
         false, HttpResponseReader::State::Done, 200, "ok"},
        // Short trailer lines without end count together against the header cap.
        {"endless trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n" +
             QByteArray("X-T: aaaaaaaaaa\r\n").repeated(5000) + "\r\n",
         false, HttpResponseReader::State::Failed, 200, "ok"},
        {"bare LF after a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\n0\r\n\r\n", false,
         HttpResponseReader::State::Done, 200, "ok"},
        // After a chunk's data one CR may come before the LF, no more.
        {"two CRs after a chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\r\n0\r\n\r\n", false,
         HttpResponseReader::State::Failed, 200, "ok"},
        {"endless CRs after a chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok" + QByteArray(100000, '\r'), false,
         HttpResponseReader::State::Failed, 200, "ok"},
        // Interim answers before the real one are skipped, their heads held
        // to one header block's bound together with the real head.
        {"interim answers first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, HttpResponseReader::State::Done, 200, "ok"},
        {"interim answer to a head request", "HTTP/1.1 100 Continue\n\nHTTP/1.1 204 No Content\r\n\r\n", true,
         HttpResponseReader::State::Done, 204, ""},
        {"interim answers without end", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(3000), false,
         HttpResponseReader::State::Failed, 0, ""},
        // A real server sends one or two; past eight the server is stalling.
        {"eight interim answers",
         QByteArray("HTTP/1.1 103 Early Hints\r\n\r\n").repeated(8) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, HttpResponseReader::State::Done, 200, "ok"},
        {"nine interim answers",
         QByteArray("HTTP/1.1 103 Early Hints\r\n\r\n").repeated(9) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, HttpResponseReader::State::Failed, 0, ""},
        {"an interim head without end",
         "HTTP/1.1 100 Continue\r\n" + QByteArray("X-Pad: aaaaaaaaaa\r\n").repeated(5000), false,
         HttpResponseReader::State::Failed, 0, ""},
        {"switching protocols unasked", "HTTP/1.1 101 Switching Protocols\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", false,
         HttpResponseReader::State::Done, 101, ""},
        // Only chunked alone is undone: a body in any other transfer coding
        // is no answer, however its lines are written; without a body it
        // does not matter.
        {"gzip inside the chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         false, HttpResponseReader::State::Failed, 200, ""},
        {"codings on two lines",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false,
         HttpResponseReader::State::Failed, 200, ""},
        {"chunks not last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\nabc", false,
         HttpResponseReader::State::Failed, 200, ""},
        {"chunks twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         false, HttpResponseReader::State::Failed, 200, ""},
        {"a coding and a length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc", false,
         HttpResponseReader::State::Failed, 200, ""},
        {"identity before the chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity, Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false,
         HttpResponseReader::State::Done, 200, "abc"},
        {"identity alone", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 3\r\n\r\nabcdef", false,
         HttpResponseReader::State::Done, 200, "abc"},
        {"a coding on a head answer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", true,
         HttpResponseReader::State::Done, 200, ""},
        {"a coding on no content", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
         HttpResponseReader::State::Done, 204, ""},
    };
    for (const Case& c : cases) {
        for (const qsizetype slice : {qsizetype(1), qsizetype(3), qsizetype(4096)}) {
            SCOPED_TRACE(testing::Message() << c.name << " in slices of " << slice);
            HttpResponseReader reader(c.head);
            QByteArray body;
            reader.setSink([&](const char* data, qsizetype size) {
                body.append(data, size);
                return true;
            });
            for (qsizetype at = 0; at < c.answer.size() && reader.state() != HttpResponseReader::State::Done &&
                                   reader.state() != HttpResponseReader::State::Failed;
                 at += slice)
                reader.feed(QByteArrayView(c.answer).sliced(at, std::min(slice, c.answer.size() - at)));
            reader.finishStream();
            EXPECT_EQ(reader.state(), c.state);
            EXPECT_EQ(reader.status(), c.status);
            EXPECT_EQ(body, c.body);
        }
    }
}

TEST(HTTPSocket, ASecondRequestWhileOneRunsIsRefused)
{
    LocalHttpServer server;
    server.enqueue(Response().withBody("first").withDelay(300));
    HTTPSocket socket;
    int refusedWith = -1;
    QTimer::singleShot(50, &socket, [&] {
        socket.Get(server.url(QStringLiteral("/second")).toString(), 5);
        refusedWith = socket.LastErrorCode();
    });
    EXPECT_EQ(socket.Get(server.url(QStringLiteral("/first")).toString(), 5), QByteArray("first"));
    EXPECT_EQ(refusedWith, HTTPSocket::kBusy);
    EXPECT_EQ(socket.HTTPStatusCode(), 200);
    EXPECT_EQ(server.requestCount(), 1);

    // The client object refuses loudly.
    server.enqueue(Response().withBody("slow").withDelay(300));
    KestinHTTP http;
    bool threw = false;
    QTimer::singleShot(50, &http, [&] {
        try {
            http.Get(server.url(QStringLiteral("/again")).toString(), 0);
        } catch (const NetworkException&) {
            threw = true;
        }
    });
    EXPECT_EQ(http.Get(server.url(QStringLiteral("/slow")).toString(), 0), QByteArray("slow"));
    EXPECT_TRUE(threw);
}

// A request made straight on the socket (the version check, the public
// address, an update's signature) looks a host name up as the client does:
// a failure says what it was and the next request asks again; a name found
// is asked once. A stop or Disconnect ends a slow lookup at once, and a
// second request meanwhile is refused.
TEST(HTTPSocket, AHostNameIsLookedUpAsTheClientDoes)
{
    using Kind = HostAnswer::Kind;
    LocalHttpServer server;
    server.setDefaultResponse(Response().withBody("found"));
    const QString address = QStringLiteral("http://files.example.test:%1/a").arg(server.port());
    struct Case {
        const char* name;
        HostAnswer failure;
        const char* why;
    };
    const Case cases[] = {
        {"the network not up yet", {Kind::TryAgain, {}, QStringLiteral("Temporary failure in name resolution")},
         "the host name files.example.test could not be looked up for now: the name server could not be reached or "
         "could not answer (the network may not be up yet)"},
        {"IPv6 addresses only", {Kind::OnlyIPv6, {}, {}},
         "the host name files.example.test has no IPv4 address, only IPv6 addresses, which this client does not "
         "connect to"},
        {"no such name", {}, "the host name files.example.test was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.addOnce(QStringLiteral("files.example.test"), c.failure);
        names.add(QStringLiteral("files.example.test"), QStringLiteral("127.0.0.1"));
        const qsizetype before = server.requestCount();
        HTTPSocket socket;
        EXPECT_EQ(socket.Get(address, 5), QByteArray());
        EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kHostNotFound);
        EXPECT_EQ(socket.lastErrorText(), QString::fromUtf8(c.why));
        EXPECT_EQ(server.requestCount(), before);
        EXPECT_EQ(socket.Get(address, 5), QByteArray("found"));
        EXPECT_EQ(socket.Get(address, 5), QByteArray("found"));
        EXPECT_EQ(names.questions, 2);
        EXPECT_EQ(server.requestCount(), before + 2);
    }

    struct Ending {
        const char* name;
        bool byToken;
    };
    for (const Ending ending : {Ending{"the token's stop", true}, Ending{"Disconnect", false}}) {
        SCOPED_TRACE(ending.name);
        SilentResolver silent;
        TransferStop stop;
        HTTPSocket socket;
        socket.setStop(stop);
        int refusedWith = -1;
        QObject context;
        test::actPartWay(context, [&] { return silent.questions.load() >= 1; }, 0, [&] {
            socket.Get(address, 5);
            refusedWith = socket.LastErrorCode();
            if (ending.byToken)
                stop.stop();
            else
                socket.Disconnect();
        });
        const qsizetype before = server.requestCount();
        EXPECT_EQ(socket.Get(address, 5), QByteArray());
        EXPECT_EQ(refusedWith, HTTPSocket::kBusy);
        EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_EQ(silent.questions.load(), 1);
        EXPECT_EQ(server.requestCount(), before);
    }
}

// A stop or Disconnect that comes just as the lookup's answer has arrived,
// before the connection is made, ends the request: nothing is sent and it is
// told as stopped, never as a success.
TEST(HTTPSocket, AStopThatComesWithTheLookupsAnswerWins)
{
    LocalHttpServer server;
    server.setDefaultResponse(Response().withBody("found"));
    const QString address = QStringLiteral("http://files.example.test:%1/a").arg(server.port());
    struct Ending {
        const char* name;
        bool byToken;
    };
    for (const Ending ending : {Ending{"the token's stop", true}, Ending{"Disconnect", false}}) {
        SCOPED_TRACE(ending.name);
        SilentResolver silent;
        TransferStop stop;
        HTTPSocket socket;
        socket.setStop(stop);
        QObject context;
        test::actPartWay(context, [&] { return silent.questions.load() >= 1; }, 0, [&] {
            // The answer reaches the waiting lookup first, then the user stops.
            silent.answer(QStringLiteral("127.0.0.1"));
            EXPECT_EQ(silent.questionsOnceEnded(), 1);
            if (ending.byToken)
                stop.stop();
            else
                socket.Disconnect();
        });
        EXPECT_EQ(socket.Get(address, 5), QByteArray());
        EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_EQ(socket.lastErrorText(), QStringLiteral("the transfer was stopped"));
        EXPECT_EQ(server.requestCount(), 0);
        // The answer that came is the name's: a later request asks no one.
        if (!ending.byToken) {
            EXPECT_EQ(socket.Get(address, 5), QByteArray("found"));
            EXPECT_EQ(server.requestCount(), 1);
        }
        DNSModule::ResetDNSCache();
    }
}

namespace {
// A server on one loopback address whose port on the other loopback address
// refuses every connection: a socket bound there without listening holds it.
struct ServerBesideADeadAddress {
    explicit ServerBesideADeadAddress(LocalHttpServer::Loopback on)
    {
        const QHostAddress other(on == LocalHttpServer::Loopback::IPv6 ? QHostAddress::LocalHost
                                                                        : QHostAddress::LocalHostIPv6);
        // A port the system gave on one address may be taken on the other.
        for (int attempt = 0; attempt < 8 && !held; ++attempt) {
            server = std::make_unique<LocalHttpServer>(LocalHttpServer::Transport::Plain, on);
            holder = std::make_unique<QTcpSocket>();
            held = holder->bind(other, server->port(), QAbstractSocket::ReuseAddressHint);
        }
    }
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<QTcpSocket> holder;
    bool held = false;
};
} // namespace

// A request made straight on the socket tries every address its host's
// lookup gives, in the resolver's order and IPv6 ones too, as a connection by
// name does: a dead first address gives way to the next, a name with IPv6
// addresses only is reached over IPv6, and only when every address refuses
// is the request told as refused, naming how many were tried.
TEST(HTTPSocket, EveryAddressOfAHostIsTriedInTurn)
{
    using Loopback = LocalHttpServer::Loopback;
    ServerBesideADeadAddress onIPv6(Loopback::IPv6);
    ServerBesideADeadAddress onIPv4(Loopback::IPv4);
    ASSERT_TRUE(onIPv6.held && onIPv4.held);
    onIPv6.server->setDefaultResponse(Response().withBody("over IPv6"));
    onIPv4.server->setDefaultResponse(Response().withBody("over IPv4"));
    struct Case {
        const char* name;
        const ServerBesideADeadAddress& at;
        QStringList addresses;
        QByteArray body;
    };
    const Case cases[] = {
        {"the IPv4 address dead, then IPv6", onIPv6, {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, "over IPv6"},
        {"IPv6 addresses only", onIPv6, {QStringLiteral("::1")}, "over IPv6"},
        {"the IPv6 address dead, then IPv4", onIPv4, {QStringLiteral("::1"), QStringLiteral("127.0.0.1")}, "over IPv4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.addEvery(QStringLiteral("files.example.test"), c.addresses);
        const QString address = QStringLiteral("http://files.example.test:%1/a").arg(c.at.server->port());
        HTTPSocket socket;
        EXPECT_EQ(socket.Get(address, 5), c.body);
        EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kNoError);
        // Into a file and as a header request alike.
        const QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("got"));
        EXPECT_TRUE(socket.Get(address, file, 5));
        EXPECT_TRUE(socket.GetHeaders(address, 5).has_value());
        EXPECT_EQ(names.questions, 1);
        const QList<LocalHttpServer::Request> requests = c.at.server->requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_TRUE(requests.constLast().hasHeader("Host"));
    }

    // Both addresses dead: the server goes and its port is held as the other's is.
    FakeResolver names;
    names.addEvery(QStringLiteral("files.example.test"), {QStringLiteral("127.0.0.1"), QStringLiteral("::1")});
    const quint16 port = onIPv4.server->port();
    onIPv4.server.reset();
    QTcpSocket alsoHeld;
    ASSERT_TRUE(alsoHeld.bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::ReuseAddressHint));
    HTTPSocket socket;
    EXPECT_EQ(socket.Get(QStringLiteral("http://files.example.test:%1/a").arg(port), 5), QByteArray());
    EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kConnectionRefused);
    EXPECT_EQ(socket.lastErrorText(),
              QStringLiteral("no connection could be made to any of the 2 addresses of files.example.test"));
}

// A host none of whose addresses could be connected to is asked again at the
// next request: it may have moved, or the network come back; its one IPv4
// address goes too when that failed. Addresses that worked stay kept.
TEST(HTTPSocket, AHostWhoseEveryAddressFailedIsAskedAgain)
{
    ServerBesideADeadAddress onIPv4(LocalHttpServer::Loopback::IPv4);
    ASSERT_TRUE(onIPv4.held);
    onIPv4.server->setDefaultResponse(Response().withBody("moved here"));
    const QString host = QStringLiteral("moved.example.test");
    const QString address = QStringLiteral("http://%1:%2/a").arg(host).arg(onIPv4.server->port());
    FakeResolver names;
    names.addEvery(host, {QStringLiteral("::1")});
    HTTPSocket socket;
    EXPECT_EQ(socket.Get(address, 5), QByteArray());
    EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kConnectionRefused);
    EXPECT_EQ(names.questions, 1);

    names.addEvery(host, {QStringLiteral("127.0.0.1")});
    EXPECT_EQ(socket.Get(address, 5), QByteArray("moved here"));
    EXPECT_EQ(names.questions, 2);
    // Found and working: kept for the run.
    EXPECT_EQ(socket.Get(address, 5), QByteArray("moved here"));
    EXPECT_EQ(names.questions, 2);

    // The one IPv4 address, asked apart, failing with the rest.
    const quint16 port = onIPv4.server->port();
    EXPECT_EQ(DNSModule::LookupDNSforHost(host, 5000), QStringLiteral("127.0.0.1"));
    const int asked = names.questions;
    onIPv4.server.reset();
    QTcpSocket held;
    ASSERT_TRUE(held.bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::ReuseAddressHint));
    EXPECT_EQ(socket.Get(address, 5), QByteArray());
    EXPECT_EQ(socket.LastErrorCode(), HTTPSocket::kConnectionRefused);
    EXPECT_EQ(names.questions, asked);
    // Only the kept answers are asked now: none is left.
    EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), QString());
    EXPECT_EQ(DNSModule::ResolveEveryAddress(host, 0, {}).end, DNSModule::LookupEnd::TimedOut);
}

namespace {
// A port on a loopback address whose connection attempts go unanswered: its
// listener's queue is full (one connection, never taken) and the system drops
// every new connection request, so a caller's connect waits in silence, as at
// a firewalled address. `ready` once the queued connection is in (the
// listener reads ready for it).
struct SilentPort {
    SilentPort(const QHostAddress& on, quint16 wanted)
    {
        const bool v6 = on.protocol() == QAbstractSocket::IPv6Protocol;
        sockaddr_storage address{};
        socklen_t length = 0;
        const auto fill = [&](quint16 number) {
            address = {};
            if (v6) {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
                in6->sin6_family = AF_INET6;
                in6->sin6_port = htons(number);
                in6->sin6_addr = in6addr_loopback;
                length = sizeof(sockaddr_in6);
            } else {
                auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
                in4->sin_family = AF_INET;
                in4->sin_port = htons(number);
                in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                length = sizeof(sockaddr_in);
            }
        };
        listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        fill(wanted);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 0) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        filler = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr*>(&address), length) != 0)
            return;
        pollfd queued{listener, POLLIN, 0};
        ready = ::poll(&queued, 1, 5000) == 1;
    }
    ~SilentPort()
    {
        for (const int fd : {filler, listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int listener = -1;
    int filler = -1;
    quint16 port = 0;
    bool ready = false;
};
} // namespace

// Every request path that connects to the address a name gave forgets it
// when no connection could be made, so the next request asks the resolver
// again (the host may have moved): the client's own lookup, an address given
// to the socket, the address check. One that connected keeps it.
TEST(HTTPSocket, EveryRequestPathForgetsAnAddressItCouldNotConnectTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the address check connects to port 80, which only root may listen on";
    const QString host = QStringLiteral("moved.example.test");
    const auto url = [&host](quint16 port) { return QStringLiteral("http://%1:%2/a").arg(host).arg(port); };
    struct Case {
        const char* name;
        bool onPort80;
        std::function<bool(quint16 port)> request; ///< true when it reached the server
    };
    const Case cases[] = {
        {"the client's page", false,
         [&](quint16 port) {
             KestinHTTP http;
             http.Timeout = 5;
             return http.Get(url(port), 0) == "here";
         }},
        {"the client's download probe", false,
         [&](quint16 port) {
             KestinHTTP http;
             http.Timeout = 5;
             return http.DownloadPing(url(port));
         }},
        {"the socket given the looked-up address", false,
         [&](quint16 port) {
             HTTPSocket socket;
             socket.setAddress(host, DNSModule::LookupDNSforHost(host, 5000), 0);
             return socket.Get(url(port), 5) == "here";
         }},
        {"the address check", true,
         [&](quint16) {
             KestinHTTP http;
             http.Timeout = 5;
             return http.CheckAddress(host);
         }},
    };
    const Port80Lock port80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.add(host, QStringLiteral("127.0.0.1"));
        {
            // Nothing listens there: refused.
            QTcpSocket held;
            if (!held.bind(QHostAddress(QHostAddress::LocalHost), c.onPort80 ? 80 : 0))
                GTEST_SKIP() << "port 80 is taken here";
            EXPECT_FALSE(c.request(held.localPort()));
            // Only the kept answer is asked: none is left.
            EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), QString());
        }
        const int asked = names.questions;
        LocalHttpServer server;
        server.setDefaultResponse(Response().withBody("here"));
        QTcpServer onPort80;
        if (c.onPort80 && !onPort80.listen(QHostAddress::LocalHost, 80))
            GTEST_SKIP() << "port 80 is taken here";
        EXPECT_TRUE(c.request(server.port()));
        EXPECT_EQ(names.questions, asked + 1);
        // Connected: kept for the run.
        EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), QStringLiteral("127.0.0.1"));
    }
}

// A request whose deadline passes, or whose last address stays silent, while
// no address of its host has taken the connection (each refused or silent, or
// not tried yet) forgets them all, so the next request asks again, and says
// that no connection could be made; one that connected and then ran out of
// time keeps the address and says the answer took too long.
TEST(HTTPSocket, ADeadlineOrSilenceBeforeAnyConnectionForgetsTheAddresses)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 4);
    const QString host = QStringLiteral("hang.example.test");
    SilentPort silent(QHostAddress(QHostAddress::LocalHost), 0);
    ASSERT_TRUE(silent.ready);
    QTcpSocket refusing;
    if (!refusing.bind(QHostAddress(QHostAddress::LocalHostIPv6), silent.port))
        GTEST_SKIP() << "the port is taken on ::1";
    LocalHttpServer stalling;
    stalling.setDefaultResponse(Response().withBody("late").withDelay(60000));
    const QString v4 = QStringLiteral("127.0.0.1");
    const QString v6 = QStringLiteral("::1");
    constexpr int kDeadline = HTTPSocket::kDeadlinePassed;
    constexpr int kSilence = HTTPSocket::kTimedOut;
    struct Case {
        const char* name;
        QStringList addresses;
        quint16 port;
        bool client;  ///< through the client's own lookup of the one IPv4 address
        int idleSeconds;
        int deadlineSeconds;
        int code;
        const char* said;
        bool kept;
    };
    const Case cases[] = {
        {"refused, then silent", {v6, v4}, silent.port, false, 30, 4, kDeadline,
         "no connection could be made to any of the 2 addresses of hang.example.test within its deadline of 4 s",
         false},
        {"silent, another not tried yet", {v4, v6}, silent.port, false, 30, 4, kDeadline,
         "no connection could be made to any of the 2 addresses of hang.example.test within its deadline of 4 s",
         false},
        {"the client's one address silent", {v4}, silent.port, true, 30, 4, kDeadline,
         "no connection could be made to hang.example.test within its deadline of 4 s", false},
        {"refused, then silent for the idle time-out", {v6, v4}, silent.port, false, 2, 120, kSilence,
         "no connection could be made to any of the 2 addresses of hang.example.test: the last one tried stayed "
         "silent for 2 s",
         false},
        {"the client's one address silent for the idle time-out", {v4}, silent.port, true, 2, 120, kSilence,
         "no connection could be made to hang.example.test: it stayed silent for 2 s", false},
        {"connected, the answer late", {v4}, stalling.port(), false, 30, 4, kDeadline,
         "the answer took longer than its deadline of 4 s", true},
        {"connected through the client, the answer late", {v4}, stalling.port(), true, 30, 4, kDeadline,
         "the answer took longer than its deadline of 4 s", true},
        {"connected, the answer silent", {v4}, stalling.port(), false, 2, 120, kSilence, "no byte came for 2 s", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.addEvery(host, c.addresses);
        const QString address = QStringLiteral("http://%1:%2/a").arg(host).arg(c.port);
        int code = HTTPSocket::kNoError;
        QString said;
        if (c.client) {
            KestinHTTP http;
            http.setDeadline(c.deadlineSeconds);
            http.setIdleTimeout(c.idleSeconds);
            http.Timeout = c.idleSeconds;
            EXPECT_EQ(http.Get(address, 0), QByteArray());
            code = http.LastErrorCode();
            said = http.lastErrorText();
            EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), c.kept ? v4 : QString());
        } else {
            HTTPSocket socket;
            socket.setDeadline(c.deadlineSeconds);
            EXPECT_EQ(socket.Get(address, c.idleSeconds), QByteArray());
            code = socket.LastErrorCode();
            said = socket.lastErrorText();
            EXPECT_EQ(DNSModule::ResolveEveryAddress(host, 0, {}).addresses, c.kept ? c.addresses : QStringList());
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(said, QString::fromLatin1(c.said));
    }
}

TEST(HTTPSocket, AsynchronousPostAndDownloadReportThroughEvents)
{
    LocalHttpServer server;
    server.enqueue(Response().withHeader("Set-Cookie", "s=1").withBody("answer"));
    KestinHTTP http;
    http.setSynchronous(false, 30);
    QSignalSpy pages(&http, &HTTPSocket::PageReceived);
    http.SubmitSoapRequest(server.url(QStringLiteral("/soap")).toString(), QStringLiteral("e"), QStringLiteral("a"));
    EXPECT_EQ(http.GetResultCode(), 515); // nothing had come when the call returned
    ASSERT_TRUE(pages.wait(5000));
    EXPECT_EQ(pages.first().at(1).toInt(), 200);
    EXPECT_EQ(pages.first().at(3).toByteArray(), QByteArray("answer"));
    EXPECT_EQ(http.GetResultCode(), 200); // taken in as the headers came
    EXPECT_EQ(http.GetCookieCount(), 1);

    QTemporaryDir dir;
    server.enqueue(Response()); // the probe
    server.enqueue(Response().withBody("file"));
    QSignalSpy done(&http, &HTTPSocket::DownloadComplete);
    const std::optional<FolderItem> file =
        http.Download(server.url(QStringLiteral("/f")).toString(), FolderItem(dir.filePath(QStringLiteral("f.bin"))));
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(done.first().at(3).toBool());
    QFile written(file->path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("file"));
}

TEST(KestinHTTPCheckAddress, RefusedAndEmptyGive514)
{
    KestinHTTP http;
    EXPECT_FALSE(http.CheckAddress(QString()));
    EXPECT_EQ(http.GetResultCode(), 514);
    EXPECT_EQ(http.lastErrorText(), QStringLiteral("no address was given"));

    // Whether anything listens on port 80 here is the machine's business: the
    // check must agree with a plain connection attempt.
    const Port80Lock port80;
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, 80);
    const bool open = plain.waitForConnected(3000);
    http.Timeout = 3;
    EXPECT_EQ(http.CheckAddress(QStringLiteral("127.0.0.1")), open);
    EXPECT_EQ(http.GetResultCode(), open ? 0 : 514);
    EXPECT_EQ(http.lastErrorText(), open ? QString() : QStringLiteral("no connection could be made"));
}

TEST(KestinHTTPStop, RaisesProgressChange)
{
    KestinHTTP http;
    QSignalSpy spy(&http, &KestinHTTP::ProgressChange);
    http.Stop();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().first().toString(), QStringLiteral("Download Cancelled"));
}

// A stop wins over every answer of the check: a host found good before, a
// port that takes the connection or one that refuses it all give "stopped";
// an expired backstop names itself.
TEST(KestinHTTPCheckAddress, AStopWinsOverEveryAnswer)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "listening on port 80 needs root";
    FakeResolver resolver;
    resolver.add(QStringLiteral("vault.example.test"), QStringLiteral("127.0.0.1"));
    const Port80Lock port80;
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(QHostAddress::LocalHost, 80))
        GTEST_SKIP() << "port 80 is taken here";
    for (const char* host : {"127.0.0.1", "vault.example.test"}) {
        SCOPED_TRACE(host);
        KestinHTTP http;
        http.Timeout = 5;
        TransferStop window;
        http.setStop(window);
        ASSERT_TRUE(http.CheckAddress(QString::fromLatin1(host))) << http.lastErrorText().toStdString();
        window.stop();
        EXPECT_FALSE(http.CheckAddress(QString::fromLatin1(host)));
        EXPECT_EQ(http.GetResultCode(), 514);
        EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
        EXPECT_EQ(http.lastErrorText(), QStringLiteral("the transfer was stopped"));
    }
    listener.reset();
    {
        KestinHTTP closed;
        TransferStop window;
        window.stop();
        closed.setStop(window);
        EXPECT_FALSE(closed.CheckAddress(QStringLiteral("127.0.0.1")));
        EXPECT_EQ(closed.lastErrorText(), QStringLiteral("the transfer was stopped"));
    }
    {
        const HTTPSocket::ScaledBounds scaled(1.0 / 1000);
        KestinHTTP late;
        late.setStop(TransferStop().withBackstop(1));
        QThread::msleep(20);
        EXPECT_FALSE(late.CheckAddress(QStringLiteral("vault.example.test")));
        EXPECT_EQ(late.LastErrorCode(), HTTPSocket::kDeadlinePassed);
        EXPECT_EQ(late.lastErrorText(),
                  QStringLiteral("the transfer took longer than the 1 s that all its sources have together"));
    }
}
