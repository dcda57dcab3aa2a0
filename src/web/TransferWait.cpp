#include "web/TransferWait.h"

namespace wg {

TransferWait::TransferWait() : m_state(std::make_shared<State>()) {}

TransferWait::TransferWait(const TransferStop& stop) : m_state(std::make_shared<State>(State{stop})) {}

void TransferWait::end()
{
    // A copy first: stopping may run code that asks for the current token.
    TransferStop token = m_state->token;
    token.stop();
}

void TransferWait::begin()
{
    // Quitting stops every token; a new one would be stopped as well.
    if (m_state->token.stopped() && !TransferStop::applicationStopped())
        m_state->token = TransferStop();
}

} // namespace wg
