#include "browser/UPnPService.h"

#include "browser/UdpQuery.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"

namespace wg {

UPnPService::UPnPService(QObject* parent) : QUdpSocket(parent)
{
    connectHandler(this, &QUdpSocket::readyRead, this, &UPnPService::Event_DataAvailable);
    connectHandler(this, &QUdpSocket::errorOccurred, this, &UPnPService::Event_Error);
    connectHandler(this, &QUdpSocket::bytesWritten, this, &UPnPService::Event_SendComplete);
}

void UPnPService::Event_DataAvailable()
{
    Services::dialogs().messageBox(QStringLiteral("Available"));
}

void UPnPService::Event_Error()
{
    // A failure: what the socket was doing and the system's reason.
    Services::dialogs().failureBox(QStringLiteral("Error: the network discovery socket (UPnP, group %1) failed: %2")
                                       .arg(m_group.toString(), errorString()));
}

void UPnPService::Event_SendComplete()
{
    Services::dialogs().messageBox(QStringLiteral("SendComplete"));
}

bool UPnPService::JoinMulticastGroup(const QHostAddress& group)
{
    return joinMulticastGroup(group);
}

void UPnPService::BroadcastDiscovery()
{
    // The system picks the local port; sharing it leaves other listeners alone.
    if (state() != QAbstractSocket::UnconnectedState)
        close();
    if (bind(m_bindAddress, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        setSocketOption(QAbstractSocket::MulticastTtlOption, 60);
        setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        const qint64 start = Services::clock().ticks();
        if (JoinMulticastGroup(m_group)) {
            // What arrives is read and dropped.
            (void)UdpQuery::waitForFirstDatagram(*this, start, kListenTicks);
        }
    }
    // Closing the socket leaves the group as well.
    close();
}

} // namespace wg
