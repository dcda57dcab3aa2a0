#pragma once

#include "web/TransferStop.h"

#include <QString>

namespace wg {

// The download, check and unpacking of a new release, without windows: the
// work of the hand-over's VersionDownloadUpdate, whose progress window the
// caller shows around it.
namespace KestinUtilities {

// The update package's address: the update host's "LatestUpdate.zip". Its
// detached Ed25519 signature lies beside it with ".sig" added.
[[nodiscard]] QString UpdatePackageAddress();

// Downloads "LatestUpdate.zip" into the package storage folder (through
// "LatestUpdate.zip.tmp"; an older package is deleted first, so a failed
// download never unpacks an old one), checks its signature against the
// release key (UpdateSignature) and unpacks it with the archive tool into an
// emptied "newversion" beside the application. True only when all of that
// worked and "newversion" holds "Wyrmgate.app" whose signed file list names a
// version newer than the running one. On any failure the package
// is deleted, "newversion" is left empty and the result is false; nothing is
// raised. `reason`, when given, then says what failed and why (the address,
// the file or folder). Stopping `stop` (the progress window closed) ends the
// download at once, as a failure that says it was stopped.
[[nodiscard]] bool DownloadAndUnpackUpdate(QString* reason = nullptr, const TransferStop& stop = TransferStop());

} // namespace KestinUtilities
} // namespace wg
