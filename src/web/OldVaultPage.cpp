/*
 * Puts a body limit and a deadline on a client; a process-wide override above zero replaces the
 * usual deadline.
 */
#include "web/OldVaultPage.h"

#include "web/KestinHTTP.h"

#include <atomic>

namespace wg::OldVaultPage {

namespace {
std::atomic<int> g_deadlineOverride{0};
} // namespace

void bound(KestinHTTP& http)
{
    http.setBodyLimit(kBodyLimit);
    const int shorter = g_deadlineOverride.load();
    http.setDeadline(shorter > 0 ? shorter : kDeadlineSeconds);
}

// A negative value is stored as 0, meaning no override.
void setDeadlineOverride(int seconds) { g_deadlineOverride.store(seconds > 0 ? seconds : 0); }

} // namespace wg::OldVaultPage
