#pragma once

// The guard: the process the session starts (the front, `lorvane`) stays a small parent that
// runs the bar's program as its child and waits. The web engine ends the whole process with a
// fatal error in a few places we cannot reach from outside (a replacement web process that dies
// while it starts, a bus proxy that cannot start), and the kernel's out-of-memory killer ends a
// process with SIGKILL: losing the tray and the hot key to either is worse than a short gap, so
// the guard starts the bar's process again (restart_pacing.hpp says when, and when to give up).
// The guard ends, after removing what the child kept in the runtime folder, when the child
// exits (Quit, the window closed, the display gone), when the child is asked to end (SIGTERM,
// SIGINT, SIGHUP), and when it is itself asked to end: it passes the request on and ends as
// the child does.
//
// The guard never loads the toolkit or the web engine: it is a program of its own rather than
// an early branch of the bar's, because the dynamic loader maps and relocates every library a
// program links before its `main` runs, so a branch in the bar's program would pay for GTK and
// WebKitGTK in the guard and again in the child.

#include <string>
#include <vector>

namespace lorvane::shell::gtk {

struct GuardedProgram {
    std::string path;                    // the bar's program
    std::vector<std::string> arguments;  // its arguments, the name it runs as first
    std::string front;                   // the guard's own program, which start at login names
    std::string app_id;                  // whose leftovers are removed
};

// Starts the bar's program under this process and never returns. Call while this process has
// nothing else to do: it takes over the ending signals.
[[noreturn]] void guard(const GuardedProgram& program);

// How the bar's process came to run.
enum class ChildStart { Unguarded, First, AfterCrash };

struct GuardedStart {
    ChildStart start = ChildStart::Unguarded;
    std::string front;  // the guard's program; empty when not guarded
};

// In the bar's process: what the guard told it, read once and taken out of the environment so
// that no program started later sees it. Call before anything starts a thread.
GuardedStart guarded_start();

}  // namespace lorvane::shell::gtk
