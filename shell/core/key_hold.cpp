/*
 * Holds back keyboard events while a hold lasts and hands them out later in the order they came.
 * begin opens the hold, release allows replaying, and take_batch and on_replayed then alternate
 * until an empty batch ends it; expire ends it from any state.
 */
#include "lorvane/shell/key_hold.hpp"

#include <utility>

namespace lorvane::shell {

bool KeyHold::begin(Time now, std::span<const std::uint32_t> keys_down) {
    if (state_ != State::Idle) return false;
    state_ = State::Holding;
    deadline_ = now + limit;
    down_before_ = std::set<std::uint32_t>(keys_down.begin(), keys_down.end());
    kept_.clear();
    in_flight_ = 0;
    return true;
}

KeyHold::Verdict KeyHold::on_key(const KeyEvent& event) {
    if (state_ == State::Idle) return Verdict::Pass;
    if (down_before_.contains(event.key)) {
        // The hot key's own keys, and whatever else was down: their releases go where their
        // presses went. Their repeats would start nothing the user meant now.
        if (event.press) return Verdict::Drop;
        // Forgotten on release, so the key's next press counts as new and is kept.
        down_before_.erase(event.key);
        return Verdict::Pass;
    }
    // Also reached while replaying: such events wait for the next batch, behind those in flight.
    kept_.push_back(event);
    return Verdict::Keep;
}

void KeyHold::release(Disposition disposition) {
    if (state_ != State::Holding) return;
    if (disposition == Disposition::Discard) kept_.clear();
    state_ = State::Replaying;
}

std::vector<KeyEvent> KeyHold::take_batch() {
    if (state_ != State::Replaying || in_flight_ > 0) return {};
    std::vector<KeyEvent> batch = std::exchange(kept_, {});
    in_flight_ = batch.size();
    // After a batch of three, three on_replayed calls must come before the next take; only an
    // empty take returns to Idle.
    if (batch.empty()) state_ = State::Idle;
    return batch;
}

bool KeyHold::on_replayed() {
    if (state_ != State::Replaying || in_flight_ == 0) return false;
    return --in_flight_ == 0;
}

std::vector<KeyEvent> KeyHold::expire(Disposition disposition) {
    std::vector<KeyEvent> rest = std::exchange(kept_, {});
    if (disposition == Disposition::Discard) rest.clear();
    state_ = State::Idle;
    in_flight_ = 0;
    down_before_.clear();
    return rest;
}

}  // namespace lorvane::shell
