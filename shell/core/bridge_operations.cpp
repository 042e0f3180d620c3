#include "lorvane/shell/bridge_operations.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "lorvane/shell/bridge_protocol.hpp"

namespace lorvane::shell {
namespace {

using enum ArgType;
using enum Presence;
using F = Family;
using O = Operation;

// Argument lists shared by several operations.
constexpr std::span<const ArgumentEntry> none{};
constexpr ArgumentEntry label[] = {{"label", String, Optional}};
constexpr ArgumentEntry label_value[] = {{"label", String, Optional}, {"value", Boolean, Required}};
constexpr ArgumentEntry url[] = {{"url", String, Required}};
constexpr ArgumentEntry program[] = {{"program", String, Required}, {"args", StringList, Optional}};
constexpr ArgumentEntry shortcut[] = {{"shortcut", String, Required}};
constexpr ArgumentEntry shortcuts[] = {{"shortcuts", StringList, Required}};
constexpr ArgumentEntry event[] = {{"event", String, Required}};
constexpr ArgumentEntry event_payload[] = {{"event", String, Required}, {"payload", Any, Optional}};
constexpr ArgumentEntry message[] = {{"message", String, Required}};

constexpr OperationEntry window_op(std::string_view name, O operation, std::string_view result,
                                   std::span<const ArgumentEntry> args = label) {
    return {F::Window, "window", name, operation, args, result};
}

constexpr std::array operations{
    // Window state queries.
    window_op("scale_factor", O::WindowScaleFactor, "number"),
    window_op("inner_position", O::WindowInnerPosition, "{x, y}"),
    window_op("outer_position", O::WindowOuterPosition, "{x, y}"),
    window_op("inner_size", O::WindowInnerSize, "{width, height}"),
    window_op("outer_size", O::WindowOuterSize, "{width, height}"),
    window_op("is_fullscreen", O::WindowIsFullscreen, "boolean"),
    window_op("is_minimized", O::WindowIsMinimized, "boolean"),
    window_op("is_maximized", O::WindowIsMaximized, "boolean"),
    window_op("is_focused", O::WindowIsFocused, "boolean"),
    window_op("is_decorated", O::WindowIsDecorated, "boolean"),
    window_op("is_resizable", O::WindowIsResizable, "boolean"),
    window_op("is_maximizable", O::WindowIsMaximizable, "boolean"),
    window_op("is_minimizable", O::WindowIsMinimizable, "boolean"),
    window_op("is_closable", O::WindowIsClosable, "boolean"),
    window_op("is_visible", O::WindowIsVisible, "boolean"),
    window_op("title", O::WindowTitle, "string"),
    window_op("current_monitor", O::WindowCurrentMonitor, "monitor | null"),
    window_op("primary_monitor", O::WindowPrimaryMonitor, "monitor | null"),
    window_op("available_monitors", O::WindowAvailableMonitors, "monitor[]"),
    window_op("theme", O::WindowTheme, "\"light\" | \"dark\""),
    // Window state changes.
    window_op("minimize", O::WindowMinimize, "null"),
    window_op("unminimize", O::WindowUnminimize, "null"),
    window_op("maximize", O::WindowMaximize, "null"),
    window_op("unmaximize", O::WindowUnmaximize, "null"),
    window_op("toggle_maximize", O::WindowToggleMaximize, "null"),
    window_op("set_always_on_top", O::WindowSetAlwaysOnTop, "null", label_value),
    window_op("set_focus", O::WindowSetFocus, "null"),
    window_op("create", O::WindowCreate, "null"),
    window_op("center", O::WindowCenter, "null"),
    window_op("request_user_attention", O::WindowRequestUserAttention, "null"),
    window_op("set_resizable", O::WindowSetResizable, "null"),
    window_op("set_maximizable", O::WindowSetMaximizable, "null"),
    window_op("set_minimizable", O::WindowSetMinimizable, "null"),
    window_op("set_closable", O::WindowSetClosable, "null"),
    window_op("set_title", O::WindowSetTitle, "null"),
    window_op("show", O::WindowShow, "null"),
    window_op("hide", O::WindowHide, "null"),
    window_op("close", O::WindowClose, "null"),
    window_op("set_decorations", O::WindowSetDecorations, "null"),
    window_op("set_content_protected", O::WindowSetContentProtected, "null"),
    window_op("set_size", O::WindowSetSize, "null"),
    window_op("set_min_size", O::WindowSetMinSize, "null"),
    window_op("set_max_size", O::WindowSetMaxSize, "null"),
    window_op("set_position", O::WindowSetPosition, "null"),
    window_op("set_fullscreen", O::WindowSetFullscreen, "null"),
    window_op("set_icon", O::WindowSetIcon, "null"),
    window_op("set_skip_taskbar", O::WindowSetSkipTaskbar, "null"),
    window_op("set_cursor_grab", O::WindowSetCursorGrab, "null"),
    window_op("set_cursor_visible", O::WindowSetCursorVisible, "null"),
    window_op("set_cursor_icon", O::WindowSetCursorIcon, "null"),
    window_op("set_cursor_position", O::WindowSetCursorPosition, "null"),
    window_op("set_ignore_cursor_events", O::WindowSetIgnoreCursorEvents, "null"),
    window_op("start_dragging", O::WindowStartDragging, "null"),
    window_op("print", O::WindowPrint, "null"),

    OperationEntry{F::Shell, "shell", "open", O::ShellOpen, url, "null"},
    OperationEntry{F::Shell, "shell", "execute", O::ShellExecute, program, "never: no program may run"},
    OperationEntry{F::Shell, "shell", "stdin_write", O::ShellStdinWrite, none, "never: no program runs"},
    OperationEntry{F::Shell, "shell", "kill", O::ShellKill, none, "never: no program runs"},

    OperationEntry{F::GlobalShortcut, "global_shortcut", "register", O::ShortcutRegister, shortcut, "null"},
    OperationEntry{F::GlobalShortcut, "global_shortcut", "register_all", O::ShortcutRegisterAll, shortcuts, "null"},
    OperationEntry{F::GlobalShortcut, "global_shortcut", "unregister", O::ShortcutUnregister, shortcut, "null"},
    OperationEntry{F::GlobalShortcut, "global_shortcut", "unregister_all", O::ShortcutUnregisterAll, none, "null"},
    OperationEntry{F::GlobalShortcut, "global_shortcut", "is_registered", O::ShortcutIsRegistered, shortcut, "boolean"},

    OperationEntry{F::Event, "event", "listen", O::EventListen, event, "null"},
    OperationEntry{F::Event, "event", "unlisten", O::EventUnlisten, event, "null"},
    OperationEntry{F::Event, "event", "emit", O::EventEmit, event_payload, "null"},

    OperationEntry{F::App, "app", "name", O::AppName, none, "string"},
    OperationEntry{F::App, "app", "version", O::AppVersion, none, "string"},
    OperationEntry{F::App, "app", "shell_version", O::AppShellVersion, none, "string"},
    OperationEntry{F::App, "app", "show", O::AppShow, none, "null"},
    OperationEntry{F::App, "app", "hide", O::AppHide, none, "null"},

    OperationEntry{F::Notification, "notification", "is_permission_granted", O::NotificationIsPermissionGranted, none,
                   "boolean"},
    OperationEntry{F::Notification, "notification", "request_permission", O::NotificationRequestPermission, none,
                   "\"granted\" | \"denied\""},
    OperationEntry{F::Notification, "notification", "notify", O::NotificationNotify, none, "null"},

    OperationEntry{F::Dialog, "dialog", "message", O::DialogMessage, message, "null"},
    OperationEntry{F::Dialog, "dialog", "ask", O::DialogAsk, message, "boolean"},

    OperationEntry{F::Autostart, "autostart", "enable", O::AutostartEnable, none, "null"},
    OperationEntry{F::Autostart, "autostart", "disable", O::AutostartDisable, none, "null"},
    OperationEntry{F::Autostart, "autostart", "is_enabled", O::AutostartIsEnabled, none, "boolean"},
};

std::string_view type_name(ArgType type) {
    switch (type) {
    case String:
        return "string";
    case Boolean:
        return "boolean";
    case StringList:
        return "string[]";
    case Any:
        return "any";
    }
    return "any";
}

}  // namespace

std::span<const OperationEntry> bridge_operations() { return operations; }

const OperationEntry* find_operation(std::string_view family, std::string_view name) {
    const auto it = std::find_if(operations.begin(), operations.end(), [&](const OperationEntry& entry) {
        return entry.family_name == family && entry.name == name;
    });
    return it == operations.end() ? nullptr : &*it;
}

Result<void> check_arguments(const OperationEntry& entry, const nlohmann::json& args) {
    for (const ArgumentEntry& arg : entry.args) {
        if (arg.presence == Optional && !args.contains(arg.name)) continue;
        switch (arg.type) {
        case String:
            if (auto value = string_arg(args, arg.name); !value) return value.error();
            break;
        case Boolean:
            if (auto value = bool_arg(args, arg.name); !value) return value.error();
            break;
        case StringList:
            if (auto value = string_list_arg(args, arg.name); !value) return value.error();
            break;
        case Any:
            if (!args.contains(arg.name)) return make_error("missing argument '" + std::string(arg.name) + "'");
            break;
        }
    }
    return {};
}

nlohmann::json describe_bridge_operations() {
    nlohmann::json described = nlohmann::json::array();
    for (const OperationEntry& entry : operations) {
        nlohmann::json args = nlohmann::json::object();
        for (const ArgumentEntry& arg : entry.args) {
            args[std::string(arg.name)] = {{"type", type_name(arg.type)}, {"required", arg.presence == Required}};
        }
        described.push_back(
            {{"family", entry.family_name}, {"op", entry.name}, {"args", std::move(args)}, {"result", entry.result}});
    }
    return {{"hostCommandFamily", host_command_family}, {"operations", std::move(described)}};
}

}  // namespace lorvane::shell
