#pragma once

#include "web/TransferStop.h"

#include <memory>

namespace wg {

// The transfers of a window that may be closed and shown again. Each time
// the window is shown it begins a new wait, with a token of its own; closing
// ends the wait at work: its token is stopped, which ends every exchange
// handed it at once, and stays stopped until the window is shown again, so
// nothing started meanwhile goes out.
//
// A client the window keeps across its openings holds the wait, not a token,
// and asks for the current token at each request (current()): a request made
// after the window is shown again is never refused by the closed wait's
// token, and a stopped token never reaches a later wait. Work of several
// requests that must end together takes one token at its start.
//
// Copies share one state, so a client may outlive the window. Main thread only.
class TransferWait {
public:
    // A live wait with a token of its own.
    TransferWait();
    // Always the same token: for a client whose work has a token already.
    explicit TransferWait(const TransferStop& stop);

    // The token of the wait at work (the stopped one while the window is closed).
    [[nodiscard]] TransferStop current() const { return m_state->token; }
    // The window closed: ends every exchange of this wait, now and for good.
    void end();
    // The window is shown: a new wait, unless the one at work still runs.
    void begin();

private:
    struct State {
        TransferStop token;
    };
    std::shared_ptr<State> m_state;
};

} // namespace wg
