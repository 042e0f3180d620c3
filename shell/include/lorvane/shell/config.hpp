#pragma once

// What the host hands to the shell when it builds the application. Every value is fixed when
// the executable is built; the shell reads it and never changes it.

#include <span>
#include <string_view>

#include "lorvane/shell/image.hpp"

namespace lorvane::shell {

struct AssetTable;
struct PageAccessRules;
class UrlScope;

struct AppIdentity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;  // reverse-domain; names the web view's profile folders
    std::string_view description;
};

struct WindowSettings {
    std::string_view label;
    std::string_view title;
    std::string_view page;  // the embedded document loaded into the window
    int width = 0;          // inner size in logical pixels
    int height = 0;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
};

struct AppContext {
    AppIdentity identity;
    WindowSettings window;
    const PageAccessRules* access_rules = nullptr;
    const UrlScope* url_scope = nullptr;  // compiled once, reused for every address
    const AssetTable* assets = nullptr;
    RgbaImage icon;                                      // default window icon and tray icon
    std::span<const std::string_view> allowed_programs;  // programs the page may run
    std::span<const std::string_view> remote_origins;    // the only network origins the page may reach
};

}  // namespace lorvane::shell
