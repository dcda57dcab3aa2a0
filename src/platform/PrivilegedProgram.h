#pragma once

#include <optional>
#include <sys/types.h>

namespace wg {

// What the programs pkexec runs as root (the replace helper, the Updater's
// swap) do first, and whom they act for.
namespace PrivilegedProgram {

// Lifts the file-size limit the caller handed down (to the hard limit, or
// without one when the process may raise that) and ignores SIGXFSZ, so a
// write that still meets a limit fails with EFBIG and is reported and
// cleaned up rather than killing the program mid-file.
void liftFileSizeLimit();

// The account that asked for the rights: pkexec's PKEXEC_UID when the program
// runs as root (0 without one: root asked), the real user otherwise; nothing
// when PKEXEC_UID is no account number.
[[nodiscard]] std::optional<uid_t> askingUser();

} // namespace PrivilegedProgram
} // namespace wg
