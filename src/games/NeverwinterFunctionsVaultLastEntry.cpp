// The latest entry of a category on the older vault site.
#include "games/NeverwinterFunctions.h"

#include "foundation/KestinUtilities.h"
#include "platform/ServiceAddresses.h"
#include "web/KestinHTTP.h"
#include "web/OldVaultPage.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

qint32 VaultLastEntry(const QString& category)
{
    const QString vaultCategory = StringToVaultCategory(category);
    if (vaultCategory.isEmpty())
        return -1;
    const QString address = ServiceAddresses::address(ServiceAddress::OldVaultSite) +
                            u"View.php?view=LatestAdditions&clusters="_s + vaultCategory +
                            u"&days=3000&show_days_back=1"_s;
    KestinHTTP http;
    OldVaultPage::bound(http);
    const QByteArray page = http.Get(address, 3);
    // A page cut short (its limit, the deadline, a lost connection) is no page.
    if (page.isEmpty() || http.GetResultCode() == 515)
        return -1;
    // The marker names the category, so links to entries of others are passed over.
    const QByteArray marker = "<a href=\"View.php?view=" + vaultCategory.toLatin1() + ".Detail&id=";
    const QByteArray number = KestinUtilities::GetBetweenB(page, marker, "\"");
    qint64 value = 0;
    for (const char c : number) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<qint32>::max())
            return -1; // no entry number of the site
    }
    return value >= 1 ? static_cast<qint32>(value) : -1;
}

} // namespace wg::NeverwinterFunctions
