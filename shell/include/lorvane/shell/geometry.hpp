#pragma once

// Plain screen geometry, in physical pixels, with the centring arithmetic the window uses.
// Sizes the configuration gives are logical pixels (at 96 dots per inch, as the desktops
// count them); `physical_size` turns them into a monitor's pixels.

#include <span>

namespace lorvane::shell {

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the top-left corner goes so that `client` sits in the middle of `monitor`; each half
// of the spare room is truncated toward zero (so a client larger than the monitor overhangs
// evenly, rounded toward the monitor's corner).
Point centered_position(Size client, Rect monitor);

// The dots per inch at which a logical pixel is one physical pixel.
inline constexpr int base_dpi = 96;

// `logical` on a monitor of `dpi` dots per inch, each side rounded to the nearest pixel
// (halves up): 1920×100 is 2400×125 at 120 dpi (125 %) and 3360×175 at 168 dpi (175 %).
Size physical_size(Size logical, int dpi);

// The monitor sharing the largest area with `window`; when none overlaps it, the one whose
// centre is closest to the window's centre. Ties go to the earlier monitor. nullptr only
// when `monitors` is empty.
const Rect* nearest_monitor(Rect window, std::span<const Rect> monitors);

}  // namespace lorvane::shell
