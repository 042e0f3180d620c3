#pragma once

// The page-access table with the bridge names the host uses, for tests that need real rules.

#include <array>
#include <string_view>

#include "lorvane/shell/access_rules.hpp"

namespace lorvane::shell::test {

inline constexpr std::array<std::string_view, 27> window_honoured{
    "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
    "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
    "is_minimizable", "is_closable", "is_visible", "title", "current_monitor", "primary_monitor",
    "available_monitors", "theme", "minimize", "unminimize", "maximize", "unmaximize", "toggle_maximize",
    "set_always_on_top", "set_focus"};
inline constexpr std::array<std::string_view, 27> window_refused{
    "create", "center", "request_user_attention", "set_resizable", "set_maximizable", "set_minimizable",
    "set_closable", "set_title", "show", "hide", "close", "set_decorations", "set_content_protected",
    "set_size", "set_min_size", "set_max_size", "set_position", "set_fullscreen", "set_icon",
    "set_skip_taskbar", "set_cursor_grab", "set_cursor_visible", "set_cursor_icon", "set_cursor_position",
    "set_ignore_cursor_events", "start_dragging", "print"};
inline constexpr std::array<std::string_view, 4> shell_honoured{"open", "execute", "stdin_write", "kill"};
inline constexpr std::array<std::string_view, 5> shortcut_honoured{"register", "register_all", "unregister",
                                                                   "unregister_all", "is_registered"};
inline constexpr std::array<std::string_view, 3> event_honoured{"listen", "unlisten", "emit"};
inline constexpr std::array<std::string_view, 3> app_honoured{"name", "version", "shell_version"};
inline constexpr std::array<std::string_view, 2> app_refused{"show", "hide"};
inline constexpr std::array<std::string_view, 2> notification_honoured{"is_permission_granted",
                                                                       "request_permission"};
inline constexpr std::array<std::string_view, 1> notification_refused{"notify"};

inline constexpr std::array<FamilyRule, 6> families{{
    {"window", window_honoured, window_refused},
    {"shell", shell_honoured, {}},
    {"global_shortcut", shortcut_honoured, {}},
    {"event", event_honoured, {}},
    {"app", app_honoured, app_refused},
    {"notification", notification_honoured, notification_refused},
}};

inline constexpr PageAccessRules page_rules{families};

inline constexpr std::array<std::string_view, 8> disabled_families{"fs", "path", "os", "process",
                                                                   "dialog", "http", "clipboard", "cli"};

inline constexpr std::string_view url_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

}  // namespace lorvane::shell::test
