#include "browser/CorvaneShell.h"

#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/MasterServerStandIn.h"
#include "support/TempRoot.h"
#include "web/KestinHTTP.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

using GameServer = MasterServerStandIn::GameServer;

// U+FFFD is the character a decoder puts where bytes could not be decoded. The tests plant it in
// single fields to mark a record as damaged, which is what sends a listed server to the requery
// queue.
const QString kFffd = QString(QChar(0xFFFD));

// gtest builds a new fixture for each test, so added servers, queued replies and recorded requests
// do not carry over from one test to the next.
class CorvaneShellTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // A short time-out keeps the tests with dropped or stalled replies quick. Tests that
        // receive large or slow listings raise it to 30 before their first request, and the
        // stalled-server test lowers it to 1.
        App::kestinPreferences().NetworkGlobalTimeout(2);
    }

    [[nodiscard]] QString body(qsizetype i) const { return QString::fromUtf8(service.requests().at(i).body); }
    // Needs at least one recorded request, since constLast() on an empty list is undefined. Call
    // it right after the shell call whose envelope is wanted; a later request replaces the answer.
    [[nodiscard]] QString lastBody() const { return QString::fromUtf8(service.requests().constLast().body); }

    // The shells are not told an address in these tests. They reach this object because
    // CorvaneShell::serviceBase() equals its ns(), which ServiceRefusesAWrongAction asserts.
    MasterServerStandIn service;
};

// The answer prefix of a listing, as the service writes it.
QString listing(const QString& entries)
{
    // The entries go in unescaped, so callers pass finished markup. An empty string still leaves a
    // result element with nothing in it, which the reader reports as false; an envelope without
    // any result reports true. The prefix "a" is bound here, so the text of entry() is complete
    // XML only inside this wrapper.
    return u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetOnlineServerListResponse xmlns=\"http://x/NWNMasterServerAPI\">"
           "<GetOnlineServerListResult xmlns:a=\"http://schemas.datacontract.org/2004/07/NWN\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"_s +
           entries + u"</GetOnlineServerListResult></GetOnlineServerListResponse></s:Body></s:Envelope>"_s;
}

// The name is inserted as it stands, so a caller writes "One &amp; Two" to get "One & Two" back.
// Further fields go into `more`, after the name. The player count is the same 3 for all entries.
QString entry(const QString& address, const QString& name, const QString& more = QString())
{
    QString out = u"<a:NWGameServer><a:ActivePlayerCount>3</a:ActivePlayerCount>"_s;
    // Tests for null, not for empty: QString() leaves the address element out altogether, which is
    // how a test makes an entry the reader has to skip.
    if (!address.isNull())
        out += u"<a:ServerAddress>"_s + address + u"</a:ServerAddress>"_s;
    out += u"<a:ServerName>"_s + name + u"</a:ServerName>"_s + more + u"</a:NWGameServer>"_s;
    return out;
}

} // namespace

// The envelopes are compared as whole strings, so blanks are part of the contract: the online list
// is written with runs of blanks between its attributes, the others with single blanks, and the
// address list declares one more namespace, "arr".
TEST_F(CorvaneShellTest, EnvelopesAreWrittenInTheirThreeForms)
{
    const QString ns = service.ns();
    const QString soapenv = u"xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""_s;
    const QString nwn = u"xmlns:nwn=\""_s + ns + u'"';
    CorvaneShell shell;

    // The product "nwn" goes out as NWN1, and the second argument leaves no trace in the envelope.
    shell.GetGameList(u"nwn"_s, u"anything"_s);
    EXPECT_EQ(lastBody(), u"<soapenv:Envelope     "_s + soapenv + u"     "_s + nwn +
                              u"><soapenv:Header/><soapenv:Body><nwn:GetOnlineServerList><nwn:Product>NWN1</nwn:Product>"
                              "</nwn:GetOnlineServerList></soapenv:Body></soapenv:Envelope>"_s);

    // The game type travels as a number. "Role Play" with its blank gives 3, while "Roleplay"
    // further down gives -1, and that request is sent all the same.
    shell.LookupServerByGameType(u"NWN"_s, u"Role Play"_s);
    EXPECT_EQ(lastBody(), u"<soapenv:Envelope "_s + soapenv + u' ' + nwn +
                              u"><soapenv:Header/><soapenv:Body><nwn:LookupServerByGameType><nwn:Product>NWN1</nwn:Product>"
                              "<nwn:GameType>3</nwn:GameType></nwn:LookupServerByGameType></soapenv:Body>"
                              "</soapenv:Envelope>"_s);

    // The null entry in the middle is left out instead of being written as an empty arr:string, so
    // three entries give two elements.
    shell.RegisterPendingServers(u"NWN2"_s, QStringList{u"10.0.0.1:5121"_s, QString(), u"10.0.0.2:5122"_s});
    EXPECT_EQ(lastBody(),
              u"<soapenv:Envelope "_s + soapenv + u' ' + nwn +
                  u" xmlns:arr=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><soapenv:Header/>"
                  "<soapenv:Body><nwn:RegisterPendingServers><nwn:Product>NWN2</nwn:Product><nwn:ServerAddresses>"
                  "<arr:string>10.0.0.1:5121</arr:string><arr:string>10.0.0.2:5122</arr:string>"
                  "</nwn:ServerAddresses></nwn:RegisterPendingServers></soapenv:Body></soapenv:Envelope>"_s);

    // An operation without parameters is one self-closed element; not even a Product is written.
    shell.GetSupportedProductList();
    EXPECT_TRUE(lastBody().contains(u"<soapenv:Body><nwn:GetSupportedProductList/></soapenv:Body>"_s));

    shell.LookupServerByName(u"NWN2"_s, u"Fish & <Chips>"_s);
    EXPECT_TRUE(lastBody().contains(u"<nwn:ServerName>Fish &amp; &lt;Chips&gt;</nwn:ServerName>"_s)) << lastBody().toStdString();
    shell.LookupServerByGameType(u"NWN2"_s, u"Roleplay"_s);
    EXPECT_TRUE(lastBody().contains(u"<nwn:GameType>-1</nwn:GameType>"_s));

    const QList<LocalHttpServer::Request> requests = service.requests();
    // Stops the test on a wrong count, because the loop below indexes the fixed array of operation
    // names by request position.
    ASSERT_EQ(requests.size(), 6);
    // Must follow the order of the shell calls above. LookupServerByGameType stands twice because
    // the unknown game type was sent as well.
    const char* operations[] = {"GetOnlineServerList", "LookupServerByGameType", "RegisterPendingServers",
                                "GetSupportedProductList", "LookupServerByName", "LookupServerByGameType"};
    for (qsizetype i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(operations[i]);
        const LocalHttpServer::Request& r = requests.at(i);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/NWNMasterServerAPI/NWNMasterServerAPI.svc/ASMX");
        EXPECT_EQ(r.header("SOAPAction"), ns.toUtf8() + "/INWNMasterServerAPI/" + operations[i]);
        EXPECT_EQ(r.header("Content-Type"), "text/xml;charset=UTF-8");
        EXPECT_EQ(r.header("User-Agent"), "Wyrmgate ( Riror Client v0.15.15 compatible )");
    }
}

// Five servers are added and two come back: one has the other product, one is offline, and "nwn2"
// does not match "NWN2" because the product is compared with its case.
TEST_F(CorvaneShellTest, GameListListsOnlineServersOfTheProductFromPositionZero)
{
    service.addServer(MasterServerStandIn::server(u"10.0.0.1:5121"_s, u"NWN2"_s, u"Alpha"_s, u"Mod A"_s));
    service.addServer(MasterServerStandIn::server(u"10.0.0.2:5121"_s, u"NWN1"_s, u"Old"_s, u"Mod B"_s));
    GameServer offline = MasterServerStandIn::server(u"10.0.0.3:5121"_s, u"NWN2"_s, u"Gone"_s, u"Mod C"_s);
    offline.online = false;
    service.addServer(offline);
    service.addServer(MasterServerStandIn::server(u"10.0.0.4:5122"_s, u"NWN2"_s, u"Beta & Co"_s, u"Mod D"_s)
                          .set(u"LastHeartbeat"_s, u"77"_s)
                          .set(u"ExpansionsMask"_s, u"3"_s));
    service.addServer(MasterServerStandIn::server(u"10.0.0.5:5121"_s, u"nwn2"_s, u"Lower"_s, u"Mod E"_s));

    CorvaneShell shell;
    EXPECT_TRUE(shell.GetGameList(u"NWN2"_s, QString()));
    EXPECT_EQ(shell.totalRows(), 2);
    // Addresses appear here without their ports, in listing order, so position 1 is the same
    // server that GetServerInfo(1) returns.
    EXPECT_EQ(shell.ipList(), (QStringList{u"10.0.0.1"_s, u"10.0.0.4"_s}));
    const std::optional<ServerRecord> second = shell.GetServerInfo(1);
    ASSERT_TRUE(second.has_value());
    // The values sent as ServerName and ModuleName can also be read under the names a status reply
    // uses, hostname and mapname. Keys ignore case, which is why "MAPNAME" finds the module.
    EXPECT_EQ(second->value(u"hostname"_s), u"Beta & Co"_s);
    EXPECT_EQ(second->value(u"MAPNAME"_s), u"Mod D"_s);
    EXPECT_EQ(second->value(u"IP"_s), u"10.0.0.4"_s);
    EXPECT_EQ(second->value(u"Port"_s), u"5122"_s);
    // Derived names again: Ticks repeats the LastHeartbeat of 77 set above, and expansions repeats
    // the ExpansionsMask of 3.
    EXPECT_EQ(second->value(u"Ticks"_s), u"77"_s);
    EXPECT_EQ(second->value(u"expansions"_s), u"3"_s);
    EXPECT_EQ(second->value(u"numplayers"_s), u"0"_s);
    EXPECT_TRUE(second->contains(u"language"_s));
    EXPECT_FALSE(second->contains(u"ModuleUrl"_s));  // empty elements are not stored
    EXPECT_FALSE(second->contains(u"GameProduct"_s));
    // The key of the record stored last: address, colon, port. GetServerInfoLastAdded() and the
    // lookup by text work with this form.
    EXPECT_EQ(shell.lastAddedIPandPort(), u"10.0.0.4:5122"_s);

    // With two rows the valid positions are 0 and 1, so 2 is the first one past the end. A bad
    // position, a null key or a shell without a listing gives an empty optional, which callers
    // must test before dereferencing.
    for (const qint32 position : {-1, 2, 3})
        EXPECT_FALSE(shell.GetServerInfo(position).has_value()) << position;
    EXPECT_FALSE(shell.GetServerInfo(QString()).has_value());
    EXPECT_TRUE(shell.GetServerInfo(u"10.0.0.1:5121"_s).has_value());
    EXPECT_FALSE(CorvaneShell().GetServerInfo(0).has_value());
}

// The return value is not a plain success flag. An envelope lacking the response or its result
// gives true and changes nothing, a result without servers gives false, and unreadable text gives
// false. The second argument says whether damaged records are queued for a direct query.
TEST_F(CorvaneShellTest, ListingReaderResults)
{
    CorvaneShell shell;
    // An envelope without body, response or result: true, nothing changes.
    EXPECT_TRUE(shell.LoadGameListingXML(u"<s:Envelope xmlns:s=\"x\"><s:Body/></s:Envelope>"_s, true));
    EXPECT_FALSE(shell.hasGSInfo());

    // Three entries, the second without an address.
    EXPECT_TRUE(shell.LoadGameListingXML(
        listing(entry(u"1.2.3.4:5121"_s, u"One &amp; Two"_s) + entry(QString(), u"Nowhere"_s) +
                entry(u"5.6.7.8"_s, u"Portless"_s)),
        true));
    // Three entries give two rows, because the one without an address has no key to be stored
    // under.
    EXPECT_EQ(shell.totalRows(), 2);
    EXPECT_EQ(shell.GetServerInfo(0)->value(u"ServerName"_s), u"One & Two"_s);
    EXPECT_EQ(shell.GetServerInfo(1)->value(u"Port"_s), QString());
    EXPECT_EQ(shell.lastAddedIPandPort(), u"5.6.7.8:"_s);
    EXPECT_TRUE(shell.GetServerInfo(u"5.6.7.8:"_s).has_value());

    // An empty list: false, and the store keeps what it held.
    EXPECT_FALSE(shell.LoadGameListingXML(listing(QString()), true));
    // The earlier rows survive the false result, so the store is replaced only once the reader has
    // something to put in its place.
    EXPECT_EQ(shell.totalRows(), 2);
    EXPECT_EQ(shell.ipList().size(), 2);

    // A value of blanks is a value; an empty or nil element is no field; an
    // indented answer reads like a compact one.
    CorvaneShell blanks;
    EXPECT_TRUE(blanks.LoadGameListingXML(
        u"<s:Envelope xmlns:s=\"e\">\n  <s:Body>\n    <R xmlns=\"n\">\n      <Res xmlns:a=\"d\" xmlns:i=\"i\">\n"
        "        <a:NWGameServer>\n          <a:ServerAddress>7.7.7.7:1</a:ServerAddress>\n"
        "          <a:ServerDescription>   </a:ServerDescription>\n          <a:ModuleUrl/>\n"
        "          <a:PWCUrl i:nil=\"true\"/>\n        </a:NWGameServer>\n      </Res>\n    </R>\n  </s:Body>\n"
        "</s:Envelope>\n"_s,
        false));
    // Guards the dereferences below: position 0 of an empty listing would be an empty optional.
    ASSERT_EQ(blanks.totalRows(), 1);
    // The second argument is the value returned for a missing field, so the comparison tells a
    // stored value of three blanks from a field that was dropped.
    EXPECT_EQ(blanks.GetServerInfo(0)->value(u"ServerDescription"_s, u"absent"_s), u"   "_s);
    EXPECT_FALSE(blanks.GetServerInfo(0)->contains(u"ModuleUrl"_s));
    EXPECT_FALSE(blanks.GetServerInfo(0)->contains(u"PWCUrl"_s));

    // Neither XML nor markers: false. Empty: false.
    EXPECT_FALSE(shell.LoadGameListingXML(u"<html>busy</html"_s, true));
    EXPECT_FALSE(shell.LoadGameListingXML(QString(), true));
    EXPECT_EQ(shell.totalRows(), 2);
}

TEST_F(CorvaneShellTest, CutReadingTakesEveryPieceWithAnAddress)
{
    CorvaneShell shell;
    shell.LoadGameListingXML(listing(entry(u"9.9.9.9:1"_s, u"Earlier"_s)), false);
    // Not well-formed (the result is never closed), so the text is cut at its markers.
    const QString text = u"junk<a:NWGameServer><a:BuildNumber>8109</a:BuildNumber><a:ServerAddress>1.1.1.1:5121"
                         "</a:ServerAddress><a:ServerName>Fish &amp; Chips</a:ServerName><a:ModuleName>M&lt;1&gt;"
                         "</a:ModuleName><a:NWGameServer><a:ServerAddress></a:ServerAddress>"
                         "<a:NWGameServer><a:BuildNumber>1588</a:BuildNumber><a:ServerAddress>2.2.2.2:5122"
                         "</a:ServerAddress><a:ModuleUrl>http://x/"_s +
                         kFffd + u"</a:ModuleUrl><a:NWGameServer><a:BuildNumber>8100</a:BuildNumber>"
                                 "<a:ServerAddress>3.3.3.3:5123</a:ServerAddress><a:ServerName>Three"_s;
    EXPECT_TRUE(shell.LoadGameListingXML(text, true));
    EXPECT_EQ(shell.totalRows(), 3);
    EXPECT_FALSE(shell.GetServerInfo(u"9.9.9.9:1"_s).has_value());  // the listing was reset
    const ServerRecord first = *shell.GetServerInfo(0);
    // Cutting leaves the entities of the server name as they were written but decodes those of the
    // module name, so "M&lt;1&gt;" becomes "M<1>". The XML way decodes the server name too, as
    // ListingReaderResults shows with "One & Two".
    EXPECT_EQ(first.value(u"ServerName"_s), u"Fish &amp; Chips"_s);
    EXPECT_EQ(first.value(u"hostname"_s), u"Fish &amp; Chips"_s);
    EXPECT_EQ(first.value(u"ModuleName"_s), u"M<1>"_s);
    // The product is derived from the build number: 8109 gives NWN1 and 1588 gives NWN2. Build
    // 8100 is not known, and then the field is missing instead of empty.
    EXPECT_EQ(first.value(u"GameProduct"_s), u"NWN1"_s);
    EXPECT_TRUE(first.contains(u"PWCUrl"_s));  // absent fields are present and empty
    EXPECT_EQ(first.value(u"Ticks"_s), QString());
    EXPECT_EQ(shell.GetServerInfo(1)->value(u"GameProduct"_s), u"NWN2"_s);
    EXPECT_FALSE(shell.GetServerInfo(2)->contains(u"GameProduct"_s));
    EXPECT_EQ(shell.GetServerInfo(2)->value(u"ServerName"_s), QString());  // no end marker
    // A U+FFFD only in the module address queues the server when cutting.
    EXPECT_EQ(shell.requeryQueue(), QStringList{u"2.2.2.2:5122"_s});
}

TEST_F(CorvaneShellTest, DamagedRecordsAreQueuedOnceAndOnlyByTheFullListing)
{
    const QString answer =
        listing(entry(u"1.1.1.1:1"_s, u"Clean"_s) +
                entry(u"2.2.2.2:2"_s, u"Name"_s, u"<a:ModuleName>Bad"_s + kFffd + u"</a:ModuleName>"_s) +
                entry(u"3.3.3.3:3"_s, u"Both"_s,
                      u"<a:ModuleName>x"_s + kFffd + u"</a:ModuleName><a:ServerDescription>y"_s + kFffd +
                          u"</a:ServerDescription>"_s) +
                entry(u"4.4.4.4:4"_s, u"Url"_s, u"<a:ModuleUrl>u"_s + kFffd + u"</a:ModuleUrl>"_s));
    CorvaneShell shell;
    EXPECT_TRUE(shell.LoadGameListingXML(answer, true));
    EXPECT_EQ(shell.requeryQueue(), (QStringList{u"3.3.3.3:3"_s, u"2.2.2.2:2"_s}));

    CorvaneShell lookup;
    EXPECT_TRUE(lookup.LoadGameListingXML(answer, false));
    EXPECT_TRUE(lookup.requeryQueue().isEmpty());

    // Through the service: U+FFFD arrives as its UTF-8 bytes.
    service.addServer(MasterServerStandIn::server(u"10.0.0.9:5121"_s, u"NWN1"_s, u"Sp"_s + kFffd + u"t"_s, u"M"_s)
                          .set(u"ServerDescription"_s, u"d"_s + kFffd));
    // GetGameList asks for the queueing itself. The two entries left by the direct call above are
    // gone, because a request clears the queue before its own answer fills it.
    EXPECT_TRUE(shell.GetGameList(u"NWN1"_s, QString()));
    EXPECT_EQ(shell.requeryQueue(), QStringList{u"10.0.0.9:5121"_s});
    // Any other request drops the queue, the listing stays.
    EXPECT_EQ(shell.GetOnlineUserCount(u"NWN1"_s), 0);
    EXPECT_TRUE(shell.requeryQueue().isEmpty());
    EXPECT_EQ(shell.totalRows(), 1);
}

TEST_F(CorvaneShellTest, AddressLookupReadsOneServerOrNone)
{
    service.addServer(MasterServerStandIn::server(u"10.0.0.1:5121"_s, u"NWN2"_s, u"Bad"_s + kFffd, u"Mod"_s));
    CorvaneShell shell;
    EXPECT_FALSE(shell.LookupServerByAddress(u"NWN2"_s, u"10.0.0.2:5121"_s));
    // A lookup without a match stores nothing, so a new shell still has no last record.
    EXPECT_FALSE(shell.GetServerInfoLastAdded().has_value());

    EXPECT_TRUE(shell.LookupServerByAddress(u"NWN2"_s, u"10.0.0.1:5121"_s));
    const std::optional<ServerRecord> found = shell.GetServerInfoLastAdded();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->value(u"IP"_s), u"10.0.0.1"_s);
    EXPECT_EQ(found->value(u"Port"_s), u"5121"_s);
    EXPECT_EQ(found->value(u"ServerName"_s), u"Bad"_s + kFffd);
    // The name came back damaged, yet the queue stays empty: lookups do not ask for damaged
    // records to be queued.
    EXPECT_TRUE(shell.requeryQueue().isEmpty());

    EXPECT_TRUE(shell.LookupServerByModule(u"NWN2"_s, u"Mod"_s));
    EXPECT_TRUE(shell.LookupServerByName(u"NWN2"_s, u"Bad"_s + kFffd));
    EXPECT_FALSE(shell.LookupServerByName(u"NWN2"_s, u"bad"_s + kFffd));  // the service matches exactly
    EXPECT_FALSE(shell.LookupServerByGameTypeClientExtension(u"NWN2"_s, u"0"_s, u"1.0"_s));
}

TEST_F(CorvaneShellTest, ScalarAnswers)
{
    service.addServer(MasterServerStandIn::server(u"10.0.0.1:5121"_s, u"NWN1"_s, u"A"_s, u"M"_s)
                          .set(u"ActivePlayerCount"_s, u"40"_s));
    service.addServer(MasterServerStandIn::server(u"10.0.0.2:5121"_s, u"NWN1"_s, u"B"_s, u"M"_s)
                          .set(u"ActivePlayerCount"_s, u"2"_s));
    CorvaneShell shell;
    // The product "NWN" is sent as NWN1, and the answer adds up the players of both servers, 40 +
    // 2 = 42.
    EXPECT_EQ(shell.GetOnlineUserCount(u"NWN"_s), 42);
    EXPECT_EQ(shell.GetSupportedProductList(), u"NWN1|NWN2"_s);

    const QString ns = service.ns();
    // Wraps a result in the response element of the named operation and returns the bytes for the
    // service's queue. The result is inserted unescaped and may be empty, which gives a response
    // without a result element.
    auto answer = [&](const QString& op, const QString& result) {
        return (u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><"_s + op +
                u"Response xmlns=\""_s + ns + u"\">"_s + result + u"</"_s + op + u"Response></s:Body></s:Envelope>"_s)
            .toUtf8();
    };
    service.enqueueBody(answer(u"GetOnlineUserCount"_s, u"<GetOnlineUserCountResult/>"_s));
    // A result element without text and a response without a result element both count as 0
    // players.
    EXPECT_EQ(shell.GetOnlineUserCount(u"NWN1"_s), 0);
    service.enqueueBody(answer(u"GetOnlineUserCount"_s, QString()));
    EXPECT_EQ(shell.GetOnlineUserCount(u"NWN1"_s), 0);
    service.enqueueBody(answer(u"GetSupportedProductList"_s,
                               u"<R xmlns:a=\"arr\"><a:string>NWN1</a:string><a:string/><a:string>NWN2</a:string></R>"_s));
    // The empty element in the middle is skipped, so no doubled separator appears between the
    // names.
    EXPECT_EQ(shell.GetSupportedProductList(), u"NWN1|NWN2"_s);
    service.enqueueBody(answer(u"GetSupportedProductList"_s, u"<R/>"_s));
    EXPECT_EQ(shell.GetSupportedProductList(), QString());

    struct Case {
        const char* result;
        bool one;
        bool list;
    };
    // The two forms judge the same number differently: the single form takes anything above zero
    // as success, the list form wants exactly 1, so "2" splits them. "true" has no leading number,
    // reads as 0 and fails both.
    const Case cases[] = {{"1", true, true}, {"2", true, false}, {"0", false, false}, {"true", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        const QByteArray body =
            answer(u"RegisterPendingServers"_s, u"<R>"_s + QString::fromLatin1(c.result) + u"</R>"_s);
        service.enqueueBody(body);
        EXPECT_EQ(shell.RegisterPendingServers(u"NWN1"_s, u"1.2.3.4:5121"_s), c.one);
        // A queued reply serves one request, so the second call needs the body queued again.
        service.enqueueBody(body);
        EXPECT_EQ(shell.RegisterPendingServers(u"NWN1"_s, QStringList{u"1.2.3.4:5121"_s}), c.list);
    }

    // Not XML, an empty body included: the reader's error reaches the caller.
    service.enqueueBody("oops");
    // Here an unreadable answer throws, whereas the listing calls return false and set
    // lastFailure. Callers of the count, product and registration calls have to catch it.
    EXPECT_THROW(shell.GetOnlineUserCount(u"NWN1"_s), RuntimeException);
    service.enqueueBody(QByteArray());
    EXPECT_THROW(shell.RegisterPendingServers(u"NWN1"_s, u"1.2.3.4:5121"_s), RuntimeException);
}

TEST_F(CorvaneShellTest, RegistrationThroughTheService)
{
    CorvaneShell shell;
    // Puts one record and one queue entry in place so that the checks after the registration can
    // tell what it touches: the queue is dropped, while the rows and the last-added key stay.
    shell.LoadGameListingXML(listing(entry(u"1.1.1.1:1"_s, u"Kept"_s)), false);
    shell.GamespyUpdateRequest(u"5.5.5.5"_s, u"5"_s);

    EXPECT_TRUE(shell.RegisterPendingServers(u"NWN2"_s, u"10.1.1.1:5121"_s));
    EXPECT_TRUE(shell.requeryQueue().isEmpty());
    EXPECT_EQ(shell.lastAddedIPandPort(), u"1.1.1.1:1"_s);
    EXPECT_EQ(shell.totalRows(), 1);
    EXPECT_FALSE(shell.RegisterPendingServers(u"NWN2"_s, u"not an address"_s));
    EXPECT_TRUE(shell.RegisterPendingServers(u"NWN2"_s, QStringList{u"10.1.1.2:5121"_s}));
    // Two taken make the list form fail: it wants exactly one.
    EXPECT_FALSE(shell.RegisterPendingServers(u"NWN2"_s, QStringList{u"10.1.1.3:1"_s, u"10.1.1.4:2"_s}));

    // More than 50 in one request: the service takes none.
    QStringList many;
    // 51 addresses are one more than the service accepts in a request.
    for (int i = 1; i <= 51; ++i)
        many.append(u"10.2.0.%1:5121"_s.arg(i));
    EXPECT_FALSE(shell.RegisterPendingServers(u"NWN2"_s, many));
    EXPECT_FALSE(shell.LookupServerByAddress(u"NWN2"_s, u"10.2.0.1:5121"_s));

    const qsizetype before = service.requests().size();
    EXPECT_FALSE(shell.RegisterPendingServers(u"NWN2"_s, QStringList()));
    // An empty list returns false without any exchange, which the unchanged request count proves.
    EXPECT_EQ(service.requests().size(), before);

    EXPECT_TRUE(shell.LookupServerByAddress(u"NWN2"_s, u"10.1.1.1:5121"_s));
}

TEST_F(CorvaneShellTest, FailedExchangesAndFaults)
{
    App::kestinPreferences().NetworkGlobalTimeout(1);
    CorvaneShell shell;
    shell.LoadGameListingXML(listing(entry(u"1.1.1.1:1"_s, u"Old"_s)), false);
    shell.GamespyUpdateRequest(u"5.5.5.5"_s, u"5"_s);

    service.enqueue(LocalHttpServer::Response().dropped());
    EXPECT_FALSE(shell.GetGameList(u"NWN1"_s, QString()));
    // The old row is gone although the request failed: GetGameList clears the listing and the
    // queue before it knows the outcome.
    EXPECT_EQ(shell.totalRows(), 0);
    EXPECT_TRUE(shell.requeryQueue().isEmpty());
    EXPECT_FALSE(shell.GetServerInfoLastAdded().has_value());

    // A stalled server: the time-out ends the wait with an empty body.
    service.enqueue(LocalHttpServer::Response().heldOpen(3000).withRaw("HTTP/1.1 200 OK\r\n"));
    // The connection is held open longer than the time-out of 1 set above. If it closed earlier,
    // the close would end the wait and the time-out would go untested.
    EXPECT_FALSE(shell.LookupServerByGameType(u"NWN1"_s, 0));
    EXPECT_EQ(shell.totalRows(), 0);

    // A SOAP fault is no listing: the lookup stores nothing and says why.
    const QByteArray faultBody =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>a:Bad"
        "</faultcode><faultstring>no</faultstring></s:Fault></s:Body></s:Envelope>";
    service.enqueue(LocalHttpServer::Response().withStatus(500, "Internal Server Error").withBody(faultBody));
    EXPECT_FALSE(shell.LookupServerByModule(u"NWN1"_s, u"x"_s));
    EXPECT_EQ(shell.lastFailure(), u"the master server answered with status 500 (no)"_s);
    EXPECT_EQ(shell.totalRows(), 0);
    service.enqueue(LocalHttpServer::Response().withStatus(500, "Internal Server Error").withBody(faultBody));
    // A fault is readable XML, so the count falls back to 0 and the registration to false without
    // throwing. Only an answer that cannot be read raises the exception.
    EXPECT_EQ(shell.GetOnlineUserCount(u"NWN1"_s), 0);
    service.enqueue(LocalHttpServer::Response().withStatus(500, "Internal Server Error").withBody(faultBody));
    EXPECT_FALSE(shell.RegisterPendingServers(u"NWN1"_s, u"1.2.3.4:5"_s));
}

// An answer that failed or is no server list says why, as the vault's
// listing does; an honest empty list says nothing and is no failure. A
// lookup that keeps its listing keeps it through a failed answer.
TEST_F(CorvaneShellTest, AListingThatIsNoServerListSaysWhy)
{
    const QByteArray fault =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
        "<faultcode xmlns:a=\"http://schemas.microsoft.com/ws/2005/05/addressing/none\">a:InternalServiceFault"
        "</faultcode><faultstring xml:lang=\"en-US\">The server was unable to process the request due to an "
        "internal error.</faultstring></s:Fault></s:Body></s:Envelope>";
    // SOAP 1.2 carries its explanation in Reason/Text instead of faultstring, so the reason has to
    // be looked up in two places.
    const QByteArray fault12 =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><s:Fault><s:Code><s:Value>"
        "s:Receiver</s:Value></s:Code><s:Reason><s:Text xml:lang=\"en\">Database offline</s:Text></s:Reason>"
        "</s:Fault></s:Body></s:Envelope>";
    // The paragraph is left open, so this page is not well-formed XML. Its title must still be
    // found and its entity decoded for the reason text.
    const QByteArray maintenance =
        "<!DOCTYPE html><html><head><title>Down for maintenance &amp; upgrades</title></head><body><p>Back soon"
        "</body></html>";
    const QByteArray portal = "<html><head><title>Sign in to the hotel network</title></head><body>Log in</body></html>";
    const QByteArray xhtml = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Hi</title></head></html>";
    using Response = LocalHttpServer::Response;
    const QString notAList = u"the master server answered with something that is not a server list"_s;
    struct Case {
        const char* name;
        Response answer;
        QString failure;
    };
    // An error status decides first: the reason names the status, followed in brackets by the
    // fault's text or the page's title when there is one. With status 200 the body decides: a
    // fault quotes its text, nothing but blanks is an empty answer, and anything whose first
    // elements are not envelope, body and the listing's response is no server list.
    const Case cases[] = {
        {"a fault with status 500", Response().withStatus(500, "Internal Server Error").withBody(fault),
         u"the master server answered with status 500 (The server was unable to process the request due to an "
         "internal error.)"_s},
        {"a SOAP 1.2 fault with status 500", Response().withStatus(500, "Internal Server Error").withBody(fault12),
         u"the master server answered with status 500 (Database offline)"_s},
        {"a maintenance page with 503", Response().withStatus(503, "Service Unavailable").withBody(maintenance),
         u"the master server answered with status 503 (Down for maintenance & upgrades)"_s},
        {"404 without a body", Response().withStatus(404, "Not Found"),
         u"the master server answered with status 404"_s},
        {"a portal's page with 200", Response().withBody(portal), notAList},
        {"a well-formed page with 200", Response().withBody(xhtml), notAList},
        {"plain text with 200", Response().withBody("Service busy"), notAList},
        {"an empty 200", Response(), u"the master server's answer was empty"_s},
        {"blanks with 200", Response().withBody("  \r\n"), u"the master server's answer was empty"_s},
        {"a fault after a SOAP header, with status 500",
         Response().withStatus(500, "Internal Server Error")
             .withBody("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header><a:Action "
                       "xmlns:a=\"urn:a\">urn:fault</a:Action></s:Header><s:Body><s:Fault><faultcode>s:Server"
                       "</faultcode><faultstring>Busy</faultstring></s:Fault></s:Body></s:Envelope>"),
         u"the master server answered with status 500 (Busy)"_s},
        {"a fault with 200", Response().withBody(fault),
         u"the master server answered with a fault (The server was unable to process the request due to an "
         "internal error.)"_s},
        // A server list is told by the names of its first elements: the
        // envelope, its body and the operation's response; markers in text
        // and envelopes of anything else are no server list.
        {"a page quoting a server's marker with 200",
         Response().withBody("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Help</title></head><body>"
                             "<pre>&lt;a:NWGameServer&gt;</pre><!-- <a:NWGameServer> --><p><![CDATA[<a:NWGameServer>]]>"
                             "</p></body></html>"),
         notAList},
        {"markers without an envelope", Response().withBody("<a:NWGameServer><a:ServerAddress>3.3.3.3:3</a:ServerAddress>"),
         notAList},
        {"an envelope of a paragraph", Response().withBody("<Envelope><p>hello</p></Envelope>"), notAList},
        {"an envelope whose body holds another element before a fault",
         Response().withBody("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><x/><s:Fault>"
                             "<faultcode>s:Server</faultcode><faultstring>Busy</faultstring></s:Fault></s:Body>"
                             "</s:Envelope>"),
         notAList},
        {"an envelope with an empty body",
         Response().withBody("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>"),
         notAList},
        {"another operation's response",
         Response().withBody("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                             "<GetOnlineUserCountResponse xmlns=\"n\"><GetOnlineUserCountResult>3"
                             "</GetOnlineUserCountResult></GetOnlineUserCountResponse></s:Body></s:Envelope>"),
         notAList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneShell shell;
        service.enqueue(c.answer);
        EXPECT_FALSE(shell.GetGameList(u"NWN2"_s, QString()));
        // True for the error pages as well: the question is whether an HTTP answer came back, not
        // whether it was usable.
        EXPECT_TRUE(shell.lastRequestReachedServer());
        // Compared as std::string, which gtest prints as readable text when the two differ.
        EXPECT_EQ(shell.lastFailure().toStdString(), c.failure.toStdString());
        EXPECT_EQ(shell.totalRows(), 0);

        // A lookup keeps what its object held.
        shell.LoadGameListingXML(listing(entry(u"1.1.1.1:1"_s, u"Kept"_s)), false);
        service.enqueue(c.answer);
        EXPECT_FALSE(shell.LookupServerByName(u"NWN2"_s, u"x"_s));
        EXPECT_EQ(shell.lastFailure().toStdString(), c.failure.toStdString());
        ASSERT_EQ(shell.totalRows(), 1);
        EXPECT_EQ(shell.GetServerInfo(0)->value(u"ServerName"_s), u"Kept"_s);
    }

    // An answer cut short before it shows what it is keeps the cut as its reason.
    {
        CorvaneShell shell;
        // Six bytes arrive where 500 were announced. Just the start of the reason is compared,
        // since what follows the colon depends on how the transport words the break.
        service.enqueue(Response().withRaw("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<s:Env"));
        EXPECT_FALSE(shell.GetGameList(u"NWN2"_s, QString()));
        EXPECT_TRUE(shell.lastFailure().startsWith(u"the answer was cut short: "_s)) << shell.lastFailure().toStdString();
    }

    // Answers that are server lists, however few servers they name, are no failure.
    const struct {
        const char* name;
        QByteArray body;
        bool result;
        qint32 servers;
    } lists[] = {
        {"an empty list", listing(QString()).toUtf8(), false, 0},
        {"a response without its result",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
         "<GetOnlineServerListResponse xmlns=\"n\"/></s:Body></s:Envelope>",
         true, 0},
        {"one server", listing(entry(u"2.2.2.2:2"_s, u"Two"_s)).toUtf8(), true, 1},
        {"one server after a byte-order mark", "\xEF\xBB\xBF" + listing(entry(u"2.2.2.2:2"_s, u"Two"_s)).toUtf8(),
         true, 1},
        {"a damaged list read by its markers",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><GetOnlineServerListResponse "
         "xmlns=\"n\"><GetOnlineServerListResult xmlns:a=\"d\"><a:NWGameServer><a:ServerAddress>3.3.3.3:3"
         "</a:ServerAddress>&bad;",
         true, 1},
        // Blank lines before the XML declaration are no part of the answer.
        {"an empty list after a blank line", "\r\n<?xml version=\"1.0\" encoding=\"utf-8\"?>" + listing(QString()).toUtf8(),
         false, 0},
        {"one server after a mark and blank lines",
         "\xEF\xBB\xBF\r\n \n<?xml version=\"1.0\"?>" + listing(entry(u"2.2.2.2:2"_s, u"Two"_s)).toUtf8(), true, 1},
    };
    // Through the service an answer must first show that it is a server list; after that it may be
    // damaged. The "&bad;" case has its envelope and response, then breaks off at an undefined
    // entity and is cut at its marker. In the cases above, the same marker without an envelope was
    // refused.
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        CorvaneShell shell;
        service.enqueueBody(l.body);
        EXPECT_EQ(shell.GetGameList(u"NWN2"_s, QString()), l.result);
        // The return value alone cannot separate an empty list from a failure: both give false
        // here. An empty lastFailure is what marks the honest empty list.
        EXPECT_EQ(shell.lastFailure().toStdString(), std::string());
        EXPECT_EQ(shell.totalRows(), l.servers);
    }
}

TEST_F(CorvaneShellTest, DeeplyNestedListingsAreReadTheCutWay)
{
    const auto nested = [](int depth, const QString& inside) {
        return u"<a>"_s.repeated(depth) + inside + u"</a>"_s.repeated(depth);
    };
    struct Case {
        const char* name;
        int depth;
        QString inside;
        bool listed;
    };
    // Half a million levels must neither exhaust the stack nor hide the server inside them.
    // Without a marker inside there is nothing to cut, so the first case lists nothing.
    const Case cases[] = {
        {"500,000 levels, nothing inside", 500000, QString(), false},
        {"500,000 levels around a server", 500000, entry(u"1.2.3.4:5121"_s, u"Deep"_s), true},
        {"40 levels around a server", 40, entry(u"1.2.3.4:5121"_s, u"Deep"_s), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString answer = nested(c.depth, c.inside);
        CorvaneShell direct;
        EXPECT_EQ(direct.LoadGameListingXML(answer, true), c.listed);
        // Through the service the nesting sits inside the operation's response.
        service.enqueueBody(listing(answer).toUtf8());
        // This path needs the wrapper of listing(), because GetGameList refuses text that does not
        // begin with the listing's envelope. The direct call above takes the bare nesting.
        CorvaneShell shell;
        EXPECT_EQ(shell.GetGameList(u"NWN1"_s, QString()), c.listed);
        EXPECT_EQ(shell.totalRows(), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(shell.GetServerInfo(0)->value(u"ServerName"_s), u"Deep"_s);
        }
    }
}

TEST_F(CorvaneShellTest, ListingReaderBoundsWhatItBuilds)
{
    const QString address = u"<a:ServerAddress>1.2.3.4:5121</a:ServerAddress>"_s;
    QString distinctNames;
    for (int i = 0; i < 100000; ++i)
        distinctNames += u"<a:f%1>v</a:f%1>"_s.arg(i);
    QString servers;
    for (int i = 0; i < 20001; ++i)
        servers += u"<a:NWGameServer><a:ServerAddress>10.%1.%2.%3:5121</a:ServerAddress></a:NWGameServer>"_s
                       .arg(i / 65536)
                       .arg((i / 256) % 256)
                       .arg(i % 256);
    // Four MB stand for the 47 MB a listing may bring under its byte limit.
    const QString lessThans = u"&lt;"_s.repeated(4 * 1024 * 1024 / 4);
    struct Case {
        const char* name;
        QString answer;
        qsizetype rows;
        qsizetype descriptionLength;  ///< of the first server's ServerDescription, -1 for none
    };
    // Texts are cut at 65,536 characters, but what remains depends on the way of reading. As XML
    // the entities are decoded before the cut, leaving 65,536 signs. When the text is cut at its
    // markers, the 65,536 raw characters are taken first, and at four characters per "&lt;" they
    // decode to 16,384.
    const Case cases[] = {
        // Each name new: read in one pass, and only the first 64 fields of a server are taken.
        {"100,000 distinct names", listing(u"<a:NWGameServer>"_s + address + distinctNames + u"</a:NWGameServer>"_s),
         1, -1},
        {"megabytes of entities in one description",
         listing(u"<a:NWGameServer>"_s + address + u"<a:ServerDescription>"_s + lessThans +
                 u"</a:ServerDescription></a:NWGameServer>"_s),
         1, 65536},
        // The cut is made before the entities are decoded.
        {"the same, read the cut way",
         u"<a:NWGameServer>"_s + address + u"<a:ServerDescription>"_s + lessThans + u"</a:ServerDescription>"_s, 1,
         65536 / 4},
        {"a million empty elements in one server",
         listing(u"<a:NWGameServer>"_s + address + u"<a:x/>"_s.repeated(1000000) + u"</a:NWGameServer>"_s), 1, -1},
        {"20,001 servers", listing(servers), 20000, -1},
        {"20,001 servers, read the cut way", servers, 20000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneShell shell;
        EXPECT_TRUE(shell.LoadGameListingXML(c.answer, false));
        // Applies to the case with distinct names. The address is field 1 and f0 is field 2, so
        // f62 is field 64 and f63 the first one left out. Fields the shell derives itself, such as
        // IP, do not use up this allowance.
        if (c.answer.contains(u"<a:f62>"_s)) {
            EXPECT_EQ(shell.GetServerInfo(0)->value(u"f62"_s), u"v"_s);  // the 64th field
        }
        ASSERT_EQ(shell.totalRows(), c.rows);
        const ServerRecord first = *shell.GetServerInfo(0);
        EXPECT_EQ(first.value(u"ServerAddress"_s), c.rows == 1 ? u"1.2.3.4:5121"_s : u"10.0.0.0:5121"_s);
        EXPECT_FALSE(first.contains(u"f63"_s));  // the 65th field
        if (c.descriptionLength >= 0) {
            const QString description = first.value(u"ServerDescription"_s);
            EXPECT_EQ(description.size(), c.descriptionLength);
            // Compares with a run of "<" of the same length, so an entity cut in half or left
            // undecoded would show.
            EXPECT_TRUE(description == QString(description.size(), u'<'));
        }
    }
}

namespace {
// A listing of 20,000 servers past the listing's 48 MiB cap: the answer as
// the service writes it, with each server's descriptions (or its name) this long.
QByteArray largeListing(qsizetype descriptionLength, qsizetype nameLength, int count = 20000)
{
    const QString description(descriptionLength, u'd');
    const QString name(nameLength, u'n');
    QList<GameServer> servers;
    servers.reserve(count);
    for (int i = 0; i < count; ++i) {
        GameServer server = MasterServerStandIn::server(
            u"10.%1.%2.%3:5121"_s.arg(i / 65536).arg((i / 256) % 256).arg(i % 256), u"NWN1"_s,
            u"S%1 "_s.arg(i) + name, u"Mod"_s);
        // The text is stored twice per server, so 20,000 servers carry 40,000 descriptions; the
        // arithmetic of the cap test relies on this. The letter takes one byte in UTF-8, which
        // makes characters and bytes interchangeable there.
        server.set(u"ServerDescription"_s, description).set(u"ModuleDescription"_s, description);
        servers.append(server);
    }
    // Builds the bytes without adding the servers to the service, so a test can measure the answer
    // before it queues it.
    return MasterServerStandIn::listingAnswer(u"http://x/NWNMasterServerAPI"_s, u"GetOnlineServerList"_s, servers);
}
} // namespace

// Past the cap only by its descriptions, a listing keeps every server with
// each description cut to the longest length that fits the cap; past it by
// anything else, or past the wire's bound, it is refused with its reason.
TEST_F(CorvaneShellTest, AListingPastItsCapKeepsEveryServerOrSaysWhyNot)
{
    constexpr qint64 kCap = 48 * 1024 * 1024;
    // Tens of MB take the stand-in a while to start sending on a busy machine; silence is not the point here.
    App::kestinPreferences().NetworkGlobalTimeout(30);
    {
        SCOPED_TRACE("long descriptions");
        const QByteArray answer = largeListing(1000, 0);
        // Both sizes are preconditions. Below the cap no description would be cut, and above twice
        // the cap the answer would be refused for its size on the wire, so either way the cutting
        // would go untested.
        ASSERT_GT(answer.size(), kCap);
        ASSERT_LT(answer.size(), 2 * kCap);
        service.enqueueBody(answer);
        CorvaneShell shell;
        EXPECT_TRUE(shell.GetGameList(u"NWN1"_s, QString()));
        EXPECT_EQ(shell.lastFailure().toStdString(), std::string());
        ASSERT_EQ(shell.totalRows(), 20000);
        const ServerRecord last = *shell.GetServerInfo(19999);
        EXPECT_EQ(last.value(u"ServerName"_s), u"S19999 "_s);
        // Taken from the last server and then compared with its other description and with the
        // first server's: one length applies to the whole listing.
        const qsizetype kept = last.value(u"ServerDescription"_s).size();
        EXPECT_EQ(last.value(u"ModuleDescription"_s).size(), kept);
        EXPECT_EQ(shell.GetServerInfo(0)->value(u"ServerDescription"_s), QString(kept, u'd'));
        // The longest cut that keeps the 40,000 descriptions within the cap.
        EXPECT_LE(answer.size() - 40000 * (1000 - kept), kCap);
        // With one byte per character, keeping `kept` of 1000 saves 40,000 * (1000 - kept) bytes.
        // An answer of 60,000,000 bytes is 9,668,352 over the cap of 50,331,648, so 242 characters
        // must go from each description and 758 stay; with 759 it would be 50,360,000 and too
        // large.
        EXPECT_GT(answer.size() - 40000 * (1000 - (kept + 1)), kCap);
    }
    {
        SCOPED_TRACE("long names");
        // The names alone make 40,000,000 bytes and the descriptions are empty, so cutting
        // descriptions cannot bring this answer under the cap.
        const QByteArray answer = largeListing(0, 2000);
        ASSERT_GT(answer.size(), kCap);
        service.enqueueBody(answer);
        CorvaneShell shell;
        EXPECT_FALSE(shell.GetGameList(u"NWN1"_s, QString()));
        EXPECT_EQ(shell.totalRows(), 0);
        EXPECT_EQ(shell.lastFailure(), u"the server list is larger than 48 MiB, even with its descriptions cut"_s);
    }
    {
        SCOPED_TRACE("past the wire's bound, scaled");
        // Time stays unscaled at 1.0. The bound shrinks to 393,216 bytes, and the 200 servers
        // below pass it with their 400,000 bytes of descriptions alone. The reason text still
        // names the unscaled 96 MiB.
        const HTTPSocket::ScaledBounds smaller(1.0, 1.0 / 256);  // 96 MiB stands for 384 KiB
        service.enqueueBody(largeListing(1000, 0, 200));
        CorvaneShell shell;
        EXPECT_FALSE(shell.GetGameList(u"NWN1"_s, QString()));
        EXPECT_EQ(shell.totalRows(), 0);
        EXPECT_EQ(shell.lastFailure(), u"the server list is larger than 96 MiB"_s);
    }
    // The next listing starts without the reason.
    service.addServer(MasterServerStandIn::server(u"10.0.0.1:5121"_s, u"NWN1"_s, u"Alpha"_s, u"Mod A"_s));
    CorvaneShell shell;
    EXPECT_TRUE(shell.GetGameList(u"NWN1"_s, QString()));
    EXPECT_EQ(shell.lastFailure(), QString());
}

// A listing kept above the rate floor is never cut for its total time: 1 MiB
// sent at a steady 4 KiB/s takes some 256 s, past any fixed deadline of a few
// minutes, and comes whole. Time runs scaled 1/120.
TEST_F(CorvaneShellTest, AListingAboveTheRateFloorIsNeverCutForItsTime)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 120);
    App::kestinPreferences().NetworkGlobalTimeout(30);
    constexpr int kServers = 700;
    const QByteArray answer = largeListing(500, 0, kServers);
    constexpr qsizetype kBytesPerSecond = 4 * 1024;
    // Makes sure that the transfer is long enough to prove something: more than 240 s at 4 KiB/s,
    // or over two seconds of real time at 1/120.
    ASSERT_GT(answer.size() / kBytesPerSecond, 240) << answer.size();
    // 8 KiB every 17 ms: 4 KiB/s scaled.
    service.enqueue(LocalHttpServer::Response()
                        .withHeader("Content-Type", "text/xml; charset=utf-8")
                        .withBody(answer)
                        .paced(2 * kBytesPerSecond, 17));
    CorvaneShell shell;
    EXPECT_TRUE(shell.GetGameList(u"NWN1"_s, QString()));
    EXPECT_EQ(shell.lastFailure(), QString());
    ASSERT_EQ(shell.totalRows(), kServers);
    // The full 500 characters of the last server show that the listing arrived to its end and that
    // no description was shortened.
    EXPECT_EQ(shell.GetServerInfo(kServers - 1)->value(u"ServerDescription"_s), QString(500, u'd'));
}

TEST_F(CorvaneShellTest, HostileScalarAnswersAreRefused)
{
    const QString ns = service.ns();
    // The prolog goes in front of the envelope, where XML allows a document type with entity
    // declarations.
    const auto answer = [&](const QString& prolog, const QString& result) {
        return (prolog + u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                         "<GetOnlineUserCountResponse xmlns=\""_s +
                ns + u"\">"_s + result + u"</GetOnlineUserCountResponse></s:Body></s:Envelope>"_s)
            .toUtf8();
    };
    // The 7 sits at the innermost level. A reader that collected the text through all levels would
    // return 7, so the expected refusal cannot be mistaken for a count.
    const auto nested = [](int depth) { return u"<a>"_s.repeated(depth) + u"7"_s + u"</a>"_s.repeated(depth); };
    // Each entity repeats the one before it ten times. From the two letters of l0, nine steps make
    // l9 stand for 2,000,000,000 characters, built from a few hundred bytes of declarations.
    QString laughs = u"<!DOCTYPE s:Envelope [<!ENTITY l0 \"ha\">"_s;
    for (int i = 1; i <= 9; ++i)
        laughs += u"<!ENTITY l%1 \"%2\">"_s.arg(i).arg(u"&l%1;"_s.arg(i - 1).repeated(10));
    laughs += u"]>"_s;
    const QString countFile = root() + u"count.txt"_s;
    writeFile(u"count.txt"_s, "42");
    // The file holds 42, so a reader that followed the entity would report 42 players. The
    // expected 0 shows that its content does not reach the result.
    const QString external = u"<!DOCTYPE s:Envelope [<!ENTITY e SYSTEM \"file://"_s + countFile + u"\">]>"_s;

    struct Case {
        const char* name;
        QByteArray body;
        bool refused;  ///< the reader's error reaches the caller; otherwise the count is 0
    };
    const Case cases[] = {
        {"30,000 levels inside the result", answer(QString(), u"<R>"_s + nested(30000) + u"</R>"_s), true},
        {"200,000 levels, past the size of a count", answer(QString(), u"<R>"_s + nested(200000) + u"</R>"_s), true},
        {"billion laughs", answer(laughs, u"<R>&l9;</R>"_s), true},
        {"external entity", answer(external, u"<R>&e;</R>"_s), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneShell shell;
        service.enqueueBody(c.body);
        if (c.refused)
            EXPECT_THROW(shell.GetOnlineUserCount(u"NWN1"_s), RuntimeException);
        else
            EXPECT_EQ(shell.GetOnlineUserCount(u"NWN1"_s), 0);
    }
    // The other scalar answers read the same way.
    const QByteArray deep = answer(QString(), u"<R>"_s + nested(30000) + u"</R>"_s);
    // One shell serves all three calls: after a refusal it still sends the next request and judges
    // that answer by itself.
    CorvaneShell shell;
    service.enqueueBody(deep);
    EXPECT_THROW(shell.GetSupportedProductList(), RuntimeException);
    service.enqueueBody(deep);
    EXPECT_THROW(shell.RegisterPendingServers(u"NWN1"_s, u"1.2.3.4:5121"_s), RuntimeException);
    service.enqueueBody(deep);
    EXPECT_THROW(shell.RegisterPendingServers(u"NWN1"_s, QStringList{u"1.2.3.4:5121"_s}), RuntimeException);
}

TEST_F(CorvaneShellTest, ServiceRefusesAWrongAction)
{
    EXPECT_EQ(CorvaneShell::serviceBase(), service.ns());
    // Goes around the shell to send an action that the shell does not write: its usual form, but
    // with quotation marks around it. Address and envelope are the usual ones, so the action is
    // what gets refused.
    KestinHTTP http;
    http.Timeout = 2;
    http.SubmitSoapRequest(service.ns() + u"/NWNMasterServerAPI.svc/ASMX"_s,
                           CorvaneShell::buildEnvelope(u"GetOnlineUserCount"_s, CorvaneShell::child(u"Product"_s, u"NWN1"_s)),
                           u"\""_s + service.ns() + u"/INWNMasterServerAPI/GetOnlineUserCount\""_s);
    EXPECT_EQ(http.GetResultCode(), 500);
    // The body stays available after status 500, and the shell depends on that when it quotes a
    // fault's text in lastFailure.
    EXPECT_TRUE(http.pageResultBytes().contains("<s:Fault>"));
}

// Uses no fixture, since these are static text functions that need neither the service nor the
// preferences.
TEST(CorvaneShellText, ProductsBuildsAndNumbers)
{
    EXPECT_EQ(CorvaneShellText::productForService(u"nwn"_s), u"NWN1"_s);
    EXPECT_EQ(CorvaneShellText::productForService(u"NWN2"_s), u"NWN2"_s);
    // "nwn2" is passed on unchanged, unlike "nwn". The service compares products with their case,
    // so such a request finds no NWN2 server.
    EXPECT_EQ(CorvaneShellText::productForService(u"nwn2"_s), u"nwn2"_s);
    // Known builds do not form one range: 8100 lies between 8099 and 8109, which both belong to
    // NWN1, and still has no product. An unknown or empty build gives an empty string.
    const std::pair<const char*, const char*> builds[] = {{"8099", "NWN1"}, {"8109", "NWN1"}, {"1765", "NWN2"},
                                                          {"1763", "NWN2"}, {"1588", "NWN2"}, {"1116", "NWN2"},
                                                          {"8100", ""},     {"", ""}};
    for (const auto& [build, product] : builds)
        EXPECT_EQ(CorvaneShellText::gameProductForBuild(QString::fromLatin1(build)), QString::fromLatin1(product));
    // Leading blanks are skipped, then a sign and digits are read up to the first other character:
    // " 7x" gives 7 and "2.9" gives 2. Text without a leading number gives 0, so a registration
    // answered with "true" counts as not taken.
    const std::pair<const char*, qint64> numbers[] = {{"42", 42}, {" 7x", 7}, {"-3", -3}, {"true", 0}, {"", 0},
                                                      {"2.9", 2}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(CorvaneShellText::leadingNumber(QString::fromLatin1(text)), value) << text;
}

} // namespace wg
