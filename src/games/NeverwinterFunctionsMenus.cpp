// The popups of configuration sets and of the second game's modules, filled
// from the entries of their folders.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"
#include "games/NeverwinterFunctionsDetail.h"
#include "games/PopupTarget.h"
#include "platform/EventYield.h"
#include "platform/SpecialFolders.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

using detail::present;

namespace {

// Lists the sets of one kind: the entries of its folders (SpecialFolders::
// ConfigurationSetFolders: the user's own, made when missing, then the
// shipped one, only read) whose lower-cased name ends with `suffix`, as rows
// of the name without it; dot files are skipped, and a name listed from the
// user's folder is not listed again (letter case ignored). Entries come in
// each folder's listing order; files and folders alike.
bool fillConfigsMenu(PopupTarget& popup, const QString& kindFolder, const QString& suffix)
{
    popup.DeleteAllRows();
    const QStringList folders = SpecialFolders::ConfigurationSetFolders(kindFolder);
    if (folders.isEmpty())
        return false;
    if (const FolderItem own(folders.first()); !own.Exists())
        detail::createFolder(own);
    bool anyFolder = false;
    QSet<QString> listed;
    for (const QString& path : folders) {
        const FolderItem folder(path);
        if (!folder.Directory())
            continue;
        anyFolder = true;
        const QList<FolderItem> entries = folder.Items();
        for (const FolderItem& entry : entries) {
            const QString name = entry.Name();
            if (!name.startsWith(u'.') && name.toLower().endsWith(suffix)) {
                const QString set = name.left(name.size() - suffix.size());
                if (!listed.contains(set.toLower())) {
                    listed.insert(set.toLower());
                    popup.AddRow(set);
                }
            }
            EventYield::yieldNow();
        }
    }
    if (!anyFolder) {
        popup.setVisible(false);
        return false;
    }
    popup.setVisible(popup.ListCount() > 0);
    return true;
}

// Adds "*.mod" entries without the ending, and folders holding "module.ifo"
// whose name does not begin with "temp" (the game's scratch copies).
void scanModules(PopupTarget& popup, const FolderItem& folder)
{
    const QList<FolderItem> entries = folder.Items();
    for (const FolderItem& entry : entries) {
        const QString name = entry.Name();
        const QString lower = name.toLower();
        if (name.startsWith(u'.')) {
            // skipped
        } else if (lower.endsWith(u".mod"_s)) {
            popup.AddRow(name.left(name.size() - 4));
        } else if (!lower.startsWith(u"temp"_s) && entry.Directory() && present(entry.Child(u"module.ifo"_s))) {
            popup.AddRow(name);
        }
        EventYield::yieldNow();
    }
}

// A missing entry ends a fill quietly (rows so far stay, visibility as it
// was); anything else goes through the error chain.
template <class F> bool fill(const QString& methodName, F&& body)
{
    return cascading(methodName, [&]() -> bool {
        try {
            return body();
        } catch (const NilObjectException&) {
            return false;
        }
    });
}

} // namespace

bool SetupPlayerConfigsMenu(PopupTarget& popup)
{
    return fill(u"NeverwinterFunctions.SetupPlayerConfigsMenu"_s,
                [&] { return fillConfigsMenu(popup, u"Configs"_s, u".client.cfg"_s); });
}

bool SetupServerConfigsMenu(PopupTarget& popup)
{
    return fill(u"NeverwinterFunctions.SetupServerConfigsMenu"_s,
                [&] { return fillConfigsMenu(popup, u"Configs_Server"_s, u".server.cfg"_s); });
}

bool SetupCameraConfigsMenu(PopupTarget& popup)
{
    return fill(u"NeverwinterFunctions.SetupCameraConfigsMenu"_s,
                [&] { return fillConfigsMenu(popup, u"Configs_Camera"_s, u".camera.cfg"_s); });
}

bool SetupGraphicsConfigsMenu(PopupTarget& popup)
{
    return fill(u"NeverwinterFunctions.SetupGraphicsConfigsMenu"_s,
                [&] { return fillConfigsMenu(popup, u"Configs_Graphics"_s, u".graphics.cfg"_s); });
}

bool SetupNWN2ModuleMenu(PopupTarget& popup, const FolderItem& extraFolder)
{
    return fill(u"NeverwinterFunctions.SetupNWN2ModuleMenu"_s, [&]() -> bool {
        const FolderItem modules = detail::childOf(GetNWN2AppFolder(), u"Modules"_s);
        popup.DeleteAllRows();
        if (present(extraFolder))
            scanModules(popup, extraFolder);
        const bool listed = present(modules);
        if (listed)
            scanModules(popup, modules);
        popup.setVisible(popup.ListCount() > 0);
        return listed;
    });
}

} // namespace wg::NeverwinterFunctions
