#pragma once

// The X connection GTK opened, for the few calls GDK does not wrap.

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace lorvane::shell::gtk {

inline Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Before GTK opens the display: on X11 a thread of the hot keys (the stall watch of the key
// grabs) makes calls on it too. Harmless where the display turns out not to be X11.
inline void allow_x_calls_from_threads() { XInitThreads(); }

}  // namespace lorvane::shell::gtk
