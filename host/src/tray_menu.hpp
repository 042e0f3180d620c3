#pragma once

#include "lorvane/shell/app.hpp"
#include "lorvane/shell/tray.hpp"

namespace lorvane::host {

// "Hide" then "Quit": enabled, unchecked, no accelerator, no separator.
shell::TrayMenu build_tray_menu();

// Item choices act; clicks on the icon do nothing (the menu opening is the platform's).
void handle_tray_event(shell::App& app, const shell::TrayEvent& event);

}  // namespace lorvane::host
