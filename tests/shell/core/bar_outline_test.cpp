#include "lorvane/shell/bar_outline.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

// Is the pixel (px, py) of the view inside the rounded box? Asked of each pixel on its own,
// by its centre's distance to the nearest corner's centre: an oracle that shares nothing
// with the row-by-row construction.
bool pixel_inside(int px, int py, double left, double top, double right, double bottom, double radius) {
    const double cx = px + 0.5;
    const double cy = py + 0.5;
    if (cx < left || cx > right || cy < top || cy > bottom) return false;
    const double nx = std::clamp(cx, left + radius, right - radius);
    const double ny = std::clamp(cy, top + radius, bottom - radius);
    return (cx - nx) * (cx - nx) + (cy - ny) * (cy - ny) <= radius * radius;
}

std::vector<std::vector<int>> coverage(const std::vector<Rect>& rectangles, Size view) {
    std::vector<std::vector<int>> count(view.height, std::vector<int>(view.width, 0));
    for (const Rect& r : rectangles) {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (x >= 0 && y >= 0 && x < view.width && y < view.height) ++count[y][x];
    }
    return count;
}

TEST(BarOutline, TheBarAsThePageLaysItOut) {
    // The bar in its 1920 by 100 window: 1152 by 80, 384 px in, 10 px down, corners of 12 px.
    const BarOutline bar{384, 10, 1152, 80, 12, 1920, 100};
    const std::vector<Rect> rectangles = outline_rectangles(bar, {1920, 100});
    ASSERT_FALSE(rectangles.empty());
    // The top row loses 9 px at each end (the first pixel centre within 12 px of the corner's
    // centre, 11.5 rows up); the rows between the corners are the bar's whole width.
    EXPECT_EQ(rectangles.front().x, 384 + 9);
    EXPECT_EQ(rectangles.front().y, 10);
    EXPECT_EQ(rectangles.front().width, 1152 - 18);
    EXPECT_EQ(rectangles.back().y + rectangles.back().height, 90);
    EXPECT_EQ(rectangles.back().x, 384 + 9);
    bool has_middle = false;
    for (const Rect& r : rectangles) has_middle |= r.x == 384 && r.width == 1152 && r.y == 22 && r.height == 56;
    EXPECT_TRUE(has_middle);
    // Each corner has at most 12 distinct rows: merged, not one rectangle per row of the bar.
    EXPECT_LE(rectangles.size(), 2u * 12u + 1u);
}

TEST(BarOutline, RectanglesCoverExactlyTheRoundedBoxInView) {
    struct Case {
        const char* name;
        BarOutline outline;
        Size view;
        // The box in view pixels, as the oracle sees it.
        double left, top, right, bottom, radius;
    };
    const Case cases[] = {
        {"the bar", {384, 10, 1152, 80, 12, 1920, 100}, {1920, 100}, 384, 10, 1536, 90, 12},
        // A zoomed page (or a window of another size): the viewport's pixels scale to the view's.
        {"scaled", {192, 5, 576, 40, 6, 960, 50}, {1920, 100}, 384, 10, 1536, 90, 12},
        {"square corners", {3, 4, 20, 10, 0, 40, 20}, {40, 20}, 3, 4, 23, 14, 0},
        {"fractional radius", {2, 2, 30, 15, 4.6, 40, 20}, {40, 20}, 2, 2, 32, 17, 4.6},
        // A radius past half the height meets itself: a pill, its middle row whole.
        {"pill of odd height", {5, 3, 30, 11, 100, 40, 20}, {40, 20}, 5, 3, 35, 14, 5.5},
        {"circle", {0, 0, 16, 16, 8, 16, 16}, {16, 16}, 0, 0, 16, 16, 8},
        // Hanging over the view's edges: clipped, and the corners out of view stay cut off.
        {"over the top-left edge", {-10, -6, 40, 20, 8, 40, 20}, {40, 20}, -10, -6, 30, 14, 8},
        {"over the bottom-right edge", {25, 12, 40, 20, 8, 40, 20}, {40, 20}, 25, 12, 65, 32, 8},
        {"larger than the view", {-5, -5, 50, 30, 6, 40, 20}, {40, 20}, -5, -5, 45, 25, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rect> rectangles = outline_rectangles(c.outline, c.view);
        for (const Rect& r : rectangles) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_GT(r.width, 0);
            EXPECT_GT(r.height, 0);
            EXPECT_LE(r.x + r.width, c.view.width);
            EXPECT_LE(r.y + r.height, c.view.height);
        }
        for (std::size_t i = 1; i < rectangles.size(); ++i) EXPECT_LE(rectangles[i - 1].y, rectangles[i].y);
        const auto count = coverage(rectangles, c.view);
        int wrong = 0;
        for (int y = 0; y < c.view.height; ++y)
            for (int x = 0; x < c.view.width; ++x) {
                const int expected = pixel_inside(x, y, c.left, c.top, c.right, c.bottom, c.radius) ? 1 : 0;
                if (count[y][x] != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " covered " << count[y][x] << " times";
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BarOutline, NothingInViewGivesNoRectangles) {
    const struct {
        const char* name;
        BarOutline outline;
        Size view;
    } cases[] = {
        {"beside the view", {50, 0, 30, 10, 4, 40, 20}, {40, 20}},
        {"above the view", {0, -30, 30, 10, 4, 40, 20}, {40, 20}},
        {"no width", {5, 5, 0, 10, 4, 40, 20}, {40, 20}},
        {"less than half a pixel", {5, 5, 0.4, 10, 0, 40, 20}, {40, 20}},
        {"a view of no size", {5, 5, 10, 10, 4, 40, 20}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(outline_rectangles(c.outline, c.view).empty()) << c.name;
}

TEST(BarOutline, ParsesTheBridgeReport) {
    const auto outline = parse_bar_outline(
        R"({"x":384,"y":10.5,"width":1152,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})");
    ASSERT_TRUE(outline) << outline.error().message;
    EXPECT_EQ(outline->x, 384);
    EXPECT_EQ(outline->y, 10.5);
    EXPECT_EQ(outline->width, 1152);
    EXPECT_EQ(outline->height, 80);
    EXPECT_EQ(outline->radius, 12);
    EXPECT_EQ(outline->viewport_width, 1920);
    EXPECT_EQ(outline->viewport_height, 100);
    // Scrolled or shifted out of view to the top-left: negative positions are layouts too.
    EXPECT_TRUE(
        parse_bar_outline(R"({"x":-20,"y":-5,"width":10,"height":10,"radius":0,"viewport":{"width":10,"height":10}})"));
}

TEST(BarOutline, RefusesReportsThatAreNotAnOutline) {
    const char* refused[] = {
        "",
        "not json",
        "[384, 10, 1152, 80]",
        R"({"x":384,"y":10,"width":1152,"height":80,"radius":12})",
        R"({"x":384,"y":10,"width":1152,"height":80,"radius":12,"viewport":[1920,100]})",
        R"({"y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})",
        R"({"x":"384","y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})",
        R"({"x":null,"y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})",
        R"({"x":384,"y":10,"width":-1,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})",
        R"({"x":384,"y":10,"width":1152,"height":80,"radius":-12,"viewport":{"width":1920,"height":100}})",
        R"({"x":1e300,"y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})",
        R"({"x":384,"y":10,"width":1e9,"height":80,"radius":12,"viewport":{"width":1920,"height":100}})",
        R"({"x":384,"y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":0,"height":100}})",
        R"({"x":384,"y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":1920,"height":0.5}})",
        R"({"x":384,"y":10,"width":1152,"height":80,"radius":12,"viewport":{"width":1920}})",
    };
    for (const char* text : refused) EXPECT_FALSE(parse_bar_outline(text)) << text;
}

}  // namespace
}  // namespace lorvane::shell
