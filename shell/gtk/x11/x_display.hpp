#pragma once

// The X connection GTK opened, for the few calls GDK does not wrap.

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace lorvane::shell::gtk {

inline Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace lorvane::shell::gtk
