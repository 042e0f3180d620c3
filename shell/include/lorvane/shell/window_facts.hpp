#pragma once

// What a backend knows of its window and the screens, as plain facts. The core turns them into
// the page's answers (window_backend.hpp), so that the answers' shapes and units are the same
// on every platform: positions and sizes in the screen's own pixels, and each monitor with
// its own scale (screen pixels per logical pixel).

#include <optional>
#include <string>
#include <vector>

#include "lorvane/shell/geometry.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

struct MonitorFacts {
    std::optional<std::string> name;  // nullopt where the desktop gives the monitor no name
    Rect bounds;                      // in screen pixels
    double scale = 1;
};

// The monitors, and which of them are the window's and the primary one.
struct MonitorList {
    std::vector<MonitorFacts> all;
    std::optional<std::size_t> current;  // indices into `all`; nullopt where there is none
    std::optional<std::size_t> primary;
};

struct WindowFlags {
    bool fullscreen = false;
    bool focused = false;
    bool decorated = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool visible = false;
};

enum class Theme { Light, Dark };

// What the page's queries are answered from: the window and the screens as they are when
// asked. The inner rectangle is the client area (the page's), the outer one includes the
// frame.
struct WindowReport {
    // Fails where the desktop does not tell a window where it is.
    Result<Point> inner_position = Point{};
    Result<Point> outer_position = Point{};
    Size inner_size;
    Size outer_size;
    double scale = 1;  // of the monitor the window is on
    WindowFlags flags;
    std::string title;
    MonitorList monitors;
    Theme theme = Theme::Light;
};

}  // namespace lorvane::shell
