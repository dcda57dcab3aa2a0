#pragma once

#include <QtGlobal>

namespace wg {

class KestinHTTP;

// The bounds of every request for a page of the older vault site (plain HTTP,
// so any answer may come from an attacker on the path): its pages are HTML of
// some hundred KB, so 4 MB of body and 30 s for the whole exchange, however
// steadily bytes arrive, end a hostile answer long before it costs memory or
// the user's patience.
namespace OldVaultPage {

inline constexpr qint64 kBodyLimit = 4 * 1024 * 1024;
inline constexpr int kDeadlineSeconds = 30;

// Sets the body limit and the deadline on the client before its request.
void bound(KestinHTTP& http);

// Test hook: a shorter deadline in seconds (0 restores the real one).
void setDeadlineOverride(int seconds);

} // namespace OldVaultPage

} // namespace wg
