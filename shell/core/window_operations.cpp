#include "lorvane/shell/window_backend.hpp"

namespace lorvane::shell {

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
        window.minimize();
        break;
    case Operation::WindowUnminimize:
        window.unminimize();
        break;
    case Operation::WindowMaximize:
        window.maximize();
        break;
    case Operation::WindowUnmaximize:
        window.unmaximize();
        break;
    case Operation::WindowToggleMaximize:
        if (window.is_maximized()) {
            window.unmaximize();
        } else {
            window.maximize();
        }
        break;
    case Operation::WindowSetAlwaysOnTop:
        window.set_always_on_top(args.at("value").get<bool>());
        break;
    case Operation::WindowSetFocus:
        window.set_focus();
        break;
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
    return nlohmann::json(nullptr);
}

}  // namespace lorvane::shell
