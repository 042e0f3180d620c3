#pragma once

#include "lorvane/shell/asset_table.hpp"
#include "lorvane/shell/image.hpp"
#include "lorvane/shell/shell.hpp"

namespace lorvane::host {

inline constexpr int exit_code_build_failed = shell::exit_code_cannot_run;

struct EmbeddedPage {
    const shell::AssetTable* assets;
    shell::RgbaImage icon;
};

struct HostConfig;
// The application's configuration, parsed on first use; a value that fails to parse ends
// the process with exit code 101 before the shell starts.
const HostConfig& host_config();

// The context the shell runs with: the configuration, the embedded page and its icon.
shell::AppContext make_app_context(const HostConfig& config, const EmbeddedPage& page);

// Wires the shell (tray menu, command handler, tray handler, start at login) and runs it
// with the application context. Returns the process's exit code when `run` comes back.
int start(shell::Shell& shell, const EmbeddedPage& page);

}  // namespace lorvane::host
