#pragma once

// What the command line asks of this start. A plain start, and one with the start-at-login
// entry's launch arguments, runs the program as always; `--toggle` acts on the bar of the
// instance already running in this session as a press of the hot key does; `--help` says how.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lorvane/shell/result.hpp"

namespace lorvane::host {

enum class Request { Run, Toggle, Help };

// `args`: the arguments after the program's name. Help wins over everything else; an
// argument we do not know is an error that names it.
shell::Result<Request> parse_command_line(std::span<const std::string_view> args);

// What `--help` prints; `program` is the name the program was started as.
std::string usage(std::string_view program);

// The command line of a process, read before anything else starts: `--help` is printed and
// a mistake is named on stderr, and then `done` holds the exit code.
struct CommandLine {
    Request request = Request::Run;
    std::optional<int> done;
};
CommandLine read_command_line(int argc, char** argv);

}  // namespace lorvane::host
