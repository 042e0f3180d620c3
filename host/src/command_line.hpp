#pragma once

// What the command line asks of this start. A plain start, and one with the start-at-login
// entry's launch arguments, runs the program as always; `--toggle` acts on the bar of the
// instance already running in this session as a press of the hot key does; `--help` says how.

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

}  // namespace lorvane::host
