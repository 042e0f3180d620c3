/*
 * Carries out the page's window operations on any WindowBackend and gives each answer as JSON.
 * run_window_operation sends actions straight to the backend and answers most queries through
 * answer_window_query, which reads a WindowReport taken for that one call. The minimised and
 * maximised states are asked of the backend directly. center_window stands apart from this
 * dispatch and is built from the backend's smaller geometry calls.
 */
#include "lorvane/shell/window_backend.hpp"

namespace lorvane::shell {
namespace {

// An action has no value to give, so success becomes JSON null and an error passes through
// unchanged.
Result<nlohmann::json> done_null(Result<void> result) {
    if (!result) return result.error();
    return nlohmann::json(nullptr);
}

nlohmann::json position_json(Point at) { return {{"x", at.x}, {"y", at.y}}; }
nlohmann::json size_json(Size size) { return {{"width", size.width}, {"height", size.height}}; }

// Gives null when there is no index or when it lies past the end of the list: index 2 in a list of
// two monitors is null, not an error.
nlohmann::json monitor_json(const MonitorList& list, std::optional<std::size_t> index) {
    if (!index || *index >= list.all.size()) return nullptr;
    const MonitorFacts& monitor = list.all[*index];
    // Both arms are spelled as json because the conditional needs a common type; a monitor without
    // a name gets a null name.
    return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
            {"scale_factor", monitor.scale},
            {"position", position_json({monitor.bounds.x, monitor.bounds.y})},
            {"size", size_json({monitor.bounds.width, monitor.bounds.height})}};
}

Result<nlohmann::json> answer_window_query(const WindowReport& report, Operation op) {
    switch (op) {
    case Operation::WindowScaleFactor:
        return nlohmann::json(report.scale);
    case Operation::WindowInnerPosition:
    case Operation::WindowOuterPosition: {
        // Each position carries its own error, so a backend that can't tell one of them still
        // answers the other queries from the same report.
        const auto& at = op == Operation::WindowInnerPosition ? report.inner_position : report.outer_position;
        if (!at) return at.error();
        return position_json(*at);
    }
    case Operation::WindowInnerSize:
        return size_json(report.inner_size);
    case Operation::WindowOuterSize:
        return size_json(report.outer_size);
    case Operation::WindowIsFullscreen:
        return nlohmann::json(report.flags.fullscreen);
    case Operation::WindowIsFocused:
        return nlohmann::json(report.flags.focused);
    case Operation::WindowIsDecorated:
        return nlohmann::json(report.flags.decorated);
    case Operation::WindowIsResizable:
        return nlohmann::json(report.flags.resizable);
    case Operation::WindowIsMaximizable:
        return nlohmann::json(report.flags.maximizable);
    case Operation::WindowIsMinimizable:
        return nlohmann::json(report.flags.minimizable);
    case Operation::WindowIsClosable:
        return nlohmann::json(report.flags.closable);
    case Operation::WindowIsVisible:
        return nlohmann::json(report.flags.visible);
    case Operation::WindowTitle:
        return nlohmann::json(report.title);
    case Operation::WindowCurrentMonitor:
        return monitor_json(report.monitors, report.monitors.current);
    case Operation::WindowPrimaryMonitor:
        return monitor_json(report.monitors, report.monitors.primary);
    case Operation::WindowAvailableMonitors: {
        // Made an array explicitly, since a default json is null and an empty monitor list would
        // then be answered with null instead of [].
        nlohmann::json all = nlohmann::json::array();
        for (std::size_t i = 0; i < report.monitors.all.size(); ++i) all.push_back(monitor_json(report.monitors, i));
        return all;
    }
    case Operation::WindowTheme:
        return nlohmann::json(report.theme == Theme::Dark ? "dark" : "light");
    default:
        return make_error("not a window query");
    }
}

}  // namespace

// Fails before the window is touched when no monitor can be found.
Result<void> center_window(WindowBackend& window) {
    const auto monitor = window.nearest_monitor_bounds();
    if (!monitor) return monitor.error();
    // Computed from the client size as it stands before the restore below. Swapping the two steps
    // would change where a maximised window lands.
    const Point position = centered_position(window.client_size(), *monitor);
    // Only a maximised window is resized; otherwise the size is kept and just the position
    // changes.
    if (window.is_maximized()) window.restore_normal_size();
    window.move_to(position);
    return {};
}

// Of the operations here, only WindowSetAlwaysOnTop reads args.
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
        // The state is read at the time of the call, so two toggles in a row undo each other once
        // the backend has applied the first.
        return done_null(window.is_maximized() ? window.unmaximize() : window.maximize());
    case Operation::WindowSetAlwaysOnTop:
        // at and get throw on a missing key or a value that isn't a boolean, instead of returning
        // an error, so args must have been checked before this call.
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
        // The labels above must match the cases in answer_window_query. One listed here alone is
        // answered with "not a window query", and one listed there alone never gets that far.
        return answer_window_query(window.report(), op);
    default:
        return make_error("the window does not carry out this operation");
    }
}

}  // namespace lorvane::shell
