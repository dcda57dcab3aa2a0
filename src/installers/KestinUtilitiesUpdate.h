#pragma once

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
// raised.
[[nodiscard]] bool DownloadAndUnpackUpdate();
// Why the last DownloadAndUnpackUpdate gave false (the bound or answer that
// ended the download, a signature that does not hold, ...); empty after a success.
[[nodiscard]] QString LastUpdateFailure();

} // namespace KestinUtilities
} // namespace wg
