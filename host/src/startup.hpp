#pragma once

#include "lorvane/shell/asset_table.hpp"
#include "lorvane/shell/image.hpp"
#include "lorvane/shell/shell.hpp"

namespace lorvane::host {

inline constexpr int exit_code_build_failed = 101;

struct EmbeddedPage {
    const shell::AssetTable* assets;
    shell::RgbaImage icon;
};

// Wires the shell (tray menu, command handler, tray handler, start at login) and runs it
// with the application context. Returns the process's exit code when `run` comes back.
int start(shell::Shell& shell, const EmbeddedPage& page);

}  // namespace lorvane::host
