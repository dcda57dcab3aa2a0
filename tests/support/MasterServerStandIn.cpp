/*
 * Answers SOAP calls over HTTP on the loopback address from a list of game servers kept in memory,
 * and points the program's master server address at itself while it lives. A request reaches the
 * handler set in the constructor, on the HTTP server's thread. A queued scripted answer goes out
 * first, before the request is even looked at; otherwise the body is parsed, checked against the
 * SOAPAction header and answered from the server list as XML. Tests change the list, the script
 * and the service namespace from their own thread, so the handler holds the mutex in the shared
 * State while it works.
 */
#include "support/MasterServerStandIn.h"

#include "platform/ServiceAddresses.h"

#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <deque>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {
// Namespace names are compared character by character by XML readers and nothing is fetched from
// them, so a changed scheme or an added slash would make a different namespace.
const QString kDataContractNs = u"http://schemas.datacontract.org/2004/07/NWN"_s;
const QString kInstanceNs = u"http://www.w3.org/2001/XMLSchema-instance"_s;
const QString kArraysNs = u"http://schemas.microsoft.com/2003/10/Serialization/Arrays"_s;

// Quotes are put back because the result is used only as element text, where they need no
// escaping. Literal text is not damaged: an input of &quot; first becomes &amp;quot;, which the
// replacement no longer matches.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().replace(u"&quot;"_s, u"\""_s).toUtf8(); }

QByteArray envelope(const QByteArray& inner)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + inner +
           "</s:Body></s:Envelope>";
}

// The attributes are glued straight onto the element name, so a non-empty value must start with a
// space. The content goes in as it is, so callers escape text beforehand.
QByteArray resultWrapper(const QString& ns, const QString& operation, const QByteArray& resultAttributes,
                         const QByteArray& content)
{
    const QByteArray op = operation.toUtf8();
    return envelope("<" + op + "Response xmlns=\"" + ns.toUtf8() + "\"><" + op + "Result" + resultAttributes + ">" +
                    content + "</" + op + "Result></" + op + "Response>");
}

// SOAP 1.1 over HTTP sends faults with status 500. The fault code is the same for all callers;
// only the message tells the cases apart.
LocalHttpServer::Response fault(const QString& message)
{
    const QByteArray body = envelope(
        "<s:Fault><faultcode xmlns:a=\"http://schemas.microsoft.com/ws/2005/05/addressing/none\">a:ActionNotSupported"
        "</faultcode><faultstring xml:lang=\"en-US\">" +
        escaped(message) + "</faultstring></s:Fault>");
    return LocalHttpServer::Response()
        .withStatus(500, "Internal Server Error")
        .withHeader("Content-Type", "text/xml; charset=utf-8")
        .withBody(body);
}

// The request's operation and its children's texts (arr:string items joined
// under "ServerAddresses" as a list).
struct ParsedRequest {
    QString operation;
    // A repeated element overwrites the earlier one, so the last value counts.
    QMap<QString, QString> values;
    QStringList addresses;
    bool wellFormed = false;
};

// Walks the body once while counting element depth. With Envelope at depth 1 and Body at 2, the
// operation is at 3 and its parameters at 4; the items inside ServerAddresses are at 5.
ParsedRequest parse(const QByteArray& body)
{
    ParsedRequest out;
    QXmlStreamReader xml(body);
    int depth = 0;
    int operationDepth = -1;
    QString current;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The SOAP elements still count towards the depth but are never taken for the
            // operation. The test is on the namespace, so the client may use whatever prefix it
            // likes.
            if (xml.namespaceUri() == u"http://schemas.xmlsoap.org/soap/envelope/"_s)
                continue;
            // The first element outside the SOAP namespace names the operation, and its depth is
            // the base for finding the parameters.
            if (operationDepth < 0) {
                operationDepth = depth;
                out.operation = xml.name().toString();
            } else if (xml.name() == u"string"_s) {
                out.addresses.append(xml.readElementText());
                // readElementText has already consumed the end tag, so the EndElement branch won't
                // see it and the depth is lowered here. Without this, later siblings would seem
                // one level too deep and be missed.
                --depth;
            } else if (depth == operationDepth + 1 && xml.name() != u"ServerAddresses"_s) {
                // A parameter with child elements makes readElementText raise an error, which ends
                // the loop and leaves wellFormed false. ServerAddresses is kept out of this branch
                // for that reason.
                out.values.insert(xml.name().toString(), xml.readElementText());
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    out.wellFormed = !xml.hasError();
    return out;
}

bool wellFormedAddress(const QString& entry)
{
    static const QRegularExpression form(u"^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3}):(\\d{1,5})$"_s);
    const QRegularExpressionMatch m = form.match(entry);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    const int port = m.captured(5).toInt();
    return port >= 1 && port <= 65535;
}
} // namespace

struct MasterServerStandIn::State {
    QMutex mutex;
    QList<GameServer> servers;
    std::deque<LocalHttpServer::Response> script;
    QString ns;
};

MasterServerStandIn::MasterServerStandIn() : m_state(std::make_shared<State>())
{
    // The port is known only once the HTTP server listens, so the namespace and the override are
    // built from it at run time.
    m_state->ns = u"http://127.0.0.1:%1/NWNMasterServerAPI"_s.arg(m_http.port());
    ServiceAddresses::setOverride(ServiceAddress::MasterServer, u"127.0.0.1:%1"_s.arg(m_http.port()));
    std::shared_ptr<State> state = m_state;
    m_http.setHandler([state](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
        // Held until the answer is built. QMutex is not recursive by default, so nothing called
        // from here may lock it again; the XML helpers and server() take no lock.
        const QMutexLocker lock(&state->mutex);
        // One entry is used up per request, whatever its path, method or body, so a test can
        // script a failure for a request that would otherwise be valid.
        if (!state->script.empty()) {
            LocalHttpServer::Response next = state->script.front();
            state->script.pop_front();
            return next;
        }
        const QString ns = state->ns;
        if (request.method != "POST" || request.target != "/NWNMasterServerAPI/NWNMasterServerAPI.svc/ASMX")
            return fault(u"The requested endpoint does not exist."_s);
        const QString action = QString::fromUtf8(request.header("SOAPAction"));
        const QString prefix = ns + u"/INWNMasterServerAPI/"_s;
        const ParsedRequest parsed = parse(request.body);
        if (!parsed.wellFormed)
            return fault(u"The request is not well-formed."_s);
        // The header must be the namespace, the interface name and the operation, without
        // surrounding quotes. For GetOnlineServerList, what follows the prefix must be exactly
        // that name, the same as the body's first element.
        if (!action.startsWith(prefix) || action.mid(prefix.size()) != parsed.operation)
            return fault(u"The message with Action '%1' cannot be processed at the receiver."_s.arg(action));

        const QString op = parsed.operation;
        const QString product = parsed.values.value(u"Product"_s);
        // Filters by the online flag, not by the "Online" text field, and by an exact product
        // match. A request without a product matches just the servers whose product is empty too.
        auto listed = [&](const std::function<bool(const GameServer&)>& match) {
            QList<GameServer> out;
            for (const GameServer& s : std::as_const(state->servers))
                if (s.online && s.fields.value(u"Product"_s) == product && match(s))
                    out.append(s);
            return out;
        };
        auto ok = [](const QByteArray& body) {
            return LocalHttpServer::Response().withHeader("Content-Type", "text/xml; charset=utf-8").withBody(body);
        };
        if (op == u"GetOnlineServerList"_s)
            return ok(listingAnswer(ns, op, listed([](const GameServer&) { return true; })));
        if (op == u"LookupServerByGameType"_s) {
            const QString type = parsed.values.value(u"GameType"_s);
            return ok(listingAnswer(ns, op, listed([&](const GameServer& s) { return s.fields.value(u"GameType"_s) == type; })));
        }
        // Filters as the plain game type lookup does; the answer's element names differ because
        // they are built from op.
        if (op == u"LookupServerByGameTypeClientExtension"_s) {
            const QString type = parsed.values.value(u"GameType"_s);
            return ok(listingAnswer(ns, op, listed([&](const GameServer& s) { return s.fields.value(u"GameType"_s) == type; })));
        }
        if (op == u"LookupServerByModule"_s) {
            const QString module = parsed.values.value(u"Module"_s);
            return ok(listingAnswer(ns, op, listed([&](const GameServer& s) { return s.fields.value(u"ModuleName"_s) == module; })));
        }
        if (op == u"LookupServerByName"_s) {
            const QString name = parsed.values.value(u"ServerName"_s);
            return ok(listingAnswer(ns, op, listed([&](const GameServer& s) { return s.fields.value(u"ServerName"_s) == name; })));
        }
        if (op == u"LookupServerByAddress"_s) {
            const QString address = parsed.values.value(u"ServerAddress"_s);
            const QList<GameServer> found =
                listed([&](const GameServer& s) { return s.fields.value(u"ServerAddress"_s) == address; });
            // An unknown address is a successful answer with a nil result, not a fault.
            if (found.isEmpty())
                return ok(resultWrapper(ns, op, " i:nil=\"true\" xmlns:i=\"" + kInstanceNs.toUtf8() + "\"", {}));
            // The result element itself stands for the server, so the fields go in without the
            // NWGameServer wrapper. If several servers share the address, the first one added is
            // returned.
            return ok(resultWrapper(ns, op,
                                    " xmlns:a=\"" + kDataContractNs.toUtf8() + "\" xmlns:i=\"" + kInstanceNs.toUtf8() + "\"",
                                    serverXml(found.first(), true)));
        }
        if (op == u"GetOnlineUserCount"_s) {
            int users = 0;
            for (const GameServer& s : listed([](const GameServer&) { return true; }))
                users += s.fields.value(u"ActivePlayerCount"_s).toInt();
            // Text that is missing or not a number counts as 0, so players of "3", "" and "4" add
            // up to 7.
            return ok(resultWrapper(ns, op, {}, QByteArray::number(users)));
        }
        if (op == u"GetSupportedProductList"_s)
            return ok(resultWrapper(ns, op,
                                    " xmlns:a=\"" + kArraysNs.toUtf8() + "\" xmlns:i=\"" + kInstanceNs.toUtf8() + "\"",
                                    "<a:string>NWN1</a:string><a:string>NWN2</a:string>"));
        if (op == u"RegisterPendingServers"_s) {
            int taken = 0;
            // A list of 51 or more is refused whole and answered with 0. Within the limit, bad
            // entries are skipped one by one: three addresses with one malformed give 2.
            if (parsed.addresses.size() <= 50) {
                for (const QString& entry : parsed.addresses) {
                    if (!wellFormedAddress(entry))
                        continue;
                    ++taken;
                    state->servers.append(server(entry, product, QString(), QString()));
                }
            }
            return ok(resultWrapper(ns, op, {}, QByteArray::number(taken)));
        }
        return fault(u"Unknown operation."_s);
    });
}

MasterServerStandIn::~MasterServerStandIn()
{
    // The handler goes first, so requests that still arrive no longer use the state. The override
    // is set through a static function and would otherwise outlive this object.
    m_http.setHandler({});
    ServiceAddresses::setOverride(ServiceAddress::MasterServer, QString());
}

QString MasterServerStandIn::ns() const { return m_state->ns; }

// Only the name changes, not the listening socket, so the client must be able to resolve it to
// this machine. Namespace and override change together, because the handler checks SOAPAction
// against the namespace: for "localhost" and port 40000 both use localhost:40000.
void MasterServerStandIn::serveAs(const QString& name)
{
    const QString hostPort = u"%1:%2"_s.arg(name).arg(m_http.port());
    {
        const QMutexLocker lock(&m_state->mutex);
        m_state->ns = u"http://%1/NWNMasterServerAPI"_s.arg(hostPort);
    }
    ServiceAddresses::setOverride(ServiceAddress::MasterServer, hostPort);
}

MasterServerStandIn::GameServer MasterServerStandIn::server(const QString& address, const QString& product,
                                                            const QString& name, const QString& module)
{
    // Fields not set here are simply absent from the map, and serverXml writes them as empty
    // elements.
    GameServer s;
    s.set(u"ServerAddress"_s, address)
        .set(u"Product"_s, product)
        .set(u"ServerName"_s, name)
        .set(u"ModuleName"_s, module)
        .set(u"ActivePlayerCount"_s, u"0"_s)
        .set(u"Online"_s, u"true"_s);
    return s;
}

void MasterServerStandIn::addServer(const GameServer& server)
{
    const QMutexLocker lock(&m_state->mutex);
    m_state->servers.append(server);
}

void MasterServerStandIn::clearServers()
{
    const QMutexLocker lock(&m_state->mutex);
    // Queued scripted answers stay and are still sent first.
    m_state->servers.clear();
}

void MasterServerStandIn::enqueue(const LocalHttpServer::Response& response)
{
    const QMutexLocker lock(&m_state->mutex);
    m_state->script.push_back(response);
}

// The body is sent unchecked with status 200, so it may be broken XML on purpose.
void MasterServerStandIn::enqueueBody(const QByteArray& body)
{
    enqueue(LocalHttpServer::Response().withHeader("Content-Type", "text/xml; charset=utf-8").withBody(body));
}

// The order is by character code, capitals before small letters, hence PVPLevel and PWCUrl before
// PlayerPause. Data contract readers expect members in a fixed order, so a new field must go in
// its place. A field not listed here never reaches the answer, though the lookups can still match
// on it.
const QStringList& MasterServerStandIn::fieldOrder()
{
    static const QStringList order = {
        u"ActivePlayerCount"_s, u"BuildNumber"_s,      u"ELCEnforced"_s,  u"ExpansionsMask"_s, u"GameType"_s,
        u"ILREnforced"_s,       u"LastHeartbeat"_s,    u"LocalVault"_s,   u"MaximumLevel"_s,   u"MaximumPlayerCount"_s,
        u"MinimumLevel"_s,      u"ModuleDescription"_s, u"ModuleName"_s,  u"ModuleUrl"_s,      u"OnePartyOnly"_s,
        u"Online"_s,            u"PVPLevel"_s,         u"PWCUrl"_s,       u"PlayerPause"_s,    u"PrivateServer"_s,
        u"Product"_s,           u"ServerAddress"_s,    u"ServerDescription"_s, u"ServerName"_s};
    return order;
}

// Uses the prefix "a" without declaring it, so the enclosing element must do so.
QByteArray MasterServerStandIn::serverXml(const GameServer& server, bool inner)
{
    QByteArray out;
    for (const QString& name : fieldOrder()) {
        const QByteArray tag = "a:" + name.toUtf8();
        const QString value = server.fields.value(name);
        if (value.isEmpty())
            out += "<" + tag + "/>";
        else
            out += "<" + tag + ">" + escaped(value) + "</" + tag + ">";
    }
    return inner ? out : "<a:NWGameServer>" + out + "</a:NWGameServer>";
}

// With no servers the result element is present but empty, unlike the nil result of the address
// lookup.
QByteArray MasterServerStandIn::listingAnswer(const QString& ns, const QString& operation,
                                              const QList<GameServer>& servers)
{
    QByteArray content;
    for (const GameServer& s : servers)
        content += serverXml(s);
    return resultWrapper(ns, operation,
                         " xmlns:a=\"" + kDataContractNs.toUtf8() + "\" xmlns:i=\"" + kInstanceNs.toUtf8() + "\"",
                         content);
}

} // namespace wg
