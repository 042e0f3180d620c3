// Process entry on Windows: the Unicode entry of a graphical-subsystem program. As on Linux,
// the command line is never read.

#include "lorvane/shell/shell.hpp"
#include "page_assets.hpp"
#include "startup.hpp"

int wmain() {
    auto shell = lorvane::shell::make_platform_shell();
    return lorvane::host::start(*shell, {&lorvane::host::asset_table, lorvane::host::app_glyph_image});
}
