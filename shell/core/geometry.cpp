#include "lorvane/shell/geometry.hpp"

#include <algorithm>
#include <cstdint>

namespace lorvane::shell {
namespace {

std::int64_t overlap_area(const Rect& a, const Rect& b) {
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    if (right <= left || bottom <= top) return 0;
    return (right - left) * (bottom - top);
}

// Squared distance between the centres, in doubled coordinates so that no half is lost.
std::int64_t centre_distance(const Rect& a, const Rect& b) {
    const std::int64_t dx = (2 * std::int64_t{a.x} + a.width) - (2 * std::int64_t{b.x} + b.width);
    const std::int64_t dy = (2 * std::int64_t{a.y} + a.height) - (2 * std::int64_t{b.y} + b.height);
    return dx * dx + dy * dy;
}

// One side scaled with rounding to the nearest integer, halves away from zero.
int scale_side(int logical, int dpi) {
    const std::int64_t scaled = std::int64_t{logical} * dpi;
    const std::int64_t half = base_dpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / base_dpi : (scaled - half) / base_dpi);
}

}  // namespace

Size physical_size(Size logical, int dpi) {
    if (dpi <= 0) dpi = base_dpi;  // an unknown density counts as the base one
    return Size{scale_side(logical.width, dpi), scale_side(logical.height, dpi)};
}

Point centered_position(Size client, Rect monitor) {
    // Integer division truncates toward zero, also for a negative spare room.
    return Point{monitor.x + (monitor.width - client.width) / 2, monitor.y + (monitor.height - client.height) / 2};
}

const Rect* nearest_monitor(Rect window, std::span<const Rect> monitors) {
    const Rect* best = nullptr;
    std::int64_t best_area = 0;
    for (const Rect& monitor : monitors) {
        const std::int64_t area = overlap_area(window, monitor);
        if (area > best_area) {
            best = &monitor;
            best_area = area;
        }
    }
    if (best != nullptr) return best;

    std::int64_t best_distance = 0;
    for (const Rect& monitor : monitors) {
        const std::int64_t distance = centre_distance(window, monitor);
        if (best == nullptr || distance < best_distance) {
            best = &monitor;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace lorvane::shell
