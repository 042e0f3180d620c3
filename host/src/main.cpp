// The bar's program: reads what the command line asks for, then wires the window shell and
// runs it. The front (front_main.cpp) starts it under its guard; the start-at-login entry's
// launch arguments change nothing.

#include "command_line.hpp"
#include "lorvane/shell/shell.hpp"
#include "page_assets.hpp"
#include "startup.hpp"

int main(int argc, char** argv) {
    const auto command_line = lorvane::host::read_command_line(argc, argv);
    if (command_line.done) return *command_line.done;
    auto shell = lorvane::shell::make_platform_shell();
    if (command_line.request == lorvane::host::Request::Toggle)
        shell->set_start_kind(lorvane::shell::StartKind::Toggle);
    return lorvane::host::start(*shell, {&lorvane::host::asset_table, lorvane::host::app_glyph_image});
}
