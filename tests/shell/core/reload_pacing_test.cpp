#include "lorvane/shell/reload_pacing.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

using std::chrono::milliseconds;

TEST(ReloadPacing_Streak, WaitsDoubleWhileThePageKeepsDyingAndStopAtTheLongestWait) {
    ReloadPacing pacing;
    ReloadPacing::Clock::time_point now{};
    std::vector<long long> waits;
    for (int i = 0; i < 10; ++i) {
        const milliseconds wait = pacing.next_wait(now);
        waits.push_back(wait.count());
        now += wait + milliseconds(100);  // dies 100 ms after each reload
    }
    EXPECT_EQ(waits, (std::vector<long long>{0, 250, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000}));
}

TEST(ReloadPacing_Streak, APageThatLivedThroughTheCalmSpellIsReloadedAtOnceAgain) {
    ReloadPacing pacing;
    ReloadPacing::Clock::time_point now{};
    EXPECT_EQ(pacing.next_wait(now), milliseconds(0));
    EXPECT_EQ(pacing.next_wait(now + milliseconds(50)), milliseconds(250));
    // The second reload happened at 300 ms; the page then lived for just under the calm spell.
    now += milliseconds(300) + ReloadPacing::calm - milliseconds(1);
    EXPECT_EQ(pacing.next_wait(now), milliseconds(500));
    // Measured from when the reload happened, not from when it was asked for.
    now += milliseconds(500) + ReloadPacing::calm;
    EXPECT_EQ(pacing.next_wait(now), milliseconds(0));
}

}  // namespace
}  // namespace lorvane::shell
