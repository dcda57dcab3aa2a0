#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"
#include "web/HTTPSocket.h"
#include "web/KestinCookie.h"
#include "web/KestinHttpPostedFile.h"
#include "web/Dictionary.h"
#include "web/FastJSON.h"
#include "web/JSONItem.h"

#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace wg {

// The program's HTTP client: every exchange with the web services goes through
// one of these. It prepares URLs (with a host-name check through DNSModule),
// keeps request headers, credentials and a cookie jar on the object, sends GET,
// POST, PUT, DELETE, SOAP and multipart requests over its HTTPSocket base, and
// leaves the answer in the object: body (`pageresult`), result code, recorded
// headers. The headers an operation sets for its own request (a REST call's
// Content-Length, Accept, Content-Type and Accept-Encoding, a SOAP call's
// SOAPAction, the Authorization built from the credentials, a download's
// "Accept-Encoding: identity") go with that request alone; those the caller
// sets stay on the object.
//
// Result codes (GetResultCode): 0 for a new object; -1 from the start of Get,
// SubmitRestRequest or SendRequest until an answer is taken in; the answer's
// HTTP status; 514 when CheckAddress could not connect; 515 when no header
// block came (refused, time-out, closed) or the status was no plain number,
// and when the body was cut (its limit or the inflating limit passed, the
// connection lost, silence or the deadline, broken chunks: LastErrorCode
// tells which; what came stays in the page result) or its compressed data
// could not be unpacked or is packed in a coding the client does not know
// (kBadAnswer; the page result empty); 516 when the socket
// reported error 22.
//
// A redirect (in Get, SendRequest, DownloadPing and Download) leads to its
// Location resolved against the address that answered, as RFC 3986 resolves
// a reference. The reference is read from the header's own bytes: each byte
// outside printable ASCII (raw UTF-8 or a single-byte code page, as servers
// send it) is percent-encoded once, as it stands, and so is a "%" that starts
// no escape; escapes already made are kept. A 304 is no redirect: it names
// no other address. A transfer that starts on
// https stays on it: a redirect whose resolved address is not https is not
// followed. Nor is one that names no http or https address, no host, or an
// IPv6 address (the client reaches names and IPv4 addresses only), nor one
// past the last the operation follows (Get 4 at most, SendRequest 2, a
// download's probe 3): that names a loop and its length when the chain came
// back to an address it asked, else how many it followed (a download's probe
// stops only at a loop; a longer chain is asked for at its last address, and
// when that answer too redirects, the download ends naming the chain the
// same way; it follows no redirect of its own request). Nothing
// is sent to an address not followed; LastErrorCode is kRedirectRefused,
// RedirectRefusal() names the Location as the server sent it,
// OperationError carries the same text and lastErrorText() says why. Get
// and SendRequest keep the redirecting answer; DownloadPing is false and
// Download writes nothing. A probe's redirect without a Location ends a
// download the same way.
//
// Cookies go only where they belong: each request carries one "Cookie" header
// rebuilt for it from the unexpired cookies that match its host and path
// (secure ones over https only), in jar order, at most 8,192 characters of
// them. A redirect to another scheme, host or port carries neither cookies
// nor Authorization. The jar is a browser's: a cookie whose name and value
// pass 4,096 characters is ignored, one from a server that names a public
// suffix as its domain (the Public Suffix List's "com", "co.uk") is refused,
// and it keeps at most 50 cookies of one site and 300 in all, dropping
// expired ones first, then the oldest. A server's cookies count against its
// host's site (the registrable domain, "example.com" for
// "a.b.example.com") whatever parent domain they name; the program's own
// (AddCookie) against the domain they name.
//
// Synchronous by default: a request waits in a nested event loop (see
// HTTPSocket) and `Timeout` seconds of silence end it; every exchange keeps
// HTTPSocket's bounds (a body of kDefaultBodyLimit, inflated answers too, a
// deadline of about a minute) unless the caller states others. A request
// made of several exchanges (redirects, follow-ups) stops at one that ran
// out of time. One request at a time per object. Main thread only.
class KestinHTTP : public HTTPSocket {
    Q_OBJECT
public:
    explicit KestinHTTP(QObject* parent = nullptr);
    ~KestinHTTP() override;

    // --- Mode and URL ----------------------------------------------------------------
    void setSynchronous(bool flag, qint32 seconds);
    [[nodiscard]] bool getSynchronous() const { return SynchronousBool; }
    // ParseURL, and when it accepts the URL keeps it as passed.
    void setURL(const QString& url);
    // ServerProtocol://ServerAddress + Path (no port); sets "Host" to host:port.
    QString getURL();
    // "http://" + the socket's address + ServerPath up to its last "/".
    [[nodiscard]] QString getURLDirectory() const;

    // --- Requests ----------------------------------------------------------------------
    // GET with at most min(maxRedirects, 4) redirects; the final body with
    // its content codings undone (none is asked for; one that cannot be
    // undone is no answer, 515, as in SendRequest), or "Bad URL" when the URL
    // is refused. Always synchronous.
    QByteArray Get(const QString& url, qint32 maxRedirects);
    // The REST engine: standing headers, multipart body for POST/PUT with form
    // values, at most two redirect follow-ups, content codings undone (as
    // for SOAP requests and forms, when synchronous).
    void SendRequest(const QString& method, const QString& url);
    void SubmitSoapRequest(const QString& url, const QString& envelope, const QString& soapAction);
    // method GET/POST/PUT/DELETE (any case); type a word of the table or a content type.
    void SubmitRestRequest(const QString& method, const QString& url, const QString& body, const QString& type);
    // The post fields and files as one multipart form (fields first).
    void SubmitData(const QString& url, const QString& unused1 = QString(), const QString& unused2 = QString());
    void SubmitForm(const QString& url);
    // HEAD request (5 s of silence, 15 s in all): the status, 0 when the URL
    // is refused or nothing came (a host not found is kHostNotFound, named in
    // lastErrorText()).
    qint32 Ping(const QString& url);
    // True when the URL, after at most three redirects, answers 200; any
    // other answer is false with its reason (a 304 is kNotSuccessful, "the
    // server answered with status 304 (not modified)").
    bool DownloadPing(const QString& url);
    // Can a TCP connection to port 80 of the host be opened (within Timeout)?
    // False with its reason (lastErrorText): no host, not found, stopped, no
    // connection. A stop of the token wins at every step, over a host found
    // good before too. An address that took no connection is forgotten, so
    // the next check or request looks the host up again.
    bool CheckAddress(const QString& host);
    // Fetches the URL into the target (a folder: the file name the server
    // offers, reduced to one safe name). None on 404, no answer or a refused
    // name, and then LastErrorCode and lastErrorText() say why (a probe
    // answered 404 is kNotSuccessful, "the server answered with status 404").
    // Only a whole 2xx answer is written; the file stops at the length the
    // probe announced, or at fileLimit() when that is smaller or none was
    // announced, and a transfer past it writes nothing. The rate floor holds,
    // in windows of rateWindowFor the announced size (or the caller's, when
    // longer); the deadline is deadlineFor that size (or the caller's, when
    // longer), the idle time-out `Timeout`. A synchronous call
    // returns the file only when it was written; LastErrorCode says why not.
    std::optional<FolderItem> Download(const QString& url, const FolderItem& target);
    std::optional<FolderItem> Download(const QString& url, const QString& path);
    // Ends the running exchange (Disconnect: a download's half-written file is
    // removed), then raises ProgressChange("Download Cancelled").
    void Stop();

    // --- Form values ---------------------------------------------------------------------
    void SetPostFields(const QString& name, const QString& value);
    void SetPostFiles(const QString& name, const QString& path, const QString& uploadName, qint64 firstByte,
                      qint64 endByte);
    void SetPostFiles(const QString& name, const FolderItem& file, const QString& uploadName, qint64 firstByte,
                      qint64 endByte);
    // Segment `segment` (from 1) of `segmentSize` bytes, uploaded as name + ".001" etc.
    void SetPostFiles(const QString& name, const FolderItem& file, qint64 segment, qint64 segmentSize);
    void ResetPostValues();
    void SetAuthentication(const QString& login, const QString& password, const QString& method);

    // --- The answer ---------------------------------------------------------------------
    // Empties the answer fields and form values; keeps request headers, cookies,
    // credentials, Timeout, the mode, the result code and RedirectURL.
    void Reset();
    // The body as text: UTF-8 when asked and the answer's charset is utf-8,
    // otherwise byte for byte (each byte one character, Latin-1).
    [[nodiscard]] QString getPageResult(bool asUTF8) const;
    // The body decoded in `encoding`; byte for byte without one.
    [[nodiscard]] QString getPageResult(std::optional<QStringConverter::Encoding> encoding) const;
    [[nodiscard]] const QByteArray& pageResultBytes() const { return pageresult; }
    // The body as a JSON item; none for an empty, HTML or malformed body.
    [[nodiscard]] std::optional<JSONItem> getJSONPageResult(std::optional<QStringConverter::Encoding> encoding) const;
    [[nodiscard]] std::optional<JSONItem> getJSONPageResult() const;
    // The body through FastJSON; none for an empty or malformed body.
    [[nodiscard]] std::optional<Dictionary> getJSONPageDictionaryResult() const;
    // The same, telling the shape of the top-level member `member` (an array
    // and an object both come as a Dictionary).
    [[nodiscard]] std::optional<Dictionary> getJSONPageDictionaryResult(const QString& member,
                                                                        FastJSON::MemberShape& shape) const;
    [[nodiscard]] qint32 GetResultCode() const { return iResultCode; }
    // Why the last Get, SendRequest, DownloadPing or Download stopped at a
    // redirect it did not follow (one that would have left TLS, or named no
    // http or https address, no host, or an IPv6 address), naming the
    // Location; empty when every redirect was followed.
    [[nodiscard]] const QString& RedirectRefusal() const { return m_redirectRefusal; }
    // Why the last operation stopped, naming the bound or the address where
    // the client's own rules stopped it (an answer larger than the body
    // limit once unpacked, a redirect not followed); otherwise HTTPSocket's
    // lastErrorText. Empty when nothing failed.
    [[nodiscard]] QString lastErrorText() const;
    // Why the last exchange gave the caller nothing, for a message: the
    // redirect not followed, else the bound or fault that stopped it, else
    // "the <peer> answered with status N", else `noAnswer`.
    [[nodiscard]] QString failureReason(const QString& peer, const QString& noAnswer) const;
    [[nodiscard]] QString GetContentType() const { return hdrContentType; }
    [[nodiscard]] QString getFileName() const { return hdrContentFileName; }
    [[nodiscard]] std::optional<FolderItem> GetFileLastDownloaded() const { return FileLastDownloaded; }
    // Writes the body to the folder entry the answer named (one safe name), or
    // to the given file; nothing when the answer named no file.
    void SavePageResultToFile(const FolderItem& target);

    // --- Settings -----------------------------------------------------------------------
    [[nodiscard]] QString UserAgent() const { return strUserAgent; }
    void setUserAgent(const QString& value) { strUserAgent = value; }
    [[nodiscard]] QString getReferer() const { return Referer; }
    void setReferer(const QString& value) { Referer = value; }
    // Largest body held in memory and largest inflated answer (kDefaultBodyLimit by default).
    void setBodyLimit(qint64 bytes);

    // --- Cookies ----------------------------------------------------------------------
    [[nodiscard]] QString GetCookieValueByName(const QString& name) const;
    [[nodiscard]] qint32 GetCookieCount() const { return static_cast<qint32>(Cookies.size()); }
    [[nodiscard]] QString GetCookieValue(qint32 index) const; ///< from 1
    [[nodiscard]] QString GetCookieName(qint32 index) const;  ///< from 1
    void AddCookie(const QString& name, const QString& value, const QString& domain, const QString& path,
                   qint32 maxAge);
    // Every cookie's name=value, joined by ";".
    [[nodiscard]] QString CookiesData() const;
    // Those whose Match(host, path) holds, joined by ";".
    [[nodiscard]] QString CookiesFilter(const QString& host, const QString& path) const;
    [[nodiscard]] const QList<KestinCookie>& cookieJar() const { return Cookies; }
    // The upload parts prepared so far, in order (for tests and diagnostics).
    [[nodiscard]] QList<KestinHttpPostedFile> postedFilesForTesting() const { return postFiles.values(); }

    // --- Answer fields (read by callers and tests) ----------------------------------------
    bool SynchronousBool = true;
    qint32 Timeout = 30;
    qint32 iResultCode = 0;
    bool bCalcUploadSha1 = false;
    QString RedirectURL;
    std::optional<FolderItem> FileLastDownloaded;
    QString sAuthLogin, sAuthPassword, sAuthMethod;
    double Size = 0;
    bool IsChunked = false;
    QString hdrDate, hdrServer, hdrXPoweredBy, hdrSetCookie, hdrExpires, hdrCacheControl, hdrPragma, hdrLastModified,
        hdrConnection, hdrContentType, hdrContentFileName, hdrContentEncoding, hdrContentDisposition,
        hdrContentDescription, hdrCharset, hdrContentTransferEncoding, hdrUncompressedContentLength, hdrContentLength;
    // The URL parts that ParseURL prepared last.
    QString ServerProtocol = QStringLiteral("http");
    QString ServerAddress, ServerPath, ServerIP, Path, User, Pass, CookieDomain, CookiePath;
    qint32 ServerPort = 80;
    QString url;

    // Percent-encodes a text: letters, digits and "$-_.+!*()," stay; ";/?:@=&"
    // stay when `reserved`; an existing "%XX" stays when `escape`; every other
    // character becomes "%" and its code in upper-case hexadecimal.
    [[nodiscard]] static QString URLEncode(const QString& text, bool escape, bool reserved);
    // Without one pair of enclosing double quotes.
    [[nodiscard]] static QString Unquote(const QString& text);

signals:
    void OperationError(const QString& message, bool flag);
    void Cancelled();
    void ProgressChange(const QString& status);

private:
    // Splits the URL (the host part ends at "/", "?" or "#"; the fragment is
    // dropped) and looks its host up (ended at once by a stop of the token
    // or its backstop, within DNSModule's bound otherwise). False, with its
    // reason, for a host whose lookup gave no address (DNSModule::failureText:
    // not found, only IPv6 addresses, the name server not reachable for
    // now), no name server answering, a stop (kCancelled), the backstop
    // (kDeadlinePassed), a scheme other than http and https, a bracketed
    // IPv6 literal, or an address without a host, a domain or a valid port.
    bool ParseURL(const QString& url);
    // The host's IPv4 address, looked up within DNSModule's bound and ended
    // by the token's stop or backstop or Disconnect, which win over an answer
    // that came with them (lookUpForExchange); empty, with the reason set
    // (stopped, the backstop passed, no name server answered, or the
    // resolver's answer in words), otherwise.
    [[nodiscard]] QString lookUpHost(const QString& host);
    // The "Host" request header for the prepared URL (the name's ACE form).
    [[nodiscard]] QString hostHeader() const;
    void processReceivedHeaders();
    // Empties what an answer's headers set: the size, length and file name
    // alone, or every header field.
    void clearAnswerLength();
    void clearAnswerFields();
    // The field that keeps an answer header stored as its first field alone;
    // nullptr for headers with rules of their own.
    QString* plainField(const QString& headerName);
    void post(const QString& url);
    // Keeps a cookie that `setterHost` sent (empty: one the program adds),
    // within the jar's shares; one naming a public suffix is refused.
    void CookieAdd(const KestinCookie& received, const QString& setterHost = QString());
    // The "Cookie" header for the prepared URL: matching, unexpired cookies, secure ones over https.
    void setCookieHeaderForRequest();
    // After a redirect was prepared: drops Authorization and Cookie when it left the first request's origin.
    void guardRedirect(const QString& originProtocol, const QString& originAddress, qint32 originPort);
    // The address that answered last: protocol, host, the port when it is not
    // the protocol's own, and ServerPath.
    [[nodiscard]] QUrl currentAddress() const;
    // Where the last answer's redirect leads: its Location resolved against
    // currentAddress() as RFC 3986 resolves a reference (absolute,
    // scheme-relative, root-relative or path-relative), without a fragment.
    // None when it named no address, one off http and https, or one without
    // a host; none too, with the refusal recorded and reported, when a
    // transfer that began over `originProtocol` "https" would leave TLS.
    [[nodiscard]] std::optional<QString> redirectTarget(const QString& originProtocol);
    // The last answer's Location resolved against currentAddress(), as it stands.
    [[nodiscard]] QUrl resolvedLocation() const;
    // Ends the operation at the last answer's redirect, saying why it was not followed.
    void notFollowed(const QString& why);
    // After `followed` redirects, as many as the operation follows, whose
    // answers came from `asked` (address keys, the first request's too): when
    // the last answer still redirects, ends the operation naming a loop and
    // its length (the next address was asked before) or the chain's length;
    // true when it did.
    bool redirectsRanOut(const QStringList& asked, int followed);
    // Ends the operation at the last answer's redirect, naming the loop it
    // closes or the chain's length.
    void nameRedirectChain(const QStringList& asked, int followed);
    // A download whose own request (after the probe's `hops` redirects, whose
    // answers came from `asked`) was redirected, which it does not follow:
    // says so, naming a loop or the chain as a page's redirects are named.
    void nameRedirectedDownload(const QStringList& asked, int hops);
    // Ping, then up to three redirects, each guarded against the first address;
    // 0 when a redirect was refused. The addresses that answered (address
    // keys) and the redirects followed go to `asked` and `hops` when given.
    qint32 pingFollowingRedirects(const QString& url, QStringList* asked = nullptr, int* hops = nullptr);
    // Ends a download's probe that got `status` (0: none that is a number)
    // with its reason.
    void nameUnusableProbe(qint32 status);
    [[nodiscard]] QByteArray multipartBody(bool put);
    [[nodiscard]] QByteArray formDataBody();
    void setAuthorizationHeader(const QString& prefix);
    // Removes the Authorization header and forgets its origin.
    void dropAuthorization();
    // The Authorization header that a request builds from the credentials is
    // that request's own: when the object ends, the header the request
    // found (none, or one the caller set) is back and no origin is kept.
    // The credentials stay, so the next engine request or post builds its
    // own again; a page, probe or download goes without it.
    class [[nodiscard]] OwnAuthorization {
    public:
        explicit OwnAuthorization(KestinHTTP& http);
        ~OwnAuthorization();
        OwnAuthorization(const OwnAuthorization&) = delete;
        OwnAuthorization& operator=(const OwnAuthorization&) = delete;

    private:
        KestinHTTP& m_http;
        QString m_previous;
    };
    // Undoes the answer's content codings, last applied first: gzip (also
    // named x-gzip) and deflate (zlib or raw), each stage within the body
    // limit; identity changes nothing. One cut there is no answer (515),
    // with kBodyTooLarge and a reason that names the limit, and so is one
    // that cannot be unpacked (kBadAnswer and why: its data ended early or
    // was damaged, or a coding is one this client does not know). One cut
    // on the wire keeps the wire's reason; the page result is empty.
    void inflatePageResult();
    // An error that cut the answer's body on the wire (its limit, a lost
    // connection, silence, a deadline or the floor, broken chunks, a stop).
    [[nodiscard]] static bool cutOnTheWire(int error);
    // Ends the operation with the client's own code and reason, which
    // lastErrorText gives while no later exchange replaced the code.
    void setStopReason(int code, const QString& reason);
    void clearStopReason();
    void onHeadersReceived(const InternetHeaders& received, int status);

    CiMap<KestinHttpPostedFile> postFiles;
    CiMap<QString> postFields;
    std::optional<InternetHeaders> headers;
    QList<KestinCookie> Cookies; ///< the jar, in arrival order (the framework's index 1 is element 0)
    QString lastgoodaddress;
    QByteArray pageresult;
    QString strUserAgent;
    QString Referer;
    qint64 m_bodyLimit;
    struct Origin {
        QString protocol;
        QString address;
        qint32 port = 0;
    };
    std::optional<Origin> m_redirectOrigin; ///< set while Ping follows a redirect chain
    std::optional<Origin> m_authorizationOrigin; ///< where the Authorization built from the credentials may go
    QString m_redirectRefusal;
    QByteArray m_location; ///< the last answer's Location, whole, as its bytes; empty when a redirect named none
    int m_stopCode = kNoError; ///< the code setStopReason set; kNoError when none
    QString m_stopReason;
};

} // namespace wg
