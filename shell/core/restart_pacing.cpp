/*
 * Sets the wait before each restart, or gives up after too many short runs in a row; started must
 * come before ended.
 */
#include "lorvane/shell/restart_pacing.hpp"

namespace lorvane::shell {

void RestartPacing::started(Clock::time_point now) { started_ = now; }

std::optional<std::chrono::milliseconds> RestartPacing::ended(Clock::time_point now) {
    // One run lasting at least calm sets the count back to zero.
    failed_in_a_row_ = now - started_ < calm ? failed_in_a_row_ + 1 : 0;
    if (failed_in_a_row_ >= failed_starts_allowed) return std::nullopt;
    return pacing_.next_wait(now);
}

}  // namespace lorvane::shell
