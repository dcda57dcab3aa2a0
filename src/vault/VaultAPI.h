#pragma once

#include "platform/CiMap.h"
#include "web/Dictionary.h"
#include "web/JSONItem.h"
#include "web/TransferStop.h"
#include "web/TransferWait.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace wg {

class KestinHTTP;
class ProgressBar;
class ProjectDownload;
class ProjectItem;

// The client of the vault API, the REST web service that answers in JSON. One
// object sends one HTTP request per call and keeps the status of the last one
// (getStatusCode), and the project records of its last listing or fetch.
// Every request follows one pattern (sendRequest): a new
// KestinHTTP client with the program's user agent, the address
// StorageAPIBaseURL + path, a time-out of the setting NetworkGlobalTimeout
// times the request's factor, a body limit and a deadline that fit the
// answer, and the body sent as "application/json;charset=UTF-8". Callers make
// a new object per task.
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

    // ---- Reading ----------------------------------------------------------------------------
    // The service's version text; empty when it gives none.
    [[nodiscard]] QString Version();
    // Not owned; nothing reads it.
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }
    // Replaces the loaded records with the listing of a category caption
    // ("Module", "Visual Effect", ...) on "project/WORD/[game/][extra/]". No
    // request for a caption without a word. True on status 200 with an object
    // whose "results" holds project objects only, as an array (empty: a vault
    // with nothing in it) or an object of them; anything else is told by
    // lastFailure ("... is not a listing").
    bool GetProjectList(const QString& game, const QString& category, const QString& extra);
    // The same on "module/[first/][second/]".
    bool GetModuleList(const QString& first, const QString& second);
    // Fetches one whole project ("project/ID/") or module ("module/ID/") and
    // adds it to the loaded records (only the record of that id: another one
    // in the answer is not stored); no request for an id below 1. True, as a
    // listing is, only for an answer that holds its "results". A listing
    // asked while a listing or fetch waits (from a handler its wait runs) is
    // the later choice: the earlier request's answer is dropped (false), so
    // it never replaces or joins the later listing's records.
    bool GetProject(qint32 id);
    bool GetModule(qint32 id);
    // The rows the last listing passed over because a field had the wrong
    // shape ("language" a text, say; a null reads as absent and passes), as
    // a notice for the list; empty when every row was read.
    [[nodiscard]] QString listingNotice() const;
    [[nodiscard]] qint32 getProjectItemCount() const;
    // The key at a position from 0, in the records' own order; empty out of range.
    [[nodiscard]] QString getProjectItemKeyforIndex(qint32 index) const;
    // The loaded record under the key (shared, not copied); with `full`, a
    // listing row is first fetched whole, and none comes back when that
    // failed (a row is never given for the whole project): lastFailure says why.
    std::shared_ptr<ProjectItem> getProjectItem(const QString& key, bool full);
    std::shared_ptr<ProjectItem> getProjectItem(qint32 index, bool full);

    // ---- Sending ----------------------------------------------------------------------------
    // Sends a project body built from separate fields: PUT for an id below 1
    // (a new project), POST otherwise. `properties` and `downloads` may be null.
    void UpdateProject(qint32 id, const QString& projectname, const QString& category, bool nwn1, bool nwn2,
                       qint32 zrpid, const QString& vaultcategory, qint32 vaultid, qint32 nexusid, qint32 flags,
                       const CiMap<QString>* properties, const CiMap<std::shared_ptr<ProjectDownload>>* downloads);
    void AddProject(const QString& projectname, const QString& category, bool nwn1, bool nwn2, qint32 zrpid,
                    const QString& vaultcategory, qint32 vaultid, qint32 nexusid, qint32 flags,
                    const CiMap<QString>* properties, const CiMap<std::shared_ptr<ProjectDownload>>* downloads);
    // Sends a project's JSON text unchanged with the API login as Basic
    // authorization: POST (an update) when `projectId`, the project's own id
    // field that the text names, is above 0, else PUT (a new project); the
    // text is never searched for an id, which a member of its properties may
    // name too. True on status 200 with an empty body or a JSON
    // answer that refuses nothing; one rule over every shape (an object, an
    // array of objects, their "results" as an object or an array of objects):
    // an "error" that holds something (a text other than blanks, a number
    // other than 0, true, members) or a "success" that is false refuses the
    // save, told by lastFailure ("... refused the save: ..."), and so does a
    // 200 answer that is no JSON ("... is not the vault's answer"). After a
    // PUT, the id of the first record that names one is kept for
    // GetLastResultId when it is a whole number from 1 to the 32-bit limit;
    // any other is not kept and saveNotice says so.
    bool ProjectPost(const QString& json, qint32 projectId);
    // What the last save that went through leaves the user to check (a
    // created project whose id the answer did not give usably); empty otherwise.
    [[nodiscard]] const QString& saveNotice() const { return m_saveNotice; }
    // Asks for the API project of an older-vault entry on
    // "project/vault/CATEGORY/ID/" (the category as one escaped path segment).
    // True on status 200 with an answer that holds its "results", whether or
    // not a project was found.
    bool HasVaultProject(const QString& vaultcategory, qint32 vaultid);

    [[nodiscard]] QString GetLastResult() const { return sMyLastResult; }
    [[nodiscard]] qint32 GetLastResultId() const { return iMyLastResultId; }
    [[nodiscard]] std::optional<JSONItem> GetLastResultJson() const { return jsonResult; }

    // Status of the last request: the HTTP status, or the HTTP client's own
    // code for an exchange that brought no usable answer; 0 before any.
    [[nodiscard]] qint32 getStatusCode() const { return iStatusCode; }
    // Why the last request sent brought no usable answer, as a message for the
    // user naming the server: "Could not reach the vault server ADDRESS: REASON"
    // when no answer came, else what was wrong with it (a cut answer names
    // the bound it passed); empty after a whole 2xx answer and before any
    // request, never empty after one that failed.
    [[nodiscard]] QString lastFailure() const;
    // False when the last request sent got no answer at all (no connection,
    // nothing came back); true after any status line, an error status too.
    [[nodiscard]] bool lastRequestReachedServer() const { return m_lastHttpStatus != 0; }
    // The token of the work that waits on this object's requests: its stop
    // ends the request at work (a listing of many MB included) and refuses
    // later ones, told as stopped.
    void setStop(const TransferStop& stop) { m_wait = TransferWait(stop); }
    // The wait of a window that keeps this object across its openings: each
    // request takes the wait's current token, so the window's close ends
    // the request at work and one made after it is shown again goes out.
    void setStop(const TransferWait& wait) { m_wait = wait; }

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
    // `beforeSend`, when given, prepares the client (credentials) just before the request goes.
    std::unique_ptr<KestinHTTP> sendRequest(const QString& method, const QString& path, const QString& body,
                                            qint32 timeoutFactor,
                                            const std::function<void(KestinHTTP&)>& beforeSend = {});
    // A text as the service stores it: unescaped, then escaped for HTML.
    [[nodiscard]] static QString escaped(const QString& text);

    qint32 iStatusCode = 0;

private:
    int m_lastErrorCode = 0;   ///< the client's LastErrorCode of the last request
    QString m_lastErrorText;   ///< the client's lastErrorText of the last request
    int m_lastHttpStatus = 0;  ///< the status line's number of the last request; 0 when none came
    QString m_unusable;        ///< what a whole 200 answer lacked ("is not a listing"); empty when usable
    qsizetype m_rowsPassedOver = 0;  ///< rows of the last listing that could not be read
    QString m_firstRowFailure;       ///< the first of them and why
    QString m_saveNotice;            ///< see saveNotice()
    QString m_recordFailure;         ///< why the record a fetch asked for could not be read
    quint64 m_listing = 0;     ///< counts the listings asked for; a request that waited past a later one drops its answer
    TransferWait m_wait;

    // The outcome code of a request that was sent: 0 for 200 (-1 for an
    // empty body where that fails), 0 for 400, -1 otherwise.
    void setOutcome(qint32 status, bool emptyBodyFails, bool bodyEmpty);
    bool loadListing(const QString& path);
    bool fetchOne(const QString& word, qint32 id);
    // With `only` above 0, stores only the record of that id.
    void LoadProjectListingXMLJson(const JSONItem& answer, bool full, qint32 only = 0);
    void LoadProjectListingXMLDict(const Dictionary& answer, bool full);
    // Runs the parse of one record into `item`: true when it read; a failure
    // is noted as a listing's row passed over, or with `only` above 0 as the
    // fetch's when the record is the one asked for.
    bool readRecord(qsizetype position, qint32 only, const ProjectItem& item, const std::function<void()>& parse);

public:
    ProgressBar* ProgressBarDisplay = nullptr;
    QString sMyLastResult;
    qint32 iMyLastResultId = 0;

private:
    // The loaded records under the decimal text of their API id; absent until a listing or fetch.
    std::optional<CiMap<std::shared_ptr<ProjectItem>>> dProjectItems;
    std::optional<JSONItem> jsonResult;
};

} // namespace wg
