#pragma once

#include "games/GameTextEncoding.h"
#include "platform/FolderItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wg {

class PopupTarget;

// What the program knows of the two games on this machine ("NWN1" and
// "NWN2") and of its own folders: where each game's application, data,
// player, override, module and talk-table folders lie, which versions,
// expansions and languages are installed, and the fixed tables of resource
// types, game types, languages, install targets and vault categories.
//
// Where a game lies and what its installation holds comes from
// GameInstallLayout: the Linux client, the Enhanced Edition, the second game
// under Wine or Proton, or the original installers' "<Game>.app" bundle. Every
// child is looked up by its exact name first and then ignoring letter case,
// since the games' files come from case-blind file systems.
//
// Nothing is cached: every getter looks its folder and its settings up afresh,
// so a folder the user installs, moves or chooses counts at the next call. The
// only state is the selected game.
//
// A "nothing" answer is a null FolderItem. Getters that may return a missing
// item say so. Only the getters with a create flag create folders, never files;
// the backup, data, configuration, package and vault storage getters create
// theirs whatever the flag.
//
// Threads: everything runs on the main thread, except that the resource
// loader's worker reads GetNWN1AppFolder and GetNWN1OverrideFolder. Those two
// keep no state, create nothing and reach settings only through the
// preferences store's locked operations.
namespace NeverwinterFunctions {

// ---- Selected game ----------------------------------------------------------
// Stores "NWN1" or "NWN2" (letter case ignored); any other text is ignored.
void SetSelectedNWNGameVersion(const QString& game);
// "NWN1" when that was set, "NWN2" otherwise (also before the first set).
[[nodiscard]] QString GetSelectedNWNGameVersion();
// The game the play side opens on, "NWN1" or "NWN2": the stored choice
// "NWNLaunchAppName" when there is one, else the installed game (the first
// game when both or neither are). Stores nothing, so the choice follows what
// is installed until the user picks a game.
[[nodiscard]] QString GetLaunchGame();

// ---- Game installations -------------------------------------------------------
// The detected installation's folder (GameInstallLayout::detect): the setting
// "Game<id>ApplicationPath" when it names an existing item, else the first
// usual place holding the game, else "<Game>" in the Applications folder; the
// second game also a recognised install in the program's own folder.
[[nodiscard]] FolderItem GetNWN1AppFolder();
[[nodiscard]] FolderItem GetNWN2AppFolder();
// The application folder's POSIX path, or the game's first usual place.
[[nodiscard]] QString GetNWN1AppFolderStr();
[[nodiscard]] QString GetNWN2AppFolderStr();
// The program the detected layout starts; null when missing.
[[nodiscard]] FolderItem GetNWN1Executable();
[[nodiscard]] FolderItem GetNWN2Executable();
// The second game's "Data" (Wine) or "Data/Data" (bundle).
[[nodiscard]] FolderItem GetNWN2DataFolder();
[[nodiscard]] bool GetNWN1Installed();
[[nodiscard]] bool GetNWN2Installed();
// The Enhanced Edition counts both expansions as installed.
[[nodiscard]] bool GetNWN1InstalledSOU();  ///< "xp1.key" in the application folder
[[nodiscard]] bool GetNWN1InstalledHOTU(); ///< "xp2.key" in the application folder
[[nodiscard]] bool GetNWN2InstalledMOTB(); ///< "2DA_X1.zip" in the data folder
[[nodiscard]] bool GetNWN2InstalledSOZ();  ///< "2DA_X2.zip" in the data folder
[[nodiscard]] bool GetNWN1AllExpansions();
[[nodiscard]] bool GetNWN2AllExpansions();
// The bundle's version from its XML Info.plist; empty when not found (a binary
// property list included) and for the Linux and Wine installs.
[[nodiscard]] QString GetNWN1Version();
[[nodiscard]] QString GetNWN2Version();

// ---- Player, override, module and talk-table folders ------------------------------
// The first game's player folder: the Linux client's own folder, or
// "~/.local/share/Neverwinter Nights" for the Enhanced Edition; may not exist.
[[nodiscard]] FolderItem GetNWN1PlayerFolder();
// The detected Wine prefix's "Documents/Neverwinter Nights 2" when it exists,
// else "Neverwinter Nights 2" in Documents, else the setting "FolderNeverwinterUser".
[[nodiscard]] FolderItem GetNWN2DefaultPlayerFolder();
[[nodiscard]] FolderItem GetNWN2PlayerFolder();
[[nodiscard]] QString GetNWN2PlayerFolderStr(); ///< empty when there is no player folder
// "Override" in `playerFolder` (the player folder when null), returned whether
// or not it exists; `create` makes a missing one.
[[nodiscard]] FolderItem GetNWN2OverrideFolder(const FolderItem& playerFolder, bool create);
[[nodiscard]] FolderItem GetNWN1OverrideFolder(); ///< never created
[[nodiscard]] FolderItem GetNWN2ManagedFolder(const FolderItem& playerFolder, bool create);
// Creates "_Managed" but never the first game's "Override".
[[nodiscard]] FolderItem GetNWN1ManagedFolder(bool create);
[[nodiscard]] FolderItem GetNWN1ModuleFolder();
[[nodiscard]] FolderItem GetNWN2ModuleFolder();
[[nodiscard]] FolderItem GetNWN1TlkFile();
[[nodiscard]] FolderItem GetNWN2TlkFile();
// The language id of a talk table's 12-byte header ("TLK ", "V3.0", little-
// endian int32); -1 for no file, another type or version, or a short header.
[[nodiscard]] qint32 ReadLanguageIntFromTlkFile(const FolderItem& file);
[[nodiscard]] QString GetNWN1Language();
[[nodiscard]] QString GetNWN2Language();

// ---- The program's own folders ----------------------------------------------------
[[nodiscard]] FolderItem GetWyrmgateDir();
[[nodiscard]] QString GetWyrmgateDirStr(); ///< empty when the folder is absent
[[nodiscard]] FolderItem GetWyrmgateToolsDir(bool create);
[[nodiscard]] QString GetWyrmgateToolsDirStr(); ///< empty when the folder is absent
[[nodiscard]] FolderItem GetWyrmgateNWNX4Dir(bool create);
[[nodiscard]] QString GetWyrmgateNWNX4DirStr();
[[nodiscard]] FolderItem GetWyrmgateNWNX2Dir(bool create);
[[nodiscard]] QString GetWyrmgateNWNX2DirStr();
[[nodiscard]] FolderItem GetWyrmgateInputDir(bool create);
// These three create their folder whatever the flag says.
[[nodiscard]] FolderItem GetWyrmgateBackupDir(bool create);
[[nodiscard]] FolderItem GetWyrmgateDataDir(bool create);
[[nodiscard]] FolderItem GetWyrmgateConfigsDir(bool create); ///< the user's own "Configs" (SpecialFolders::PerUserFolders)
// The writeable folder "PackageFolderPath" names (made when missing), else
// "PackageContents" beside the application.
[[nodiscard]] FolderItem GetPackageStorageFolder();
[[nodiscard]] FolderItem GetVaultStorageFolder();
// "Updater.app" in the tools folder, or with `inner` its executable
// "Updater.app/Contents/MacOS/Updater".
[[nodiscard]] FolderItem GetWyrmgateUpdaterExe(bool inner);

// ---- Configuration-set and module popups ----------------------------------------
// Each lists the entries of its folder (made when missing) whose name ends with
// the set's suffix, as rows of the name without the suffix; dot files are left
// out. The popup shows only when it has rows. True when the folder was listed.
bool SetupPlayerConfigsMenu(PopupTarget& popup);   ///< "Configs", ".client.cfg"
bool SetupServerConfigsMenu(PopupTarget& popup);   ///< "Configs_Server", ".server.cfg"
bool SetupCameraConfigsMenu(PopupTarget& popup);   ///< "Configs_Camera", ".camera.cfg"
bool SetupGraphicsConfigsMenu(PopupTarget& popup); ///< "Configs_Graphics", ".graphics.cfg"
// Lists "*.mod" files and module folders (holding "module.ifo", not named
// "temp...") of `extraFolder` (may be null) and then of the second game's
// "Modules". True when "Modules" exists.
bool SetupNWN2ModuleMenu(PopupTarget& popup, const FolderItem& extraFolder);

// ---- Resource types -----------------------------------------------------------------
// Extension (no dot, letter case ignored) to type number; -1 when unlisted.
[[nodiscard]] qint32 GetNWNResourceTypeForFileExtension(const QString& extension);
// -1 for no item or a folder; otherwise the number of the file's extension.
[[nodiscard]] qint32 GetNWNResourceTypeForFileExtension(const FolderItem& file);
// Type number to lower-case extension; "???" when unlisted.
[[nodiscard]] QString GetNWNResourceFileExtensionForType(qint32 type);

// ---- Game vocabulary -------------------------------------------------------------------
[[nodiscard]] qint32 GetGameTypeAsInteger(const QString& name); ///< -1 when unlisted
[[nodiscard]] QString GetNWN2LanguageString(qint32 language);   ///< empty when unlisted
// The language of a number written in plain decimal digits; empty otherwise.
[[nodiscard]] QString GetNWN2LanguageString(const QString& language);
[[nodiscard]] GameTextEncoding GetNWN2LanguageEncoding(qint32 language);
// "SOU HOTU", "MOTB", "OC"...; for a game text other than "NWN1"/"NWN2" the mask in decimal.
[[nodiscard]] QString GetNWNExpansionDescription(const QString& game, qint32 mask);
[[nodiscard]] qint32 GetNWNExpansionSortInteger(const QString& label);

// ---- Install targets --------------------------------------------------------------------
// The install path of a content file for a game: a placeholder and a relative
// part ("%NWN2PLAYERFOLDER%/hak/"), or "-" for a file that is not installed.
[[nodiscard]] QString getTargetedInstallFolder(const FolderItem& file, const QString& game);
// The folder path of an install path on this machine, or the empty text when
// the file must not (or cannot) be installed here.
[[nodiscard]] QString getTargetedInstallFolderResolved(const QString& installPath);

// ---- Client extender (none on this platform) ----------------------------------------
[[nodiscard]] FolderItem GetClientExtenderExecutable();
[[nodiscard]] FolderItem GetNWNCXExecutable();
[[nodiscard]] bool GetNWNCXInstalled();
[[nodiscard]] bool GetClientExtenderExecutableExists();

// ---- Vault categories ---------------------------------------------------------------------
// Each takes any accepted word of a category (letter case ignored, no
// trimming) and gives one of its forms; the empty text when none matches.
[[nodiscard]] QString StringCategoryToGamversion(const QString& category); ///< "nwn1", "nwn2", "other" or ""
[[nodiscard]] QString StringToAPICategory(const QString& category);
[[nodiscard]] QString StringToVaultMenuCategory(const QString& category);
[[nodiscard]] QString StringToVaultCategory(const QString& category);

// ---- Older vault site -----------------------------------------------------------------------
// The address of an entry's page; empty for entry 0 or an unknown category.
[[nodiscard]] QString SourceURLgenerate(const QString& category, qint32 entry);
// "2009-03-14 15:09:26", "2009-03-14" or "03-14-2009" as a local date and time.
[[nodiscard]] std::optional<QDateTime> vaultDateStringToDate(const QString& text);
// The latest entry number of a category on the older site's latest-additions
// page (one synchronous request); -1 for an unknown category (no request), no
// answer, no link of the category, or a first link carrying a number below 1.
[[nodiscard]] qint32 VaultLastEntry(const QString& category);

} // namespace NeverwinterFunctions

} // namespace wg
