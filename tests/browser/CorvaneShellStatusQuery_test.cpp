#include "browser/CorvaneShell.h"
#include "browser/UdpQuery.h"

#include "platform/Services.h"
#include "support/FakeClock.h"
#include "support/UdpResponder.h"
#include "web/WebTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

using Pairs = QList<std::pair<QByteArray, QByteArray>>;

// "日本" in Shift-JIS.
const QByteArray kShiftJis = QByteArray::fromHex("93fa967b");

QString port(const UdpResponder& responder) { return QString::number(responder.port()); }

} // namespace

TEST(CorvaneShellStatusQuery, SendsTheElevenByteQueryWithHopLimit40AndMergesTheReply)
{
    UdpResponder server;
    server.setResponder(UdpResponder::gameSpyStatus(
        {{"hostname", "Castle"}, {"mapname", "Keep"}, {"numplayers", "4"}, {"gamever", "1765"}, {"details", "Hi"}}));
    CorvaneShell shell;
    int redraws = 0;
    shell.setProgessWheel([&] { ++redraws; });
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(server), 1);

    ASSERT_EQ(server.datagramCount(), 1);
    const UdpResponder::Datagram sent = server.datagrams().constFirst();
    EXPECT_EQ(sent.data, QByteArray::fromHex("fefd0000000000ff000000"));
    EXPECT_EQ(sent.hopLimit, 40);
    EXPECT_GE(redraws, 1);

    const QString key = u"127.0.0.1:"_s + port(server);
    EXPECT_EQ(shell.lastAddedIPandPort(), key);
    const ServerRecord record = *shell.GetServerInfo(key);
    EXPECT_EQ(record.value(u"ServerName"_s), u"Castle"_s);
    EXPECT_EQ(record.value(u"ModuleName"_s), u"Keep"_s);
    EXPECT_EQ(record.value(u"ActivePlayerCount"_s), u"4"_s);
    EXPECT_EQ(record.value(u"BuildNumber"_s), u"1765"_s);
    EXPECT_EQ(record.value(u"GameProduct"_s), u"NWN2"_s);
    EXPECT_EQ(record.value(u"ServerDescription"_s), u"Hi"_s);
    EXPECT_EQ(record.value(u"ModuleDescription"_s), u"Hi"_s);
    // A server no listing held: counted, but no position.
    EXPECT_EQ(shell.totalRows(), 1);
    EXPECT_TRUE(shell.ipList().isEmpty());
}

TEST(CorvaneShellStatusQuery, LanguageSelectsTheEncodingOfThePairsBeforeIt)
{
    struct Case {
        const char* name;
        Pairs pairs;
        QString expected;
    };
    const Case cases[] = {
        {"hostname before language", {{"hostname", kShiftJis}, {"language", "131"}}, u"日本"_s},
        {"language before hostname", {{"language", "131"}, {"hostname", kShiftJis}}, QString::fromLatin1(kShiftJis)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpResponder server;
        server.setResponder(UdpResponder::gameSpyStatus(c.pairs));
        CorvaneShell shell;
        shell.GamespyDirectQuery(u"127.0.0.1"_s, port(server), 1);
        const std::optional<ServerRecord> record = shell.GetServerInfoLastAdded();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->value(u"hostname"_s), c.expected);
        EXPECT_EQ(record->value(u"ServerName"_s), c.expected);
        EXPECT_EQ(record->value(u"language"_s), u"131"_s);
    }
}

TEST(CorvaneShellStatusQuery, RawRepliesPairFromTheEnd)
{
    struct Case {
        const char* name;
        QByteArray data;
        QList<std::pair<QString, QString>> fields;  ///< expected; an empty value means present and empty
        QStringList absent;
    };
    const Case cases[] = {
        {"no closing NUL", QByteArray("key\0value", 9), {{u"key"_s, u"value"_s}}, {}},
        {"closing NUL", QByteArray("key\0value\0", 10), {{u"value"_s, QString()}}, {u"key"_s}},
        {"CR LF becomes LF", QByteArray("details\0a\r\nb\rc", 14), {{u"details"_s, u"a\nb\nc"_s},
                                                                      {u"ServerDescription"_s, u"a\nb\nc"_s}}, {}},
        {"build 8109", QByteArray("BuildNumber\0" "8109", 16), {{u"GameProduct"_s, u"NWN1"_s}, {u"gamever"_s, u"8109"_s}}, {}},
        {"build 8100", QByteArray("BuildNumber\0" "8100", 16), {}, {u"GameProduct"_s}},
        {"empty hostname", QByteArray("hostname\0", 9), {}, {u"ServerName"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneShell shell;
        shell.GamespyProcessRawResult(u"10.0.0.1"_s, u"5121"_s, c.data);
        const ServerRecord record = *shell.GetServerInfo(u"10.0.0.1:5121"_s);
        EXPECT_EQ(record.value(u"IP"_s), u"10.0.0.1"_s);
        EXPECT_EQ(record.value(u"Port"_s), u"5121"_s);
        for (const auto& [key, value] : c.fields) {
            EXPECT_TRUE(record.contains(key)) << key.toStdString();
            EXPECT_EQ(record.value(key), value) << key.toStdString();
        }
        for (const QString& key : c.absent)
            EXPECT_FALSE(record.contains(key)) << key.toStdString();
    }
}

namespace {
// Three lower-case letters or digits, one per index: CiMap keys ignore case.
QByteArray shortName(qsizetype index)
{
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name;
    for (int i = 0; i < 3; ++i, index /= 36)
        name.prepend(kDigits[index % 36]);
    return name;
}

// Names and values joined by NUL bytes, as a reply holds them.
QByteArray joined(const QList<QByteArray>& fields) { return fields.join('\0'); }
} // namespace

TEST(CorvaneShellStatusQuery, AReplyKeepsAsManyFieldsAsAListedServer)
{
    // 10,833 pairs in one datagram of some 65 KB.
    Pairs flood;
    for (qsizetype i = 0; i < 10833; ++i)
        flood.append({shortName(i), "v"});
    UdpResponder server;
    server.setResponder(UdpResponder::gameSpyStatus(flood));
    CorvaneShell shell;
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(server), 1);
    ASSERT_EQ(server.datagramCount(), 1);
    std::optional<ServerRecord> record = shell.GetServerInfoLastAdded();
    ASSERT_TRUE(record.has_value());
    // The address and the reply's first 64 pairs (the first name carries the reply's 4-byte id).
    EXPECT_EQ(record->size(), 66);
    EXPECT_EQ(record->value(QString::fromLatin1(shortName(1))), u"v"_s);
    EXPECT_EQ(record->value(QString::fromLatin1(shortName(63))), u"v"_s);
    EXPECT_FALSE(record->contains(QString::fromLatin1(shortName(64))));
    EXPECT_FALSE(record->contains(QString::fromLatin1(shortName(10832))));

    // Another flood of new names finds no room; a name the record holds is updated.
    Pairs again;
    for (qsizetype i = 20000; i < 30000; ++i)
        again.append({shortName(i), "w"});
    again.prepend({shortName(5), "updated"});
    server.setResponder(UdpResponder::gameSpyStatus(again));
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(server), 1);
    record = shell.GetServerInfoLastAdded();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->size(), 66);
    EXPECT_EQ(record->value(QString::fromLatin1(shortName(5))), u"updated"_s);
    EXPECT_FALSE(record->contains(QString::fromLatin1(shortName(20001))));
}

TEST(CorvaneShellStatusQuery, AReplyKeepsTextsAsLongAsAListedServersAndReadsThePairsPastItsFields)
{
    struct Case {
        const char* name;
        QByteArray data;
        QList<std::pair<QString, QString>> fields;
        QStringList absent;
    };
    const QByteArray longText(70000, 'a');
    QList<QByteArray> languageLast = {"hostname", kShiftJis};
    for (int i = 1; i < 70; ++i)
        languageLast << shortName(i) << "x";
    languageLast << "language" << "131";
    const Case cases[] = {
        {"a long value", joined({"hostname", longText}), {{u"hostname"_s, QString(65536, u'a')}}, {}},
        {"a long name", joined({longText, "value"}), {{QString(65536, u'a'), u"value"_s}}, {}},
        {"language past the kept pairs", joined(languageLast), {{u"hostname"_s, u"日本"_s}, {u"ServerName"_s, u"日本"_s}},
         {u"language"_s, QString::fromLatin1(shortName(64))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneShell shell;
        shell.GamespyProcessRawResult(u"10.0.0.1"_s, u"5121"_s, c.data);
        const ServerRecord record = *shell.GetServerInfo(u"10.0.0.1:5121"_s);
        for (const auto& [key, value] : c.fields) {
            EXPECT_TRUE(record.contains(key)) << key.left(20).toStdString();
            EXPECT_EQ(record.value(key).size(), value.size());
            EXPECT_EQ(record.value(key), value);
        }
        for (const QString& key : c.absent)
            EXPECT_FALSE(record.contains(key)) << key.toStdString();
    }
}

TEST(CorvaneShellStatusQuery, ReplyUpdatesTheListedRecordInPlace)
{
    CorvaneShell shell;
    shell.GamespyProcessRawResult(u"10.0.0.1"_s, u"5121"_s, QByteArray("hostname\0One", 12));
    shell.GamespyProcessRawResult(u"10.0.0.1"_s, u"5121"_s, QByteArray("mapname\0Two", 11));
    const ServerRecord record = *shell.GetServerInfo(u"10.0.0.1:5121"_s);
    EXPECT_EQ(record.value(u"ServerName"_s), u"One"_s);
    EXPECT_EQ(record.value(u"ModuleName"_s), u"Two"_s);
    EXPECT_EQ(shell.totalRows(), 1);
}

TEST(CorvaneShellStatusQuery, QueueIsServedFirstInFirstOut)
{
    UdpResponder a;
    UdpResponder b;
    a.setResponder(UdpResponder::gameSpyStatus({{"hostname", "A"}}));
    b.setResponder(UdpResponder::gameSpyStatus({{"hostname", "B"}}));
    CorvaneShell shell;
    shell.GamespyUpdateRequest(u"127.0.0.1"_s, port(a));
    shell.GamespyUpdateRequest(u"127.0.0.1"_s, port(b) + u"R"_s);
    shell.GamespyUpdateRequest(QString(), u"77"_s);

    shell.GamespyQueryNextServer();
    EXPECT_EQ(a.datagramCount(), 1);
    EXPECT_EQ(b.datagramCount(), 0);
    EXPECT_EQ(shell.currentExecutingPort(), port(a));
    EXPECT_EQ(shell.GetServerInfoLastAdded()->value(u"hostname"_s), u"A"_s);

    shell.GamespyQueryNextServer();  // the "R" mark is cut before use
    EXPECT_EQ(b.datagramCount(), 1);
    EXPECT_EQ(shell.currentExecutingPort(), port(b));
    EXPECT_EQ(shell.lastAddedIPandPort(), u"127.0.0.1:"_s + port(b));

    shell.GamespyQueryNextServer();  // ":77" has no address: dropped without a query
    EXPECT_TRUE(shell.requeryQueue().isEmpty());
    EXPECT_EQ(shell.currentExecutingIP(), QString());
    EXPECT_EQ(a.datagramCount() + b.datagramCount(), 2);
}

TEST(CorvaneShellStatusQuery, WaitEndsJustOverItsTicksWithoutAnswer)
{
    UdpResponder silent;
    FakeClock clock;
    const ScopedService guard(static_cast<Clock*>(&clock), Services::setClock, Services::installedClock);
    CorvaneShell shell;
    shell.GamespyUpdateRequest(u"127.0.0.1"_s, QString());  // no port: 5121
    const qint64 start = clock.ticks();
    shell.GamespyQueryNextServer();
    EXPECT_EQ(shell.currentExecutingPort(), u"5121"_s);
    const qint64 waited = clock.ticks() - start;
    EXPECT_GT(waited, 120);
    EXPECT_LE(waited, 122);
    EXPECT_FALSE(shell.hasGSInfo());

    const qint64 second = clock.ticks();
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(silent), 2);
    EXPECT_GT(clock.ticks() - second, 240);
    EXPECT_LE(clock.ticks() - second, 242);
    EXPECT_TRUE(silent.waitForDatagrams(1));
    EXPECT_EQ(shell.lastAddedIPandPort(), QString());
}

TEST(CorvaneShellStatusQuery, AFloodOfStrangersEndsByTheDeadline)
{
    UdpResponder silent;
    silent.setFloodAfterFirstRequest(QByteArray("\0\0\0\0\0hostname\0Fake\0\0", 21), 15000);
    CorvaneShell shell;
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(silent), 1);
    // One unit (two seconds) passed while the stranger still sent.
    EXPECT_TRUE(silent.flooding());
    EXPECT_FALSE(shell.hasGSInfo());
}

TEST(CorvaneShellStatusQuery, StrangersAreDroppedAndALateAnswerStillCounts)
{
    UdpResponder server;
    server.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Real"}}));
    server.setStrayReplyFirst(QByteArray("\0\0\0\0\0hostname\0Fake\0\0", 21));
    server.setReplyDelay(300);
    CorvaneShell shell;
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(server), 1);
    ASSERT_TRUE(shell.GetServerInfoLastAdded().has_value());
    EXPECT_EQ(shell.GetServerInfoLastAdded()->value(u"hostname"_s), u"Real"_s);
}

// A datagram from the queried server that cannot be its reply (empty, another
// protocol's answer, a reply to another request) does not end the wait: the
// real reply 0.3 s later is merged. A server that sends only such a datagram
// still times out.
TEST(CorvaneShellStatusQuery, ADatagramThatIsNoReplyDoesNotEndTheWait)
{
    const struct {
        const char* name;
        QByteArray first;
    } cases[] = {
        {"an empty datagram", QByteArray()},
        {"another protocol's answer", QByteArray("BNXR\0\x14\0\0", 8)},
        {"a reply to another request", QByteArray("\0\1\2\3\4hostname\0Other\0\0", 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UdpResponder server;
        server.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Real"}}));
        server.setOwnDatagramFirst(c.first, 300);
        CorvaneShell shell;
        shell.GamespyDirectQuery(u"127.0.0.1"_s, port(server), 1);
        ASSERT_TRUE(shell.GetServerInfoLastAdded().has_value());
        EXPECT_EQ(shell.GetServerInfoLastAdded()->value(u"hostname"_s), u"Real"_s);
    }

    // The reply would come long after the deadline of one unit (two seconds).
    UdpResponder silent;
    silent.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Too late"}}));
    silent.setOwnDatagramFirst(QByteArray(), 15000);
    CorvaneShell shell;
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(silent), 1);
    EXPECT_EQ(silent.datagramCount(), 1);
    EXPECT_FALSE(shell.hasGSInfo());
}

namespace {
// A listing answer of `count` servers "10.0.H.L:5121", each named "Listed <n>"
// with 3 players, and one more at `last` when given.
QString listingOf(int count, const QString& last = QString())
{
    QString servers;
    const auto server = [&](const QString& address, const QString& name) {
        servers += u"<a:NWGameServer><a:ActivePlayerCount>3</a:ActivePlayerCount><a:ServerAddress>"_s + address +
                   u"</a:ServerAddress><a:ServerName>"_s + name + u"</a:ServerName></a:NWGameServer>"_s;
    };
    for (int n = 0; n < count; ++n)
        server(u"10.0.%1.%2:5121"_s.arg(n / 256).arg(n % 256), u"Listed %1"_s.arg(n));
    if (!last.isEmpty())
        server(last, u"Listed last"_s);
    return u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><R><Res "
           "xmlns:a=\"http://schemas.datacontract.org/2004/07/NWN\">"_s +
           servers + u"</Res></R></s:Body></s:Envelope>"_s;
}
} // namespace

// Each reply is bounded, and so is what all replies keep across one listing:
// 24 Mi characters of text in all. A reply past that budget leaves the
// listing's fields; one that grows nothing still refreshes them; a new
// listing gives the budget back.
TEST(CorvaneShellStatusQuery, RepliesAcrossAListingShareOneBudget)
{
    UdpResponder lastServer;
    const QString lastKey = u"127.0.0.1:"_s + port(lastServer);
    const QString answer = listingOf(600, lastKey);
    CorvaneShell shell;
    ASSERT_TRUE(shell.LoadGameListingXML(answer, false));
    ASSERT_EQ(shell.ipList().size(), 601);

    // Every listed server answers with a 60,000-character name.
    const QByteArray longName(60000, 'h');
    const QByteArray flood = joined({"hostname", longName, "numplayers", "7"});
    const auto address = [](int n) { return u"10.0.%1.%2"_s.arg(n / 256).arg(n % 256); };
    for (int n = 0; n < 600; ++n)
        shell.GamespyProcessRawResult(address(n), u"5121"_s, flood);
    int kept = 0;
    for (int n = 0; n < 600; ++n) {
        const ServerRecord record = *shell.GetServerInfo(n);
        kept += record.value(u"hostname"_s).size() == 60000 ? 1 : 0;
    }
    // 24 Mi characters hold some 400 of them, not 600.
    EXPECT_GT(kept, 300);
    EXPECT_LE(qint64(kept) * 60000, 24 * 1024 * 1024);
    EXPECT_EQ(shell.GetServerInfo(0)->value(u"ServerName"_s), QString::fromLatin1(longName));
    EXPECT_EQ(shell.GetServerInfo(0)->value(u"ActivePlayerCount"_s), u"7"_s);

    // Past the budget a listed server keeps the listing's fields, through a
    // query too.
    const ServerRecord refused = *shell.GetServerInfo(599);
    EXPECT_EQ(refused.value(u"ServerName"_s), u"Listed 599"_s);
    EXPECT_EQ(refused.value(u"ActivePlayerCount"_s), u"3"_s);
    lastServer.setResponder(UdpResponder::gameSpyStatus({{"hostname", longName}}));
    shell.GamespyDirectQuery(u"127.0.0.1"_s, port(lastServer), 1);
    ASSERT_EQ(lastServer.datagramCount(), 1);
    EXPECT_EQ(shell.lastAddedIPandPort(), lastKey);
    EXPECT_EQ(shell.GetServerInfoLastAdded()->value(u"ServerName"_s), u"Listed last"_s);
    EXPECT_EQ(shell.totalRows(), 601);

    // A reply that grows nothing is a refresh, kept though the budget is spent.
    shell.GamespyProcessRawResult(address(599), u"5121"_s, joined({"numplayers", "5"}));
    EXPECT_EQ(shell.GetServerInfo(599)->value(u"ActivePlayerCount"_s), u"5"_s);

    // The listing read again writes its records anew, and the replies' share comes back.
    ASSERT_TRUE(shell.LoadGameListingXML(answer, false));
    shell.GamespyProcessRawResult(address(599), u"5121"_s, flood);
    EXPECT_EQ(shell.GetServerInfo(599)->value(u"ServerName"_s), QString::fromLatin1(longName));
}

// A query to a name whose address gave no answer forgets that address, so the
// next query asks the name again (the server may have moved); one answered
// keeps it. The status query and a raw request alike.
TEST(CorvaneShellStatusQuery, ANameWhoseAddressGaveNoAnswerIsAskedAgain)
{
    UdpResponder silent;
    silent.setResponder([](const QByteArray&) { return std::nullopt; });
    UdpResponder status;
    status.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Named"}}));
    UdpResponder raw;
    raw.setResponder([](const QByteArray&) { return QByteArray("answer"); });
    const QString host = u"game.example.test"_s;
    struct Case {
        const char* name;
        const UdpResponder& answering;
        std::function<bool(const UdpResponder&, qint32)> query; ///< true when an answer came
    };
    const Case cases[] = {
        {"the status query", status,
         [&](const UdpResponder& at, qint32 timeout) {
             CorvaneShell shell;
             shell.GamespyDirectQuery(host, port(at), timeout);
             return shell.GetServerInfoLastAdded().has_value();
         }},
        {"a raw request", raw,
         [&](const UdpResponder& at, qint32 timeout) {
             return UdpQuery::exchange(host, port(at), "ask", 64, timeout).has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResolver names;
        names.add(host, u"127.0.0.1"_s);
        {
            // The silent server's deadline passes on a clock that moves only
            // when the query waits.
            FakeClock clock;
            const ScopedService guard(static_cast<Clock*>(&clock), Services::setClock, Services::installedClock);
            EXPECT_FALSE(c.query(silent, 1));
        }
        // Only the kept answer is asked: none is left.
        EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), QString());
        // The answering server's reply ends the wait, however late a busy
        // machine lets it come; the long deadline only bounds a broken run.
        EXPECT_TRUE(c.query(c.answering, 30));
        EXPECT_EQ(names.asked.count(host), 2);
        EXPECT_EQ(DNSModule::LookupDNSforHost(host, 0), u"127.0.0.1"_s);
    }
}

// A listed name is resolved without holding the event loop, within the
// query's own deadline: a name server that never answers ends the query
// by that deadline, with nothing sent.
TEST(CorvaneShellStatusQuery, ANameIsResolvedWithinTheQuerysDeadline)
{
    UdpResponder server;
    server.setResponder(UdpResponder::gameSpyStatus({{"hostname", "Named"}}));
    {
        FakeResolver names;
        names.add(u"game.example.test"_s, u"127.0.0.1"_s);
        CorvaneShell shell;
        shell.GamespyDirectQuery(u"game.example.test"_s, port(server), 1);
        ASSERT_TRUE(shell.GetServerInfoLastAdded().has_value());
        EXPECT_EQ(shell.GetServerInfoLastAdded()->value(u"hostname"_s), u"Named"_s);
        EXPECT_EQ(names.asked, QStringList{u"game.example.test"_s});
    }
    SilentResolver silent;
    bool ranMeanwhile = false;
    QTimer::singleShot(0, [&] { ranMeanwhile = true; });
    CorvaneShell shell;
    shell.GamespyDirectQuery(u"silent.example.test"_s, port(server), 1);
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_EQ(silent.questions.load(), 1);
    EXPECT_FALSE(shell.GetServerInfoLastAdded().has_value());
    EXPECT_EQ(server.datagramCount(), 1);  // only the first query's
}

} // namespace wg
