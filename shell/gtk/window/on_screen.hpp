#pragma once

#include <gtk/gtk.h>

namespace lorvane::shell::gtk {

// Whether `widget` is on screen now. Mapped is not enough: on X11 the bar leaves the screen
// by withdrawing its toplevel from the server while every widget in it stays mapped.
inline bool on_screen(GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) return false;
    GdkWindow* window = gtk_widget_get_window(widget);
    return window != nullptr && gdk_window_is_viewable(window);
}

}  // namespace lorvane::shell::gtk
