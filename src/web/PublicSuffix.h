#pragma once

#include <QString>

namespace wg {

// Domains as the Public Suffix List sees them (the system's list through
// libpsl: the distribution's data file when it is newer than the library's
// own copy and knows the common suffixes, such as "com", "co.uk" and
// "github.io"; a damaged file does not, and the built-in copy serves in its
// place). The cookie jar asks it which site a host belongs to and which
// domains no cookie may name. Names are compared in lower case; a leading
// "." is ignored. Thread-safe: the list is loaded once and only read.
namespace PublicSuffix {

// True when the domain is a public suffix ("com", "co.uk", "github.io"),
// under which unrelated sites register their names. An IP address is none.
[[nodiscard]] bool isPublicSuffix(const QString& domain);

// The site a host belongs to: its registrable domain, the public suffix and
// one label more ("shop.example.co.uk" → "example.co.uk"). A host that has
// none (an IP address, a public suffix itself, a name of one label) is its
// own site, in lower case.
[[nodiscard]] QString site(const QString& host);

// Loads the list again as at start-up, with `file` offered beside the
// system's data file (the newer is taken; empty: the system's alone). For
// tests only: no client may run meanwhile, and the list it replaces is freed.
void loadListForTesting(const QString& file);

} // namespace PublicSuffix

} // namespace wg
