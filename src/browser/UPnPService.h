#pragma once

#include <QHostAddress>
#include <QUdpSocket>

namespace wg {

// A developer test of UPnP discovery: joins the SSDP multicast group and
// listens for one datagram until more than 600 ticks (10 seconds) have passed.
// It sends nothing and drops what it receives. The socket's data-available,
// error and send-complete signals each show a message box. The main window
// keeps one instance for its life; each BroadcastDiscovery binds, joins,
// waits and closes again. Main thread only.
class UPnPService : public QUdpSocket {
public:
    explicit UPnPService(QObject* parent = nullptr);

    // One listening run.
    void BroadcastDiscovery();

    void Event_DataAvailable(); ///< "Available"
    void Event_Error();         ///< "Error"
    void Event_SendComplete();  ///< "SendComplete"

    static constexpr qint64 kListenTicks = 600;

    // Where the run listens: the group it joins (239.255.255.250, the SSDP
    // group) and the local address it binds. Tests point both at 127.0.0.1.
    void setGroupAddress(const QHostAddress& group) { m_group = group; }
    void setBindAddress(const QHostAddress& address) { m_bindAddress = address; }
    [[nodiscard]] QHostAddress groupAddress() const { return m_group; }

protected:
    // Joins the group; false when the system refuses.
    [[nodiscard]] virtual bool JoinMulticastGroup(const QHostAddress& group);

private:
    QHostAddress m_group{QStringLiteral("239.255.255.250")};
    QHostAddress m_bindAddress{QHostAddress::AnyIPv4};
};

} // namespace wg
