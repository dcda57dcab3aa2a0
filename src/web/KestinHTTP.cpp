#include "web/KestinHTTP.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilitiesNetwork.h"
#include "foundation/Zlib.h"
#include "platform/DialogService.h"
#include "platform/FileRead.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "web/DNSModule.h"
#include "web/PublicSuffix.h"
#include "foundation/LeadingNumber.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

#include <unistd.h>

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr QByteArrayView kBoundaryLine = "----------0xKhTmLbOuNdArY";
const QString kMultipartType = QStringLiteral("multipart/form-data, boundary=--------0xKhTmLbOuNdArY");
constexpr qint32 kMaxGetRedirects = 4;
constexpr int kMaxFollowUps = 2;      ///< SendRequest's redirects
constexpr int kMaxProbeRedirects = 3; ///< a download's probe
// The cookie jar of a browser: RFC 6265 asks a client to keep cookies of 4096
// bytes, 50 of one domain (here of one site, however many of its domains
// they name); a few hundred in all serve a client used again for one site. The Cookie header stays within the 8 KiB that servers commonly
// take for one header line.
constexpr qsizetype kMaxCookieSize = 4096; ///< characters of name and value
constexpr qsizetype kMaxCookiesPerDomain = 50;
constexpr qsizetype kMaxCookies = 300;
constexpr qsizetype kMaxCookieHeader = 8192; ///< characters of the header's value
// A HEAD answer is a header block: silence ends it after 5 s, and a server
// that trickles its headers is cut off after this many seconds.
constexpr int kHeadDeadline = 15;
// Content codings an answer may stack (servers send one, seldom two).
constexpr qsizetype kMaxContentCodings = 4;

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isRedirect(qint32 status)
{
    return status == 201 || (status >= 300 && status <= 399);
}

// A redirect the client follows: 304 names no other address, it says the
// copy the client holds is still good.
bool followsRedirect(qint32 status)
{
    return isRedirect(status) && status != 304;
}

// Why a redirect with an empty Location leads nowhere.
QString redirectNamesNoAddress(qint32 status)
{
    return u"the answer redirected (status %1) without naming an address"_s.arg(status);
}

// An address as a redirect chain compares it: scheme, host and port (the
// scheme's own when none is given), path and query.
QString addressKey(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(scheme == u"https" ? 443 : 80)) + url.path(QUrl::FullyEncoded) +
           (url.hasQuery() ? u'?' + url.query(QUrl::FullyEncoded) : QString());
}

// The protocol ParseURL takes an address for ("http" without a scheme it
// knows) and, in `rest`, what follows the scheme. The redirect rule asks it
// before an address is parsed, so both read a scheme alike.
QString protocolOf(const QString& address, QString* rest = nullptr)
{
    QString remainder = address.trimmed();
    QString protocol = QStringLiteral("http");
    const struct {
        const char* prefix;
        const char* protocol;
    } schemes[] = {{"http://", "http"}, {"https://", "https"}, {"ftp://", "ftp"}, {"ftps://", "ftps"}};
    for (const auto& scheme : schemes) {
        if (remainder.startsWith(QLatin1String(scheme.prefix), Qt::CaseInsensitive)) {
            remainder = remainder.mid(qsizetype(strlen(scheme.prefix)));
            protocol = QLatin1String(scheme.protocol);
        }
    }
    if (rest)
        *rest = remainder;
    return protocol;
}

// The leading decimal number of a text (after an optional sign); 0 without one.
double leadingNumber(const QString& text) { return LeadingNumber::decimal(text); }

// A length from a header: a whole decimal number of digits only, below 10^15;
// -1 for anything else (none, a sign, a fraction, an exponent, too many digits),
// so a hostile value can neither go negative nor overflow a 64-bit cast.
qint64 saneLength(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 15)
        return -1;
    qint64 value = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A header value's first ";" field, trimmed.
QString firstField(const QString& value)
{
    return value.section(u';', 0, 0).trimmed();
}

// A name from a server reduced to one file-name component: any folder part
// dropped; empty, "." and ".." refused (empty result).
QString safeFileName(const QString& offered)
{
    QString name = offered;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    name = name.trimmed();
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0)))
        return {};
    return name;
}

QByteArray base64Line(const QByteArray& bytes)
{
    return bytes.toBase64();
}

// A Location value (its bytes, as the header reader keeps them: one
// character each) as a URL reference: servers send raw UTF-8 or single-byte
// text there, so each byte outside printable ASCII is percent-encoded once,
// as it stands, and so is a "%" that starts no escape (a file named "100%");
// escapes already made and the rest go as sent. A lone "%" left in would
// make the URL parser encode every "%" of the reference again.
QByteArray referenceBytes(QByteArrayView bytes)
{
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes.at(i);
        const auto byte = static_cast<unsigned char>(ch);
        const bool lonePercent =
            ch == '%' && !(i + 2 < bytes.size() && isHex(bytes.at(i + 1)) && isHex(bytes.at(i + 2)));
        if (byte > 0x20 && byte < 0x7F && !lonePercent) {
            out += ch;
        } else {
            out += '%';
            out += "0123456789ABCDEF"[byte >> 4];
            out += "0123456789ABCDEF"[byte & 0x0F];
        }
    }
    return out;
}
} // namespace

KestinHTTP::KestinHTTP(QObject* parent) : HTTPSocket(parent), m_bodyLimit(kDefaultBodyLimit)
{
    setYield(true);
    Reset();
    setSynchronous(true, 30);
    connect(this, &HTTPSocket::HeadersReceived, this, &KestinHTTP::onHeadersReceived);
}

KestinHTTP::~KestinHTTP() = default;

void KestinHTTP::setSynchronous(bool flag, qint32 seconds)
{
    SynchronousBool = flag;
    Timeout = seconds;
}

void KestinHTTP::setBodyLimit(qint64 bytes)
{
    HTTPSocket::setBodyLimit(bytes);
    m_bodyLimit = HTTPSocket::bodyLimit();
}

// --- URLs --------------------------------------------------------------------------------

QString KestinHTTP::URLEncode(const QString& text, bool escape, bool reserved)
{
    static const QString kPlain = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789$-_.+!*(),");
    static const QString kReserved = QStringLiteral(";/?:@=&");
    const auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'); };
    QString out;
    out.reserve(text.size());
    const QList<uint> codes = text.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const uint code = codes.at(i);
        const QChar c = code < 0x10000 ? QChar(static_cast<char16_t>(code)) : QChar();
        if (code < 128 && kPlain.contains(c, Qt::CaseInsensitive)) {
            out += c;
        } else if (code < 128 && reserved && kReserved.contains(c)) {
            out += c;
        } else if (code == '%' && escape && i + 2 < codes.size() && codes.at(i + 1) < 128 && codes.at(i + 2) < 128 &&
                   isHex(QChar(static_cast<char16_t>(codes.at(i + 1)))) &&
                   isHex(QChar(static_cast<char16_t>(codes.at(i + 2))))) {
            out += c;
        } else {
            QString hex = QString::number(code, 16).toUpper();
            if (hex.size() == 1)
                hex.prepend(u'0');
            out += u'%' + hex;
        }
    }
    return out;
}

QString KestinHTTP::Unquote(const QString& text)
{
    if (text.startsWith(u'"') && text.endsWith(u'"'))
        return text.size() <= 1 ? QString() : text.mid(1, text.size() - 2);
    return text;
}

bool KestinHTTP::ParseURL(const QString& address)
{
    ServerProtocol = QStringLiteral("http");
    ServerAddress.clear();
    ServerPath.clear();
    ServerIP.clear();
    ServerPort = 80;
    User.clear();
    Pass.clear();

    QString rest;
    ServerProtocol = protocolOf(address, &rest);
    // Only http and https are spoken: another scheme is refused by name
    // rather than taken for a host.
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    if (const QRegularExpressionMatch scheme = kScheme.match(address.trimmed()); scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (name != u"http" && name != u"https") {
            setStopReason(
                kHostNotFound,
                u"the address %1 uses %2, and this client reaches http and https addresses only"_s.arg(address, name));
            return false;
        }
    }
    const bool defaultTlsPort = ServerProtocol == u"https";
    // The host part ends at the path, the query or the fragment (RFC 3986 3.2).
    const auto authorityEnd = [](const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'/' || text.at(i) == u'?' || text.at(i) == u'#')
                return i;
        }
        return qsizetype(-1);
    };
    // User information counts only inside the host part, so an "@" in a path
    // or query is not taken for it.
    const qsizetype firstEnd = authorityEnd(rest);
    const qsizetype at = rest.indexOf(u'@');
    if (at >= 0 && (firstEnd < 0 || at < firstEnd)) {
        const QString userInfo = rest.left(at);
        const qsizetype colon = userInfo.indexOf(u':');
        if (colon >= 0) {
            User = userInfo.left(colon);
            Pass = userInfo.mid(colon + 1);
            rest = rest.mid(at + 1);
        }
    }
    const qsizetype slash = authorityEnd(rest);
    const QString hostPort = slash < 0 ? rest : rest.left(slash);
    // The client reaches names and IPv4 addresses only, as its redirects do.
    if (hostPort.startsWith(u'[')) {
        setStopReason(kHostNotFound,
                      u"the address %1 names an IPv6 address, which this client does not connect to"_s.arg(address));
        return false;
    }
    const qsizetype colon = hostPort.indexOf(u':');
    if (colon < 0) {
        ServerAddress = hostPort;
        // TLS has its own standard port.
        ServerPort = defaultTlsPort ? 443 : 80;
    } else {
        ServerAddress = hostPort.left(colon);
        const QString portText = hostPort.mid(colon + 1);
        qsizetype digits = 0;
        while (digits < portText.size() && portText.at(digits) >= u'0' && portText.at(digits) <= u'9')
            ++digits;
        ServerPort = digits == 0 || digits > 6 ? 0 : portText.left(digits).toInt();
    }
    // Every refusal names its reason, as a failed exchange does: nothing was sent.
    if (!ServerAddress.isEmpty())
        ServerIP = lookUpHost(ServerAddress);
    if (ServerIP.isEmpty()) {
        if (ServerAddress.isEmpty())
            setStopReason(kHostNotFound, address.trimmed().isEmpty() ? u"no address was given"_s
                                                                     : u"the address %1 names no host"_s.arg(address));
        return false;
    }
    // The fragment belongs to the reader, never to the request.
    QString pathPart = slash < 0 ? QString() : rest.mid(slash);
    if (const qsizetype hash = pathPart.indexOf(u'#'); hash >= 0)
        pathPart.truncate(hash);
    if (pathPart.startsWith(u'/'))
        pathPart.remove(0, 1);
    ServerPath = URLEncode(u'/' + pathPart, true, true);
    if (!ServerAddress.contains(u'.') || ServerPort <= 0 || ServerPort > 65535) {
        if (ServerPort <= 0 || ServerPort > 65535)
            setStopReason(kInvalidPort, u"the address %1 names no valid port"_s.arg(address));
        else
            setStopReason(kHostNotFound, u"the address %1 names no host with a domain"_s.arg(address));
        emit OperationError(QStringLiteral("Bad URL!"), true);
        emit Cancelled();
        return false;
    }
    if (!ServerAddress.startsWith(u"www.", Qt::CaseInsensitive))
        CookieDomain = KestinUtilities::IsIP(ServerAddress) ? ServerAddress : u'.' + ServerAddress;
    else
        CookieDomain = ServerAddress.mid(3);
    CookiePath = ServerPath;
    SetRequestHeader(QStringLiteral("Host"), hostHeader());
    setAddress(ServerAddress, ServerIP, ServerPort);
    Path = ServerPath;
    // The header built from the credentials goes only to the origin it was
    // built for, whichever request comes next.
    if (m_authorizationOrigin &&
        !(same(m_authorizationOrigin->protocol, ServerProtocol) &&
          same(m_authorizationOrigin->address, ServerAddress) && m_authorizationOrigin->port == ServerPort))
        dropAuthorization();
    return true;
}

void KestinHTTP::setURL(const QString& address)
{
    if (ParseURL(address))
        url = address;
}

QString KestinHTTP::hostHeader() const
{
    // A header is ASCII: a name in another script goes as its ACE form, the
    // one the name server was asked about.
    const QByteArray ace = QUrl::toAce(ServerAddress);
    return (ace.isEmpty() ? ServerAddress : QString::fromLatin1(ace)) + u':' + QString::number(ServerPort);
}

QString KestinHTTP::lookUpHost(const QString& host)
{
    // The window that waits can end a slow lookup as it ends a transfer, and
    // so can Disconnect and the backstop its sources share: the one lookup
    // of every exchange of the object.
    const HostLookup found = lookUpForExchange(host, false, DNSModule::kLookupDeadlineMs / 1000);
    if (!found.addresses.isEmpty())
        return found.addresses.constFirst();
    setStopReason(found.error, found.reason);
    return {};
}

QString KestinHTTP::getURL()
{
    SetRequestHeader(QStringLiteral("Host"), hostHeader());
    return ServerProtocol + QStringLiteral("://") + ServerAddress + Path;
}

QString KestinHTTP::getURLDirectory() const
{
    const qsizetype last = ServerPath.lastIndexOf(u'/');
    return QStringLiteral("http://") + Address() + (last < 0 ? QString() : ServerPath.left(last + 1));
}

// --- Answer headers ---------------------------------------------------------------------

void KestinHTTP::onHeadersReceived(const InternetHeaders& received, int /*status*/)
{
    headers = received;
    processReceivedHeaders();
}

QString* KestinHTTP::plainField(const QString& headerName)
{
    const std::pair<QStringView, QString KestinHTTP::*> fields[] = {
        {u"Server", &KestinHTTP::hdrServer},
        {u"Date", &KestinHTTP::hdrDate},
        {u"X-Powered-By", &KestinHTTP::hdrXPoweredBy},
        {u"Expires", &KestinHTTP::hdrExpires},
        {u"Cache-Control", &KestinHTTP::hdrCacheControl},
        {u"Pragma", &KestinHTTP::hdrPragma},
        {u"Last-Modified", &KestinHTTP::hdrLastModified},
        {u"Connection", &KestinHTTP::hdrConnection},
        {u"X-Uncompressed-Content-Length", &KestinHTTP::hdrUncompressedContentLength},
        {u"Content-Description", &KestinHTTP::hdrContentDescription},
        {u"Content-Encoding", &KestinHTTP::hdrContentEncoding},
        {u"Content-Transfer-Encoding", &KestinHTTP::hdrContentTransferEncoding},
    };
    for (const auto& [name, field] : fields) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return &(this->*field);
    }
    return nullptr;
}

void KestinHTTP::clearAnswerLength()
{
    m_location.clear();
    Size = 0;
    IsChunked = false;
    for (QString* field : {&hdrContentLength, &hdrContentFileName, &hdrContentDisposition})
        field->clear();
}

void KestinHTTP::clearAnswerFields()
{
    clearAnswerLength();
    for (QString* field :
         {&hdrContentDescription, &hdrCacheControl, &hdrConnection, &hdrContentEncoding, &hdrContentTransferEncoding,
          &hdrContentType, &hdrDate, &hdrExpires, &hdrLastModified, &hdrPragma, &hdrServer, &hdrSetCookie,
          &hdrXPoweredBy, &hdrCharset, &hdrUncompressedContentLength})
        field->clear();
}

void KestinHTTP::processReceivedHeaders()
{
    if (!headers)
        headers = PageHeaders();
    // Each answer, each redirect hop's too, describes only itself: a length or
    // file name left from an earlier answer must not cap or name this one,
    // even when this one brought no usable headers.
    clearAnswerLength();
    QString status;
    if (headers) {
        const QByteArray& source = headers->Source();
        const qsizetype end = source.indexOf("\r\n");
        const QString firstLine = QString::fromLatin1(end < 0 ? source : source.left(end));
        status = firstLine.split(u' ').value(1);
    }
    if (LastErrorCode() == 22)
        status = QStringLiteral("516");
    bool ok = false;
    const qint32 number = status.toInt(&ok);
    if (!headers || status.isEmpty() || !ok || QString::number(number) != status) {
        iResultCode = 515;
        return;
    }
    // A body cut short (limit passed, connection lost, silence, deadline,
    // broken chunks) is no answer, whatever status came before it.
    const int error = LastErrorCode();
    const bool cut = !isBusy() && cutOnTheWire(error);
    iResultCode = cut ? 515 : number;
    clearAnswerFields();
    for (int i = 0; i < headers->Count(); ++i) {
        const QString name = headers->Name(i);
        const QString value = headers->Value(i);
        if (QString* field = plainField(name)) {
            *field = firstField(value);
        } else if (same(name, u"Location"_s)) {
            if (isRedirect(HTTPStatusCode())) {
                RedirectURL = firstField(value);
                // Followed whole: a ";" may belong to the target's path. The
                // value was read byte for byte: these are the header's own bytes.
                m_location = value.trimmed().toLatin1();
            }
        } else if (same(name, u"Set-Cookie"_s)) {
            KestinCookie cookie;
            if (cookie.Parse(value, CookieDomain, QString(), ServerPath))
                CookieAdd(cookie, ServerAddress);
        } else if (same(name, u"Content-Type"_s)) {
            hdrContentType = firstField(value);
            const QString parameter = value.section(u';', 1, 1).trimmed();
            if (!parameter.isEmpty() && same(parameter.section(u'=', 0, 0), u"charset"_s))
                hdrCharset = parameter.section(u'=', 1, 1);
        } else if (same(name, u"Content-Length"_s)) {
            hdrContentLength = firstField(value);
            Size = static_cast<double>(std::max<qint64>(0, saneLength(hdrContentLength)));
        } else if (same(name, u"Content-Disposition"_s)) {
            hdrContentDisposition = firstField(value);
            const QString parameter = value.section(u';', 1, 1).trimmed();
            hdrContentFileName = Unquote(parameter.section(u'=', 1, 1).trimmed());
        } else if (same(name, u"Content-Range"_s)) {
            if (Size == 0)
                Size = static_cast<double>(std::max<qint64>(0, saneLength(value.trimmed().section(u'/', 1, 1))));
        } else if (same(name, u"Transfer-Encoding"_s)) {
            IsChunked = same(value.trimmed(), u"chunked"_s);
        }
    }
}

// --- Cookies ---------------------------------------------------------------------------------

void KestinHTTP::CookieAdd(const KestinCookie& received, const QString& setterHost)
{
    // A cookie larger than a browser keeps is ignored whole, as a browser
    // ignores its Set-Cookie: a stored one of that name stays.
    if (received.Name().size() + received.Value().size() > kMaxCookieSize)
        return;
    KestinCookie cookie = received;
    QString domain = cookie.Domain().toLower();
    while (domain.startsWith(u'.'))
        domain.remove(0, 1);
    if (setterHost.isEmpty()) {
        // The program's own cookies count against the domain they name.
        cookie.setSite(domain);
    } else {
        // One for a public suffix would go to every site registered under it;
        // the suffix's own host may still keep one for itself.
        if (domain != setterHost.toLower() && PublicSuffix::isPublicSuffix(domain))
            return;
        // Whatever parent domain it names, a host's cookie takes its own
        // site's share, so naming many cannot crowd out another site.
        cookie.setSite(PublicSuffix::site(setterHost));
    }
    for (qsizetype i = 0; i < Cookies.size(); ++i) {
        if (Cookies.at(i).Compare(cookie)) {
            Cookies.removeAt(i);
            break;
        }
    }
    if (cookie.Expired())
        return;
    Cookies.append(cookie);
    // The jar keeps a browser's share, so a server that floods a client used
    // again cannot grow it, or the header it sends, without end: expired
    // cookies go first, then the oldest of the new cookie's site, then the
    // oldest of all. The new one is the youngest and stays.
    const auto ofDomain = [&](const KestinCookie& stored) { return same(stored.Site(), cookie.Site()); };
    qsizetype inDomain = std::count_if(Cookies.cbegin(), Cookies.cend(), ofDomain);
    if (inDomain <= kMaxCookiesPerDomain && Cookies.size() <= kMaxCookies)
        return;
    Cookies.removeIf([](const KestinCookie& stored) { return stored.Expired(); });
    inDomain = std::count_if(Cookies.cbegin(), Cookies.cend(), ofDomain);
    for (qsizetype i = 0; inDomain > kMaxCookiesPerDomain && i < Cookies.size();) {
        if (ofDomain(Cookies.at(i))) {
            Cookies.removeAt(i);
            --inDomain;
        } else {
            ++i;
        }
    }
    if (Cookies.size() > kMaxCookies)
        Cookies.remove(0, Cookies.size() - kMaxCookies);
}

QString KestinHTTP::CookiesData() const
{
    QStringList parts;
    for (const KestinCookie& cookie : Cookies)
        parts << cookie.Data();
    return parts.join(u';');
}

QString KestinHTTP::CookiesFilter(const QString& host, const QString& path) const
{
    QStringList parts;
    for (const KestinCookie& cookie : Cookies) {
        if (cookie.Match(host, path))
            parts << cookie.Data();
    }
    return parts.join(u';');
}

void KestinHTTP::setCookieHeaderForRequest()
{
    const bool secureChannel = same(ServerProtocol, u"https"_s);
    QString header;
    for (const KestinCookie& cookie : std::as_const(Cookies)) {
        if (!cookie.Match(CookieDomain, ServerPath) || (!secureChannel && cookie.Secure()))
            continue;
        // A cookie that would carry the header past its bound stays home;
        // the ones after it that still fit go.
        const QString data = cookie.Data();
        const qsizetype separator = header.isEmpty() ? 0 : 1;
        if (header.size() + separator + data.size() > kMaxCookieHeader)
            continue;
        if (separator)
            header += u';';
        header += data;
    }
    SetRequestHeader(QStringLiteral("Cookie"), header);
}

void KestinHTTP::guardRedirect(const QString& originProtocol, const QString& originAddress, qint32 originPort)
{
    if (same(ServerProtocol, originProtocol) && same(ServerAddress, originAddress) && ServerPort == originPort) {
        setCookieHeaderForRequest();
        return;
    }
    dropAuthorization();
    SetRequestHeader(QStringLiteral("Cookie"), QString());
}

QUrl KestinHTTP::currentAddress() const
{
    const bool standardPort = ServerPort == (same(ServerProtocol, u"https"_s) ? 443 : 80);
    // ServerPath is already percent-encoded and may carry a query.
    return QUrl(ServerProtocol.toLower() + QStringLiteral("://") + ServerAddress +
                (standardPort ? QString() : u':' + QString::number(ServerPort)) + ServerPath);
}

QUrl KestinHTTP::resolvedLocation() const
{
    return currentAddress().resolved(QUrl::fromEncoded(referenceBytes(m_location)));
}

void KestinHTTP::notFollowed(const QString& why)
{
    // The server's text, bounded and escaped as every header value in a message.
    const QString shown = InternetHeaders::shownValue(m_location);
    m_redirectRefusal = u"Did not follow the redirect to %1: %2."_s.arg(shown, why);
    setStopReason(kRedirectRefused, u"the redirect to %1 was not followed: %2"_s.arg(shown, why));
    emit OperationError(m_redirectRefusal, true);
}

bool KestinHTTP::redirectsRanOut(const QStringList& asked, int followed)
{
    if (!followsRedirect(HTTPStatusCode()) || m_location.isEmpty() || LastErrorCode() != kNoError)
        return false;
    nameRedirectChain(asked, followed);
    return true;
}

void KestinHTTP::nameRedirectChain(const QStringList& asked, int followed)
{
    // A loop: the next address was asked before; the chain since then is its length.
    const qsizetype seen = asked.lastIndexOf(addressKey(resolvedLocation()));
    if (seen >= 0) {
        const qsizetype length = asked.size() - seen;
        notFollowed(u"the redirects go round in a loop of %1 %2"_s.arg(length).arg(length == 1 ? u"redirect"_s
                                                                                               : u"redirects"_s));
        return;
    }
    notFollowed(
        u"the answer still redirected after %1 %2"_s.arg(followed).arg(followed == 1 ? u"redirect"_s : u"redirects"_s));
}

std::optional<QString> KestinHTTP::redirectTarget(const QString& originProtocol)
{
    // An empty reference would name the answering address itself.
    if (m_location.isEmpty())
        return std::nullopt;
    const QUrl target = resolvedLocation();
    const QString scheme = target.scheme().toLower();
    // What a man in the middle of a plain hop serves could pass for the file
    // the secure address named, so a transfer begun over TLS ends rather than leave it.
    if (same(originProtocol, u"https"_s) && scheme != u"https") {
        m_redirectRefusal =
            u"Refused the redirect to %1: it leaves the secure connection the transfer started on."_s.arg(
                InternetHeaders::shownValue(m_location));
        setLastErrorCode(kRedirectRefused);
        emit OperationError(m_redirectRefusal, true);
        return std::nullopt;
    }
    // Not followed, and the operation says why rather than end with no reason.
    const auto unfollowed = [&](const QString& why) -> std::optional<QString> {
        notFollowed(why);
        return std::nullopt;
    };
    if (scheme != u"http" && scheme != u"https")
        return unfollowed(u"it names no http or https address"_s);
    if (target.host().isEmpty())
        return unfollowed(u"it names no host"_s);
    // The client reaches hosts by name and IPv4 address only; a literal IPv6
    // address would need a bracketed host in the request, the cookie rules and
    // the name check, so it is refused rather than half followed.
    if (target.host().contains(u':'))
        return unfollowed(u"it names an IPv6 address, which this client does not connect to"_s);
    return target.toString(QUrl::FullyEncoded | QUrl::RemoveFragment);
}

QString KestinHTTP::GetCookieValueByName(const QString& name) const
{
    for (const KestinCookie& cookie : Cookies) {
        if (same(cookie.Name(), name))
            return cookie.Value();
    }
    return {};
}

QString KestinHTTP::GetCookieValue(qint32 index) const
{
    return index >= 1 && index <= Cookies.size() ? Cookies.at(index - 1).Value() : QString();
}

QString KestinHTTP::GetCookieName(qint32 index) const
{
    return index >= 1 && index <= Cookies.size() ? Cookies.at(index - 1).Name() : QString();
}

void KestinHTTP::AddCookie(const QString& name, const QString& value, const QString& domain, const QString& path,
                           qint32 maxAge)
{
    KestinCookie cookie;
    cookie.setName(name);
    cookie.setValue(value);
    cookie.setDomain(domain);
    cookie.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    cookie.SetDate(maxAge, true);
    CookieAdd(cookie);
}

// --- Form values -------------------------------------------------------------------------------

void KestinHTTP::SetPostFields(const QString& name, const QString& value)
{
    postFields.insert(name, value);
}

void KestinHTTP::SetPostFiles(const QString& name, const QString& path, const QString& uploadName, qint64 firstByte,
                              qint64 endByte)
{
    cascading(QStringLiteral("KestinHTTP.SetPostFiles"),
              [&] { SetPostFiles(name, FolderItem(path), uploadName, firstByte, endByte); });
}

void KestinHTTP::SetPostFiles(const QString& name, const FolderItem& file, const QString& uploadName, qint64 firstByte,
                              qint64 endByte)
{
    cascading(QStringLiteral("KestinHTTP.SetPostFiles"), [&] {
        if (file.isNull())
            throw NilObjectException(QStringLiteral("SetPostFiles: no file given for the part \"%1\"").arg(name));
        KestinHttpPostedFile part(file);
        if (firstByte >= 0 || endByte >= 0 || !uploadName.isEmpty()) {
            const qint64 length = file.Length();
            if (firstByte >= 0 && firstByte < length)
                part.setBeginByte(firstByte);
            if (endByte >= 0 && endByte < length)
                part.setEndByte(endByte);
            part.setUploadName(uploadName);
        }
        postFiles.insert(name, part);
    });
}

void KestinHTTP::SetPostFiles(const QString& name, const FolderItem& file, qint64 segment, qint64 segmentSize)
{
    cascading(QStringLiteral("KestinHTTP.SetPostFiles"), [&] {
        if (file.isNull())
            throw NilObjectException(QStringLiteral("SetPostFiles: no file given for the part \"%1\"").arg(name));
        if (segmentSize <= 0)
            return;
        const qint64 length = file.Length();
        const qint64 count = length / segmentSize + (length % segmentSize > 0 ? 1 : 0);
        if (segment < 1 || segment > count)
            return;
        const qint64 begin = segmentSize * (segment - 1);
        if (begin > length - 1)
            return;
        // The end is the first byte after the segment; the last segment's end is
        // the file's end, which the range form leaves unset.
        const qint64 end = std::min(begin + segmentSize, length);
        const QString number = QStringLiteral("000000") + QString::number(segment);
        const QString uploadName = file.Name() + u'.' + number.right(3);
        SetPostFiles(name, file, uploadName, begin, end);
    });
}

void KestinHTTP::ResetPostValues()
{
    Size = 0;
    postFields.clear();
    postFiles.clear();
}

void KestinHTTP::SetAuthentication(const QString& login, const QString& password, const QString& method)
{
    if (!login.isEmpty() && !password.isEmpty() && (same(method, u"BASIC"_s) || same(method, u"HASHED"_s))) {
        sAuthLogin = login;
        sAuthPassword = password;
        sAuthMethod = method;
    } else {
        sAuthLogin.clear();
        sAuthPassword.clear();
        sAuthMethod.clear();
        dropAuthorization();
    }
}

void KestinHTTP::dropAuthorization()
{
    SetRequestHeader(QStringLiteral("Authorization"), QString());
    m_authorizationOrigin.reset();
}

void KestinHTTP::setAuthorizationHeader(const QString& prefix)
{
    // Credentials cleared take their header with them, so it cannot go out
    // with a later request.
    if (sAuthLogin.isEmpty() || sAuthPassword.isEmpty()) {
        dropAuthorization();
        return;
    }
    m_authorizationOrigin = Origin{ServerProtocol, ServerAddress, ServerPort};
    if (same(sAuthMethod, u"BASIC"_s)) {
        SetRequestHeader(QStringLiteral("Authorization"),
                         prefix + QStringLiteral("Basic ") +
                             QString::fromLatin1(base64Line((sAuthLogin + u':' + sAuthPassword).toUtf8())));
    } else if (same(sAuthMethod, u"HASHED"_s)) {
        const QByteArray digest =
            QCryptographicHash::hash((sAuthLogin + u':' + sAuthPassword).toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .toUpper();
        SetRequestHeader(QStringLiteral("Authorization"),
                         prefix + QStringLiteral("Hashed ") +
                             QString::fromLatin1(base64Line(sAuthLogin.toUtf8() + ':' + digest)));
    }
}

// --- Bodies ----------------------------------------------------------------------------------------

namespace {
constexpr qint32 kUploadSilenceFactor = 4;
} // namespace

namespace {
// Appends every byte of the part's range, or raises ReadFailure saying why:
// a part that came short is never sent, not even as a smaller file.
void appendPart(QByteArray& body, const KestinHttpPostedFile& part)
{
    if (const QString reason = part.readInto(body); !reason.isEmpty())
        throw ReadFailure(FileRead::unreadableMessage(part.path(), reason));
}
} // namespace

QByteArray KestinHTTP::multipartBody(bool put)
{
    // Built straight into one block sized up front, so an upload segment is
    // held once while the body is prepared.
    qint64 expected = 4096;
    for (const auto& entry : postFiles)
        expected += std::max<qint64>(0, entry.second.UploadLength()) + 512;
    for (const auto& entry : postFields)
        expected += entry.first.size() * 3 + entry.second.size() * 3 + 128;
    QByteArray body;
    body.reserve(static_cast<qsizetype>(expected));
    body += kBoundaryLine;
    body += "\r\n";
    bool uploadsFile = false;
    for (const auto& entry : postFiles) {
        const KestinHttpPostedFile& part = entry.second;
        if (!part.IsReadable() || part.Directory() || part.Length() <= 0)
            continue;
        const QByteArray name = entry.first.toUtf8();
        const QString uploadName = part.UploadName();
        uploadsFile = uploadsFile || put;
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + uploadName.toUtf8() + "\r\n";
        body += kBoundaryLine;
        body += "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                QUrl::toPercentEncoding(uploadName) + "\"\r\n";
        body += "Content-Type:application/octet-stream\r\n";
        body += "Content-Length: " + QByteArray::number(part.UploadLength()) + "\r\n";
        // The digest is of the bytes read for the body, filled in once they came.
        qsizetype digestAt = -1;
        if (bCalcUploadSha1) {
            body += "Content-SHA1: ";
            digestAt = body.size();
            body += QByteArray(40, '0') + "\r\n";
        }
        body += "Content-Transfer-Encoding: binary\r\n\r\n";
        const qsizetype partAt = body.size();
        appendPart(body, part);
        if (digestAt >= 0)
            body.replace(digestAt, 40, KestinHttpPostedFile::sha1Of(QByteArrayView(body).sliced(partAt)).toLatin1());
        body += "\r\n";
        body += kBoundaryLine;
        body += "\r\n";
    }
    for (const auto& entry : postFields) {
        body += "Content-Disposition: form-data; name=\"" + entry.first.toUtf8() + "\"\r\n\r\n" +
                entry.second.toUtf8() + "\r\n";
        body += kBoundaryLine;
        body += "\r\n";
    }
    // A file upload waits longer than other requests (the far end may be busy
    // storing what it got), yet a peer that stalls still ends it: the wait
    // ends after four time-outs in which no byte moved. The caller puts
    // Timeout back afterwards.
    if (uploadsFile && Timeout > 0)
        Timeout *= kUploadSilenceFactor;
    return body;
}

QByteArray KestinHTTP::formDataBody()
{
    QByteArray body;
    body += kBoundaryLine;
    body += "\r\n";
    for (const auto& entry : postFields) {
        body += "Content-Disposition: form-data; name=\"" + entry.first.toUtf8() + "\"\r\n\r\n" +
                entry.second.toUtf8() + "\r\n";
        body += kBoundaryLine;
        body += "\r\n";
    }
    for (const auto& entry : postFiles) {
        const KestinHttpPostedFile& part = entry.second;
        if (!part.IsReadable() || part.Directory() || part.Length() <= 0)
            continue;
        // The whole file, whatever range the part holds, every byte of it.
        const FileRead::Whole whole = FileRead::readWhole(part.path());
        if (!whole)
            throw ReadFailure(FileRead::unreadableMessage(part.path(), whole.error));
        const QByteArray& bytes = whole.bytes;
        const QByteArray name = entry.first.toUtf8();
        const QString fileName = part.Name();
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + fileName.toUtf8() + "\r\n";
        body += kBoundaryLine;
        body += "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                QUrl::toPercentEncoding(fileName) + "\"\r\n";
        body += "Content-Type:application/octet-stream\r\n";
        body += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n";
        body += "Content-Transfer-Encoding: binary\r\n\r\n";
        body += bytes;
        body += "\r\n";
        body += kBoundaryLine;
        body += "\r\n";
    }
    return body;
}

namespace {
// The content codings an answer names, in the order they were applied: every
// Content-Encoding line, each a comma-separated list, as one list (RFC 9110
// 8.4). Names are lower-cased; "x-gzip" is "gzip"; "identity" and empty
// members change nothing and are left out.
struct ContentCoding {
    QString name;  ///< lower-cased; "x-gzip" as "gzip"
    QByteArray raw; ///< as the answer named it (ASCII letters lower-cased), for a message
};
QList<ContentCoding> contentCodings(const std::optional<InternetHeaders>& headers)
{
    QList<ContentCoding> codings;
    if (!headers)
        return codings;
    for (int i = 0; i < headers->Count(); ++i) {
        if (!same(headers->Name(i), u"Content-Encoding"_s))
            continue;
        for (const QString& member : headers->Value(i).split(u',')) {
            QString coding = member.trimmed().toLower();
            if (coding == u"x-gzip")
                coding = u"gzip"_s;
            // The header's value was read byte for byte: these are its bytes,
            // lower-cased as ASCII only, so a UTF-8 name stays one.
            if (!coding.isEmpty() && coding != u"identity")
                codings.append({coding, member.trimmed().toLatin1().toLower()});
        }
    }
    return codings;
}
} // namespace

namespace {
// Request headers set for one request: each goes back to what it was when
// the object ends (none: removed).
class OneRequestHeaders {
public:
    explicit OneRequestHeaders(HTTPSocket& socket) : m_socket(socket) {}
    ~OneRequestHeaders()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
            m_socket.SetRequestHeader(it->first, it->second);
    }
    OneRequestHeaders(const OneRequestHeaders&) = delete;
    OneRequestHeaders& operator=(const OneRequestHeaders&) = delete;

    void set(const QString& name, const QString& value)
    {
        keep(name);
        m_socket.SetRequestHeader(name, value);
    }
    // Whatever the request sets under the name goes when the object ends.
    void keep(const QString& name) { m_saved.append({name, m_socket.RequestHeader(name)}); }

private:
    HTTPSocket& m_socket;
    QList<std::pair<QString, QString>> m_saved;
};
} // namespace

KestinHTTP::OwnAuthorization::OwnAuthorization(KestinHTTP& http)
    : m_http(http), m_previous(http.RequestHeader(QStringLiteral("Authorization")))
{
}

KestinHTTP::OwnAuthorization::~OwnAuthorization()
{
    m_http.m_authorizationOrigin.reset();
    m_http.SetRequestHeader(QStringLiteral("Authorization"), m_previous);
}

bool KestinHTTP::cutOnTheWire(int error)
{
    return error == kBodyTooLarge || error == kLostConnection || error == kTimedOut || error == kBadAnswer ||
           error == kDeadlinePassed || error == kTooSlow || error == kCancelled || error == kHeadTooSlow;
}

void KestinHTTP::inflatePageResult()
{
    const QList<ContentCoding> codings = contentCodings(headers);
    // An answer without a body (204, 304, an error's empty page) has nothing to unpack.
    if (codings.isEmpty() || pageresult.isEmpty())
        return;
    // Cut on the wire, the data cannot be unpacked, and the wire's reason
    // (silence, a lost connection, the size cap) is the one told: half of a
    // compressed answer is no page either.
    if (cutOnTheWire(LastErrorCode())) {
        pageresult.clear();
        iResultCode = 515;
        return;
    }
    // Each stage may take the whole body limit, so a long stack would hold
    // the caller for as many passes: more than a few is refused unread.
    if (codings.size() > kMaxContentCodings) {
        pageresult.clear();
        setStopReason(kBadAnswer,
                      u"the answer was packed in %1 codings, more than the %2 this client unpacks"_s.arg(codings.size())
                          .arg(kMaxContentCodings));
        iResultCode = 515;
        return;
    }
    // A coding this client cannot undo leaves bytes no caller can read: no answer.
    for (const ContentCoding& coding : codings) {
        if (coding.name != u"gzip" && coding.name != u"deflate") {
            pageresult.clear();
            setStopReason(kBadAnswer, u"the answer was packed as %1, which this client cannot unpack"_s.arg(
                                          InternetHeaders::shownValue(coding.raw)));
            iResultCode = 515;
            return;
        }
    }
    qint32 hint = -1;
    if (!hdrUncompressedContentLength.isEmpty()) {
        const double value = std::floor(leadingNumber(hdrUncompressedContentLength));
        if (value > 0 && value < 2147483647.0)
            hint = static_cast<qint32>(value);
    }
    // Undone last applied first; every stage within the body limit, so a
    // stack of codings cannot grow past it on the way to the last.
    for (qsizetype stage = codings.size() - 1; stage >= 0; --stage) {
        const QString& encoding = codings.at(stage).name;
        Zlib zlib;
        zlib.setOutputLimit(m_bodyLimit);
        pageresult = zlib.DecompressBoth(MemoryBlock(pageresult), stage == 0 ? hint : -1).bytes();
        // An answer that cannot be unpacked is no answer, as one cut on the
        // wire is: the caller learns why rather than take an empty page for one.
        switch (zlib.failure()) {
        case Zlib::Failure::None:
            continue;
        case Zlib::Failure::TooLarge:
            setStopReason(kBodyTooLarge, u"the answer was larger than %1 once unpacked"_s.arg(sizeText(m_bodyLimit)));
            break;
        case Zlib::Failure::Empty:
        case Zlib::Failure::Unfinished:
            setStopReason(kBadAnswer, u"the answer's %1 data ended before its end"_s.arg(encoding));
            break;
        case Zlib::Failure::Damaged:
            setStopReason(kBadAnswer, zlib.failureDetail().isEmpty()
                                          ? u"the answer's %1 data was damaged"_s.arg(encoding)
                                          : u"the answer's %1 data was damaged (%2)"_s.arg(encoding,
                                                                                           zlib.failureDetail()));
            break;
        case Zlib::Failure::NoMemory:
            setStopReason(kBadAnswer, u"there was no memory to unpack the answer's %1 data"_s.arg(encoding));
            break;
        }
        pageresult.clear();
        iResultCode = 515;
        return;
    }
}

void KestinHTTP::setStopReason(int code, const QString& reason)
{
    setLastErrorCode(code);
    m_stopCode = code;
    m_stopReason = reason;
}

void KestinHTTP::clearStopReason()
{
    m_stopCode = kNoError;
    m_stopReason.clear();
}

QString KestinHTTP::lastErrorText() const
{
    // The client's own reason holds while no later exchange replaced its code.
    if (m_stopCode != kNoError && LastErrorCode() == m_stopCode)
        return m_stopReason;
    return HTTPSocket::lastErrorText();
}

QString KestinHTTP::failureReason(const QString& peer, const QString& noAnswer) const
{
    if (!m_redirectRefusal.isEmpty())
        return m_redirectRefusal;
    if (LastErrorCode() != kNoError)
        return lastErrorText();
    if (HTTPStatusCode() != 0)
        return QStringLiteral("the %1 answered with %2").arg(peer, statusText(HTTPStatusCode()));
    return noAnswer;
}

// --- Requests ----------------------------------------------------------------------------------------

QByteArray KestinHTTP::Get(const QString& address, qint32 maxRedirects)
{
    if (isBusy())
        throw NetworkException(QStringLiteral("KestinHTTP.Get: a request of this object is still running"));
    iResultCode = -1;
    m_redirectRefusal.clear();
    clearStopReason();
    QByteArray result;
    if (!ParseURL(address)) {
        // A stop is no bad address: nothing came, as from a stopped exchange.
        if (LastErrorCode() != kCancelled)
            result = "Bad URL";
    } else {
        const QString originProtocol = ServerProtocol;
        const QString originAddress = ServerAddress;
        const qint32 originPort = ServerPort;
        setCookieHeaderForRequest();
        const auto fetch = [&] {
            result = HTTPSocket::Get(getURL(), Timeout);
            headers = PageHeaders();
            processReceivedHeaders();
        };
        fetch();
        QStringList asked{addressKey(currentAddress())};
        const qint32 most = std::min(maxRedirects, kMaxGetRedirects);
        qint32 followed = 0;
        for (; followed < most && followsRedirect(iResultCode); ++followed) {
            const std::optional<QString> target = redirectTarget(originProtocol);
            if (!target || !ParseURL(*target))
                break;
            guardRedirect(originProtocol, originAddress, originPort);
            fetch();
            asked << addressKey(currentAddress());
        }
        if (followed == most && most > 0)
            redirectsRanOut(asked, followed);
        // A page is what the server meant, never its packed bytes: the
        // codings are undone, or the answer refused with its reason, as
        // every other request does. Get asks for none.
        pageresult = result;
        inflatePageResult();
        return pageresult;
    }
    pageresult = result;
    return result;
}

void KestinHTTP::post(const QString& /*url*/)
{
    if (!strUserAgent.isEmpty())
        SetRequestHeader(QStringLiteral("User-Agent"), strUserAgent);
    setCookieHeaderForRequest();
    // The request's head is built when it starts, an asynchronous one's too.
    const OwnAuthorization authorization(*this);
    setAuthorizationHeader(QString());
    SetRequestHeader(QStringLiteral("Referer"), Referer);
    if (SynchronousBool)
        pageresult = HTTPSocket::Post(getURL(), Timeout);
    else
        HTTPSocket::Post(getURL());
}

void KestinHTTP::SendRequest(const QString& method, const QString& address)
{
    cascading(QStringLiteral("KestinHTTP.SendRequest"), [&] {
        if (isBusy())
            throw NetworkException(QStringLiteral("KestinHTTP.SendRequest: a request of this object is still running"));
        const QString verb = method.toUpper();
        iResultCode = -1;
        m_redirectRefusal.clear();
        clearStopReason();
        pageresult.clear();
        headers.reset();
        setYield(true);
        if (!strUserAgent.isEmpty())
            SetRequestHeader(QStringLiteral("User-Agent"), strUserAgent);
        SetRequestHeader(QStringLiteral("Referer"), Referer);
        QByteArray answer;
        if (!ParseURL(address)) {
            if (LastErrorCode() != kCancelled)
                answer = "Bad URL";
        } else {
            setCookieHeaderForRequest();
            const qint32 callerTimeout = Timeout;
            // An upload's longer wait is for this request only.
            const auto restoreTimeout = qScopeGuard([&] { Timeout = callerTimeout; });
            if ((verb == u"POST" || verb == u"PUT") && (!postFields.isEmpty() || !postFiles.isEmpty()))
                SetPostContent(multipartBody(verb == u"PUT"), kMultipartType);
            // Its redirect follow-ups to the same origin carry it too.
            const OwnAuthorization authorization(*this);
            setAuthorizationHeader(QStringLiteral(" "));
            const QString originProtocol = ServerProtocol;
            const QString originAddress = ServerAddress;
            const qint32 originPort = ServerPort;
            answer =
                verb == u"GET" ? HTTPSocket::Get(getURL(), Timeout) : HTTPSocket::SendRequest(verb, getURL(), Timeout);
            headers = PageHeaders();
            processReceivedHeaders();
            QStringList asked{addressKey(currentAddress())};
            for (int followUp = 1; followUp <= kMaxFollowUps; ++followUp) {
                // An exchange cut by its deadline ends the call: no follow-up gets a minute more.
                if (!followsRedirect(HTTPStatusCode()) || ranOutOfTime())
                    break;
                const std::optional<QString> target = redirectTarget(originProtocol);
                if (!target || !ParseURL(*target))
                    break;
                guardRedirect(originProtocol, originAddress, originPort);
                const auto send = [&] {
                    answer = HTTPSocket::SendRequest(verb, getURL(), Timeout);
                    headers = PageHeaders();
                    processReceivedHeaders();
                };
                if (followUp < kMaxFollowUps) {
                    send();
                } else {
                    // Whatever goes wrong with the last follow-up, the answer held so far stands.
                    try {
                        send();
                    } catch (const RuntimeException&) {
                    }
                    redirectsRanOut(asked << addressKey(currentAddress()), followUp);
                    break;
                }
                asked << addressKey(currentAddress());
            }
        }
        pageresult = answer;
        inflatePageResult();
    });
}

void KestinHTTP::SubmitSoapRequest(const QString& address, const QString& envelope, const QString& soapAction)
{
    cascading(QStringLiteral("KestinHTTP.SubmitSoapRequest"), [&] {
        if (isBusy())
            throw NetworkException(
                QStringLiteral("KestinHTTP.SubmitSoapRequest: a request of this object is still running"));
        clearStopReason();
        if (!ParseURL(address))
            return;
        // The action names this request alone: a later request of the object goes without it.
        OneRequestHeaders own(*this);
        own.set(QStringLiteral("SOAPAction"), soapAction);
        SetPostContent(envelope.toUtf8(), QStringLiteral("text/xml;charset=UTF-8"));
        post(address);
        headers = PageHeaders();
        processReceivedHeaders();
        if (SynchronousBool)
            inflatePageResult();
    });
}

void KestinHTTP::SubmitRestRequest(const QString& method, const QString& address, const QString& body,
                                   const QString& type)
{
    cascading(QStringLiteral("KestinHTTP.SubmitRestRequest"), [&] {
        if (isBusy())
            throw NetworkException(
                QStringLiteral("KestinHTTP.SubmitRestRequest: a request of this object is still running"));
        iResultCode = -1;
        if (!ParseURL(address))
            return;
        static const struct {
            const char* word;
            const char* contentType;
        } kTypes[] = {
            {"xml", "application/xml;charset=UTF-8"},
            {"json", "application/json;charset=UTF-8"},
            {"php", "text/php;charset=UTF-8"},
            {"html", "application/x-www-form-urlencoded;charset=UTF-8"},
            {"upload", "multipart/form-data;charset=UTF-8"},
            {"javascript", "text/javascript;charset=UTF-8"},
            {"text", "text/plain;charset=UTF-8"},
            {"", "text/plain;charset=UTF-8"},
        };
        QString contentType = type;
        for (const auto& row : kTypes) {
            if (same(type, QLatin1String(row.word))) {
                contentType = QLatin1String(row.contentType);
                break;
            }
        }
        const QString verb = method.toUpper();
        const QByteArray bytes = body.toUtf8();
        // These headers describe this request alone: a later page, probe or
        // download of the object goes without them.
        OneRequestHeaders own(*this);
        if (verb != u"GET")
            own.set(QStringLiteral("Content-Length"), QString::number(bytes.size()));
        own.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
        own.set(QStringLiteral("Content-Type"), contentType);
        own.set(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip"));
        if (verb == u"POST")
            SetPostContent(bytes, contentType);
        else if (verb == u"GET" || verb == u"PUT" || verb == u"DELETE")
            SetRequestContent(bytes, contentType);
        else
            return;
        SendRequest(verb, address);
    });
}

void KestinHTTP::SubmitData(const QString& address, const QString&, const QString&)
{
    if (isBusy())
        throw NetworkException(QStringLiteral("KestinHTTP.SubmitData: a request of this object is still running"));
    clearStopReason();
    if (!ParseURL(address))
        return;
    if (postFields.isEmpty() && postFiles.isEmpty())
        return;
    SetPostContent(formDataBody(), kMultipartType);
    setYield(true);
    post(address);
    headers = PageHeaders();
    processReceivedHeaders();
    if (SynchronousBool)
        inflatePageResult();
}

void KestinHTTP::SubmitForm(const QString& address)
{
    cascading(QStringLiteral("KestinHTTP.SubmitForm"), [&] { SubmitData(address); });
}

qint32 KestinHTTP::Ping(const QString& address)
{
    if (isBusy())
        throw NetworkException(QStringLiteral("KestinHTTP.Ping: a request of this object is still running"));
    if (!m_redirectOrigin)
        clearStopReason();
    // ParseURL names why it refused the address.
    if (!ParseURL(address))
        return 0;
    if (m_redirectOrigin)
        guardRedirect(m_redirectOrigin->protocol, m_redirectOrigin->address, m_redirectOrigin->port);
    else
        setCookieHeaderForRequest();
    const int callerDeadline = deadline();
    const auto restoreDeadline = qScopeGuard([&] { setDeadline(callerDeadline); });
    setDeadline(kHeadDeadline);
    headers = GetHeaders(getURL(), 5);
    processReceivedHeaders();
    return HTTPStatusCode();
}

qint32 KestinHTTP::pingFollowingRedirects(const QString& address, QStringList* askedOut, int* hopsOut)
{
    m_redirectRefusal.clear();
    clearStopReason();
    qint32 status = Ping(address);
    // Each hop is guarded against the first request's origin, as in Get and SendRequest.
    const QScopedValueRollback origin(m_redirectOrigin,
                                      std::optional(Origin{ServerProtocol, ServerAddress, ServerPort}));
    QStringList asked{addressKey(currentAddress())};
    int hops = 0;
    for (; hops < kMaxProbeRedirects && followsRedirect(status) && !ranOutOfTime(); ++hops) {
        // A hop refused or leading nowhere is no answer: neither the ping nor a download goes on.
        const std::optional<QString> target = redirectTarget(m_redirectOrigin->protocol);
        if (!target) {
            if (m_stopCode == kNoError)
                setStopReason(kRedirectRefused, redirectNamesNoAddress(status));
            return 0;
        }
        status = Ping(*target);
        asked << addressKey(currentAddress());
    }
    if (askedOut)
        *askedOut = asked;
    if (hopsOut)
        *hopsOut = hops;
    // A loop leads nowhere; a long chain is still asked for at its last address.
    if (hops == kMaxProbeRedirects && followsRedirect(status) && !m_location.isEmpty() &&
        asked.contains(addressKey(resolvedLocation())) && redirectsRanOut(asked, hops))
        return 0;
    return status;
}

bool KestinHTTP::DownloadPing(const QString& address)
{
    // The probe asks as its download will.
    OneRequestHeaders own(*this);
    own.set(QStringLiteral("Accept-Encoding"), QStringLiteral("identity"));
    QStringList asked;
    int hops = 0;
    const qint32 status = pingFollowingRedirects(address, &asked, &hops);
    // A probe that ends still redirected says so, as a page does, not only its status.
    if (hops == kMaxProbeRedirects)
        (void)redirectsRanOut(asked, hops);
    if (status == 200)
        return true;
    // Every other answer is told too, as the download itself tells it.
    if (LastErrorCode() == kNoError)
        nameUnusableProbe(status);
    return false;
}

void KestinHTTP::nameUnusableProbe(qint32 status)
{
    if (status == 0)
        setStopReason(kBadAnswer, PageHeaders() ? u"the answer's status line held no status number"_s
                                                : u"no answer came"_s);
    else
        setStopReason(kNotSuccessful, u"the server answered with "_s + statusText(status));
}

void KestinHTTP::nameRedirectedDownload(const QStringList& asked, int hops)
{
    if (LastErrorCode() != kNotSuccessful || !followsRedirect(HTTPStatusCode()))
        return;
    headers = PageHeaders();
    processReceivedHeaders();
    if (m_location.isEmpty()) {
        setStopReason(kRedirectRefused, redirectNamesNoAddress(HTTPStatusCode()));
    } else if (hops == kMaxProbeRedirects || asked.contains(addressKey(resolvedLocation()))) {
        nameRedirectChain(asked, hops);
    } else {
        notFollowed(u"the download's own request was redirected, where its probe was not"_s);
    }
}

bool KestinHTTP::CheckAddress(const QString& host)
{
    clearStopReason();
    setLastErrorCode(kNoError);
    if (host.isEmpty()) {
        iResultCode = 514;
        setStopReason(kHostNotFound, u"no address was given"_s);
        return false;
    }
    // A stop wins over every answer: an ended token checks nothing, not
    // even the host found good before.
    const TransferStop& stop = transferStop();
    const auto ended = [&] {
        if (!stop.ended())
            return false;
        iResultCode = 514;
        (void)lookUpHost(host); // asks nothing: names the stop or the backstop
        return true;
    };
    if (ended())
        return false;
    if (same(host, lastgoodaddress))
        return true;
    const QString address = lookUpHost(host);
    if (address.isEmpty()) {
        iResultCode = 514;
        return false;
    }
    QTcpSocket probe;
    QEventLoop loop;
    bool connected = false;
    connect(&probe, &QTcpSocket::connected, &loop, [&] {
        connected = true;
        loop.quit();
    });
    connect(&probe, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // Bounded by the client's time-out (or the idle default), so an address
    // that swallows the connection attempt cannot hold the caller forever;
    // the token's stop and backstop end it at once.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(scaledMilliseconds(Timeout > 0 ? Timeout : kDefaultIdleSeconds));
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stop.ended())
            loop.quit();
    });
    watch.start();
    probe.connectToHost(address, 80);
    if (probe.state() != QAbstractSocket::UnconnectedState && !connected)
        loop.exec();
    probe.abort();
    if (ended())
        return false;
    if (connected) {
        lastgoodaddress = host;
        iResultCode = 0;
        return true;
    }
    // Refused or silent: the host is asked again next time, as after a
    // request that could not connect (it may have moved).
    DNSModule::ForgetFailedAddresses(host, {address});
    iResultCode = 514;
    setStopReason(kConnectionRefused, describeError(kConnectionRefused));
    return false;
}

void KestinHTTP::Stop()
{
    // The running exchange ends here; a download's half-written file goes with it.
    Disconnect();
    emit ProgressChange(QStringLiteral("Download Cancelled"));
}

std::optional<FolderItem> KestinHTTP::Download(const QString& address, const FolderItem& target)
{
    // A download asks for the file as it is, in no content coding (without
    // the header any coding would do, RFC 9110 12.5.3); what comes is saved
    // byte for byte (a .tar.gz sent with "Content-Encoding: gzip" stays one).
    OneRequestHeaders own(*this);
    own.set(QStringLiteral("Accept-Encoding"), QStringLiteral("identity"));
    QStringList asked;
    int hops = 0;
    const qint32 status = pingFollowingRedirects(address, &asked, &hops);
    // A probe that ended the download says why, as a transfer that failed does.
    if (status == 404 || status == 0) {
        if (status == 404 || LastErrorCode() == kNoError)
            nameUnusableProbe(status);
        return std::nullopt;
    }
    // Silence ends every transfer, a large one too.
    if (Size < 262144)
        Timeout = 30;
    else if (Size < 1048576)
        Timeout = 120;
    else if (Size < 26214400)
        Timeout = 300;
    else
        Timeout = 3000;
    // The file stops at the length the probe announced for the resource, or at
    // the caller's limit when that is smaller or nothing usable was announced
    // (Size holds only a sane whole number). The rate floor ends one that
    // crawls, in windows that grow with the announced size as the time-out
    // does; the deadline is only a backstop that follows from the floor.
    const qint64 callerLimit = fileLimit();
    const int callerDeadline = deadline();
    const int callerIdle = idleTimeout();
    const qint64 callerFloor = rateFloor();
    const int callerWindow = rateWindow();
    const auto restoreBounds = qScopeGuard([&] {
        setFileLimit(callerLimit);
        setDeadline(callerDeadline);
        setIdleTimeout(callerIdle);
        setRateFloor(callerFloor, callerWindow);
    });
    const qint64 announced = status >= 200 && status <= 299 && Size > 0 ? static_cast<qint64>(Size) : -1;
    if (announced > 0 && announced < callerLimit)
        setFileLimit(announced);
    setDeadline(std::max(callerDeadline, deadlineFor(fileLimit())));
    setIdleTimeout(Timeout);
    if (announced > 0)
        setRateFloor(callerFloor, std::max(callerWindow, rateWindowFor(announced)));
    FolderItem file = target;
    if (target.Directory() || target.NativePath().endsWith(u'/')) {
        const QString name = safeFileName(getFileName());
        if (name.isEmpty()) {
            // A folder and no usable name: nothing to write to.
            setStopReason(kFileFailed, u"the answer named no file to save it as"_s);
            return std::nullopt;
        }
        file = FolderItem(QDir(target.path()).filePath(name));
    }
    // The file's folder is made when missing (one level); one that cannot be
    // made ends the download with the system's reason, not with the file's
    // open failing for a folder that is not there.
    const FolderItem parent = file.Parent();
    if (!parent.isNull() && !parent.Exists() &&
        ::mkdir(QFile::encodeName(parent.path()).constData(), 0777) != 0 && errno != EEXIST) {
        setStopReason(kFileFailed, u"the folder %1 could not be made: %2"_s.arg(parent.path(),
                                                                                QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    if (!SynchronousBool) {
        // DownloadComplete tells whether the file came; one that could not
        // start (no file to write) raises none and is no file.
        HTTPSocket::Get(getURL(), file.path());
        if (!isBusy() && LastErrorCode() != kNoError)
            return std::nullopt;
        FileLastDownloaded = file;
        return file;
    }
    // A failed or cut transfer wrote nothing, so there is no file to name.
    if (!HTTPSocket::Get(getURL(), file.path(), Timeout)) {
        // The last address of a chain that still redirects is named as a page's chain is.
        nameRedirectedDownload(asked, hops);
        return std::nullopt;
    }
    FileLastDownloaded = file;
    return file;
}

namespace {
// The program's word for the kind of error, then what failed and why.
QString downloadFailure(const QString& kind, const QString& address, const QString& path, const RuntimeException& e)
{
    return kind + QStringLiteral("\nThe download of %1 into %2 failed: %3")
                      .arg(address, path, e.Message.isEmpty() ? e.className() : e.Message);
}
} // namespace

std::optional<FolderItem> KestinHTTP::Download(const QString& address, const QString& path)
{
    try {
        FolderItem item(path);
        if (path.endsWith(u'/') && !item.Exists())
            item.CreateAsFolder();
        return Download(address, item);
    } catch (const NilObjectException& e) {
        Services::dialogs().failureBox(downloadFailure(QStringLiteral("Nilobjectexception3"), address, path, e));
    } catch (const OutOfBoundsException& e) {
        Services::dialogs().failureBox(downloadFailure(QStringLiteral("Out of Bounds3"), address, path, e));
    } catch (const TypeMismatchException& e) {
        Services::dialogs().failureBox(downloadFailure(QStringLiteral("typemismatch3"), address, path, e));
    }
    return std::nullopt;
}

// --- The answer ------------------------------------------------------------------------------------------

void KestinHTTP::Reset()
{
    Size = 0;
    postFields.clear();
    postFiles.clear();
    for (QString* field :
         {&hdrContentFileName, &hdrContentDisposition, &hdrContentDescription, &hdrCacheControl, &hdrConnection,
          &hdrContentEncoding, &hdrContentTransferEncoding, &hdrContentType, &hdrDate, &hdrExpires, &hdrLastModified,
          &hdrPragma, &hdrServer, &hdrSetCookie, &hdrXPoweredBy, &hdrCharset})
        field->clear();
    pageresult.clear();
}

QString KestinHTTP::getPageResult(bool asUTF8) const
{
    if (asUTF8 && same(hdrCharset, u"utf-8"_s))
        return QString::fromUtf8(pageresult);
    return QString::fromLatin1(pageresult);
}

QString KestinHTTP::getPageResult(std::optional<QStringConverter::Encoding> encoding) const
{
    if (!encoding)
        return QString::fromLatin1(pageresult);
    QStringDecoder decoder(*encoding);
    return decoder.decode(pageresult);
}

void KestinHTTP::SavePageResultToFile(const FolderItem& target)
{
    if (hdrContentFileName.isEmpty() || target.isNull() || !target.Exists())
        return;
    FolderItem file = target;
    if (target.Directory()) {
        const QString name = safeFileName(hdrContentFileName);
        if (name.isEmpty())
            return;
        file = FolderItem(QDir(target.path()).filePath(name));
    }
    QSaveFile out(file.path());
    if (!out.open(QIODevice::WriteOnly) || out.write(pageresult) != pageresult.size() || !out.flush() ||
        ::fsync(out.handle()) != 0 || !out.commit())
        throw NilObjectException(QStringLiteral("SavePageResultToFile: \"%1\" could not be written").arg(file.path()));
    FileLastDownloaded = file;
}

} // namespace wg
