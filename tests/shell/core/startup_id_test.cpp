/*
 * Checks in a table that startup_id_time reads the digits after the last _TIME marker of a startup
 * id, and gives 0 when there are none, when anything else follows the marker or when the number
 * exceeds 32 bits.
 */
#include "lorvane/shell/startup_id.hpp"

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

TEST(StartupId, TimeFromTheEndOfTheId) {
    struct Case {
        std::string_view id;
        std::uint32_t time;
    };
    const Case cases[] = {
        {"openbox-42-host-lorvane-0_TIME123456", 123456},
        {"launcher_TIME_x_TIME77", 77},  // the last marker counts
        {"host-1-2_TIME4294967295", 4294967295},
        {"host-1-2_TIME4294967296", 0},  // beyond the server's 32-bit clock
        {"host-1-2_TIME", 0},
        {"host-1-2_TIME12ab", 0},
        {"host-1-2_TIME-5", 0},
        {"no-time-here", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(startup_id_time(c.id), c.time) << c.id;
}

}  // namespace
}  // namespace lorvane::shell
