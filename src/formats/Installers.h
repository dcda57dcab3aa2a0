#pragma once

#include <QString>

namespace wg {

// The three hidden installers that bring outside content into the first
// game's application folder: the game maker's patch to 1.69, the community
// content pack ("hak" and "tlk") and the client extender. Each fetches one
// archive into the installers' own folder "Installers" beside the application
// (owner-only; never the package folder, where vault downloads land), unpacks
// it beside it with the archive tools and moves the unpacked files into the
// game folder.
//
// A download is kept only when the server answered 200 with the length it
// announced; its SHA-256 is then recorded beside it ("<archive>.sha256"), and
// a later run uses the kept archive only when it still has that checksum,
// else fetches it again. An archive is unpacked only after its tool has
// tested it whole; a damaged archive is deleted and nothing is installed. The
// patch adds every game item it replaces to a backup archive in the package
// storage folder first, and replaces nothing whose backup failed.
//
// Main thread only: the download is synchronous and the moves yield to the
// event loop between items. They show nothing but the patch's language
// message and report no outcome.
namespace NeverwinterFunctions {

void MacInstallNWN1UpdateFiles();
void MacInstallCEP24UpdateFiles();
void MacInstallNWNCXUpdateFiles();

// The patch's backup archive name for an installation: word ("XP2", "XP1"
// or "NWN"), "Mac", the version's first three digits, "_", the language
// name and "_bup.7z" ("XP2Mac168_English_bup.7z").
[[nodiscard]] QString patchBackupName(bool sou, bool hotu, const QString& version, const QString& language);

} // namespace NeverwinterFunctions

} // namespace wg
