#include "lorvane/shell/window_backend.hpp"

namespace lorvane::shell {
namespace {

Result<nlohmann::json> done_null(Result<void> result) {
    if (!result) return result.error();
    return nlohmann::json(nullptr);
}

}  // namespace

Result<void> center_window(WindowBackend& window) {
    const auto monitor = window.nearest_monitor_bounds();
    if (!monitor) return monitor.error();
    const Point position = centered_position(window.client_size(), *monitor);
    if (window.is_maximized()) window.restore_normal_size();
    window.move_to(position);
    return {};
}

Result<nlohmann::json> run_window_operation(WindowBackend& window, Operation op, const nlohmann::json& args) {
    switch (op) {
    case Operation::WindowIsMinimized:
        return nlohmann::json(window.is_minimized());
    case Operation::WindowIsMaximized:
        return nlohmann::json(window.is_maximized());
    case Operation::WindowMinimize:
        return done_null(window.minimize());
    case Operation::WindowUnminimize:
        return done_null(window.unminimize());
    case Operation::WindowMaximize:
        return done_null(window.maximize());
    case Operation::WindowUnmaximize:
        return done_null(window.unmaximize());
    case Operation::WindowToggleMaximize:
        return done_null(window.is_maximized() ? window.unmaximize() : window.maximize());
    case Operation::WindowSetAlwaysOnTop:
        return done_null(window.set_always_on_top(args.at("value").get<bool>()));
    case Operation::WindowSetFocus:
        return done_null(window.set_focus());
    case Operation::WindowScaleFactor:
    case Operation::WindowInnerPosition:
    case Operation::WindowOuterPosition:
    case Operation::WindowInnerSize:
    case Operation::WindowOuterSize:
    case Operation::WindowIsFullscreen:
    case Operation::WindowIsFocused:
    case Operation::WindowIsDecorated:
    case Operation::WindowIsResizable:
    case Operation::WindowIsMaximizable:
    case Operation::WindowIsMinimizable:
    case Operation::WindowIsClosable:
    case Operation::WindowIsVisible:
    case Operation::WindowTitle:
    case Operation::WindowCurrentMonitor:
    case Operation::WindowPrimaryMonitor:
    case Operation::WindowAvailableMonitors:
    case Operation::WindowTheme:
        return window.query(op);
    default:
        return make_error("the window does not carry out this operation");
    }
}

}  // namespace lorvane::shell
