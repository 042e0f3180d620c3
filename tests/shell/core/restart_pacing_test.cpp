/*
 * Drives the restart guard on a made-up clock, so no test sleeps. Each process is reported with
 * started() and then ended(), whose answer is a wait before the next start or nothing when the
 * guard gives up. How long the process lived between the two calls decides whether that end counts
 * as a failed start.
 */
#include "lorvane/shell/restart_pacing.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

using std::chrono::milliseconds;

// What the guard does after each end, for processes that each live as long as `lives` says.
std::vector<std::optional<long long>> verdicts(const std::vector<milliseconds>& lives) {
    RestartPacing pacing;
    RestartPacing::Clock::time_point now{};
    std::vector<std::optional<long long>> out;
    pacing.started(now);
    for (const milliseconds life : lives) {
        now += life;
        const auto wait = pacing.ended(now);
        out.push_back(wait ? std::optional<long long>(wait->count()) : std::nullopt);
        // Tests for a missing value, not a zero one: a wait of 0 still means start again. After
        // giving up, the remaining lives are not played, so six brief lives yield five verdicts.
        if (!wait) break;
        now += *wait;
        pacing.started(now);
    }
    return out;
}

TEST(RestartPacing_Ends, ProcessesThatFailAtEveryStartAreGivenUpAfterAFewAndOthersAreStartedAgain) {
    const milliseconds brief{100};
    const milliseconds healthy = RestartPacing::calm;
    const std::nullopt_t give_up = std::nullopt;
    struct Case {
        const char* what;
        std::vector<milliseconds> lives;
        std::vector<std::optional<long long>> expected;
    };
    // The fifth failed start in a row gives up. A healthy end takes the free restart itself, so
    // the brief end after it waits 250, not 0, and the last wait before giving up is 2000.
    const Case cases[] = {
        {"ends at every start", {brief, brief, brief, brief, brief, brief}, {0, 250, 500, 1000, give_up}},
        {"killed now and then after a good while", {healthy, healthy * 3, healthy}, {0, 0, 0}},
        {"a healthy spell starts the count afresh",
         {brief, brief, brief, brief, healthy, brief, brief, brief, brief, brief},
         {0, 250, 500, 1000, 0, 250, 500, 1000, 2000, give_up}},
        {"just short of the calm spell is a failed start",
         {healthy - milliseconds(1), brief, brief, brief, brief},
         {0, 250, 500, 1000, give_up}},
    };
    for (const Case& c : cases) EXPECT_EQ(verdicts(c.lives), c.expected) << c.what;
}

TEST(RestartPacing_Ends, CountsTheFailedStartsInARowForTheMessage) {
    RestartPacing pacing;
    RestartPacing::Clock::time_point now{};
    pacing.started(now);
    ASSERT_TRUE(pacing.ended(now + milliseconds(10)));
    pacing.started(now + milliseconds(10));
    ASSERT_TRUE(pacing.ended(now + milliseconds(300)));
    EXPECT_EQ(pacing.failed_in_a_row(), 2);
    pacing.started(now + milliseconds(600));
    // The second process lived 290 ms and counted as failed; this one lives exactly the calm
    // spell, which is already enough to clear the count.
    ASSERT_TRUE(pacing.ended(now + milliseconds(600) + RestartPacing::calm));
    EXPECT_EQ(pacing.failed_in_a_row(), 0);
}

}  // namespace
}  // namespace lorvane::shell
