#include "web/KestinUtilitiesWeb.h"

#include "foundation/BugReporterModule.h"
#include "platform/ServiceAddresses.h"
#include "web/HTTPSocket.h"

namespace wg::KestinUtilities {

QString getPublicIP()
{
    return cascading(QStringLiteral("KestinUtilities.getPublicIP"), [] {
        HTTPSocket socket;
        socket.SetRequestHeader(QStringLiteral("User-Agent"), QStringLiteral("Mozilla/4.0 (compatible)"));
        const QByteArray body =
            socket.Get(ServiceAddresses::address(ServiceAddress::VaultApi) + QStringLiteral("?service=ip"), 5);
        // An error page is no address.
        if (socket.HTTPStatusCode() != 200 || socket.LastErrorCode() != HTTPSocket::kNoError)
            return QString();
        return QString::fromLatin1(body);
    });
}

} // namespace wg::KestinUtilities
