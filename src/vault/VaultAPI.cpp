#include "vault/VaultAPI.h"

#include "platform/ServiceAddresses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "web/HTMLEntities.h"
#include "web/JSONItem.h"
#include "web/KestinHTTP.h"

#include <exception>

namespace wg {

const QString VaultAPI::kUserAgent = QStringLiteral("Wyrmgate ( Riror Client v0.15.15 compatible )");

VaultAPI::VaultAPI() : StorageAPIBaseURL(ServiceAddresses::address(ServiceAddress::VaultApi)) {}

VaultAPI::~VaultAPI() = default;

std::unique_ptr<KestinHTTP> VaultAPI::sendRequest(const QString& method, const QString& path, const QString& body,
                                                  qint32 timeoutFactor)
{
    auto http = std::make_unique<KestinHTTP>();
    http->setUserAgent(kUserAgent);
    http->Reset();
    const QString address = StorageAPIBaseURL + path;
    // The client takes 0 or less as "no time-out".
    http->Timeout = timeoutFactor > 0 ? App::kestinPreferences().NetworkGlobalTimeout() * timeoutFactor : -1;
    http->SubmitRestRequest(method, address, body, QStringLiteral("json"));
    iStatusCode = http->GetResultCode();
    return http;
}

QString VaultAPI::escaped(const QString& text)
{
    return HTMLEntities::EscapeHTML(HTMLEntities::UnescapeHTML(text));
}

bool VaultAPI::PostBugReport(const QString& bugtitle, const QString& bugforproject, qint32 bugforprojectid,
                             const QString& reportername, const QString& reporteremail,
                             const QString& reportersystemspecs, const QString& bugtype, const QString& bugdescription,
                             const QString& bugerrortrace)
{
    try {
        // The service reads the members in this order.
        JSONItem report;
        report.setValue(QStringLiteral("bugforproject"), escaped(bugforproject));
        report.setValue(QStringLiteral("bugtitle"), escaped(bugtitle));
        report.setValue(QStringLiteral("bugtype"), escaped(bugtype));
        report.setValue(QStringLiteral("reportername"), escaped(reportername));
        report.setValue(QStringLiteral("reporteremail"), escaped(reporteremail));
        if (bugforprojectid > 0)
            report.setValue(QStringLiteral("bugforprojectid"), QString::number(bugforprojectid));
        report.setValue(QStringLiteral("reportersystemspecs"), escaped(reportersystemspecs));
        report.setValue(QStringLiteral("bugdescription"), escaped(bugdescription));
        report.setValue(QStringLiteral("bugerrortrace"), escaped(bugerrortrace));

        // The answer is read and dropped: only its status is kept.
        sendRequest(QStringLiteral("PUT"), QStringLiteral("bugreport/"), report.ToString(), 1);
        return true;
    } catch (const std::exception&) {
        // A bug report is sent from the error path itself: it must not raise.
        return false;
    }
}

} // namespace wg
