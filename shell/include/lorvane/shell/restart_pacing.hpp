#pragma once

// How the guard answers the end of the bar's process when that end was nobody's wish (a crash,
// or SIGKILL, which is how the kernel's out-of-memory killer ends a process): it starts the
// process again, at once after a calm spell and later and later while it keeps ending (the
// pacing of the page's own reloads), and it gives up once the process has failed a few starts
// in a row: a start fails when the process ends within the calm spell after it. A process that
// cannot start at all is then told apart from one that fell over once, and the user hears why
// rather than seeing it come and go for ever.

#include <chrono>
#include <optional>

#include "lorvane/shell/reload_pacing.hpp"

namespace lorvane::shell {

class RestartPacing {
public:
    using Clock = ReloadPacing::Clock;

    // Failed starts in a row after which the guard stops trying.
    static constexpr int failed_starts_allowed = 5;
    // A start counts as failed when the process ends sooner than this after it.
    static constexpr std::chrono::milliseconds calm = ReloadPacing::calm;

    // The process was started at `now`.
    void started(Clock::time_point now);

    // The process ended at `now`, through no wish of anyone's. The wait before the next start,
    // or nullopt when the guard gives up.
    std::optional<std::chrono::milliseconds> ended(Clock::time_point now);

    // How many starts in a row have failed, the last end included.
    int failed_in_a_row() const { return failed_in_a_row_; }

private:
    ReloadPacing pacing_;
    Clock::time_point started_{};
    int failed_in_a_row_ = 0;
};

}  // namespace lorvane::shell
