#pragma once

#include "support/LocalHttpServer.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace wg {

// A stand-in for the master-server SOAP service on a LocalHttpServer
// (127.0.0.1, port chosen by the system). While it lives, the service table's
// master-server entry is "127.0.0.1:PORT", so the namespace is
// "http://127.0.0.1:PORT/NWNMasterServerAPI".
//
// It answers POSTs to ".../NWNMasterServerAPI.svc/ASMX" by their SOAPAction
// the way the real WCF service does: no XML declaration, "s:Envelope",
// "s:Body", "<OpResponse xmlns=NS><OpResult xmlns:a=... xmlns:i=...>" with
// one "a:NWGameServer" per server holding its 24 fields in the service's
// order (empty texts as empty elements). Products match case-sensitively and
// only online servers are listed. A wrong action or path gets HTTP 500 and a
// SOAP fault. RegisterPendingServers answers the number of well-formed
// "IPv4:port" entries taken (0 above 50) and adds them as online servers.
class MasterServerStandIn {
public:
    // One listed server: its fields by name (missing ones are sent empty).
    struct GameServer {
        QMap<QString, QString> fields;
        bool online = true;

        GameServer& set(const QString& name, const QString& value)
        {
            fields.insert(name, value);
            return *this;
        }
    };

    MasterServerStandIn();
    ~MasterServerStandIn();
    MasterServerStandIn(const MasterServerStandIn&) = delete;
    MasterServerStandIn& operator=(const MasterServerStandIn&) = delete;

    // A server with address, product, name and module set, online.
    [[nodiscard]] static GameServer server(const QString& address, const QString& product, const QString& name,
                                           const QString& module);
    void addServer(const GameServer& server);
    void clearServers();

    // The next requests are answered with these responses (raw bodies,
    // stalls, drops), in order, before the service logic answers again.
    void enqueue(const LocalHttpServer::Response& response);
    void enqueueBody(const QByteArray& body);

    [[nodiscard]] LocalHttpServer& http() { return m_http; }
    [[nodiscard]] QList<LocalHttpServer::Request> requests() const { return m_http.requests(); }
    [[nodiscard]] QString ns() const;  ///< "http://127.0.0.1:PORT/NWNMasterServerAPI"
    // Serves as the host `name` (which the test's resolver maps to
    // 127.0.0.1): the service table's entry becomes "NAME:PORT" and the
    // namespace "http://NAME:PORT/NWNMasterServerAPI".
    void serveAs(const QString& name);

    // The 24 field names in the service's order.
    [[nodiscard]] static const QStringList& fieldOrder();
    // One "a:NWGameServer" element, or (inner) just its fields.
    [[nodiscard]] static QByteArray serverXml(const GameServer& server, bool inner = false);
    // A whole listing answer of the operation for these servers.
    [[nodiscard]] static QByteArray listingAnswer(const QString& ns, const QString& operation,
                                                  const QList<GameServer>& servers);

private:
    struct State;
    LocalHttpServer m_http;
    std::shared_ptr<State> m_state;
};

} // namespace wg
