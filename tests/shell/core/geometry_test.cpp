#include "lorvane/shell/geometry.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

TEST(Geometry, CenteredPosition) {
    struct Case {
        Size client;
        Rect monitor;
        int x, y;
    };
    const Case cases[] = {
        {{1920, 100}, {0, 0, 1920, 1080}, 0, 490},
        {{1920, 100}, {-1920, 0, 1920, 1080}, -1920, 490},
        {{1920, 100}, {1920, -300, 2560, 1440}, 1920 + 320, -300 + 670},
        {{1920, 101}, {0, 0, 1920, 1080}, 0, 489},          // 979 / 2 = 489
        {{1919, 100}, {0, 0, 1920, 1080}, 0, 490},          // 1 / 2 = 0
        {{2561, 1441}, {0, 0, 1920, 1080}, -320, -180},     // -641 / 2 = -320, -361 / 2 = -180
        {{1921, 1081}, {100, 100, 1920, 1080}, 100, 100},   // -1 / 2 = 0, not -1
        {{3841, 100}, {-1920, 0, 1920, 1080}, -2880, 490},  // -1921 / 2 = -960
    };
    for (const Case& c : cases) {
        const Point p = centered_position(c.client, c.monitor);
        EXPECT_EQ(p.x, c.x) << c.client.width << "x" << c.client.height;
        EXPECT_EQ(p.y, c.y) << c.client.width << "x" << c.client.height;
    }
}

TEST(Geometry, PhysicalSizeOfTheBar) {
    struct Case {
        Size logical;
        int dpi;
        Size physical;
    };
    const Case cases[] = {
        {{1920, 100}, 96, {1920, 100}},                                  // 100 %: logical and physical agree
        {{1920, 100}, 120, {2400, 125}},                                 // 125 %
        {{1920, 100}, 144, {2880, 150}},                                 // 150 %
        {{1920, 100}, 168, {3360, 175}},                                 // 175 %
        {{1920, 100}, 192, {3840, 200}},                                 // 200 %
        {{101, 3}, 120, {126, 4}},                                       // 126.25 down, 3.75 up
        {{2, 1}, 144, {3, 2}},                                           // exact halves go up: 1.5 -> 2
        {{0, 0}, 144, {0, 0}},           {{1920, 100}, 0, {1920, 100}},  // unknown density: the base one
    };
    for (const Case& c : cases) {
        const Size s = physical_size(c.logical, c.dpi);
        EXPECT_EQ(s.width, c.physical.width) << c.logical.width << " at " << c.dpi;
        EXPECT_EQ(s.height, c.physical.height) << c.logical.height << " at " << c.dpi;
    }
}

TEST(Geometry, NearestMonitorPrefersLargestOverlap) {
    const std::vector<Rect> monitors{{-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    // Mostly on the middle monitor, a little on the left one.
    EXPECT_EQ(nearest_monitor({-100, 10, 1920, 100}, monitors), &monitors[1]);
    // Straddling the right edge: more of it lies on the right monitor.
    EXPECT_EQ(nearest_monitor({1000, 10, 1920, 100}, monitors), &monitors[2]);
    // A maximised window covers exactly its monitor.
    EXPECT_EQ(nearest_monitor(monitors[0], monitors), &monitors[0]);
}

TEST(Geometry, NearestMonitorWithoutOverlapGoesByCentre) {
    const std::vector<Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    EXPECT_EQ(nearest_monitor({5000, 0, 100, 100}, monitors), &monitors[1]);
    EXPECT_EQ(nearest_monitor({-500, 2000, 100, 100}, monitors), &monitors[0]);
    // An empty window overlaps nothing, even lying inside a monitor.
    EXPECT_EQ(nearest_monitor({3000, 500, 0, 0}, monitors), &monitors[1]);
    // Equally far from both: the first one listed.
    EXPECT_EQ(nearest_monitor({1870, 2000, 100, 100}, monitors), &monitors[0]);
}

TEST(Geometry, NoMonitors) { EXPECT_EQ(nearest_monitor({0, 0, 10, 10}, {}), nullptr); }

}  // namespace
}  // namespace lorvane::shell
