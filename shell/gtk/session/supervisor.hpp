#pragma once

// The web engine ends the whole process with a fatal error in a few places we cannot reach
// from outside: a replacement web process that dies while it starts (it never reports its
// process id), a bus proxy that cannot start. Losing the tray and the hot key to that is worse
// than a short gap, so the process that the session starts stays a small parent that does
// nothing but wait: the bar runs in its child, and a child that ends by a crash is started
// again, soon at first and then later and later while it keeps crashing (the same pacing as
// the page's own recovery). Any other end (an exit code, SIGKILL, a signal sent to either
// process to end it) ends the parent the same way, after it removed what the child kept in
// the runtime folder.

#include <string>

namespace lorvane::shell::gtk {

// How the bar's process came to run.
enum class ChildStart { First, AfterCrash };

// In the process the session started: starts this program again as its child (same
// arguments, same environment) and never returns. In that child: returns at once, saying
// whether it is the first or one started again after a crash, and the child runs the bar.
// Call before anything starts a thread or opens a connection.
ChildStart run_as_supervised_child(const std::string& app_id);

}  // namespace lorvane::shell::gtk
