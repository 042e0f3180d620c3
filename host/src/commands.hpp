#pragma once

#include <string_view>

#include "lorvane/shell/app.hpp"

namespace lorvane::host {

// Caption "Hide", then show and centre. Never looks at the window's state.
void show_window(shell::App& app);
// Caption "Show", then hide. Never looks at the window's state.
void hide_window(shell::App& app);

// The host's command handler: the two commands above resolve with null, any other name is
// rejected with "command <name> not found" and changes nothing.
void dispatch_command(shell::App& app, std::string_view name, shell::PendingRequest request);

}  // namespace lorvane::host
