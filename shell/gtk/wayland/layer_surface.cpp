#include "layer_surface.hpp"

#include <gtk-layer-shell.h>

namespace lorvane::shell::gtk {
namespace {

constexpr const char* surface_namespace = "lorvane";

// The keyboard is ours only while the bar is up: a hidden surface that kept exclusive
// interactivity would take every key from the desktop when shown again before the user
// asked for it, and one that never had it would not get the keys typed after a summon.
void on_show(GtkWidget* widget, gpointer) {
    gtk_layer_set_keyboard_mode(GTK_WINDOW(widget), GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
}

void on_hide(GtkWidget* widget, gpointer) {
    gtk_layer_set_keyboard_mode(GTK_WINDOW(widget), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

}  // namespace

bool overlay_surfaces_supported() { return gtk_layer_is_supported(); }

Result<void> make_overlay_surface(GtkWindow* window, LogicalSize size) {
    if (!overlay_surfaces_supported()) {
        return make_error("the desktop offers no overlay surfaces (layer-shell) on this display");
    }
    if (gtk_widget_get_realized(GTK_WIDGET(window))) {
        return make_error("a window can become an overlay surface only before it is realized");
    }
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, surface_namespace);
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
    for (const auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                            GTK_LAYER_SHELL_EDGE_BOTTOM}) {
        gtk_layer_set_anchor(window, edge, FALSE);
    }
    // Centred on the whole output, whatever room panels have claimed.
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_window_set_default_size(window, size.width, size.height);
    gtk_widget_set_size_request(GTK_WIDGET(window), size.width, size.height);
    gtk_layer_set_keyboard_mode(window, gtk_widget_get_visible(GTK_WIDGET(window))
                                            ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE
                                            : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    g_signal_connect(window, "show", G_CALLBACK(on_show), nullptr);
    g_signal_connect(window, "hide", G_CALLBACK(on_hide), nullptr);
    return {};
}

}  // namespace lorvane::shell::gtk
