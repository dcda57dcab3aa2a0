#pragma once

#include <QDeadlineTimer>

#include <memory>
#include <optional>

namespace wg {

// The way out of the transfers a user waits on. The window that waits keeps
// one, hands it to the work it starts (HTTPSocket::setStop), and stops it
// when the user closes the window: every exchange of a client it was handed
// to ends at once (kCancelled, "the transfer was stopped"; a download writes
// nothing), and none of them starts another. Copies share one state, so a
// window may go while its work still holds the token.
//
// A token may carry a backstop: withBackstop gives a token stopped with its
// parent whose exchanges all end by one deadline, so the sources of one file
// asked in turn share one backstop instead of one each (kDeadlinePassed,
// naming the whole deadline).
//
// The application has one token of its own, behind every other: quitting
// stops it, which ends every running exchange of the program, and none
// starts again. Main thread only.
class TransferStop {
public:
    TransferStop();

    // Ends every running exchange handed this token (or one made from it),
    // now and for good.
    void stop();
    // Stopped: this token, one it was made from, or the application's.
    [[nodiscard]] bool stopped() const;
    // A token stopped with this one, whose exchanges all end within
    // `seconds` from now (time scaled as HTTPSocket's bounds are). An earlier
    // backstop of this one still holds.
    [[nodiscard]] TransferStop withBackstop(int seconds) const;
    // True once the nearest backstop passed.
    [[nodiscard]] bool expired() const;
    // Stopped or expired: work handed this token starts nothing more.
    [[nodiscard]] bool ended() const { return stopped() || expired(); }
    // Milliseconds left of the nearest backstop, and its length in seconds;
    // none without one.
    [[nodiscard]] std::optional<qint64> backstopRemainingMs() const;
    [[nodiscard]] int backstopSeconds() const;
    // True when `other` is this token or one it was made from.
    [[nodiscard]] bool dependsOn(const TransferStop& other) const;

    // Quitting: ends every running exchange of the program and refuses new ones.
    static void stopApplication();
    // A new application object transfers again (tests make several in one run).
    static void resumeApplication();
    [[nodiscard]] static bool applicationStopped();

private:
    friend class HTTPSocket;
    // An exchange that the backstop ended marks it passed: a timer may fire
    // a little before the clock says so.
    void markBackstopPassed();

    struct State {
        std::shared_ptr<State> parent;
        bool stopped = false;
        std::optional<QDeadlineTimer> backstop;
        int backstopSeconds = 0;
        bool backstopPassed = false;
    };
    // The state whose backstop ends first, along the chain; nullptr without one.
    [[nodiscard]] const State* nearestBackstop() const;

    std::shared_ptr<State> m_state;
};

} // namespace wg
