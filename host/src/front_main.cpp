// The program the session starts, `lorvane`: answers `--help` and mistakes on the command line
// as the bar's program would, then hands a toggle to the running instance or runs the bar's
// program under its guard (lorvane/shell/front.hpp). It links neither the toolkit nor the web
// engine, so that the guard that waits for the whole session and the toggle that a key
// binding starts at every press cost next to nothing.

#include "command_line.hpp"
#include "host_config.hpp"
#include "lorvane/shell/front.hpp"

int main(int argc, char** argv) {
    const auto command_line = lorvane::host::read_command_line(argc, argv);
    if (command_line.done) return *command_line.done;
    lorvane::shell::FrontSetup setup{
        .identifier = lorvane::host::app_identity.identifier,
        .kind = command_line.request == lorvane::host::Request::Toggle ? lorvane::shell::StartKind::Toggle
                                                                       : lorvane::shell::StartKind::Plain,
        .arguments = {argv, argv + argc},
    };
    return lorvane::shell::run_front(setup);
}
