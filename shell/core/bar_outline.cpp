#include "lorvane/shell/bar_outline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace lorvane::shell {
namespace {

// Far beyond any screen, near enough that every sum below stays exact in a double and fits
// an int once rounded.
constexpr double coordinate_limit = 1 << 20;

Result<double> number_at(const nlohmann::json& object, const char* key, double low, double high) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return make_error(std::string("bar outline: no number ") + key);
    const double value = found->get<double>();
    if (!std::isfinite(value) || value < low || value > high)
        return make_error(std::string("bar outline: ") + key + " is out of range");
    return value;
}

// How far a rounded corner of radius `radius` cuts into row `row` (counted from the top or
// bottom edge): the first column whose pixel centre lies inside the corner's circle.
int corner_inset(double radius, int row) {
    const double dy = radius - (row + 0.5);
    if (dy <= 0) return 0;
    const double inside = std::sqrt(std::max(0.0, radius * radius - dy * dy));
    return static_cast<int>(std::ceil(radius - inside - 0.5));
}

}  // namespace

Result<BarOutline> parse_bar_outline(std::string_view text) {
    const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    if (!report.is_object()) return make_error("bar outline: not a JSON object");
    const auto viewport = report.find("viewport");
    if (viewport == report.end() || !viewport->is_object()) return make_error("bar outline: no viewport");

    BarOutline outline;
    struct Field {
        const nlohmann::json& object;
        const char* key;
        double low;
        double* out;
    };
    const Field fields[] = {
        {report, "x", -coordinate_limit, &outline.x},
        {report, "y", -coordinate_limit, &outline.y},
        {report, "width", 0, &outline.width},
        {report, "height", 0, &outline.height},
        {report, "radius", 0, &outline.radius},
        {*viewport, "width", 0, &outline.viewport_width},
        {*viewport, "height", 0, &outline.viewport_height},
    };
    for (const Field& field : fields) {
        auto value = number_at(field.object, field.key, field.low, coordinate_limit);
        if (!value) return value.error();
        *field.out = *value;
    }
    // A viewport of no size has nothing to scale from.
    if (outline.viewport_width < 1 || outline.viewport_height < 1) return make_error("bar outline: empty viewport");
    return outline;
}

std::vector<Rect> outline_rectangles(const BarOutline& outline, Size view) {
    std::vector<Rect> rectangles;
    if (view.width <= 0 || view.height <= 0 || outline.viewport_width <= 0 || outline.viewport_height <= 0)
        return rectangles;
    const double scale_x = view.width / outline.viewport_width;
    const double scale_y = view.height / outline.viewport_height;
    // Whole pixels of the view, before clipping, so that corners cut off by the view's edge
    // stay cut off rather than rounding the clipped rectangle anew.
    const auto left = static_cast<std::int64_t>(std::lround(outline.x * scale_x));
    const auto right = static_cast<std::int64_t>(std::lround((outline.x + outline.width) * scale_x));
    const auto top = static_cast<std::int64_t>(std::lround(outline.y * scale_y));
    const auto bottom = static_cast<std::int64_t>(std::lround((outline.y + outline.height) * scale_y));
    const std::int64_t width = right - left;
    const std::int64_t height = bottom - top;
    if (width <= 0 || height <= 0) return rectangles;
    // As in CSS, corners that would overlap shrink to meet.
    const double radius = std::min({outline.radius * std::min(scale_x, scale_y), width / 2.0, height / 2.0});

    // Pixels cut from each end of the rows inside the corners, from the edge inward; the rows
    // between the top and bottom corners are whole. The two bands never share a row.
    const int corner_rows =
        static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(radius)), height / 2));
    std::vector<int> insets;
    for (int row = 0; row < corner_rows; ++row) insets.push_back(corner_inset(radius, row));

    auto add = [&](std::int64_t y, std::int64_t h, int inset) {
        const std::int64_t x0 = std::max<std::int64_t>(left + inset, 0);
        const std::int64_t x1 = std::min<std::int64_t>(right - inset, view.width);
        const std::int64_t y0 = std::max<std::int64_t>(y, 0);
        const std::int64_t y1 = std::min<std::int64_t>(y + h, view.height);
        if (x1 <= x0 || y1 <= y0) return;
        rectangles.push_back(
            Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)});
    };
    // Runs of rows with the same inset become one rectangle, in screen order: the top band
    // starts at the edge, the bottom band ends there.
    enum class Band { Top, Bottom };
    auto add_corner_band = [&](std::int64_t first_y, Band band) {
        const int count = static_cast<int>(insets.size());
        auto inset_at = [&](int i) { return insets[band == Band::Top ? i : count - 1 - i]; };
        int start = 0;
        while (start < count) {
            int end = start + 1;
            while (end < count && inset_at(end) == inset_at(start)) ++end;
            add(first_y + start, end - start, inset_at(start));
            start = end;
        }
    };
    add_corner_band(top, Band::Top);
    add(top + corner_rows, height - 2 * std::int64_t{corner_rows}, 0);
    add_corner_band(bottom - corner_rows, Band::Bottom);
    return rectangles;
}

}  // namespace lorvane::shell
