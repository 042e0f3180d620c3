#pragma once

// The one window as the core drives it. A backend implements only these platform calls; the
// core holds the rules on top of them: the centring rule, which request does what, and the
// reading of the page's arguments. Every call runs on the loop thread.

#include <nlohmann/json.hpp>

#include "lorvane/shell/bridge_operations.hpp"
#include "lorvane/shell/geometry.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/window_facts.hpp"

namespace lorvane::shell {

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // For centring: the full bounds of the monitor nearest the window (taskbar included), and
    // the client area's size as it is now, which for a maximised window is its maximised size.
    virtual Result<Rect> nearest_monitor_bounds() const = 0;
    virtual Size client_size() const = 0;
    virtual bool is_maximized() const = 0;
    // Leaves the maximised state and takes the window's normal size again.
    virtual void restore_normal_size() = 0;
    // Moves the outer top-left corner; size, stacking and activation stay as they are.
    virtual void move_to(Point position) = 0;

    // The page's state changes. Each fails, saying why, where the desktop does not let a
    // window do it (on Wayland a window cannot take the focus). Keeping above others is a
    // wish the desktop may ignore, as window managers may: it fails only where the window
    // cannot be what is asked (an overlay surface is always above).
    virtual bool is_minimized() const = 0;
    virtual Result<void> minimize() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<void> unmaximize() = 0;
    virtual Result<void> set_always_on_top(bool on_top) = 0;
    virtual Result<void> set_focus() = 0;

    // What the page's queries are answered from (window_facts.hpp). A position fails where
    // the desktop does not tell a window where it is.
    virtual Result<Point> position(Frame frame) const = 0;
    virtual Size size(Frame frame) const = 0;
    // The scale of the monitor the window is on.
    virtual double scale() const = 0;
    virtual WindowFlags flags() const = 0;
    virtual std::string title() const = 0;
    virtual MonitorList monitors() const = 0;
    virtual Theme theme() const = 0;
};

// Moves the window to the middle of its nearest monitor: the position comes from the client
// size as it is now, each half of the spare room truncated toward zero; a maximised window
// is then returned to its normal size before the move, without recomputing the position.
Result<void> center_window(WindowBackend& window);

// Carries out an honoured window operation of the page, arguments already checked against
// the operations table.
Result<nlohmann::json> run_window_operation(WindowBackend& window, Operation op, const nlohmann::json& args);

}  // namespace lorvane::shell
