#pragma once

#include <QString>

#include <memory>

namespace wg {

class KestinHTTP;

// The client of the vault API, the REST web service that answers in JSON. One
// object sends one HTTP request per call and keeps the status of the last one
// (getStatusCode). Every request follows one pattern (sendRequest): a new
// KestinHTTP client with the program's user agent, the address
// StorageAPIBaseURL + path, a time-out of the setting NetworkGlobalTimeout
// times the request's factor, and the body sent as
// "application/json;charset=UTF-8". Callers make a new object per task.
//
// Requests are synchronous: the caller waits in a nested event loop until the
// answer has come or the time-out has passed. Main thread only.
class VaultAPI {
public:
    VaultAPI();
    virtual ~VaultAPI();
    VaultAPI(const VaultAPI&) = delete;
    VaultAPI& operator=(const VaultAPI&) = delete;

    // Sends one bug report as PUT to "bugreport/". The texts are escaped for
    // HTML (unescaped first, so an entity already there is not doubled);
    // "bugforprojectid" is sent only for an id above 0. True once the request
    // was made, whatever the answer's status; false when an error stopped it.
    // Never raises.
    bool PostBugReport(const QString& bugtitle, const QString& bugforproject, qint32 bugforprojectid,
                       const QString& reportername, const QString& reporteremail, const QString& reportersystemspecs,
                       const QString& bugtype, const QString& bugdescription, const QString& bugerrortrace);

    // Status of the last request: the HTTP status, or the HTTP client's own
    // code for an exchange that brought no usable answer; 0 before any.
    [[nodiscard]] qint32 getStatusCode() const { return iStatusCode; }

    // Put in front of every request path; ends with "/". The vault API's
    // address from the service table at creation.
    QString StorageAPIBaseURL;

    // Sent with every request.
    static const QString kUserAgent;

protected:
    // The request pattern: creates the client, sends `method` to
    // StorageAPIBaseURL + `path` with `body` as JSON, stores the result code in
    // iStatusCode and hands the client back so the caller can read the answer.
    // `timeoutFactor` multiplies NetworkGlobalTimeout; 0 or less means no
    // time-out. Raises what the client raises.
    std::unique_ptr<KestinHTTP> sendRequest(const QString& method, const QString& path, const QString& body,
                                            qint32 timeoutFactor);
    // A text as the service stores it: unescaped, then escaped for HTML.
    [[nodiscard]] static QString escaped(const QString& text);

    qint32 iStatusCode = 0;
};

} // namespace wg
