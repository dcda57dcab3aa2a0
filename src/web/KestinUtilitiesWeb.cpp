#include "web/KestinUtilitiesWeb.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilitiesVersion.h"
#include "platform/ServiceAddresses.h"
#include "web/HTTPSocket.h"

namespace wg::KestinUtilities {

namespace {
// Both answers are a line of text; a few KB is generous. The deadline holds
// however slowly a server trickles it, so start-up never waits long.
constexpr qint64 kLineAnswerLimit = 16 * 1024;
constexpr int kPublicIPDeadline = 10;
constexpr int kVersionCheckDeadline = 5;
} // namespace

QString getPublicIP()
{
    return cascading(QStringLiteral("KestinUtilities.getPublicIP"), [] {
        HTTPSocket socket;
        socket.SetRequestHeader(QStringLiteral("User-Agent"), QStringLiteral("Mozilla/4.0 (compatible)"));
        socket.setBodyLimit(kLineAnswerLimit);
        socket.setDeadline(kPublicIPDeadline);
        const QByteArray body =
            socket.Get(ServiceAddresses::address(ServiceAddress::VaultApi) + QStringLiteral("?service=ip"), 5);
        // An error page is no address.
        if (socket.HTTPStatusCode() != 200 || socket.LastErrorCode() != HTTPSocket::kNoError)
            return QString();
        return QString::fromLatin1(body);
    });
}

bool VersionCheck()
{
    return cascading(QStringLiteral("KestinUtilities.VersionCheck"), [] {
        HTTPSocket socket;
        socket.SetRequestHeader(QStringLiteral("User-Agent"), QStringLiteral("Mozilla/4.0 (compatible)"));
        socket.setBodyLimit(kLineAnswerLimit);
        socket.setDeadline(kVersionCheckDeadline);
        const QByteArray body = socket.Get(
            ServiceAddresses::address(ServiceAddress::VaultApi) + QStringLiteral("?service=wyrmgatelatest"), 3);
        // An error page or a cut-off answer names no version.
        if (socket.HTTPStatusCode() != 200 || socket.LastErrorCode() != HTTPSocket::kNoError)
            return true;
        // A page (HTML, a message) is no version, whatever digits it holds further on.
        const QString answer = QString::fromLatin1(body).trimmed();
        if (answer.isEmpty() || !answer.front().isDigit())
            return true;
        return IsRunningVersionCurrent(answer, RunningVersion());
    });
}

} // namespace wg::KestinUtilities
