#pragma once

// The end of the process when its X server goes away. Xlib ends the process then, and GTK's
// handler does so without a word; ours says why on stderr and first removes the files this
// process keeps only while it runs.

namespace lorvane::shell::gtk {

// `leave` runs once, on the thread that found the connection lost, just before the process
// exits with 1. It must not call into X. Does nothing on another kind of display.
void leave_when_display_is_lost(void (*leave)());

}  // namespace lorvane::shell::gtk
