#pragma once

// How soon a page whose web process died (or that left our origin) is loaded again. The first
// reload after a calm spell is immediate; a page that keeps dying is reloaded later and later,
// so that one which kills its process as it loads cannot keep the processor busy.

#include <chrono>

namespace lorvane::shell {

class ReloadPacing {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds first_retry{250};
    static constexpr std::chrono::milliseconds longest_wait{30'000};
    // A page that has lived this long since its last reload counts as healthy again.
    static constexpr std::chrono::milliseconds calm{10'000};

    // The wait before the reload asked for at `now`; records that reload as scheduled.
    std::chrono::milliseconds next_wait(Clock::time_point now);

private:
    int streak_ = 0;
    Clock::time_point last_reload_{};
};

}  // namespace lorvane::shell
