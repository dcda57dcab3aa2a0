/*
 * Keeps stop flags and deadlines in shared states linked from child to parent. Queries walk up
 * that chain, so a parent's stop or backstop reaches its children, while stopping a child leaves
 * the parent running. One application-wide flag stands above all chains. HTTPSocket is told of a
 * stop only after the flag is set.
 */
#include "web/TransferStop.h"

#include "web/HTTPSocket.h"

namespace wg {

namespace {
bool g_applicationStopped = false;
} // namespace

TransferStop::TransferStop() : m_state(std::make_shared<State>()) {}

void TransferStop::stop()
{
    // Set first, so code that runs while the exchanges end already finds the token stopped.
    m_state->stopped = true;
    HTTPSocket::stopExchangesOf(this);
}

bool TransferStop::stopped() const
{
    if (g_applicationStopped)
        return true;
    for (const State* state = m_state.get(); state; state = state->parent.get()) {
        if (state->stopped)
            return true;
    }
    return false;
}

TransferStop TransferStop::withBackstop(int seconds) const
{
    TransferStop child;
    child.m_state->parent = m_state;
    child.m_state->backstopSeconds = seconds;
    child.m_state->backstop = QDeadlineTimer(HTTPSocket::scaledMilliseconds(seconds));
    return child;
}

const TransferStop::State* TransferStop::nearestBackstop() const
{
    const State* nearest = nullptr;
    for (const State* state = m_state.get(); state; state = state->parent.get()) {
        // With 10 s left on the child and 4 s on its parent, the parent's state is chosen; on a
        // tie the one closer to this token stays.
        if (state->backstop && (!nearest || state->backstop->remainingTime() < nearest->backstop->remainingTime()))
            nearest = state;
    }
    return nearest;
}

bool TransferStop::expired() const
{
    for (const State* state = m_state.get(); state; state = state->parent.get()) {
        // The mark counts as well as the clock, since a timer can fire slightly early.
        if (state->backstop && (state->backstopPassed || state->backstop->hasExpired()))
            return true;
    }
    return false;
}

void TransferStop::markBackstopPassed()
{
    // The mark may land on a parent's state, and then every token sharing that parent reads as
    // expired.
    if (auto* nearest = const_cast<State*>(nearestBackstop()))
        nearest->backstopPassed = true;
}

std::optional<qint64> TransferStop::backstopRemainingMs() const
{
    if (const State* nearest = nearestBackstop())
        return nearest->backstop->remainingTime();
    return std::nullopt;
}

int TransferStop::backstopSeconds() const
{
    const State* nearest = nearestBackstop();
    return nearest ? nearest->backstopSeconds : 0;
}

bool TransferStop::dependsOn(const TransferStop& other) const
{
    for (const State* state = m_state.get(); state; state = state->parent.get()) {
        // Compares states by identity, so a copy of a token counts as the token itself.
        if (state == other.m_state.get())
            return true;
    }
    return false;
}

void TransferStop::stopApplication()
{
    g_applicationStopped = true;
    HTTPSocket::stopExchangesOf(nullptr);
}

// Clears only the application's flag; tokens stopped on their own stay stopped.
void TransferStop::resumeApplication() { g_applicationStopped = false; }

bool TransferStop::applicationStopped() { return g_applicationStopped; }

} // namespace wg
