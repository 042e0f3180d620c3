#pragma once

// The bar's rounded rectangle as the page lays it out, and the window shape that follows it
// where the screen cannot show a transparent window (X11 without a compositing manager): the
// desktop then shows around the bar and clicks beside it reach the windows below.
//
// The bridge script measures the bar and reports it; the report is the page's word about its
// own layout, so it is read strictly (finite numbers within reach of any screen) and the
// shape never leaves the web view.

#include <string_view>
#include <vector>

#include "lorvane/shell/geometry.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

// What the bridge script's report begins with, after its token line. The page's own requests
// are JSON objects there, so this is no request the page can make: only the bridge script,
// which alone holds the token, sends it.
inline constexpr std::string_view bar_outline_message = "bar-outline\n";

// In the page's CSS pixels: the bar's border box, its corner radius, and the size of the
// viewport it was laid out in.
struct BarOutline {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0;
    double viewport_width = 0;
    double viewport_height = 0;
};

// Reads the bridge script's report, a JSON object
// {"x", "y", "width", "height", "radius", "viewport": {"width", "height"}}.
Result<BarOutline> parse_bar_outline(std::string_view text);

// The outline in the web view's pixels (`view` is its size: the viewport is scaled to it),
// clipped to the view, as rectangles whose union is the rounded rectangle to the pixel: a
// pixel belongs to it when its centre lies inside. Rows of equal width are merged, and the
// rectangles come top to bottom without overlapping. Empty when nothing of the bar is in view.
std::vector<Rect> outline_rectangles(const BarOutline& outline, Size view);

}  // namespace lorvane::shell
