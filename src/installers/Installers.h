#pragma once

#include "web/TransferStop.h"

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
// announced, at most installerDownloadLimit() bytes (1 GiB); a longer or
// endless answer writes nothing. An archive that came whole over https, every
// hop of it (a redirect off TLS is refused and its address shown to the
// user), has its SHA-256 recorded beside it ("<archive>.sha256"), and a later
// run uses the kept archive only when it still has that checksum, else
// fetches it again; one that came over plain http is used once, never again.
// An archive is unpacked only after its tool has tested it whole; a damaged
// archive is deleted and nothing is installed. Each item goes into the game
// folder whole: it is made complete beside the item it replaces, on the
// game's disk, and renamed over it, so a full disk keeps the old item. The
// patch adds every game item it replaces to a backup archive in the package
// storage folder first, and replaces nothing whose backup failed.
//
// Main thread only: the download is synchronous and the moves yield to the
// event loop between items. Besides the patch's language message they show
// only why they stopped: a download that failed ("The download of ADDRESS
// stopped: REASON.", or a refused redirect with its address), an archive its
// tool finds damaged or cannot test, no first-game folder, and at the end
// one message listing every item not installed, each with its reason.
namespace NeverwinterFunctions {

// The fixed ceiling of an installer's download: the largest archive is some
// hundreds of MB.
inline constexpr qint64 kInstallerDownloadCeiling = qint64(1) << 30;
// The largest archive an installer downloads: the ceiling unless lowered,
// as tests do to see an endless answer stop without writing a gigabyte.
[[nodiscard]] qint64 installerDownloadLimit();
void setInstallerDownloadLimit(qint64 bytes);

// Stopping `stop` (the window that waits closed) ends the download at once;
// it writes nothing and is told as stopped, unless the program is quitting.
void MacInstallNWN1UpdateFiles(const TransferStop& stop = TransferStop());
void MacInstallCEP24UpdateFiles(const TransferStop& stop = TransferStop());
void MacInstallNWNCXUpdateFiles(const TransferStop& stop = TransferStop());

// The patch's backup archive name for an installation: word ("XP2", "XP1"
// or "NWN"), "Mac", the version's first three digits, "_", the language
// name and "_bup.7z" ("XP2Mac168_English_bup.7z").
[[nodiscard]] QString patchBackupName(bool sou, bool hotu, const QString& version, const QString& language);

} // namespace NeverwinterFunctions

} // namespace wg
