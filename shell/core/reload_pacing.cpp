#include "lorvane/shell/reload_pacing.hpp"

#include <algorithm>

namespace lorvane::shell {

std::chrono::milliseconds ReloadPacing::next_wait(Clock::time_point now) {
    if (streak_ > 0 && now - last_reload_ >= calm) streak_ = 0;
    std::chrono::milliseconds wait{0};
    if (streak_ > 0) {
        // 250 ms, 500 ms, 1 s, … doubling up to the longest wait; the shift stays small.
        const int doublings = std::min(streak_ - 1, 16);
        wait = std::min<std::chrono::milliseconds>(first_retry * (1LL << doublings), longest_wait);
    }
    ++streak_;
    last_reload_ = now + wait;
    return wait;
}

}  // namespace lorvane::shell
