// The item's exchanges with the vault API: the save and the older-vault lookup.
#include "vault/ProjectItem.h"

#include "foundation/BugReporterModule.h"
#include "games/NeverwinterFunctions.h"
#include "vault/VaultAPI.h"

using namespace Qt::Literals::StringLiterals;

namespace wg {

bool ProjectItem::SaveToAPI()
{
    return cascading(u"ProjectItem.SaveToAPI"_s, [&] {
        if (ListingRow()) {
            iStatusCode = 0;
            m_saveNotice.clear();
            m_saveFailure = u"Only its row of the vault listing was loaded, without its description and files"_s;
            return false;
        }
        VaultAPI api;
        const bool saved = api.ProjectPost(toJSONstring(), iId);
        iStatusCode = api.getStatusCode();
        m_saveFailure.clear();
        m_saveNotice = saved ? api.saveNotice() : QString();
        if (!saved) {
            m_saveFailure = api.lastFailure();
            if (m_saveFailure.isEmpty())
                m_saveFailure = u"the vault server answered with code %1"_s.arg(iStatusCode);
        }
        // A project the API created keeps its new id, so the next save updates it.
        if (saved && api.GetLastResultId() > 0)
            iId = api.GetLastResultId();
        return saved;
    });
}

bool ProjectItem::LookupByVaultID(const QString& category, qint32 id)
{
    VaultAPI api;
    api.setStop(m_stop);
    iLastResultAPIId = -1;
    QString site;
    if (id >= 0 && !category.isEmpty()) {
        site = NeverwinterFunctions::StringToVaultCategory(category);
    } else {
        id = iVaultId;
        site = sVaultCategory;
    }
    if (id < 1 || site.isEmpty())
        return false;
    const bool answered = api.HasVaultProject(site, id);
    iStatusCode = api.getStatusCode();
    iLastResultAPIId = api.GetLastResultId();
    if (!answered)
        return false;
    // An answer without a project object means the API holds none.
    const std::optional<JSONItem> json = api.GetLastResultJson();
    if (!json)
        return false;
    parseJSON(*json, false);
    return true;
}

} // namespace wg
