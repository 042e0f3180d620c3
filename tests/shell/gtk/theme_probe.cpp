// Reports the theme a window takes on at each step of the start: right after the empty theme
// is put in place, and once the loop has loaded the desktop's theme. With "--desktop-theme"
// it reports what GTK gives without our empty theme, for comparison. One line per step:
//   <step> <background colour of a window> GTK_THEME=<value or (unset)>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "window/theme_later.hpp"

namespace {

void report(const char* step, GtkWidget* window) {
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &colour, nullptr);
    const char* theme = g_getenv("GTK_THEME");
    std::printf("%s %s GTK_THEME=%s\n", step, colour != nullptr ? gdk_rgba_to_string(colour) : "none",
                theme != nullptr ? theme : "(unset)");
    std::fflush(stdout);
    if (colour != nullptr) gdk_rgba_free(colour);
}

}  // namespace

int main(int argc, char** argv) {
    const bool desktop_theme = argc > 1 && std::strcmp(argv[1], "--desktop-theme") == 0;
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    if (!desktop_theme) lorvane::shell::gtk::start_with_empty_theme();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    report("start", window);
    if (desktop_theme) return 0;
    lorvane::shell::gtk::load_desktop_theme_when_idle();
    // Queued behind the theme's load, at the same priority.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) -> gboolean {
            report("idle", static_cast<GtkWidget*>(data));
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        window, nullptr);
    gtk_main();
    return 0;
}
