#include "browser/CorvaneShell.h"

#include "browser/UdpQuery.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "games/GameTextEncoding.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "web/DNSModule.h"
#include "web/HTMLEntities.h"
#include "web/KestinHTTP.h"
#include "foundation/LeadingNumber.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QUdpSocket>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {

const QString kSoapEnvelopeNs = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
const QString kArraysNs = u"http://schemas.microsoft.com/2003/10/Serialization/Arrays"_s;
const QString kReplacementChar = QString(QChar(0xFFFD));
const QString kEntryMarker = u"<a:NWGameServer>"_s;

// The 23 fields besides the address that the cut reading takes, in the service's order.
const QStringList kCutFields = {
    u"ActivePlayerCount"_s, u"BuildNumber"_s,   u"ELCEnforced"_s,      u"ExpansionsMask"_s,  u"GameType"_s,
    u"ILREnforced"_s,       u"LastHeartbeat"_s, u"LocalVault"_s,       u"MaximumLevel"_s,    u"MaximumPlayerCount"_s,
    u"MinimumLevel"_s,      u"ModuleDescription"_s, u"ModuleName"_s,   u"ModuleUrl"_s,       u"OnePartyOnly"_s,
    u"Online"_s,            u"PVPLevel"_s,      u"PWCUrl"_s,           u"PlayerPause"_s,     u"PrivateServer"_s,
    u"Product"_s,           u"ServerDescription"_s, u"ServerName"_s};

// The status query: FE FD 00, a request id of four zero bytes, FF 00 00 00
// (server info only, no players, no teams).
const QByteArray kStatusRequest = QByteArray::fromHex("fefd0000000000ff000000");
constexpr int kStatusHopLimit = 40;

// A status reply starts with the query's type (0) and its request id echoed;
// anything else (an empty datagram, another protocol's answer) is none.
bool isStatusReply(const QByteArray& data)
{
    return data.size() >= 5 && data.at(0) == '\0' && data.mid(1, 4) == kStatusRequest.mid(3, 4);
}

// UnserializeXML only touches entities and "<br>" tags; most fields hold neither.
QString unserialize(const QString& text)
{
    if (!text.contains(u'&') && !text.contains(u'<'))
        return text;
    return KestinUtilities::UnserializeXML(text);
}

QString escapeCharacterData(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

// The text between the first start marker and the first end marker after
// it, exact bytes; empty when either is missing.
QStringView between(QStringView text, QStringView start, QStringView end)
{
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return {};
    const qsizetype begin = from + start.size();
    const qsizetype to = text.indexOf(end, begin);
    if (to < 0)
        return {};
    return text.mid(begin, to - begin);
}

bool equalsCi(const QString& a, QStringView b) { return QStringView(a).compare(b, Qt::CaseInsensitive) == 0; }

// Address, derived fields and the display copies that every listing record gets.
void addDerivedFields(ServerRecord& record, const QString& address)
{
    const QString ip = KestinUtilities::GetBefore(address, u":"_s);
    const QString port = KestinUtilities::GetAfter(address, u":"_s);
    record.insert(u"ServerAddress"_s, address);
    record.insert(u"IP"_s, ip);
    record.insert(u"Port"_s, port);
    if (const QString* v = record.find(u"ServerName"_s))
        record.insert(u"hostname"_s, *v);
    if (const QString* v = record.find(u"ModuleName"_s))
        record.insert(u"mapname"_s, *v);
    if (const QString* v = record.find(u"ActivePlayerCount"_s)) {
        record.insert(u"numplayers"_s, *v);
        record.insert(u"language"_s, QString());
    }
    if (const QString* v = record.find(u"ExpansionsMask"_s))
        record.insert(u"expansions"_s, *v);
    if (const QString* v = record.find(u"LastHeartbeat"_s))
        record.insert(u"Ticks"_s, *v);
}

// The service's answers nest six levels deep; anything much deeper is no
// answer of it, and is refused while it is read.
constexpr qsizetype kMaxAnswerDepth = 32;
// Bounds of one exchange: a listing of thousands of servers runs to tens of
// MB; a scalar answer (a count, a product list, a registration result) to a
// few hundred bytes. A scalar answer's deadline holds however steadily bytes
// arrive; a listing's is only a backstop that follows from the rate floor
// (HTTPSocket::deadlineFor its cap on the wire), so a listing kept above the
// floor is never cut for its time.
constexpr qint64 kListingLimit = 48 * 1024 * 1024;
// A listing past its cap only by its descriptions is still read, up to twice
// the cap on the wire, and kept with its descriptions cut to fit the cap.
constexpr qint64 kListingTransferLimit = 2 * kListingLimit;
constexpr qint64 kScalarLimit = 256 * 1024;
constexpr int kScalarDeadline = 30;

// What the reader builds of one answer, whatever its size in bytes: a
// listing of thousands of servers has some 24 fields each, a few hundred
// characters long. Past these, elements and text are read (the answer must
// still be well-formed) but not kept, so an answer just under the byte
// limit made of tiny elements, or of one endless text, costs no more than a
// large listing.
constexpr qsizetype kMaxListingServers = 20000;          ///< children kept per element
constexpr qsizetype kMaxServerFields = 64;               ///< fields taken per server
constexpr qsizetype kMaxAnswerNodes = 2 * 1000 * 1000;   ///< elements and texts kept in all
constexpr qsizetype kMaxFieldText = 64 * 1024;           ///< characters kept per text
// A status reply's names join a record only while it holds fewer keys than a
// server's fields and its address ("IP", "Port"); the copies under the
// listing's names are made beside them.
constexpr qsizetype kMaxStatusRecordFields = kMaxServerFields + 2;
// What status replies may add to the store across one listing, in the
// characters that recordWeight counts: 48 MiB of text, the size of the
// listing's own answer. Each reply is bounded, but a listing names up to
// 20,000 servers that may each answer.
constexpr qint64 kStatusReplyBudget = 24 * 1024 * 1024;
// A share for each entry's own keeping (the strings' headers, the map's
// node), so a reply of many short pairs is not counted as nearly free.
constexpr qint64 kEntryWeight = 32;

// What a record holds, in characters: each key twice (as spelt and folded
// for lookups), each value once however many keys share it (a display copy
// such as "ServerName" shares the text of "hostname"), and each entry's own share.
qint64 recordWeight(const ServerRecord& record)
{
    qint64 weight = 0;
    std::vector<const QChar*> texts;
    texts.reserve(static_cast<size_t>(record.size()));
    for (const auto& [key, value] : record) {
        weight += 2 * key.size() + kEntryWeight;
        const QChar* text = value.constData();
        if (std::find(texts.cbegin(), texts.cend(), text) == texts.cend()) {
            texts.push_back(text);
            weight += value.size();
        }
    }
    return weight;
}

// An answer as a small tree, its depth bounded while it is read. Unlike
// QDomDocument it keeps a value made only of blanks (a description of blanks
// is a description); blank text between elements (an indented answer) is
// dropped so first children stay elements.
struct XmlNode {
    bool text = false;
    QString name;   ///< local name of an element
    QString value;  ///< the text of a text node
    std::vector<XmlNode> children;

    [[nodiscard]] const XmlNode* firstChild() const { return children.empty() ? nullptr : &children.front(); }
};

// Element names, each kept once: a listing repeats a few names thousands of
// times, and a hostile answer may bring a new one with every element.
class NameTable {
public:
    QString nameOf(QStringView name)
    {
        const size_t hash = qHash(name);
        const auto first = m_firstByHash.constFind(hash);
        const qsizetype head = first == m_firstByHash.cend() ? -1 : *first;
        for (qsizetype i = head; i >= 0; i = m_next[static_cast<size_t>(i)]) {
            if (m_names[static_cast<size_t>(i)] == name)
                return m_names[static_cast<size_t>(i)];
        }
        m_names.push_back(name.toString());
        m_next.push_back(head);
        m_firstByHash.insert(hash, static_cast<qsizetype>(m_names.size()) - 1);
        return m_names.back();
    }

private:
    std::vector<QString> m_names;
    std::vector<qsizetype> m_next;  ///< the next name of the same hash, or -1
    QHash<size_t, qsizetype> m_firstByHash;
};

bool isDescription(QStringView name)
{
    return name.compare(u"ServerDescription", Qt::CaseInsensitive) == 0 ||
           name.compare(u"ModuleDescription", Qt::CaseInsensitive) == 0;
}

// `what` names the answer in the error ("The listing answer"); the text of a
// description element is kept up to `descriptionLimit` characters.
XmlNode parseAnswer(const QString& answer, const QString& what, qsizetype descriptionLimit = kMaxFieldText)
{
    QXmlStreamReader xml(answer);
    XmlNode document;
    std::vector<XmlNode*> open{&document};
    NameTable names;
    qsizetype nodes = 0;
    // Depth of the element being passed over (0: keeping); its text and children go with it.
    qsizetype skipping = 0;
    const auto isBlankText = [](const XmlNode& c) { return c.text && c.value.trimmed().isEmpty(); };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // `open` holds the document too: with `skipping` its size is the new element's depth.
            if (static_cast<qsizetype>(open.size()) + skipping > kMaxAnswerDepth)
                throw UnsupportedFormatException(
                    u"%1 nests its elements deeper than %2 levels (line %3)"_s.arg(what).arg(kMaxAnswerDepth).arg(
                        xml.lineNumber()));
            XmlNode& parent = *open.back();
            if (skipping > 0 || nodes >= kMaxAnswerNodes ||
                static_cast<qsizetype>(parent.children.size()) >= kMaxListingServers) {
                ++skipping;
                break;
            }
            // Blank text beside an element is dropped when the parent closes; dropping it now keeps the tree small.
            while (!parent.children.empty() && isBlankText(parent.children.back()))
                parent.children.pop_back();
            parent.children.push_back(XmlNode{false, names.nameOf(xml.name()), QString(), {}});
            ++nodes;
            open.push_back(&parent.children.back());
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (skipping > 0) {
                --skipping;
                break;
            }
            XmlNode& closing = *open.back();
            const bool hasElements = std::any_of(closing.children.begin(), closing.children.end(),
                                                 [](const XmlNode& c) { return !c.text; });
            if (hasElements)
                std::erase_if(closing.children, isBlankText);
            open.pop_back();
            break;
        }
        case QXmlStreamReader::Characters: {
            if (skipping > 0)
                break;
            XmlNode& parent = *open.back();
            const QStringView text = xml.text();
            const qsizetype limit =
                isDescription(parent.name) ? std::min(descriptionLimit, kMaxFieldText) : kMaxFieldText;
            if (!parent.children.empty() && parent.children.back().text) {
                QString& value = parent.children.back().value;
                value += text.first(std::min(text.size(), std::max<qsizetype>(0, limit - value.size())));
            } else if (!(xml.isWhitespace() && !parent.children.empty()) && nodes < kMaxAnswerNodes) {
                // Blank after an element: dropped anyway.
                parent.children.push_back(XmlNode{true, QString(), text.first(std::min(text.size(), limit)).toString(), {}});
                ++nodes;
            }
            break;
        }
        default: break;
        }
    }
    if (xml.hasError())
        throw UnsupportedFormatException(u"%1 is not well-formed XML: %2 (line %3, column %4)"_s
                                             .arg(what)
                                             .arg(xml.errorString())
                                             .arg(xml.lineNumber())
                                             .arg(xml.columnNumber()));
    // Blank text around the document element is not part of it.
    std::erase_if(document.children, [](const XmlNode& c) { return c.text; });
    if (document.children.empty())
        throw UnsupportedFormatException(u"%1 holds no XML element"_s.arg(what));
    return document;
}

// The raw lengths of the description texts of an answer, found by their
// tags ("<a:ServerDescription>" … "</a:ServerDescription>", any prefix).
std::vector<quint32> descriptionLengths(QStringView answer)
{
    std::vector<quint32> lengths;
    for (const QStringView name : {QStringView(u"ServerDescription>"), QStringView(u"ModuleDescription>")}) {
        qsizetype openEnd = -1;
        for (qsizetype at = answer.indexOf(name); at >= 0; at = answer.indexOf(name, at + name.size())) {
            qsizetype lt = at;
            while (lt > 0 && at - lt < 64 && answer.at(lt - 1) != u'<' && answer.at(lt - 1) != u'>')
                --lt;
            if (lt == 0 || answer.at(lt - 1) != u'<')
                continue;
            if (answer.at(lt) == u'/') {
                if (openEnd >= 0)
                    lengths.push_back(static_cast<quint32>(std::min<qsizetype>(lt - 1 - openEnd, 0xFFFFFFFF)));
                openEnd = -1;
            } else {
                openEnd = at + name.size();
            }
        }
    }
    return lengths;
}

// How many characters of each description a listing answer keeps so that it
// stays within kListingLimit: every text whole (kMaxFieldText) when it fits
// as it is, else the longest cut that brings it within; none when even
// without descriptions it does not fit.
std::optional<qsizetype> descriptionLimitToFit(QStringView answer)
{
    const qint64 excess = answer.size() - kListingLimit;
    if (excess <= 0)
        return kMaxFieldText;
    const std::vector<quint32> lengths = descriptionLengths(answer);
    const auto removedAt = [&](qsizetype limit) {
        qint64 removed = 0;
        for (const quint32 length : lengths)
            removed += std::max<qint64>(0, qint64(length) - limit);
        return removed;
    };
    if (removedAt(0) < excess)
        return std::nullopt;
    // The largest limit that still removes enough: removedAt falls as the limit grows.
    qsizetype low = 0;
    qsizetype high = kMaxFieldText;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (removedAt(middle) >= excess)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// A size for a message: whole MiB or KiB.
QString sizeText(qint64 bytes)
{
    return bytes % (1024 * 1024) == 0 ? u"%1 MiB"_s.arg(bytes / (1024 * 1024)) : u"%1 KiB"_s.arg(bytes / 1024);
}

// The result element of a scalar answer: the envelope's first child's first
// child's first child, names unchecked (a SOAP fault is walked the same way);
// none when the path ends early.
std::optional<XmlNode> scalarResult(const QString& answer)
{
    XmlNode document = parseAnswer(answer, u"The master server's answer"_s);
    XmlNode* node = document.children.empty() ? nullptr : &document.children.front();
    for (int step = 0; step < 3 && node; ++step)
        node = node->children.empty() ? nullptr : &node->children.front();
    if (!node)
        return std::nullopt;
    return std::move(*node);
}

// The text a node starts with; none when it starts with an element or with
// blanks only (no value, as a DOM reader drops blank text).
std::optional<QString> leadingText(const XmlNode& node)
{
    const XmlNode* first = node.firstChild();
    if (!first)
        return std::nullopt;
    if (!first->text)
        return QString();
    if (first->value.trimmed().isEmpty())
        return std::nullopt;
    return first->value;
}

bool hasNonEmpty(const ServerRecord& record, const QString& key)
{
    const QString* v = record.find(key);
    return v && !v->isEmpty();
}

// A reason the service or a page gives, short enough to follow a message.
QString shortReason(const QString& text)
{
    QString said = text.simplified();
    if (said.size() > 120)
        said = said.left(120) + u"..."_s;
    return said;
}

// What an answer is, as far as its first elements tell, by their names: a
// SOAP envelope whose body holds the operation's response (after a header,
// if any), or a fault and the fault's text. Only the head of the answer is
// read, so a listing of many MB costs nothing here, and one damaged further
// in is still read by its markers.
struct AnswerHead {
    bool envelope = false;
    bool response = false;
    bool fault = false;
    QString faultText;
};

AnswerHead answerHead(const QString& answer, const QString& operation)
{
    AnswerHead head;
    QXmlStreamReader xml(answer);
    // Enough tokens for a fault's code and text; a listing is told by its third element.
    constexpr int kTokens = 256;
    const QString responseName = operation + u"Response"_s;
    int depth = 0;
    int faultDepth = 0;
    for (int token = 0; token < kTokens && !xml.atEnd(); ++token) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 1) {
                head.envelope = name.compare(u"Envelope", Qt::CaseInsensitive) == 0;
                if (!head.envelope)
                    return head;
            } else if (depth == 2 && name.compare(u"Header", Qt::CaseInsensitive) == 0) {
                // A SOAP header before the body says nothing of the answer.
                xml.skipCurrentElement();
                --depth;
            } else if (depth == 2 && name.compare(u"Body", Qt::CaseInsensitive) != 0) {
                return head;  // an envelope of something else
            } else if (depth == 3 && name.compare(u"Fault", Qt::CaseInsensitive) == 0) {
                head.fault = true;
                faultDepth = depth;
            } else if (depth == 3) {
                // The body's first element is the answer: the operation's
                // response, or something that is no server list.
                head.response = name.compare(responseName, Qt::CaseInsensitive) == 0;
                return head;
            } else if (head.fault && (name.compare(u"faultstring", Qt::CaseInsensitive) == 0 ||
                                      name.compare(u"Text", Qt::CaseInsensitive) == 0)) {
                // SOAP 1.1 "faultstring", SOAP 1.2 "Reason/Text".
                head.faultText = shortReason(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                return head;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (head.fault && depth == faultDepth)
                return head;
            --depth;
            if (depth < 2)
                return head;  // an envelope without a body's answer
            break;
        default: break;
        }
    }
    return head;
}

// The title of a page (a maintenance or portal page); empty when it has none.
QString pageTitle(QStringView answer)
{
    const QStringView start = answer.first(std::min<qsizetype>(answer.size(), 64 * 1024));
    const qsizetype open = start.indexOf(u"<title", 0, Qt::CaseInsensitive);
    if (open < 0)
        return {};
    const qsizetype begin = start.indexOf(u'>', open);
    const qsizetype end = begin < 0 ? -1 : start.indexOf(u"</title", begin, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return shortReason(HTMLEntities::UnescapeHTML(start.mid(begin + 1, end - begin - 1).toString()));
}

// Why a listing's answer is none: an error status, a fault, an empty or a
// foreign answer (a page, an envelope of anything but the operation's
// response, text that only quotes a server's markers); none for an answer
// that is the operation's response, an honest empty one included.
std::optional<QString> notAListing(int status, const QString& answer, const QString& operation)
{
    const bool blank = answer.trimmed().isEmpty();
    const AnswerHead head = blank ? AnswerHead() : answerHead(answer, operation);
    if (status < 200 || status > 299) {
        const QString reason = head.fault ? head.faultText : pageTitle(answer);
        return u"the master server answered with status %1"_s.arg(status) +
               (reason.isEmpty() ? QString() : u" ("_s + reason + u')');
    }
    if (blank)
        return u"the master server's answer was empty"_s;
    if (head.fault)
        return u"the master server answered with a fault"_s +
               (head.faultText.isEmpty() ? QString() : u" ("_s + head.faultText + u')');
    if (!head.response)
        return u"the master server answered with something that is not a server list"_s;
    return std::nullopt;
}

} // namespace

namespace CorvaneShellText {

QString productForService(const QString& product)
{
    return product.compare(u"NWN"_s, Qt::CaseInsensitive) == 0 ? u"NWN1"_s : product;
}

QString gameProductForBuild(const QString& buildNumber)
{
    if (buildNumber == u"8099"_s || buildNumber == u"8109"_s)
        return u"NWN1"_s;
    if (buildNumber == u"1765"_s || buildNumber == u"1763"_s || buildNumber == u"1588"_s || buildNumber == u"1116"_s)
        return u"NWN2"_s;
    return {};
}

qint64 leadingNumber(const QString& text) { return LeadingNumber::wholeOr0(text); }

} // namespace CorvaneShellText

const QString CorvaneShell::kUserAgent = u"Wyrmgate ( Riror Client v0.15.15 compatible )"_s;

CorvaneShell::CorvaneShell() = default;
CorvaneShell::~CorvaneShell() = default;

QString CorvaneShell::serviceBase()
{
    return u"http://"_s + ServiceAddresses::address(ServiceAddress::MasterServer) + u"/NWNMasterServerAPI"_s;
}

QString CorvaneShell::child(const QString& name, const QString& value)
{
    return u"<nwn:"_s + name + u'>' + escapeCharacterData(value) + u"</nwn:"_s + name + u'>';
}

QString CorvaneShell::buildEnvelope(const QString& operation, const QString& children)
{
    const QString soapenv = u"xmlns:soapenv=\""_s + kSoapEnvelopeNs + u'"';
    const QString nwn = u"xmlns:nwn=\""_s + serviceBase() + u'"';
    QString out;
    if (operation == u"GetOnlineServerList"_s)
        out = u"<soapenv:Envelope     "_s + soapenv + u"     "_s + nwn + u'>';
    else if (operation == u"RegisterPendingServers"_s)
        out = u"<soapenv:Envelope "_s + soapenv + u' ' + nwn + u" xmlns:arr=\""_s + kArraysNs + u"\">"_s;
    else
        out = u"<soapenv:Envelope "_s + soapenv + u' ' + nwn + u'>';
    out += u"<soapenv:Header/><soapenv:Body>"_s;
    if (children.isEmpty() && operation == u"GetSupportedProductList"_s)
        out += u"<nwn:"_s + operation + u"/>"_s;
    else
        out += u"<nwn:"_s + operation + u'>' + children + u"</nwn:"_s + operation + u'>';
    out += u"</soapenv:Body></soapenv:Envelope>"_s;
    return out;
}

void CorvaneShell::prepare(Prepare how)
{
    if (how != Prepare::KeepListing)
        sLastAddedIPandPort.clear();
    if (how == Prepare::ResetListing)
        ResetGameList();
    sIPsAndPortsToFix.clear();
    sIPsAndPortsToLoad.clear();
    fIPsAndPortsToLoad.clear();
}

void CorvaneShell::abort()
{
    m_aborted = true;
    if (m_endWait)
        m_endWait();
}

QString CorvaneShell::exchange(const QString& operation, const QString& envelope, Answer kind)
{
    if (m_aborted) {
        m_reached = false;
        return {};
    }
    KestinHTTP http;
    http.setStop(m_stop.current());
    m_endWait = [&http] { http.Disconnect(); };
    const auto noWait = qScopeGuard([this] { m_endWait = nullptr; });
    http.Reset();
    http.setUserAgent(kUserAgent);
    http.Timeout = App::kestinPreferences().NetworkGlobalTimeout();
    http.setBodyLimit(kind == Answer::Listing ? kListingTransferLimit : kScalarLimit);
    http.setDeadline(kind == Answer::Listing ? HTTPSocket::deadlineFor(kListingTransferLimit) : kScalarDeadline);
    const QString base = serviceBase();
    m_lastFailure.clear();
    m_unanswered.clear();
    http.SubmitSoapRequest(base + u"/NWNMasterServerAPI.svc/ASMX"_s, envelope,
                           base + u"/INWNMasterServerAPI/"_s + operation);
    m_reached = http.PageHeaders().has_value();
    m_lastStatus = m_reached ? http.HTTPStatusCode() : 0;
    if (!m_reached) {
        const QString why = http.lastErrorText();
        m_unanswered = why.isEmpty() ? u"nothing was received"_s : why;
        m_lastFailure = u"no answer came from the master server %1 (%2)"_s.arg(base, m_unanswered);
    }
    // A request the user stopped (the window closed, the program quitting)
    // keeps nothing of its answer.
    if (http.LastErrorCode() == HTTPSocket::kCancelled) {
        m_lastFailure = http.lastErrorText();
        return {};
    }
    // An answer past its limit is no answer; one cut by silence, the deadline
    // or a lost connection is read as far as it came, as it always was, and
    // the reason stays for the window.
    if (http.LastErrorCode() == HTTPSocket::kBodyTooLarge) {
        m_lastFailure = kind == Answer::Listing
                            ? u"the server list is larger than %1"_s.arg(sizeText(kListingTransferLimit))
                            : u"the answer was larger than %1"_s.arg(sizeText(kScalarLimit));
        return {};
    }
    if (m_reached && http.LastErrorCode() != HTTPSocket::kNoError)
        m_lastFailure = u"the answer was cut short: "_s + http.lastErrorText();
    QString text = QString::fromUtf8(http.pageResultBytes());
    // A byte-order mark and blank lines before the XML are no part of it
    // (an XML declaration must come first).
    qsizetype start = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    text.remove(0, start);
    return text;
}

bool CorvaneShell::listing(const QString& operation, const QString& children, bool queueDamaged)
{
    const QString answer = request(operation, children, Answer::Listing);
    // No answer, a stopped one or one past its size: the reason is told already.
    if (!m_reached || (answer.isEmpty() && !m_lastFailure.isEmpty()))
        return false;
    // An error status, a fault, an empty or a foreign page would otherwise
    // pass for a list with no servers; the store keeps what it held.
    if (const std::optional<QString> refusal = notAListing(m_lastStatus, answer, operation)) {
        // An answer cut short before it showed what it is: the cut is the reason.
        const bool errorStatus = m_lastStatus < 200 || m_lastStatus > 299;
        if (m_lastFailure.isEmpty() || errorStatus)
            m_lastFailure = *refusal;
        return false;
    }
    const std::optional<qsizetype> descriptionLimit = descriptionLimitToFit(answer);
    if (!descriptionLimit) {
        m_lastFailure = u"the server list is larger than %1, even with its descriptions cut"_s.arg(
            sizeText(kListingLimit));
        return false;
    }
    return readListing(answer, queueDamaged, *descriptionLimit);
}

QString CorvaneShell::request(const QString& operation, const QString& children, Answer kind)
{
    return exchange(operation, buildEnvelope(operation, children), kind);
}

// ---- Requests ---------------------------------------------------------------------------------

bool CorvaneShell::GetGameList(const QString& product, const QString& filter)
{
    Q_UNUSED(filter)  // every caller gets the whole listing
    return cascading(u"CorvaneShell.GetGameList"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::ResetListing);
        return listing(u"GetOnlineServerList"_s, child(u"Product"_s, p), true);
    });
}

bool CorvaneShell::LookupServerByGameType(const QString& product, qint32 gameType)
{
    return cascading(u"CorvaneShell.LookupServerByGameType"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::ResetListing);
        const QString children = child(u"Product"_s, p) + child(u"GameType"_s, QString::number(gameType));
        return listing(u"LookupServerByGameType"_s, children, false);
    });
}

bool CorvaneShell::LookupServerByGameType(const QString& product, const QString& gameTypeName)
{
    return LookupServerByGameType(CorvaneShellText::productForService(product),
                                  NeverwinterFunctions::GetGameTypeAsInteger(gameTypeName));
}

bool CorvaneShell::LookupServerByGameTypeClientExtension(const QString& product, const QString& gameType,
                                                         const QString& clientExtensionVersion)
{
    return cascading(u"CorvaneShell.LookupServerByGameTypeClientExtension"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::EmptyLastAdded);
        const QString children = child(u"Product"_s, p) + child(u"GameType"_s, gameType) +
                                 child(u"ClientExtensionVersion"_s, clientExtensionVersion);
        return listing(u"LookupServerByGameTypeClientExtension"_s, children, false);
    });
}

bool CorvaneShell::LookupServerByAddress(const QString& product, const QString& serverAddress)
{
    return cascading(u"CorvaneShell.LookupServerByAddress"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::EmptyLastAdded);
        const QString children = child(u"Product"_s, p) + child(u"ServerAddress"_s, serverAddress);
        return listing(u"LookupServerByAddress"_s, children, false);
    });
}

bool CorvaneShell::LookupServerByModule(const QString& product, const QString& moduleName)
{
    return cascading(u"CorvaneShell.LookupServerByModule"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::EmptyLastAdded);
        const QString children = child(u"Product"_s, p) + child(u"Module"_s, moduleName);
        return listing(u"LookupServerByModule"_s, children, false);
    });
}

bool CorvaneShell::LookupServerByName(const QString& product, const QString& serverName)
{
    return cascading(u"CorvaneShell.LookupServerByName"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::EmptyLastAdded);
        const QString children = child(u"Product"_s, p) + child(u"ServerName"_s, serverName);
        return listing(u"LookupServerByName"_s, children, false);
    });
}

bool CorvaneShell::RegisterPendingServers(const QString& product, const QString& serverAddress)
{
    return cascading(u"CorvaneShell.RegisterPendingServers"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::KeepListing);
        const QString children = child(u"Product"_s, p) + u"<nwn:ServerAddresses><arr:string>"_s +
                                 escapeCharacterData(serverAddress) + u"</arr:string></nwn:ServerAddresses>"_s;
        const std::optional<XmlNode> result = scalarResult(request(u"RegisterPendingServers"_s, children, Answer::Scalar));
        const std::optional<QString> text = result ? leadingText(*result) : std::nullopt;
        if (text && CorvaneShellText::leadingNumber(unserialize(*text)) > 0)
            return true;
        noteRefusal(text);
        return false;
    });
}

bool CorvaneShell::RegisterPendingServers(const QString& product, const QStringList& serverAddresses)
{
    return cascading(u"CorvaneShell.RegisterPendingServers"_s, [&] {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::KeepListing);
        if (serverAddresses.isEmpty())
            return false;
        QString children = child(u"Product"_s, p) + u"<nwn:ServerAddresses>"_s;
        for (const QString& address : serverAddresses) {
            if (!address.isEmpty())
                children += u"<arr:string>"_s + escapeCharacterData(address) + u"</arr:string>"_s;
            EventYield::yieldNow();
        }
        children += u"</nwn:ServerAddresses>"_s;
        const std::optional<XmlNode> result = scalarResult(request(u"RegisterPendingServers"_s, children, Answer::Scalar));
        const std::optional<QString> text = result ? leadingText(*result) : std::nullopt;
        if (text && CorvaneShellText::leadingNumber(unserialize(*text)) == 1)
            return true;
        noteRefusal(text);
        return false;
    });
}

void CorvaneShell::noteRefusal(const std::optional<QString>& answered)
{
    if (!m_lastFailure.isEmpty())
        return;  // no whole answer came: that is the reason
    if (m_lastStatus < 200 || m_lastStatus > 299) {
        m_lastFailure = u"the master server answered with status %1"_s.arg(m_lastStatus);
        return;
    }
    if (!answered) {
        m_lastFailure = u"the master server's answer holds no count of servers taken"_s;
        return;
    }
    QString said = unserialize(*answered).simplified();
    if (said.size() > 80)
        said = said.left(80) + u"..."_s;
    m_lastFailure = u"the master server did not take it (it answered \"%1\")"_s.arg(said);
}

qint32 CorvaneShell::GetOnlineUserCount(const QString& product)
{
    return cascading(u"CorvaneShell.GetOnlineUserCount"_s, [&]() -> qint32 {
        const QString p = CorvaneShellText::productForService(product);
        prepare(Prepare::KeepListing);
        const std::optional<XmlNode> result =
            scalarResult(request(u"GetOnlineUserCount"_s, child(u"Product"_s, p), Answer::Scalar));
        const std::optional<QString> text = result ? leadingText(*result) : std::nullopt;
        if (!text)
            return 0;
        return static_cast<qint32>(CorvaneShellText::leadingNumber(unserialize(*text)));
    });
}

QString CorvaneShell::GetSupportedProductList()
{
    return cascading(u"CorvaneShell.GetSupportedProductList"_s, [&]() -> QString {
        prepare(Prepare::KeepListing);
        const std::optional<XmlNode> result =
            scalarResult(request(u"GetSupportedProductList"_s, QString(), Answer::Scalar));
        QString out;
        if (!result)
            return out;
        for (const XmlNode& item : result->children) {
            if (const std::optional<QString> value = item.text ? std::nullopt : leadingText(item)) {
                const QString text = unserialize(*value);
                if (!text.isEmpty()) {
                    if (!out.isEmpty())
                        out += u'|';
                    out += text;
                }
            }
            EventYield::yieldNow();
        }
        return out;
    });
}

// ---- The store -----------------------------------------------------------------------------

void CorvaneShell::ResetGameList()
{
    GSInfo.emplace();
    m_statusGrowth = 0;
    m_statusGrowthOf.clear();
    TotalRows = 0;
    sIP.clear();
    sPort.clear();
    sLastAddedIPandPort.clear();
}

void CorvaneShell::store(ServerRecord record)
{
    const QString ip = record.value(u"IP"_s);
    const QString port = record.value(u"Port"_s);
    sIP.append(ip);
    sPort.append(port);
    sLastAddedIPandPort = ip + u':' + port;
    // A record the listing writes anew gives back what status replies grew it by.
    if (const auto grown = m_statusGrowthOf.constFind(ServerRecord::fold(sLastAddedIPandPort));
        grown != m_statusGrowthOf.cend()) {
        m_statusGrowth -= *grown;
        m_statusGrowthOf.erase(grown);
    }
    GSInfo->insert(sLastAddedIPandPort, std::move(record));
    ++TotalRows;
}

std::optional<ServerRecord> CorvaneShell::GetServerInfo(qint32 position) const
{
    if (position < 0 || position >= sIP.size() || position >= sPort.size())
        return std::nullopt;
    const QString& address = sIP.at(position);
    if (address.isEmpty() || !GSInfo)
        return std::nullopt;
    if (const ServerRecord* record = GSInfo->find(address + u':' + sPort.at(position)))
        return *record;
    return std::nullopt;
}

std::optional<ServerRecord> CorvaneShell::GetServerInfo(const QString& key) const
{
    if (key.isEmpty() || !GSInfo)
        return std::nullopt;
    if (const ServerRecord* record = GSInfo->find(key))
        return *record;
    return std::nullopt;
}

std::optional<ServerRecord> CorvaneShell::GetServerInfoLastAdded() const { return GetServerInfo(sLastAddedIPandPort); }

std::optional<FolderItem> CorvaneShell::GetGamespyExe() const
{
    const FolderItem tools = NeverwinterFunctions::GetWyrmgateToolsDir(false);
    if (!tools.Exists())
        return std::nullopt;
    FolderItem tool = tools.Child(u"gslist"_s);
    if (!tool.Exists())
        return std::nullopt;
    return tool;
}

// ---- Reading a listing answer -------------------------------------------------------------

bool CorvaneShell::LoadGameListingXML(const QString& answer, bool queueDamaged)
{
    return readListing(answer, queueDamaged, kMaxFieldText);
}

bool CorvaneShell::readListing(const QString& answer, bool queueDamaged, qsizetype descriptionLimit)
{
    try {
        return readListingXml(answer, queueDamaged, descriptionLimit);
    } catch (const std::exception&) {
        // Whatever the XML reading failed on, the cut reading gets its turn.
    }
    return cascading(u"CorvaneShell.LoadGameListingXML"_s,
                     [&] { return readListingCut(answer, queueDamaged, descriptionLimit); });
}

bool CorvaneShell::readListingXml(const QString& answer, bool queueDamaged, qsizetype descriptionLimit)
{
    const XmlNode document = parseAnswer(answer, u"The listing answer"_s, descriptionLimit);
    const XmlNode* envelope = document.firstChild();
    const XmlNode* body = envelope ? envelope->firstChild() : nullptr;
    const XmlNode* response = body ? body->firstChild() : nullptr;
    const XmlNode* result = response ? response->firstChild() : nullptr;
    if (!result)
        return true;

    // LookupServerByAddress answers with one server's fields right in the result element.
    const XmlNode* list = result;
    const XmlNode* first = result->firstChild();
    if (first && !first->text && equalsCi(first->name, u"ActivePlayerCount"))
        list = response;
    if (list->children.empty())
        return false;

    if (!GSInfo)
        ResetGameList();
    sIP.clear();
    sPort.clear();

    for (const XmlNode& entry : list->children) {
        ServerRecord record;
        const qsizetype fields = std::min<qsizetype>(static_cast<qsizetype>(entry.children.size()), kMaxServerFields);
        for (qsizetype i = 0; i < fields; ++i) {
            const XmlNode& field = entry.children[static_cast<size_t>(i)];
            const XmlNode* content = field.firstChild();
            if (content && !field.text)
                record.insert(field.name, unserialize(content->text ? content->value : QString()));
            EventYield::yieldNow();
        }
        const QString* address = record.find(u"ServerAddress"_s);
        if (!address)
            continue;
        addDerivedFields(record, *address);
        if (queueDamaged) {
            for (const QString& key : {u"ServerDescription"_s, u"ModuleDescription"_s, u"ModuleName"_s}) {
                const QString* v = record.find(key);
                if (v && v->contains(kReplacementChar)) {
                    GamespyUpdateRequest(record.value(u"IP"_s), record.value(u"Port"_s));
                    break;
                }
            }
        }
        store(std::move(record));
        EventYield::yieldNow();
    }
    return true;
}

bool CorvaneShell::readListingCut(const QString& answer, bool queueDamaged, qsizetype descriptionLimit)
{
    if (!answer.contains(kEntryMarker))
        return false;
    ResetGameList();
    const QStringView text(answer);
    qsizetype start = 0;
    qsizetype servers = 0;
    for (;;) {
        const qsizetype next = text.indexOf(kEntryMarker, start);
        const QStringView piece = text.mid(start, next < 0 ? -1 : next - start);
        const QStringView address = between(piece, u"<a:ServerAddress>", u"</a:ServerAddress>");
        if (!address.isEmpty()) {
            ServerRecord record;
            const QString addressText = address.toString();
            record.insert(u"ServerAddress"_s, addressText);
            for (const QString& name : kCutFields) {
                const QString open = u"<a:"_s + name + u'>';
                const QString close = u"</a:"_s + name + u'>';
                const QStringView found = between(piece, open, close);
                const qsizetype limit = isDescription(name) ? std::min(descriptionLimit, kMaxFieldText) : kMaxFieldText;
                QString value = found.first(std::min(found.size(), limit)).toString();
                if (name == u"ModuleDescription"_s || name == u"ModuleName"_s || name == u"ServerDescription"_s)
                    value = unserialize(value);
                record.insert(name, value);
            }
            addDerivedFields(record, addressText);
            const QString product = CorvaneShellText::gameProductForBuild(record.value(u"BuildNumber"_s));
            if (!product.isEmpty())
                record.insert(u"GameProduct"_s, product);
            const QString ip = record.value(u"IP"_s);
            const QString port = record.value(u"Port"_s);
            store(std::move(record));
            if (queueDamaged && piece.contains(kReplacementChar))
                GamespyUpdateRequest(ip, port);
            EventYield::yieldNow();
            ++servers;
        }
        if (next < 0 || servers >= kMaxListingServers)
            break;
        start = next + kEntryMarker.size();
    }
    return true;
}

// ---- UDP status query ---------------------------------------------------------------------

void CorvaneShell::GamespyUpdateRequest(const QString& address, const QString& port)
{
    cascading(u"CorvaneShell.GamespyUpdateRequest"_s,
              [&] { sIPsAndPortsToFix.prepend(address + u':' + port); });
}

void CorvaneShell::GamespyQueryNextServer()
{
    // A query of this object still waiting (the timer ticked inside its yield) runs alone.
    if (m_querying)
        return;
    cascading(u"CorvaneShell.GamespyQueryNextServer"_s, [&] {
        sCurrentExecutingIP.clear();
        sCurrentExecutingPort.clear();
        if (sIPsAndPortsToFix.isEmpty())
            return;
        const QString entry = sIPsAndPortsToFix.takeLast();
        if (entry.isEmpty())
            return;
        const QString address = KestinUtilities::GetBefore(entry, u":"_s);
        if (address.isEmpty())
            return;
        const QStringList parts = entry.split(u':');
        QString port = parts.size() > 1 ? parts.at(1) : QString();
        if (port.isEmpty())
            port = u"5121"_s;
        if (port.endsWith(u'R', Qt::CaseInsensitive))
            port.chop(1);
        sCurrentExecutingIP = address;
        sCurrentExecutingPort = port;
        GamespyDirectQuery(address, port, 1);
    });
}

void CorvaneShell::GamespyDirectQuery(const QString& address, const QString& port, qint32 timeout)
{
    cascading(u"CorvaneShell.GamespyDirectQuery"_s, [&] {
        const QString usePort = port.isEmpty() ? u"5121"_s : port;
        const qint64 number = CorvaneShellText::leadingNumber(usePort);
        const quint16 portNumber = number > 0 && number <= 65535 ? static_cast<quint16>(number) : 0;

        if (m_aborted)
            return;
        const QScopedValueRollback querying(m_querying, true);
        // The deadline starts before a listed name is resolved, and the lookup
        // runs within it without holding the event loop.
        const qint64 started = Services::clock().ticks();
        const qint64 limit = timeout > 0 ? qint64(timeout) * UdpQuery::kTicksPerTimeoutUnit : 0;
        QHostAddress host(address);
        const bool byName = host.isNull();
        if (byName) {
            const int lookupMs = limit > 0 ? static_cast<int>(limit * 1000 / 60) : DNSModule::kLookupDeadlineMs;
            // The window's stop ends a slow lookup too, not only the wait for the reply.
            host = QHostAddress(DNSModule::LookupDNSforHost(address, lookupMs,
                                                            [this] { return m_aborted || m_stop.current().stopped(); }));
        }

        QByteArray reply;
        {
            QUdpSocket socket;
            const bool v6 = host.protocol() == QAbstractSocket::IPv6Protocol;
            if (m_aborted ||
                !socket.bind(v6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4), 0))
                return;
            // A closed socket ends the wait at its next pass.
            m_endWait = [&socket] { socket.close(); };
            const auto noWait = qScopeGuard([this] { m_endWait = nullptr; });
            if (!host.isNull() && portNumber != 0) {
                QNetworkDatagram request(kStatusRequest, host, portNumber);
                request.setHopLimit(kStatusHopLimit);
                socket.writeDatagram(request);
            }
            // Only the queried server's reply counts; anyone else's, and what is no reply, is dropped.
            reply = UdpQuery::waitForFirstDatagram(socket, started, limit, UdpQuery::Sender{host, portNumber},
                                                   ProgressWheelDisplay, isStatusReply)
                        .value_or(QByteArray());
            socket.close();
        }
        // No answer from the address a name gave: the name is asked again
        // next time (the server may have moved); a stop is no answer of its.
        if (reply.isEmpty() && byName && !host.isNull() && !m_aborted && !m_stop.current().stopped())
            DNSModule::ForgetFailedAddresses(address, {host.toString()});
        if (!reply.isEmpty())
            GamespyProcessRawResult(address, usePort, reply);
    });
}

void CorvaneShell::GamespyProcessRawResult(const QString& address, const QString& port, const QByteArray& data)
{
    cascading(u"CorvaneShell.GamespyProcessRawResult"_s, [&] {
        if (!GSInfo)
            ResetGameList();
        QByteArray bytes = data;
        bytes.replace("\r\n", "\n");
        bytes.replace('\r', '\n');

        const QString key = address + u':' + port;
        // Taken now: the store may change while the pairs below yield.
        const ServerRecord* stored = GSInfo->find(key);
        const bool existing = stored != nullptr;
        ServerRecord record = existing ? *stored : ServerRecord();
        const qint64 weightBefore = existing ? recordWeight(record) : 0;
        record.insert(u"IP"_s, address);
        record.insert(u"Port"_s, port);

        // Pairs are read from the end: a value takes the encoding of the
        // nearest "language" pair after it, Latin-1 when none follows.
        // A reply is bounded as a listing's server is: its first 64 named
        // pairs, each text cut at 64 K characters, and a name the record does
        // not hold yet only while the record has room for it, so neither one
        // reply nor a run of them grows the record without end. Every pair is
        // still read, so a "language" pair past the kept ones still counts.
        const QList<QByteArray> fields = bytes.split('\0');
        qsizetype named = 0;
        for (qsizetype n = fields.size(); n >= 2; n -= 2)
            named += fields.at(n - 2).isEmpty() ? 0 : 1;
        const auto cut = [](QString text) {
            text.truncate(kMaxFieldText);
            return text;
        };
        GameTextEncoding encoding = GameTextEncoding::Latin1();
        for (qsizetype n = fields.size(); n >= 1; n -= 2) {
            if (ProgressWheelDisplay && n % 10 == 0)
                ProgressWheelDisplay();
            const QString name = n >= 2 ? cut(QString::fromLatin1(fields.at(n - 2))) : QString();
            if (!name.isEmpty()) {
                // Counted from the reply's start: this pair's place among the named ones.
                --named;
                const QString value = encoding.decode(fields.at(n - 1));
                if (name.compare(u"language"_s, Qt::CaseInsensitive) == 0)
                    encoding = NeverwinterFunctions::GetNWN2LanguageEncoding(
                        static_cast<qint32>(CorvaneShellText::leadingNumber(value)));
                if (named < kMaxServerFields && (record.contains(name) || record.size() < kMaxStatusRecordFields))
                    record.insert(name, cut(value));
            }
            EventYield::yieldNow();
        }

        if (hasNonEmpty(record, u"details"_s)) {
            record.insert(u"ModuleDescription"_s, record.value(u"details"_s));
            record.insert(u"ServerDescription"_s, record.value(u"details"_s));
        }
        if (hasNonEmpty(record, u"hostname"_s))
            record.insert(u"ServerName"_s, record.value(u"hostname"_s));
        if (hasNonEmpty(record, u"mapname"_s))
            record.insert(u"ModuleName"_s, record.value(u"mapname"_s));
        if (hasNonEmpty(record, u"numplayers"_s))
            record.insert(u"ActivePlayerCount"_s, record.value(u"numplayers"_s));
        if (hasNonEmpty(record, u"expansions"_s))
            record.insert(u"ExpansionsMask"_s, record.value(u"expansions"_s));
        if (hasNonEmpty(record, u"gamever"_s) && !record.contains(u"BuildNumber"_s))
            record.insert(u"BuildNumber"_s, record.value(u"gamever"_s));
        if (hasNonEmpty(record, u"BuildNumber"_s) && !record.contains(u"gamever"_s))
            record.insert(u"gamever"_s, record.value(u"BuildNumber"_s));
        if (record.contains(u"BuildNumber"_s)) {
            const QString product = CorvaneShellText::gameProductForBuild(record.value(u"BuildNumber"_s));
            if (!product.isEmpty())
                record.insert(u"GameProduct"_s, product);
        }

        // All replies of a listing share one budget: one that would grow the
        // store past it is not kept, and a listed server keeps the listing's
        // fields. A reply that grows nothing (a refresh) is always kept.
        const qint64 growth = recordWeight(record) - weightBefore;
        if (growth > 0 && m_statusGrowth + growth > kStatusReplyBudget) {
            if (existing)
                sLastAddedIPandPort = key;
            return;
        }
        if (!existing)
            ++TotalRows;
        m_statusGrowth += growth;
        m_statusGrowthOf[ServerRecord::fold(key)] += growth;
        GSInfo->insert(key, std::move(record));
        sLastAddedIPandPort = key;
    });
}

} // namespace wg
