#pragma once

// Which kind of display GTK opened. GTK picks Wayland wherever the session offers it, X11
// otherwise; every call that speaks one protocol directly asks here first.

#include <cstdint>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GdkWindow GdkWindow;

namespace lorvane::shell::gtk {

enum class DisplayKind { X11, Wayland, Other };

DisplayKind display_kind(GdkDisplay* display);
// The kind of the default display (the one GTK opened at start).
DisplayKind display_kind();

// The time to present a window with in answer to the user just now: the X server's current
// time on X11, so that the window manager hands it the focus; on other displays GDK's
// "current time", as those take the focus request by other means.
std::uint32_t present_time(GdkWindow* window);

}  // namespace lorvane::shell::gtk
