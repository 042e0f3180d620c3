/*
 * Tells displays apart by their GDK type, with a null display counted as Other. present_time()
 * relies on that to keep its X11-only call to X11 windows.
 */
#include "window/display_kind.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace lorvane::shell::gtk {

DisplayKind display_kind(GdkDisplay* display) {
    if (display == nullptr) return DisplayKind::Other;
    if (GDK_IS_X11_DISPLAY(display)) return DisplayKind::X11;
    if (GDK_IS_WAYLAND_DISPLAY(display)) return DisplayKind::Wayland;
    return DisplayKind::Other;
}

DisplayKind display_kind() { return display_kind(gdk_display_get_default()); }

std::uint32_t present_time(GdkWindow* window) {
    // A null window is caught first, before its display is asked for.
    if (window == nullptr || display_kind(gdk_window_get_display(window)) != DisplayKind::X11) {
        return GDK_CURRENT_TIME;
    }
    return gdk_x11_get_server_time(window);
}

}  // namespace lorvane::shell::gtk
