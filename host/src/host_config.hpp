#pragma once

// The application's fixed configuration: every value the host hands to the window shell,
// in one place. Nothing here is read from disk or the environment, and nothing changes at
// run time; other files read these constants and never repeat them.

#include <array>
#include <string_view>

#include "lorvane/project_facts.hpp"
#include "lorvane/shell/access_rules.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/url_scope.hpp"

namespace lorvane::host {

inline constexpr shell::AppIdentity app_identity{
    .product_name = product_name,
    .version = project_version,
    .identifier = "com.lorvane.dev",
    .description = product_description,
};

inline constexpr shell::WindowSettings window_settings{
    .label = "main",
    .title = "main",
    .page = "index.html",
    .width = 1920,
    .height = 100,
    .resizable = false,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .fullscreen = false,
    .maximized = true,  // centring right after creation returns it to its normal size
    .visible = false,
    .decorations = false,
    .transparent = true,
    .always_on_top = false,
    .skip_taskbar = true,
};

// The addresses the page may open: a scheme from the list, a word character, then anything.
inline constexpr std::string_view url_open_scope = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Tray menu and host commands.
inline constexpr std::string_view toggle_item_id = "toggle";
inline constexpr std::string_view quit_item_id = "quit";
inline constexpr std::string_view hide_caption = "Hide";
inline constexpr std::string_view show_caption = "Show";
inline constexpr std::string_view quit_caption = "Quit";
inline constexpr std::string_view show_window_command = "show_window";
inline constexpr std::string_view hide_window_command = "hide_window";

// The page's one remote origin: the icon service that serves the sites' colour logos. The web
// view blocks every other request.
inline constexpr std::array<std::string_view, 1> remote_origins{icon_service_origin};
// Launch arguments of the start-at-login entry; the program never reads them.
inline constexpr std::array<std::string_view, 2> launch_arguments{"--flag1", "--flag2"};

// What the page may ask of the shell. A family that is not listed is not enabled at all.
namespace access {
inline constexpr std::array<std::string_view, 27> window_honoured{
    "scale_factor",    "inner_position",    "outer_position",     "inner_size",
    "outer_size",      "is_fullscreen",     "is_minimized",       "is_maximized",
    "is_focused",      "is_decorated",      "is_resizable",       "is_maximizable",
    "is_minimizable",  "is_closable",       "is_visible",         "title",
    "current_monitor", "primary_monitor",   "available_monitors", "theme",
    "minimize",        "unminimize",        "maximize",           "unmaximize",
    "toggle_maximize", "set_always_on_top", "set_focus"};
inline constexpr std::array<std::string_view, 27> window_refused{"create",
                                                                 "center",
                                                                 "request_user_attention",
                                                                 "set_resizable",
                                                                 "set_maximizable",
                                                                 "set_minimizable",
                                                                 "set_closable",
                                                                 "set_title",
                                                                 "show",
                                                                 "hide",
                                                                 "close",
                                                                 "set_decorations",
                                                                 "set_content_protected",
                                                                 "set_size",
                                                                 "set_min_size",
                                                                 "set_max_size",
                                                                 "set_position",
                                                                 "set_fullscreen",
                                                                 "set_icon",
                                                                 "set_skip_taskbar",
                                                                 "set_cursor_grab",
                                                                 "set_cursor_visible",
                                                                 "set_cursor_icon",
                                                                 "set_cursor_position",
                                                                 "set_ignore_cursor_events",
                                                                 "start_dragging",
                                                                 "print"};
inline constexpr std::array<std::string_view, 4> shell_honoured{"open", "execute", "stdin_write", "kill"};
inline constexpr std::array<std::string_view, 5> shortcut_honoured{"register", "register_all", "unregister",
                                                                   "unregister_all", "is_registered"};
inline constexpr std::array<std::string_view, 3> event_honoured{"listen", "unlisten", "emit"};
inline constexpr std::array<std::string_view, 3> app_honoured{"name", "version", "shell_version"};
inline constexpr std::array<std::string_view, 2> app_refused{"show", "hide"};
inline constexpr std::array<std::string_view, 2> notification_honoured{"is_permission_granted", "request_permission"};
inline constexpr std::array<std::string_view, 1> notification_refused{"notify"};

inline constexpr std::array<shell::FamilyRule, 6> families{{
    {"window", window_honoured, window_refused},
    {"shell", shell_honoured, {}},
    {"global_shortcut", shortcut_honoured, {}},
    {"event", event_honoured, {}},
    {"app", app_honoured, app_refused},
    {"notification", notification_honoured, notification_refused},
}};
}  // namespace access

inline constexpr shell::PageAccessRules page_access_rules{access::families};

// The programs the page may run: none.
inline constexpr std::array<std::string_view, 0> allowed_programs{};

// The configuration with its compiled URL scope. Built once at start-up, read-only after.
struct HostConfig {
    shell::AppIdentity identity;
    shell::WindowSettings window;
    const shell::PageAccessRules* access_rules;
    shell::UrlScope url_scope;
};

// Compiles the URL-open scope.
shell::Result<HostConfig> build_host_config();

}  // namespace lorvane::host
