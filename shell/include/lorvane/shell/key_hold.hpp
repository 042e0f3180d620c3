#pragma once

// The bookkeeping of a keyboard hold: from a hot-key press that brings our window up until the
// window has the keyboard, every key event that starts in that time is kept from every other
// application and then handed to our window, in order, exactly once, ahead of later live keys.
// Releases of keys that were already down when the hold began go on as usual, so that no
// modifier stays down anywhere. After a fixed limit the hold gives up: the kept keys go to our
// window if it has the keyboard, else nowhere.
//
// The platform watches every key event (a low-level hook on Windows), asks `on_key` what to do
// with it, hands the kept keys back to the system with `take_batch` once the window has the
// keyboard, and reports each of those as it comes past again with `on_replayed`. Live keys that
// arrive while a batch is on its way are kept for the next batch, so they cannot overtake it.
// One thread at a time: the hook's.

#include <chrono>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace lorvane::shell {

struct KeyEvent {
    std::uint32_t key = 0;        // the platform's key code (a virtual key on Windows)
    std::uint32_t scan_code = 0;  // carried through unchanged
    std::uint32_t flags = 0;      // the platform's own flags (extended key), carried through
    bool press = true;            // a press or a repeat; false for a release

    bool operator==(const KeyEvent&) const = default;
};

class KeyHold {
public:
    using Time = std::chrono::milliseconds;  // any steady clock's count
    // After this the hold ends whether or not the window has the keyboard.
    static constexpr Time limit{1000};

    enum class Verdict {
        Pass,  // let it go on to wherever it was going
        Keep,  // kept for our window; nobody else sees it
        Drop,  // a repeat of a key held since before the hold: it starts nothing, goes nowhere
    };
    enum class Disposition { Deliver, Discard };
    enum class State {
        Idle,       // no hold: every event passes
        Holding,    // keys are kept until the window has the keyboard
        Replaying,  // a batch of kept keys is on its way to the window
    };

    // Starts a hold at `now` with the keys that are down at that moment. False, and no change,
    // when a hold is already under way.
    bool begin(Time now, std::span<const std::uint32_t> keys_down);

    // A live key event (not one of our own replayed ones).
    Verdict on_key(const KeyEvent& event);

    // The window has the keyboard: what was kept goes to it (Deliver) or is forgotten
    // (Discard). Then `take_batch` gives what to send. Only while holding.
    void release(Disposition disposition);

    // The keys to send to the window now, in order; each comes past the hook again and is
    // reported with `on_replayed`. Empty when nothing is to be sent; the hold is then over.
    std::vector<KeyEvent> take_batch();

    // One of the keys of the batch came past. True when it was the batch's last: call
    // `take_batch` for what arrived meanwhile.
    bool on_replayed();

    // When the limit comes for the hold begun last. At the limit, a hold still holding is
    // released as if the window had the keyboard (Deliver, if it does) or not (Discard).
    Time deadline() const { return deadline_; }
    // Gives up: the hold ends now, even with a batch on its way. Returns what is still to go to
    // the window (nothing with Discard); none of it is watched any more.
    std::vector<KeyEvent> expire(Disposition disposition);

    State state() const { return state_; }

private:
    State state_ = State::Idle;
    Time deadline_{0};
    std::set<std::uint32_t> down_before_;  // keys down when the hold began, not yet released
    std::vector<KeyEvent> kept_;           // waiting for the next batch
    std::size_t in_flight_ = 0;            // keys of the current batch not yet come past
};

}  // namespace lorvane::shell
