// Process entry. The host never reads its command line: the launch arguments exist only
// for the start-at-login entry and change nothing.

#include "lorvane/shell/shell.hpp"
#include "page_assets.hpp"
#include "startup.hpp"

int main() {
    auto shell = lorvane::shell::make_platform_shell();
    return lorvane::host::start(*shell, {&lorvane::host::asset_table, lorvane::host::app_glyph_image});
}
