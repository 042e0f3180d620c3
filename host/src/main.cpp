// Process entry: reads what the command line asks for, then wires the window shell and runs
// it. The start-at-login entry's launch arguments change nothing.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "lorvane/shell/shell.hpp"
#include "page_assets.hpp"
#include "startup.hpp"

namespace {

constexpr int exit_code_usage = 2;

}  // namespace

int main(int argc, char** argv) {
    const std::string_view program = argc > 0 && argv[0] != nullptr ? std::string_view(argv[0]) : "lorvane";
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto request = lorvane::host::parse_command_line(args);
    if (!request) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for what it accepts.\n", std::string(program).c_str(),
                     request.error().message.c_str(), std::string(program).c_str());
        return exit_code_usage;
    }
    if (*request == lorvane::host::Request::Help) {
        std::fputs(lorvane::host::usage(program).c_str(), stdout);
        return 0;
    }
    auto shell = lorvane::shell::make_platform_shell();
    if (*request == lorvane::host::Request::Toggle) shell->set_start_kind(lorvane::shell::StartKind::Toggle);
    return lorvane::host::start(*shell, {&lorvane::host::asset_table, lorvane::host::app_glyph_image});
}
