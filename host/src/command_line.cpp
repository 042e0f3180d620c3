/*
 * Turns a process's arguments into a request, and answers help and mistakes by itself.
 * read_command_line splits argv into the program's name and the rest, passes the rest to
 * parse_command_line, and turns an error or a Help result into printed text plus an exit code in
 * `done`. Callers must test `done` before `request`, because after a mistake `request` holds Run
 * only as a filler.
 */
#include "command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host_config.hpp"

namespace lorvane::host {
namespace {

constexpr int exit_code_usage = 2;

}  // namespace

shell::Result<Request> parse_command_line(std::span<const std::string_view> args) {
    const auto is_help = [](std::string_view arg) { return arg == "--help" || arg == "-h"; };
    // Help gets a pass of its own before the loop can fail, so it wins even beside a mistake:
    // `--bogus -h` gives Help, not an error.
    if (std::any_of(args.begin(), args.end(), is_help)) return Request::Help;
    Request request = Request::Run;
    for (const std::string_view arg : args) {
        if (arg == "--toggle") {
            request = Request::Toggle;
        } else if (std::find(launch_arguments.begin(), launch_arguments.end(), arg) == launch_arguments.end()) {
            // The launch arguments of the start-at-login entry change nothing; anything else
            // is a mistake the user should hear about rather than have ignored.
            const std::string what(arg);
            return shell::make_error(arg.starts_with("-") ? "unknown option '" + what + "'"
                                                          : "unexpected argument '" + what + "'");
        }
    }
    return request;
}

std::string usage(std::string_view program) {
    // An empty name can still arrive here, because read_command_line replaces a missing argv[0]
    // but not an empty one.
    const std::string name(program.empty() ? "lorvane" : program);
    return "Usage: " + name +
           " [--toggle]\n"
           "\n"
           "Starts the launcher bar out of sight, with an icon in the notification area.\n"
           "Ctrl+` summons the bar where the desktop lets a program have that key.\n"
           "\n"
           "Options:\n"
           "  --toggle  summon or dismiss the bar of the instance running in this session,\n"
           "            as the hot key does (one is started, bar up, when none runs); bind it\n"
           "            to a key in the desktop's own keyboard settings:\n"
           "              GNOME     Settings > Keyboard > Custom Shortcuts, command 'lorvane --toggle'\n"
           "              KDE       System Settings > Shortcuts > Add New > Command or Script\n"
           "              Cinnamon  Keyboard > Shortcuts > Add custom shortcut\n"
           "              sway      bindsym Ctrl+grave exec lorvane --toggle\n"
           "              Hyprland  bind = CTRL, grave, exec, lorvane --toggle\n"
           "  --help    print this help and exit\n"
           "\n"
           "Exit status: 0 after Quit, a toggle handed over, or --help; 2 for an argument it does\n"
           "not know; 3 when --toggle finds an instance that does not answer; 101 when it\n"
           "cannot run (the reason is on standard error).\n";
}

CommandLine read_command_line(int argc, char** argv) {
    const std::string program = argc > 0 && argv[0] != nullptr ? std::string(argv[0]) : "lorvane";
    // With an argc of 0 both ends of the range are argv, which gives an empty list; otherwise
    // argv[0] is skipped. The views point into argv, so nothing is copied.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto request = parse_command_line(args);
    if (!request) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for what it accepts.\n", program.c_str(),
                     request.error().message.c_str(), program.c_str());
        return {Request::Run, exit_code_usage};
    }
    if (*request == Request::Help) {
        // Help is the answer that was asked for, so it goes to stdout with status 0, while a
        // mistake goes to stderr with 2.
        std::fputs(usage(program).c_str(), stdout);
        return {Request::Help, 0};
    }
    return {*request, std::nullopt};
}

}  // namespace lorvane::host
