#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"
#include "web/TransferStop.h"
#include "web/TransferWait.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>


namespace wg {

class ProgressBar;

// One game server as the master server or the server itself describes it:
// named text fields, keys compared without regard to letter case ("ModuleURL"
// finds "ModuleUrl"). A record is a value; one handed out stays valid whatever
// the client does afterwards.
using ServerRecord = CiMap<QString>;

// The client of the master-server SOAP service and the keeper of one listing
// of game servers.
//
// Wire form: SOAP 1.1 over plain HTTP, posted to
// "http://HOST/NWNMasterServerAPI/NWNMasterServerAPI.svc/ASMX", where HOST is
// the service table's master-server entry; the namespace of the prefix "nwn"
// is "http://HOST/NWNMasterServerAPI" and each SOAPAction is that namespace,
// "/INWNMasterServerAPI/" and the operation name, sent without quotes. Each
// request blocks (a nested event loop) for at most NetworkGlobalTimeout
// seconds; an answer that never came reads as an empty body. A listing's
// answer is kept within 48 MiB of text: one larger only by its server and
// module descriptions is kept with every server, each description cut to the
// length that fits; one larger than that, or than 96 MiB on the wire, is
// refused whole, and lastFailure() says so.
//
// The store: `GSInfo` maps "address:port" to the server's record; `sIP` and
// `sPort` list the servers of the last reading in answer order, from position
// 0; `TotalRows` counts additions since the last reset. Servers whose listing
// text arrived damaged (U+FFFD) sit in the re-query queue `sIPsAndPortsToFix`
// until `GamespyQueryNextServer` asks them directly over UDP.
//
// Every request runs on the main thread and empties the re-query queue
// before it sends. Requests and status queries yield through EventYield while
// they wait, so the caller must keep the object alive across a call (hold it
// in a shared pointer) even when a handler that runs meanwhile drops its own
// reference.
class CorvaneShell {
public:
    CorvaneShell();
    ~CorvaneShell();
    CorvaneShell(const CorvaneShell&) = delete;
    CorvaneShell& operator=(const CorvaneShell&) = delete;

    static const QString kUserAgent;

    // --- Requests to the master server ------------------------------------------------
    // All servers of the product (the filter is not sent); damaged records are queued.
    bool GetGameList(const QString& product, const QString& filter);
    bool LookupServerByGameType(const QString& product, qint32 gameType);
    // The name is turned into its number ("Action" 0 … "Tech Support" 12, else -1).
    bool LookupServerByGameType(const QString& product, const QString& gameTypeName);
    bool LookupServerByGameTypeClientExtension(const QString& product, const QString& gameType,
                                               const QString& clientExtensionVersion);
    bool LookupServerByAddress(const QString& product, const QString& serverAddress);
    bool LookupServerByModule(const QString& product, const QString& moduleName);
    bool LookupServerByName(const QString& product, const QString& serverName);
    // One address: true when the service answers a number above 0.
    bool RegisterPendingServers(const QString& product, const QString& serverAddress);
    // A list: true only when the service answers exactly 1. An empty list sends nothing.
    bool RegisterPendingServers(const QString& product, const QStringList& serverAddresses);
    qint32 GetOnlineUserCount(const QString& product);
    // The products the service knows, joined with "|".
    QString GetSupportedProductList();

    // --- Reading the store ------------------------------------------------------------
    // The record at a position of the last reading; none past the end or without a record.
    [[nodiscard]] std::optional<ServerRecord> GetServerInfo(qint32 position) const;
    [[nodiscard]] std::optional<ServerRecord> GetServerInfo(const QString& key) const;
    [[nodiscard]] std::optional<ServerRecord> GetServerInfoLastAdded() const;

    // --- UDP status query and re-query queue ------------------------------------------
    // Puts "address:port" at the front of the re-query queue.
    void GamespyUpdateRequest(const QString& address, const QString& port);
    // Queries the oldest queued server (one per call), with a wait of 1.
    void GamespyQueryNextServer();
    // Sends the 11-byte status query to address:port ("5121" for an empty
    // port) and waits up to `timeout` × 120 ticks (none for 0 or less) for the
    // server's answer; a datagram from anyone else is dropped and the wait goes
    // on. A non-empty answer is merged into the record "address:port".
    void GamespyDirectQuery(const QString& address, const QString& port, qint32 timeout);
    // Merges one status reply into the record "address:port": as a listing
    // does for a server, its first 64 named pairs with each text cut at 64 K
    // characters; a name the record lacks joins only while the record holds
    // fewer than 66 keys. The rest of the reply is read, not kept.
    // What replies add to the store shares one budget until the listing is
    // reset (48 MiB of text, the size of a listing's answer; a record the
    // listing writes anew gives its share back): a reply that would grow the
    // store past it is dropped whole, so the record stays as it was, a listed
    // server's with the listing's fields.
    void GamespyProcessRawResult(const QString& address, const QString& port, const QByteArray& data);

    // --- Displays ------------------------------------------------------------------------
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }
    // Called on every pass of a status query's wait (the window redraws its wheel).
    void setProgessWheel(std::function<void()> redraw) { ProgressWheelDisplay = std::move(redraw); }

    // The outside status tool "gslist" of the tools folder, when present; nothing starts it.
    [[nodiscard]] std::optional<FolderItem> GetGamespyExe() const;
    void CronCheckAddressViaGS_Delete2() {}

    // True while a status query of this object waits for its answer.
    [[nodiscard]] bool isQuerying() const { return m_querying; }
    // Ends the status query or master-server request now waiting, and makes
    // every later one of this object return at once without an answer (a
    // window closing mid-ping). May be called from a handler the wait runs.
    void abort();
    [[nodiscard]] bool aborted() const { return m_aborted; }
    // The token of the work that waits on this object's master-server
    // requests: its stop ends the request at work (nothing of its answer is
    // kept; lastFailure says it was stopped) and every later one.
    void setStop(const TransferStop& stop) { m_stop = TransferWait(stop); }
    // The wait of a window that keeps this object across its openings: each
    // request takes the wait's current token.
    void setStop(const TransferWait& wait) { m_stop = wait; }
    // False when the last request to the master server got no answer at all
    // (the name did not resolve, no connection, nothing came back).
    [[nodiscard]] bool lastRequestReachedServer() const { return m_reached; }
    // Why the last request to the master server brought no whole answer
    // ("the server list is larger than 96 MiB", a cut answer's reason, no
    // answer at all and why), why a listing's answer is no server list (an
    // error status with the fault's text or the page's title, a fault, an
    // empty answer, a foreign page), and why a registration was not taken
    // (the status, or what the service answered), as a reason to show after
    // a colon; empty when it did. An honest empty list leaves it empty.
    [[nodiscard]] const QString& lastFailure() const { return m_lastFailure; }
    // Why the last request got no answer at all ("no connection could be
    // made"), without the server's address, for a text that names the
    // address itself; empty when an answer came.
    [[nodiscard]] const QString& lastUnansweredReason() const { return m_unanswered; }
    // The HTTP status of the last answer; 0 when none came.
    [[nodiscard]] int lastStatus() const { return m_lastStatus; }

    // --- State (read by the windows and tests) ----------------------------------------
    [[nodiscard]] bool hasGSInfo() const { return GSInfo.has_value(); }
    [[nodiscard]] qint32 totalRows() const { return TotalRows; }
    [[nodiscard]] const QStringList& ipList() const { return sIP; }
    [[nodiscard]] const QStringList& portList() const { return sPort; }
    [[nodiscard]] const QString& lastAddedIPandPort() const { return sLastAddedIPandPort; }
    [[nodiscard]] const QStringList& requeryQueue() const { return sIPsAndPortsToFix; }
    [[nodiscard]] const QString& currentExecutingIP() const { return sCurrentExecutingIP; }
    [[nodiscard]] const QString& currentExecutingPort() const { return sCurrentExecutingPort; }

    // The service's base address "http://HOST/NWNMasterServerAPI" (also the nwn namespace).
    [[nodiscard]] static QString serviceBase();
    // The request body of an operation, as it is sent: `children` is the
    // operation element's content, already written (see child()).
    [[nodiscard]] static QString buildEnvelope(const QString& operation, const QString& children);
    // "<nwn:NAME>value</nwn:NAME>" with "&", "<" and ">" of the value escaped.
    [[nodiscard]] static QString child(const QString& name, const QString& value);
    // The listing reader; public so that tests and the benchmark feed it answers.
    // Whatever the answer's size, it keeps at most 20,000 servers, 64 fields of
    // each and 64 K characters of each field; the rest is passed over.
    bool LoadGameListingXML(const QString& answer, bool queueDamaged);
    void ResetGameList();

private:
    enum class Prepare { KeepListing, EmptyLastAdded, ResetListing };
    void prepare(Prepare how);
    // How much of an answer is read, and for how long: a listing may be tens
    // of MB, a scalar answer is a few hundred bytes.
    enum class Answer { Listing, Scalar };
    // One exchange: the answer body as UTF-8 text ("" when none came, or when
    // it passed its size limit or its deadline).
    QString exchange(const QString& operation, const QString& envelope, Answer kind);
    QString request(const QString& operation, const QString& children, Answer kind = Answer::Listing);
    // A listing operation: the request, then the answer read whole, or with
    // its descriptions cut when only they carry it past the listing's cap;
    // refused (false, lastFailure says why) when even that does not fit.
    bool listing(const QString& operation, const QString& children, bool queueDamaged);
    bool readListing(const QString& answer, bool queueDamaged, qsizetype descriptionLimit);
    bool readListingXml(const QString& answer, bool queueDamaged, qsizetype descriptionLimit);
    bool readListingCut(const QString& answer, bool queueDamaged, qsizetype descriptionLimit);
    void store(ServerRecord record);
    // Says in lastFailure why a registration was refused, unless it says already;
    // `answered` is the result's text, when there was one.
    void noteRefusal(const std::optional<QString>& answered);

    std::optional<CiMap<ServerRecord>> GSInfo;
    qint32 TotalRows = 0;
    QStringList sIP;
    QStringList sPort;
    QString sLastAddedIPandPort;
    QStringList sIPsAndPortsToFix;
    QStringList sIPsAndPortsToLoad;        ///< the outside tool's list; only emptied
    QList<FolderItem> fIPsAndPortsToLoad;  ///< the outside tool's files; only emptied
    QString sCurrentExecutingIP;
    QString sCurrentExecutingPort;
    ProgressBar* ProgressBarDisplay = nullptr;  ///< borrowed; the window outlives its use
    std::function<void()> ProgressWheelDisplay;
    bool m_querying = false;
    bool m_reached = true;
    bool m_aborted = false;
    std::function<void()> m_endWait;  ///< ends the wait now running; empty when none
    TransferWait m_stop;
    QString m_lastFailure;
    QString m_unanswered;  ///< lastUnansweredReason
    int m_lastStatus = 0;  ///< the HTTP status of the last answer; 0 when none came
    // What status replies have grown the store by since the listing was
    // reset, in all and per record (folded key), as recordWeight counts.
    qint64 m_statusGrowth = 0;
    QHash<QString, qint64> m_statusGrowthOf;
};

// Texts the master server and the status query share.
namespace CorvaneShellText {
// "NWN" in any case becomes "NWN1"; every other product is sent unchanged.
[[nodiscard]] QString productForService(const QString& product);
// "NWN1" for builds 8099 and 8109, "NWN2" for 1765, 1763, 1588 and 1116, else empty.
[[nodiscard]] QString gameProductForBuild(const QString& buildNumber);
// The value of the decimal number at the start of the text (sign allowed,
// fraction dropped); 0 when it starts with none.
[[nodiscard]] qint64 leadingNumber(const QString& text);
} // namespace CorvaneShellText

} // namespace wg
