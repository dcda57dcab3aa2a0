#include "launch/GameFolders.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "formats/Dialogger.h"
#include "games/NeverwinterFunctions.h"

namespace wg::GameFolders {

namespace {

FolderItem typedFolder(const QString& text)
{
    return text.isEmpty() ? FolderItem() : KestinUtilities::StringToFolderItem(text, true);
}

} // namespace

FolderItem GetFolderPlayer(bool secondGame, const QString& typedPlayerFolder)
{
    return cascading(QStringLiteral("Wyrmgate.GetFolderPlayer"), [&] {
        if (!secondGame)
            return NeverwinterFunctions::GetNWN1PlayerFolder();
        if (!typedPlayerFolder.isEmpty())
            return typedFolder(typedPlayerFolder);
        return NeverwinterFunctions::GetNWN2DefaultPlayerFolder();
    });
}

FolderItem GetOverrideFolder(bool secondGame, const QString& typedPlayerFolder)
{
    return cascading(QStringLiteral("Wyrmgate.GetOverrideFolder"), [&] {
        if (!secondGame)
            return NeverwinterFunctions::GetNWN1OverrideFolder();
        return NeverwinterFunctions::GetNWN2OverrideFolder(typedFolder(typedPlayerFolder), true);
    });
}

FolderItem GetManagedFolder(bool secondGame, const QString& typedPlayerFolder)
{
    return cascading(QStringLiteral("Wyrmgate.GetManagedFolder"), [&] {
        if (!secondGame)
            return NeverwinterFunctions::GetNWN1ManagedFolder(true);
        return NeverwinterFunctions::GetNWN2ManagedFolder(typedFolder(typedPlayerFolder), true);
    });
}

void OpenTlkFile(std::unique_ptr<Dialogger>& table)
{
    cascading(QStringLiteral("Wyrmgate.OpenTlkFile"), [&] {
        if (table)
            return;
        table = std::make_unique<Dialogger>();
        const FolderItem file = NeverwinterFunctions::GetNWN2TlkFile();
        if (!file.isNull() && file.Exists())
            (void)table->openTLKFile(file);
    });
}

} // namespace wg::GameFolders
