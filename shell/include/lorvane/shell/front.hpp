#pragma once

// The program the session starts, `lorvane`: a small front that never loads the toolkit or the
// web engine. `lorvane --toggle` hands its toggle to the running instance in one bus call and
// is done; any other start (and a toggle when no instance runs) runs the bar's program under a
// guard that starts it again when it crashes or is killed. Only where the platform has a
// session bus and processes to guard (the GTK backend).

#include <string>
#include <string_view>
#include <vector>

#include "lorvane/shell/shell.hpp"

namespace lorvane::shell {

// `lorvane --toggle` found an instance that does not answer.
inline constexpr int exit_code_instance_not_answering = 3;

struct FrontSetup {
    std::string_view identifier;
    StartKind kind = StartKind::Plain;
    std::vector<std::string> arguments;  // the command line, the name the program was started as first
};

// The exit code when the start is done with (a toggle handed over, or a failure); otherwise
// the bar runs under the guard and this never returns.
int run_front(const FrontSetup& setup);

}  // namespace lorvane::shell
